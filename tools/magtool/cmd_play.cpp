// magtool play: renders a module through one of our player libraries into a
// 16-bit PCM WAV, as the reader would play it.
#include "tools/magtool/magtool.h"

#include "fsys/mx_fsys.h"
#include "music/bassplay.h"
#include "tools/magtool/magtool_issue.h"
#include "platform/bass.h"
#include "platform/fmod.h"
#include "platform/mixer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

// Plays a module through BASS or FMOD into a mixer that is pulled by hand, and stores the samples
// as a WAV file. run_play parses the options and settles which file to load, from a plain path or
// an opened issue, then play_module starts the chosen player, writes a provisional header, lets
// render_to pull the sound and goes back to fill in the sizes. The mixer must be in pull mode
// before a player starts, and a player must be started before the mixer is asked for its rate and
// channels.
static int run_play(int argc, char** argv);
struct PlayOptions;
static int play_module(const PlayOptions& options);

static const MagtoolCommand kPlay = {
    "play",
    "MODULE OUT.wav [--issue DIR] [--packed] [--player bass|fmod] [--quality 1|2|3] [--seconds N]",
    "render a module through the BASS or FMOD player into a WAV file",
    "Plays MODULE (MOD, XM, S3M, IT, MO3 ...: a plain path, or a DATA/... name of\n"
    "the issue in DIR, default the current folder, read from its DATA folder when\n"
    "it has one, else data.rs; --packed: data.rs only) once through the chosen\n"
    "player library (bass, the default, or fmod) at the output rate of --quality\n"
    "(1 best 44100 Hz, the default; 2 normal 22050 Hz; 3 poor 11025 Hz, mono with\n"
    "bass) and writes what would be heard to OUT.wav as 16-bit PCM. Ends at the\n"
    "module's end, printing its end time, or after N seconds.",
    run_play,
};
static MagtoolRegistrar registrar(kPlay);

// The strings are borrowed: module and out point into argv, path and outPath into std::string
// objects in run_play, which must outlive play_module.
struct PlayOptions {
    const char* module;   // as given: a plain path or an issue's DATA/... name
    const char* path;     // the file the player loads
    const char* out;       // as given
    const char* outPath;   // made absolute before the issue folder is entered
    int fmod;
    int quality;
    double seconds;   // 0: until the end
    IssueOptions issue;
    int issueNamed;       // --issue or --packed given: MODULE is a name of that issue
};

// Returns nonzero when the options are usable, 0 for a usage error. Options and the two names may
// come in any order, and a repeated --player, --quality or --seconds replaces the earlier value.
static int parse_options(int argc, char** argv, PlayOptions* options)
{
    *options = PlayOptions{nullptr, nullptr, nullptr, nullptr, 0, 1, 0, IssueOptions(), 0};
    for (int i = 1; i < argc; i++) {
        // The issue options are tried first: a negative result is an error, a positive one means
        // the argument was consumed, and 0 leaves it to the tests below.
        int taken = magtool_issue_option(argc, argv, &i, &options->issue);
        if (taken < 0)
            return 0;
        options->issueNamed |= taken;
        if (taken)
            continue;
        const char* arg = argv[i];
        // Null for the last argument, so an option lacking its value falls through to the dash
        // test and is refused.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(arg, "--player") && value) {
            if (strcmp(value, "bass") && strcmp(value, "fmod"))
                return 0;
            options->fmod = !strcmp(value, "fmod");
            i++;
        } else if (!strcmp(arg, "--quality") && value) {
            if (strlen(value) != 1 || value[0] < '1' || value[0] > '3')
                return 0;
            options->quality = value[0] - '0';
            i++;
        } else if (!strcmp(arg, "--seconds") && value) {
            char* end = nullptr;
            options->seconds = strtod(value, &end);
            // Refuses text without a number, trailing characters as in "10s", zero, negatives and
            // more than a day. Writing !(x > 0) also catches NaN, which x <= 0 would let through.
            if (end == value || *end || !(options->seconds > 0) || options->seconds > 86400)
                return 0;
            i++;
        } else if (arg[0] == '-' && arg[1]) {
            return 0;
        } else if (!options->module) {
            options->module = arg;
        } else if (!options->out) {
            options->out = arg;
        } else {
            return 0;
        }
    }
    return options->module && options->out;
}

// ---- the WAV file ----

static void put_le(unsigned char* at, unsigned value, int bytes)
{
    // Lowest byte first whatever the host's byte order: 44100 is 0xAC44, stored in four bytes as
    // 44 AC 00 00.
    for (int i = 0; i < bytes; i++)
        at[i] = (unsigned char)(value >> (8 * i));
}

static void wav_header(unsigned char header[44], int rate, int channels, unsigned dataBytes)
{
    memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so of the 44 header bytes 36 are counted.
    put_le(header + 4, 36 + dataBytes, 4);
    memcpy(header + 8, "WAVEfmt ", 8);
    put_le(header + 16, 16, 4);
    put_le(header + 20, 1, 2);   // PCM
    put_le(header + 22, (unsigned)channels, 2);
    put_le(header + 24, (unsigned)rate, 4);
    // Bytes per second, at two bytes a sample: 44100 Hz stereo gives 176400, and the frame size
    // below is 4.
    put_le(header + 28, (unsigned)(rate * channels * 2), 4);
    put_le(header + 32, (unsigned)(channels * 2), 2);
    put_le(header + 34, 16, 2);
    memcpy(header + 36, "data", 4);
    put_le(header + 40, dataBytes, 4);
}

// Count is in samples, not frames. A sample of -2 becomes 0xFFFE and is stored as FE FF.
static void write_le16(const short* samples, size_t count, std::vector<unsigned char>* bytes)
{
    bytes->resize(count * 2);
    for (size_t i = 0; i < count; i++)
        put_le(bytes->data() + 2 * i, (unsigned)(unsigned short)samples[i], 2);
}

// ---- the two players ----

static volatile int bassEnded;

static void on_bass_end(HSYNC, DWORD, DWORD, DWORD)
{
    bassEnded = 1;
}

// Only the member that belongs to options.fmod is filled; the other stays zero, so every user must
// test that option first.
struct Player {
    FMUSIC_MODULE* song;   // FMOD
    HMUSIC music;          // BASS
};

// Returns 1 with the module already playing. When the load fails the device is freed here, because
// play_module doesn't call stop_player after a failed start.
static int start_bass(const PlayOptions& options, Player* player)
{
    MsxQuality q = bassplay_quality(options.quality);
    if (!BASS_Init(-1, (DWORD)q.rate, (DWORD)q.deviceFlags, GetForegroundWindow()) || !BASS_Start()) {
        fprintf(stderr, "magtool play: %s: cannot open the BASS output\n", options.out);
        return 0;
    }
    player->music = BASS_MusicLoad(0, options.path, 0, 0, (DWORD)q.loadFlags);
    if (!player->music) {
        fprintf(stderr, "magtool play: %s: cannot load the module (BASS)\n", options.module);
        BASS_Free();
        return 0;
    }
    // Set before playing starts so the end can't slip by. MIXTIME makes the callback run when the
    // end is mixed, not when it would be heard, so the flag is up as soon as the block holding it
    // is rendered.
    BASS_ChannelSetSync(player->music, BASS_SYNC_MIXTIME | BASS_SYNC_END, 0, on_bass_end, 0);
    BASS_MusicPlayEx(player->music, 0, -1, 1);
    BASS_SetVolume(100);
    return 1;
}

static int start_fmod(const PlayOptions& options, Player* player)
{
    // Output, driver and mixer are chosen before FSOUND_Init, which opens the device with them.
    FSOUND_SetOutput(FSOUND_OUTPUT_SDL);
    FSOUND_SetDriver(0);
    FSOUND_SetMixer(FSOUND_MIXER_QUALITY);
    if (!FSOUND_Init(bassplay_quality(options.quality).rate, 32, 0)) {
        fprintf(stderr, "magtool play: %s: cannot open the FMOD output\n", options.out);
        return 0;
    }
    player->song = FMUSIC_LoadSong(options.path);
    if (!player->song) {
        fprintf(stderr, "magtool play: %s: cannot load the module (FMOD error %i)\n", options.module,
                FSOUND_GetError());
        FSOUND_Close();
        return 0;
    }
    FMUSIC_PlaySong(player->song);
    FMUSIC_SetPanSeperation(player->song, 0.15f);
    FMUSIC_SetMasterVolume(player->song, 255);
    return 1;
}

static int player_ended(const PlayOptions& options, const Player& player)
{
    // FMOD is polled, while BASS reports through the flag set by on_bass_end.
    return options.fmod ? FMUSIC_IsFinished(player.song) == 1 : bassEnded;
}

// The module is released before its library is closed, in either branch.
static void stop_player(const PlayOptions& options, Player* player)
{
    if (options.fmod) {
        FMUSIC_StopSong(player->song);
        FMUSIC_FreeSong(player->song);
        FSOUND_Close();
    } else {
        BASS_ChannelStop(player->music);
        BASS_MusicFree(player->music);
        BASS_Free();
    }
}

// Pulls the mix until the end notification or the time limit; returns 0 on a write error.
static int render_to(FILE* out, const PlayOptions& options, const Player& player, unsigned* dataBytes)
{
    const int chunkFrames = 1024;
    int rate = mixer_rate(), channels = mixer_channels();
    // The limit is counted in frames, with -1 for none.
    long long limit = options.seconds > 0 ? (long long)std::llround(options.seconds * rate) : -1;
    std::vector<short> samples((size_t)chunkFrames * channels);
    std::vector<unsigned char> bytes;
    long long written = 0;
    for (;;) {
        // Taken before rendering, because the end frame is counted from the same origin and is
        // turned into an offset in this block below.
        long long start = mixer_frames_rendered();
        int frames = chunkFrames;
        // The last block is shortened to land on the limit: 0.05 s at 44100 Hz is 2205 frames,
        // pulled as 1024, 1024 and 157.
        if (limit >= 0 && limit - written < frames)
            frames = (int)(limit - written);
        if (frames <= 0)
            return 1;
        mixer_render(samples.data(), frames);
        int ended = player_ended(options, player);
        // Drops what was mixed after the end: with a block starting at 2048 and the end at 2500,
        // 452 frames are kept.
        if (ended)
            frames = (int)(mixer_last_end_frame() - start);
        write_le16(samples.data(), (size_t)frames * channels, &bytes);
        if (fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
            return 0;
        written += frames;
        *dataBytes += (unsigned)bytes.size();
        if (ended) {
            printf("%s: end of module at %.3f s\n", options.module, (double)mixer_last_end_frame() / rate);
            return 1;
        }
    }
}

static int run_play(int argc, char** argv)
{
    PlayOptions options;
    if (!parse_options(argc, argv, &options))
        return magtool_usage_error(kPlay);
    std::string outPath = magtool_absolute(options.out);
    options.outPath = outPath.c_str();
    // A plain path plays as it is; a DATA/... name is looked up in the issue.
    struct stat st;
    // Zeroed because magtool_close_issue is called on it even when a plain path was played and no
    // issue was opened.
    OpenIssue issue{};
    std::string modulePath;
    // With --issue or --packed the name is looked up in the issue even if a file of that name
    // exists here. Anything but a regular file, such as a folder, also goes to the issue.
    if (!options.issueNamed && stat(options.module, &st) == 0 && S_ISREG(st.st_mode)) {
        modulePath = options.module;
    } else {
        std::string why;
        if (!magtool_open_issue(options.issue, &issue, &why)) {
            fprintf(stderr, "magtool play: %s\n", why.c_str());
            return 1;
        }
        magtool_issue_resources(issue);
        modulePath = resource_lock(options.module)->path;
    }
    options.path = modulePath.c_str();
    // The issue stays open until playing is over, as the player may load its module from there.
    int status = play_module(options);
    magtool_close_issue(&issue);
    return status;
}

static int play_module(const PlayOptions& options)
{
    mixer_set_pull(1);
    Player player = {};
    if (!(options.fmod ? start_fmod(options, &player) : start_bass(options, &player)))
        return 1;
    FILE* out = fopen(options.outPath, "wb");
    if (!out) {
        fprintf(stderr, "magtool play: %s: cannot create the file\n", options.out);
        stop_player(options, &player);
        return 1;
    }
    unsigned char header[44];
    unsigned dataBytes = 0;
    // Holds the place of the 44 header bytes with a data size of 0, since the length is known only
    // after rendering.
    wav_header(header, mixer_rate(), mixer_channels(), 0);
    int ok = fwrite(header, 1, sizeof header, out) == sizeof header &&
             render_to(out, options, player, &dataBytes);
    wav_header(header, mixer_rate(), mixer_channels(), dataBytes);
    // Overwrites the first header in place, now with the byte count from render_to.
    ok = ok && fseek(out, 0, SEEK_SET) == 0 && fwrite(header, 1, sizeof header, out) == sizeof header;
    // The close stands on the left so it runs even after an earlier failure, and its own failure
    // counts too.
    ok = (fclose(out) == 0) && ok;
    stop_player(options, &player);
    if (!ok) {
        fprintf(stderr, "magtool play: %s: cannot write the file\n", options.out);
        return 1;
    }
    return 0;
}
