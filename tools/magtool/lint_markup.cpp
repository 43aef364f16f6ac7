// magtool lint: what an article's bytes say before the parser reads them:
// tags the parser skips or that run into the next one, links left open, and
// text in an encoding other than the 8-bit codes the faces draw.
#include "tools/magtool/lint.h"

#include "text/textenc.h"
#include "text/utf8.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Keys are matched as prefixes at the position right after "<#". Those ending in "#>" take no
// argument, those ending in ":" are followed by one. No entry is the beginning of another, so
// their order is free; a new key has to keep it that way.
const char* const kKeys[] = {
    "TITLE#>",  "AUTHOR#>", "KEYWORDS#>", "FACENAME:", "BOLD#>",   "ITALIC#>",  "UNDERLINE#>",
    "NBOLD#>",  "NITALIC#>", "NUNDERLINE#>", "SIZE:",  "COLOR:",   "AA_OFF",    "AA_ON",
    "HLINE#>",  "GOTO:",    "COLUMNS#>",  "PICTURE:",  "JUSTIFY1#>", "JUSTIFY2#>", "ENDJ#>",
    "LINK:",    "ENDL#>",   "SCROLL:",    "PICLINK:",  "FLINE:",   "JLIMIT:",
};

// Returns the table's own pointer, or null for an unknown key. The position may equal line.size()
// but not exceed it, or compare throws; callers pass the place just after a "<#" they found. A key
// cut short by the line end compares unequal.
const char* known_key(const std::string& line, size_t at)
{
    for (const char* key : kKeys) {
        if (line.compare(at, strlen(key), key) == 0)
            return key;
    }
    return nullptr;
}

std::string hex_byte(unsigned char c)
{
    char text[8];
    snprintf(text, sizeof text, "%02X", c);
    return text;
}

// Length of the valid UTF-8 sequence of two to four bytes at p, else 0.
size_t utf8_length(const std::string& s, size_t p)
{
    unsigned char c = (unsigned char)s[p];
    // C0 and C1 could begin only overlong forms and F5 and up only codes past U+10FFFF, so they
    // count as no lead byte at all.
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (!n || p + n > s.size())
        return 0;
    for (size_t i = 1; i < n; i++) {
        if (((unsigned char)s[p + i] & 0xC0) != 0x80)
            return 0;
    }
    // The lead byte alone does not settle the range: for these four the second byte must be
    // narrowed as well.
    unsigned char c1 = (unsigned char)s[p + 1];
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
        (c == 0xF4 && c1 > 0x8F))
        return 0;   // overlong, a surrogate, or past U+10FFFF
    return n;
}

// Bytes of one line's text that are not the 8-bit codes an author means.
struct EncodingCount {
    // Columns are 1-based byte positions and mean something only once the count beside them is
    // above zero.
    int utf8 = 0;
    size_t utf8Column = 0;
    std::string utf8First;
    int cp1252 = 0;
    size_t cp1252Column = 0;
    unsigned char cp1252First = 0;

    // Adds the bytes from..to, end excluded, to the counts. One line is fed in several pieces,
    // left to right, so the first hit kept is the leftmost. C3 A9 counts as one UTF-8 sequence, a
    // lone 93 as one Windows-1252 byte, and a lone E9 as neither, being ordinary Latin-1.
    void add(const std::string& line, size_t from, size_t to)
    {
        for (size_t p = from; p < to; p++) {
            unsigned char c = (unsigned char)line[p];
            if (c < 0x80)
                continue;
            size_t n = utf8_length(line, p);
            if (n && p + n <= to) {
                if (!utf8++) {
                    utf8Column = p + 1;
                    for (size_t i = 0; i < n; i++)
                        utf8First += (i ? " " : "") + hex_byte((unsigned char)line[p + i]);
                }
                // The loop's own p++ steps over the last byte of the sequence.
                p += n - 1;
            } else if (c <= 0x9F) {
                if (!cp1252++) {
                    cp1252Column = p + 1;
                    cp1252First = c;
                }
            }
        }
    }

    // Gives at most one note of each kind per line, however many bytes were counted.
    void report(std::vector<LintNote>* notes, int line) const
    {
        if (utf8)
            notes->push_back({line, "UTF-8 text: " + std::to_string(utf8) + " sequence" + (utf8 > 1 ? "s" : "") +
                                        ", the first " + utf8First + " at column " + std::to_string(utf8Column) +
                                        ", each byte drawn as a character of its own; save the article as"
                                        " Latin-1 (magtool latin1)"});
        if (cp1252)
            notes->push_back({line, "Windows-1252 text: " + std::to_string(cp1252) + " byte" +
                                        (cp1252 > 1 ? "s" : "") + " in 0x80-0x9F, the first 0x" +
                                        hex_byte(cp1252First) + " at column " + std::to_string(cp1252Column) +
                                        ", codes Latin-1 has no character for; save the article as Latin-1"
                                        " (magtool latin1)"});
    }
};

}  // namespace

std::vector<LintNote> lint_byte_order_mark(const std::string& bytes)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0)
        return {};
    return {{1, "byte-order mark EF BB BF at the start: the reader reads it as three characters of the"
                " first line; save without the mark"}};
}

// Reports lines with a carriage return that has further bytes before the line feed. For "ab\rcd\n"
// end is 5 and cr is 2: column 3, one return on the line, 5 - 2 - 1 = 2 bytes dropped.
std::vector<LintNote> lint_line_ends(const std::string& bytes)
{
    std::vector<LintNote> notes;
    int line = 1;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        size_t cr = bytes.find('\r', start);
        // The search for the return is not bounded by this line, so a hit in a later line is
        // rejected here, as is the return of a CR LF pair or one that ends the file.
        if (cr != std::string::npos && cr + 1 < end) {
            size_t count = 0;
            for (size_t p = cr; p < end; p++)
                count += bytes[p] == '\r' && p + 1 < end;
            notes.push_back({line, "line end of a carriage return alone at column " + std::to_string(cr - start + 1) +
                                       " (" + std::to_string(count) + " on this line): the reader ends the line there"
                                       " and drops the " + std::to_string(end - cr - 1) +
                                       " bytes after it; use LF or CR LF line ends"});
        }
        if (end == bytes.size())
            break;
        start = end + 1;
        line++;
    }
    return notes;
}

// Calls each with every line of the source as the parser sees its text: the
// byte-order mark of line 1 and everything from a carriage return or a zero
// byte on left out.
static void each_source_line(const std::string& source, const std::function<void(int, const std::string&)>& each)
{
    int lineNumber = 0;
    size_t start = 0;
    // An empty source gives no call, and a final line feed adds no empty last line.
    while (start < source.size()) {
        size_t next = source.find('\n', start);
        if (next == std::string::npos)
            next = source.size();
        lineNumber++;
        std::string line = source.substr(start, next - start);
        start = next + 1;
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);   // reported once, by lint_byte_order_mark
        // The length 2 is needed: without it the string would end at its zero byte and only the
        // carriage return would be searched for. With neither present, find_first_of gives npos
        // and substr keeps the whole line.
        each(lineNumber, line.substr(0, line.find_first_of(std::string("\r\0", 2))));
    }
}

// Notes come out grouped, not sorted by line: byte-order mark, line ends, then the tag walk. The
// face and the open link carry over from line to line, while the encoding counts start afresh on
// each.
std::vector<LintNote> lint_markup_notes(const std::string& source,
                                        const std::function<bool(const std::string&)>& faceHasTable)
{
    std::vector<LintNote> notes = lint_byte_order_mark(source);
    std::vector<LintNote> ends = lint_line_ends(source);
    notes.insert(notes.end(), ends.begin(), ends.end());
    bool tableFace = false;   // the face in effect maps 8-bit codes to glyphs of its own
    int openLink = 0;         // line of the LINK not yet ended, 0 when none
    each_source_line(source, [&](int lineNumber, const std::string& line) {
        EncodingCount encoding;
        // A UTF-8 issue means its multi-byte text; its bad bytes are lint_utf8_notes' business.
        auto text = [&](size_t from, size_t to) {
            // Asked for each stretch of text as it is reached, so a FACENAME in mid-line affects
            // just the text after it.
            if (!tableFace && !textenc_is_utf8())
                encoding.add(line, from, to);
        };
        size_t p = 0;
        // Each round takes the text up to the next "<#", then the tag itself. A break leaves this
        // loop alone, so what was counted before an unfinished tag is still reported below.
        while (p < line.size()) {
            size_t tag = line.find("<#", p);
            text(p, tag == std::string::npos ? line.size() : tag);
            if (tag == std::string::npos)
                break;
            size_t key = tag + 2;
            const char* known = known_key(line, key);
            std::string column = std::to_string(tag + 1);
            // Header tags enclose their text up to <#END#>, and that text is checked as well; tags
            // inside it are not looked at.
            if (known && (!strcmp(known, "TITLE#>") || !strcmp(known, "AUTHOR#>") || !strcmp(known, "KEYWORDS#>"))) {
                size_t body = key + strlen(known);
                size_t end = line.find("<#END#>", body);
                if (end == std::string::npos)
                    break;   // the parser's stop
                text(body, end);
                p = end + 7;
                continue;
            }
            size_t close = line.find("#>", key);
            if (close == std::string::npos)
                break;   // the parser's stop: "Unexpected end of tag !"
            // In "<#BOLD<#ITALIC#>" the first tag starts at column 1, the next <# is at column 7
            // and the #> at column 15. The key BOLD#> does not match there either, so an
            // unknown-tag note follows this one.
            size_t inner = line.find("<#", key);
            if (inner != std::string::npos && inner < close)
                notes.push_back({lineNumber, "the tag at column " + column + " has no #> before the next <# at column " +
                                                 std::to_string(inner + 1) + ": it runs to the #> at column " +
                                                 std::to_string(close + 1) + " and swallows the tag between"});
            // Holds everything between <# and #>, the key included.
            std::string argument = line.substr(key, close - key);
            if (!known) {
                std::string shown = argument.size() > 40 ? argument.substr(0, 40) + "..." : argument;
                notes.push_back({lineNumber, "unknown tag <#" + shown + "#> at column " + column +
                                                 ": the reader skips it (keys are case-sensitive)"});
            } else if (!strcmp(known, "FACENAME:")) {
                // The key has no "#>" in it, so the closing mark lies beyond it and the argument
                // is at least as long as the key; the name may be empty.
                std::string face = argument.substr(strlen(known));
                tableFace = face != ":FIXED" && faceHasTable(face);
            } else if (!strcmp(known, "LINK:")) {
                // The note carries the line of the link left open, not the current one, so it can
                // follow notes of later lines.
                if (openLink)
                    notes.push_back({openLink, "LINK without ENDL: the link runs on to the next LINK at line " +
                                                   std::to_string(lineNumber)});
                openLink = lineNumber;
            } else if (!strcmp(known, "ENDL#>")) {
                openLink = 0;
            }
            p = close + 2;
        }
        encoding.report(&notes, lineNumber);
    });
    if (openLink)
        notes.push_back({openLink, "LINK without ENDL: the link runs to the end of the article"});
    return notes;
}

// Names the first bad byte of each line and no more. Cutting at line feeds cannot split a valid
// sequence, whose bytes are all 0x80 or above. The raw line is checked, tags included.
std::vector<LintNote> lint_utf8_notes(const std::string& bytes)
{
    std::vector<LintNote> notes;
    int line = 1;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        size_t bad = utf8_first_invalid(bytes.data() + start, end - start);
        if (bad < end - start)
            notes.push_back({line, "invalid UTF-8 at column " + std::to_string(bad + 1) + " (byte " +
                                       hex_byte((unsigned char)bytes[start + bad]) + "): the reader shows U+FFFD there;"
                                       " save the file as UTF-8"});
        start = end + 1;
        line++;
    }
    return notes;
}

// Calls each with every character of the line's text: outside tags, and the
// texts of the header tags.
static void each_text_character(const std::string& line, const std::function<void(unsigned, size_t)>& each)
{
    size_t p = 0;
    // Hands on the code with its 0-based byte offset; the receiver adds 1 for a column. The loop
    // ends only if utf8_decode returns at least 1 for every input, bad bytes included.
    auto text = [&](size_t from, size_t to) {
        const unsigned char* s = (const unsigned char*)line.data();
        for (size_t q = from; q < to;) {
            unsigned code;
            int length = utf8_decode(s + q, to - q, &code);
            each(code, q);
            q += (size_t)length;
        }
    };
    // The same walk over tags as in lint_markup_notes, without notes; a change to what counts as
    // text belongs in both.
    while (p < line.size()) {
        size_t tag = line.find("<#", p);
        text(p, tag == std::string::npos ? line.size() : tag);
        if (tag == std::string::npos)
            return;
        const char* known = known_key(line, tag + 2);
        if (known && (!strcmp(known, "TITLE#>") || !strcmp(known, "AUTHOR#>") || !strcmp(known, "KEYWORDS#>"))) {
            size_t body = tag + 2 + strlen(known);
            size_t end = line.find("<#END#>", body);
            if (end == std::string::npos)
                return;
            text(body, end);
            p = end + 7;
            continue;
        }
        size_t close = line.find("#>", tag + 2);
        if (close == std::string::npos)
            return;
        p = close + 2;
    }
}

static std::string code_name(unsigned code)
{
    // Four digits at least, as in U+0041, and more when needed, as in U+1F600; even eight digits
    // fit the buffer.
    char name[16];
    snprintf(name, sizeof name, "U+%04X", code);
    return name;
}

// Right-to-left text is noted once per line, a missing character once for the whole source, at the
// first line that has it. One character can bring both notes.
Utf8TextNotes lint_utf8_text_notes(const std::string& source, const std::function<bool(unsigned)>& hasChar)
{
    Utf8TextNotes notes;
    std::set<unsigned> reported;
    each_source_line(source, [&](int lineNumber, const std::string& line) {
        bool rightToLeft = false;
        each_text_character(line, [&](unsigned code, size_t column) {
            if (code < 0x20 || code == UTF8_REPLACEMENT)
                return;   // the bad bytes are reported as such
            if (!rightToLeft && utf8_is_right_to_left(code)) {
                rightToLeft = true;
                notes.rightToLeft.push_back(
                    {lineNumber, "right-to-left text (" + code_name(code) + " at column " + std::to_string(column + 1) +
                                     "): the reader lays out left-to-right lines only and would show it in"
                                     " reverse order; leave it out or set it as a picture"});
            }
            // The insert comes second, so the set holds just the missing codes, and its result is
            // true the first time alone.
            if (!hasChar(code) && reported.insert(code).second)
                notes.missing.push_back({lineNumber, "no face has " + code_name(code) + ": the reader shows U+FFFD"});
        });
    });
    return notes;
}

// Counts image blocks by stepping over their data without decoding it. Gives 0 for anything
// without a GIF signature, and for a file cut short the number of images begun before the end.
int lint_gif_frames(const std::string& bytes)
{
    const size_t n = bytes.size();
    // Reads past the end give 0, which also ends a chain of sub-blocks, so a truncated file needs
    // no checks of its own.
    auto at = [&](size_t i) { return i < n ? (unsigned char)bytes[i] : 0; };
    if (n < 13 || (bytes.compare(0, 6, "GIF87a") != 0 && bytes.compare(0, 6, "GIF89a") != 0))
        return 0;
    // Six bytes of signature and seven of screen descriptor come first.
    size_t p = 13;
    // The top bit says a colour table follows, of three bytes for each of 2^(N+1) colours, N being
    // the low three bits: N = 7 gives 3 << 8 = 768 bytes.
    if (at(10) & 0x80)
        p += 3u << ((at(10) & 7) + 1);
    // Each sub-block is a length byte and that many bytes of data; a zero length ends the chain,
    // and the last p++ steps over it.
    auto skip_sub_blocks = [&]() {
        while (p < n && at(p) != 0)
            p += 1 + at(p);
        p++;
    };
    int frames = 0;
    while (p < n) {
        unsigned char block = at(p);
        if (block == 0x3B)
            break;
        if (block == 0x21) {
            // Passes the extension's introducer and its label.
            p += 2;
            skip_sub_blocks();
        } else if (block == 0x2C) {
            frames++;
            // The flags are the last of the descriptor's ten bytes, laid out for the image's own
            // colour table as in the screen descriptor.
            unsigned char flags = at(p + 9);
            p += 10;
            if (flags & 0x80)
                p += 3u << ((flags & 7) + 1);
            p++;   // the LZW code size
            skip_sub_blocks();
        } else {
            // Any other byte means the block structure is lost, so the count so far stands.
            break;
        }
    }
    return frames;
}
