// The reader's own files: atomic writes that never follow a link, the state
// folder of a read-only issue, and the private folder of extractions with
// the removal of those left by killed runs.
#include "support/archive.h"
#include "support/child.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/reader_dir.h"
#include "support/tool.h"

#include <gtest/gtest.h>
#include "fsys/ownfile.h"
#include "support/mounts.h"

#include <signal.h>
#include <sys/resource.h>

#include <regex>
#include <sstream>

using namespace support;

namespace {

bool is_regular(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// What stands at the name before the write.
enum Planted { NOTHING, OLD_FILE, LINK_TO_VICTIM, DANGLING_LINK, LINK_TO_FOLDER, FOLDER };

TEST(OwnFile, WritesReplaceWhatStandsAtTheName)
{
    struct Case { Planted planted; int written; };
    const Case cases[] = {
        {NOTHING, 1}, {OLD_FILE, 1}, {LINK_TO_VICTIM, 1}, {DANGLING_LINK, 1}, {LINK_TO_FOLDER, 1}, {FOLDER, 0},
    };
    for (const Case& c : cases) {
        ReaderDir dir;
        put_file("data.rs", "");
        mkdir("elsewhere", 0755);
        put_file("elsewhere/victim.txt", "victim");
        switch (c.planted) {
        case NOTHING: break;
        case OLD_FILE: put_file("fil_0.txt", "old"); break;
        case LINK_TO_VICTIM: ASSERT_EQ(symlink("elsewhere/victim.txt", "fil_0.txt"), 0); break;
        case DANGLING_LINK: ASSERT_EQ(symlink("elsewhere/created.txt", "fil_0.txt"), 0); break;
        case LINK_TO_FOLDER: ASSERT_EQ(symlink("elsewhere", "fil_0.txt"), 0); break;
        case FOLDER: mkdir("fil_0.txt", 0755); break;
        }
        resource_open();
        EXPECT_STREQ(ownfile_path("DATA/saved/fil_0.txt"), "fil_0.txt");
        EXPECT_EQ(ownfile_write("DATA/saved/fil_0.txt", "new text", 8), c.written) << c.planted;
        if (c.written) {
            EXPECT_TRUE(is_regular("fil_0.txt") && read_text("fil_0.txt", "<missing>") == "new text") << c.planted;
        }
        EXPECT_EQ(read_text("elsewhere/victim.txt", "<missing>"), "victim") << c.planted;
        EXPECT_FALSE(file_exists("elsewhere/created.txt")) << c.planted;
        EXPECT_EQ(files_with_prefix("elsewhere", "").size(), 3u) << c.planted;   // ".", ".." and the victim
        EXPECT_TRUE(files_with_prefix(".", ".fil_0").empty()) << c.planted;      // no half-written file
    }
}

// A write that fails part way (the file size limit stands in for a full
// disk) leaves the old file whole and nothing beside it.
TEST(OwnFile, FailedWriteKeepsTheOldFile)
{
    ReaderDir dir;
    put_file("data.rs", "");
    put_file("setup.cfg", "old settings");
    ChildResult child = run_child([] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        resource_open();
        std::string big(4096, 'x');
        printf("%d", ownfile_write("setup.cfg", big.data(), big.size()));
        exit(0);
    });
    EXPECT_EQ(child.out, "0");
    EXPECT_EQ(read_text("setup.cfg", "<missing>"), "old settings");
    EXPECT_TRUE(files_with_prefix(".", ".setup").empty());
}

// Run in a child: the folder is made read-only for it alone.
struct ReadOnlyRun {
    std::string out;      // what the body printed
    std::string errors;   // its standard error
};

// The issue is "issue" in the working directory.
template <class Body>
ReadOnlyRun in_read_only_issue(const std::string& stateHome, Body body)
{
    ReadOnlyRun run;
    ChildResult child = run_child([&] {
        if (!freopen("stderr.txt", "w", stderr) || !support::make_read_only("issue"))
            exit(2);
        setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
        resource_open_issue("issue", RESOURCE_PACKED_FIRST);
        body();
        exit(0);
    });
    support::make_writable_again("issue");
    run.out = child.out;
    run.errors = read_text("stderr.txt", "<missing>");
    EXPECT_NE(child.status, 2) << "the folder could not be made read-only";
    return run;
}

TEST(OwnFile, ReadOnlyIssueWritesToItsStateFolder)
{
    if (!support::read_only_possible())
        GTEST_SKIP() << "no way to make a folder read-only here";
    ReaderDir dir;
    mkdir("issue", 0755);
    put_file("issue/data.rs", archive_stored("DATA/arts/a.art", "article"));
    put_file("issue/search_0.art", "shipped with the issue");
    ReadOnlyRun run = in_read_only_issue(dir.file("state"), [] {
        printf("%s\n", ownfile_path("DATA/configs/setup.cfg"));
        printf("%d\n", ownfile_write("DATA/configs/setup.cfg", "settings", 8));
        printf("%s\n", resource_lock("DATA/configs/setup.cfg")->path);   // the own copy is found
        printf("%s\n", resource_lock("DATA/search/search_0.art")->path); // a shipped one still is
        printf("%s\n", read_text(resource_lock("DATA/arts/a.art")->path, "<missing>").c_str());
        ownfile_path("again");
    });
    std::smatch m;
    std::string state = dir.file("state") + "/orvane/issue-[0-9a-f]{8}";
    ASSERT_TRUE(std::regex_match(run.out, m, std::regex("(" + state + ")/setup.cfg\n1\n" + state +
                                                        "/setup.cfg\nissue/search_0.art\narticle\n")))
        << run.out;
    std::string folder = m[1];
    EXPECT_EQ(read_text(folder + "/setup.cfg", "<missing>"), "settings");
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Said once, naming the folder.
    EXPECT_EQ(run.errors,
              "orvane: the issue folder is read-only; settings, search results and exports go to " + folder + "\n");
    EXPECT_FALSE(file_exists("issue/setup.cfg"));

    // The same folder again next time; a folder of the same name elsewhere
    // gets its own.
    auto print_path = [] { printf("%s", ownfile_path("setup.cfg")); };
    EXPECT_EQ(in_read_only_issue(dir.file("state"), print_path).out, folder + "/setup.cfg");
    ReaderDir other;
    mkdir("issue", 0755);
    put_file("issue/data.rs", "");
    std::string elsewhere = in_read_only_issue(dir.file("state"), print_path).out;
    EXPECT_TRUE(std::regex_match(elsewhere, std::regex(state + "/setup.cfg"))) << elsewhere;
    EXPECT_NE(elsewhere, folder + "/setup.cfg");
}

// The state folder is ours alone: a link planted at its name (or at the
// orvane folder above it) is replaced, never followed; anything else standing
// there, or a folder of another user, leaves the issue with nowhere to write.
TEST(OwnFile, StateFolderIsNeverAPlantedLink)
{
    if (!support::read_only_possible())
        GTEST_SKIP() << "no way to make a folder read-only here";
    ReaderDir dir;
    mkdir("issue", 0755);
    put_file("issue/data.rs", "");
    auto write_settings = [] {
        printf("%d %d %s", ownfile_write("setup.cfg", "settings", 8), ownfile_writable(), ownfile_path("setup.cfg"));
    };
    // Where the folder goes, from a first run.
    std::string first = in_read_only_issue(dir.file("state"), write_settings).out;
    ASSERT_EQ(first.compare(0, 4, "1 1 "), 0) << first;
    const std::string folder = first.substr(4, first.rfind('/') - 4);
    enum Planted { LINK_AT_FOLDER, LINK_AT_ORVANE, FILE_AT_FOLDER, FOLDER_OF_ANOTHER, OPEN_FOLDER };
    struct Case { const char* what; Planted planted; bool written; };
    const Case cases[] = {
        {"a link at the state folder", LINK_AT_FOLDER, true},
        {"a link at the orvane folder", LINK_AT_ORVANE, true},
        {"a file at the state folder", FILE_AT_FOLDER, false},
        {"a folder of another user", FOLDER_OF_ANOTHER, false},
        {"a folder open to everyone", OPEN_FOLDER, true},
    };
    for (const Case& c : cases) {
        if (c.planted == FOLDER_OF_ANOTHER && geteuid() != 0)
            continue;   // only root can give a folder away
        shell_status("rm -rf state elsewhere");
        mkdir("elsewhere", 0755);
        mkdir("state", 0755);
        mkdir("state/orvane", 0700);
        switch (c.planted) {
        case LINK_AT_FOLDER: ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), folder.c_str()), 0); break;
        case LINK_AT_ORVANE:
            rmdir("state/orvane");
            ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), "state/orvane"), 0);
            break;
        case FILE_AT_FOLDER: put_file(folder, "a file"); break;
        case FOLDER_OF_ANOTHER:
            mkdir(folder.c_str(), 0777);
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
            break;
        case OPEN_FOLDER: mkdir(folder.c_str(), 0777); chmod(folder.c_str(), 0777); break;
        }
        std::string out = in_read_only_issue(dir.file("state"), write_settings).out;
        EXPECT_EQ(files_with_prefix("elsewhere", "").size(), 2u) << c.what;   // "." and ".." only
        struct stat info;
        if (c.written) {
            EXPECT_EQ(out, "1 1 " + folder + "/setup.cfg") << c.what;
            ASSERT_EQ(lstat(folder.c_str(), &info), 0) << c.what;
            EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.what;
            EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
            ASSERT_EQ(lstat("state/orvane", &info), 0) << c.what;
            EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.what;
            EXPECT_EQ(read_text(folder + "/setup.cfg", "<missing>"), "settings") << c.what;
        } else {
            EXPECT_EQ(out.compare(0, 4, "0 0 "), 0) << c.what << ": " << out;
            EXPECT_FALSE(file_exists(folder + "/setup.cfg")) << c.what;
        }
        EXPECT_FALSE(file_exists("issue/setup.cfg")) << c.what;
    }
}

// Where the private folder goes: the runtime folder, else TMPDIR, else /tmp,
// each only when it is an absolute, writable folder short enough to keep a
// lock's path within 259 characters.
TEST(OwnFile, PrivateFolderPlace)
{
    ReaderDir dir;
    put_file("data.rs", archive_stored("DATA/a.art", "a"));
    const std::string longFolder = dir.file(std::string(150, 'l'));
    mkdir(longFolder.c_str(), 0700);
    mkdir("xdg", 0700);
    mkdir("tmp", 0700);
    struct Case { const char* what; std::string runtime, tmp, expected; };
    const Case cases[] = {
        {"runtime folder first", dir.file("xdg"), dir.file("tmp"), dir.file("xdg")},
        {"no runtime folder", "", dir.file("tmp"), dir.file("tmp")},
        {"a missing runtime folder", dir.file("missing"), dir.file("tmp"), dir.file("tmp")},
        {"a relative TMPDIR", "", "tmp", "/tmp"},
        {"a TMPDIR too long for a lock's path", "", longFolder, "/tmp"},
    };
    for (const Case& c : cases) {
        support::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime.empty() ? nullptr : c.runtime.c_str());
        support::ScopedEnv tmp("TMPDIR", c.tmp.c_str());
        ResourceLock* lock = resource_lock("DATA/a.art");
        std::string folder = ownfile_private_dir();
        EXPECT_EQ(folder.substr(0, folder.rfind('/')), c.expected) << c.what;
        EXPECT_EQ(folder.substr(folder.rfind('/') + 1, 7), "orvane-") << c.what;
        EXPECT_EQ(std::string(lock->path).rfind(folder + "/tmp_", 0), 0u) << c.what;
        EXPECT_LE(strlen(lock->path), 259u) << c.what;
        EXPECT_EQ(read_text(lock->path, "<missing>"), "a") << c.what;
        resource_close();
        EXPECT_FALSE(file_exists(folder)) << c.what;
    }
}

// The process start time the kernel gives pid, as private folders are named.
std::string start_time_of(pid_t pid)
{
    std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat", "<missing>");
    size_t at = stat.rfind(')');
    if (at == std::string::npos)
        return "0";
    std::istringstream fields(stat.substr(at + 2));
    std::string field;
    for (int i = 0; i < 20; i++)
        fields >> field;
    return field;
}

TEST(OwnFile, StartRemovesPrivateFoldersOfDeadRunsOnly)
{
    ReaderDir dir;
    put_file("data.rs", archive_stored("DATA/a.txt", "a"));
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    pid_t alive = fork();
    if (alive == 0) {
        pause();
        _exit(0);
    }
    std::string aliveStart = start_time_of(alive);
    struct Case { std::string name; bool removed; };
    const Case cases[] = {
        {"orvane-" + std::to_string(dead) + "-12345-abcDEF", true},
        {"orvane-" + std::to_string(alive) + "-" + aliveStart + "-abcDEF", false},
        {"orvane-" + std::to_string(alive) + "-1" + aliveStart + "-abcDEF", true},   // its pid was taken again
        {"orvane-" + std::to_string(dead) + "-12345-toolong", false},               // not a name we make
        {"orvane-x-12345-abcDEF", false},
        {"orvane-sessions", false},
    };
    for (const Case& c : cases) {
        std::string folder = dir.runtime() + "/" + c.name;
        mkdir(folder.c_str(), 0700);
        put_file(folder + "/tmp_3.art", "left behind");
        mkdir((folder + "/inner").c_str(), 0700);
        symlink("../../../data.rs", (folder + "/inner/link").c_str());
    }
    ChildResult child = run_child([] {
        resource_open();
        resource_lock("DATA/a.txt");   // and the new run's own folder
        printf("%s", ownfile_private_dir());
        exit(0);
    });
    kill(alive, SIGKILL);
    waitpid(alive, nullptr, 0);
    for (const Case& c : cases)
        EXPECT_EQ(file_exists(dir.runtime() + "/" + c.name), !c.removed) << c.name;
    EXPECT_EQ(read_text("data.rs", "<missing>"), archive_stored("DATA/a.txt", "a"));   // links inside were not followed
    EXPECT_FALSE(file_exists(child.out)) << "the run's own folder is gone at its exit";
    EXPECT_EQ(child.out.rfind(dir.runtime() + "/orvane-" , 0), 0u) << child.out;
}

// A run killed outright cannot clean up: its folder, extraction inside,
// stays until the next start removes it.
TEST(OwnFile, NextStartRemovesTheFolderOfAKilledRun)
{
    ReaderDir dir;
    put_file("data.rs", archive_stored("DATA/a.art", "article"));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t killed = fork();
    if (killed == 0) {
        resource_lock("DATA/a.art");
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char x;
    ASSERT_EQ(read(ready[0], &x, 1), 1);
    close(ready[0]);
    close(ready[1]);
    kill(killed, SIGKILL);
    waitpid(killed, nullptr, 0);
    std::vector<std::string> left = dir.private_folders();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("orvane-" + std::to_string(killed) + "-", 0), 0u) << left[0];
    EXPECT_FALSE(files_with_prefix(dir.runtime() + "/" + left[0], "tmp_").empty());

    ChildResult next = run_child([] {
        resource_open();
        exit(0);
    });
    EXPECT_EQ(next.status, 0);
    EXPECT_TRUE(dir.private_folders().empty());
}

}  // namespace
