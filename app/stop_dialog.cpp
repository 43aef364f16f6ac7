/*
 * Puts the text of a fatal stop into a modal dialog built at run time. stop_dialog_on_fatal_stops
 * registers an exit handler if a dialog is wanted; the handler joins the stop's message and
 * subject and passes them to stop_dialog_show. That function wraps the text, sizes a template
 * around the lines and runs it with stop_proc, which closes on OK, cancel or a close message.
 */
#include "app/stop_dialog.h"

#include "base/misc.h"
#include "platform/dialog.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

enum {
    STOP_LINE_CHARACTERS = 90,   // longer lines are wrapped at spaces (or cut)
    STOP_LINES_MAX = 12,
    STOP_MARGIN = 10,            // dialog units around the text
    STOP_LINE_HEIGHT = 12,
    STOP_BUTTON_WIDTH = 40,
    STOP_BUTTON_HEIGHT = 14,
    STOP_MIN_WIDTH = 160,
};

static const char kStopCaption[] = "Orvane stopped";

int stop_dialog_wanted()
{
    // A non-empty setting is decisive: "0" means no and any other text means yes, whatever the
    // video driver or the terminal. An empty one counts as unset.
    const char* choice = getenv("ORVANE_STOP_DIALOG");
    if (choice && *choice)
        return strcmp(choice, "0") != 0;
    // SDL's dummy driver has no window anybody could see (or close).
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && strcmp(driver, "dummy") == 0)
        return 0;
    return !isatty(2);
}

// The text as the lines of the dialog, each at most STOP_LINE_CHARACTERS.
static std::vector<std::string> dialog_lines(const char* text)
{
    std::vector<std::string> lines;
    std::string rest = text;
    // Empty lines between two breaks are kept, but a break at the very end adds none. Text beyond
    // STOP_LINES_MAX lines is dropped.
    while (!rest.empty() && (int)lines.size() < STOP_LINES_MAX) {
        size_t end = rest.find('\n');
        std::string line = rest.substr(0, end);
        rest = end == std::string::npos ? "" : rest.substr(end + 1);
        while ((int)line.size() > STOP_LINE_CHARACTERS && (int)lines.size() < STOP_LINES_MAX) {
            // The search may find a space at index 90 itself, which still leaves a line of 90
            // characters. Without a usable space the line is cut hard: 200 letters become 90, 90
            // and 20.
            size_t cut = line.rfind(' ', STOP_LINE_CHARACTERS);
            if (cut == std::string::npos || cut == 0)
                cut = STOP_LINE_CHARACTERS;
            lines.push_back(line.substr(0, cut));
            // The space at the cut is dropped, so the next line does not begin with it; a hard cut
            // loses no character.
            line = line.substr(line[cut] == ' ' ? cut + 1 : cut);
        }
        if ((int)lines.size() < STOP_LINES_MAX)
            lines.push_back(line);
    }
    return lines;
}

static INT_PTR stop_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_COMMAND:
        if (dialog_loword(wParam) == IDOK || dialog_loword(wParam) == IDCANCEL)
            EndDialog(dialog, IDOK);
        return 1;
    case WM_CLOSE:
    case WM_DESTROY:
        EndDialog(dialog, IDOK);
        return 1;
    }
    return 0;
}

void stop_dialog_show(const char* text)
{
    std::vector<std::string> lines = dialog_lines(text ? text : "");
    int widest = 0;
    for (const std::string& line : lines) {
        // Turns pixels back into dialog units; the 1 makes up for what the integer division cuts
        // off, so the label is not too narrow for its text.
        int units = dialog_text_width(line.c_str(), 1) * DIALOG_UNIT_DENOMINATOR / DIALOG_UNIT_NUMERATOR + 1;
        if (units > widest)
            widest = units;
    }
    int width = widest + 2 * STOP_MARGIN;
    if (width < STOP_MIN_WIDTH)
        width = STOP_MIN_WIDTH;
    // The controls point into the strings of lines, so lines must stay unchanged until the dialog
    // has closed.
    std::vector<DialogControl> controls;
    int y = STOP_MARGIN;
    for (size_t i = 0; i < lines.size(); i++, y += STOP_LINE_HEIGHT)
        controls.push_back({100 + (int)i, DLG_LABEL, lines[i].c_str(), STOP_MARGIN, y, widest, STOP_LINE_HEIGHT});
    y += STOP_MARGIN / 2;
    controls.push_back({IDOK, DLG_DEFPUSHBUTTON, "OK", (width - STOP_BUTTON_WIDTH) / 2, y, STOP_BUTTON_WIDTH,
                        STOP_BUTTON_HEIGHT});
    // Two lines give y = 10 + 24 + 5 = 39 for the button and a height of 39 + 14 + 10 = 63.
    int height = y + STOP_BUTTON_HEIGHT + STOP_MARGIN;
    // controls.data() is taken only after the last push_back, since growing the vector could move
    // its rows.
    const DialogTemplate dialog = {"STOP", kStopCaption, width, height, controls.data(), (int)controls.size()};
    const DialogModule module = {&dialog, 1, nullptr, 0};
    DialogBoxParamA(&module, "STOP", nullptr, stop_proc, 0);
}

// Run by the fatal stop after its text is printed: the message and the
// second line naming the file, as standard error has them.
static void show_fatal_stop()
{
    static bool shown = false;
    if (shown)   // a stop inside the dialog itself
        return;
    // Set before the dialog opens, so that a stop raised while it is showing returns above instead
    // of opening another.
    shown = true;
    std::string text = fatal_stop_message();
    if (fatal_subject()[0])
        text += std::string("\n") + fatal_subject();
    stop_dialog_show(text.c_str());
}

void stop_dialog_on_fatal_stops()
{
    if (!stop_dialog_wanted())
        return;
    // Taken out before it is put in, so repeated calls do not pile up the same handler.
    unregister_exit_handler(show_fatal_stop);
    register_exit_handler(show_fatal_stop);
}
