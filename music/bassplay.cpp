/*
 * Plays one module at a time through BASS, with its state in bassPlayer and the bassFinished flag.
 * bassplay_init comes first: until it sets ready, the play, pause, resume and shutdown calls
 * return at once. bassplay_play loads a module, attaches on_music_end and starts it; the callback
 * raises the flag that bassplay_finished returns, and play and resume lower it again.
 * bassplay_shutdown clears bassPlayer, so playing needs a new init.
 */
#include "music/bassplay.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"
#include "platform/bass.h"

#include <atomic>
#include <cstring>

static const char kUnit[] = "bassplay";

struct BassPlayer {
    int ready;
    HMUSIC music;
    DWORD loadFlags;
    // Stays 1 after "+SILENCE" has freed the music, so free_music tests the handle itself.
    int hasLoaded;
};

static BassPlayer bassPlayer;
// Written by the end callback, possibly on the library's thread.
static std::atomic<int> bassFinished{0};

static void on_music_end(HSYNC, DWORD, DWORD, DWORD)
{
    bassFinished = 1;
}

MsxQuality bassplay_quality(int quality)
{
    if (quality == 3)
        return MsxQuality{11025, 1, 4};
    if (quality == 2)
        return MsxQuality{22050, 0, 6};
    // Every value other than 2 and 3 gets the best rate.
    return MsxQuality{44100, 0, 6};
}

void bassplay_init(int quality)
{
    bassPlayer.ready = 0;
    if (BASS_GetVersion() != 0x90000)
        FATAL("BASS version 0.9 was not loaded !");
    HWND window = GetForegroundWindow();
    MsxQuality q = bassplay_quality(quality);
    bassPlayer.loadFlags = (DWORD)q.loadFlags;
    // A device failure is only logged and leaves ready at 0, so the program runs on without music.
    if (!BASS_Init(-1, (DWORD)q.rate, (DWORD)q.deviceFlags, window) || !BASS_Start()) {
        log_message("Cannot init BASS");
        return;
    }
    bassPlayer.ready = 1;
}

static void free_music()
{
    if (bassPlayer.music) {
        BASS_ChannelStop(bassPlayer.music);
        BASS_MusicFree(bassPlayer.music);
    }
    bassPlayer.music = 0;
}

void bassplay_play(const char* name)
{
    if (!bassPlayer.ready)
        return;
    int silence = strcmp(name, "+SILENCE") == 0;
    if (bassPlayer.hasLoaded || silence)
        free_music();
    if (silence)
        return;
    bassFinished = 0;
    // The music takes its own copy of the module's bytes.
    ResourceData module;
    if (resource_read(name, &module)) {
        // The handle is 0 before this, so a failed read and a failed load both end in the stop
        // below.
        bassPlayer.music = BASS_MusicLoad(1, module.bytes, 0, (DWORD)module.size, bassPlayer.loadFlags);
        resource_data_free(&module);
    }
    if (!bassPlayer.music) {
        fatal_about(name, resource_refusal()[0] ? resource_refusal() : nullptr);
        FATAL("Can't play the file - open/load/format error (BASS)!");
    }
    // Attached before playback starts, so that even a very short module's end is noticed.
    BASS_ChannelSetSync(bassPlayer.music, 2147483650u, 0, on_music_end, 0);
    BASS_MusicPlayEx(bassPlayer.music, 0, -1, 1);
    BASS_SetVolume(100);
    bassPlayer.hasLoaded = 1;
}

void bassplay_pause()
{
    if (bassPlayer.ready)
        BASS_ChannelStop(bassPlayer.music);
}

void bassplay_resume()
{
    if (!bassPlayer.ready)
        return;
    bassFinished = 0;   // it starts again, so it has not ended
    BASS_MusicPlayEx(bassPlayer.music, 0, -1, 1);
    BASS_SetVolume(100);
}

int bassplay_finished()
{
    return bassFinished;
}

void bassplay_shutdown()
{
    if (!bassPlayer.ready)
        return;
    for (DWORD volume = 100; volume >= 1; volume--)
        BASS_SetVolume(volume);
    BASS_Free();
    bassPlayer = BassPlayer{};
}
