// resource_read: a name's file in memory with the bytes a lock extracts,
// the same stops on a damaged archive, no temporary file; and the rule every
// read of an issue file keeps (resource_read and resource_fopen alike): a
// link out of the issue is not followed, a FIFO, device, socket or folder is
// refused without blocking.
#include "support/archive.h"
#include "support/child.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/reader_dir.h"

#include <gtest/gtest.h>

#include "base/misc.h"
#include "fsys/ownfile.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace support;

namespace {

// The bytes resource_read gives, or "<refused: REASON>".
std::string read_in_memory(const char* name)
{
    ResourceData data;
    if (!resource_read(name, &data))
        return std::string("<refused: ") + resource_refusal() + ">";
    std::string bytes((const char*)data.bytes, (size_t)data.size);
    EXPECT_EQ(data.bytes[data.size], 0) << "a zero byte follows the bytes";
    resource_data_free(&data);
    return bytes;
}

// The bytes through a lock and resource_fopen, or "<refused: REASON>".
std::string read_through_lock(const char* name)
{
    ResourceLock* lock = resource_lock(name);
    std::string path = lock->path;
    FILE* file = resource_fopen(lock);
    std::string bytes = std::string("<refused: ") + resource_refusal() + ">";
    if (file) {
        bytes.clear();
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, n);
        fclose(file);
    }
    resource_unlock(path.c_str());
    return bytes;
}

TEST(ResourceRead, GivesWhatALockExtractsWithoutATemporaryFile)
{
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = (char)('a' + i % 26);
    ReaderDir dir;
    put_file("data.rs", archive_stored("DATA/arts/index.art", "first") +
                            archive_compressed("DATA/msx/list.txt", "compressed text, compressed text") +
                            archive_stored("DATA/arts/index.art", "second") + archive_stored("DATA/empty.txt", "") +
                            archive_compressed("DATA/pics/big.bmp", big));
    put_file("index.art", "plain");
    put_file("absent.txt", "plain absent");
    const char* const names[] = {"DATA/arts/index.art", "data\\ARTS\\Index.ART", "DATA/msx/list.txt", "DATA/empty.txt",
                                 "DATA/pics/big.bmp", "./DATA/arts/index.art", "DATA/other/absent.txt"};
    int extractedBefore = resource_extraction_count();
    for (const char* name : names) {
        std::string bytes = read_in_memory(name);
        EXPECT_EQ(resource_extraction_count(), extractedBefore) << name;
        EXPECT_EQ(bytes, read_locked(name)) << name;
        extractedBefore = resource_extraction_count();
    }
    EXPECT_EQ(read_in_memory("DATA/none.txt"), "<refused: missing>");
    EXPECT_EQ(read_in_memory(""), "<refused: missing>");
}

TEST(ResourceRead, TreeFilesAreReadWhole)
{
    ReaderDir dir;
    mkdir("DATA", 0755);
    mkdir("DATA/arts", 0755);
    put_file("DATA/arts/index.art", "tree");
    resource_open_issue(".", RESOURCE_TREE_FIRST);
    // Grown since the tree was listed: read as it is now.
    put_file("DATA/arts/index.art", std::string(10000, 'g'));
    int extractedBefore = resource_extraction_count();
    EXPECT_EQ(read_in_memory("data/ARTS/index.art"), std::string(10000, 'g'));
    EXPECT_EQ(resource_extraction_count(), extractedBefore);
}

// A damaged entry stops resource_read with the message its extraction gives.
TEST(ResourceRead, DamagedEntriesStopAsTheirExtraction)
{
    const std::string ok = archive_stored("DATA/ok.txt", "fine");
    std::string damaged = archive_huff("a longer text with some letters in it");
    damaged.resize(damaged.size() - 3);
    struct Case { const char* what; std::string archive; };
    const Case cases[] = {
        {"stored data cut short", ok + archive_header("DATA/a.art", 100, 100, 0) + "short"},
        {"compressed data cut short", ok + archive_header("DATA/a.art", 2000, 10, 1) + archive_huff("0123456789")},
        {"truncated stream", ok + archive_header("DATA/a.art", (int)damaged.size(), 37, 1) + damaged},
        {"decodes short", ok + archive_header("DATA/a.art", (int)archive_huff("abc").size(), 4, 1) + archive_huff("abc")},
        {"decodes long", ok + archive_header("DATA/a.art", (int)archive_huff("abc").size(), 2, 1) + archive_huff("abc")},
        {"stream shorter than its table", ok + archive_header("DATA/a.art", 3, 0, 1) + "abc"},
        {"file over 256 MiB", ok + archive_header("DATA/a.art", 40 << 20, (256 << 20) + 1, 1) + archive_huff("abc")},
    };
    for (const Case& c : cases) {
        ReaderDir dir;
        put_file("data.rs", c.archive);
        ChildResult locked = run_child([] { resource_lock("DATA/a.art"); });
        ChildResult read = run_child([] {
            ResourceData data;
            resource_read("DATA/a.art", &data);
        });
        EXPECT_EQ(read.status, 1) << c.what;
        EXPECT_NE(fatal_without_line(read.out), "") << c.what;
        EXPECT_EQ(fatal_without_line(read.out), fatal_without_line(locked.out)) << c.what;
        EXPECT_TRUE(dir.private_folders().empty()) << c.what;
    }
}

// Tests and fuzzers trap the stop: the read's buffers are freed first (the
// sanitizer build's leak check shows a miss).
TEST(ResourceRead, TrappedStopLeaksNothing)
{
    ReaderDir dir;
    put_file("data.rs", archive_header("DATA/a.art", (int)archive_huff("abc").size(), 4, 1) + archive_huff("abc") +
                            archive_stored("DATA/ok.txt", "fine"));
    fatal_set_trap(support::throwing_trap);
    std::string text;
    try {
        ResourceData data;
        resource_read("DATA/a.art", &data);
    } catch (const support::FatalStop& stop) {
        text = stop.what();
    }
    fatal_set_trap(nullptr);
    EXPECT_EQ(fatal_without_line(text), fatal_stop_text("mx_fsys", "HUFF broken !"));
    EXPECT_EQ(read_in_memory("DATA/ok.txt"), "fine");
}

// Files beside the issue (the plain-file fallback) and in its tree, as an
// attacker plants them. Each read runs in a child with an alarm: a read that
// blocks on a FIFO fails the case instead of hanging the suite.
TEST(ResourceRead, LinksOutOfTheIssueAndSpecialFilesAreRefused)
{
    support::TempDir outside("orvane_outside", support::TempDir::Cwd::Stay);
    put_file(outside.file("secret.txt"), "secret");
    ReaderDir dir;
    mkdir("issue", 0755);
    put_file("issue/data.rs", "");
    mkdir("issue/DATA", 0755);
    mkdir("issue/DATA/arts", 0755);
    put_file("issue/DATA/arts/tree.art", "tree");
    put_file("issue/inside.art", "inside");
    ASSERT_EQ(symlink(outside.file("secret.txt").c_str(), "issue/leak.art"), 0);
    ASSERT_EQ(symlink("../../../../etc/passwd", "issue/climb.art"), 0);
    ASSERT_EQ(symlink("inside.art", "issue/near.art"), 0);
    ASSERT_EQ(symlink("DATA/arts/tree.art", "issue/deep.art"), 0);
    ASSERT_EQ(symlink("nowhere.art", "issue/dangling.art"), 0);
    ASSERT_EQ(mkfifo("issue/fifo.png", 0644), 0);
    ASSERT_EQ(mkdir("issue/folder.art", 0755), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, "issue/socket.art");
    ASSERT_EQ(bind(sock, (sockaddr*)&address, sizeof address), 0);
    struct Case { const char* name; const char* expected; };
    const Case cases[] = {
        {"DATA/arts/inside.art", "inside"},
        {"DATA/arts/near.art", "inside"},          // a link inside the issue is followed
        {"DATA/arts/deep.art", "tree"},
        {"DATA/arts/leak.art", "<refused: is a link outside the issue>"},
        {"DATA/arts/climb.art", "<refused: is a link outside the issue>"},
        {"DATA/arts/dangling.art", "<refused: missing>"},
        {"DATA/pics/fifo.png", "<refused: is a FIFO, not a regular file>"},
        {"DATA/arts/folder.art", "<refused: is a folder, not a regular file>"},
        {"DATA/arts/socket.art", "<refused: is a socket, not a regular file>"},
        {"/dev/zero", "<refused: missing>"},      // only the last component counts
    };
    for (ResourceOrder order : {RESOURCE_PACKED_ONLY, RESOURCE_TREE_FIRST}) {
        for (const Case& c : cases) {
            for (auto read : {read_in_memory, read_through_lock}) {
                ChildResult child = run_child([&] {
                    alarm(10);
                    resource_open_issue("issue", order);
                    std::string got = read(c.name);
                    printf("%s", got.c_str());
                    fflush(stdout);
                    _exit(0);
                });
                EXPECT_EQ(child.status, 0) << c.name << (read == read_in_memory ? " in memory" : " through a lock");
                EXPECT_EQ(child.out, c.expected) << c.name << (read == read_in_memory ? " in memory" : " through a lock");
            }
        }
    }
    close(sock);
}

// A tree file swapped for a FIFO after the tree was listed is refused too.
TEST(ResourceRead, TreeFileSwappedForAFifoIsRefused)
{
    ReaderDir dir;
    mkdir("DATA", 0755);
    mkdir("DATA/pics", 0755);
    put_file("DATA/pics/a.png", "picture");
    ChildResult child = run_child([] {
        alarm(10);
        resource_open_issue(".", RESOURCE_TREE_FIRST);
        unlink("DATA/pics/a.png");
        mkfifo("DATA/pics/a.png", 0644);
        printf("%s|%s", read_in_memory("DATA/pics/a.png").c_str(), read_through_lock("DATA/pics/a.png").c_str());
        fflush(stdout);
        _exit(0);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "<refused: is a FIFO, not a regular file>|<refused: is a FIFO, not a regular file>");
}

}  // namespace
