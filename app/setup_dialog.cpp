#include "app/setup_dialog.h"

#include "app/main.h"

// Stand-in until the dialogs exist: the settings file alone.
void setup_run_dialogs(int*)
{
    setup_load();
}
