// Our stand-in for the BASS 0.9 module library: exactly the entry points the
// bassplay back end calls, over the shared mixer. Flag values are ours.
#pragma once

#include <cstdint>

typedef uint32_t DWORD;
typedef int BOOL;
typedef DWORD HMUSIC;
typedef DWORD HSYNC;
typedef void* HWND;
typedef void (*SYNCPROC)(HSYNC handle, DWORD channel, DWORD data, DWORD user);

#define BASS_DEVICE_MONO 1          // BASS_Init: one output channel
#define BASS_MUSIC_INTERPOLATE 2    // BASS_MusicLoad: 8-tap interpolation, else none
#define BASS_MUSIC_RAMP 4           // BASS_MusicLoad: volume ramping
#define BASS_SYNC_END 2
#define BASS_SYNC_MIXTIME 0x80000000u

DWORD BASS_GetVersion();                                  // 0x90000
// device -1 is the default output; 0 when there is no audio device.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win);
BOOL BASS_Start();
// mem 0: file is a path; mem 1: file points at `length` bytes. 0 on failure.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
// Only BASS_SYNC_END (optionally with BASS_SYNC_MIXTIME): proc runs once when
// the music ends, possibly on the audio thread.
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, DWORD param, SYNCPROC proc, DWORD user);
// pos: order in the low word, row in the high word; flags -1 keeps the load flags.
BOOL BASS_MusicPlayEx(HMUSIC handle, DWORD pos, int flags, BOOL reset);
BOOL BASS_ChannelStop(DWORD handle);
void BASS_MusicFree(HMUSIC handle);
BOOL BASS_SetVolume(DWORD volume);                        // 0 … 100
void BASS_Free();

// The Win32 call the back end takes its window from: a dummy handle here.
HWND GetForegroundWindow();

// Tests watch the calls: each entry point reports itself, e.g.
// "BASS_Init(-1,44100,0)". Null stops reporting.
typedef void (*BassTrace)(const char* call);
void bass_set_trace(BassTrace trace);
