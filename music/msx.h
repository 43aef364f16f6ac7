// Module music: the list of DATA/configs/msx.txt, normal and playlist
// modes, and the FMOD back end. The BASS back end lives in music/bassplay.
#pragma once

#include "base/setup.h"

struct MsxPlayer {
    int enabled;              // initialised and music on
    char** names;             // the module names of msx.txt
    int name_count;           // 1 to 1024
    int current_index;        // list position of the current tune
    char current_name[1024];  // the name last played; empty at start
    int playlist_mode;        // set by "+PLIST", cleared by every other play
    int finished;             // the back end's end value, read in playlist mode
    int paused;
};

extern MsxPlayer msxPlayer;

// The music settings start-up hands to msx_init.
struct MsxSettings {
    int useMsx;        // 0: the player stays disabled and silent
    int quality;       // 1 best, 2 normal, 3 poor
    int startingTune;  // the first list position
    int player;        // the back end: 0 FMOD, 1 BASS
};

// The music part of the engine settings.
MsxSettings msx_settings_from_setup(const EngineSetup& setup);

// Reads the list and initialises the back end of settings.player; plays
// nothing. With useMsx off the player stays disabled and silent.
void msx_init(const MsxSettings& settings);
// A module name, "+SILENCE" (stop) or "+PLIST" (playlist from position 0).
void msx_play(const char* name);
// List position n, taken modulo the count and made non-negative.
void msx_select(int n);
void msx_next();
void msx_previous();
// Stops the current module, or starts it again from its beginning.
void msx_toggle_pause();
// Once per frame: when the module has ended, playlist mode moves on to the
// next one and normal mode starts it again.
void msx_update();
void msx_shutdown();

// A back end: BASS (music/bassplay) or FMOD (here), chosen by MsxSettings.player.
struct MsxBackEnd {
    void (*init)(int quality);
    void (*play)(const char* name);   // a DATA/... name or "+SILENCE"
    void (*pause)();
    void (*resume)();
    int (*finished)();                // 1 once the current module has ended
    void (*shutdown)();
};
extern const MsxBackEnd msxBass;
extern const MsxBackEnd msxFmod;
// Tests put a recording back end in place of the chosen one (from the next
// msx_init); null restores the choice.
void msx_set_back_end(const MsxBackEnd* replacement);

// The text of an FSOUND_GetError number ("Unknown error" outside the table).
const char* msx_fmod_error_text(int error);
