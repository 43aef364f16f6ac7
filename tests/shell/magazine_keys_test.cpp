// Key bindings: keydefs.cfg, held and one-shot queries, capture mode, the
// quit request, and the X11 key code translation.
#include "shell/magazine.h"

#include "fsys/mx_fsys.h"
#include "support/small_issue.h"

#include <gtest/gtest.h>

using namespace small_issue;

namespace {

SDL_Event key_event(int scancode, bool down)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = (Uint8)scancode;
    return e;
}

void press(int code) { SDL_Event e = key_event(code, true); keydefs_handle_event(&e); }
void release(int code) { SDL_Event e = key_event(code, false); keydefs_handle_event(&e); }

// Slot layout of a typical issue: quit Escape, activate Return, line up Up,
// page down PgDn, line down Down, page up PgUp, ...
const std::vector<int> kTypical = {1, 28, 0, 72, 81, 80, 73, 15, 0, 71, 79, 20,
                                   25, 59, 31, 14, 73, 57, 48, 49, 50, 18, 22, 23};

class KeyDefsTest : public ::testing::Test {
protected:
    void load(const std::vector<int>* codes, size_t byteCount = 96)
    {
        dir_ = new TempDir;
        write_file("data.rs", "", 0);
        if (codes) {
            std::vector<unsigned char> bytes;
            for (int c : *codes)
                put32(bytes, (uint32_t)c);
            bytes.resize(byteCount < bytes.size() ? byteCount : bytes.size());
            write_file("keydefs.cfg", bytes.data(), bytes.size());
        }
        keydefs_create();
    }
    void TearDown() override
    {
        keydefs_destroy();
        resource_close();
        delete dir_;
        dir_ = nullptr;
    }
    TempDir* dir_ = nullptr;
};

TEST_F(KeyDefsTest, MissingFileLeavesEverySlotUnboundSoOnlyCodeZeroMatches)
{
    load(nullptr);
    for (int slot = 0; slot < KEYDEFS_SLOTS; slot++)
        EXPECT_EQ(keydefs_slot_key(slot), 0);
    press(1);
    EXPECT_EQ(keydefs_take(SLOT_ACTIVATE), 0);
    press(0);
    for (int slot = 0; slot < KEYDEFS_SLOTS; slot++)
        EXPECT_EQ(keydefs_current()->flags[slot], 1) << slot;
}

TEST_F(KeyDefsTest, ShortFileBindsOnlyWholeValues)
{
    struct Case { size_t bytes; int lastBound; } cases[] = {
        {40, 9}, {42, 9}, {4, 0}, {0, -1}, {96, 23},
    };
    for (const Case& c : cases) {
        load(&kTypical, c.bytes);
        for (int slot = 0; slot < KEYDEFS_SLOTS; slot++)
            EXPECT_EQ(keydefs_slot_key(slot), slot <= c.lastBound ? kTypical[slot] : 0)
                << c.bytes << " bytes, slot " << slot;
        TearDown();
    }
}

TEST_F(KeyDefsTest, SharedKeyFiresBothSlots)
{
    load(&kTypical);  // PgUp (73) is page_up and page_up_2
    press(73);
    EXPECT_EQ(keydefs_take(SLOT_PAGE_UP), 1);
    EXPECT_EQ(keydefs_take(SLOT_PAGE_UP_2), 1);
}

TEST_F(KeyDefsTest, OneShotIsTakenOnceHeldStaysUntilRelease)
{
    load(&kTypical);
    press(81);  // page down, one-shot
    press(80);  // line down, held
    EXPECT_EQ(keydefs_take(SLOT_PAGE_DOWN), 1);
    EXPECT_EQ(keydefs_take(SLOT_PAGE_DOWN), 0);
    for (int frame = 0; frame < 3; frame++)
        EXPECT_EQ(keydefs_held(SLOT_LINE_DOWN), 1);
    release(80);
    EXPECT_EQ(keydefs_held(SLOT_LINE_DOWN), 0);
}

TEST_F(KeyDefsTest, TapBetweenFramesIsNotSeen)
{
    load(&kTypical);
    press(81);
    release(81);
    EXPECT_EQ(keydefs_take(SLOT_PAGE_DOWN), 0);
}

TEST_F(KeyDefsTest, CaptureModeClearsFlagsAndTheQuitKeyCancelsTheTyping)
{
    load(&kTypical);
    press(80);  // line down held when the search panel opens
    keydefs_capture_on();
    press(30);  // a letter typed into the query
    EXPECT_EQ(keydefs_held(SLOT_LINE_DOWN), 0);
    EXPECT_EQ(keydefs_current()->captured_key, 30);
    EXPECT_EQ(keydefs_current()->captured_down, 1);
    press(81);
    EXPECT_EQ(keydefs_take(SLOT_PAGE_DOWN), 0);
    release(81);
    EXPECT_EQ(keydefs_current()->captured_down, 0);
    press(1);   // the quit key closes the search box, not the magazine
    EXPECT_EQ(keydefs_take_quit(), 0);
    EXPECT_EQ(keydefs_take_capture_cancel(), 1);
    EXPECT_EQ(keydefs_take_capture_cancel(), 0);
    release(1);
    EXPECT_EQ(keydefs_take_capture_cancel(), 0) << "only a press cancels";
    keydefs_capture_off();
    press(81);
    EXPECT_EQ(keydefs_take(SLOT_PAGE_DOWN), 1);
}

TEST_F(KeyDefsTest, QuitRequestIsTakenOnce)
{
    load(&kTypical);
    keydefs_request_quit();
    EXPECT_EQ(keydefs_take_quit(), 1);
    EXPECT_EQ(keydefs_take_quit(), 0);
}

TEST(KeyTranslation, X11KeyCodesBecomePcScanCodes)
{
    struct Case { int x11; int set1; const char* key; } cases[] = {
        {9, 1, "Escape"},      {10, 2, "1"},          {22, 14, "BackSpace"},
        {23, 15, "Tab"},       {24, 16, "q"},         {36, 28, "Return"},
        {37, 29, "Control_L"}, {50, 42, "Shift_L"},   {62, 54, "Shift_R"},
        {64, 56, "Alt_L"},     {65, 57, "space"},     {66, 58, "Caps_Lock"},
        {67, 59, "F1"},        {76, 68, "F10"},       {95, 87, "F11"},
        {96, 88, "F12"},       {77, 69, "Num_Lock"},  {79, 71, "KP_7"},
        {90, 82, "KP_0"},      {94, 86, "less (102nd key)"},
        {104, 28, "KP_Enter"}, {105, 29, "Control_R"}, {106, 53, "KP_Divide"},
        {108, 56, "Alt_R"},    {110, 71, "Home"},     {111, 72, "Up"},
        {112, 73, "Prior"},    {113, 75, "Left"},     {114, 77, "Right"},
        {115, 79, "End"},      {116, 80, "Down"},     {117, 81, "Next"},
        {118, 82, "Insert"},   {119, 83, "Delete"},   {127, 69, "Pause"},
        {107, 55, "Print"},    {133, 91, "Super_L"},  {134, 92, "Super_R"},
        {135, 93, "Menu"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keydefs_translate_scancode(c.x11), c.set1) << c.key;
}

TEST(KeyTranslation, CodesWithoutPcKeyMatchNothing)
{
    for (int code : {0, 1, 8, 92, 255, 300, -5})
        EXPECT_EQ(keydefs_translate_scancode(code), -1) << code;
}

TEST(KeyTranslation, EveryPcKeyHasOneX11Code)
{
    // No two keys of the main block collapse into one scan code, apart from
    // the extended twins that the PC codes share on purpose (Return and
    // keypad Enter, left and right Ctrl/Alt, the keypad and the arrow block).
    int seen[256] = {0};
    for (int x = 9; x <= 91; x++)
        seen[keydefs_translate_scancode(x)]++;
    for (int set1 = 1; set1 <= 83; set1++)
        EXPECT_EQ(seen[set1], 1) << set1;
}

}  // namespace
