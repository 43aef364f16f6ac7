// The reader's start as a person meets it: the command line's options in a
// whole run (SDL's dummy driver, a fake clock, two close requests), what a
// failed start says on standard error, and signals while the launcher waits.
#include "app/main.h"
#include "shell/magazine.h"
#include "support/reader_run.h"
#include "support/small_issue.h"
#include "ui/begcover.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace small_issue;
using namespace reader_run;

namespace {

// What a child run saw, written to files (the child ends with exit).
struct Seen {
    int status;            // exit status; -1 when killed by a signal
    std::string out, err;
};

// Turns a whole file into a string, so what a child wrote can be compared as text.
std::string read_back(const std::string& name)
{
    std::vector<unsigned char> bytes = read_file(name);
    return std::string(bytes.begin(), bytes.end());
}

// Runs body in a child and gathers its exit code, its standard output and its standard error. The
// last goes through stderr.txt in the current folder, so the caller needs a TempDir of its own
// before the call. A failed redirect ends the child with 4, which no test here expects.
template <class Body>
Seen run_reader(Body body)
{
    ChildRun run = run_in_child(60, [&] {
        if (!freopen("stderr.txt", "w", stderr))
            _exit(4);
        body();
    });
    return {support::exit_code(run.status), run.out, read_back("stderr.txt")};
}

// Two close requests once the frames have run a while: the first starts the
// end cover, the second ends the run.
int framesRun = 0;
// Stands in for SDL's event source and counts its own calls. Only calls 20 and 40 deliver an event
// and return 1; all others report an empty queue. The counter needs no reset between cases,
// because it is advanced in the child and the parent's copy stays at 0.
int closes_later(SDL_Event* event)
{
    if (++framesRun == 20 || framesRun == 40) {
        memset(event, 0, sizeof *event);
        event->type = SDL_QUIT;
        return 1;
    }
    return 0;
}

// Each mode call overwrites this, so after a run it holds the flags of the last window asked for.
Uint32 modeFlags = 0;
decltype(&SDL_SetVideoMode) realSetVideoMode;
SDL_Surface* recording_set_video_mode(int w, int h, int bpp, Uint32 flags)
{
    modeFlags = flags;
    return realSetVideoMode(w, h, bpp, flags);
}

// Both sets use the field order of setup.cfg and differ only in the third value, fullScreen. That
// lets a case show whether the option or the file decided the video mode.
const std::vector<int> kWindowSetup = {1, 1, 0, 2000, 1000, 0, 0, 1, 0, 0, 0, 0, 32};
const std::vector<int> kFullScreenSetup = {1, 1, 1, 2000, 1000, 0, 0, 1, 0, 0, 0, 0, 32};

TEST(ReaderStart, CommandLineOptionsInAWholeRun)
{
    // The rows with --window and --fullscreen each start from the opposite setup, so they pass
    // only if the command line overrides the file.
    const struct {
        std::vector<std::string> words;
        std::vector<int> setup;
        bool fullScreen;      // the video mode asked for
        bool coverShown;      // the begin cover ran
        bool statsLine;       // the statistics on stderr
    } cases[] = {
        {{}, kWindowSetup, false, true, false},
        {{}, kFullScreenSetup, true, true, false},
        {{"--window"}, kFullScreenSetup, false, true, false},
        {{"--fullscreen"}, kWindowSetup, true, true, false},
        {{"--skip-cover"}, kWindowSetup, false, false, false},
        {{"--stats", "--fps", "0"}, kWindowSetup, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        TempDir dir;
        write_small_issue();
        write_setup(c.setup);
        std::vector<unsigned char> setupBefore = read_file("setup.cfg");
        Seen seen = run_reader([&] {
            hook_sdl(ticking_flip, closes_later);
            // Saved before the entry is replaced, because the recording function forwards to it
            // and would otherwise call a null pointer. It is read after hook_sdl, so it is the
            // entry as that call left it.
            realSetVideoMode = sdl().SDL_SetVideoMode;
            sdl().SDL_SetVideoMode = recording_set_video_mode;
            int status = run_orvane(c.words);
            // Variables set in the child are lost to the parent, so the results travel as three
            // numbers in a file.
            FILE* f = fopen("seen.txt", "w");
            fprintf(f, "%d %d %d", status, (modeFlags & SDL_FULLSCREEN) ? 1 : 0,
                    begCover.frames > 0 ? 1 : 0);
            fclose(f);
            exit(0);
        });
        ASSERT_EQ(seen.status, 0) << seen.out << seen.err;
        // Values that no run writes, so a result that was not read cannot pass for a real one.
        int status = -1, full = -1, cover = -1;
        ASSERT_EQ(sscanf(read_back("seen.txt").c_str(), "%d %d %d", &status, &full, &cover), 3);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(full, c.fullScreen ? 1 : 0);
        EXPECT_EQ(cover, c.coverShown ? 1 : 0);
        // The comparison works both ways: the statistics must open standard error when asked for
        // and must not do so otherwise.
        EXPECT_EQ(seen.err.rfind("STATS: Beg[", 0) == 0, c.statsLine) << seen.err;
        if (c.statsLine) {
            EXPECT_NE(seen.err.find("] FPS["), std::string::npos) << seen.err;
        }
        EXPECT_EQ(read_file("setup.cfg"), setupBefore) << "the run's choices are not saved";
    }
}

TEST(ReaderStart, TheCommandLineAloneEndsWithItsStatus)
{
    // The expected texts are beginnings only, so the rest of the usage text or the version number
    // may change without touching this table.
    const struct {
        std::vector<std::string> words;
        int status;
        const char* out;      // the start of standard output
        const char* err;      // the start of standard error
    } cases[] = {
        {{"--help"}, 0, "usage: orvane [--fps N]", ""},
        {{"--version"}, 0, "orvane ", ""},
        {{"--bogus"}, 2, "", "orvane: unknown option '--bogus'; usage: orvane"},
        {{"/no/such/issue"}, 66, "", "orvane: no issue at /no/such/issue\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        TempDir dir;
        Seen seen = run_reader([&] {
            // The status becomes the child's exit code, which run_reader hands back as
            // seen.status.
            int status = run_orvane(c.words);
            fflush(stdout);
            fflush(stderr);
            exit(status);
        });
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.out.rfind(c.out, 0), 0u) << seen.out;
        EXPECT_EQ(seen.err.rfind(c.err, 0), 0u) << seen.err;
        // The first newline has to be the last character, or there must be no text at all. A
        // second line would put the first newline earlier and fail.
        EXPECT_EQ(seen.err.find('\n'), seen.err.empty() ? std::string::npos : seen.err.size() - 1)
            << "at most one line";
    }
}

TEST(ReaderStart, AMissingArchiveNamesTheFolderItLookedIn)
{
    TempDir dir;
    // The folder exists but stays empty, so the start fails for want of an archive and not for
    // want of the folder.
    std::string issue = dir.path() + "/issue";
    ASSERT_EQ(mkdir(issue.c_str(), 0755), 0);
    // The third case names the archive file itself; the message must still give the folder around
    // it.
    const struct {
        std::string argument;   // empty: started inside the folder
        std::string folder;
    } cases[] = {
        {"", dir.path()},
        {issue, issue},
        {issue + "/data.rs", issue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        Seen seen = run_reader([&] {
            int status = run_orvane(c.argument.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.argument});
            fflush(stdout);
            fflush(stderr);
            exit(status);
        });
        // The status of a missing issue folder: one status for "no issue here".
        EXPECT_EQ(seen.status, 66);
        EXPECT_EQ(seen.out, "") << "nothing is started";
        // Compared in full, so any further line on standard error fails too.
        EXPECT_EQ(seen.err, "orvane: no data.rs in " + c.folder + " (and no DATA folder there)\n");
    }
}

// SDL_GetError returns a pointer to text that the caller does not free, so the replacement needs a
// buffer that outlives the call.
char fakeError[64];
char* fake_error() { return fakeError; }
int failing_init(Uint32) { return -1; }
decltype(&SDL_SetVideoMode) dialogMode;
// The launcher's window opens; the reader's 640×480 one does not.
SDL_Surface* failing_mode(int w, int h, int bpp, Uint32 flags)
{
    // The limit is exclusive: a width of 639 goes to the real function, 640 gets null. dialogMode
    // must be filled before this function is installed.
    return w < 640 ? dialogMode(w, h, bpp, flags) : nullptr;
}

// Two outputs are checked, the fatal text on standard output and SDL's own reason on standard
// error.
TEST(ReaderStart, AFailedSdlStartSaysWhy)
{
    // The issue's first files load while the window opens: a broken font
    // list never comes before the window's own stop.
    const struct {
        bool initFails;
        bool fontsBroken;
        const char* fatal;
    } cases[] = {
        {true, false, ": SDL: Cannot init ! "},
        {false, false, ": SDL: Cannot set video ! "},
        {false, true, ": SDL: Cannot set video ! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fatal) + (c.fontsBroken ? ", fonts broken" : ""));
        TempDir dir;
        write_small_issue();
        write_setup(kWindowSetup);
        if (c.fontsBroken)
            write_text("fonts.txt", "\n");
        Seen seen = run_reader([&] {
            hook_sdl(nullptr, nullptr);
            snprintf(fakeError, sizeof fakeError, "%s",
                     c.initFails ? "no video device" : "mode not available");
            sdl().SDL_GetError = fake_error;
            // Only one step is made to fail. In the other branch the real mode function is stored
            // first and replaced second, in that order.
            if (c.initFails)
                sdl().SDL_Init = failing_init;
            else
                dialogMode = sdl().SDL_SetVideoMode, sdl().SDL_SetVideoMode = failing_mode;
            run_orvane();
            // Reached only if run_orvane returns instead of stopping; the 9 then fails the check
            // for status 1.
            exit(9);
        });
        EXPECT_EQ(seen.status, 1);
        EXPECT_NE(seen.out.find(c.fatal), std::string::npos) << seen.out;
        // A complaint about the fonts would mean that the broken list was reported ahead of the
        // window's failure.
        EXPECT_EQ(seen.out.find("TTF"), std::string::npos) << seen.out;
        EXPECT_EQ(seen.err, std::string("SDL: ") +
                                (c.initFails ? "no video device" : "mode not available") + "\n");
    }
}

// The dialogs open their own video: the driver asked for is seen there.
int recording_init_subsystem(Uint32)
{
    // Read at the moment video is started, so it shows what the program has put into the
    // environment by then. Returning -1 afterwards keeps a real display from being opened.
    const char* driver = getenv("SDL_VIDEODRIVER");
    FILE* f = fopen("driver.txt", "w");
    fprintf(f, "%s", driver ? driver : "<unset>");
    fclose(f);
    return -1;
}

SDL_Surface* no_mode(int, int, int, Uint32) { return nullptr; }

TEST(ReaderStart, OnADesktopTheX11DriverIsAskedFor)
{
    // A driver that is already set wins over the choice of x11, and an empty DISPLAY counts as
    // none. "<unset>" means that the variable was left alone.
    const struct {
        const char* display;   // null: unset
        const char* driver;
        const char* asked;
    } cases[] = {
        {":7", nullptr, "x11"},
        {":7", "dummy", "dummy"},
        {nullptr, nullptr, "<unset>"},
        {"", nullptr, "<unset>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "<no DISPLAY>") + " " +
                     (c.driver ? c.driver : "<no driver>"));
        TempDir dir;
        write_small_issue();
        Seen seen = run_reader([&] {
            // The changes are made inside the child, so neither the test program nor the next case
            // sees them.
            c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
            c.driver ? setenv("SDL_VIDEODRIVER", c.driver, 1) : unsetenv("SDL_VIDEODRIVER");
            sdl().SDL_InitSubSystem = recording_init_subsystem;
            sdl().SDL_SetVideoMode = no_mode;   // SDL would start video itself
            run_orvane();
            exit(9);
        });
        EXPECT_EQ(read_back("driver.txt"), c.asked) << seen.out << seen.err;
    }
}

TEST(ReaderStart, ASignalWhileTheLauncherWaitsEndsTheProgramByIt)
{
    for (int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        TempDir dir;
        write_small_issue();
        // Text still in the buffer would be copied by fork and could be written twice.
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("stdout.txt", "w", stdout))
                _exit(4);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            // If the signal were ignored, the child would end by SIGALRM after 30 seconds; waitpid
            // then returns and the comparison of signal numbers fails instead of the test hanging.
            alarm(30);
            run_orvane();
            // A launcher that returns gives a normal exit with 9, which the WIFSIGNALED check
            // reports.
            _exit(9);
        }
        // The launcher waits for a key that never comes.
        usleep(700 * 1000);
        kill(pid, number);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), number);
        // ls exits with 2 when nothing matches, and system returns the wait status, 2 * 256 = 512.
        // A leftover file would make ls succeed and give 0.
        EXPECT_EQ(system("ls tmp_* >/dev/null 2>&1"), 512) << "no temporary file left";
    }
}

}  // namespace
