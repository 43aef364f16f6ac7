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

// The search box of the demo as a person uses it: Polish letters typed on a
// Polish keyboard (AltGr+L for ł) show in the box in the face,
// Backspace takes whole letters, Return shows the result page, and its link
// leads to the article whose keywords hold "Łódź".
class Utf8DemoSearch : public Utf8Demo {
protected:
    support::XReader reader;
    std::string window;

    void SetUp() override
    {
        Utf8Demo::SetUp();
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) || access("/usr/bin/import", X_OK) ||
            access("/usr/bin/xprop", X_OK) || access("/usr/bin/setxkbmap", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool, xprop, setxkbmap or ImageMagick missing";
    }
    // The reader on the demo built in that folder of the build (the UTF-8
    // demo is the one in issue/ already), with the Polish keyboard layout.
    void start(const std::string& demo = "")
    {
        if (!demo.empty()) {
            ASSERT_EQ(support::shell_status("cp " + kBuild + "/" + demo + "/data.rs " + kBuild + "/" + demo +
                                            "/setup.cfg issue/"),
                      0);
        }
        mkdir("runtime", 0700);
        std::string runtime = dir.path() + "/runtime";
        reader.start_in("issue", [&] {
            setenv("TMPDIR", runtime.c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");
        }, "--skip-cover --window --scale 1");
        window = reader.wait_for_window();
        ASSERT_FALSE(window.empty()) << "no window: " << support::read_text("stderr.txt");
        reader.x("setxkbmap pl");
    }
    void TearDown() override { reader.stop(); }

    support::Image shot()
    {
        reader.x("import -window " + window + " shot.png");
        return support::read_image("shot.png");
    }
    // The query's strip of the search picture (query x 140, baseline 254).
    static std::vector<uint32_t> box(const support::Image& image)
    {
        std::vector<uint32_t> strip;
        for (int y = 236; y < 262; y++)
            for (int x = 124; x < 516; x++)
                strip.push_back(y < image.height && x < image.width ? image.pixels[(size_t)y * image.width + x] : 0);
        return strip;
    }
    // Pixels of the article's band (below the top bar, above the buttons).
    static int count(const support::Image& image, bool (*is)(uint32_t))
    {
        int n = 0;
        for (int y = 42; y < 415 && y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                n += is(image.pixels[(size_t)y * image.width + x] & 0xFFFFFF);
        return n;
    }
    static bool green(uint32_t p) { return (p >> 8 & 0xFF) > 0xA0 && (p >> 16) < 0x50 && (p & 0xFF) < 0x50; }
    static bool heading(uint32_t p) { return p == 0xF2C14E; }
    static int green_in(const std::vector<uint32_t>& strip)
    {
        int n = 0;
        for (uint32_t pixel : strip)
            n += green(pixel);
        return n;
    }
    // Waits up to five seconds for a shot that passes the test.
    template <class Test>
    support::Image wait_for(Test test)
    {
        support::Image image;
        for (int i = 0; i < 25; i++) {
            support::pause_ms(200);
            image = shot();
            if (test(image))
                break;
        }
        return image;
    }
    void keys(const std::string& words) { reader.x("xdotool key --delay 60 " + words); }
    // Types through the keyboard's layout, as a person would: with the
    // Polish layout xdotool presses AltGr+L for ł, as a Polish typist does.
    void type(const std::string& utf8) { reader.x("LC_ALL=C.UTF-8 xdotool type --delay 80 '" + utf8 + "'"); }
    // The window's title once it holds the text (five seconds at the most).
    std::string wait_for_title(const std::string& text)
    {
        std::string title;
        for (int i = 0; i < 25 && title.find(text) == std::string::npos; i++) {
            support::pause_ms(200);
            title = reader.x("xprop -id " + window + " _NET_WM_NAME");
        }
        return title;
    }
};

TEST_F(Utf8DemoSearch, TypedLettersOfAnyLanguageFindTheirArticle)
{
    start();
    support::Image index = wait_for([](const support::Image& i) { return count(i, heading) >= 200; });
    ASSERT_GE(count(index, heading), 200) << "the first page is not on screen";
    keys("F3");
    support::Image open = wait_for([&](const support::Image& i) { return box(i) != box(index); });
    std::vector<uint32_t> empty = box(open);
    ASSERT_TRUE(empty != box(index)) << "the search box did not open";
    EXPECT_EQ(green_in(empty), 0);

    type("\xC5\x82\xC3\xB3" "d\xC5\xBA");   // łódź
    std::vector<uint32_t> polish = box(wait_for([&](const support::Image& i) { return green_in(box(i)) > 60; }));
    EXPECT_GT(green_in(polish), 60) << "the typed letters are not in the box";
    keys("BackSpace BackSpace BackSpace BackSpace");
    std::vector<uint32_t> erased = box(wait_for([&](const support::Image& i) { return box(i) == empty; }));
    EXPECT_TRUE(erased == empty) << "four Backspaces take the four letters, whatever their bytes";
    type("lodz");
    std::vector<uint32_t> ascii = box(wait_for([&](const support::Image& i) { return green_in(box(i)) > 60; }));
    EXPECT_GT(green_in(ascii), 60);
    EXPECT_TRUE(ascii != polish) << "ł, ó and ź are drawn as themselves";
    keys("BackSpace BackSpace BackSpace BackSpace");
    wait_for([&](const support::Image& i) { return box(i) == empty; });

    // A Greek keyboard types Greek letters on its plain keys.
    reader.x("setxkbmap gr");
    type("\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1");   // αθηνα
    std::vector<uint32_t> greek = box(wait_for([&](const support::Image& i) { return green_in(box(i)) > 60; }));
    EXPECT_GT(green_in(greek), 60) << "the Greek letters are not in the box";
    EXPECT_TRUE(greek != ascii);
    keys("BackSpace BackSpace BackSpace BackSpace BackSpace");
    EXPECT_TRUE(box(wait_for([&](const support::Image& i) { return box(i) == empty; })) == empty);
    reader.x("setxkbmap pl");

    // "Łódź" in the keywords of languages.art, found without regard to case:
    // the result page (no heading colour, the query in green) links to it.
    type("\xC5\x82\xC3\xB3" "d\xC5\xBA");
    support::pause_ms(500);
    keys("Return");
    EXPECT_NE(wait_for_title("search_0.art").find("search_0.art"), std::string::npos);
    support::Image result =
        wait_for([](const support::Image& i) { return count(i, heading) == 0 && count(i, green) > 60; });
    EXPECT_EQ(count(result, heading), 0) << "the result page is not on screen";
    EXPECT_GT(count(result, green), 60) << "the query on the result page";
    std::string page = support::read_text("issue/search_0.art");
    EXPECT_NE(page.find("\xC5\x82\xC3\xB3" "d\xC5\xBA<#FACENAME::FIXED#>\n"), std::string::npos) << page;
    EXPECT_NE(page.find("Found: <#LINK:ART:DATA/arts/languages.art#>"), std::string::npos) << page;
    EXPECT_NE(page.find("Found total 1 results!"), std::string::npos) << page;

    keys("Tab Return");   // the first link, activated
    std::string shown = wait_for_title("Seven languages side by side");
    EXPECT_NE(shown.find("Seven languages side by side"), std::string::npos) << shown;
    support::Image found = wait_for([](const support::Image& i) { return count(i, heading) >= 200; });
    EXPECT_GE(count(found, heading), 200) << "the found article is not on screen";
    EXPECT_TRUE(found.pixels != index.pixels);
    EXPECT_TRUE(reader.still_running()) << support::read_text("stderr.txt");
}

// A face's .TTT table sends 8-bit codes to other glyphs; a UTF-8 issue's
// texts name their characters, so the reader reads no table there: a page
// looks the same with one (a broken one too), and lint says it is not used.
TEST_F(Utf8Demo, AFacesTttTableIsNotUsed)
{
    ASSERT_EQ(support::shell_status("cp -r '" + kStage + "' unpacked"), 0);
    auto shot = [&](const std::string& png) {
        support::ToolRun run = support::run_tool(kBuild + "/magtool shot DATA/arts/languages.art " + png +
                                                 " --issue unpacked --height 440");
        EXPECT_EQ(run.status, 0) << run.err;
        return support::read_text(png);
    };
    std::string plain = shot("plain.png");
    ASSERT_FALSE(plain.empty());
    std::string table;   // the letters a to r sent to glyph 61
    for (char c : std::string("abcdefghijklmnopqr"))
        table += std::string(1, c) + " 61\n";
    const std::string tableFile = "unpacked/DATA/fonts/NotoSans-Regular.ttt";
    for (const std::string& contents : {table, std::string("x\n")}) {
        SCOPED_TRACE(contents.substr(0, 6));
        support::put_file(tableFile, contents);
        EXPECT_TRUE(shot("table.png") == plain) << "the page changed with the table";
        support::ToolRun lint = support::run_tool(kBuild + "/magtool lint --strict --issue unpacked");
        EXPECT_NE(lint.status, 0);
        EXPECT_NE(lint.out.find("DATA/fonts/NotoSans-Regular.ttt: warning: not used: a UTF-8 issue draws every "
                                "character from the face's own character map, so the reader reads no .TTT "
                                "table; leave the file out\n"),
                  std::string::npos)
            << lint.out;
    }
    // A Latin-1 issue reads it as always: a broken one stops the face.
    unlink("unpacked/DATA/configs/text.txt");
    support::ToolRun lint = support::run_tool(kBuild + "/magtool lint --issue unpacked");
    EXPECT_EQ(lint.out.find("NotoSans-Regular.ttt: warning: not used"), std::string::npos) << lint.out;
    EXPECT_NE(lint.out.find("Error parsing *.TTT file !"), std::string::npos) << lint.out;
}

// The Latin-1 demo: a letter of Latin-1 typed on a Polish keyboard (AltGr+O
// for ó) goes into the box and shows; one outside Latin-1 (AltGr+L for ł)
// types nothing.
TEST_F(Utf8DemoSearch, ALatin1IssueTakesTheLatin1LettersOnly)
{
    start("issue");
    // The first page, once two shots a fifth of a second apart agree.
    support::Image page = shot(), before;
    for (int i = 0; i < 50 && before.pixels != page.pixels; i++) {
        before = page;
        support::pause_ms(200);
        page = shot();
    }
    keys("ctrl+f");
    std::vector<uint32_t> empty = box(wait_for([&](const support::Image& i) { return box(i) != box(page); }));
    ASSERT_TRUE(empty != box(page)) << "the search box did not open";
    type("\xC5\x82");   // ł
    support::pause_ms(600);
    EXPECT_TRUE(box(shot()) == empty) << "ł is not a Latin-1 letter";
    type("\xC3\xB3");   // ó
    std::vector<uint32_t> accented = box(wait_for([&](const support::Image& i) { return box(i) != empty; }));
    EXPECT_GT(green_in(accented), 10) << "ó is not in the box";
    keys("BackSpace");
    EXPECT_TRUE(box(wait_for([&](const support::Image& i) { return box(i) == empty; })) == empty);
    type("o");
    std::vector<uint32_t> plain = box(wait_for([&](const support::Image& i) { return box(i) != empty; }));
    EXPECT_TRUE(plain != accented) << "ó is drawn as itself, not as o";
    EXPECT_TRUE(reader.still_running()) << support::read_text("stderr.txt");
}
