// The key-slot table: slot names follow the enum names, slots keep their
// file order, and a name finds its slot.
#include "shell/magazine_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// The enum's own spelling beside each row, to check the names are derived from it.
#define KEY_SLOT_SPELLING(id, name, query, command) #id,
// Expands the slot list a second time, turning each id into text, so entry i is the enum spelling
// of row i.
const char* kSpelling[SLOT_COUNT] = {KEY_SLOT_LIST(KEY_SLOT_SPELLING)};
#undef KEY_SLOT_SPELLING

TEST(KeySlotNames, EachNameIsItsEnumNameInLowerCase)
{
    for (int i = 0; i < SLOT_COUNT; i++) {
        // Drops the five characters of "SLOT_": SLOT_PAGE_DOWN becomes PAGE_DOWN, then page_down.
        std::string expected = std::string(kSpelling[i]).substr(5);
        for (char& c : expected)
            c = (char)tolower((unsigned char)c);
        EXPECT_EQ(kKeySlotNames[i].name, expected);
        EXPECT_EQ(kKeySlotNames[i].slot, i) << kSpelling[i];
    }
}

// The numbers are written out, not taken from the list, so moving a row fails here. A slot's
// number is also its place among the values in keydefs.cfg; a shifted row would bind its command
// to another key.
TEST(KeySlotNames, SlotsKeepTheirFileNumbers)
{
    const struct { KeySlot slot; int number; const char* query; } cases[] = {
        {SLOT_QUIT, 0, "one-shot"},       {SLOT_ACTIVATE, 1, "one-shot"}, {SLOT_UNUSED, 2, "-"},
        {SLOT_LINE_UP, 3, "held"},        {SLOT_PAGE_DOWN, 4, "one-shot"}, {SLOT_LINE_DOWN, 5, "held"},
        {SLOT_HOME, 9, "held"},           {SLOT_END, 10, "held"},          {SLOT_STYLE, 11, "one-shot"},
        {SLOT_HELP, 13, "one-shot"},      {SLOT_PAGE_DOWN_2, 17, "one-shot"},
        {SLOT_EXPORT, 21, "one-shot"},    {SLOT_PLAYLIST, 23, "one-shot"},
    };
    EXPECT_EQ(SLOT_COUNT, 24);
    for (const auto& c : cases) {
        EXPECT_EQ((int)c.slot, c.number);
        EXPECT_STREQ(kKeySlotNames[c.slot].query, c.query) << c.number;
    }
}

TEST(KeySlotNames, FindIsExactAndInverseOfTheTable)
{
    for (const KeySlotName& s : kKeySlotNames)
        EXPECT_EQ(keyslot_find(s.name), s.slot) << s.name;
    // Near misses: wrong case, a trailing space, a mere prefix. A miss has to be -1, because 0 is
    // a real slot, SLOT_QUIT.
    for (const char* name : {"", "Quit", "QUIT", "page_down ", "slot_4", "page"})
        EXPECT_EQ(keyslot_find(name), -1) << '"' << name << '"';
}

}  // namespace

namespace {

TEST(ButtonActionNames, CodesOneToFourteenInOrder)
{
    // Action codes start at 1 while rows start at 0, so row 0 holds code 1.
    for (int i = 0; i < BUTTON_ACTION_COUNT; i++)
        EXPECT_EQ((int)kButtonActionNames[i].action, i + 1);
    // Fixed numbers catch a reordering that the loop would accept if enum and table moved
    // together.
    EXPECT_EQ((int)ACTION_QUIT, 1);
    EXPECT_EQ((int)ACTION_HELP, 2);
    EXPECT_EQ((int)ACTION_PAGE_DOWN, 8);
    EXPECT_EQ((int)ACTION_TUNE_0, 9);
    EXPECT_EQ((int)ACTION_PLAYLIST, 14);
}

}  // namespace
