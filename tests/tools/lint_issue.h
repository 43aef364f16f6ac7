// A small unpacked issue for the lint tests: every kind of file lint checks,
// each as small as the check allows, so that a planted fault is found in a
// fraction of the time the demo issue takes. It lints clean, with no
// warning: two panels (one with still and animated buttons, a mask and a
// chain; one with the narrowest article band), two faces and the fixed
// one, two tunes and the begin tune, three articles, the covers and every
// configuration file, setup.cfg and readme.txt beside DATA/.
#pragma once

#include "support/files.h"
#include "support/module_writer.h"
#include "support/picture_fixtures.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace lint_issue {

inline const char kFaceDir[] = "/usr/share/fonts/truetype/dejavu/";

// Text files, by the name they have in the issue.
inline const std::pair<const char*, const char*> kTexts[] = {
    {"readme.txt", "A note beside the issue.\n"},
    {"DATA/configs/panels.txt", "DATA/panels/main.txt\nDATA/panels/paper.txt\n"},
    {"DATA/configs/fonts.txt", "DATA/fonts/DejaVuSans.ttf\nDATA/fonts/DejaVuSansMono.ttf\n"},
    {"DATA/configs/msx.txt", "2\nDATA/msx/tune1.xm\nDATA/msx/tune2.xm\n"},
    {"DATA/configs/search.txt", "120 195 140 254\n"},
    {"DATA/configs/search.lst", "DATA/arts/index.art\nDATA/arts/help.art\nDATA/arts/reading.art\n"},
    {"DATA/configs/html.txt", "lang = en\n"},
    // The first panel: a picture of 640 x 480, band rows 48 to 420,
    // articles 20 pixels in, the caption box 412 wide (the narrowest), a
    // mask with three buttons (two still, one animated) and a chain.
    {"DATA/panels/main.txt",
     "DATA/panels/main/skin.png\n48\n420\n20\n"
     "0\n"
     "1\n210\n12\n412\n26\n"
     "1\nDATA/panels/main/mask.gif\n3\n"
     "DATA/panels/main/b02.gif\n54\n444\n2\n2\n"
     "DATA/panels/main/b04.gif\n138\n444\n4\n4\n"
     "DATA/panels/main/b05.ani\n180\n444\n5\n5\n"
     "1\n1\nDATA/panels/main/star.chn\n"},
    {"DATA/panels/main/b05.ani", "DATA/panels/main/b05_0.gif\nDATA/panels/main/b05_1.gif\nDATA/panels/main/b05_2.gif\n"},
    {"DATA/panels/main/star.chn", "2 90 604 424\nDATA/panels/main/star0.gif\nDATA/panels/main/star1.gif\n"},
    // The second: articles 24 pixels into its 640-pixel band (the narrowest
    // view, 616), a caption box of 560, no mask, no chain.
    {"DATA/panels/paper.txt", "DATA/panels/paper/skin.png\n0\n404\n24\n0\n1\n16\n408\n560\n26\n0\n0\n"},
    {"DATA/arts/index.art",
     "<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:10:10#><#TITLE#>The front page<#END#>\n"
     "<#AUTHOR#>The crew<#END#><#KEYWORDS#>index front page<#END#>\n"
     "<#LINK:ART:DATA/arts/reading.art:ALT:Reading#>Reading the magazine<#ENDL#>\n"
     "<#LINK:ART:DATA/arts/help.art:ALT:Help#>Keys and buttons<#ENDL#>\n"},
    {"DATA/arts/help.art",
     "<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:10:10#><#TITLE#>Help<#END#>\n"
     "Escape ends the reading.\n"
     "<#LINK:ART:DATA/arts/index.art:ALT:Front page#>Back to the front page<#ENDL#>\n"},
    // A picture, the faces, and a link of each other kind.
    {"DATA/arts/reading.art",
     "<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:10:10#><#TITLE#>Reading<#END#>\n"
     "<#PICTURE:DATA/pics/sky.png#><#GOTO:0:+40#>\n"
     "<#FACENAME:DATA/fonts/DejaVuSansMono.ttf#><#SIZE:10:10#>Up and Down move a line.\n"
     "<#FACENAME::FIXED#>The fixed face too.\n"
     "<#PICLINK:DATA/pics/go_help.png:DATA/pics/go_help_hi.png:ART:DATA/arts/help.art:ALT:Help#>\n"
     "<#LINK:PAN:0:ALT:Main#>panel 0<#ENDL#> <#LINK:PAN:1:ALT:Paper#>panel 1<#ENDL#>\n"
     "<#LINK:MSX:DATA/msx/tune1.xm:ALT:Play#>The first tune<#ENDL#> <#LINK:MSX:+SILENCE:ALT:Stop#>Silence<#ENDL#>\n"
     "<#LINK:EXE:readme.txt:ALT:Open readme.txt#>Open readme.txt<#ENDL#>\n"},
};

inline void text(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(support::write_file(path, bytes)) << path;
}

// Every pixel a literal code: no compressor to run for the 640 x 480 ones.
inline void gif(const std::string& path, int width, int height, const fixtures::Bytes& indexes)
{
    fixtures::write_file(path, support::literal_gif(width, height, indexes));
}

inline void fill_gif(const std::string& path, int width, int height, uint8_t index)
{
    gif(path, width, height, fixtures::Bytes((size_t)width * height, index));
}

// The mask of the first panel: each button's value under the button.
inline fixtures::Bytes main_mask()
{
    fixtures::Bytes mask((size_t)640 * 480, 0);
    for (auto [x, value] : {std::pair<int, uint8_t>{54, 2}, {138, 4}, {180, 5}})
        for (int y = 444; y < 476; y++)
            for (int i = 0; i < 40; i++)
                mask[(size_t)y * 640 + x + i] = value;
    return mask;
}

inline void tune(const std::string& path, int channels)
{
    ASSERT_TRUE(write_module_file(path, write_xm({channels, 8, 6, 1}))) << path;
}

// Writes the issue into root (an existing, empty folder).
inline void write(const std::string& root)
{
    auto at = [&root](const std::string& name) { return root + "/" + name; };
    for (const char* folder : {"DATA/configs", "DATA/fonts", "DATA/msx", "DATA/pics", "DATA/arts", "DATA/panels/main",
                               "DATA/panels/paper"}) {
        std::error_code error;
        std::filesystem::create_directories(at(folder), error);
        ASSERT_FALSE(error) << folder;
    }
    for (const auto& [name, bytes] : kTexts)
        text(at(name), bytes);
    // Copies: the reader follows no link out of the issue.
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"})
        ASSERT_TRUE(std::filesystem::copy_file(std::string(kFaceDir) + face, at(std::string("DATA/fonts/") + face)))
            << face;
    std::string font(4096, '\0');
    for (int c = 0; c < 256; c++)
        for (int row = 2; row < 14; row++)
            font[(size_t)c * 16 + row] = c == ' ' ? 0 : 0x7E;
    text(at("DATA/fonts/fixed.fnt"), font);

    // setup.cfg: the reader's defaults in a window; keydefs.cfg: 24 scan codes.
    fixtures::Bytes setup, keys;
    for (int field : {1, 1, 0, 2000, 1000, 1, 0, 1, 0, 0, 1, 0, 32})
        fixtures::put32(setup, (uint32_t)field);
    fixtures::write_file(at("setup.cfg"), setup);
    for (int code : {1, 28, 0, 72, 81, 80, 73, 15, 41, 71, 79, 20, 60, 59, 61, 14, 75, 77, 63, 64, 65, 62, 66, 67})
        fixtures::put32(keys, (uint32_t)code);
    fixtures::write_file(at("DATA/configs/keydefs.cfg"), keys);

    for (const char* cover : {"cov.png", "tamsel.png", "cov2.png"})
        support::write_png_fill(at(std::string("DATA/panels/") + cover), 64, 48, 0x204080);
    support::write_png_fill(at("DATA/panels/text.png"), 640, 480, 0xC0C0C0);   // the globe texture
    support::write_png_fill(at("DATA/panels/cursor.png"), 4, 4, 0xFFFF00);
    fill_gif(at("DATA/panels/plasma.gif"), 640, 480, 7);
    std::vector<uint8_t> search(16 * 8 * 3, 0x40);
    ASSERT_TRUE(fixtures::make_jpg(at("DATA/panels/search.jpg"), 16, 8, 3, search));

    for (const char* skin : {"main", "paper"})
        support::write_png_fill(at(std::string("DATA/panels/") + skin + "/skin.png"), 640, 480, 0x30A050);
    gif(at("DATA/panels/main/mask.gif"), 640, 480, main_mask());
    for (const char* button : {"b02.gif", "b04.gif", "b05_0.gif", "b05_1.gif", "b05_2.gif", "star0.gif", "star1.gif"})
        fill_gif(at(std::string("DATA/panels/main/") + button), 40, 32, 200);

    support::write_png_fill(at("DATA/pics/sky.png"), 60, 40, 0x6080C0);
    support::write_png_fill(at("DATA/pics/go_help.png"), 40, 20, 0x336699);
    support::write_png_fill(at("DATA/pics/go_help_hi.png"), 40, 20, 0x6699CC);

    tune(at("DATA/msx/tune1.xm"), 1);
    tune(at("DATA/msx/tune2.xm"), 2);
    tune(at("DATA/msx/beg.xm"), 1);
}

// The issue written once per test program, copied into each test's folder.
inline void copy_to(const std::string& root)
{
    static support::TempDir made("lint-issue", support::TempDir::Cwd::Stay);
    static bool written = false;
    if (!written) {
        written = true;
        write(made.path());
    }
    std::error_code error;
    std::filesystem::copy(made.path(), root, std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
}

}  // namespace lint_issue
