// magtool play, run as an author would.
#include "support/module_writer.h"
#include "support/music_support.h"
#include "support/tool.h"

#include <cstdint>
#include <cstring>
#include <sys/wait.h>

namespace {

using support::ToolRun;

ToolRun magtool(const std::string& arguments)
{
    // Standard error is folded into the captured output, so tests comparing run.out see messages
    // from both streams.
    return support::run_piped(std::string(ORVANE_BINARY_DIR) + "/magtool play " + arguments + " 2>&1");
}

struct Wav {
    int format, channels, rate, bits;
    std::vector<short> samples;
};

// Reads an unsigned little-endian number of up to four bytes, starting from its highest byte: 0x44
// 0xAC read with bytes = 2 gives 0xAC44, or 44100. It has no bounds check, so the caller must
// ensure that at + bytes lies within b.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | b[at + (size_t)i];
    return v;
}

bool read_wav(const std::string& path, Wav* wav)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<uint8_t> b;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        b.insert(b.end(), buffer, buffer + n);
    fclose(file);
    // The length test comes first, as the later ones read fixed offsets in the 44-byte header.
    // Both stored sizes must match the file exactly, so extra chunks or trailing bytes are
    // rejected. *wav is left untouched on failure.
    if (b.size() < 44 || memcmp(b.data(), "RIFF", 4) || memcmp(b.data() + 8, "WAVEfmt ", 8) ||
        memcmp(b.data() + 36, "data", 4) || le(b, 4, 4) != b.size() - 8 || le(b, 40, 4) != b.size() - 44)
        return false;
    wav->format = (int)le(b, 20, 2);
    wav->channels = (int)le(b, 22, 2);
    wav->rate = (int)le(b, 24, 4);
    wav->bits = (int)le(b, 34, 2);
    // Counts 16-bit values across all channels, interleaved, not frames.
    wav->samples.resize((b.size() - 44) / 2);
    for (size_t i = 0; i < wav->samples.size(); i++)
        wav->samples[i] = (short)le(b, 44 + 2 * i, 2);
    return true;
}

class MagtoolPlay : public ScratchDir {
protected:
    void SetUp() override
    {
        ScratchDir::SetUp();
        // 16 rows of 3 ticks at 20 ms a tick last 0.96 s, the lower bound the end time is checked
        // against. A failed write here ends the test before its body.
        ASSERT_TRUE(write_module_file("tune.xm", write_xm(TuneShape{2, 16, 3, 1})));
        ASSERT_TRUE(write_module_file("tune.mod", write_mod(TuneShape{4, 16, 3, 1})));
    }
};

TEST_F(MagtoolPlay, WritesWhatEachPlayerAndQualityWouldPlay)
{
    struct Case { const char* arguments; int rate; int channels; };
    const Case cases[] = {
        {"tune.xm out.wav", 44100, 2},
        {"tune.xm out.wav --player fmod --quality 2", 22050, 2},
        {"tune.mod out.wav --quality 3", 11025, 1},
        {"tune.mod out.wav --quality 3 --player fmod", 11025, 2},
    };
    for (const Case& c : cases) {
        ToolRun run = magtool(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments << ": " << run.out;
        double end = 0;
        char name[64] = "";
        // Both conversions must succeed, otherwise end would keep its initial 0.
        ASSERT_EQ(sscanf(run.out.c_str(), "%63[^:]: end of module at %lf s", name, &end), 2) << run.out;
        EXPECT_GE(end, 0.96) << c.arguments;
        EXPECT_LE(end, 1.16) << c.arguments;
        Wav wav;
        ASSERT_TRUE(read_wav(dir + "/out.wav", &wav)) << c.arguments;
        EXPECT_EQ(wav.format, 1);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.rate, c.rate) << c.arguments;
        EXPECT_EQ(wav.channels, c.channels) << c.arguments;
        // Dividing by channels gives frames, then by rate seconds: 84672 values / 2 / 44100 = 0.96
        // s.
        EXPECT_NEAR((double)wav.samples.size() / c.channels / c.rate, end, 0.001) << "ends at the end";
        // A correct header and length would also fit a silent file; the level shows that the tune
        // was rendered.
        EXPECT_GT(rms(wav.samples), 300) << c.arguments;
    }
}

TEST_F(MagtoolPlay, SecondsCutThePlayBeforeTheEnd)
{
    ToolRun run = magtool("tune.xm out.wav --seconds 0.25");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "") << "no end notification within 0.25 s";
    Wav wav;
    ASSERT_TRUE(read_wav(dir + "/out.wav", &wav));
    // 0.25 s is 11025 stereo frames, hence exactly 22050 values.
    EXPECT_EQ(wav.samples.size(), (size_t)(0.25 * 44100 * 2));
}

TEST_F(MagtoolPlay, BadArgumentsAndFilesAreReported)
{
    // Status 2 marks a bad command line, 1 a file that fails. A null out means only the start of
    // the usage text is checked.
    struct Case { const char* arguments; int status; const char* out; };
    const Case cases[] = {
        {"tune.xm", 2, "usage: magtool play MODULE OUT.wav [--issue DIR] [--packed] [--player bass|fmod] [--quality 1|2|3] [--seconds N]\n"},
        {"tune.xm out.wav --quality 4", 2, nullptr},
        {"tune.xm out.wav --player fmodx", 2, nullptr},
        {"tune.xm out.wav --seconds -1", 2, nullptr},
        {"tune.xm out.wav --seconds", 2, nullptr},
        {"tune.xm out.wav extra", 2, nullptr},
        {"missing.xm out.wav", 1, "magtool play: missing.xm: cannot load the module (BASS)\n"},
        {"missing.xm out.wav --player fmod", 1, "magtool play: missing.xm: cannot load the module (FMOD error 9)\n"},
        {"tune.xm no/such/dir/out.wav", 1, "magtool play: no/such/dir/out.wav: cannot create the file\n"},
    };
    for (const Case& c : cases) {
        ToolRun run = magtool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        if (c.out) {
            EXPECT_EQ(run.out, c.out) << c.arguments;
        } else {
            // With position 0, rfind can match only at the very start, so any text before the
            // usage line fails.
            EXPECT_EQ(run.out.rfind("usage: magtool play ", 0), 0u) << c.arguments;
        }
    }
}

}  // namespace
