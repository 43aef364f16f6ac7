/*
 * Keeps the tune list and passes playback to one of two back ends through a table of function
 * pointers. msx_init reads the list, picks the table and sets enabled, without which the playback
 * calls do nothing. Next and previous go through msx_select to msx_play, which calls the back end
 * unless the name is already current. msx_update polls for the end of the tune and either advances
 * the list or restarts the tune. Mode, position and current name live in msxPlayer; the FMOD
 * functions keep their song in fmodPlayer.
 */
#include "music/msx.h"

#include "base/misc.h"
#include "fsys/config.h"
#include "fsys/mx_fsys.h"
#include "music/bassplay.h"
#include "platform/fmod.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

MsxSettings msx_settings_from_setup(const EngineSetup& setup)
{
    // Filled by position, so the order must follow the fields of MsxSettings; since they are all
    // int, a swap there would go unnoticed.
    return {setup.useMsx, setup.msxQuality, setup.startingTune, setup.player};
}

static const char kUnit[] = "msx";

MsxPlayer msxPlayer;

// ---- the FMOD back end ----

static const char* const kFmodErrors[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};

const char* msx_fmod_error_text(int error)
{
    // The bound comes from the table itself: its 20 texts accept errors 0 to 19, and negative
    // numbers are turned away before indexing.
    if (error < 0 || error >= (int)(sizeof kFmodErrors / sizeof kFmodErrors[0]))
        return "Unknown error";
    return kFmodErrors[error];
}

struct FmodPlayer {
    FMUSIC_MODULE* song;
    // Set by the first successful play and kept through "+SILENCE", so it does not prove that song
    // is non-null.
    int hasLoaded;
};

static FmodPlayer fmodPlayer;

static void fmod_init(int quality)
{
    printf("\n FMOD version %f [compiled witch version: %f] \n\n", FSOUND_GetVersion(), 3.33);
    fflush(stdout);
    // Output, driver and mixer are selected before FSOUND_Init, which opens the device with them.
    FSOUND_SetOutput(2);
    FSOUND_SetDriver(0);
    FSOUND_SetMixer(4);
    // Only the rate of the quality row is used, for example 22050 for quality 2; its two flag
    // fields are meant for BASS.
    if (!FSOUND_Init(bassplay_quality(quality).rate, 32, 0)) {
        // The error is fetched before FSOUND_Close, so that closing cannot disturb it.
        const char* text = msx_fmod_error_text(FSOUND_GetError());
        FSOUND_Close();
        FATAL(text);
    }
    const char* driverName = FSOUND_GetDriverName(FSOUND_GetDriver());
    printf("\n DriverName = %s ", driverName);
    log_message("FMOD: DriverName = %s ", driverName);
    fflush(stdout);
}

static int ends_in_mo3(const char* name)
{
    size_t length = strlen(name);
    if (length < 3)
        return 0;
    // Compares the last three characters without asking for a dot, in either case: "tune.MO3"
    // matches, and so does "mo3" alone.
    const char* tail = name + length - 3;
    return (tail[0] == 'm' || tail[0] == 'M') && (tail[1] == 'o' || tail[1] == 'O') && tail[2] == '3';
}

static void fmod_play(const char* name)
{
    if (ends_in_mo3(name))
        FATAL("FMOD: MO3 format not supported !");
    int silence = strcmp(name, "+SILENCE") == 0;
    if (fmodPlayer.hasLoaded || silence) {
        // After "+SILENCE" there is no song, yet hasLoaded is still 1, so the next play comes here
        // with null.
        if (fmodPlayer.song) {
            FMUSIC_StopSong(fmodPlayer.song);
            FMUSIC_FreeSong(fmodPlayer.song);
        }
        fmodPlayer.song = nullptr;
    }
    if (silence)
        return;
    // The song takes its own copy of the module's bytes.
    ResourceData module;
    if (!resource_read(name, &module))
        FATAL(msx_fmod_error_text(FMOD_ERR_FILE_NOTFOUND));
    // FSOUND_LOADMEMORY makes the first argument the module's bytes instead of a file name, which
    // is why the length goes with it.
    fmodPlayer.song = FMUSIC_LoadSongEx((const char*)module.bytes, 0, (int)module.size, FSOUND_LOADMEMORY, nullptr, 0);
    // Freed before the result is judged, so the stop below does not leave the bytes allocated.
    resource_data_free(&module);
    if (!fmodPlayer.song)
        FATAL(msx_fmod_error_text(FSOUND_GetError()));
    FMUSIC_PlaySong(fmodPlayer.song);
    FMUSIC_SetPanSeperation(fmodPlayer.song, 0.15f);
    FMUSIC_SetMasterVolume(fmodPlayer.song, 255);
    fmodPlayer.hasLoaded = 1;
}

static void fmod_pause() { FMUSIC_StopSong(fmodPlayer.song); }
static void fmod_resume() { FMUSIC_PlaySong(fmodPlayer.song); }
static int fmod_finished() { return (signed char)FMUSIC_IsFinished(fmodPlayer.song); }

static void fmod_shutdown()
{
    FMUSIC_SetMasterVolume(fmodPlayer.song, 0);
    FMUSIC_StopSong(fmodPlayer.song);
    // The song is stopped and freed while the library is still open; FSOUND_Close comes last.
    FMUSIC_FreeSong(fmodPlayer.song);
    FSOUND_Close();
    fmodPlayer = FmodPlayer{};
}

// The order must match the fields of MsxBackEnd. Pause, resume and shutdown share one signature,
// so exchanging them would still compile.
const MsxBackEnd msxBass = {bassplay_init, bassplay_play, bassplay_pause, bassplay_resume,
                            bassplay_finished, bassplay_shutdown};
const MsxBackEnd msxFmod = {fmod_init, fmod_play, fmod_pause, fmod_resume, fmod_finished,
                            fmod_shutdown};

static const MsxBackEnd* backEndOverride;
static const MsxBackEnd* backEnd;

void msx_set_back_end(const MsxBackEnd* replacement)
{
    // Read only by msx_init, so a back end already running keeps its table.
    backEndOverride = replacement;
}

// ---- the list ----

static void free_names()
{
    // Works with no list too: the count is 0 and deleting a null array does nothing. Resetting
    // both fields makes a repeated call harmless.
    for (int i = 0; i < msxPlayer.name_count; i++)
        delete[] msxPlayer.names[i];
    delete[] msxPlayer.names;
    msxPlayer.names = nullptr;
    msxPlayer.name_count = 0;
}

static const int kMaxNames = 1024;

// The count line, whole, and up to kMaxNames name lines; the file is closed
// and unlocked before anything is judged.
static std::vector<std::string> read_list_lines()
{
    ConfigFile list;
    if (!config_open(&list, "DATA/configs/msx.txt"))
        FATAL("Cannot open modules list !");
    std::vector<std::string> lines;
    char line[CONFIG_LINE_SIZE];
    if (config_read_line(list.file, line, sizeof line)) {
        lines.push_back(line);
        // The count line is already in the vector, so the limit lets it grow to 1025 lines: the
        // count and 1024 names.
        while ((int)lines.size() <= kMaxNames && config_read_name(list.file, line, sizeof line))
            lines.push_back(line);
    }
    config_close(&list);
    return lines;
}

// Names the list's line on a stop's second line.
static void list_stop_about(int line, const char* reason)
{
    fatal_about(("DATA/configs/msx.txt:" + std::to_string(line)).c_str(), reason);
}

static void read_list()
{
    std::vector<std::string> lines = read_list_lines();
    int count = 0;
    // The empty test must stand first, since lines[0] does not exist for an empty file.
    if (lines.empty() || config_scan_numbers(lines[0].c_str(), &count, 1) != 1) {
        list_stop_about(1, "the first line must be the number of tunes");
        FATAL("Internal error !");
    }
    if (count < 1 || count > kMaxNames) {
        list_stop_about(1, (std::to_string(count) + " tunes: the list holds 1 to 1024").c_str());
        FATAL("MSX range error !");
    }
    if ((int)lines.size() < count + 1) {
        list_stop_about((int)lines.size() + 1, ("the list names " + std::to_string(lines.size() - 1) + " of its " +
                                                 std::to_string(count) + " tunes")
                                                    .c_str());
        FATAL("Internal error !");
    }
    // A list starting with the playlist would start itself without end.
    if (strcmp(lines[1].c_str(), "+PLIST") == 0) {   // names are C strings: a NUL ends them
        list_stop_about(2, "a list must not start with +PLIST (it would start itself)");
        FATAL("MSX range error !");
    }
    // The old list goes only after the new one has passed every check, so a second msx_init
    // replaces it whole.
    free_names();
    msxPlayer.names = new char*[count];
    for (int i = 0; i < count; i++) {
        const std::string& name = lines[(size_t)i + 1];
        msxPlayer.names[i] = new char[name.size() + 1];
        // One byte more than the length, so the terminating NUL is copied along.
        memcpy(msxPlayer.names[i], name.c_str(), name.size() + 1);
    }
    msxPlayer.name_count = count;
    log_message("Defaults MSXNUms [%i]", count);
}

void msx_init(const MsxSettings& settings)
{
    if (!settings.useMsx) {
        msxPlayer.enabled = 0;
        return;
    }
    read_list();
    msxPlayer.current_name[0] = 0;
    msxPlayer.playlist_mode = 0;
    msxPlayer.finished = 0;
    msxPlayer.paused = 0;
    msxPlayer.enabled = 1;
    // A replacement set beforehand wins over the setting. Otherwise 1 means BASS and any other
    // value means FMOD.
    backEnd = backEndOverride ? backEndOverride : settings.player == 1 ? &msxBass : &msxFmod;
    if (settings.player == 1)
        log_message("Will initialise BASS");
    backEnd->init(settings.quality);
    // Stored as given, with no range check and nothing played; msx_next and msx_previous cope with
    // a position outside the list.
    msxPlayer.current_index = settings.startingTune;
}

void msx_play(const char* name)
{
    if (!msxPlayer.enabled)
        return;
    log_message("Wanna play: [%s]", name);
    if (strcmp(name, "+PLIST") == 0) {
        // This calls msx_play again with the first name, which clears playlist_mode, so the mode
        // can be set only afterwards. read_list refuses "+PLIST" as the first name, which keeps
        // the recursion to one level.
        msx_select(0);
        log_message("Entering playListMode");
        msxPlayer.playlist_mode = 1;
        msxPlayer.finished = 0;
        return;
    }
    msxPlayer.playlist_mode = 0;
    msxPlayer.finished = 0;
    log_message("Normal mode");
    // Asking for the current tune again, in any case of letters, leaves it running; only the mode
    // has changed by then.
    if (compare_nocase(name, msxPlayer.current_name) == 0)
        return;
    copy_limited(msxPlayer.current_name, name, sizeof msxPlayer.current_name);
    backEnd->play(name);
}

void msx_select(int n)
{
    if (!msxPlayer.enabled)
        return;
    // The remainder keeps the sign of n: with 10 tunes, 23 gives 3 and -13 gives -3, which is then
    // turned into 3. The count is at least 1 once the list is read, so the division is defined.
    int position = n % msxPlayer.name_count;
    if (position < 0)
        position = -position;
    msxPlayer.current_index = position;
    msx_play(msxPlayer.names[position]);
}

void msx_next()
{
    if (!msxPlayer.enabled)
        return;
    int index = msxPlayer.current_index;   // startingTune may lie outside the list
    // With 10 tunes, index 9 wraps to 0, and so does a starting position of 15.
    msx_select(index >= msxPlayer.name_count - 1 ? 0 : index + 1);
}

void msx_previous()
{
    if (!msxPlayer.enabled)
        return;
    int index = msxPlayer.current_index;
    // Zero and negative positions wrap to the last tune: index 0 of 10 leads to 9.
    msx_select(index <= 0 ? msxPlayer.name_count - 1 : index - 1);
}

void msx_toggle_pause()
{
    if (!msxPlayer.enabled)
        return;
    if (!msxPlayer.paused) {
        msxPlayer.paused = 1;
        backEnd->pause();
    } else {
        msxPlayer.paused = 0;
        backEnd->resume();
    }
}

// Outside playlist mode a tune that reaches its end starts again, so the
// magazine never falls silent; the back ends themselves play one pass.
static void repeat_at_end()
{
    const char* name = msxPlayer.current_name;
    // A paused tune must stay stopped, and before the first play or after "+SILENCE" there is no
    // module to restart.
    if (msxPlayer.paused || !name[0] || strcmp(name, "+SILENCE") == 0)
        return;
    // The BASS resume lowers its end flag, so one ending leads to one restart instead of one at
    // every update.
    if (backEnd->finished() == 1)
        backEnd->resume();
}

void msx_update()
{
    if (!msxPlayer.enabled)
        return;
    if (!msxPlayer.playlist_mode) {
        repeat_at_end();
        return;
    }
    msxPlayer.finished = backEnd->finished();
    if (msxPlayer.finished == 1) {
        log_message("PLAYLIST_MODE:Next msx");
        msx_next();
        // The mode stays on over automatic advances, until another play command.
        msxPlayer.playlist_mode = 1;
    }
}

void msx_shutdown()
{
    // The list is freed whether or not music is on; the back end is shut down only if it was
    // started.
    free_names();
    if (msxPlayer.enabled) {
        // Cleared before the back end closes, so a second shutdown does not close it twice.
        msxPlayer.enabled = 0;
        backEnd->shutdown();
    }
}
