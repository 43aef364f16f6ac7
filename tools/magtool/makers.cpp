// The makers' text formats and conversions, apart from their commands, so
// that `magtool new` and the fuzz target reach them too.
#include "tools/magtool/makers.h"

#include "tools/magtool/keynames.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- Lines and assignments ------------------------------------------------------

static std::string trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Counts blank and comment lines too, so the numbers match an editor's. A # cuts the line wherever
// it stands, so no value can hold one, and trimming also drops the CR of CR LF endings.
void maker_for_each_line(const std::string& text, const std::function<void(int, const std::string&)>& each)
{
    size_t start = 0;
    for (int line = 1; start < text.size(); line++) {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the text's size; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string content = text.substr(start, end - start);
        start = end + 1;
        content = trimmed(content.substr(0, content.find('#')));
        if (!content.empty())
            each(line, content);
    }
}

// Splits at the first =, so "a = b = c" gives the name a and the value "b = c". The first
// malformed line fills error and ends the parsing; assignments before it stay in out.
bool maker_parse_assignments(const char* where, const std::string& text, std::vector<MakerAssignment>* out,
                             std::string* error)
{
    bool ok = true;
    maker_for_each_line(text, [&](int line, const std::string& content) {
        // The walker cannot be stopped from here, so lines after an error are passed over one by
        // one.
        if (!ok)
            return;
        size_t equals = content.find('=');
        MakerAssignment a{line, trimmed(content.substr(0, equals)), ""};
        if (equals != std::string::npos)
            a.value = trimmed(content.substr(equals + 1));
        if (equals == std::string::npos || a.name.empty() || a.value.empty()) {
            *error = std::string(where) + ":" + std::to_string(line) + ": expected \"name = value\"";
            ok = false;
            return;
        }
        out->push_back(a);
    });
    return ok;
}

// ---- keys -----------------------------------------------------------------------

// The stored value of a key text; false when the text names no key.
static bool key_code(const std::string& value, int* code)
{
    *code = 0;
    if (value == "none")
        return true;
    if (value.compare(0, 9, "scancode:") == 0) {
        char* end = nullptr;
        // Base 0 takes decimal, 0x and octal forms: scancode:0x48 gives 72. A number too big for
        // long long comes back as that type's limit, which the 32-bit range test refuses, so errno
        // need not be checked.
        long long n = strtoll(value.c_str() + 9, &end, 0);
        bool whole = end != value.c_str() + 9 && !*end && n >= INT32_MIN && n <= INT32_MAX;
        *code = (int)n;
        return whole;
    }
    *code = keyname_scancode(value);
    return *code >= 0;
}

// Reports each refused assignment and goes on, so one run shows them all; a malformed line stops
// the work at once, before codes is touched. A slot without a line gets 0, the same value that
// none stores.
bool keys_from_text(const char* where, const std::string& text, int codes[SLOT_COUNT])
{
    std::vector<MakerAssignment> lines;
    std::string error;
    if (!maker_parse_assignments(where, text, &lines, &error)) {
        fprintf(stderr, "magtool keys: %s\n", error.c_str());
        return false;
    }
    for (int s = 0; s < SLOT_COUNT; s++)
        codes[s] = 0;
    // Line numbers start at 1, so 0 means not yet set. Only an accepted line is recorded: after a
    // refused one, a second line for that slot is no duplicate.
    int seenAt[SLOT_COUNT] = {};
    int bad = 0;
    for (const MakerAssignment& a : lines) {
        int slot = keyslot_find(a.name.c_str());
        int code = 0;
        bool known = key_code(a.value, &code);
        // This test must come first, since a negative slot would index outside seenAt.
        if (slot < 0) {
            fprintf(stderr, "magtool keys: %s:%d: unknown slot \"%s\" (`magtool help files` lists them)\n",
                    where, a.line, a.name.c_str());
        } else if (seenAt[slot]) {
            fprintf(stderr, "magtool keys: %s:%d: slot %s already set on line %d\n", where, a.line,
                    a.name.c_str(), seenAt[slot]);
        } else if (!known) {
            fprintf(stderr, "magtool keys: %s:%d: unknown key \"%s\" (an X key name such as Escape or F1)\n",
                    where, a.line, a.value.c_str());
        } else {
            seenAt[slot] = a.line;
            codes[slot] = code;
            continue;
        }
        bad = 1;
    }
    return !bad;
}

// ---- setup ----------------------------------------------------------------------

void setup_stored_values(const EngineSetup& s, int values[SETUP_STORED_FIELDS])
{
    // Each table entry holds a member pointer, so the order of kSetupFields alone sets the order
    // of the stored integers.
    for (int i = 0; i < SETUP_STORED_FIELDS; i++)
        values[i] = s.*kSetupFields[i].member;
}

static bool parse_int(const std::string& text, int* value)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number look bad.
    errno = 0;
    char* end = nullptr;
    long long n = strtoll(text.c_str(), &end, 0);
    *value = (int)n;
    return end != text.c_str() && !*end && errno == 0 && n >= INT_MIN && n <= INT_MAX;
}

// Starts from the defaults and overwrites the fields the text names, so an omitted field keeps its
// default. Once the lines parse, values is filled even if some were refused, and only the false
// return tells the caller.
bool setup_from_text(const char* in, const std::string& text, int values[SETUP_STORED_FIELDS])
{
    std::vector<MakerAssignment> lines;
    std::string error;
    if (!maker_parse_assignments(in, text, &lines, &error)) {
        fprintf(stderr, "magtool setup: %s\n", error.c_str());
        return false;
    }
    EngineSetup setup;
    setup_defaults(&setup);
    int seenAt[SETUP_STORED_FIELDS] = {};
    int bad = 0;
    for (const MakerAssignment& a : lines) {
        // The result must point into kSetupFields, because its distance from the table's start is
        // the index into seenAt.
        const SetupField* f = setup_field_find(a.name.c_str());
        int value = 0;
        if (!f) {
            fprintf(stderr, "magtool setup: %s:%d: unknown field \"%s\" (`magtool help files` lists them)\n", in,
                    a.line, a.name.c_str());
        } else if (seenAt[f - kSetupFields]) {
            fprintf(stderr, "magtool setup: %s:%d: %s already set on line %d\n", in, a.line, f->name,
                    seenAt[f - kSetupFields]);
        } else if (!parse_int(a.value, &value)) {
            fprintf(stderr, "magtool setup: %s:%d: %s = %s: not a number\n", in, a.line, f->name, a.value.c_str());
        } else if (!setup_field_valid(*f, value)) {
            fprintf(stderr, "magtool setup: %s:%d: %s = %d: the reader accepts %s\n", in, a.line, f->name, value,
                    f->limits);
        } else {
            seenAt[f - kSetupFields] = a.line;
            setup.*f->member = value;
            continue;
        }
        bad = 1;
    }
    setup_stored_values(setup, values);
    return !bad;
}

// ---- mask -----------------------------------------------------------------------

bool mask_from_text(const char* path, const std::string& text, Indexed* mask)
{
    // The caller must have set width and height; pixels begin as index 0. Later rectangles paint
    // over earlier ones, and good lines are painted even when others are refused.
    mask->indexes.assign((size_t)mask->width * mask->height, 0);
    mask_palette(mask->palette);
    bool ok = true;
    maker_for_each_line(text, [&](int line, const std::string& content) {
        long x, y, w, h, value;
        int used = 0;
        // %n stores how many characters were read and is not counted in the 5, so the length
        // comparison catches trailing text, as in "0 0 8 8 1 x". content is already trimmed, so
        // blanks at the line's end do not fail it.
        if (sscanf(content.c_str(), "%li %li %li %li %li%n", &x, &y, &w, &h, &value, &used) != 5 ||
            used != (int)content.size()) {
            fprintf(stderr, "magtool mask: %s:%d: expected \"x y w h value\"\n", path, line);
            ok = false;
        } else if (value < 0 || value > 255) {
            fprintf(stderr, "magtool mask: %s:%d: value %ld is not 0-255\n", path, line, value);
            ok = false;
        } else if (w < 1 || h < 1 || x < 0 || y < 0 || x > mask->width - w || y > mask->height - h) {
            // The test compares x with width - w because x + w could overflow: at width 640 and w
            // 40, x 600 fits and 601 does not.
            fprintf(stderr, "magtool mask: %s:%d: %ld %ld %ld %ld is not a rectangle inside %dx%d\n", path, line,
                    x, y, w, h, mask->width, mask->height);
            ok = false;
        } else {
            for (long row = y; row < y + h; row++)
                memset(&mask->indexes[(size_t)row * mask->width + x], (int)value, (size_t)w);
        }
    });
    return ok;
}

// ---- Latin-1 --------------------------------------------------------------------

// Windows-1252 0x80-0x9F; the five codes it leaves undefined keep their
// Latin-1 meaning (C1 controls), so such a byte passes through unchanged.
static const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool latin1_decode_utf8(const std::string& bytes, std::vector<uint32_t>* out)
{
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = (unsigned char)bytes[i];
        // The lead byte's high bits give the number of bytes that follow: 0xE2 has two. A stray
        // continuation byte, or 0xF8 and above, gives -1.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + extra >= bytes.size())
            return false;
        // The mask leaves 5, 4 or 3 payload bits of the lead byte, and each later byte adds 6. E2
        // 82 AC grows from 0x2 to 0x82 to 0x20AC.
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; k++) {
            unsigned char c = (unsigned char)bytes[i + k];
            if ((c & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (c & 0x3F);
        }
        static const uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
        // A value below the smallest for its length is an overlong form: C0 80 decodes to 0, under
        // 0x80. After a refusal out still holds the code points decoded before it.
        if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out->push_back(cp);
        i += extra + 1;
    }
    return true;
}

std::vector<uint32_t> latin1_decode_cp1252(const std::string& bytes)
{
    std::vector<uint32_t> out;
    for (char c : bytes) {
        unsigned char b = (unsigned char)c;
        // Bytes outside 0x80-0x9F equal their code points; 0x93 takes entry 19, U+201C.
        out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

// Latin-1 bytes of the text; every character without a Latin-1 form is
// listed and becomes '?'. Returns the number of such characters.
// Typographic punctuation has plain ASCII forms a reader reads the same.
static const char* ascii_form(uint32_t cp)
{
    static const struct {
        uint32_t from, to;
        const char* ascii;
    } kForms[] = {
        {0x2010, 0x2015, "-"},     // hyphens, the figure dash, en and em dashes, the bar
        {0x2018, 0x201B, "'"},     // single quotes
        {0x201C, 0x201F, "\""},    // double quotes
        {0x2026, 0x2026, "..."},   // the ellipsis
        {0x2212, 0x2212, "-"},     // the minus sign
        {0x2032, 0x2032, "'"},     // the prime
        {0x2033, 0x2033, "\""},    // the double prime
        {0x2039, 0x2039, "<"},
        {0x203A, 0x203A, ">"},
        {0x2022, 0x2022, "*"},     // the bullet
        {0x2000, 0x200A, " "},     // the typographic spaces
        {0x202F, 0x202F, " "},     // the narrow no-break space
    };
    for (const auto& f : kForms)
        if (cp >= f.from && cp <= f.to)
            return f.ascii;
    return nullptr;
}

// Tries the ASCII form first, then the direct byte, then ?. The euro sign U+20AC has neither, so
// it becomes ? and adds 1 to the result; an ellipsis becomes three dots and counts as no loss.
int latin1_encode(const char* path, const std::vector<uint32_t>& text, std::string* out)
{
    int lost = 0, line = 1, column = 1;
    for (size_t i = 0; i < text.size(); i++) {
        uint32_t cp = text[i];
        if (const char* ascii = ascii_form(cp)) {
            out->append(ascii);
        } else if (cp <= 0xFF) {
            out->push_back((char)cp);
        } else {
            out->push_back('?');
            fprintf(stderr, "magtool latin1: %s:%d:%d: U+%04X has no Latin-1 form, written as ?\n", path, line,
                    column, (unsigned)cp);
            lost++;
        }
        // LF, CR LF and a lone CR each end a line, as editors count them.
        if (cp == '\n' || (cp == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            line++;
            column = 1;
        } else {
            // Columns count input characters, not output bytes: an ellipsis advances by one though
            // three bytes are written.
            column++;
        }
    }
    return lost;
}
