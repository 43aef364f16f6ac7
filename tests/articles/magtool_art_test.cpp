// magtool art and magtool shot, run as an author runs them in an issue
// directory.
#include "support/art_fixture.h"
#include "support/archive.h"
#include "support/tool.h"

#include <sys/wait.h>

using namespace arttest;

namespace {

using support::ToolRun;

class Magtool : public ArtTest {
protected:
    // Runs the built tool through the shell. The program's path is quoted against spaces, while
    // the arguments are left for the shell to split, so a backslash in them must be doubled once
    // more.
    ToolRun magtool(const std::string& arguments)
    {
        std::string command = std::string("'") + ORVANE_BINARY_DIR + "/magtool' " + arguments;
        return support::run_tool(command);
    }

    // RGB of one pixel of a PNG.
    uint32_t png_pixel(const char* path, int x, int y, int* width = nullptr, int* height = nullptr)
    {
        FILE* f = fopen(path, "rb");
        EXPECT_NE(f, nullptr);
        // EXPECT does not leave the function, so a missing file needs its own return; 0xDEAD
        // equals none of the colours the tests expect.
        if (!f)
            return 0xDEAD;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        // No transformation is asked for, so the rows keep the file's own format. The three bytes
        // per pixel used below hold only for 8-bit RGB without alpha.
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        if (width)
            *width = (int)png_get_image_width(png, info);
        if (height)
            *height = (int)png_get_image_height(png, info);
        png_bytep* rows = png_get_rows(png, info);
        // The position is not checked against the picture's size: x and y must lie inside it.
        const png_byte* p = rows[y] + 3 * x;
        uint32_t rgb = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
        // The rows belong to info and go with it, so the pixel is taken out before this call.
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return rgb;
    }
};

TEST_F(Magtool, ArtPrintsTheTextsOfAUtf8IssueAsTheyAre)
{
    // This declaration makes the article's bytes UTF-8; without it they are read as Latin-1.
    put_file("text.txt", "encoding = utf-8\n");
    put_file("t.art", "<#TITLE#>\xC5\x81\xC3\xB3\x64\xC5\xBA<#END#>caf\xC3\xA9 \xE6\x97\xA5 \xE9!\n");
    ToolRun r = magtool("art DATA/arts/t.art");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"title\":\"\xC5\x81\xC3\xB3\x64\xC5\xBA\""), std::string::npos) << r.out;
    // The lone E9 before "!" starts no valid sequence and comes out as EF BF BD, the replacement
    // character U+FFFD.
    EXPECT_NE(r.out.find("\"text\":\"caf\xC3\xA9 \xE6\x97\xA5 \xEF\xBF\xBD!\""), std::string::npos) << r.out;
}

TEST_F(Magtool, ArtPrintsTheModel)
{
    put_file("t.art", "<#TITLE#>T\xed<#END#><#LINK:ART:b.art#>Hi<#ENDL#>\n<#HLINE#>\n");
    ToolRun r = magtool("art DATA/arts/t.art --view-height 50");
    EXPECT_EQ(r.status, 0) << r.err;
    // With 16-row lines the rule lies at 16 + 4 = 20 and the line after it would start at 16 + 24
    // = 40; 20 more rows give the height 60, where the one-pixel end marker stands. The link's
    // region is the 12 rows above baseline 16, so y is 4. The Latin-1 byte ED is printed as C3 AD.
    EXPECT_EQ(r.out,
              "{\"name\":\"DATA/arts/t.art\",\"title\":\"T\xc3\xad\",\"columns\":0,"
              "\"scroll\":[1,1,1,1],\"content_height\":60,\"lines\":["
              "{\"x\":0,\"y\":0,\"width\":16,\"height\":16,\"justified\":0,\"has_link\":1,"
              "\"runs\":[{\"x\":0,\"y\":16,\"width\":16,\"height\":16,\"text\":\"Hi\","
              "\"face\":\":FIXED\",\"colour\":16777215,\"antialias\":1,\"link\":0,\"mode\":0,"
              "\"limit\":320,\"letter_extra\":0,\"space_extra\":0}]},"
              "{\"x\":0,\"y\":60,\"width\":1,\"height\":1,\"justified\":0,\"has_link\":0,"
              "\"runs\":[]}],"
              "\"pictures\":[],"
              "\"rules\":[{\"x1\":0,\"x2\":320,\"y1\":20,\"y2\":20,\"colour\":16777215}],"
              "\"links\":[{\"id\":0,\"target\":\"ART:b.art\"}],"
              "\"links_table\":[{\"id\":0,\"x\":0,\"y\":4,\"width\":16,\"height\":12}],"
              "\"page_stops\":[0,60]}\n");
}

TEST_F(Magtool, ArtPicturesLinksAndEscapes)
{
    write_png_fill("p.png", 4, 6, 0xFF);
    write_png_fill("h.png", 4, 6, 0xFF00);
    put_file("t.art", "<#PICTURE:DATA/p.png#><#GOTO:+8:0#><#PICLINK:p.png:h.png:ART:z#>"
                        "<#LINK:a#>q\"\\\x01<#ENDL#>\n");
    ToolRun r = magtool("art DATA/arts/t.art");
    EXPECT_EQ(r.status, 0) << r.err;
    // A plain picture has no hover name and link -1. The second stands at x = 8 through the
    // sideways GOTO and takes id 0, as its target is used before the text link's.
    EXPECT_NE(r.out.find("\"pictures\":[{\"x\":0,\"y\":0,\"name\":\"DATA/p.png\",\"hover\":null,"
                         "\"link\":-1},{\"x\":8,\"y\":0,\"name\":\"p.png\",\"hover\":\"h.png\","
                         "\"link\":0}]"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"text\":\"q\\\"\\\\\\u0001\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"links\":[{\"id\":0,\"target\":\"ART:z\"},{\"id\":1,\"target\":\"a\"}]"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"page_stops\":[0]}"), std::string::npos) << r.out;
}

TEST_F(Magtool, ArtErrorsAndUsage)
{
    put_file("t.art", "ok\n<#SIZE:1:1#>\n");
    ToolRun r = magtool("art DATA/arts/t.art");
    EXPECT_EQ(r.status, 1);
    // A stop of the parser is reported on standard output, whereas wrong usage below goes to
    // standard error.
    EXPECT_NE(r.out.find(" : Fontsize -> Out of range ! "), std::string::npos) << r.out;
    // Wrong usage ends with 2, apart from the 1 of an article that fails: missing or surplus
    // names, an option without its value, an unknown option and values out of range or incomplete.
    struct { const char* arguments; int status; } usage[] = {
        {"art", 2}, {"art a b", 2}, {"art DATA/arts/t.art --view-height", 2},
        {"art DATA/arts/t.art --view-height 0", 2}, {"art DATA/arts/t.art --bogus", 2},
        {"shot DATA/arts/t.art", 2}, {"shot a b --page -1", 2}, {"shot a b --hover 3", 2},
    };
    for (auto u : usage) {
        ToolRun bad = magtool(u.arguments);
        EXPECT_EQ(bad.status, u.status) << u.arguments;
        // rfind from position 0 can only match at the very start, so this is a prefix test.
        EXPECT_EQ(bad.err.rfind("usage: magtool ", 0), 0u) << u.arguments << ": " << bad.err;
    }
}

TEST_F(Magtool, ShotDrawsThePageWithHover)
{
    std::string text = "<#LINK:x#>ab<#ENDL#>\n";
    // i == 3 is the fourth line, at y = 3 * 16 = 48. Three whole lines fit into the 50 rows of a
    // page, so that line opens page 1.
    for (int i = 1; i < 10; i++)
        text += i == 3 ? "<#COLOR:FF#>blue\n" : "a\n";
    put_file("t.art", text);
    int w = 0, h = 0;
    ToolRun r = magtool("shot DATA/arts/t.art first.png --height 50");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(png_pixel("first.png", 0, 8, &w, &h), 0xFFFFFFu);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 50);
    // Far right of the short text, so the black background shows.
    EXPECT_EQ(png_pixel("first.png", 600, 8), 0u);
    r = magtool("shot DATA/arts/t.art hover.png --height 50 --hover 3,10");
    ASSERT_EQ(r.status, 0) << r.err;
    // The point 3,10 lies in the link's region, x 0 to 16 and y 4 to 16, so its text is drawn in
    // red.
    EXPECT_EQ(png_pixel("hover.png", 0, 8), 0xFF0000u);
    // Page 1 starts at y = 48, the blue line.
    r = magtool("shot DATA/arts/t.art second.png --height 50 --page 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(png_pixel("second.png", 0, 8), 0xFFu);
    // The bitmap font is read from the issue on each run; without it the tool names the missing
    // path and ends with 1.
    unlink("fixed.fnt");
    r = magtool("shot DATA/arts/t.art x.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("DATA/fonts/fixed.fnt"), std::string::npos) << r.err;
}

// An issue folder holding both forms: the tree is what the author edits,
// data.rs an older packing of it.
TEST_F(Magtool, ArtAndShotReadTheTreeFirstAndTheArchiveWithPacked)
{
    // 256 characters of 16 one-byte rows with all bits set: each cell is solid, so a pixel
    // anywhere in a letter shows the text colour.
    const std::string font(4096, '\xff');
    ASSERT_EQ(mkdir("issue", 0755), 0);
    ASSERT_EQ(system("mkdir -p issue/DATA/arts issue/DATA/fonts"), 0);
    put_file("issue/DATA/arts/t.art", "tree\n");
    put_file("issue/DATA/fonts/fixed.fnt", font);
    put_file("issue/data.rs", support::archive_stored("DATA/arts/t.art", std::string("archive\n")) +
                                    support::archive_stored("DATA/fonts/fixed.fnt", font));
    // The options may stand before or after the name, and the name is matched without regard to
    // case or to the kind of slash. Four backslashes here are two for the shell and one for the
    // tool.
    struct Case {
        const char* arguments;
        const char* text;
    } cases[] = {
        {"art --issue issue DATA/arts/t.art", "\"text\":\"tree\""},
        {"art DATA/ARTS/T.ART --issue issue", "\"text\":\"tree\""},
        {"art --issue issue data\\\\arts\\\\t.art --packed", "\"text\":\"archive\""},
    };
    for (const Case& c : cases) {
        ToolRun r = magtool(c.arguments);
        EXPECT_EQ(r.status, 0) << c.arguments << ": " << r.err;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.arguments << ": " << r.out;
    }
    // OUT.png is where the author stands, not in the issue.
    ToolRun shot = magtool("shot --issue issue DATA/arts/t.art page.png --height 20");
    ASSERT_EQ(shot.status, 0) << shot.err;
    EXPECT_EQ(png_pixel("page.png", 0, 8), 0xFFFFFFu);
    // The tree still holds the article, so the failure shows that --packed does not fall back to
    // it.
    unlink("issue/data.rs");
    ToolRun none = magtool("art --packed --issue issue DATA/arts/t.art");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "magtool: data.rs: missing: --packed reads data.rs only\n");
    EXPECT_EQ(magtool("art DATA/arts/t.art --issue").status, 2);
}

}  // namespace
