// SIGINT and SIGTERM remove the archive's temporary files before the
// process ends (by the signal itself, so a parent sees how it ended).
#include "app/main.h"

#include "fsys/mx_fsys.h"
#include "support/small_issue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace small_issue;

namespace {

TEST(Signals, TemporaryFilesGoBeforeTheProcessEnds)
{
    for (int number : {SIGINT, SIGTERM}) {
        TempDir dir;
        write_archive({{"DATA/arts/index.art", {'h', 'i', '\n'}}});
        mkdir("runtime", 0700);
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            setenv("TMPDIR", (dir.path() + "/runtime").c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");
            main_install_signal_handlers();
            ResourceLock* lock = resource_lock("DATA/arts/index.art");
            if (!lock->temporary || !file_exists(lock->path))
                _exit(10);
            raise(number);
            // The handler only notes the signal: the file is still there
            // until the loop or a presentation acts on it.
            if (!file_exists(lock->path))
                _exit(11);
            main_check_signal();
            _exit(12);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), number);
        // The private folder went with the file in it: runtime/ is empty.
        EXPECT_EQ(rmdir("runtime"), 0) << "the private folder is left";
    }
}

TEST(Signals, NothingPendingDoesNothing)
{
    main_check_signal();
    SUCCEED();
}

}  // namespace
