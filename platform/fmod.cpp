/*
 * Turns FMOD 3 calls into calls on the shared mixer, with one global record holding the settings,
 * the last error and the trace hook. Each FSOUND_ and FMUSIC_ call reports itself first, then
 * checks and forwards what needs it. Output, driver and mixer type can be set only before
 * FSOUND_Init, and songs load only after it. A song is a small heap object around the mixer's
 * module id.
 */
#include "platform/fmod.h"

#include "platform/mixer.h"
#include "platform/sdl.h"

#include <cstdarg>
#include <cstdio>

// Allocated by load_song and deleted only by FMUSIC_FreeSong; FSOUND_Close frees the mixer's
// module but leaves this object, so the caller still has to free it.
struct FMUSIC_MODULE {
    int module;   // the mixer's id
};

namespace {

struct FmodLibrary {
    int initialised;
    int output;
    int driver;
    int mixerType;
    // Set by fail and succeed alone, so a later success clears it and calls that use neither leave
    // it as it was.
    int error;
    FmodTrace trace;
    char driverName[64];
};

FmodLibrary fmod = {0, FSOUND_OUTPUT_SDL, 0, FSOUND_MIXER_QUALITY, FMOD_ERR_NONE, nullptr, ""};

void report(const char* format, ...)
{
    if (!fmod.trace)
        return;
    char call[256];
    va_list args;
    va_start(args, format);
    vsnprintf(call, sizeof call, format, args);
    va_end(args);
    fmod.trace(call);
}

signed char fail(int error)
{
    fmod.error = error;
    return 0;
}

signed char succeed()
{
    fmod.error = FMOD_ERR_NONE;
    return 1;
}

// Setters allowed only before FSOUND_Init.
signed char set_before_init(int* field, int value, int valid)
{
    // Checked first, so even a bad value reports FMOD_ERR_BUSY once initialised; neither failure
    // touches the field.
    if (fmod.initialised)
        return fail(FMOD_ERR_BUSY);
    if (!valid)
        return fail(FMOD_ERR_INVALID_PARAM);
    *field = value;
    return succeed();
}

int mixer_error_to_fmod(int error)
{
    switch (error) {
    case MIXER_ERROR_OPEN: return FMOD_ERR_FILE_NOTFOUND;
    case MIXER_ERROR_FORMAT: return FMOD_ERR_FILE_FORMAT;
    case MIXER_ERROR_MEMORY: return FMOD_ERR_MEMORY;
    default: return FMOD_ERR_FILE_BAD;
    }
}

}  // namespace

void fmod_set_trace(FmodTrace trace) { fmod.trace = trace; }

float FSOUND_GetVersion()
{
    report("FSOUND_GetVersion()");
    return 3.33f;
}

signed char FSOUND_SetOutput(int outputType)
{
    report("FSOUND_SetOutput(%i)", outputType);
    return set_before_init(&fmod.output, outputType, outputType == FSOUND_OUTPUT_SDL);
}

signed char FSOUND_SetDriver(int driver)
{
    report("FSOUND_SetDriver(%i)", driver);
    return set_before_init(&fmod.driver, driver, driver == 0);
}

signed char FSOUND_SetMixer(int mixer)
{
    report("FSOUND_SetMixer(%i)", mixer);
    return set_before_init(&fmod.mixerType, mixer, mixer == FSOUND_MIXER_FAST || mixer == FSOUND_MIXER_QUALITY);
}

signed char FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags)
{
    report("FSOUND_Init(%i,%i,%u)", mixRate, maxSoftwareChannels, flags);
    if (fmod.initialised)
        return fail(FMOD_ERR_BUSY);
    if (maxSoftwareChannels < 0)
        return fail(FMOD_ERR_INVALID_PARAM);
    // Opened in stereo and paused until mixer_start. mixer_open also refuses rates outside 8000 to
    // 192000 and a mixer already open, which end as FMOD_ERR_INIT too.
    if (!mixer_open(mixRate, 2))
        return fail(FMOD_ERR_INIT);
    mixer_start();
    fmod.initialised = 1;
    return succeed();
}

void FSOUND_Close()
{
    report("FSOUND_Close()");
    // mixer_close also frees the loaded modules, so it runs only if FSOUND_Init opened the mixer.
    // The chosen settings survive and may be changed again before the next FSOUND_Init.
    if (fmod.initialised)
        mixer_close();
    fmod.initialised = 0;
}

int FSOUND_GetError()
{
    report("FSOUND_GetError()");
    return fmod.error;
}

int FSOUND_GetDriver()
{
    report("FSOUND_GetDriver()");
    return fmod.driver;
}

const char* FSOUND_GetDriverName(int driver)
{
    report("FSOUND_GetDriverName(%i)", driver);
    if (driver != 0) {
        fail(FMOD_ERR_INVALID_PARAM);
        return nullptr;
    }
    char name[32] = "";
    if (!fmod.initialised || !sdl().SDL_AudioDriverName(name, sizeof name))
        snprintf(name, sizeof name, "%s", "none");
    snprintf(fmod.driverName, sizeof fmod.driverName, "SDL audio (%s)", name);
    return fmod.driverName;
}

static FMUSIC_MODULE* load_song(const char* nameOrData, int offset, int length, unsigned int mode)
{
    if (!fmod.initialised) {
        fail(FMOD_ERR_UNINITIALIZED);
        return nullptr;
    }
    if (!nameOrData || ((mode & FSOUND_LOADMEMORY) && (offset < 0 || length < 0))) {
        fail(FMOD_ERR_INVALID_PARAM);
        return nullptr;
    }
    // FSOUND_MIXER_QUALITY gives 8 taps and -1, libopenmpt's default ramping; FSOUND_MIXER_FAST
    // gives 1 tap and 0, which turn both off. The setter is refused after FSOUND_Init, so songs
    // loaded in one session share the choice.
    int quality = fmod.mixerType == FSOUND_MIXER_QUALITY;
    int taps = quality ? 8 : 1, ramping = quality ? -1 : 0;
    int module = (mode & FSOUND_LOADMEMORY) ? mixer_load_memory(nameOrData + offset, (size_t)length, taps, ramping)
                                            : mixer_load_file(nameOrData, taps, ramping);
    if (!module) {
        fail(mixer_error_to_fmod(mixer_last_error()));
        return nullptr;
    }
    succeed();
    return new FMUSIC_MODULE{module};
}

FMUSIC_MODULE* FMUSIC_LoadSong(const char* name)
{
    report("FMUSIC_LoadSong(%s)", name ? name : "(null)");
    return load_song(name, 0, 0, 0);
}

FMUSIC_MODULE* FMUSIC_LoadSongEx(const char* nameOrData, int offset, int length, unsigned int mode,
                                 const int* sampleList, int sampleListCount)
{
    // Memory data is binary and need not end in a null, so it is never printed as a string.
    if (mode & FSOUND_LOADMEMORY)
        report("FMUSIC_LoadSongEx(<memory>,%i,%i,%u)", offset, length, mode);
    else
        report("FMUSIC_LoadSongEx(%s,%i,%i,%u)", nameOrData ? nameOrData : "(null)", offset, length, mode);
    if (sampleList || sampleListCount) {
        fail(FMOD_ERR_INVALID_PARAM);
        return nullptr;
    }
    return load_song(nameOrData, offset, length, mode);
}

signed char FMUSIC_FreeSong(FMUSIC_MODULE* song)
{
    report("FMUSIC_FreeSong(%s)", song ? "song" : "null");
    if (!song)
        return fail(FMOD_ERR_INVALID_PARAM);
    mixer_free(song->module);
    delete song;
    return succeed();
}

// A null song is a bad parameter; one the mixer no longer holds is not initialised.
static signed char on_song(FMUSIC_MODULE* song, int result)
{
    if (!song)
        return fail(FMOD_ERR_INVALID_PARAM);
    return result ? succeed() : fail(FMOD_ERR_UNINITIALIZED);
}

signed char FMUSIC_PlaySong(FMUSIC_MODULE* song)
{
    report("FMUSIC_PlaySong(%s)", song ? "song" : "null");
    // The argument is evaluated before on_song makes its own null check, so the song test here
    // keeps a null from being dereferenced.
    return on_song(song, song && mixer_play(song->module, 0, 0));
}

signed char FMUSIC_StopSong(FMUSIC_MODULE* song)
{
    report("FMUSIC_StopSong(%s)", song ? "song" : "null");
    return on_song(song, song && mixer_stop(song->module));
}

signed char FMUSIC_SetPanSeperation(FMUSIC_MODULE* song, float separation)
{
    report("FMUSIC_SetPanSeperation(%s,%.2f)", song ? "song" : "null", separation);
    if (separation < 0 || separation > 1)
        return fail(FMOD_ERR_INVALID_PARAM);
    // Adding 0.5 rounds to the nearest percent: 0.125 gives 12.5 + 0.5, cut to 13.
    return on_song(song, song && mixer_set_separation(song->module, (int)(separation * 100 + 0.5f)));
}

signed char FMUSIC_SetMasterVolume(FMUSIC_MODULE* song, int volume)
{
    report("FMUSIC_SetMasterVolume(%s,%i)", song ? "song" : "null", volume);
    if (volume < 0 || volume > 256)
        return fail(FMOD_ERR_INVALID_PARAM);
    // 255, the usual full volume, plays at unity.
    int gain = volume >= 255 ? 256 : volume;
    // Gain 256 also lets mixer_render decode a lone song straight into the output; 128 halves the
    // level.
    return on_song(song, song && mixer_set_gain(song->module, gain));
}

signed char FMUSIC_IsFinished(FMUSIC_MODULE* song)
{
    report("FMUSIC_IsFinished(%s)", song ? "song" : "null");
    if (!song)
        return fail(FMOD_ERR_INVALID_PARAM);
    // Stays 0 for a song never played or stopped before its end. The error is left alone, so only
    // FSOUND_GetError tells a null song's 0 apart.
    return (signed char)mixer_finished(song->module);
}
