// Stops shown in a window. Started from the desktop, the reader has no
// terminal: what it says on standard error reaches nobody. There a fatal
// stop, or an issue that is not there, is also shown in a dialog of our
// dialog layer before the reader ends with its usual status.
#pragma once

// Whether stops are shown in a dialog: when standard error is not a
// terminal (and SDL's video driver is not the dummy one).
// ORVANE_STOP_DIALOG=1 shows them always, =0 never (the test runs set 0).
int stop_dialog_wanted();
// Shows the text (one line or several, split at "\n") in a modal dialog with
// an OK button, and returns when it is closed; returns at once when no
// window can be opened.
void stop_dialog_show(const char* text);
// From now on a fatal stop also shows its message and second line in a
// dialog, when stop_dialog_wanted says so.
void stop_dialog_on_fatal_stops();
