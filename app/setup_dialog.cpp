/*
 * Shows the launcher and, if the user asks for it, the engine setup, as two modal dialogs run one
 * after the other. setup_run_dialogs loads the settings first; each dialog procedure then leaves
 * its outcome in a static variable, and that outcome decides whether the program goes on, opens
 * the setup or exits. The setup procedure copies its controls into engineSetup on every command,
 * while the bits per pixel travel apart in dialogDepth. Save writes a clamped copy at once, and
 * the end of the sequence writes again if the values have moved on since.
 */
#include "app/setup_dialog.h"

#include "app/main.h"
#include "base/misc.h"
#include "gfx/loadreason.h"
#include "ui/panel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static const char kUnit[] = "setup_dialog";

// On POSIX systems a waiting parent sees just the low eight bits of an exit status, so 666 arrives
// as 666 - 512 = 154.
enum { CANCEL_STATUS = 666 };

// These numbers tie the rows of the control tables to the procedures and to kSwitches, kNumbers,
// kDepths and kQualities. They must stay distinct within a dialog.
enum {
    ID_START = 6101, ID_SETUP = 6100,
    ID_OK = 101, ID_SAVE = 102,
    ID_SIMD = 103, ID_MMX = 104, ID_SOFT_CURSOR = 105, ID_FULL_SCREEN = 106,
    ID_DOUBLE_BUFFERED = 107, ID_VRAM = 108, ID_MSX = 109, ID_DIRECTX = 117,
    ID_TUNE_LABEL = 114, ID_TUNE = 115, ID_SLEEP_LABEL = 111, ID_SLEEP = 110,
    ID_FADE_LABEL = 113, ID_FADE = 112,
    ID_PLAYER_GROUP = 116, ID_FMOD = 127, ID_BASS = 128,
    ID_QUALITY_GROUP = 119, ID_BEST = 129, ID_NORMAL = 121, ID_POOR = 126,
    ID_DEPTH_GROUP = 122, ID_DEPTH_15 = 123, ID_DEPTH_16 = 124, ID_DEPTH_32 = 125,
    ID_SAVE_STATUS = 130,
};

enum { STATUS_WIDTH = 156 };   // dialog units: 39 characters a line

// ---- Resources --------------------------------------------------------------

// The buttons' places are set when the launcher paints; these are only where
// they start.
static const DialogControl kLauncherControls[] = {
    {ID_START, DLG_DEFPUSHBUTTON, "START", 6, 151, 183, 16},
    {ID_SETUP, DLG_PUSHBUTTON, "Setup", 6, 133, 183, 16},
};

// After id, kind and caption come left, top, width and height in dialog units. The number fields
// have no caption here because setup_fill_controls writes their text.
static const DialogControl kSetupControls[] = {
    {ID_OK, DLG_DEFPUSHBUTTON, "OK", 12, 12, 40, 14},
    {ID_SAVE, DLG_PUSHBUTTON, "Save", 54, 12, 40, 14},
    {ID_SIMD, DLG_CHECKBOX, "Use SIMD (p3 only)", 12, 42, 84, 10},
    {ID_MMX, DLG_CHECKBOX, "Use MMX", 12, 54, 84, 10},
    {ID_SOFT_CURSOR, DLG_CHECKBOX, "Soft cursor", 12, 72, 84, 10},
    {ID_FULL_SCREEN, DLG_CHECKBOX, "FullScreen", 12, 84, 84, 10},
    {ID_DOUBLE_BUFFERED, DLG_CHECKBOX, "DoubleBuffered", 12, 96, 84, 10},
    {ID_VRAM, DLG_CHECKBOX, "Surfaces in VRAM", 12, 108, 84, 10},
    {ID_DIRECTX, DLG_CHECKBOX, "DirectX blit", 12, 120, 84, 10},
    {ID_MSX, DLG_CHECKBOX, "Use MSX player", 12, 138, 84, 10},
    {ID_TUNE_LABEL, DLG_LABEL, "Starting tune:", 12, 156, 66, 12},
    {ID_TUNE, DLG_NUMBER_EDIT, nullptr, 12, 168, 66, 12},
    {ID_SLEEP_LABEL, DLG_LABEL, "Mouse sleep delay:", 12, 186, 66, 12},
    {ID_SLEEP, DLG_NUMBER_EDIT, nullptr, 12, 198, 66, 12},
    {ID_FADE_LABEL, DLG_LABEL, "Scroll / fade time:", 96, 186, 66, 12},
    {ID_FADE, DLG_NUMBER_EDIT, nullptr, 96, 198, 66, 12},
    {ID_PLAYER_GROUP, DLG_GROUPBOX, "Player:", 108, 12, 60, 42},
    {ID_FMOD, DLG_RADIOBUTTON, "FMOD", 114, 24, 39, 10},
    {ID_BASS, DLG_RADIOBUTTON, "BASS", 114, 36, 39, 10},
    {ID_QUALITY_GROUP, DLG_GROUPBOX, "MSX Quality:", 108, 60, 60, 54},
    {ID_BEST, DLG_RADIOBUTTON, "Best", 114, 72, 39, 10},
    {ID_NORMAL, DLG_RADIOBUTTON, "Normal", 114, 84, 39, 10},
    {ID_POOR, DLG_RADIOBUTTON, "Poor", 114, 96, 39, 10},
    {ID_DEPTH_GROUP, DLG_GROUPBOX, "BPP:", 108, 126, 60, 54},
    {ID_DEPTH_15, DLG_RADIOBUTTON, "15", 114, 138, 39, 10},
    {ID_DEPTH_16, DLG_RADIOBUTTON, "16", 114, 150, 39, 10},
    {ID_DEPTH_32, DLG_RADIOBUTTON, "32", 114, 162, 39, 10},
    // What the last Save did, and where it saved: two lines at the foot.
    {ID_SAVE_STATUS, DLG_LABEL, "", 12, 216, STATUS_WIDTH, 24},
};

// The names are the keys passed to DialogBoxParamA. The caption of DIALOG_1 also serves as the
// issue's name in the window title, so changing it changes both.
static const DialogTemplate kDialogs[] = {
    {"DIALOG_1", "Orvane #5", 196, 180, kLauncherControls,
     (int)(sizeof kLauncherControls / sizeof kLauncherControls[0])},
    {"DLG_0100", "Engine setup:", 180, 246, kSetupControls,
     (int)(sizeof kSetupControls / sizeof kSetupControls[0])},
};

// 300 by 280 is also the pixel size launcher_paint gives the window and copies, so a picture of
// another size needs changes there too.
static const DialogBitmapResource kBitmaps[] = {
    {"BITMAP_1", "DATA/panels/launcher.bmp", 300, 280},
};

// The 2 and the 1 are written by hand and must follow the number of rows in kDialogs and kBitmaps.
const DialogModule setupDialogResources = {kDialogs, 2, kBitmaps, 1};

// ---- The launcher -------------------------------------------------------------

enum LauncherEnd { LAUNCHER_OPEN, LAUNCHER_START, LAUNCHER_SETUP, LAUNCHER_CLOSED };

// The outcome is read from here after the dialog, not from DialogBoxParamA's result.
static int launcherEnd;
// Held from WM_INITDIALOG until launcher_release, so that each paint can reuse the same device
// context and bitmap.
static HDC launcherDC;
static HBITMAP launcherBitmap;

static void launcher_create(HWND dialog)
{
    launcherDC = GetDC(dialog);
    if (!launcherDC)
        FATAL("Cannot get HDC for bitmap setup !");
    launcherBitmap = LoadBitmapA(&setupDialogResources, "BITMAP_1");
    if (!launcherBitmap) {
        // The file and the load reason are handed over before FATAL, so that the stop can name the
        // picture that failed.
        fatal_about(kBitmaps[0].file, load_reason());
        FATAL("Cannot get Bitmap for bitmap setup !");
    }
}

static void launcher_paint(HWND dialog)
{
    // Sizes here are pixels and replace the dialog units of the template. SWP_NOMOVE makes the two
    // zeros meaningless, so the window stays where it is.
    SetWindowPos(dialog, nullptr, 0, 0, 300, 280, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(GetDlgItem(dialog, ID_START), nullptr, 10, 227, 275, 25, SWP_NOZORDER);
    SetWindowPos(GetDlgItem(dialog, ID_SETUP), nullptr, 10, 200, 275, 25, SWP_NOZORDER);
    HDC memory = CreateCompatibleDC(launcherDC);
    HGDIOBJ previous = SelectObject(memory, launcherBitmap);
    BitBlt(launcherDC, 0, 0, 300, 280, memory, 0, 0, SRCCOPY);
    // The bitmap is taken out of the memory context before that context goes, as GDI expects of a
    // bitmap that is used again and deleted later.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

static void launcher_release(HWND dialog)
{
    // A close message can follow a button that has already ended the dialog. START and SETUP
    // therefore survive, and every other state becomes LAUNCHER_CLOSED.
    if (launcherEnd != LAUNCHER_START && launcherEnd != LAUNCHER_SETUP)
        launcherEnd = LAUNCHER_CLOSED;
    if (launcherBitmap)
        DeleteObject(launcherBitmap);
    if (launcherDC)
        ReleaseDC(dialog, launcherDC);
    // With both handles null again, a second call, as when WM_DESTROY follows WM_CLOSE, releases
    // nothing twice.
    launcherBitmap = nullptr;
    launcherDC = nullptr;
}

// Returns 1 for the messages it handles and 0 for the rest. The outcome is stored before
// EndDialog, so launcher_release finds it if a close message follows.
INT_PTR launcher_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        launcher_create(dialog);
        return 1;
    case WM_PAINT:
        launcher_paint(dialog);
        return 1;
    case WM_COMMAND:
        switch (dialog_loword(wParam)) {
        case ID_START:
            launcherEnd = LAUNCHER_START;
            EndDialog(dialog, LAUNCHER_START);
            break;
        case ID_SETUP:
            launcherEnd = LAUNCHER_SETUP;
            EndDialog(dialog, LAUNCHER_SETUP);
            break;
        case IDCANCEL:
            launcherEnd = LAUNCHER_CLOSED;
            EndDialog(dialog, LAUNCHER_CLOSED);
            break;
        }
        return 1;
    case WM_CLOSE:
    case WM_DESTROY:
        launcher_release(dialog);
        EndDialog(dialog, launcherEnd);
        return 1;
    }
    return 0;
}

// ---- The engine setup -------------------------------------------------------------

enum SetupEnd { SETUP_OPEN, SETUP_ACCEPTED, SETUP_CANCELLED };

static int setupEnd;
// Set by Save even when the write fails; it permits the second write at the end of the sequence.
static int saveRequested;
// The bits per pixel while the setup is open: taken from the caller's variable before the dialog
// and handed back after it.
static int dialogDepth;
static EngineSetup lastSaved;           // what the last Save tried to write

// Pairs a control with an int member of EngineSetup, so one loop can fill or read a whole group. A
// new checkbox needs a row here and one in kSetupControls.
struct Switch {
    int id;
    int EngineSetup::*field;
};

static const Switch kSwitches[] = {
    {ID_SIMD, &EngineSetup::useSimd},           {ID_MMX, &EngineSetup::useMmx},
    {ID_SOFT_CURSOR, &EngineSetup::softCursor}, {ID_FULL_SCREEN, &EngineSetup::fullScreen},
    {ID_DOUBLE_BUFFERED, &EngineSetup::doubleBuffered}, {ID_VRAM, &EngineSetup::surfacesInVram},
    {ID_DIRECTX, &EngineSetup::directXBlit},    {ID_MSX, &EngineSetup::useMsx},
};

// The same pairing for the edit fields, whose members hold a number instead of 0 or 1.
static const Switch kNumbers[] = {
    {ID_SLEEP, &EngineSetup::mouseSleepDelay},
    {ID_FADE, &EngineSetup::scrollFadeTime},
    {ID_TUNE, &EngineSetup::startingTune},
};

// One radio button and the value it stands for.
struct Choice {
    int id;
    int value;
};

// select_choice and read_choice take arrays of exactly three rows, so a fourth choice would need
// their parameter types changed.
static const Choice kDepths[] = {{ID_DEPTH_15, 15}, {ID_DEPTH_16, 16}, {ID_DEPTH_32, 32}};
static const Choice kQualities[] = {{ID_BEST, 1}, {ID_NORMAL, 2}, {ID_POOR, 3}};

// A value without a button selects nothing. A depth of 24, for example, leaves all three buttons
// off, and read_choice then hands 24 back unchanged until the user picks one.
static void select_choice(HWND dialog, const Choice (&choices)[3], int value)
{
    for (const Choice& c : choices)
        if (c.value == value)
            CheckDlgButton(dialog, c.id, BST_CHECKED);
}

// The value of the selected button; the old value when none is selected.
static int read_choice(HWND dialog, const Choice (&choices)[3], int value)
{
    for (const Choice& c : choices)
        if (IsDlgButtonChecked(dialog, c.id) == BST_CHECKED)
            return c.value;
    return value;
}

// Buttons are only ever switched on here, never off, so this relies on a fresh dialog whose
// buttons all start unchecked.
static void setup_fill_controls(HWND dialog)
{
    for (const Switch& s : kSwitches)
        if (engineSetup.*s.field)
            CheckDlgButton(dialog, s.id, BST_CHECKED);
    select_choice(dialog, kDepths, dialogDepth);
    // Player 0 is FMOD; any other value selects BASS and is read back as 1.
    CheckDlgButton(dialog, engineSetup.player == 0 ? ID_FMOD : ID_BASS, BST_CHECKED);
    select_choice(dialog, kQualities, engineSetup.msxQuality);
    // The final 0 asks for unsigned text, so a negative number would appear as a large positive
    // one.
    for (const Switch& n : kNumbers)
        SetDlgItemInt(dialog, n.id, (UINT)(engineSetup.*n.field), 0);
}

static void setup_read_controls(HWND dialog)
{
    engineSetup.msxQuality = read_choice(dialog, kQualities, engineSetup.msxQuality);
    dialogDepth = read_choice(dialog, kDepths, dialogDepth);
    for (const Switch& s : kSwitches)
        engineSetup.*s.field = IsDlgButtonChecked(dialog, s.id) == BST_CHECKED ? 1 : 0;
    engineSetup.player = IsDlgButtonChecked(dialog, ID_BASS) == BST_CHECKED ? 1 : 0;
    for (const Switch& n : kNumbers) {
        // A field that does not hold a number keeps the member's old value and has that value
        // written back, so the dialog shows what will be used.
        BOOL valid = 0;
        UINT value = GetDlgItemInt(dialog, n.id, &valid, 0);
        if (valid)
            engineSetup.*n.field = (int)value;
        else
            SetDlgItemInt(dialog, n.id, (UINT)(engineSetup.*n.field), 0);
    }
}

// Keeps a time within 100 to 10000 ms: 40 becomes 100, 20000 becomes 10000 and 250 stays.
static int clamp_time(int ms)
{
    return ms < 100 ? 100 : ms > 10000 ? 10000 : ms;
}

// The record as the sequence leaves it once the dialog ends.
static EngineSetup settled_setup()
{
    // Works on a copy, so a Save neither alters engineSetup nor the numbers still shown in the
    // open dialog.
    EngineSetup s = engineSetup;
    s.mouseSleepDelay = clamp_time(s.mouseSleepDelay);
    s.scrollFadeTime = clamp_time(s.scrollFadeTime);
    s.bitsPerPixel = dialogDepth;
    return s;
}

static int save_settled(const EngineSetup& s)
{
    // Remembered before the write and whatever its result, so values that failed to save are not
    // tried again at the end unless they have changed.
    lastSaved = s;
    int saved = setup_write(&s);
    if (!saved)
        fprintf(stderr, "orvane: cannot save %s: %s\n", setup_saved_path(), strerror(errno));
    return saved;
}

// "Saved." beside data.rs; among the reader's own files elsewhere, where:
// "Saved to" and the folder's parent, then the folder and the file, each
// line fitted to the label as a caption note is fitted to its box.
static std::string saved_note()
{
    // For "/home/reader/orvane/setup.cfg" the split falls after "/home/reader/", giving "Saved to
    // /home/reader/" above "orvane/setup.cfg". A path with no slash gives just "Saved."
    std::string path = setup_saved_shown_path();
    size_t file = path.rfind('/');
    if (file == std::string::npos)
        return "Saved.";
    // With the only slash at position 0, file - 1 would wrap round to the largest size_t and find
    // that same slash again, hence the separate case.
    size_t folder = file == 0 ? std::string::npos : path.rfind('/', file - 1);
    size_t split = folder == std::string::npos ? 0 : folder + 1;
    // The measure below returns pixels, so the label's width is turned from dialog units into
    // pixels before the two are compared.
    int width = dialog_units_to_pixels(STATUS_WIDTH);
    auto measure = [](const std::string& text) { return dialog_text_width(text.c_str(), 1); };
    return panel_fit_caption("Saved to " + path.substr(0, split), width, measure) + "\n" +
           panel_fit_caption(path.substr(split), width, measure);
}

// Saved at once, so the dialog can say whether it worked; a failed write
// keeps the old file.
static void save_now(HWND dialog)
{
    int saved = save_settled(settled_setup());
    SetDlgItemTextA(dialog, ID_SAVE_STATUS, saved ? saved_note().c_str() : "Cannot save setup.cfg !");
}

INT_PTR setup_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        setup_fill_controls(dialog);
        return 1;
    case WM_COMMAND:
        // Read before the command is looked at, so OK and Save both work on what the controls show
        // now.
        setup_read_controls(dialog);
        switch (dialog_loword(wParam)) {
        case ID_OK:
            setupEnd = SETUP_ACCEPTED;
            EndDialog(dialog, SETUP_ACCEPTED);
            break;
        // Save leaves setupEnd alone and the dialog open; the user still has to choose OK or
        // cancel.
        case ID_SAVE:
            saveRequested = 1;
            save_now(dialog);
            break;
        case IDCANCEL:
            setupEnd = SETUP_CANCELLED;
            EndDialog(dialog, SETUP_CANCELLED);
            break;
        }
        return 1;
    case WM_CLOSE:
    case WM_DESTROY:
        // An accepted setup stays accepted when a close message follows OK; any other state counts
        // as cancelled.
        if (setupEnd != SETUP_ACCEPTED)
            setupEnd = SETUP_CANCELLED;
        EndDialog(dialog, setupEnd);
        return 1;
    }
    return 0;
}

// ---- The sequence -------------------------------------------------------------------

void setup_run_dialogs(int* bitsPerPixel)
{
    // Must come first, because the setup dialog fills its controls from engineSetup.
    setup_load();
    launcherEnd = LAUNCHER_OPEN;
    DialogBoxParamA(&setupDialogResources, "DIALOG_1", nullptr, launcher_dialog_proc, 0);
    if (launcherEnd != LAUNCHER_START && launcherEnd != LAUNCHER_SETUP)
        exit(CANCEL_STATUS);
    saveRequested = 0;
    setupEnd = SETUP_OPEN;
    // Only this branch touches the caller's bits per pixel and clamps the times; START alone goes
    // on with both as they were loaded or passed in.
    if (launcherEnd == LAUNCHER_SETUP) {
        dialogDepth = *bitsPerPixel;
        DialogBoxParamA(&setupDialogResources, "DLG_0100", nullptr, setup_dialog_proc, 0);
        // The same limits as in settled_setup, so a time that Save had to clamp does not by itself
        // look like a later change in the comparison below.
        engineSetup.mouseSleepDelay = clamp_time(engineSetup.mouseSleepDelay);
        engineSetup.scrollFadeTime = clamp_time(engineSetup.scrollFadeTime);
        *bitsPerPixel = dialogDepth;
    }
    // Changes made after the last Save are saved too, as the dialog's
    // values stand at its end; a failed Save has been reported already.
    if (saveRequested && memcmp(&lastSaved, &engineSetup, sizeof lastSaved))
        save_settled(engineSetup);
    // Comes after the late save, so a user who pressed Save and then cancelled still has the last
    // values written before the process ends.
    if (launcherEnd == LAUNCHER_SETUP && setupEnd != SETUP_ACCEPTED)
        exit(CANCEL_STATUS);
}
