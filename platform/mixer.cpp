/*
 * Decodes up to 64 tracker modules with libopenmpt and mixes them into 16-bit samples. The calls
 * run open, load, play, close; a loaded module is known by its slot number plus one, so 0 can mean
 * failure. mixer_render does the mixing, called by SDL's audio thread or, in pull mode, by the
 * program itself. Both sides share one global Mixer, so the module calls change its slots under
 * AudioGuard. End callbacks run on whichever thread called mixer_render, after its buffer is
 * complete.
 */
#include "platform/mixer.h"

#include "platform/sdl.h"

#include <libopenmpt/libopenmpt.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct MixerModule {
    openmpt_module* decoder;   // null: free slot
    // Both flags are 0 for a module just loaded or stopped midway; reaching the end clears playing
    // and sets finished until the next mixer_play.
    int playing;
    int finished;
    int gain256;
    MixerEndCallback endCallback;
    void* endUser;
};

const int kMaxModules = 64;
const int kChunkFrames = 1024;

struct Mixer {
    int pull;
    int open;
    // Differs from open in pull mode, where there is no SDL device to lock, start or close.
    int deviceOpen;
    int rate;
    int channels;
    int master;
    int lastError;
    long long framesRendered;
    long long lastEndFrame;
    MixerModule modules[kMaxModules];
};

Mixer mixer = {0, 0, 0, 44100, 2, 100, 0, 0, -1, {}};

// Keeps the audio thread out while the main thread changes the table.
struct AudioGuard {
    // Kept from construction so that the unlock always matches the lock taken.
    int locked;
    AudioGuard() : locked(mixer.deviceOpen) { if (locked) sdl().SDL_LockAudio(); }
    ~AudioGuard() { if (locked) sdl().SDL_UnlockAudio(); }
};

MixerModule* find_module(int module)
{
    if (module < 1 || module > kMaxModules)
        return nullptr;
    MixerModule* m = &mixer.modules[module - 1];
    return m->decoder ? m : nullptr;
}

void audio_callback(void*, Uint8* stream, int length)
{
    mixer_render(reinterpret_cast<short*>(stream), length / (2 * mixer.channels));
}

int open_device(int rate, int channels)
{
    SdlApi& api = sdl();
    if (api.SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
        return 0;
    SDL_AudioSpec wanted;
    memset(&wanted, 0, sizeof wanted);
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = (Uint8)channels;
    wanted.samples = 256;
    while (wanted.samples * 43 < rate)   // about 23 ms a buffer at any rate
        wanted.samples *= 2;
    wanted.callback = audio_callback;
    // No obtained format: SDL converts, so the module plays at exactly this rate.
    if (api.SDL_OpenAudio(&wanted, nullptr) < 0) {
        // mixer.open stays 0 after this failure, so mixer_close would not undo the subsystem
        // start.
        api.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    return 1;
}

// Reads up to `frames` frames of one module; fewer means it reached its end.
int read_module(MixerModule* m, short* out, int frames)
{
    size_t got = mixer.channels == 2
        ? openmpt_module_read_interleaved_stereo(m->decoder, mixer.rate, (size_t)frames, out)
        : openmpt_module_read_mono(m->decoder, mixer.rate, (size_t)frames, out);
    return (int)got;
}

int combined_scale(const MixerModule* m)
{
    // 256 is unity: gain 128 with master 75 gives 128 * 75 / 100 = 96.
    return m->gain256 * mixer.master / 100;
}

short clamp16(int value)
{
    return (short)(value > SHRT_MAX ? SHRT_MAX : value < SHRT_MIN ? SHRT_MIN : value);
}

// Holds its own copy of the callback for mixer_render to call once mixing is over, so a callback
// that replays or frees a module cannot upset the mixing loops.
struct EndEvent {
    int module;
    MixerEndCallback callback;
    void* user;
};

// Renders one module for this pass; records its end.
void render_module(int index, short* direct, int* sum, int frames, long long start,
                   EndEvent* ends, int* endCount)
{
    static short scratch[kChunkFrames * 2];
    MixerModule* m = &mixer.modules[index];
    int samplesPerFrame = mixer.channels;
    int done = 0;
    // A direct target is read in one go; summed modules pass through scratch 1024 frames at a
    // time. For 2048 frames of a module with 1500 left, the reads give 1024 and 476, the second
    // falls short of its 1024, and the end is recorded at start + 1500.
    while (done < frames && m->playing) {
        int want = direct ? frames - done : (frames - done < kChunkFrames ? frames - done : kChunkFrames);
        short* target = direct ? direct + done * samplesPerFrame : scratch;
        int got = read_module(m, target, want);
        if (!direct) {
            int scale = combined_scale(m);
            int* acc = sum + done * samplesPerFrame;
            for (int i = 0; i < got * samplesPerFrame; i++)
                acc[i] += (scratch[i] * scale) >> 8;
        }
        done += got;
        // A module ending exactly at the buffer's edge is caught on the next pass, when the read
        // returns 0. Clearing playing limits each module to one entry per pass, so ends cannot
        // overflow.
        if (got < want) {
            m->playing = 0;
            m->finished = 1;
            mixer.lastEndFrame = start + done;
            ends[(*endCount)++] = {index + 1, m->endCallback, m->endUser};
        }
    }
    if (direct && done < frames)
        memset(direct + done * samplesPerFrame, 0, (size_t)(frames - done) * samplesPerFrame * sizeof(short));
}

}  // namespace

void mixer_set_pull(int on)
{
    // Takes effect at the next mixer_open; a mixer already open goes by deviceOpen.
    mixer.pull = on ? 1 : 0;
}

int mixer_open(int rate, int channels)
{
    if (mixer.open || rate < 8000 || rate > 192000 || (channels != 1 && channels != 2)) {
        mixer.lastError = MIXER_ERROR_DEVICE;
        return 0;
    }
    // These are in place before a device exists, since its callback reads them on another thread.
    mixer.rate = rate;
    mixer.channels = channels;
    mixer.master = 100;
    mixer.framesRendered = 0;
    mixer.lastEndFrame = -1;
    if (!mixer.pull && !open_device(rate, channels)) {
        mixer.lastError = MIXER_ERROR_DEVICE;
        return 0;
    }
    mixer.deviceOpen = !mixer.pull;
    mixer.open = 1;
    return 1;
}

void mixer_start()
{
    if (mixer.deviceOpen)
        sdl().SDL_PauseAudio(0);
}

void mixer_close()
{
    if (!mixer.open)
        return;
    // Closing the device first stops the callback, and clearing deviceOpen before the loop keeps
    // mixer_free's AudioGuard from locking a closed device.
    if (mixer.deviceOpen) {
        sdl().SDL_CloseAudio();
        sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    mixer.deviceOpen = 0;
    mixer.open = 0;
    for (int i = 0; i < kMaxModules; i++)
        mixer_free(i + 1);
}

int mixer_is_open() { return mixer.open; }
int mixer_rate() { return mixer.rate; }
int mixer_channels() { return mixer.channels; }
int mixer_last_error() { return mixer.lastError; }

int mixer_load_memory(const void* data, size_t size, int filterTaps, int ramping)
{
    if (!mixer.open) {
        mixer.lastError = MIXER_ERROR_HANDLE;
        return 0;
    }
    int error = OPENMPT_ERROR_OK;
    openmpt_module* decoder = openmpt_module_create_from_memory2(
        data, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr,
        &error, nullptr, nullptr);
    if (!decoder) {
        mixer.lastError = error == OPENMPT_ERROR_OUT_OF_MEMORY ? MIXER_ERROR_MEMORY : MIXER_ERROR_FORMAT;
        return 0;
    }
    // Plays once without repeating, so that a short read can mark the end.
    openmpt_module_set_repeat_count(decoder, 0);
    openmpt_module_set_render_param(decoder, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, filterTaps);
    openmpt_module_set_render_param(decoder, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, ramping);
    // Locked only now: parsing the module under the lock would hold up the audio thread.
    AudioGuard guard;
    for (int i = 0; i < kMaxModules; i++) {
        MixerModule* m = &mixer.modules[i];
        if (!m->decoder) {
            *m = MixerModule{decoder, 0, 0, 256, nullptr, nullptr};
            mixer.lastError = MIXER_OK;
            return i + 1;
        }
    }
    openmpt_module_destroy(decoder);
    mixer.lastError = MIXER_ERROR_MEMORY;
    return 0;
}

int mixer_load_file(const char* path, int filterTaps, int ramping)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        mixer.lastError = MIXER_ERROR_OPEN;
        return 0;
    }
    std::vector<unsigned char> data;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    int readError = ferror(file);
    fclose(file);
    if (readError) {
        mixer.lastError = MIXER_ERROR_OPEN;
        return 0;
    }
    return mixer_load_memory(data.data(), data.size(), filterTaps, ramping);
}

void mixer_free(int module)
{
    openmpt_module* decoder = nullptr;
    {
        // The lock covers only emptying the slot; after that the audio thread cannot find the
        // decoder, so it is destroyed without making playback wait.
        AudioGuard guard;
        MixerModule* m = find_module(module);
        if (!m)
            return;
        decoder = m->decoder;
        *m = MixerModule{};
    }
    openmpt_module_destroy(decoder);
}

int mixer_play(int module, int order, int row)
{
    AudioGuard guard;
    MixerModule* m = find_module(module);
    if (!m)
        return 0;
    openmpt_module_set_position_order_row(m->decoder, order, row);
    m->playing = 1;
    // Lets a module that has ended play again and report a new end.
    m->finished = 0;
    return 1;
}

int mixer_stop(int module)
{
    AudioGuard guard;
    MixerModule* m = find_module(module);
    if (!m)
        return 0;
    m->playing = 0;
    return 1;
}

int mixer_finished(int module)
{
    AudioGuard guard;
    MixerModule* m = find_module(module);
    return m ? m->finished : 0;
}

int mixer_set_end_callback(int module, MixerEndCallback callback, void* user)
{
    AudioGuard guard;
    MixerModule* m = find_module(module);
    if (!m)
        return 0;
    m->endCallback = callback;
    m->endUser = user;
    return 1;
}

int mixer_set_gain(int module, int gain256)
{
    AudioGuard guard;
    MixerModule* m = find_module(module);
    if (!m)
        return 0;
    m->gain256 = gain256 < 0 ? 0 : gain256 > 256 ? 256 : gain256;
    return 1;
}

int mixer_set_separation(int module, int percent)
{
    AudioGuard guard;
    MixerModule* m = find_module(module);
    if (!m)
        return 0;
    openmpt_module_set_render_param(m->decoder, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, percent);
    return 1;
}

void mixer_set_master(int percent)
{
    AudioGuard guard;
    // Anything below 100 takes every module off the direct path, since combined_scale then falls
    // under 256.
    mixer.master = percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

void mixer_render(short* out, int frames)
{
    // Grows to the largest request and is kept, so later passes of that size or less allocate
    // nothing.
    static std::vector<int> sum;
    int samples = frames * mixer.channels;
    int playing = 0, only = -1;
    for (int i = 0; i < kMaxModules; i++) {
        if (mixer.modules[i].decoder && mixer.modules[i].playing) {
            playing++;
            // Ends up as the last playing slot, so it is used just when the count is 1.
            only = i;
        }
    }
    long long start = mixer.framesRendered;
    EndEvent ends[kMaxModules];
    int endCount = 0;
    if (playing == 0) {
        memset(out, 0, (size_t)samples * sizeof(short));
    } else if (playing == 1 && combined_scale(&mixer.modules[only]) == 256) {
        // The usual case: one tune at full volume decodes straight into the output.
        render_module(only, out, nullptr, frames, start, ends, &endCount);
    } else {
        if ((int)sum.size() < samples)
            sum.resize((size_t)samples);
        memset(sum.data(), 0, (size_t)samples * sizeof(int));
        for (int i = 0; i < kMaxModules; i++) {
            if (mixer.modules[i].decoder && mixer.modules[i].playing)
                render_module(i, nullptr, sum.data(), frames, start, ends, &endCount);
        }
        // Clamping waits until the modules are summed: 30000 + 10000 - 15000 ends at 25000, where
        // clamping midway would give 17767.
        for (int i = 0; i < samples; i++)
            out[i] = clamp16(sum[i]);
    }
    // Advanced before the callbacks, so one that reads the count sees this buffer included. Silent
    // passes count too.
    mixer.framesRendered += frames;
    for (int i = 0; i < endCount; i++) {
        if (ends[i].callback)
            ends[i].callback(ends[i].module, ends[i].user);
    }
}

long long mixer_frames_rendered() { return mixer.framesRendered; }
long long mixer_last_end_frame() { return mixer.lastEndFrame; }
