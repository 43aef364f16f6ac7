/*
 * Maps the BASS calls onto the shared mixer: a music handle is the mixer's module id, with 0 for
 * failure, and a sync handle is that same number. One static record holds the started flag, the
 * trace hook and a sync entry for each module id. BASS_Init must succeed before music can be
 * loaded, the output started or the volume set; BASS_Free clears the flag and the syncs but keeps
 * the trace hook. When the mixer calls on_music_end, the module's entry supplies the procedure to
 * run.
 */
#include "platform/bass.h"

#include "platform/mixer.h"

#include <cstdarg>
#include <cstdio>

namespace {

const int kMaxSyncs = 64;

struct BassSync {
    DWORD channel;
    SYNCPROC proc;
    DWORD user;
};

struct BassLibrary {
    int initialised;
    BassTrace trace;
    BassSync syncs[kMaxSyncs];   // indexed by mixer module id - 1
};

BassLibrary bass;

void report(const char* format, ...)
{
    if (!bass.trace)
        return;
    // vsnprintf cuts longer text at 255 characters, so a long path shortens the report.
    char call[256];
    va_list args;
    va_start(args, format);
    vsnprintf(call, sizeof call, format, args);
    va_end(args);
    bass.trace(call);
}

void on_music_end(int module, void*)
{
    // Module 3 has its sync in entry 2. An entry without a procedure is passed over.
    BassSync sync = bass.syncs[module - 1];
    if (sync.proc)
        sync.proc((HSYNC)module, sync.channel, 0, sync.user);
}

int filter_taps(DWORD flags) { return (flags & BASS_MUSIC_INTERPOLATE) ? 8 : 1; }
int ramping(DWORD flags) { return (flags & BASS_MUSIC_RAMP) ? -1 : 0; }

}  // namespace

void bass_set_trace(BassTrace trace) { bass.trace = trace; }

HWND GetForegroundWindow()
{
    static int window;
    return &window;
}

DWORD BASS_GetVersion()
{
    report("BASS_GetVersion()");
    return 0x90000;
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win)
{
    report("BASS_Init(%i,%u,%u)", device, freq, flags);
    if (bass.initialised || device != -1 || !win)
        return 0;
    if (!mixer_open((int)freq, (flags & BASS_DEVICE_MONO) ? 1 : 2))
        return 0;
    bass.initialised = 1;
    return 1;
}

BOOL BASS_Start()
{
    report("BASS_Start()");
    if (!bass.initialised)
        return 0;
    mixer_start();
    return 1;
}

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    report("BASS_MusicLoad(%i,%s,%u,%u,%u)", mem, mem ? "<memory>" : (const char*)file, offset, length, flags);
    if (!bass.initialised || !file)
        return 0;
    int module = mem
        ? mixer_load_memory((const char*)file + offset, length, filter_taps(flags), ramping(flags))
        : mixer_load_file((const char*)file, filter_taps(flags), ramping(flags));
    // Clears whatever sync an earlier music left under this id.
    if (module)
        bass.syncs[module - 1] = BassSync{};
    return (HMUSIC)module;
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, DWORD param, SYNCPROC proc, DWORD user)
{
    report("BASS_ChannelSetSync(%u,%u,%u,%u)", handle, type, param, user);
    // The mixtime bit is masked off before the test, so 2 and 0x80000002 both pass. param is
    // reported and otherwise ignored.
    if ((type & ~BASS_SYNC_MIXTIME) != BASS_SYNC_END || !proc)
        return 0;
    // The audio thread reads the entry only through the callback: unhook, write, hook.
    if (!mixer_set_end_callback((int)handle, nullptr, nullptr))
        return 0;
    bass.syncs[handle - 1] = BassSync{handle, proc, user};
    mixer_set_end_callback((int)handle, on_music_end, nullptr);
    return handle;
}

// A pos of 0x00100002 reaches the mixer as order 2, row 16.
BOOL BASS_MusicPlayEx(HMUSIC handle, DWORD pos, int flags, BOOL reset)
{
    report("BASS_MusicPlayEx(%u,%u,%i,%i)", handle, pos, flags, reset);
    // Every play restarts at pos: without a kept position, reset changes nothing.
    return mixer_play((int)handle, (int)(pos & 0xffff), (int)(pos >> 16));
}

BOOL BASS_ChannelStop(DWORD handle)
{
    report("BASS_ChannelStop(%u)", handle);
    return mixer_stop((int)handle);
}

void BASS_MusicFree(HMUSIC handle)
{
    report("BASS_MusicFree(%u)", handle);
    mixer_free((int)handle);
    // Handle 0 must be kept out: handle - 1 would wrap round on the unsigned type.
    if (handle >= 1 && handle <= kMaxSyncs)
        bass.syncs[handle - 1] = BassSync{};
}

BOOL BASS_SetVolume(DWORD volume)
{
    report("BASS_SetVolume(%u)", volume);
    if (!bass.initialised || volume > 100)
        return 0;
    mixer_set_master((int)volume);
    return 1;
}

void BASS_Free()
{
    report("BASS_Free()");
    if (!bass.initialised)
        return;
    mixer_close();
    for (BassSync& sync : bass.syncs)
        sync = BassSync{};
    bass.initialised = 0;
}
