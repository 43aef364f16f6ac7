// The dialog layer on its own: a test dialog with every kind of control,
// driven with injected events on SDL's dummy video driver.
#include "platform/dialog.h"

#include "fsys/mx_fsys.h"
#include "gfx/gfx.h"
#include "support/dialog_support.h"

#include <gtest/gtest.h>

using namespace dialog_support;

namespace {

enum { B_ONE = 10, B_TWO = 11, CHECK = 20, LABEL = 30, EDIT = 40, GROUP = 50, R_A = 51, R_B = 52, R_C = 53 };

// The order of the table is the Tab order the tests count on: One has the focus first, one Tab
// reaches Two, two reach Check and three the edit box. The label and the group box are passed
// over, and the radio buttons count as one stop.
const DialogControl kControls[] = {
    {B_ONE, DLG_DEFPUSHBUTTON, "One", 10, 10, 40, 14},
    {B_TWO, DLG_PUSHBUTTON, "Two", 60, 10, 40, 14},
    {LABEL, DLG_LABEL, "Label", 10, 30, 40, 10},
    {CHECK, DLG_CHECKBOX, "Check", 10, 44, 60, 10},
    {EDIT, DLG_NUMBER_EDIT, nullptr, 10, 60, 60, 12},
    {GROUP, DLG_GROUPBOX, "Group", 80, 30, 60, 60},
    {R_A, DLG_RADIOBUTTON, "A", 86, 42, 40, 10},
    {R_B, DLG_RADIOBUTTON, "B", 86, 54, 40, 10},
    {R_C, DLG_RADIOBUTTON, "C", 86, 66, 40, 10},
};
// The size is in dialog units of 1.5 pixels, so 150 × 100 units open a window of 225 × 150 pixels.
// The 9 has to match the number of entries in kControls.
const DialogTemplate kDialogs[] = {{"TEST", "Test dialog", 150, 100, kControls, 9}};
const DialogBitmapResource kBitmaps[] = {{"PIC", "DATA/pic.bmp", 20, 10}};
const DialogModule kModule = {kDialogs, 1, kBitmaps, 1};

// What the test procedure saw: every command as (id, code), and whether
// WM_CLOSE is handled.
std::vector<std::pair<int, int>> commands;
// When false, test_proc returns 0 for WM_CLOSE and the dialog layer falls back to sending
// IDCANCEL.
bool handleClose;
HWND dialogWindow;
// Empty except in the picture test, which has to clear it itself: SetUp does not, and the hook
// holds a bitmap handle that the test deletes.
std::function<void(HWND)> paintHook;

// Answers 1 for a message it has dealt with and 0 to leave it to the dialog layer. The results
// differ on purpose: 99 means the dialog ended through IDCANCEL, 77 through a handled WM_CLOSE,
// and 5 through end().
INT_PTR test_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        dialogWindow = dialog;
        return 1;
    case WM_COMMAND:
        // The low word is the control's id and the high word the notification code, so a click on
        // Two is recorded as (11, BN_CLICKED).
        commands.push_back({(int)dialog_loword(wParam), (int)dialog_hiword(wParam)});
        if (dialog_loword(wParam) == IDCANCEL)
            EndDialog(dialog, 99);
        return 1;
    case WM_PAINT:
        if (paintHook)
            paintHook(dialog);
        return 1;
    case WM_CLOSE:
        if (!handleClose)
            return 0;
        EndDialog(dialog, 77);
        return 1;
    }
    return 0;
}

// A test queues its script first and then calls run(), which blocks until something ends the
// dialog. Checks queued with then() run inside that call, at their place among the events, so they
// can ask for the active window.
class DialogLayer : public ::testing::Test {
protected:
    support::SdlRestore sdlAsFound_;
    void SetUp() override
    {
        use_script();
        commands.clear();
        handleClose = false;
        dialogWindow = nullptr;
    }
    INT_PTR run() { return DialogBoxParamA(&kModule, "TEST", nullptr, test_proc, 0); }
    // Has to be queued after the events under test, since it closes the dialog when its turn
    // comes. The result is captured by value because the check runs later, inside run(), when this
    // call has long returned.
    void end(int result = 5)
    {
        then([result] { EndDialog(GetActiveWindow(), result); });
        key(SDLK_F1);
    }
};

std::pair<int, int> clicked(int id) { return {id, BN_CLICKED}; }

TEST_F(DialogLayer, ReturnPressesTheFocusedButtonOrElseTheDefault)
{
    // The events are held as functions, not queued at once, so that each case can fill the script
    // after it has been cleared.
    struct Case {
        const char* how;
        std::function<void()> events;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"focus on the default", [] { key(SDLK_RETURN); }, {clicked(B_ONE)}},
        {"focus on Two", [] { key(SDLK_TAB); key(SDLK_RETURN); }, {clicked(B_TWO)}},
        {"focus on the check box", [] { keys(SDLK_TAB, 2); key(SDLK_RETURN); },
         {clicked(B_ONE)}},
        {"keypad Enter in the edit box", [] { keys(SDLK_TAB, 3); key(SDLK_KP_ENTER); },
         {clicked(B_ONE)}},
        {"Escape", [] { key(SDLK_ESCAPE); }, {clicked(IDCANCEL)}},
        {"unhandled close box", [] { close_box(); }, {clicked(IDCANCEL)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Escape and the close box end the dialog through IDCANCEL before the steps from end() are
        // due, so the script is emptied before the next case.
        script().clear();
        commands.clear();
        c.events();
        end();
        run();
        EXPECT_EQ(commands, c.expected);
    }
}

// Space presses whatever has the focus, so the recorded commands show the path of the focus. The
// group is entered at R_B because that button is checked before the first key.
TEST_F(DialogLayer, TabWalksTheStopsAndARadioGroupIsOneStop)
{
    // One, Two, Check, Edit (where Space is refused), then the group: its
    // selected button.
    then([] { CheckDlgButton(GetActiveWindow(), R_B, BST_CHECKED); });
    // Six rounds for five stops: One, Two, Check, the edit box without a command, R_B, and One
    // again after the wrap. The sixth Tab leaves the focus on Two.
    for (int i = 0; i < 6; i++) {
        key(SDLK_SPACE);
        key(SDLK_TAB);
    }
    // Backwards from Two: the first goes to One, the second wraps round to the group, where Space
    // presses R_B again.
    key(SDLK_TAB, KMOD_LSHIFT);
    key(SDLK_TAB, KMOD_LSHIFT);
    key(SDLK_SPACE);
    end();
    run();
    std::vector<std::pair<int, int>> expected = {clicked(B_ONE), clicked(B_TWO), clicked(CHECK),
                                                 clicked(R_B),   clicked(B_ONE), clicked(R_B)};
    EXPECT_EQ(commands, expected);
}

TEST_F(DialogLayer, RadioButtonsSelectOneOfTheirGroup)
{
    // Selects A and gives the group the focus, which the arrow keys below need.
    click_units(86, 42, 40, 10);
    then([] {
        HWND d = GetActiveWindow();
        EXPECT_EQ(IsDlgButtonChecked(d, R_A), 1u);
        EXPECT_EQ(IsDlgButtonChecked(d, R_B), 0u);
    });
    key(SDLK_DOWN);
    key(SDLK_DOWN);
    key(SDLK_DOWN);   // round to the first
    key(SDLK_UP);     // back to the last
    then([] {
        HWND d = GetActiveWindow();
        EXPECT_EQ(IsDlgButtonChecked(d, R_A), 0u);
        EXPECT_EQ(IsDlgButtonChecked(d, R_C), 1u);
        EXPECT_EQ(IsDlgButtonChecked(d, CHECK), 0u) << "a check box is not in the group";
    });
    end();
    run();
    // An arrow key reports a click on the button it selects, just as the mouse does: A by the
    // mouse, B, C and A by Down, C by Up.
    std::vector<std::pair<int, int>> expected = {clicked(R_A), clicked(R_B), clicked(R_C),
                                                 clicked(R_A), clicked(R_C)};
    EXPECT_EQ(commands, expected);
}

TEST_F(DialogLayer, AClickCountsOnlyWhenPressedAndReleasedOnOneControl)
{
    // Positions are window pixels, 1.5 to a dialog unit. Check at (10, 44) units and 60 × 10 in
    // size covers 15 to 105 across and 66 to 81 down, so (20, 70) and (25, 72) are both on it.
    struct Case {
        const char* how;
        int downX, downY, upX, upY;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"on the check box", 20, 70, 25, 72, {clicked(CHECK)}},
        {"from the check box onto Two", 20, 70, 120, 25, {}},
        {"from Two onto the check box", 120, 25, 20, 70, {}},
        {"on the label", 20, 47, 20, 47, {}},
        {"on the group box frame", 122, 130, 122, 130, {}},
        {"right button on One", 30, 25, 30, 25, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        script().clear();
        commands.clear();
        // The button is taken from the text of the case: a description that starts with "right"
        // uses the right button, so rewording one can change what is tested.
        int button = std::string(c.how).find("right") == 0 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        mouse_button(SDL_MOUSEBUTTONDOWN, c.downX, c.downY, button);
        mouse_button(SDL_MOUSEBUTTONUP, c.upX, c.upY, button);
        end();
        run();
        EXPECT_EQ(commands, c.expected);
    }
}

// Four changes are expected: one each for 1 and 2, none for the refused letter, and one for each
// of the two backspaces that find a digit.
TEST_F(DialogLayer, TypingInTheEditBoxReportsEachChange)
{
    // The box starts at pixel (15, 90), so this lands inside it at (19, 98) and gives it the focus
    // for the typing.
    click(du(10) + 4, du(60) + 8);
    type("12a");
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);   // nothing left to delete: no change
    end();
    run();
    std::vector<std::pair<int, int>> expected = {
        {EDIT, EN_CHANGE}, {EDIT, EN_CHANGE}, {EDIT, EN_CHANGE}, {EDIT, EN_CHANGE}};
    EXPECT_EQ(commands, expected);
}

TEST_F(DialogLayer, NumbersReadBackOnlyWhenTheyFit)
{
    // The value travels as bits in a UINT; the two flags say whether it is written and read as
    // signed. Thus 4294967295 is written as -1 when setSigned is 1, and as ten digits when it is
    // 0, which a signed read then refuses.
    struct Case {
        UINT set;
        BOOL setSigned;
        BOOL getSigned;
        UINT expected;
        BOOL translated;
    } cases[] = {
        {0, 0, 0, 0, 1},
        {4294967295u, 0, 0, 4294967295u, 1},
        {4294967295u, 1, 1, 4294967295u, 1},     // -1 both ways
        {4294967295u, 0, 1, 0, 0},               // too large for an int
        {(UINT)-5, 1, 0, 0, 0},                  // a sign is not a digit
        {2147483648u, 1, 1, 2147483648u, 1},     // INT_MIN
    };
    for (const Case& c : cases) {
        script().clear();
        then([c] {
            HWND d = GetActiveWindow();
            SetDlgItemInt(d, EDIT, c.set, c.setSigned);
            // 7 is neither success nor failure, so a call that left the flag alone would be
            // noticed.
            BOOL translated = 7;
            EXPECT_EQ(GetDlgItemInt(d, EDIT, &translated, c.getSigned), c.expected) << c.set;
            EXPECT_EQ(translated, c.translated) << c.set;
        });
        end();
        run();
    }
    // A new dialog starts with an empty edit box, so nothing is set here before the first read.
    script().clear();
    then([] {
        BOOL translated = 7;
        EXPECT_EQ(GetDlgItemInt(GetActiveWindow(), EDIT, &translated, 0), 0u);
        EXPECT_EQ(translated, 0) << "an empty box holds no number";
        EXPECT_EQ(GetDlgItemInt(GetActiveWindow(), 999, &translated, 0), 0u);
        EXPECT_EQ(GetDlgItem(GetActiveWindow(), 999), nullptr);
    });
    end();
    run();
}

TEST_F(DialogLayer, ResultsAndTheEndOfTheEventSource)
{
    handleClose = true;
    close_box();
    EXPECT_EQ(run(), 77);
    // With no events left the wait fails, the layer sends IDCANCEL, and test_proc ends the dialog
    // with 99.
    script().clear();
    // A failed wait closes the dialog rather than spinning.
    handleClose = false;
    EXPECT_EQ(run(), 99);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(DialogBoxParamA(&kModule, "MISSING", nullptr, test_proc, 0), -1);
}

TEST_F(DialogLayer, ADialogOpenedFromAnotherGivesItsWindowBack)
{
    int innerWidth = 0, outerWidth = 0;
    // The inner dialog runs inside this check, while the outer one is still in its own loop.
    // Capturing by reference works because run() returns before the locals go.
    then([&] {
        HWND outer = GetActiveWindow();
        // A width unlike the template's 225 pixels shows later that the outer dialog got back its
        // own size and not the default one.
        SetWindowPos(outer, nullptr, 0, 0, 123, 45, SWP_NOMOVE);
        // For the inner dialog: an expose, the check that ends it, a key.
        script().push_front(Step{});
        script().front().event.type = SDL_KEYDOWN;
        // Each step is pushed to the front, so they are queued in reverse: the key first, the
        // expose last. They end up ahead of the outer dialog's closing steps, which the inner one
        // must not use up.
        script().push_front(Step{});
        script().front().check = [&] {
            innerWidth = sdl().SDL_GetVideoSurface()->w;
            EndDialog(GetActiveWindow(), 1);
        };
        script().push_front(Step{});
        script().front().event.type = SDL_VIDEOEXPOSE;
        EXPECT_EQ(DialogBoxParamA(&kModule, "TEST", outer, test_proc, 0), 1);
        EXPECT_EQ(GetActiveWindow(), outer);
        outerWidth = sdl().SDL_GetVideoSurface()->w;
    });
    end();
    EXPECT_EQ(run(), 5);
    EXPECT_EQ(innerWidth, 225);
    EXPECT_EQ(outerWidth, 123);
}

TEST_F(DialogLayer, VideoIsOpenOnlyWhileTheDialogRuns)
{
    // SDL_WasInit returns those of the asked flags that are initialised, so any value but 0 means
    // that video was open.
    Uint32 during = 0;
    then([&] { during = sdl().SDL_WasInit(SDL_INIT_VIDEO); });
    end();
    run();
    EXPECT_NE(during, 0u);
    EXPECT_EQ(sdl().SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // Video that the caller opened stays open.
    ASSERT_EQ(sdl().SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    end();
    run();
    EXPECT_NE(sdl().SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // The test opened video itself and has to close it, or the next one would not start with video
    // closed.
    sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(DialogLayer, SetWindowPosSizesTheWindowAndMovesControls)
{
    then([] {
        HWND d = GetActiveWindow();
        SDL_Surface* s = sdl().SDL_GetVideoSurface();
        EXPECT_EQ(s->w, 225);
        EXPECT_EQ(s->h, 150);
        // Outside the template, sizes and positions are in pixels: 200 × 120 is the window's new
        // size as it stands. SWP_NOMOVE makes the 50, 50 irrelevant.
        EXPECT_EQ(SetWindowPos(d, nullptr, 50, 50, 200, 120, SWP_NOMOVE | SWP_NOZORDER), 1);
        SetWindowPos(GetDlgItem(d, B_TWO), nullptr, 160, 0, 40, 14, SWP_NOZORDER);
        // Asked for again because a change of video mode may give another surface.
        s = sdl().SDL_GetVideoSurface();
        EXPECT_EQ(s->w, 200);
        EXPECT_EQ(s->h, 120);
    });
    click(180, 7);     // Two, where it now is
    // This is (100, 25), inside Two's old rectangle and still inside the smaller window, so a
    // command here would mean that the old place still answers.
    click(du(60) + 10, du(10) + 10);  // where it was
    end();
    run();
    std::vector<std::pair<int, int>> expected = {clicked(B_TWO)};
    EXPECT_EQ(commands, expected);
}

TEST_F(DialogLayer, APictureBlittedAtPaintTimeIsClippedToTheWindow)
{
    small_issue::TempDir dir;
    small_issue::write_file("data.rs", "", 0);
    // Grey level 2 + x + 20 y at (x, y).
    write_bmp8("pic.bmp", 20, 10, 0, [](int x, int y) { return (uint8_t)(2 + x + 20 * y); });
    HBITMAP picture = LoadBitmapA(&kModule, "pic");
    ASSERT_NE(picture, nullptr) << "names are found whatever their case";
    paintHook = [picture](HWND d) {
        HDC window = GetDC(d);
        HDC memory = CreateCompatibleDC(window);
        EXPECT_EQ(BitBlt(window, 0, 0, 5, 5, memory, 0, 0, SRCCOPY), 0) << "nothing selected";
        HGDIOBJ previous = SelectObject(memory, picture);
        // Starting at -5, -5 leaves 15 × 5 pixels visible, beginning with picture pixel (5, 5).
        // Window (0, 0) therefore shows grey 2 + 5 + 100 = 107, and (14, 4) shows picture pixel
        // (19, 9), 2 + 19 + 180 = 201.
        EXPECT_EQ(BitBlt(window, -5, -5, 20, 10, memory, 0, 0, SRCCOPY), 1);
        // The old object goes back in first, so that the picture is not selected in a device
        // context when that is deleted, and can itself be deleted after the run.
        SelectObject(memory, previous);
        DeleteDC(memory);
        ReleaseDC(d, window);
    };
    uint32_t first = 0, last = 0, beside = 0, below = 0;
    then([&] {
        first = screen_rgb(0, 0);
        last = screen_rgb(14, 4);
        // The first pixels right of and below the visible part, which have to keep the dialog's
        // background.
        beside = screen_rgb(15, 0);
        below = screen_rgb(0, 5);
    });
    end();
    run();
    paintHook = nullptr;
    DeleteObject(picture);
    EXPECT_EQ(first, 107u * 0x010101u);
    EXPECT_EQ(last, 201u * 0x010101u);
    EXPECT_EQ(beside, 0xC0C0C0u);
    EXPECT_EQ(below, 0xC0C0C0u);
    EXPECT_EQ(LoadBitmapA(&kModule, "OTHER"), nullptr);
    resource_close();
}

}  // namespace
