// The BASS back end of the module player.
#pragma once

// What msxQuality (1 best, 2 normal, 3 poor) asks of the libraries.
struct MsxQuality {
    int rate;          // output rate in Hz
    int deviceFlags;   // BASS_Init flags
    int loadFlags;     // BASS_MusicLoad flags
};
MsxQuality bassplay_quality(int quality);

// Without an audio device BASS stays not ready and every call below does nothing.
void bassplay_init(int quality);
// A DATA/... name, or "+SILENCE" to stop.
void bassplay_play(const char* name);
void bassplay_pause();
// Starts the current module again from its beginning.
void bassplay_resume();
// 1 once the current module has reached its end.
int bassplay_finished();
// Fades the volume down and frees the library.
void bassplay_shutdown();
