#include "music/msx.h"

MsxPlayer msxPlayer;

void msx_init() { msxPlayer.enabled = 0; }
void msx_play(const char*) {}
void msx_select(int) {}
void msx_next() {}
void msx_previous() {}
void msx_toggle_pause() {}
void msx_update() {}
void msx_shutdown() {}
