// The whole reader in a child process with SDL's dummy video and disk audio
// drivers: the begin cover's tune is really played, through the default BASS
// player, into the file the disk driver writes.
#include "app/main.h"
#include "module_writer.h"
#include "platform/sdl.h"
#include "shell/small_issue.h"
#include "ui/begcover.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

Uint32 clockMs = 1000;
int frames;
int quitsSent;
int coverDoneAt = -1;
decltype(&SDL_Flip) realFlip;

Uint32 fake_ticks() { return clockMs; }

int stepping_flip(SDL_Surface* screen)
{
    clockMs += 100;
    return realFlip(screen);
}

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

// The launcher waits for the user: Return presses its default START.
int press_start(SDL_Event* event)
{
    memset(event, 0, sizeof *event);
    event->type = SDL_KEYDOWN;
    event->key.state = SDL_PRESSED;
    event->key.keysym.sym = SDLK_RETURN;
    return 1;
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
    // simd mmx full mouse fade dbl soft quality msx tune vram dx bpp; player stays BASS
    std::vector<unsigned char> setup;
    for (int v : {1, 1, 0, 2000, 1000, 0, 0, 2, 1, 0, 0, 0, 32})
        put32(setup, (uint32_t)v);
    write_file("setup.cfg", setup.data(), setup.size());
    std::vector<uint8_t> tune = write_xm(TuneShape{4, 64, 6, 1});   // 7.68 s
    write_file("beg.xm", tune.data(), tune.size());
    write_text("msx.txt", "1\n+SILENCE\n");   // the starting tune stops the cover's
    std::string audio = dir.path() + "/audio.raw";
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("stdout.txt", "w", stdout))
            _exit(4);
        alarm(60);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        realFlip = sdl().SDL_Flip;
        sdl().SDL_Flip = stepping_flip;
        sdl().SDL_GetTicks = fake_ticks;
        sdl().SDL_PollEvent = scripted_poll;
        sdl().SDL_WaitEvent = press_start;
        char name[] = "orvane";
        char* argv[] = {name, nullptr};
        orvane_main(1, argv);
        exit(quitsSent == 2 ? 0 : 5);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<unsigned char> out = read_file("stdout.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << ": " << std::string(out.begin(), out.end());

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
