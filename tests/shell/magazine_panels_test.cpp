/*
 * Loads panel configurations from small files written into a temporary folder and checks the
 * panels that result. Each test writes panels.txt, which lists the panel files, and the files it
 * names, then calls magazine_panels_load and looks at the global magazine. A panel file is read
 * line by line in a fixed order, where a 0 or 1 decides whether the lines of an optional part
 * follow. Since the panels stay in that global, they are released after each test; broken
 * configurations are loaded in a child process instead.
 */
#include "shell/magazine.h"
#include "shell/magazine_local.h"
#include "ui/panel.h"
#include "ui/ui_calls.h"

#include "support/child.h"
#include "support/fatal.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

using namespace support;

namespace {

struct PanelsConfigTest : ::testing::Test {
    support::SdlRestore sdlAsFound_;
    TempCwd cwd;
    void SetUp() override
    {
        use_fake_clock();
        record_ui_calls();
        write_png_fill("pic.png", 8, 10, 0x112233);
        write_png_fill("b.png", 2, 2, 0x00FF00);
        write_png_fill("bar.png", 4, 1, 0x445566);
        write_png_fill("f.png", 1, 1, 0x010101);
        // One byte per pixel of the 8 by 10 picture. Only pixel (3, 0) has the value 1, so a
        // button with that mask value can be hit at that single point.
        std::vector<uint8_t> mask(80, 0);
        mask[3] = 1;
        write_gif("mask.gif", 8, 10, mask);
        write_text("chain.txt", "1 100 0 0\nf.png\n");
    }
    void TearDown() override
    {
        release();
        ui_calls_use(nullptr);  // the shell's other tests draw for real
    }
    // Destroys what each panel holds before deleting the panel itself, then clears the count and
    // the current panel, so the next test starts with none and no pointer to a deleted one is
    // left.
    static void release()
    {
        for (int i = 0; i < magazine.panel_count; i++) {
            panel_destroy(magazine.panels[i]);
            delete magazine.panels[i];
            magazine.panels[i] = nullptr;
        }
        magazine.panel_count = 0;
        magazine.current_panel = nullptr;
    }
};

const char kMinimal[] = "pic.png\n0\n0\n0\n0\n0\n0\n";

TEST_F(PanelsConfigTest, MinimalPanelFileHasSevenLines)
{
    // An entry may carry directories, as here, or be a bare name, as in the next test; both lead
    // to main.txt.
    write_text("panels.txt", "DATA/panels/main.txt\n");
    write_text("main.txt", kMinimal);
    magazine_panels_load();
    ASSERT_EQ(magazine.panel_count, 1);
    Panel* p = magazine.panels[0];
    EXPECT_EQ(magazine.current_panel, p);
    EXPECT_EQ(p->has_top + p->has_bottom + p->has_mask + p->has_progress_bar + p->has_caption_box, 0);
    // With 0 for both the top and the bottom row, the band takes the picture's whole height of 10.
    EXPECT_EQ(p->article_band.height, 10);
    EXPECT_EQ(p->buttons, nullptr);
    EXPECT_EQ(p->anichains, nullptr);
}

TEST_F(PanelsConfigTest, NumberLinesReadLikeTheCConversion)
{
    write_text("panels.txt", "main.txt");
    // Text after the picture's name or after a number is ignored, and so are spaces before a
    // number.
    write_text("main.txt",
               "pic.png\t(the picture)\n0x2\n010\n  25 words\n"
               "1\nbar.png\n0x1\n2\n"
               "1\n1\n2\n3\n4\n"
               "1\nmask.gif\n"
               "1\nb.png\n0\n0\n257\n9\n"
               "0\n"
               "whatever follows is ignored\n");
    magazine_panels_load();
    ASSERT_EQ(magazine.panel_count, 1);
    Panel* p = magazine.panels[0];
    EXPECT_EQ(p->top_band.height, 2);          // 0x2
    // The second number is the row where the band ends, not its height: 8 less the top band's 2
    // leaves 6.
    EXPECT_EQ(p->article_band.height, 6);      // 010 is octal 8
    EXPECT_EQ(p->article_x, 25);
    EXPECT_EQ(p->has_progress_bar, 1);
    EXPECT_EQ(p->bar_x, 1);
    EXPECT_EQ(p->bar_y, 2);
    EXPECT_EQ(p->has_caption_box, 1);
    EXPECT_EQ(p->caption_x, 1);
    EXPECT_EQ(p->caption_y, 2);
    EXPECT_EQ(p->caption_image.width, 3);
    EXPECT_EQ(p->caption_image.height, 4);
    ASSERT_NE(p->buttons, nullptr);
    EXPECT_EQ(p->buttons->mask_value, 1);      // 257: the low byte
    // The mask is 1 at (3, 0), which matches the button and gives its action 9; at (4, 0) it is 0,
    // and no action is hovered.
    panel_set_mouse(p, 3, 0);
    EXPECT_EQ(panel_hovered_action(p), 9);
    panel_set_mouse(p, 4, 0);
    EXPECT_EQ(panel_hovered_action(p), 0);
}

TEST_F(PanelsConfigTest, WithoutMaskTheButtonCountIsNotRead)
{
    write_text("panels.txt", "main.txt\n");
    // The first 1 comes right after the mask's 0 and already switches the chains on; the second is
    // their count. Taking either for a button count would shift every line after it.
    write_text("main.txt", "pic.png\n0\n0\n0\n0\n0\n0\n1\n1\nchain.txt\n");
    magazine_panels_load();
    ASSERT_EQ(magazine.panel_count, 1);
    ASSERT_NE(magazine.panels[0]->anichains, nullptr);
    EXPECT_EQ(magazine.panels[0]->anichains->delay, 100);
}

TEST_F(PanelsConfigTest, SevenPanelsLoadInListOrder)
{
    std::string list;
    for (int i = 0; i < 7; i++) {
        std::string name = "p" + std::to_string(i) + ".txt";
        // The panel's number goes into article_x, which makes the load order visible afterwards.
        // Seven is the most that load; an eighth stops the program, as a case below shows.
        write_text(name, "pic.png\n0\n0\n" + std::to_string(i) + "\n0\n0\n0\n");
        list += name + "\n";
    }
    write_text("panels.txt", list);
    magazine_panels_load();
    ASSERT_EQ(magazine.panel_count, 7);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(magazine.panels[i]->article_x, i);
    EXPECT_EQ(magazine.current_panel, magazine.panels[0]);
}

struct ConfigFailure {
    const char* what;
    const char* list;       // panels.txt, or null for none
    const char* panel;      // main.txt
    const char* expected;
};

TEST_F(PanelsConfigTest, BadConfigurationsStopWithTheirMessage)
{
    // Declared outside the table because the table keeps only the pointer from c_str(), which is
    // valid as long as this string lives unchanged.
    std::string eight;
    for (int i = 0; i < 8; i++)
        eight += "main.txt\n";
    const ConfigFailure cases[] = {
        {"no panels.txt", nullptr, kMinimal, "Cannot open configs/panels.txt file !"},
        {"empty list", "", kMinimal, "Need at least one panel !"},
        {"blank line inside", "main.txt\n\nmain.txt\n", kMinimal, "Cannot open panel file !"},
        {"missing panel file", "nothere.txt\n", kMinimal, "Cannot open panel file !"},
        {"eighth panel", eight.c_str(), kMinimal, "MAX panels limit !"},
        {"missing line", "main.txt\n", "pic.png\n0\n0\n0\n0\n0\n", "Parse error !"},
        {"word for a number", "main.txt\n", "pic.png\ntop\n0\n0\n0\n0\n0\n", "Parse error !"},
        {"missing button line", "main.txt\n", "pic.png\n0\n0\n0\n0\n0\n1\nmask.gif\n1\nb.png\n0\n0\n1\n",
         "Parse error !"},
        {"missing chain name", "main.txt\n", "pic.png\n0\n0\n0\n0\n0\n0\n1\n2\nchain.txt\n", "Parse error !"},
    };
    for (const ConfigFailure& c : cases) {
        // Removes the previous case's list, so that a null list really means no file.
        std::remove("panels.txt");
        if (c.list)
            write_text("panels.txt", c.list);
        write_text("main.txt", c.panel);
        // A bad configuration ends the process, so the load runs in a child and the message is
        // taken from its output.
        std::string out = child_stdout([] { magazine_panels_load(); });
        EXPECT_EQ(fatal_unit_and_message(out), "magazine : " + std::string(c.expected)) << c.what;
    }
}

// The last line end does not open a third, empty entry, which would stop the load as a blank line
// inside the list does. The carriage returns do not become part of the file names either.
TEST_F(PanelsConfigTest, TrailingLineFeedAddsNoPanel)
{
    write_text("panels.txt", "main.txt\r\nmain.txt\r\n");
    write_text("main.txt", kMinimal);
    magazine_panels_load();
    EXPECT_EQ(magazine.panel_count, 2);
}

}  // namespace
