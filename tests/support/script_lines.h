// Test support: a line of text in each script of the UTF-8 demo with the
// Debian face that has it, the faces copied into the working directory, and
// the ink width of the same line laid out by pango-view (an independent
// layout engine) at the same face and pixel size.
#pragma once

#include "gfx/gfx.h"
#include "gfx/pngload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace script_lines {

struct FontFile {
    const char* name;     // DATA name in the pool
    const char* path;     // where Debian puts it
};

const FontFile kFonts[] = {
    {"DATA/fonts/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"DATA/fonts/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
    {"DATA/fonts/NotoSansDevanagari-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"},
    {"DATA/fonts/NotoSansThai-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"},
    {"DATA/fonts/ipag.ttf", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
};

// "" when every face is there, else the first that is missing.
inline std::string missing_face()
{
    struct stat info;
    for (const FontFile& font : kFonts)
        if (stat(font.path, &info) != 0)
            return font.path;
    return "";
}

// Copies of the faces under their last name component (the reader follows
// no link out of the issue); false when one cannot be made.
inline bool copy_faces()
{
    for (const FontFile& font : kFonts)
        if (!std::filesystem::copy_file(font.path, strrchr(font.name, '/') + 1))
            return false;
    return true;
}

struct ScriptLine {
    const char* what;
    const char* face;     // pool name
    const char* family;   // the same face for fontconfig
    const char* text;
};

inline void PrintTo(const ScriptLine& line, std::ostream* out)
{
    *out << line.what;
}

const ScriptLine kLines[] = {
    {"Polish", "DATA/fonts/NotoSans-Regular.ttf", "Noto Sans", "Zażółć gęślą jaźń, ŁÓDŹ"},
    {"Czech", "DATA/fonts/NotoSans-Regular.ttf", "Noto Sans", "Příliš žluťoučký kůň úpěl ďábelské ódy"},
    {"Russian", "DATA/fonts/NotoSans-Regular.ttf", "Noto Sans", "Съешь же ещё этих мягких французских булок"},
    {"Greek", "DATA/fonts/NotoSans-Regular.ttf", "Noto Sans", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία"},
    {"Vietnamese", "DATA/fonts/NotoSans-Regular.ttf", "Noto Sans", "Tôi có thể ăn thủy tinh mà không hại gì"},
    {"Japanese", "DATA/fonts/ipag.ttf", "IPAGothic", "私はガラスを食べられます。それは私を傷つけません。"},
    {"Hindi", "DATA/fonts/NotoSansDevanagari-Regular.ttf", "Noto Sans Devanagari",
     "मैं काँच खा सकता हूँ और मुझे उससे कोई चोट नहीं पहुंचती"},
    {"Thai", "DATA/fonts/NotoSansThai-Regular.ttf", "Noto Sans Thai", "ฉันกินกระจกได้ แต่มันไม่ทำให้ฉันเจ็บ"},
    {"Latin kerning and ligatures", "DATA/fonts/DejaVuSans.ttf", "DejaVu Sans", "AVATAR WAVE Tyrol office flow"},
};

// Columns of the first and last pixel that is not the background.
struct Ink {
    int left = -1, right = -1;
    int width() const { return left < 0 ? 0 : right - left + 1; }
};

inline Ink ink_of(const Pix& pix, uint32_t background)
{
    Ink ink;
    for (int y = 0; y < pix.height; y++)
        for (int x = 0; x < pix.width; x++)
            if ((pix.pixels[(size_t)y * pix.width + x] & 0xFFFFFF) != background) {
                if (ink.left < 0 || x < ink.left)
                    ink.left = x;
                if (x > ink.right)
                    ink.right = x;
            }
    return ink;
}

inline bool have_pango_view()
{
    return system("command -v pango-view >/dev/null") == 0;
}

// The line's ink width as pango-view draws it at that many pixels (0 when
// it cannot be drawn). 18 points at 96 dpi are 24 pixels.
inline int pango_ink_width(const ScriptLine& line, int pixels)
{
    std::string command = std::string("pango-view -q --pixels --hinting=none --margin=0 --font='") + line.family +
                          " " + std::to_string(pixels) + "' -o pango.png -t '" + line.text + "'";
    if (system(command.c_str()) != 0)
        return 0;
    Pix pango{};
    if (png_load("pango.png", &pango) != 1)
        return 0;
    int width = ink_of(pango, 0xFFFFFF).width();
    pix_free(&pango);
    return width;
}

}  // namespace script_lines
