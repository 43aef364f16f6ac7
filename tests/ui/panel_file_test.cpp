// The panel-file reader: items and their lines, flags that leave parts out,
// and where reading stops when a line is missing or holds no number.
#include "ui/panel_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The panel of a full file: bar, caption box, mask, two buttons, one chain.
const std::vector<std::string> kFull = {
    "DATA/panels/skin.png",   // 1
    "40",                     // 2 top
    "440",                    // 3 bottom
    "20",                     // 4 article x
    "1",                      // 5 bar
    "DATA/panels/bar.png",    // 6
    "0x10",                   // 7 bar x
    "450",                    // 8 bar y
    "1",                      // 9 caption
    "10", "12", "300", "20",  // 10-13
    "1",                      // 14 mask
    "DATA/panels/mask.gif",   // 15
    "2",                      // 16 buttons
    "DATA/panels/b1.png", "5", "6", "7", "3",    // 17-21
    "DATA/panels/b2.ani", "8", "9", "10", "14",  // 22-26
    "1",                      // 27 chains
    "1",                      // 28
    "DATA/panels/star.ac",    // 29
};

TEST(PanelFile, FullFileGivesEveryItemAndItsLine)
{
    PanelFile d;
    panel_file_parse(kFull, &d);
    EXPECT_EQ(d.fault, PANEL_FILE_WHOLE);
    EXPECT_EQ(d.picture, "DATA/panels/skin.png");
    EXPECT_EQ(d.picture_line, 1);
    EXPECT_EQ(d.top, 40);
    EXPECT_EQ(d.bottom, 440);
    EXPECT_EQ(d.bottom_line, 3);
    EXPECT_EQ(d.article_x, 20);
    EXPECT_EQ(d.bar_picture, "DATA/panels/bar.png");
    EXPECT_EQ(d.bar_line, 6);
    EXPECT_EQ(d.bar_x, 16);
    EXPECT_EQ(d.bar_y, 450);
    EXPECT_EQ(d.caption[0], 10);
    EXPECT_EQ(d.caption[3], 20);
    EXPECT_EQ(d.mask_picture, "DATA/panels/mask.gif");
    EXPECT_EQ(d.mask_line, 15);
    ASSERT_EQ(d.buttons.size(), 2u);
    EXPECT_EQ(d.buttons[0].line, 17);
    EXPECT_EQ(d.buttons[0].mask_value, 7);
    EXPECT_EQ(d.buttons[0].action, 3);
    EXPECT_EQ(d.buttons[1].picture, "DATA/panels/b2.ani");
    EXPECT_EQ(d.buttons[1].line, 22);
    EXPECT_EQ(d.buttons[1].action, 14);
    ASSERT_EQ(d.chains.size(), 1u);
    EXPECT_EQ(d.chains[0].name, "DATA/panels/star.ac");
    EXPECT_EQ(d.chains[0].line, 29);
}

struct FaultCase {
    const char* what;
    std::vector<std::string> lines;
    int fault;
    int part;
    int line;
    size_t buttons;   // whole buttons read before the fault
};

std::vector<std::string> cut(size_t count)
{
    return std::vector<std::string>(kFull.begin(), kFull.begin() + count);
}

std::vector<std::string> with(size_t at, const char* text)
{
    std::vector<std::string> lines = kFull;
    lines[at - 1] = text;
    return lines;
}

TEST(PanelFile, FaultsNameTheirLineAndPart)
{
    const FaultCase cases[] = {
        {"empty file", {}, PANEL_FILE_NAME_MISSING, PANEL_PART_ITEMS, 1, 0},
        {"no bottom row", cut(2), PANEL_FILE_NUMBER_MISSING, PANEL_PART_ITEMS, 3, 0},
        {"no bar picture", cut(5), PANEL_FILE_NAME_MISSING, PANEL_PART_ITEMS, 6, 0},
        {"caption not a number", with(11, "twelve"), PANEL_FILE_NUMBER_EXPECTED, PANEL_PART_ITEMS, 11, 0},
        {"no button count", cut(15), PANEL_FILE_NUMBER_MISSING, PANEL_PART_BUTTONS, 16, 0},
        {"second button cut short", cut(24), PANEL_FILE_NUMBER_MISSING, PANEL_PART_BUTTONS, 25, 1},
        {"action not a number", with(21, "quit"), PANEL_FILE_NUMBER_EXPECTED, PANEL_PART_BUTTONS, 21, 0},
        {"chain flag not a number", with(27, "yes"), PANEL_FILE_NUMBER_EXPECTED, PANEL_PART_CHAINS, 27, 2},
        {"no chain count", cut(27), PANEL_FILE_NUMBER_MISSING, PANEL_PART_CHAINS, 28, 2},
        {"no chain name", cut(28), PANEL_FILE_NAME_MISSING, PANEL_PART_CHAINS, 29, 2},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        PanelFile d;
        panel_file_parse(c.lines, &d);
        EXPECT_EQ(d.fault, c.fault);
        EXPECT_EQ(d.fault_part, c.part);
        EXPECT_EQ(d.fault_line, c.line);
        EXPECT_EQ(d.buttons.size(), c.buttons);
    }
}

TEST(PanelFile, FlagsLeavePartsOutAndTheChainFlagMayBeMissing)
{
    // Picture, three rows, three zero flags and no chain flag at all.
    PanelFile d;
    panel_file_parse({"DATA/panels/p.png", "0", "480", "0", "0", "0", "0"}, &d);
    EXPECT_EQ(d.fault, PANEL_FILE_WHOLE);
    EXPECT_EQ(d.has_bar, 0);
    EXPECT_EQ(d.has_mask, 0);
    EXPECT_TRUE(d.buttons.empty());
    EXPECT_TRUE(d.chains.empty());
    // Without a mask the next line is the chain flag, not a button count.
    panel_file_parse({"DATA/panels/p.png", "0", "480", "0", "0", "0", "0", "1", "1", "DATA/a.ac"}, &d);
    EXPECT_EQ(d.fault, PANEL_FILE_WHOLE);
    ASSERT_EQ(d.chains.size(), 1u);
    EXPECT_EQ(d.chains[0].line, 10);
}

} // namespace
