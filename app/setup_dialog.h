// The launcher and the engine setup dialog shown before the window opens.
#pragma once

#include "platform/dialog.h"

// Loads setup.cfg, shows the launcher (and the setup dialog when asked for),
// may save; returns on START or OK, ends the process (status 666) on cancel.
void setup_run_dialogs(int* bitsPerPixel);

// The dialog procedures of the launcher ("DIALOG_1") and of the engine
// setup ("DLG_0100").
INT_PTR launcher_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR setup_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The program's dialog and bitmap resources.
extern const DialogModule setupDialogResources;
