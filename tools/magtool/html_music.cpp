// magtool html: a tune played once by the reader's music back end, mixed
// without a device and encoded as Ogg Vorbis.
#include "tools/magtool/html.h"

#include "app/main.h"
#include "music/bassplay.h"
#include "platform/mixer.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

// A module that never reaches its end is cut here.
static const int kLongestSeconds = 15 * 60;
// Frames mixed and encoded at a time; the length limit and the end of the tune are tested once per
// block.
static const int kChunkFrames = 4096;

// The encoder's state for one output file; the stream is borrowed, and the caller's HtmlOutFile
// closes it.
struct OggWriter {
    FILE* file;
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
};

// Without flush, only pages libogg considers full enough come out and the rest waits in the
// stream; with it, whatever is left is forced out. Write errors are not tested here:
// html_out_commit finds them with ferror.
static void write_pages(OggWriter* w, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&w->stream, &page) : ogg_stream_pageout(&w->stream, &page)) {
        fwrite(page.header, 1, (size_t)page.header_len, w->file);
        fwrite(page.body, 1, (size_t)page.body_len, w->file);
    }
}

// Takes every block the encoder has ready through analysis and bitrate management into Ogg
// packets. It runs after each vorbis_analysis_wrote.
static void drain(OggWriter* w)
{
    ogg_packet packet;
    while (vorbis_analysis_blockout(&w->dsp, &w->block) == 1) {
        vorbis_analysis(&w->block, nullptr);
        vorbis_bitrate_addblock(&w->block);
        while (vorbis_bitrate_flushpacket(&w->dsp, &packet)) {
            ogg_stream_packetin(&w->stream, &packet);
            write_pages(w, false);
        }
    }
}

// On false only the info was set up and is cleared again, so ogg_finish must not follow; the file
// stays the caller's to discard.
static bool ogg_start(OggWriter* w, FILE* file, int rate, int channels)
{
    w->file = file;
    vorbis_info_init(&w->info);
    if (vorbis_encode_init_vbr(&w->info, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&w->info);
        return false;
    }
    vorbis_comment_init(&w->comment);
    vorbis_comment_add_tag(&w->comment, "ENCODER", "magtool html");
    vorbis_analysis_init(&w->dsp, &w->info);
    vorbis_block_init(&w->dsp, &w->block);
    srand((unsigned)time(nullptr));
    ogg_stream_init(&w->stream, rand());
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&w->dsp, &w->comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&w->stream, &header);
    ogg_stream_packetin(&w->stream, &comments);
    ogg_stream_packetin(&w->stream, &codebooks);
    // The three headers are flushed so that the audio starts on a fresh page, as Vorbis in Ogg
    // requires.
    write_pages(w, true);
    return true;
}

static void ogg_add(OggWriter* w, const short* samples, int frames, int channels)
{
    float** buffer = vorbis_analysis_buffer(&w->dsp, frames);
    // Interleaved 16-bit samples become one float array per channel: 16384 gives 0.5, -32768 gives
    // -1.
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            buffer[c][i] = samples[i * channels + c] / 32768.0f;
    vorbis_analysis_wrote(&w->dsp, frames);
    drain(w);
}

static void ogg_finish(OggWriter* w)
{
    // Zero frames tell the encoder that the stream ends, so the drain yields the last packets.
    vorbis_analysis_wrote(&w->dsp, 0);
    drain(w);
    write_pages(w, true);
    ogg_stream_clear(&w->stream);
    vorbis_block_clear(&w->block);
    vorbis_dsp_clear(&w->dsp);
    vorbis_comment_clear(&w->comment);
    vorbis_info_clear(&w->info);
}

// Returns "" on success, otherwise the reason as text.
std::string html_render_tune(const std::string& tune, const std::string& path)
{
    setup_defaults(&engineSetup);
    mixer_set_pull(1);
    bassplay_init(engineSetup.msxQuality);
    if (!mixer_is_open())
        return "cannot open the mixer to render the tune";
    bassplay_play(tune.c_str());
    int rate = mixer_rate(), channels = mixer_channels();
    HtmlOutFile out;
    if (!html_out_create(path, &out))
        return "cannot write " + path + ": " + html_out_error();
    FILE* file = out.stream;
    OggWriter writer;
    if (!ogg_start(&writer, file, rate, channels)) {
        html_out_discard(&out);
        return "the Vorbis encoder refuses the mixer's format";
    }
    std::vector<short> samples((size_t)kChunkFrames * channels);
    long long frames = 0;
    while (!bassplay_finished() && frames < (long long)kLongestSeconds * rate) {
        mixer_render(samples.data(), kChunkFrames);
        // The silence mixed after the end stays out.
        long long end = mixer_last_end_frame();
        // If the tune ends inside this block, only the frames before the end count: with frames
        // 8192 and end 10000, 1808 are used.
        int used = bassplay_finished() && end >= frames && end < frames + kChunkFrames ? (int)(end - frames)
                                                                                         : kChunkFrames;
        // An end exactly on the block's start leaves nothing to add, and passing 0 on would end
        // the stream early.
        if (used > 0)
            ogg_add(&writer, samples.data(), used, channels);
        frames += kChunkFrames;
    }
    ogg_finish(&writer);
    if (!html_out_commit(&out))
        return "cannot write " + path + ": " + html_out_error();
    return "";
}
