// SIGINT, SIGTERM and SIGHUP remove the archive's temporary files before the
// process ends (by the signal itself, so a parent sees how it ended), also
// when the reader is stuck where the loop does not look.
#include "app/main.h"

#include "fsys/mx_fsys.h"
#include "support/small_issue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace small_issue;

namespace {

// A reader child with its handlers and one extracted file in its private
// folder (below runtime/ of dir); then body(lock), which must not return.
template <class Body>
pid_t start_reader(const TempDir& dir, Body body)
{
    write_archive({{"DATA/arts/index.art", {'h', 'i', '\n'}}});
    mkdir("runtime", 0700);
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("TMPDIR", (dir.path() + "/runtime").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        main_install_signal_handlers();
        body(resource_lock("DATA/arts/index.art"));
        _exit(13);
    }
    return pid;
}

TEST(Signals, TemporaryFilesGoBeforeTheProcessEnds)
{
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        pid_t pid = start_reader(dir, [&](ResourceLock* lock) {
            if (!lock->temporary || !file_exists(lock->path))
                _exit(10);
            raise(number);
            // The handler only notes the signal: the file is still there
            // until the loop or a presentation acts on it.
            if (!file_exists(lock->path))
                _exit(11);
            main_check_signal();
            _exit(12);
        });
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), number);
        // The private folder went with the file in it: runtime/ is empty.
        EXPECT_EQ(rmdir("runtime"), 0) << "the private folder is left";
    }
}

// Blocked for good in open() of a FIFO that no one writes: the signal still
// ends the reader within two seconds, and its private folder goes.
TEST(Signals, EndTheReaderWhileItIsBlocked)
{
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        ASSERT_EQ(mkfifo("fifo", 0600), 0);
        pid_t pid = start_reader(dir, [](ResourceLock*) {
            int ready = open("ready", O_WRONLY | O_CREAT, 0600);
            close(ready);
            open("fifo", O_RDONLY);   // never returns: nobody opens the other end
            _exit(12);
        });
        while (!file_exists("ready"))
            usleep(1000);
        usleep(50000);   // into open()
        auto sent = std::chrono::steady_clock::now();
        kill(pid, number);
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - sent < std::chrono::seconds(5))
            usleep(10000);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "signal " << number << " did not end the blocked reader";
            continue;
        }
        EXPECT_LT(seconds, 2.0) << "signal " << number;
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), number);
        EXPECT_EQ(rmdir("runtime"), 0) << "the private folder is left after signal " << number;
    }
}

TEST(Signals, NothingPendingDoesNothing)
{
    main_check_signal();
    SUCCEED();
}

}  // namespace
