// The module composer: its XM files load in libopenmpt, last as long as their
// song order says, and are not silent; openmpt123 plays the issue's tunes.
#include "xmwrite.h"

#include <libopenmpt/libopenmpt.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// ok stays false and the numbers stay 0 when libopenmpt refuses the bytes, so tests assert ok
// before they look at the rest.
struct Loaded {
    double seconds = 0;
    double rms = 0;
    int channels = 0, patterns = 0, instruments = 0, orders = 0;
    bool ok = false;
};

// Takes the module's shape from libopenmpt, then renders the opening to measure how loud it is.
// The rms therefore speaks for the first four seconds at most, while seconds covers the whole
// song.
Loaded load(const std::vector<uint8_t>& bytes)
{
    Loaded out;
    int error = 0;
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                             nullptr, nullptr, &error, nullptr, nullptr);
    if (!mod)
        return out;
    out.ok = true;
    out.seconds = openmpt_module_get_duration_seconds(mod);
    out.channels = openmpt_module_get_num_channels(mod);
    out.patterns = openmpt_module_get_num_patterns(mod);
    out.instruments = openmpt_module_get_num_instruments(mod);
    out.orders = openmpt_module_get_num_orders(mod);
    // Four seconds at 44100 Hz with two samples a frame. The read below counts in frames, so it
    // asks for half as many as the buffer holds.
    std::vector<int16_t> buffer(2 * 44100 * 4);
    size_t frames = openmpt_module_read_interleaved_stereo(mod, 44100, 44100 * 4, buffer.data());
    double sum = 0;
    for (size_t i = 0; i < frames * 2; i++)
        sum += double(buffer[i]) * buffer[i];
    // A module that renders nothing gets 0 instead of a division by zero.
    out.rms = frames ? std::sqrt(sum / double(frames * 2)) : 0;
    openmpt_module_destroy(mod);
    return out;
}

// The smallest module with something to hear: one looped square wave and one 16-row pattern on two
// channels.
XmModule two_note_module()
{
    XmModule m;
    m.name = "test";
    m.channels = 2;
    XmInstrument square;
    square.name = "square";
    for (int i = 0; i < 128; i++)
        square.sample.push_back(int8_t(i < 64 ? 90 : -90));
    square.loop_length = 128;
    square.relative_note = 24;
    m.instruments.push_back(square);
    XmPattern p = xm_pattern(16, 2);
    xm_cell(p, 2, 0, 0) = {49, 1, 0x50, 0, 0};
    xm_cell(p, 2, 4, 1) = {61, 1, 0x30, 0, 0};
    // 97 is the XM key-off: channel 0 is released on row 12, while channel 1, started on row 4,
    // gets none.
    xm_cell(p, 2, 12, 0).note = 97;
    m.patterns.push_back(p);
    // One pattern played three times, so the test can tell the number of orders from the number of
    // patterns.
    m.order = {0, 0, 0};
    return m;
}

}  // namespace

TEST(XmWriter, ModuleLoadsWithItsShape)
{
    Loaded got = load(xm_bytes(two_note_module()));
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.channels, 2);
    EXPECT_EQ(got.patterns, 1);
    EXPECT_EQ(got.instruments, 1);
    EXPECT_EQ(got.orders, 3);
    // 3 orders x 16 rows x 6 ticks at 125 BPM (20 ms a tick).
    EXPECT_NEAR(got.seconds, 3 * 16 * 6 * 0.02, 0.05);
    EXPECT_GT(got.rms, 500);
}

TEST(XmWriter, SilentPatternsStaySilent)
{
    XmModule m = two_note_module();
    // The instrument stays but no cell plays it, so the rendered samples must be exactly 0.
    m.patterns[0] = xm_pattern(16, 2);
    Loaded got = load(xm_bytes(m));
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.rms, 0);
}

TEST(IssueMusic, EveryTunePlays)
{
    const std::string dir = std::string(ORVANE_BINARY_DIR) + "/issue/stage/DATA/msx/";
    for (const char* name : {"beg.xm", "tune1.xm", "tune2.xm", "tune3.xm", "tune4.xm"}) {
        SCOPED_TRACE(name);
        FILE* f = std::fopen((dir + name).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> bytes;
        // An int, so that a byte of 0xFF is not taken for EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
        Loaded got = load(bytes);
        ASSERT_TRUE(got.ok);
        EXPECT_GT(got.seconds, 13);     // the opening tune outlasts the begin cover
        EXPECT_LT(got.seconds, 120);    // and every tune ends, for the playlist
        EXPECT_GT(got.rms, 300);
    }
    // Only the exit status counts, and the output is thrown away. If openmpt123 is not installed
    // the shell's status is not 0, and the test fails rather than skips.
    std::string cmd = "openmpt123 --info '" + dir + "tune1.xm' > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}
