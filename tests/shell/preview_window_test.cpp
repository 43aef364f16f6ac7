// orvane --preview on an unpacked issue in a real window: the article is
// loaded again within a second of an edit, at the page shown, a markup error
// is shown on the page while the reader goes on, and the quit key ends it
// without an end cover.
#include "support/small_issue.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unistd.h>

using namespace small_issue;

namespace {

using support::pause_ms;

const char kArticle[] = "DATA/arts/other.art";

// The article band starts at row 40 and the article at x 16; a bitmap text
// line is 16 rows high and lights columns 1-6 of each 8-pixel cell, from
// row 6 to row 17 below the line's top.
int text_row(int line)
{
    return 40 + 16 * line + 10;
}
int cell_column(int cell)
{
    return 16 + 8 * cell + 4;
}

// 50 lines, line i holding i + 1 letters: the width says which line it is.
std::string numbered_article(int changedLine = -1, int changedLength = 0)
{
    std::string text;
    for (int i = 0; i < 50; i++)
        text += std::string(i == changedLine ? changedLength : i + 1, 'L') + "\n";
    return text;
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) || access("/usr/bin/import", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        dir_ = new TempDir("orvane_preview");
        write_text("lsan.supp", "leak:libX11.so\n");
        write_tree_issue();
        write_text(kArticle, numbered_article());
        // An older packing beside the tree: the preview still reads the tree.
        write_file("data.rs", "", 0);
        std::string lsan = "suppressions=" + dir_->file("lsan.supp");
        for (int attempt = 0; attempt < 3 && window_.empty(); attempt++) {
            reader_.stop();
            reader_.start_in(".", [&] { setenv("LSAN_OPTIONS", lsan.c_str(), 1); },
                             "--preview data\\\\ARTS\\\\Other.art");
            window_ = reader_.wait_for_window();
        }
        ASSERT_FALSE(window_.empty()) << support::read_text("stderr.txt");
    }
    void TearDown() override
    {
        reader_.stop();
        delete dir_;
    }

    support::Image shot(const std::string& name)
    {
        reader_.x("import -window root -crop 640x480+0+0 " + name);
        // Kept beside the build for a look.
        support::run("cp " + name + " " ORVANE_BINARY_DIR "/preview-" + name);
        return support::read_image(name);
    }
    bool lit(const support::Image& image, int cell, int line) const
    {
        return image.width == 640 && image.at(cell_column(cell), text_row(line)) == 0xFFFFFF;
    }
    // Screenshots until ready says the page is there; the milliseconds it took, -1 after five seconds.
    template <class Ready>
    long wait_for_page(const std::string& name, Ready ready)
    {
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            support::Image image = shot(name);
            long ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
            if (ready(image))
                return ms;
            if (ms > 5000)
                return -1;
            pause_ms(20);
        }
    }

    TempDir* dir_ = nullptr;
    support::XReader reader_;
    std::string window_;
};

// The time includes our own screenshots; the sanitizer build runs every part
// several times slower.
#if defined(__SANITIZE_ADDRESS__)
static const long kEditShownWithin = 3000;
#else
static const long kEditShownWithin = 1000;
#endif

TEST_F(Preview, AnEditIsShownWithinASecondAtThePageShown)
{
    // No covers: the article is the first thing shown. Line 0 holds one letter.
    ASSERT_GE(wait_for_page("first.png", [&](const support::Image& i) { return lit(i, 0, 0) && !lit(i, 1, 0); }), 0);
    // Page down: the page starts at line 25 (the band shows 25 lines).
    reader_.x("xdotool mousemove 300 200 key Next");
    ASSERT_GE(wait_for_page("page2.png", [&](const support::Image& i) { return lit(i, 25, 0) && !lit(i, 26, 0); }), 0);

    auto edited = std::chrono::steady_clock::now();
    write_text(kArticle, numbered_article(26, 70));
    long ms = wait_for_page("edited.png", [&](const support::Image& i) { return lit(i, 69, 1); });
    long sinceEdit = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - edited)
                         .count();
    ASSERT_GE(ms, 0) << "the edit never showed";
    EXPECT_LT(sinceEdit, kEditShownWithin) << "shown after " << sinceEdit << " ms";
    support::Image page = support::read_image("edited.png");
    EXPECT_TRUE(lit(page, 25, 0) && !lit(page, 26, 0)) << "the page shown stays";
    EXPECT_TRUE(reader_.still_running());
}

TEST_F(Preview, AMarkupErrorIsShownOnThePageAndMendedByTheNextEdit)
{
    ASSERT_GE(wait_for_page("first.png", [&](const support::Image& i) { return lit(i, 0, 0); }), 0);
    write_text(kArticle, "fine\n<#SIZE:1:1#>too small\n");
    // The page: "The article stopped the reader here:" from x 8, y 8 of the
    // article, and the stop's message in red three lines further down.
    auto error_page = [&](const support::Image& i) {
        return i.width == 640 && i.at(16 + 8 + 4, 40 + 8 + 10) == 0xFFFFFF &&
               i.at(16 + 8 + 8 * 35 + 4, 40 + 8 + 10) == 0xFFFFFF &&
               i.at(16 + 8 + 4, 40 + 8 + 16 * 3 + 10) == 0xFF4040;
    };
    ASSERT_GE(wait_for_page("error.png", error_page), 0);
    EXPECT_TRUE(reader_.still_running());
    EXPECT_EQ(support::read_text("stdout.txt").find("Fontsize"), std::string::npos) << "no stop printed";

    write_text(kArticle, "mended\n");
    ASSERT_GE(wait_for_page("mended.png", [&](const support::Image& i) { return lit(i, 5, 0) && !lit(i, 6, 0); }), 0);
    EXPECT_TRUE(reader_.still_running());
    // No end cover either: the quit key ends the preview at once.
    reader_.x("xdotool key Escape");
    EXPECT_EQ(reader_.wait_for_end(2000), 0);
}

// The rule of issue files holds at every reload, not only at the start: an
// article swapped for a link to a file outside the issue is not shown; the
// page says the link was refused, and a plain file again mends it.
TEST_F(Preview, AnArticleSwappedForALinkOutOfTheIssueIsNotShown)
{
    ASSERT_GE(wait_for_page("first.png", [&](const support::Image& i) { return lit(i, 0, 0) && !lit(i, 1, 0); }), 0);
    // Outside, a first line of 70 letters: what a followed link would show.
    TempDir outside("orvane_preview_outside", TempDir::Cwd::Stay);
    ASSERT_TRUE(support::write_file(outside.file("secret.art"), numbered_article(0, 70)));
    ASSERT_EQ(symlink(outside.file("secret.art").c_str(), "DATA/arts/swap.tmp"), 0);
    ASSERT_EQ(rename("DATA/arts/swap.tmp", kArticle), 0);

    // The stop page, its fourth line in red: "DATA/arts/other.art: is a link
    // outside the issue", 48 cells from x 8 of the article.
    auto red_in_cell = [](const support::Image& i, int cell, int line) {
        for (int y = 40 + 8 + 16 * line; y < 40 + 8 + 16 * (line + 1); y++)
            for (int x = 16 + 8 + 8 * cell; x < 16 + 8 + 8 * (cell + 1); x++)
                if (i.at(x, y) == 0xFF4040)
                    return true;
        return false;
    };
    bool secretShown = false;
    long ms = wait_for_page("refused.png", [&](const support::Image& i) {
        secretShown = secretShown || lit(i, 69, 0);
        return i.width == 640 && i.at(16 + 8 + 4, 40 + 8 + 10) == 0xFFFFFF && red_in_cell(i, 47, 4) &&
               !red_in_cell(i, 48, 4);
    });
    EXPECT_FALSE(secretShown) << "the file outside the issue was shown";
    ASSERT_GE(ms, 0) << "the refusal never showed";
    EXPECT_TRUE(reader_.still_running());

    ASSERT_EQ(unlink(kArticle), 0);
    write_text(kArticle, numbered_article());
    ASSERT_GE(wait_for_page("mended.png", [&](const support::Image& i) { return lit(i, 0, 0) && !lit(i, 1, 0); }), 0);
}

}  // namespace
