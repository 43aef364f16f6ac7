// The one mixer behind our BASS and FMOD stand-ins: modules decoded by
// libopenmpt, played once (no repeat) so their end is noticed, mixed to
// 16-bit samples and played through SDL 1.2 audio at the asked rate.
#pragma once

#include <cstddef>

enum MixerError {
    MIXER_OK = 0,
    MIXER_ERROR_OPEN = 1,    // the file cannot be opened or read
    MIXER_ERROR_FORMAT = 2,  // not a module libopenmpt knows
    MIXER_ERROR_MEMORY = 3,
    MIXER_ERROR_HANDLE = 4,  // no such module, or the mixer is not open
    MIXER_ERROR_DEVICE = 5   // SDL audio could not be opened
};

// Called once when a playing module reaches its end, from the audio thread
// (under the audio lock) or from mixer_render in pull mode.
typedef void (*MixerEndCallback)(int module, void* user);

// Pull mode (set before mixer_open): no audio device; the caller renders with
// mixer_render. For magtool, tests and benchmarks.
void mixer_set_pull(int on);

// 1 when open; 0 without an audio device. channels 1 or 2. Output starts paused.
int mixer_open(int rate, int channels);
void mixer_start();
// Frees every module and closes the device.
void mixer_close();
int mixer_is_open();
int mixer_rate();
int mixer_channels();

// Interpolation taps 1, 2, 4 or 8; ramping 0 off or -1 the decoder's default.
// Returns a module id > 0, or 0 with mixer_last_error() set.
int mixer_load_file(const char* path, int filterTaps, int ramping);
int mixer_load_memory(const void* data, size_t size, int filterTaps, int ramping);
int mixer_last_error();
void mixer_free(int module);

// Each returns 1, or 0 for an unknown module.
int mixer_play(int module, int order, int row);  // starts at order/row
int mixer_stop(int module);
int mixer_finished(int module);                  // 1 once the end was reached
int mixer_set_end_callback(int module, MixerEndCallback callback, void* user);
int mixer_set_gain(int module, int gain256);     // 256 is unity
int mixer_set_separation(int module, int percent);
void mixer_set_master(int percent);              // 0 … 100

// Mixes `frames` frames of every playing module into out (interleaved when
// stereo); silence when nothing plays. The audio thread calls it; callers
// use it only in pull mode.
void mixer_render(short* out, int frames);
// Frames rendered since mixer_open, and the frame at which the last module end
// happened (-1 if none).
long long mixer_frames_rendered();
long long mixer_last_end_frame();
