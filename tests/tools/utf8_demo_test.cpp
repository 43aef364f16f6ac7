// The UTF-8 demo issue as built: it lints clean, every page of every article
// is drawn without a U+FFFD anywhere (its glyph is looked for in the pixels,
// in every face and size the issue uses), and its web edition holds the
// articles' characters as they are.
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/tool.h"
#include "support/window.h"

#include "fsys/mx_fsys.h"
#include "gfx/gfx.h"
#include "gfx/pngload.h"
#include "text/textenc.h"
#include "text/ttfengine.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kBuild = ORVANE_BINARY_DIR;
const std::string kSource = ORVANE_SOURCE_DIR;
const std::string kStage = kBuild + "/issue-utf8/stage/Orvane-languages";
const char* const kArticles[] = {"index", "languages", "about", "help"};

// The ink of U+FFFD in one face and size: its pixels and the empty ones of its box.
struct Mask {
    int width = 0, height = 0;
    std::vector<char> ink;
};

Mask replacement_mask(TtfEngine* engine, const std::string& face, int points, int bold)
{
    GlyphSet* set = ttf_glyphs_preload(engine, face.c_str(), points, points, bold, 0, 0);
    Pix pix{};
    pix_alloc(&pix, 200, 200);
    memset(pix.pixels, 0, (size_t)pix.width * pix.height * 4);
    ttf_draw_text(engine, "\xEF\xBF\xBD", 50, 150, 0xFFFFFF, set, &pix, 0, 1);
    ttf_glyph_set_free(set);
    int left = pix.width, top = pix.height, right = -1, bottom = -1;
    for (int y = 0; y < pix.height; y++)
        for (int x = 0; x < pix.width; x++)
            if (pix.pixels[(size_t)y * pix.width + x]) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    Mask mask;
    if (right >= 0) {
        mask.width = right - left + 1;
        mask.height = bottom - top + 1;
        for (int y = top; y <= bottom; y++)
            for (int x = left; x <= right; x++)
                mask.ink.push_back(pix.pixels[(size_t)y * pix.width + x] != 0);
    }
    pix_free(&pix);
    return mask;
}

bool holds(const Pix& shot, const Mask& mask)
{
    for (int y = 0; y + mask.height <= shot.height; y++)
        for (int x = 0; x + mask.width <= shot.width; x++) {
            bool same = true;
            for (int j = 0; same && j < mask.height; j++)
                for (int i = 0; same && i < mask.width; i++)
                    same = ((shot.pixels[(size_t)(y + j) * shot.width + x + i] & 0xFFFFFF) != 0) ==
                           (bool)mask.ink[(size_t)j * mask.width + i];
            if (same)
                return true;
        }
    return false;
}

class Utf8Demo : public ::testing::Test {
protected:
    support::TempDir dir{"utf8_demo"};
    void SetUp() override
    {
        ASSERT_EQ(support::shell_status("mkdir issue && cp " + kBuild + "/issue-utf8/data.rs " + kBuild +
                                        "/issue-utf8/setup.cfg issue/"),
                  0);
    }
};

TEST_F(Utf8Demo, LintsClean)
{
    support::ToolRun lint = support::run_tool(kBuild + "/magtool lint --strict --issue issue");
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    EXPECT_NE(lint.out.find("no problems (0 warnings in 0 files); 4 articles"), std::string::npos) << lint.out;
}

TEST_F(Utf8Demo, NoPageShowsAReplacementCharacter)
{
    // Every face and size the articles use.
    support::put_file("data.rs", "");
    std::vector<std::string> faces;
    for (const char* file : {"NotoSans-Regular.ttf", "NotoSansDevanagari-Regular.ttf", "NotoSansThai-Regular.ttf",
                             "ipag.ttf", "DejaVuSans.ttf"}) {
        // A copy: the reader follows no link out of the issue.
        ASSERT_TRUE(std::filesystem::copy_file(kStage + "/DATA/fonts/" + file, file));
        faces.push_back(std::string("DATA/fonts/") + file);
    }
    textenc_set(TEXTENC_UTF8);
    TtfEngine engine{};
    ttf_engine_init(&engine);
    std::vector<Mask> masks;
    for (const std::string& face : faces) {
        ttf_font_pool_add(&engine, face.c_str());
    }
    for (const std::string& face : faces)
        for (int points : {11, 12, 16})
            for (int bold : {0, 1})
                masks.push_back(replacement_mask(&engine, face, points, bold));
    ttf_engine_done(&engine);
    resource_close();
    textenc_set(TEXTENC_LATIN1);
    for (const Mask& mask : masks)
        ASSERT_GT(mask.width, 4);

    // The probe works: a page with U+FFFD on it is caught.
    support::put_file("issue/probe.art", "<#FACENAME:DATA/fonts/NotoSans-Regular.ttf#><#SIZE:12:12#>a \xEF\xBF\xBD b\n");
    std::vector<std::pair<std::string, int>> pages = {{"probe", 0}};
    for (const char* article : kArticles)
        for (int page = 0; page < 3; page++)
            pages.push_back({article, page});
    for (const auto& [article, page] : pages) {
        std::string name = article == std::string("probe") ? "DATA/arts/probe.art" : "DATA/arts/" + article + ".art";
        support::ToolRun shot = support::run_tool(kBuild + "/magtool shot " + name + " shot.png --issue issue --height 440 --page " +
                                                  std::to_string(page));
        ASSERT_EQ(shot.status, 0) << name << shot.err;
        Pix pix{};
        ASSERT_EQ(png_load("shot.png", &pix), 1);
        bool found = false;
        for (const Mask& mask : masks)
            found = found || holds(pix, mask);
        pix_free(&pix);
        EXPECT_EQ(found, article == std::string("probe")) << name << " page " << page;
    }
}

TEST_F(Utf8Demo, OpensInTheReadersWindow)
{
    if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) || access("/usr/bin/import", X_OK))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
    mkdir("runtime", 0700);
    support::XReader reader;
    std::string runtime = dir.path() + "/runtime";
    reader.start_in("issue", [&] {
        setenv("TMPDIR", runtime.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
    }, "--skip-cover --window --scale 1");
    std::string window = reader.wait_for_window();
    ASSERT_FALSE(window.empty()) << "no window: " << support::read_text("stderr.txt");
    // The first page's heading is set in its colour F2C14E: its solid pixels
    // show once the page is on screen.
    int heading = 0;
    for (int i = 0; i < 40 && heading < 200; i++) {
        support::pause_ms(250);
        reader.x("import -window " + window + " page.png");
        support::Image page = support::read_image("page.png");
        heading = 0;
        for (uint32_t pixel : page.pixels)
            heading += (pixel & 0xFFFFFF) == 0xF2C14E;
    }
    EXPECT_GE(heading, 200) << "the first page's heading is not on screen";
    EXPECT_TRUE(reader.still_running()) << support::read_text("stderr.txt");
    EXPECT_EQ(support::read_text("stderr.txt").find("ERROR"), std::string::npos) << support::read_text("stderr.txt");
    reader.stop();
}

TEST_F(Utf8Demo, TheWebEditionHoldsTheArticlesCharacters)
{
    support::ToolRun html = support::run_tool(kBuild + "/magtool html --issue issue site");
    ASSERT_EQ(html.status, 0) << html.out << html.err;
    std::string page = support::read_text("site/arts/languages.html");
    std::istringstream article(support::read_text(kSource + "/issue-utf8/DATA/arts/languages.art"));
    std::string line;
    int checked = 0;
    while (std::getline(article, line)) {
        // The text after the line's last tag, as the article shows it.
        size_t tag = line.rfind("#>");
        std::string text = tag == std::string::npos ? line : line.substr(tag + 2);
        if (text.size() < 12 || text.find('<') != std::string::npos)
            continue;
        EXPECT_NE(page.find(text), std::string::npos) << text;
        checked++;
    }
    EXPECT_GE(checked, 8);
}

}  // namespace
