// Issue folders: packed (data.rs) or unpacked (a DATA/ tree), chosen by the
// reader's and the author tools' orders; look-ups in a tree behave as
// archive look-ups do.
#include "support/archive.h"
#include "support/child.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/reader_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace support;

namespace {

// Makes each ancestor in turn, then path itself: "a/b/c" gives "a", "a/b" and "a/b/c". The result
// of mkdir is ignored, so folders that already exist do no harm and put can add several files to
// one tree.
void make_dirs(const std::string& path)
{
    // The bound includes path.size(), because the last folder has no slash after it to end it.
    for (size_t i = 0; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    }
}

// Writes path, creating its folders.
void put(const std::string& path, const std::string& bytes)
{
    // A bare name such as "absent.txt" has no folder part and goes straight to put_file; substr
    // must not see npos as a length here.
    size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        make_dirs(path.substr(0, slash));
    put_file(path, bytes);
}

TEST(IssueFolder, TreeLookupsResolveNames)
{
    ReaderDir dir;
    put("DATA/arts/Index.art", "tree index");
    put("DATA/Msx/list.txt", "tree list");
    put("DATA/configs/empty.cfg", "");
    // These two plain files stand where a failed tree look-up falls back to. "Index.art" differs
    // in content from the tree's file of that name, so the text read tells which one was found.
    put("absent.txt", "plain absent");
    put("Index.art", "plain index");
    resource_open();
    ASSERT_EQ(resource_is_tree(), 1);
    struct Case { const char* request; const char* path; std::string expected; };
    // The path column shows the spelling that comes back: a tree hit gives the name as it is on
    // disk, a miss gives what follows the last separator of the request, unchanged. So
    // "./DATA/arts/index.art" misses and gives "index.art", which does not exist beside
    // "Index.art" where file names are case-sensitive.
    const Case cases[] = {
        {"DATA/arts/Index.art", "DATA/arts/Index.art", "tree index"},
        {"data\\ARTS\\index.ART", "DATA/arts/Index.art", "tree index"},   // either slash, any case
        {"DATA/msx/LIST.TXT", "DATA/Msx/list.txt", "tree list"},
        {"DATA/configs/empty.cfg", "DATA/configs/empty.cfg", ""},
        {"./DATA/arts/index.art", "index.art", "<missing>"},               // no normalisation, as in data.rs
        {"DATA//arts/Index.art", "Index.art", "plain index"},
        {"DATA/other/absent.txt", "absent.txt", "plain absent"},           // the plain file beside stays
        {"DATA/arts", "arts", "<missing>"},                                // folders are not entries
    };
    for (const Case& c : cases) {
        ResourceLock* lock = resource_lock(c.request);
        EXPECT_STREQ(lock->path, c.path) << c.request;
        EXPECT_EQ(lock->temporary, 0) << c.request;
        EXPECT_EQ(read_text(lock->path, "<missing>"), c.expected) << c.request;
        resource_unlock(lock->path);
    }
    EXPECT_EQ(read_text("DATA/arts/Index.art", "<missing>"), "tree index");   // unlock leaves the tree alone
    // Tree files are read in place, so no look-up above may have made an extraction here.
    EXPECT_TRUE(files_with_prefix(".", "tmp_").empty());
}

// Which copy each order reads: the archive and the tree hold the same name
// with different contents.
TEST(IssueFolder, OrderChoosesPackedOrTree)
{
    // The values are bits: BOTH is PACKED | TREE, and the loop masks has to decide which copies to
    // write.
    enum Has { NONE = 0, PACKED = 1, TREE = 2, BOTH = 3 };
    struct Case { Has has; ResourceOrder order; const char* expected; };
    const char* fatal = "Cannot open resource file !";
    const Case cases[] = {
        {BOTH, RESOURCE_PACKED_FIRST, "packed"},
        {TREE, RESOURCE_PACKED_FIRST, "tree"},
        {PACKED, RESOURCE_PACKED_FIRST, "packed"},
        {NONE, RESOURCE_PACKED_FIRST, fatal},
        {BOTH, RESOURCE_TREE_FIRST, "tree"},
        {PACKED, RESOURCE_TREE_FIRST, "packed"},
        {TREE, RESOURCE_TREE_FIRST, "tree"},
        {NONE, RESOURCE_TREE_FIRST, fatal},
        {BOTH, RESOURCE_PACKED_ONLY, "packed"},
        {TREE, RESOURCE_PACKED_ONLY, fatal},
    };
    for (const Case& c : cases) {
        ReaderDir dir;
        if (c.has & PACKED)
            put_file("data.rs", archive_compressed("DATA/arts/a.art", "packed"));
        if (c.has & TREE)
            put("DATA/arts/a.art", "tree");
        // Each case runs in a child because a fatal stop ends the process, and half-opened state
        // must not reach the next case.
        ChildResult child = run_child([&] {
            resource_open_issue(".", c.order);
            std::string got = read_locked("data/arts/A.ART");
            // A wrong flag spoils the printed text instead of failing here, since only the output
            // and status come back from the child. Reading "tree" with the flag at 0 prints "tree
            // (wrong tree flag)", which matches no expected text.
            printf("%s%s", got.c_str(), resource_is_tree() != (got == "tree") ? " (wrong tree flag)" : "");
            // exit flushes the buffered printf text; _exit could lose it.
            exit(0);
        });
        // This compares pointers, not text: it holds because the table's fatal rows store this
        // very pointer.
        std::string expected = c.expected == fatal ? fatal_stop_text("mx_fsys", fatal) : c.expected;
        EXPECT_EQ(child.status == 0 ? child.out : fatal_without_line(child.out), expected)
            << "has " << c.has << " order " << c.order;
    }
}

// An issue elsewhere than the working directory: every path leads into it.
TEST(IssueFolder, IssueDirectoryIsNotTheWorkingDirectory)
{
    struct Case { bool tree; const char* locked; const char* path; const char* expected; int temporary; };
    // A null path marks the extracted case, where the name depends on the temporary counter and
    // only the contents and the flag can be checked.
    const Case cases[] = {
        {true, "DATA/arts/a.art", "issue/one/DATA/arts/a.art", "in tree", 0},
        {true, "DATA/configs/setup.cfg", "issue/one/setup.cfg", "beside", 0},
        {false, "DATA/configs/setup.cfg", "issue/one/setup.cfg", "beside", 0},
        {false, "DATA/arts/a.art", nullptr, "in archive", 1},
    };
    for (const Case& c : cases) {
        ReaderDir dir;
        if (c.tree)
            put("issue/one/DATA/arts/a.art", "in tree");
        else
            put("issue/one/data.rs", archive_stored("DATA/arts/a.art", "in archive"));
        // The same name exists in both places with different contents, so a fallback that looked
        // in the working directory would read the wrong text.
        put("issue/one/setup.cfg", "beside");
        put("setup.cfg", "in the working directory");
        resource_open_issue("issue/one", RESOURCE_PACKED_FIRST);
        EXPECT_STREQ(resource_issue_dir(), "issue/one");
        EXPECT_EQ(resource_is_tree(), c.tree ? 1 : 0);
        ResourceLock* lock = resource_lock(c.locked);
        if (c.path) {
            EXPECT_STREQ(lock->path, c.path) << c.locked;
        }
        EXPECT_EQ(lock->temporary, c.temporary) << c.locked;
        EXPECT_EQ(read_text(lock->path, "<missing>"), c.expected) << c.locked;
        resource_unlock(lock->path);
    }
}

// Collects what remember sees; resource_walk hands it through as the untyped context.
struct Walked {
    std::vector<std::string> lines;
};

// Writes one line per entry: name, stored size, file size, compressed flag. The name is copied
// into the line, so the result does not depend on the entry after the walk.
void remember(const ResourceEntry* e, void* context)
{
    ((Walked*)context)->lines.push_back(std::string(e->name) + " " + std::to_string(e->storedSize) + " " +
                                        std::to_string(e->fileSize) + " " + std::to_string(e->compressed));
}

TEST(IssueFolder, WalkListsTheTreeInNameOrder)
{
    ReaderDir dir;
    // The secret lies outside the tree and can be reached only through the two links made below,
    // one to a file and one to a folder.
    put("outside/secret.txt", "secret");
    put("data/b/two.txt", "22");
    put("data/a.txt", "lower");
    put("data/A.TXT", "UPPER");
    put("data/b/c/three.txt", "333");
    put("data/empty", "");
    ASSERT_EQ(symlink("../outside/secret.txt", "data/link.txt"), 0);
    ASSERT_EQ(symlink("../outside", "data/linked"), 0);
    // A folder whose name merely ends in "data" must not be taken for the tree.
    put("notdata/x.txt", "x");
    resource_open_issue(".", RESOURCE_TREE_FIRST);
    Walked walked;
    resource_walk(remember, &walked);
    // Names sort by byte value, so "A.TXT" comes before "a.txt", and "b/c/three.txt" before
    // "b/two.txt" because 'c' is less than 't'. Tree entries are never compressed, so both sizes
    // are the file's length.
    EXPECT_EQ(walked.lines, (std::vector<std::string>{
                                "data/A.TXT 5 5 0",
                                "data/a.txt 5 5 0",
                                "data/b/c/three.txt 3 3 0",
                                "data/b/two.txt 2 2 0",
                                "data/empty 0 0 0",
                            }));
    // Of names equal but for case, the later wins, as in an archive.
    EXPECT_EQ(read_locked("DATA/A.txt"), "lower");
    // An entry found in a tree can be extracted like one from an archive; the copy goes to the
    // name given here.
    const ResourceEntry* found = resource_find("DATA\\B\\C\\THREE.TXT");
    ASSERT_NE(found, nullptr);
    resource_extract(found, "copy.bin");
    EXPECT_EQ(read_text("copy.bin", "<missing>"), "333");
    // A link is not part of the tree: the name falls back to the plain file.
    EXPECT_STREQ(resource_lock("DATA/link.txt")->path, "link.txt");
    // resource_find has no plain-file fallback, so a name behind a linked folder gives null.
    EXPECT_EQ(resource_find("DATA/linked/secret.txt"), nullptr);
}

}  // namespace
