// The real output path: SDL 1.2's disk audio driver writes what the audio
// thread mixes; the BASS end callback arrives from that thread.
#include "music/bassplay.h"

#include "app/main.h"
#include "music/msx.h"

#include "support/module_writer.h"
#include "support/music_support.h"
#include "platform/mixer.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace {

// SDL takes its audio driver and output file from the environment, so the variables have to be set
// before a test opens the audio. TearDown removes them again so that later tests in the same
// process are not sent to the disk driver.
class DiskAudio : public ScratchDir {
protected:
    void SetUp() override
    {
        ScratchDir::SetUp();
        ASSERT_TRUE(write_module_file("tune.xm", write_xm(TuneShape{2, 16, 3, 1})));
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir + "/out.raw").c_str(), 1);
        // The disk driver waits this many milliseconds per buffer instead of keeping to real time,
        // so a small value lets the tune pass quickly.
        setenv("SDL_DISKAUDIODELAY", "2", 1);
    }

    void TearDown() override
    {
        // Shut down before the scratch directory goes, as the audio thread may still be writing
        // out.raw in it.
        bassplay_shutdown();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        ScratchDir::TearDown();
    }
};

// A file that cannot be opened gives an empty vector, which the callers' size checks reject.
// Samples are read in the machine's own byte order.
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
    // The limit turns an end that never arrives into a failed check instead of a test that hangs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bassplay_finished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(bassplay_finished(), 1);
    // Closes the output before the file is read, so the samples still being written are in it.
    bassplay_shutdown();
    std::vector<short> samples = read_raw(dir + "/out.raw");
    // 0.96 s * 22050 frames * 2 channels = 42336 samples at least.
    EXPECT_GE(samples.size(), (size_t)(0.96 * 22050 * 2)) << "the whole tune at 22050 Hz stereo";
    EXPECT_GT(rms(samples), 300);
}

// A file that does not exist yet counts as 0 bytes, so the loop waiting for it to grow simply goes
// on.
long file_size(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (long)info.st_size : 0;
}

// The controller's music unit, called once a frame as the reader does, keeps
// a tune sounding past its end with either back end.
TEST_F(DiskAudio, OutsidePlaylistModeTheTuneKeepsSoundingPastItsLength)
{
    const TuneShape shape{2, 16, 3, 1};
    const int rate = 22050;
    // About 21168 frames of 4 bytes, or 84672 bytes for one pass of the tune.
    const long tuneBytes = (long)(tune_seconds(shape) * rate) * 2 * (long)sizeof(short);
    struct BackEnd {
        const char* name;
        int player;
    } backEnds[] = {{"BASS", 1}, {"FMOD", 0}};
    for (const BackEnd& b : backEnds) {
        // Each back end writes to its own file; in a shared one, what the first left behind could
        // satisfy the size check for the second.
        std::string out = dir + "/" + b.name + ".raw";
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        write_file("msx.txt", "1\nDATA/msx/tune.xm\n");
        setup_defaults(&engineSetup);
        engineSetup.player = b.player;
        engineSetup.msxQuality = 2;
        msx_init(msx_settings_from_setup(engineSetup));
        ASSERT_TRUE(mixer_is_open()) << b.name;
        msx_select(0);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (file_size(out) < 3 * tuneBytes && std::chrono::steady_clock::now() < deadline) {
            msx_update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        msx_shutdown();
        std::vector<short> samples = read_raw(out);
        ASSERT_GE((long)(samples.size() * sizeof(short)), 3 * tuneBytes) << b.name;
        // The stretch from 1.2 to 2.8 tune lengths leaves out the first pass altogether and, given
        // the ASSERT above, ends inside the data. A tune that stopped after one pass would leave
        // it silent.
        size_t from = (size_t)(1.2 * tuneBytes / sizeof(short));
        size_t to = (size_t)(2.8 * tuneBytes / sizeof(short));
        std::vector<short> pastTheEnd(samples.begin() + (long)from, samples.begin() + (long)to);
        EXPECT_GT(rms(pastTheEnd), 300) << b.name << ": silent after one pass";
    }
    setup_defaults(&engineSetup);
}

}  // namespace
