// The real output path: SDL 1.2's disk audio driver writes what the audio
// thread mixes; the BASS end callback arrives from that thread.
#include "music/bassplay.h"

#include "module_writer.h"
#include "music_support.h"
#include "platform/mixer.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace {

class DiskAudio : public ScratchDir {
protected:
    void SetUp() override
    {
        ScratchDir::SetUp();
        ASSERT_TRUE(write_module_file("tune.xm", write_xm(TuneShape{2, 16, 3, 1})));
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir + "/out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);
    }

    void TearDown() override
    {
        bassplay_shutdown();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        ScratchDir::TearDown();
    }
};

std::vector<short> read_raw(const std::string& path)
{
    std::vector<short> samples;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return samples;
    short buffer[4096];
    size_t n;
    while ((n = fread(buffer, sizeof(short), 4096, file)) > 0)
        samples.insert(samples.end(), buffer, buffer + n);
    fclose(file);
    return samples;
}

TEST_F(DiskAudio, TheTuneIsWrittenAndItsEndArrivesFromTheAudioThread)
{
    bassplay_init(2);
    ASSERT_TRUE(mixer_is_open());
    bassplay_play("DATA/msx/tune.xm");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bassplay_finished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(bassplay_finished(), 1);
    bassplay_shutdown();
    std::vector<short> samples = read_raw(dir + "/out.raw");
    EXPECT_GE(samples.size(), (size_t)(0.96 * 22050 * 2)) << "the whole tune at 22050 Hz stereo";
    EXPECT_GT(rms(samples), 300);
}

}  // namespace
