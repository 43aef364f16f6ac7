/*
 * Builds small data.rs archives in memory, writes them to a fresh directory for each test, and
 * checks look-up, walking, extraction and the fatal stops on damaged data. No test opens the
 * archive itself: the first resource call reads data.rs, so the file must be written before it.
 * Locking an archived name extracts it to a numbered file in a private folder, unlocking removes
 * that file, and resource_close removes the folder. The counter behind the numbers lives as long
 * as the process, so tests that depend on exact names or on a stop run in a child or trap the
 * stop.
 */
#include "support/archive.h"
#include "support/child.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/reader_dir.h"

#include <gtest/gtest.h>

#include "base/misc.h"
#include "fsys/ownfile.h"

#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

using namespace support;

namespace {

// Shows that look-ups and plain fallbacks agree on what counts as the same name. The archive holds
// a duplicate, a compressed entry, a nameless one and an empty one; a plain index.art beside it
// reveals when a request missed the archive.
TEST(Archive, LookupsResolveNames)
{
    ReaderDir dir;
    put_file("data.rs",
               archive_stored("DATA/arts/index.art", "first") +
               archive_compressed("DATA/msx/list.txt", "compressed text, compressed text") +
               archive_stored("DATA/arts/index.art", "second") +
               archive_stored("", "nameless") +
               archive_stored("DATA/empty.txt", ""));
    put_file("index.art", "plain");
    put_file("absent.txt", "plain absent");
    struct Case { const char* request; std::string expected; };
    const Case cases[] = {
        {"DATA/arts/index.art", "second"},                 // the later entry wins
        {"data\\ARTS\\Index.ART", "second"},               // backslashes, any case
        {"DATA/msx/list.txt", "compressed text, compressed text"},
        {"DATA/empty.txt", ""},
        {"./DATA/arts/index.art", "plain"},                // no normalisation: falls back
        {"DATA//arts/index.art", "plain"},
        {"DATA/other/absent.txt", "plain absent"},
        {"", "<missing>"},                                 // empty names never match
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_locked(c.request), c.expected) << c.request;
    // read_locked has to unlock what it locks, so no extraction may remain after the loop.
    EXPECT_TRUE(files_with_prefix(ownfile_private_dir(), "tmp_").empty());
}

// Thousands of names, some given twice in other spellings: each look-up finds
// its own entry, the later spelling wins, near misses find nothing.
TEST(Archive, LargeDirectoryFindsEveryName)
{
    ReaderDir dir;
    std::string archive;
    const int count = 5000;
    for (int i = 0; i < count; i++)
        archive += archive_stored("DATA/arts/a" + std::to_string(i) + ".art", std::to_string(i));
    // Every seventh name is added again with backslashes and other case. Only the stored spelling
    // shows which copy a look-up found, so these must come after the first set.
    for (int i = 0; i < count; i += 7)
        archive += archive_stored("data\\ARTS\\A" + std::to_string(i) + ".ART", "again " + std::to_string(i));
    put_file("data.rs", archive);
    // Failures are counted, not reported singly: the loop makes 15000 checks, and a broken index
    // would flood the output.
    int wrong = 0;
    for (int i = 0; i < count; i++) {
        const ResourceEntry* e = resource_find(("Data/Arts/a" + std::to_string(i) + ".art").c_str());
        // For i = 14 the remainder is 0 and the later "data\ARTS\A14.ART" is expected; for i = 15
        // it is the only copy, "DATA/arts/a15.art".
        std::string expected = (i % 7 ? "DATA/arts/a" : "data\\ARTS\\A") + std::to_string(i) + (i % 7 ? ".art" : ".ART");
        // The null test comes first, so a missing entry counts as wrong without its name being
        // read.
        wrong += !e || e->name != expected;
        // Near misses: one character short here, one blank too many below. Either would match if
        // only a prefix were compared.
        wrong += resource_find(("DATA/arts/a" + std::to_string(i) + ".ar").c_str()) != nullptr;
        wrong += resource_find(("DATA/arts/a" + std::to_string(i) + ".art ").c_str()) != nullptr;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(read_locked("DATA/arts/a14.art"), "again 14");
    // Indices run from 0 to 4999, so this is the first name past the end.
    EXPECT_EQ(resource_find("DATA/arts/a5000.art"), nullptr);
}

// A name the archive lacks is locked as the plain file after the last separator. The caller may
// write to it through the lock, and unlocking must keep it because temporary is 0.
TEST(Archive, PlainFallbackKeepsTheFile)
{
    ReaderDir dir;
    put_file("data.rs", "");       // an empty archive is valid
    struct Case { const char* request; const char* path; };
    const Case cases[] = {
        {"DATA/configs/setup.cfg", "setup.cfg"},
        {"DATA\\search\\search_3.art", "search_3.art"},
        {"plain.txt", "plain.txt"},
    };
    for (const Case& c : cases) {
        ResourceLock* lock = resource_lock(c.request);
        EXPECT_STREQ(lock->path, c.path);
        EXPECT_EQ(lock->temporary, 0);
        FILE* f = fopen(lock->path, "wb");
        ASSERT_NE(f, nullptr);
        fputs("written", f);
        fclose(f);
        resource_unlock(c.path);
        EXPECT_EQ(read_text(c.path, "<missing>"), "written") << c.request;
    }
}

// Fresh counter: runs in its own process (the death-test child re-runs just
// this test).
void check_temporary_names()
{
    // Numbering follows the order of the locks below, not the order of the entries in this
    // archive.
    put_file("data.rs", archive_stored("DATA/arts/index.art", "art") + archive_stored("DATA/msx/beg.xm", "xm") +
                              archive_stored("DATA/noext", "n") + archive_stored("DATA/v1.0/readme", "r") +
                              archive_stored("DATA\\v1.0\\notes", "r2"));
    struct Case { const char* request; const char* name; };
    // The suffix is what follows the last dot, dot included. In "DATA/v1.0/readme" that would be
    // ".0/readme", which would lead into a folder that does not exist, so the name is plain
    // "tmp_4"; a backslash counts as a separator too.
    const Case cases[] = {
        {"DATA/arts/index.art", "tmp_0.art"},
        {"DATA/arts/index.art", "tmp_1.art"},      // every lock extracts anew
        {"DATA/msx/beg.xm", "tmp_2.xm"},
        {"DATA/noext", "tmp_3"},
        {"DATA/v1.0/readme", "tmp_4"},             // a "suffix" with a separator is dropped
        {"DATA\\v1.0\\notes", "tmp_5"},
    };
    std::vector<ResourceLock*> held;
    // Failures are counted because this runs in a death-test child, which reports back through its
    // exit status.
    int bad = 0;
    std::string folder;
    for (const Case& c : cases) {
        ResourceLock* lock = resource_lock(c.request);
        folder = ownfile_private_dir();
        std::string expected = folder + "/" + c.name;
        if (lock->path != expected || lock->temporary != 1 || !file_exists(expected)) {
            fprintf(stderr, "%s -> %s\n", c.request, lock->path);
            bad++;
        }
        held.push_back(lock);
    }
    // Unlocking tmp_0.art leaves tmp_1.art.
    resource_unlock((folder + "/tmp_0.art").c_str());
    bad += file_exists(folder + "/tmp_0.art") || !file_exists(folder + "/tmp_1.art");
    // The path is a newly built string, so locks are matched by its text. The line after makes
    // sure that the repeated unlock did not take another lock's file.
    resource_unlock((folder + "/tmp_0.art").c_str());   // the second unlock only warns
    bad += read_text(folder + "/tmp_1.art", "<missing>") != "art";
    // The private folder is 0700, and closing removes it with what it holds.
    struct stat info;
    // The mask drops the file type bits that stat returns along with the permissions.
    bad += stat(folder.c_str(), &info) != 0 || (info.st_mode & 0777) != 0700;
    resource_close();
    // tmp_1.art to tmp_5 are still locked here; closing must not wait for their unlocks.
    bad += file_exists(folder);
    // Reopening continues the numbering.
    const char* path = resource_lock("DATA/msx/beg.xm")->path;
    // The locks above used 0 to 5. Neither unlocking tmp_0.art nor closing gives a number back, so
    // the next is 6.
    bad += strcmp(strrchr(path, '/'), "/tmp_6.xm") != 0;
    resource_close();
    // exit skips this child's ReaderDir destructor: clear its directory here.
    char* cwd = getcwd(nullptr, 0);
    // The prefix is 17 characters long and must match before anything is deleted, so an unexpected
    // working directory is left alone. The chdir comes first so that the process does not stand in
    // the folder it removes.
    if (cwd && !strncmp(cwd, "/tmp/orvane_fsys_", 17) && chdir("/") == 0)
        bad += system(("rm -rf '" + std::string(cwd) + "'").c_str()) != 0;
    free(cwd);
    // 3 differs from the status 1 of a fatal stop, so a failed check can be told from a stop.
    exit(bad ? 3 : 0);
}

TEST(Archive, TemporaryNamesCountFromZero)
{
    // This style starts the test program anew for the child instead of only forking, which gives a
    // counter at zero even after other tests have extracted files. It must be set before
    // EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ReaderDir dir;
    EXPECT_EXIT(check_temporary_names(), testing::ExitedWithCode(0), "");
}

TEST(Archive, WalkAndExtractFollowFileOrder)
{
    ReaderDir dir;
    // The 269 trailing bytes are one short of a header, so the walk ends quietly after three
    // entries.
    put_file("data.rs", archive_stored("B/two", "2") + archive_compressed("A/one", "1111111111") +
                              archive_stored("B/two", "22") + std::string(269, 'x'));  // partial header
    std::vector<std::string> seen;
    // The lambda captures nothing, as it must to convert to a plain function pointer; the list
    // travels through context.
    resource_walk([](const ResourceEntry* e, void* context) {
        auto* seen = (std::vector<std::string>*)context;
        seen->push_back(std::string(e->name) + " " + std::to_string(e->storedSize) + " " +
                        std::to_string(e->fileSize) + " " + std::to_string(e->compressed) + " " +
                        std::to_string(e->dataOffset));
    }, &seen);
    // Each entry is a 270-byte header followed by its data. The first data starts at 270 and is 1
    // byte long, so the second starts at 270 + 1 + 270 = 541. The third follows the coded size,
    // not the 10 decoded bytes.
    const int second = 270 + 1 + 270, third = second + (int)archive_huff("1111111111").size() + 270;
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "B/two 1 1 0 270",
                        "A/one " + std::to_string(archive_huff("1111111111").size()) + " 10 1 " + std::to_string(second),
                        "B/two 2 2 0 " + std::to_string(third)}));
    // The walk lists both copies of "B/two", but a look-up gives the later one, as its offset
    // shows.
    const ResourceEntry* found = resource_find("b\\TWO");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->dataOffset, third);
    resource_extract(resource_find("A/one"), "out.bin");
    EXPECT_EQ(read_text("out.bin", "<missing>"), "1111111111");
    EXPECT_EQ(resource_find("C/none"), nullptr);
}

TEST(Archive, LargeStoredEntryCopiesInChunks)
{
    ReaderDir dir;
    std::string big;
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, zero bytes
    // included, so code that treats the data as text would fail.
    for (int i = 0; i < 5000; i++)
        big += (char)(i * 7);
    put_file("data.rs", archive_stored("DATA/big.bin", big) + archive_compressed("DATA/big.huf", big));
    // EXPECT_TRUE keeps a failure from printing 5000 bytes of binary data.
    EXPECT_TRUE(read_locked("DATA/big.bin") == big);
    EXPECT_TRUE(read_locked("DATA/big.huf") == big);
}

// Names an extraction once used in the issue folder, planted there as links:
// extractions go to the private folder, and nothing is written through them.
TEST(Archive, PlantedTemporaryNamesAreLeftAlone)
{
    ReaderDir dir;
    put_file("data.rs", archive_stored("DATA/fonts/face.ttf", "font bytes") + archive_stored("DATA/a.art", "art"));
    mkdir("victim", 0755);
    put_file("victim/owned.txt", "owned");
    for (const char* name : {"tmp_0.ttf", "tmp_1.art", "tmp_2.ttf", "tmp_3.art"})
        ASSERT_EQ(symlink("victim/owned.txt", name), 0);
    // Two rounds make four extractions whose suffixes follow the order of the planted links: ttf,
    // art, ttf, art.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(read_locked("DATA/fonts/face.ttf"), "font bytes");
        EXPECT_EQ(read_locked("DATA/a.art"), "art");
    }
    resource_close();
    EXPECT_EQ(read_text("victim/owned.txt", "<missing>"), "owned");
    for (const char* name : {"tmp_0.ttf", "tmp_1.art", "tmp_2.ttf", "tmp_3.art"}) {
        // readlink adds no terminator. The zeroed buffer and the byte held back from its size keep
        // target a valid string.
        char target[64] = "";
        EXPECT_GT(readlink(name, target, sizeof target - 1), 0) << name << " was removed";
        EXPECT_STREQ(target, "victim/owned.txt") << name;
    }
}

// A fatal stop: exact text, failure status, and no temporary file left.
struct FatalCase {
    // Names the case in failure messages, since several cases share one message.
    const char* what;
    std::string archive;          // data.rs contents; "<none>" for no file
    const char* message;
    // Runs in the child. The table's lambdas capture nothing, so they convert to this pointer.
    void (*act)();
};

// The good entry is locked first, so an extraction already exists when a damaged DATA/a.art stops
// the program, and the cleanup has something to remove. DATA/b.art is reached only if that stop
// fails to come.
void lock_all()
{
    for (const char* name : {"DATA/ok.txt", "DATA/a.art", "DATA/b.art"})
        resource_lock(name);
}

// A coded stream without its last 3 bytes. The text has 37 characters, the size that the
// "truncated stream" header promises, so decoding runs out before it is complete.
std::string damaged_code()
{
    std::string code = archive_huff("a longer text with some letters in it");
    return code.substr(0, code.size() - 3);
}

TEST(Archive, FatalStops)
{
    const std::string ok = archive_stored("DATA/ok.txt", "fine");
    std::string longName(1024, 'n');
    // The stages of reading fail in order. Headers are checked on opening: a stored size of -270
    // would cancel the header's own 270 bytes and lead back to the same header. The size limit
    // comes before the data is read, so (256 << 20) + 1 stops as "HUFF broken !" although the data
    // is missing too, while exactly 256 << 20 passes and ends in "Read error !". Decoding comes
    // last: "abc" yields 3 bytes, so promised sizes of 4 and 2 both stop.
    const FatalCase cases[] = {
        {"no data.rs", "<none>", "Cannot open resource file !", lock_all},
        {"wrong magic", ok + archive_header("DATA/a.art", 0, 0, 0, 1639), "Broken resource file !", lock_all},
        {"negative stored size", ok + archive_header("DATA/a.art", -270, 0, 0), "Broken resource file !", lock_all},
        {"unterminated name", ok + archive_header(std::string(257, 'x'), 0, 0, 0), "Broken resource file !", lock_all},
        {"stored data cut short", ok + archive_header("DATA/a.art", 100, 100, 0) + "short", "Read error !", lock_all},
        {"compressed data cut short", ok + archive_header("DATA/a.art", 2000, 10, 1) + archive_huff("0123456789"), "Read error !", lock_all},
        {"truncated stream", ok + archive_header("DATA/a.art", (int)damaged_code().size(), 37, 1) + damaged_code(),
         "HUFF broken !", lock_all},
        {"decodes short", ok + archive_header("DATA/a.art", (int)archive_huff("abc").size(), 4, 1) + archive_huff("abc"), "HUFF broken !", lock_all},
        {"decodes long", ok + archive_header("DATA/a.art", (int)archive_huff("abc").size(), 2, 1) + archive_huff("abc"), "HUFF broken !", lock_all},
        {"stream shorter than its table", ok + archive_header("DATA/a.art", 3, 0, 1) + "abc", "HUFF broken !", lock_all},
        // No entry may extract to more than 256 MiB, whatever its data.
        {"compressed file over 256 MiB", ok + archive_header("DATA/a.art", 40 << 20, (256 << 20) + 1, 1) + archive_huff("abc"),
         "HUFF broken !", lock_all},
        {"stored file over 256 MiB", ok + archive_header("DATA/a.art", (256 << 20) + 1, (256 << 20) + 1, 0) + "short",
         "HUFF broken !", lock_all},
        {"256 MiB is within the bound", ok + archive_header("DATA/a.art", 40 << 20, 256 << 20, 1) + archive_huff("abc"),
         "Read error !", lock_all},
        {"unlock after close", ok, "Resource closed !", [] { resource_lock("DATA/ok.txt"); resource_close(); resource_unlock("tmp_0.txt"); }},
        {"name over 1023 characters", ok, "Internal error !", [] { resource_lock("DATA/ok.txt"); resource_lock(std::string(1024, 'n').c_str()); }},
        {"path over 259 characters", ok, "Internal error !", [] { resource_lock(("DATA/" + std::string(260, 'p')).c_str()); }},
        // The private folder, "/tmp_0" and a 255-character suffix: over 259.
        {"temporary path over 259 characters", archive_stored("x." + std::string(254, 'e'), ""), "Internal error !",
         [] { resource_lock(("x." + std::string(254, 'e')).c_str()); }},
        {"temporary file cannot be made", ok, "Cannot save temporary file !", [] {
             // The counter is inherited from this process: find the next name.
             int next = 0;
             // Scanning stops at the dot, so "/tmp_7.txt" gives 7.
             sscanf(strrchr(resource_lock("DATA/ok.txt")->path, '/'), "/tmp_%i", &next);
             // A folder under the next number blocks the file: after tmp_7.txt, the next lock
             // needs tmp_8.txt and cannot create it.
             mkdir((std::string(ownfile_private_dir()) + "/tmp_" + std::to_string(next + 1) + ".txt").c_str(), 0700);
             resource_lock("DATA/ok.txt");
         }},
    };
    for (const FatalCase& c : cases) {
        ReaderDir dir;
        if (c.archive != "<none>")
            put_file("data.rs", c.archive);
        // The stop ends the child, not this process, so the loop can go on to check what was left
        // on disk.
        ChildResult child = run_child(c.act);
        EXPECT_EQ(fatal_without_line(child.out), fatal_stop_text("mx_fsys", c.message)) << c.what;
        EXPECT_EQ(child.status, 1) << c.what;
        // A stop removes the private folder with everything in it.
        EXPECT_TRUE(dir.private_folders().empty()) << c.what;
        EXPECT_TRUE(files_with_prefix(".", "tmp_").empty()) << c.what;
    }
}

using TrappedStop = support::FatalStop;

// "HUFF broken !" alone does not say which file: the second line does.
TEST(Archive, HuffStopNamesTheEntry)
{
    const std::string ok = archive_stored("DATA/ok.txt", "fine");
    struct Case { const char* what; std::string archive; const char* reason; };
    // Two entries declare 3 stored bytes or none at all, yet must be told apart by reason: the
    // first fails on its coded length, the second on the limit, which is tested before any data is
    // read.
    const Case cases[] = {
        {"over the limit", ok + archive_header("DATA/pics/bomb.png", 40 << 20, (256 << 20) + 1, 1) + archive_huff("abc"),
         "over the limit of 256 MiB for one file"},
        {"stored over the limit", ok + archive_header("DATA/pics/bomb.png", (256 << 20) + 1, (256 << 20) + 1, 0),
         "over the limit of 256 MiB for one file"},
        {"decodes short", ok + archive_header("DATA/pics/bomb.png", (int)archive_huff("abc").size(), 4, 1) + archive_huff("abc"),
         "its coded data does not decode to its size"},
        {"stream shorter than its table", ok + archive_header("DATA/pics/bomb.png", 3, 0, 1) + "abc",
         "its coded data is too short for its size"},
    };
    for (const Case& c : cases) {
        ReaderDir dir;
        put_file("data.rs", c.archive);
        // The request is spelled differently from the entry, so the subject checked below must
        // come from the archive's own name.
        std::string text = support::trapped_fatal_text([] { resource_lock("data\\pics\\BOMB.PNG"); });
        EXPECT_EQ(fatal_without_line(text), fatal_stop_text("mx_fsys", "HUFF broken !")) << c.what;
        EXPECT_EQ(std::string(fatal_subject()), std::string("DATA/pics/bomb.png: ") + c.reason) << c.what;
        // The trapped stop leaves this process running with the archive open. Closing lets the
        // next case read its own data.rs.
        resource_close();
    }
}

// Fuzzers and tests trap the stop: the extraction must leave nothing open.
TEST(Archive, TrappedStopLeaksNothing)
{
    ReaderDir dir;
    // The header promises 5 decoded bytes from 1030 stored ones. The stop has to come from
    // decoding, when the extraction is already under way.
    put_file("data.rs", archive_stored("DATA/ok.txt", "fine") + archive_header("DATA/a.art", 1030, 5, 1) + damaged_code());
    // The trap turns the stop into an exception that unwinds through the extraction, so whatever
    // that holds has to be released on the way.
    fatal_set_trap(support::throwing_trap);
    std::string text;
    try {
        resource_lock("DATA/a.art");
    } catch (const TrappedStop& stop) {
        text = stop.what();
    }
    // The trap is shared by the whole process. Left in place, it would throw in later tests.
    fatal_set_trap(nullptr);
    // If nothing was thrown, text is still empty and this fails, so a missing stop is noticed.
    EXPECT_EQ(fatal_without_line(text), fatal_stop_text("mx_fsys", "HUFF broken !"));
    // The archive stays usable after a trapped stop, without being reopened.
    EXPECT_EQ(read_locked("DATA/ok.txt"), "fine");
    resource_close();
    EXPECT_TRUE(dir.private_folders().empty());
}

// A forked child (magtool runs its checks so) extracts into a folder of its
// own and, closing, leaves the parent's extractions alone.
TEST(Archive, ForkedChildKeepsToItsOwnExtractions)
{
    ReaderDir dir;
    put_file("data.rs", archive_stored("DATA/fonts/face.ttf", "face") + archive_stored("DATA/arts/a.art", "text"));
    // Locked before the fork, so the child inherits an open archive and a private folder that
    // already holds a file.
    ResourceLock* held = resource_lock("DATA/fonts/face.ttf");
    // Copied because the path is still needed after the unlock at the end.
    std::string parentPath = held->path;
    std::string parentFolder = ownfile_private_dir();
    pid_t child = fork();
    if (child == 0) {
        ResourceLock* own = resource_lock("DATA/arts/a.art");
        std::string ownPath = own->path;
        // The slash is part of the comparison, so a folder whose name merely begins like the
        // parent's is not mistaken for it.
        int apart = ownPath.compare(0, parentFolder.size() + 1, parentFolder + "/") != 0;
        resource_close();
        // _exit skips the destructors and exit handlers, which would otherwise clean up things
        // that belong to the parent. The status is 0 only if the child's file lay elsewhere, the
        // parent's survived the close and the child's own is gone.
        _exit(apart && file_exists(parentPath) && !file_exists(ownPath) ? 0 : 1);
    }
    // With -1 kept after a failed fork or wait, WIFEXITED is false and the check fails.
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_text(parentPath, "<missing>"), "face");
    // The parent's lock must still work after the child has closed its copy of the archive.
    resource_unlock(parentPath.c_str());
    EXPECT_FALSE(file_exists(parentPath));
    resource_close();
}

}  // namespace
