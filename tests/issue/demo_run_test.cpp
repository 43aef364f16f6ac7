// The demo issue read from START to the end cover, in a child process on
// SDL's dummy video driver: the pictures, faces and tunes come out of the
// archive into memory, so the private folder receives no file.
#include "fsys/mx_fsys.h"
#include "support/files.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

using namespace reader_run;

const int kQuitFrame = 250;      // well after the begin cover (13 s at a frame's 100 ms)
const int kMostFrames = 1500;
int frame;

// The window is closed once: the end cover runs out and the loop ends.
int close_once(SDL_Event* event)
{
    frame++;
    if (frame > kMostFrames)
        _exit(90);
    if (frame != kQuitFrame)
        return 0;
    memset(event, 0, sizeof *event);
    event->type = SDL_QUIT;
    return 1;
}

int private_folders(const std::string& dir)
{
    int count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            count += strncmp(e->d_name, "orvane-", 7) == 0;
        closedir(d);
    }
    return count;
}

TEST(DemoRun, PicturesFacesAndTunesWriteNoTemporaryFile)
{
    support::TempDir dir("orvane_demo_run");
    const std::string issue = std::string(ORVANE_BINARY_DIR) + "/issue/";
    for (const char* name : {"data.rs", "setup.cfg"})
        ASSERT_TRUE(support::write_file(name, support::read_bytes(issue + name))) << name;
    ASSERT_EQ(mkdir("runtime", 0700), 0);
    const std::string runtime = dir.file("runtime");

    ChildRun run = run_in_child(120, [&] {
        setenv("TMPDIR", runtime.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        frame = 0;
        hook_sdl(ticking_flip, close_once);
        int status = run_orvane();
        if (status != 0 || frame < kQuitFrame)
            _exit(91);
        _exit(resource_extraction_count() > 80 ? 80 : resource_extraction_count());
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    ASSERT_NE(WEXITSTATUS(run.status), 91) << "the run did not reach the end cover\n" << run.out;
    ASSERT_NE(WEXITSTATUS(run.status), 90) << "the end cover did not end\n" << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << "files extracted to the private folder";
    EXPECT_EQ(private_folders(runtime), 0) << "the private folder is removed at the end";
}

}  // namespace
