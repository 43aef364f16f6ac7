// magtool html: site names, text as UTF-8 through the faces' .TTT tables,
// and the faces as web fonts.
#include "tools/magtool/html.h"

#include "base/misc.h"
#include "articles/art.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "text/utf8.h"
#include "tools/magtool/lint.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sys/stat.h>

// ---- Names -------------------------------------------------------------------------

static std::string below_data(const std::string& dataName)
{
    // Backslashes become slashes and letters become lower case, so names that differ only in case
    // or separator end up as the same site file.
    std::string name = dataName;
    for (char& c : name)
        c = c == '\\' ? '/' : (char)tolower((unsigned char)c);
    while (!name.empty() && name[0] == '/')
        name.erase(0, 1);
    // Leading slashes are gone by now, so "\DATA\Arts\Intro.art" has become "data/arts/intro.art"
    // and leaves "arts/intro.art".
    if (name.compare(0, 5, "data/") == 0)
        name.erase(0, 5);
    // No way out of the site: ".." and "." parts are dropped.
    std::string clean, part;
    // i runs one step past the last character, so the end of the name acts as a separator and the
    // last part is flushed too. Empty parts are dropped, which folds "a//b" into "a/b".
    for (size_t i = 0; i <= name.size(); i++) {
        if (i < name.size() && name[i] != '/') {
            part += name[i];
            continue;
        }
        if (!part.empty() && part != "." && part != "..")
            clean += (clean.empty() ? "" : "/") + part;
        part.clear();
    }
    return clean;
}

// Swaps the extension of the cleaned name: "DATA\arts\Intro.ART" with ".html" gives
// "arts/intro.html". Only a dot after the last slash counts, so "v1.2/readme" keeps its directory
// whole and just gains the extension.
std::string html_file_name(const std::string& dataName, const char* extension)
{
    std::string name = below_data(dataName);
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name + extension;
}

std::string html_page_name(const std::string& dataName)
{
    // The front page is the site's own index.
    std::string page = html_file_name(dataName, ".html");
    return page == "arts/index.html" ? "index.html" : page;
}

static bool plain_name(const std::string& file)
{
    for (unsigned char c : file)
        if (!isalnum(c) && c != '-' && c != '_' && c != '.' && c != '/')
            return false;
    return true;
}

std::string html_url_encode(const std::string& file)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : file) {
        // isalnum depends on the locale above 0x7F, hence the range test before it. Slashes stay
        // as separators, while each byte of a multi-byte character is escaped on its own: C3 A9
        // becomes "%C3%A9".
        if ((c < 0x80 && isalnum(c)) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += (char)c;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string html_url_decode(const std::string& path)
{
    std::string out;
    for (size_t i = 0; i < path.size(); i++) {
        // A "%" without two hex digits after it is copied as it stands, so "100%" survives. "+" is
        // not read as a space.
        if (path[i] == '%' && i + 2 < path.size() && isxdigit((unsigned char)path[i + 1]) &&
            isxdigit((unsigned char)path[i + 2])) {
            out += (char)std::stoi(path.substr(i + 1, 2), nullptr, 16);
            i += 2;
        } else {
            out += path[i];
        }
    }
    return out;
}

// Climbs one directory per slash in fromFile, then descends from the site root: from
// "arts/intro.html" to "pics/a b.png" gives "../pics/a%20b.png". Both names must be relative to
// the root.
std::string html_relative(const std::string& fromFile, const std::string& toFile)
{
    std::string up;
    for (char c : fromFile)
        if (c == '/')
            up += "../";
    // Names of plain letters keep the paths published sites are linked by.
    if (plain_name(toFile))
        return up + toFile;
    return (up.empty() && toFile.find('/') == std::string::npos ? "./" : up) + html_url_encode(toFile);
}

// Creates every directory above the last component, outermost first, because mkdir makes one level
// at a time. Its result is ignored, since a directory that already exists also counts as an error.
// Starting at 1 skips the slash of an absolute path.
void html_make_parents(const std::string& path)
{
    for (size_t i = 1; i < path.size(); i++) {
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    }
}

// ---- Text ----------------------------------------------------------------------------

std::string html_escape(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    // Going byte by byte is enough, as every byte of a multi-byte UTF-8 character is 0x80 or above
    // and matches no case. The apostrophe is left alone, so attributes holding this text need
    // double quotes.
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Appends one character in one to four bytes; code must be a valid Unicode character, as no range
// check is made. For example 0x20AC takes the three-byte branch and gives E2 82 AC.
void html_put_utf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += (char)code;
    } else if (code < 0x800) {
        out += (char)(0xC0 | (code >> 6));
        out += (char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += (char)(0xE0 | (code >> 12));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    } else {
        out += (char)(0xF0 | (code >> 18));
        out += (char)(0x80 | ((code >> 12) & 0x3F));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    }
}

// The pool index of a face name (its ":MSK:" option cut), or -1.
static int pool_index(const char* faceName)
{
    TtfEngine* engine = art_text_engine();
    if (!engine || !faceName)
        return -1;
    std::string name = faceName;
    size_t mask = name.find(":MSK:");
    if (mask != std::string::npos)
        name.erase(mask);
    // The first match wins and empty pool slots are skipped, so the result always points at a
    // loaded font.
    for (int i = 0; i < engine->font_count; i++)
        if (engine->fontPool[i] && compare_nocase(engine->fontPool[i]->name, name.c_str()) == 0)
            return i;
    return -1;
}

typedef std::array<unsigned, 256> CodeTable;

// Code -> Unicode character of one face: Latin-1, except the .TTT codes,
// which stand for the character whose glyph the table names.
static CodeTable face_codes(TtfFont* font)
{
    CodeTable table;
    for (unsigned c = 0; c < 256; c++)
        table[c] = c;
    // The reader takes the first pair of a code.
    std::map<unsigned, unsigned> codeToGlyph;
    for (const auto& pair : font->pl_table)
        if (pair[0] != 0)
            codeToGlyph.emplace((unsigned)pair[0] & 0xFF, (unsigned)pair[1]);
    if (codeToGlyph.empty())
        return table;
    // Turns the face's character map round. Several characters may share a glyph; FreeType walks
    // them in ascending order and emplace keeps the first, so the lowest one is used.
    std::map<unsigned, unsigned> glyphToChar;
    FT_UInt glyph = 0;
    for (FT_ULong ch = FT_Get_First_Char(font->face, &glyph); glyph != 0;
         ch = FT_Get_Next_Char(font->face, ch, &glyph))
        glyphToChar.emplace(glyph, (unsigned)ch);
    for (const auto& pair : codeToGlyph) {
        auto found = glyphToChar.find(pair.second);
        // A glyph that no character reaches leaves the code at its Latin-1 value.
        if (found != glyphToChar.end())
            table[pair.first] = found->second;
    }
    return table;
}

static std::map<int, CodeTable>& code_tables()
{
    static std::map<int, CodeTable> tables;
    return tables;
}

// Builds a face's table on first use and keeps it by pool index, so the pool must not be reordered
// afterwards. The index must name a filled slot. The returned reference stays valid while further
// tables are added, because map entries do not move.
static const CodeTable& codes_of(int index)
{
    auto found = code_tables().find(index);
    if (found == code_tables().end())
        found = code_tables().emplace(index, face_codes(art_text_engine()->fontPool[index])).first;
    return found->second;
}

void html_prepare_faces()
{
    TtfEngine* engine = art_text_engine();
    for (int i = 0; engine && i < engine->font_count; i++)
        if (engine->fontPool[i])
            codes_of(i);
}

std::string html_utf8_face(const char* text, const char* faceName)
{
    std::string out;
    if (!text)
        return out;
    // A UTF-8 issue's texts are the characters themselves.
    if (textenc_is_utf8())
        return utf8_clean(text, strlen(text));
    // An unknown face gives no table, and the bytes are then read as Latin-1.
    int index = pool_index(faceName);
    const CodeTable* table = index >= 0 ? &codes_of(index) : nullptr;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        // The lookup comes before the control test, so a code such as 0x93 survives if the table
        // gives it a printable character, and otherwise becomes a space. Line breaks and tabs turn
        // into spaces too.
        unsigned c = table ? (*table)[*p] : *p;
        // Control codes have no place in a page; the reader draws nothing for them.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            c = ' ';
        html_put_utf8(out, c);
    }
    return out;
}

// ---- Faces ---------------------------------------------------------------------------

std::string html_face_family(const char* faceName)
{
    int index = pool_index(faceName);
    if (index < 0)
        return "";
    if (!textenc_is_utf8())
        return "f" + std::to_string(index);
    TtfEngine* engine = art_text_engine();
    std::string family;
    // Lists the whole pool as fallbacks, starting at the face itself and wrapping round: index 2
    // of 4 gives "f2,f3,f0,f1". Empty slots are left out.
    for (int i = 0; i < engine->font_count; i++) {
        int next = (index + i) % engine->font_count;
        if (engine->fontPool[next])
            family += (family.empty() ? "f" : ",f") + std::to_string(next);
    }
    return family;
}

void html_add_characters(std::set<unsigned>* characters, const std::string& utf8)
{
    const unsigned char* p = (const unsigned char*)utf8.data();
    for (size_t at = 0; at < utf8.size();) {
        unsigned code = 0;
        at += (size_t)utf8_decode(p + at, utf8.size() - at, &code);
        characters->insert(code);
    }
}

// DejaVu Sans Mono, the first face of the monospace stack on Debian.
static const int kMonoAscent = 1901, kMonoDescent = 483, kMonoUnits = 2048;

// Scales font units to whole pixels, using the monospace figures when the face is not in the pool.
// At 12 pixels those give 1901 * 12 / 2048 = 11.1, so 11, and 483 * 12 / 2048 = 2.8, so 3.
void html_face_metrics(const char* faceName, double sizePx, int* ascent, int* descent)
{
    int index = pool_index(faceName);
    double up = kMonoAscent, down = kMonoDescent, units = kMonoUnits;
    if (index >= 0) {
        FT_Face face = art_text_engine()->fontPool[index]->face;
        up = face->ascender;
        // FreeType gives the descender as negative below the baseline; callers get a positive
        // depth.
        down = -face->descender;
        units = face->units_per_EM ? face->units_per_EM : 2048;
    }
    *ascent = (int)lround(up * sizePx / units);
    *descent = (int)lround(down * sizePx / units);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string html_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<unsigned> html_face_characters(const char* faceName)
{
    std::set<unsigned> characters;
    int index = pool_index(faceName);
    for (unsigned code = 0x20; code < 256; code++) {
        // Uses the same table as the text conversion, so the set holds converted characters, not
        // byte codes. Codes that lead to the same character count once, and control characters are
        // left out.
        unsigned c = index >= 0 ? codes_of(index)[code] : code;
        if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0))
            characters.insert(c);
    }
    return characters;
}
