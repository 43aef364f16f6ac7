// The launcher and the engine setup dialog shown before the window opens.
#pragma once

// Loads setup.cfg, shows the launcher (and the setup dialog when asked for),
// may save; returns on START or OK, ends the process (status 666) on cancel.
void setup_run_dialogs(int* bitsPerPixel);
