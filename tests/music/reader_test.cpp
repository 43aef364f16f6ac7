// The whole reader in a child process with SDL's dummy video and disk audio
// drivers: the begin cover's tune is really played, through the default BASS
// player, into the file the disk driver writes.
#include "app/main.h"
#include "support/module_writer.h"
#include "platform/sdl.h"
#include "support/reader_run.h"
#include "support/small_issue.h"
#include "ui/begcover.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

using namespace reader_run;

int frames;
int quitsSent;
int coverDoneAt = -1;

// Two quit requests after the begin cover has handed over: the first starts
// the end cover, the second ends the loop.
int scripted_poll(SDL_Event* event)
{
    if (coverDoneAt < 0 && begcover_finished())
        coverDoneAt = frames;
    if (coverDoneAt >= 0 && quitsSent < 2 && frames >= coverDoneAt + 5 + 30 * quitsSent) {
        memset(event, 0, sizeof *event);
        event->type = SDL_QUIT;
        quitsSent++;
        frames++;   // the frame after an event still counts towards the next request
        return 1;
    }
    if (++frames > 1000)
        _exit(3);
    return 0;
}

std::vector<short> read_samples(const std::string& path)
{
    std::vector<unsigned char> bytes = small_issue::read_file(path);
    std::vector<short> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST(ReaderAudio, TheBeginTuneIsHeardAndTheListsSilenceFollows)
{
    using namespace small_issue;
    TempDir dir;
    write_small_issue();
    write_setup({1, 1, 0, 2000, 1000, 0, 0, 2, 1, 0, 0, 0, 32});   // player stays BASS
    std::vector<uint8_t> tune = write_xm(TuneShape{4, 64, 6, 1});   // 7.68 s
    write_file("beg.xm", tune.data(), tune.size());
    write_text("msx.txt", "1\n+SILENCE\n");   // the starting tune stops the cover's
    std::string audio = dir.path() + "/audio.raw";
    ChildRun run = run_in_child(60, [&] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        hook_sdl(ticking_flip, scripted_poll);
        run_orvane();
        exit(quitsSent == 2 ? 0 : 5);
    });
    int status = run.status;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << ": " << run.out;

    std::vector<short> samples = read_samples(audio);
    ASSERT_GT(samples.size(), 22050u / 2) << "at least a quarter second of 22050 Hz stereo";
    double sum = 0;
    for (short s : samples)
        sum += (double)s * s;
    EXPECT_GT(std::sqrt(sum / samples.size()), 100) << "the begin tune was heard";
    // After the cover the list's "+SILENCE" plays: the end cover's frames are quiet.
    size_t tail = 2 * 512;
    bool quietTail = true;
    for (size_t i = samples.size() - tail; i < samples.size(); i++)
        quietTail = quietTail && samples[i] == 0;
    EXPECT_TRUE(quietTail);
}

}  // namespace
