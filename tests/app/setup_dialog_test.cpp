// The launcher and the engine setup dialog, driven with injected events on
// SDL's dummy video driver: the sequence, the clamping, the edit boxes,
// Save and cancel, the controls read back into the record, the launcher's
// picture and its fatal stops.
#include "app/setup_dialog.h"

#include "app/main.h"
#include "fsys/mx_fsys.h"
#include "support/dialog_support.h"
#include "support/mounts.h"

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace dialog_support;
using namespace small_issue;

namespace {

// simd mmx full mouse fade dbl soft quality msx tune vram dx bpp
const std::vector<int> kStored = {1, 0, 1, 2000, 1500, 0, 1, 2, 1, 7, 1, 0, 32};

std::vector<unsigned char> setup_bytes(const std::vector<int>& fields)
{
    std::vector<unsigned char> out;
    for (int v : fields)
        put32(out, (uint32_t)v);
    return out;
}

// Launcher buttons in pixels; the setup controls in dialog units.
void click_start() { click(10 + 137, 227 + 12); }
void click_setup() { click(10 + 137, 200 + 12); }
void click_ok() { click_units(12, 12, 40, 14); }
void click_save() { click_units(54, 12, 40, 14); }
void click_check(int y) { click_units(12, y, 84, 10); }
void click_radio(int y) { click_units(114, y, 39, 10); }
void click_edit(int x, int y) { click(du(x) + 4, du(y) + du(12) / 2); }
const int kSleepX = 12, kSleepY = 198, kFadeX = 96, kFadeY = 198, kTuneX = 12, kTuneY = 168;

// Replaces the whole text of an edit box that shows `shown` digits: type in
// front, then delete what was there (a box never becomes empty).
void retype(int x, int y, const std::string& text, int shown)
{
    click_edit(x, y);
    key(SDLK_HOME);
    type(text);
    keys(SDLK_DELETE, shown);
}

std::string edit_text(int id)
{
    char text[32] = "?";
    GetDlgItemTextA(GetActiveWindow(), id, text, sizeof text);
    return text;
}

class SetupDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = new TempDir;
        write_file("data.rs", "", 0);
        std::vector<unsigned char> bytes = setup_bytes(kStored);
        write_file("setup.cfg", bytes.data(), bytes.size());
        setup_defaults(&engineSetup);
        use_script();
    }
    void TearDown() override
    {
        resource_close();
        delete dir_;
    }

    // The whole sequence in this process (it must end with START or OK).
    void run() { setup_run_dialogs(&engineSetup.bitsPerPixel); }

    // The sequence in a child; its exit status.
    int run_cancelled()
    {
        return run_child([] { setup_run_dialogs(&engineSetup.bitsPerPixel); }).status;
    }

    std::vector<int> saved_fields()
    {
        std::vector<unsigned char> b = read_file("setup.cfg");
        std::vector<int> fields;
        for (size_t i = 0; i + 4 <= b.size(); i += 4)
            fields.push_back((int)(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | (uint32_t)b[i + 3] << 24));
        return fields;
    }

    TempDir* dir_ = nullptr;
    support::SdlRestore sdlAsFound_;
};

TEST_F(SetupDialogs, StartInEveryWayLeavesTheLoadedSetup)
{
    struct Case {
        const char* how;
        std::function<void()> events;
    } cases[] = {
        {"Return presses the default START", [] { key(SDLK_RETURN); }},
        {"a click on START", [] { click_start(); }},
        {"Space on the focused START", [] { key(SDLK_SPACE); }},
        {"Tab to Setup and back, Return", [] { key(SDLK_TAB); key(SDLK_TAB, KMOD_LSHIFT); key(SDLK_RETURN); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        setup_defaults(&engineSetup);
        script().clear();
        c.events();
        run();
        EXPECT_TRUE(script_used()) << "the launcher ended early";
        EXPECT_EQ(engineSetup.scrollFadeTime, 1500);
        EXPECT_EQ(engineSetup.startingTune, 7);
        EXPECT_EQ(engineSetup.bitsPerPixel, 32);
        EXPECT_EQ(saved_fields(), kStored) << "nothing is saved";
    }
}

TEST_F(SetupDialogs, PressReturnPassesTheLauncher)
{
    sdl().SDL_WaitEvent = press_start;
    run();
    EXPECT_EQ(engineSetup.scrollFadeTime, 1500);
}

TEST_F(SetupDialogs, CancellingEitherWindowEndsWith666)
{
    struct Case {
        const char* how;
        std::function<void()> events;
    } cases[] = {
        {"Escape on the launcher", [] { key(SDLK_ESCAPE); }},
        {"the launcher's close box", [] { close_box(); }},
        {"Escape on the setup dialog", [] { click_setup(); key(SDLK_ESCAPE); }},
        {"the setup dialog's close box", [] { click_setup(); close_box(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        script().clear();
        c.events();
        EXPECT_EQ(run_cancelled(), 666 & 0xFF);
        EXPECT_EQ(saved_fields(), kStored);
    }
}

TEST_F(SetupDialogs, TimesAreClampedToTheirRangeAfterTheDialog)
{
    struct Case {
        const char* typed;
        int expected;
    } cases[] = {
        {"50", 100}, {"99", 100}, {"100", 100}, {"0", 100}, {"4321", 4321},
        {"10000", 10000}, {"10001", 10000}, {"999999999", 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        setup_defaults(&engineSetup);
        script().clear();
        click_setup();
        retype(kSleepX, kSleepY, c.typed, 4);
        retype(kFadeX, kFadeY, c.typed, 4);
        click_ok();
        run();
        EXPECT_EQ(engineSetup.mouseSleepDelay, c.expected);
        EXPECT_EQ(engineSetup.scrollFadeTime, c.expected);
    }
}

TEST_F(SetupDialogs, AClearedEditBoxGetsItsLastValidValueBackAtOnce)
{
    click_setup();
    // 1500: deleting from the end passes 150, 15 and 1; the empty box shows 1 again.
    click_edit(kFadeX, kFadeY);
    key(SDLK_END);
    keys(SDLK_BACKSPACE, 3);
    then([] { EXPECT_EQ(edit_text(112), "1"); });
    key(SDLK_BACKSPACE);
    then([] { EXPECT_EQ(edit_text(112), "1"); });
    // The caret stands after the restored digit.
    type("23");
    then([] { EXPECT_EQ(edit_text(112), "123"); });
    // Deleting from the front: 000, 00, 0, then the empty box shows 0.
    click_edit(kSleepX, kSleepY);
    key(SDLK_HOME);
    keys(SDLK_DELETE, 4);
    then([] { EXPECT_EQ(edit_text(110), "0"); });
    click_ok();
    run();
    EXPECT_EQ(engineSetup.scrollFadeTime, 123);
    EXPECT_EQ(engineSetup.mouseSleepDelay, 100);
}

TEST_F(SetupDialogs, EditBoxesTakeDigitsOnlyAndAtMostNine)
{
    click_setup();
    click_edit(kTuneX, kTuneY);
    key(SDLK_END);
    type("a-x 3");
    key(SDLK_KP4);
    then([] { EXPECT_EQ(edit_text(115), "734"); });
    type("1234567890");
    then([] { EXPECT_EQ(edit_text(115), "734123456"); });
    // Left and Home move the caret; typing goes in where it stands.
    key(SDLK_HOME);
    keys(SDLK_DELETE, 8);
    key(SDLK_HOME);
    type("2");
    then([] { EXPECT_EQ(edit_text(115), "26"); });
    key(SDLK_LEFT);
    type("1");
    then([] { EXPECT_EQ(edit_text(115), "126"); });
    click_ok();
    run();
    EXPECT_EQ(engineSetup.startingTune, 126);
}

TEST_F(SetupDialogs, TheDialogOpensShowingTheRecord)
{
    click_setup();
    then([] {
        HWND d = GetActiveWindow();
        ASSERT_NE(d, nullptr);
        struct Expect {
            int id;
            UINT checked;
        } table[] = {
            {103, 1}, {104, 0}, {105, 1}, {106, 1}, {107, 0}, {108, 1}, {117, 0}, {109, 1},
            {127, 0}, {128, 1}, {129, 0}, {121, 1}, {126, 0}, {123, 0}, {124, 0}, {125, 1},
        };
        for (const Expect& e : table)
            EXPECT_EQ(IsDlgButtonChecked(d, e.id), e.checked) << "control " << e.id;
        EXPECT_EQ(edit_text(110), "2000");
        EXPECT_EQ(edit_text(112), "1500");
        EXPECT_EQ(edit_text(115), "7");
        SDL_Surface* s = sdl().SDL_GetVideoSurface();
        EXPECT_EQ(s->w, 270);
        EXPECT_EQ(s->h, 369);
    });
    click_ok();
    run();
}

TEST_F(SetupDialogs, EveryControlReadsBackIntoTheRecord)
{
    click_setup();
    for (int y : {42, 54, 72, 84, 96, 108, 120, 138})
        click_check(y);
    click_radio(24);   // FMOD
    click_radio(96);   // Poor
    click_radio(138);  // 15
    click_ok();
    run();
    const EngineSetup& s = engineSetup;
    std::vector<int> got = {s.useSimd, s.useMmx, s.softCursor, s.fullScreen, s.doubleBuffered,
                            s.surfacesInVram, s.directXBlit, s.useMsx, s.player, s.msxQuality,
                            s.bitsPerPixel};
    std::vector<int> expected = {0, 1, 0, 0, 1, 0, 1, 0, 0, 3, 15};
    EXPECT_EQ(got, expected);
}

TEST_F(SetupDialogs, TheKeyboardAloneReachesEveryKindOfControl)
{
    click_setup();
    // Focus order: OK, Save, the eight check boxes, the three edit boxes,
    // then one stop for each radio group (its selected button).
    keys(SDLK_TAB, 2);
    key(SDLK_SPACE);                    // untick SIMD
    keys(SDLK_TAB, 11);                 // to the player group (BASS)
    key(SDLK_UP);                       // FMOD
    key(SDLK_TAB);                      // the quality group (Normal)
    key(SDLK_DOWN);                     // Poor
    key(SDLK_DOWN);                     // round to Best
    key(SDLK_TAB);                      // the depth group (32)
    key(SDLK_LEFT);                     // 16
    key(SDLK_TAB, KMOD_LSHIFT);         // back to the quality group
    key(SDLK_TAB);
    key(SDLK_TAB);                      // round to OK
    key(SDLK_RETURN);
    run();
    EXPECT_EQ(engineSetup.useSimd, 0);
    EXPECT_EQ(engineSetup.player, 0);
    EXPECT_EQ(engineSetup.msxQuality, 1);
    EXPECT_EQ(engineSetup.bitsPerPixel, 16);
}

TEST_F(SetupDialogs, ReturnOnSaveSavesAndReturnElsewherePressesOk)
{
    click_setup();
    click_radio(150);        // 16
    key(SDLK_TAB, KMOD_LSHIFT);
    then([] { EXPECT_EQ(IsDlgButtonChecked(GetActiveWindow(), 124), 1u); });
    // Focus on Save: Return saves and the dialog stays.
    click_save();
    key(SDLK_RETURN);
    then([] { EXPECT_NE(GetActiveWindow(), nullptr); });
    click_check(84);         // focus on a check box: Return is OK
    key(SDLK_RETURN);
    run();
    EXPECT_EQ(engineSetup.bitsPerPixel, 16);
    std::vector<int> expected = kStored;
    expected[2] = 0;          // FullScreen, unticked after the save ...
    expected[12] = 16;
    // ... is saved anyway: the file is written after the dialog.
    EXPECT_EQ(saved_fields(), expected);
}

TEST_F(SetupDialogs, SaveThenEscapeWritesTheFileAndEndsWith666)
{
    click_setup();
    click_check(84);          // FullScreen off
    click_radio(150);         // 16
    click_radio(24);          // FMOD: for this run only
    retype(kSleepX, kSleepY, "50", 4);
    click_save();
    key(SDLK_ESCAPE);
    EXPECT_EQ(run_cancelled(), 666 & 0xFF);
    // simd mmx full mouse fade dbl soft quality msx tune vram dx bpp
    std::vector<int> expected = {1, 0, 0, 100, 1500, 0, 1, 2, 1, 7, 1, 0, 16};
    EXPECT_EQ(saved_fields(), expected);
    EXPECT_EQ(read_file("setup.cfg").size(), 52u);
}

std::string save_status()
{
    char text[128] = "?";
    GetDlgItemTextA(GetActiveWindow(), 130, text, sizeof text);
    return text;
}

// Writes beyond 16 bytes fail, as on a full disk.
bool limit_file_size()
{
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {16, 16};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The working directory becomes a tmpfs of its own, with the issue and the
// old settings on it and no room left.
bool fill_a_small_tmpfs()
{
    std::vector<unsigned char> old = setup_bytes(kStored);
    if (!support::make_private_mounts() || mount("tmpfs", ".", "tmpfs", 0, "size=64k") != 0)
        return false;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir("/") != 0 || chdir(cwd) != 0)
        return false;
    write_file("data.rs", "", 0);
    write_file("setup.cfg", old.data(), old.size());
    FILE* filler = fopen("filler", "wb");
    std::vector<char> block(4096, 'x');
    while (filler && fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0) {
    }
    if (filler)
        fclose(filler);
    FILE* probe = fopen("probe", "wb");
    bool full = probe && (fwrite(block.data(), 1, 64, probe) != 64 || fflush(probe) != 0);
    if (probe) {
        fclose(probe);
        unlink("probe");
    }
    return full;
}

// Save pressed while the write fails: the dialog says so, the old file
// stays whole, and the dialog stays usable.
TEST_F(SetupDialogs, FailedSaveIsReportedAndKeepsTheOldFile)
{
    struct Case { const char* how; bool (*fail)(); };
    const Case cases[] = {
        {"a write beyond the file size limit", limit_file_size},
        {"a full tmpfs", fill_a_small_tmpfs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        script().clear();
        click_setup();
        then([] {
            if (save_status() != "")
                _exit(20);
        });
        click_check(84);      // FullScreen off
        click_save();
        then([] {
            if (save_status() != "Cannot save setup.cfg !")
                _exit(21);
        });
        key(SDLK_ESCAPE);
        ChildResult child = run_child([&] {
            if (!c.fail())
                _exit(77);
            // The sequence ends the process (666): the file is checked on the
            // way out, where the tmpfs can still be seen.
            atexit([] {
                if (read_file("setup.cfg") != setup_bytes(kStored))
                    _exit(22);
            });
            setup_run_dialogs(&engineSetup.bitsPerPixel);
        });
        if (child.status == 77) {
            printf("skipped: %s is not available here\n", c.how);
            continue;
        }
        EXPECT_EQ(child.status, 666 & 0xFF);
        EXPECT_EQ(saved_fields(), kStored) << "the old setup.cfg is kept";
    }
}

TEST_F(SetupDialogs, SaveSaysItSaved)
{
    click_setup();
    click_save();
    then([] { EXPECT_EQ(save_status(), "Saved."); });
    click_ok();
    run();
    EXPECT_TRUE(script_used());
}

// In a read-only issue folder the note says where the file went, on two
// lines of the label (39 characters each), shortened as caption notes are.
TEST_F(SetupDialogs, InTheStateFolderSaveSaysWhere)
{
    if (!support::read_only_possible())
        GTEST_SKIP() << "no way to make a folder read-only here";
    TempDir outside("orvane_state", TempDir::Cwd::Stay);
    std::string issue = dir_->path(), name = issue.substr(issue.rfind('/') + 1);
    std::string longState = outside.path() + "/a-rather-long-folder-name/where-readers-keep-their-state";
    struct Case {
        const char* how;
        std::string home, state;   // state: XDG_STATE_HOME, "" for unset
        std::string first;         // the first line, or its start and end around "..."
        bool shortened;
    } cases[] = {
        {"under HOME", outside.path(), "", "Saved to ~/.local/state/orvane/", false},
        {"elsewhere, too long for a line", "/nonexistent", longState, "Saved to /", true},
    };
    std::string said = outside.path() + "/said.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        script().clear();
        click_setup();
        click_save();
        then([said] {
            std::string text = save_status();
            write_file(said, text.data(), text.size());
        });
        click_ok();
        ChildResult child = run_child([&] {
            // The working folder is the one under the new mount only once entered again.
            if (!support::make_read_only(issue) || chdir(issue.c_str()) != 0)
                _exit(77);
            setenv("HOME", c.home.c_str(), 1);
            if (c.state.empty())
                unsetenv("XDG_STATE_HOME");
            else
                setenv("XDG_STATE_HOME", c.state.c_str(), 1);
            run();
        });
        ASSERT_EQ(child.status, 0) << child.fatal;
        std::vector<unsigned char> bytes = read_file(said);
        std::string text(bytes.begin(), bytes.end());
        size_t newline = text.find('\n');
        ASSERT_NE(newline, std::string::npos) << text;
        std::string first = text.substr(0, newline), second = text.substr(newline + 1);
        EXPECT_LE(dialog_text_width(first.c_str(), 1), du(156)) << first;
        EXPECT_LE(dialog_text_width(second.c_str(), 1), du(156)) << second;
        if (c.shortened) {
            EXPECT_EQ(first.rfind(c.first, 0), 0u) << first;
            EXPECT_NE(first.find("..."), std::string::npos) << first;
            EXPECT_EQ(first.substr(first.size() - 8), "/orvane/") << first;
        } else {
            EXPECT_EQ(first, c.first);
        }
        EXPECT_EQ(second.rfind(name + "-", 0), 0u) << second;
        EXPECT_EQ(second.substr(second.size() - 10), "/setup.cfg") << second;
        remove(said.c_str());
    }
}

TEST_F(SetupDialogs, FmodHoldsForTheRunOnly)
{
    click_setup();
    click_radio(24);
    click_save();
    click_ok();
    run();
    EXPECT_EQ(engineSetup.player, 0);
    EXPECT_EQ(saved_fields(), kStored);
    setup_defaults(&engineSetup);
    setup_load();
    EXPECT_EQ(engineSetup.player, 1);
}

// ---- The launcher's window and picture ----------------------------------------

TEST_F(SetupDialogs, LauncherShowsItsPictureAt300By280WithTwoButtons)
{
    write_bmp8("launcher.bmp", 300, 280, 0x3366CC, [](int x, int y) { return x == 299 && y == 279 ? 7 : 1; });
    then([] {
        SDL_Surface* s = sdl().SDL_GetVideoSurface();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 300);
        EXPECT_EQ(s->h, 280);
        EXPECT_EQ(screen_rgb(0, 0), 0x3366CCu);
        EXPECT_EQ(screen_rgb(299, 279), 0x070707u);
        // Each button covers exactly 275 × 25 pixels from x = 10.
        for (int top : {200, 227}) {
            SCOPED_TRACE(top);
            EXPECT_NE(screen_rgb(10, top), 0x3366CCu);
            EXPECT_NE(screen_rgb(284, top + 24), 0x3366CCu);
            EXPECT_EQ(screen_rgb(9, top + 12), 0x3366CCu);
            EXPECT_EQ(screen_rgb(285, top + 12), 0x3366CCu);
            EXPECT_EQ(screen_rgb(150, top - 1), 0x3366CCu);
            EXPECT_EQ(screen_rgb(150, top + 25), 0x3366CCu);
        }
    });
    key(SDLK_RETURN);
    run();
    EXPECT_TRUE(script_used());
}

TEST_F(SetupDialogs, WithoutAPictureTheLauncherDrawsOneOfItsOwn)
{
    uint32_t corner = 0;
    then([&] { corner = screen_rgb(2, 2); });
    key(SDLK_RETURN);
    run();
    EXPECT_NE(corner, 0xC0C0C0u) << "not the bare dialog face";
    EXPECT_NE(corner, 0u);
}

TEST_F(SetupDialogs, ThePictureComesThroughTheArchive)
{
    write_bmp8("packed.bmp", 300, 280, 0x804020);
    std::vector<unsigned char> bmp = read_file("packed.bmp");
    write_archive({{"DATA/panels/launcher.bmp", bmp}});
    uint32_t corner = 0;
    then([&] { corner = screen_rgb(0, 0); });
    key(SDLK_RETURN);
    run();
    EXPECT_EQ(corner, 0x804020u);
}

TEST_F(SetupDialogs, UnreadablePictureAndMissingWindowAreFatal)
{
    write_file("launcher.bmp", "BM not a picture", 16);
    key(SDLK_RETURN);
    ChildResult r = run_child([] { setup_run_dialogs(&engineSetup.bitsPerPixel); });
    EXPECT_EQ(message_of(r.fatal), "Cannot get Bitmap for bitmap setup !");
    EXPECT_NE(r.fatal.find(" setup_dialog "), std::string::npos) << r.fatal;

    remove("launcher.bmp");
    r = run_child([] {
        sdl().SDL_SetVideoMode = [](int, int, int, Uint32) -> SDL_Surface* { return nullptr; };
        setup_run_dialogs(&engineSetup.bitsPerPixel);
    });
    EXPECT_EQ(message_of(r.fatal), "Cannot get HDC for bitmap setup !");
}

}  // namespace
