// The packed demo issue in a real window (Xvfb), its front page turned into
// three links: to an article that is not there, to one with a markup error
// and to the help page. A click on either of the first two leaves the page
// as it was and the caption box says why, in the demo's own box and face; the
// magazine goes on and the third link opens the help page.
#include "support/small_issue.h"
#include "support/window.h"

#include "fsys/mx_fsys.h"
#include "gfx/gfx.h"
#include "text/ttfengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace small_issue;

namespace {

using support::pause_ms;

// The demo's main panel: the article band from row 48, the article at x 20,
// the caption box 412 x 26 at (210, 12).
const int kBandTop = 48, kBandBottom = 420, kArticleX = 20;
const int kBoxX = 210, kBoxY = 12, kBoxW = 412, kBoxH = 26;

// 60 characters: wider than the box in the demo's caption face.
const char kBroken[] = "interview-with-the-editors-5.art";
const std::string kBrokenNote = std::string(kBroken) + ":12: Unexpected end of tag !";

int link_row(int line)
{
    return kBandTop + 16 * line + 8;
}

class DeadLinkWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) || access("/usr/bin/import", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        ASSERT_EQ(kBrokenNote.size(), 60u);
        dir_ = new TempDir("orvane_dead_link");
        ASSERT_EQ(support::shell_status("cp -r " ORVANE_BINARY_DIR "/issue/stage/DATA ."), 0);
        write_text("DATA/arts/index.art",
                   "<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:11:11#><#BOLD#><#COLOR:F2C14E#>"
                   "<#TITLE#>Front<#END#><#NBOLD#><#FACENAME::FIXED#><#COLOR:E8E8F0#>\n"
                   "<#LINK:ART:DATA/arts/gone.art#>an article that is not there<#ENDL#>\n"
                   "<#LINK:ART:DATA/arts/" + std::string(kBroken) + "#>an article with a markup error<#ENDL#>\n"
                   "<#LINK:ART:DATA/arts/help.art#>the help page<#ENDL#>\n");
        std::string broken;
        for (int i = 1; i < 12; i++)
            broken += "line " + std::to_string(i) + "\n";
        write_text(std::string("DATA/arts/") + kBroken, broken + "and <#COLOR:FF0000 left open\n");
        ASSERT_EQ(support::shell_status(ORVANE_BINARY_DIR "/magtool pack . out/data.rs >/dev/null"), 0);
        ASSERT_EQ(chdir("out"), 0);
        write_setup({1, 1, 0, 2000, 1000, 1, 0, 1, 0, 0, 1, 0, 32});   // a window, no music
        write_text("lsan.supp", "leak:libX11.so\n");
        std::string lsan = "suppressions=" + dir_->path() + "/out/lsan.supp";
        for (int attempt = 0; attempt < 3 && window_.empty(); attempt++) {
            reader_.stop();
            reader_.start_in(".", [&] { setenv("LSAN_OPTIONS", lsan.c_str(), 1); }, "--skip-cover --scale 1 --window");
            window_ = reader_.wait_for_window();
        }
        ASSERT_FALSE(window_.empty()) << support::read_text("stderr.txt");
    }
    void TearDown() override
    {
        reader_.stop();
        if (dir_) {
            EXPECT_EQ(chdir(dir_->path().c_str()), 0);
        }
        delete dir_;
    }

    support::Image shot(const std::string& name)
    {
        reader_.x("import -window root -crop 640x480+0+0 " + name);
        support::run("cp " + name + " " ORVANE_BINARY_DIR "/dead-link-" + name);
        return support::read_image(name);
    }

    void point(int line, int dx)
    {
        reader_.x("xdotool mousemove " + std::to_string(kArticleX + 12 + dx) + " " + std::to_string(link_row(line)));
    }

    void click(int line)
    {
        point(line, 0);
        reader_.x("xdotool click 1");
    }

    // Points at the link (moving twice: a pointer asleep leaves the hover to
    // the keyboard's selection), shoots, clicks and shoots again: the page
    // must be as it was and the reader still there. The picture after.
    support::Image click_dead_link(int line, const std::string& name)
    {
        point(line, 0);
        pause_ms(300);
        point(line, 1);
        pause_ms(400);
        support::Image before = shot(name + "-before.png");
        click(line);
        pause_ms(600);
        support::Image after = shot(name + ".png");
        EXPECT_TRUE(reader_.still_running()) << name;
        EXPECT_TRUE(same_band(before, after)) << name << ": the page stays as it was";
        return after;
    }

    static bool same_band(const support::Image& a, const support::Image& b)
    {
        if (a.width != 640 || b.width != 640)
            return false;
        for (int y = kBandTop; y < kBandBottom; y++)
            for (int x = 0; x < 640; x++)
                if (a.at(x, y) != b.at(x, y))
                    return false;
        return true;
    }

    TempDir* dir_ = nullptr;
    support::XReader reader_;
    std::string window_;
};

// Text drawn as the caption draws it: the demo's caption face (DejaVu Sans,
// 11 points, bold), its colour and antialiasing, the baseline above the
// box's bottom by the face's descent.
struct CaptionFace {
    TtfEngine* engine = new TtfEngine();
    GlyphSet* set = nullptr;
    CaptionFace()
    {
        resource_open_issue(".", RESOURCE_PACKED_FIRST);
        ttf_engine_init(engine);
        ttf_font_pool_add(engine, "DATA/fonts/DejaVuSans.ttf");
        set = ttf_glyphs_preload(engine, "DATA/fonts/DejaVuSans.ttf", 11, 11, 1, 0, 0);
    }
    ~CaptionFace()
    {
        ttf_glyph_set_free(set);
        ttf_engine_done(engine);
        delete engine;
        resource_close();
    }
    Pix draw(const std::string& text) const
    {
        Pix pix = {};
        pix_alloc(&pix, kBoxW, kBoxH);
        memset(pix.pixels, 0, (size_t)kBoxW * kBoxH * 4);
        ttf_draw_text(engine, text.c_str(), 0, kBoxH - ttf_descent(set), 0xF2C14E, set, &pix, 0, 1);
        return pix;
    }
};

// Whether the text's pixels, shifted right by dx, are exactly those of the
// screen's caption box (the box draws keyed: only the text's own pixels).
bool shows_at(const support::Image& screen, const Pix& text, int dx)
{
    int drawn = 0;
    for (int y = 0; y < kBoxH; y++)
        for (int x = 0; x < kBoxW; x++) {
            uint32_t p = text.pixels[y * kBoxW + x];
            if (!p)
                continue;
            if (x + dx >= kBoxW || screen.at(kBoxX + x + dx, kBoxY + y) != p)
                return false;
            drawn++;
        }
    return drawn > 0;
}

bool shows_anywhere(const support::Image& screen, const Pix& text)
{
    for (int dx = 0; dx < kBoxW; dx++)
        if (shows_at(screen, text, dx))
            return true;
    return false;
}

TEST_F(DeadLinkWindow, TheMagazineStaysAndTheCaptionSaysWhy)
{
    CaptionFace face;
    ASSERT_NE(face.set, nullptr);
    Pix full = face.draw(kBrokenNote);
    int right = 0;
    for (int y = 0; y < kBoxH; y++)
        for (int x = 0; x < kBoxW; x++)
            if (full.pixels[y * kBoxW + x])
                right = std::max(right, x);
    ASSERT_EQ(right, kBoxW - 1) << "the note is wider than the box";
    pix_free(&full);

    support::Image missing = click_dead_link(0, "missing");
    Pix said = face.draw("Cannot open gone.art");
    EXPECT_TRUE(shows_at(missing, said, 0)) << "see dead-link-missing.png";
    pix_free(&said);

    // The note goes after two seconds; then the link with the markup error.
    pause_ms(2200);
    support::Image broken = click_dead_link(1, "broken");
    Pix start = face.draw(std::string(kBroken).substr(0, 12));
    Pix end = face.draw("end of tag !");
    EXPECT_TRUE(shows_at(broken, start, 0)) << "its start, see dead-link-broken.png";
    EXPECT_TRUE(shows_anywhere(broken, end)) << "its last words, see dead-link-broken.png";
    pix_free(&start);
    pix_free(&end);

    // The magazine goes on: the help page opens.
    click(2);
    pause_ms(2000);
    support::Image help = shot("help.png");
    EXPECT_FALSE(same_band(broken, help)) << "the help page is shown";
    EXPECT_TRUE(reader_.still_running());
    std::string errors = reader_.errors();
    EXPECT_NE(errors.find("DATA/arts/gone.art not shown"), std::string::npos) << errors;
    EXPECT_NE(errors.find(std::string("DATA/arts/") + kBroken + ":12: Unexpected end of tag !"), std::string::npos)
        << errors;
}

}  // namespace
