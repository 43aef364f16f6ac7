// magtool pack, list and unpack, run as an author runs them.
#include "support/archive.h"
#include "support/files.h"
#include "support/reader_dir.h"
#include "support/tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace support;

namespace {

using support::ToolRun;

// Runs magtool with arguments (shell words) in the current directory.
ToolRun magtool(const std::string& arguments)
{
    return support::run_tool(std::string(ORVANE_BINARY_DIR) + "/magtool " + arguments);
}

// Creates the missing parent folders first, then the file. The path is relative to the current
// folder.
void make_file(const std::string& path, const std::string& bytes)
{
    // Each slash ends one parent: "root/DATA/a" makes root, then root/DATA. The result of mkdir is
    // ignored because a folder left by an earlier call is normal.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
    put_file(path, bytes);
}

// Repeats a 49-character sentence until there is enough, then cuts to the exact size: 3000 bytes
// take 62 copies, 3038 characters, before the cut. The few distinct letters let Huffman coding
// shrink long results, which the tests on coded entries rely on.
std::string text(int bytes)
{
    std::string s;
    while ((int)s.size() < bytes)
        s += "Issue five, article text with the usual letters. ";
    return s.substr(0, (size_t)bytes);
}

// GoogleTest builds a new fixture object for each test, so each one gets a ReaderDir of its own.
class MagtoolArchive : public ::testing::Test {
protected:
    ReaderDir dir;
};

TEST_F(MagtoolArchive, PackListsSortedEntriesTheReaderFinds)
{
    // The files cover the storage choices: 3000 bytes that coding shrinks, 10 bytes that stay
    // stored, an empty file and raw binary.
    make_file("root/DATA/arts/index.art", text(3000));
    make_file("root/DATA/arts/help.art", text(10));
    make_file("root/DATA/configs/msx.txt", "");
    make_file("root/DATA/B.bin", std::string("\x01\x02\x03", 3));
    // A link to nothing must be passed over: the pack still succeeds and the listing has no entry
    // for it.
    symlink("nowhere", "root/DATA/dangling");
    ToolRun pack = magtool("pack root data.rs");
    ASSERT_EQ(pack.status, 0) << pack.err;

    ToolRun list = magtool("list data.rs");
    ASSERT_EQ(list.status, 0) << list.err;
    std::string coded = std::to_string(archive_huff(text(3000)).size());
    // The columns are name, stored size, unpacked size and 1 for a coded entry. Sorting goes by
    // byte value, so the capital in B.bin puts it ahead of arts.
    EXPECT_EQ(list.out, "DATA/B.bin 3 3 0\n"
                        "DATA/arts/help.art 10 10 0\n"
                        "DATA/arts/index.art " + coded + " 3000 1\n"
                        "DATA/configs/msx.txt 0 0 0\n");
    // Each entry costs a 270-byte header plus its stored bytes; the empty file adds only its
    // header.
    EXPECT_EQ(read_text("data.rs", "<missing>").size(), 4 * 270 + 3 + 10 + std::stoul(coded));

    // The reader's own lookups see the packed files.
    ResourceLock* lock = resource_lock("data\\arts\\INDEX.ART");
    // The lookup used backslashes and other letter case and still found the entry. A temporary of
    // 1 means that the path is an extracted copy, so it is read while the lock is held and
    // unlocked afterwards.
    EXPECT_EQ(lock->temporary, 1);
    EXPECT_TRUE(read_text(lock->path, "<missing>") == text(3000));
    resource_unlock(lock->path);
}

// An issue folder: only its DATA tree (spelt in any case) goes in; the
// reader's own files and anything else beside it are listed as left out; the
// archive's folder is made.
TEST_F(MagtoolArchive, PackTakesTheDataTreeOfAnIssueFolder)
{
    // Both spellings must work, and the spelling found on disk is the one kept in entry names and
    // messages.
    for (const char* data : {"DATA", "data"}) {
        // A second folder inside the fixture's own, so that the second spelling does not meet the
        // first one's files.
        ReaderDir inner;
        make_file(std::string("myissue/") + data + "/arts/index.art", "index");
        // A setup.cfg exists both inside the data tree and beside it, with different contents. The
        // checks below can then tell the archived one (17 bytes) from the shipped one, whose
        // content is its own name.
        make_file(std::string("myissue/") + data + "/configs/setup.cfg", "archived settings");
        for (const char* own : {"setup.cfg", "search_0.art", "fil_1.txt", "resume.cfg", "notes/todo.txt", "data.rs"})
            make_file(std::string("myissue/") + own, own);
        ToolRun pack = magtool("pack myissue out/new/data.rs");
        ASSERT_EQ(pack.status, 0) << pack.err;
        std::string prefix = std::string("left out (outside ") + data + "/): ";
        // setup.cfg ships beside the archive; the reader's own files stay behind.
        EXPECT_EQ(pack.out, "out/new/data.rs: 2 entries (0 coded), " + std::to_string(2 * 270 + 5 + 17) +
                                " bytes from 22\nships: data.rs, setup.cfg\n" + prefix + "data.rs\n" + prefix +
                                "fil_1.txt\n" + prefix + "notes/todo.txt\n" + prefix + "resume.cfg\n" + prefix +
                                "search_0.art\n");
        EXPECT_EQ(magtool("list out/new/data.rs").out, std::string(data) + "/arts/index.art 5 5 0\n" + data +
                                                           "/configs/setup.cfg 17 17 0\n");
        // The empty prefix matches everything, including the two dot entries, so a count of 4 also
        // proves that no partial archive stayed behind.
        EXPECT_EQ(files_with_prefix("out/new", "").size(), 4u) << "data.rs and setup.cfg beside . and ..";
        EXPECT_EQ(support::read_text("out/new/setup.cfg"), "setup.cfg");
    }
}

TEST_F(MagtoolArchive, StoreKeepsEveryEntryUncoded)
{
    // Long enough that coding would shrink it, so equal sizes with a 0 flag can only come from
    // --store.
    make_file("root/a.txt", text(5000));
    ASSERT_EQ(magtool("pack root data.rs --store").status, 0);
    EXPECT_EQ(magtool("list data.rs").out, "a.txt 5000 5000 0\n");
}

TEST_F(MagtoolArchive, PackSkipsTheArchiveInsideItsRoot)
{
    make_file("root/a.txt", "one");
    ASSERT_EQ(magtool("pack root root/data.rs").status, 0);
    // The second run is the one that matters: the archive of the first now lies inside the root
    // and must not be packed into its successor.
    ASSERT_EQ(magtool("pack root root/data.rs").status, 0);
    EXPECT_EQ(magtool("list root/data.rs").out, "a.txt 3 3 0\n");
}

TEST_F(MagtoolArchive, UnpackRoundTrips)
{
    make_file("root/DATA/arts/index.art", text(7000));
    // A long run of zero bytes checks that neither packing nor unpacking treats the data as C
    // strings.
    make_file("root/DATA/fonts/font.ttf", std::string(3000, '\0') + text(100));
    make_file("root/DATA/empty", "");
    ASSERT_EQ(magtool("pack root data.rs").status, 0);
    ToolRun unpack = magtool("unpack data.rs out");
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    // The "<missing>" fallback differs from each source file, so a file that was not written fails
    // the comparison. Comparing inside EXPECT_TRUE keeps thousands of characters out of a failure
    // report.
    for (const char* name : {"DATA/arts/index.art", "DATA/fonts/font.ttf", "DATA/empty"})
        EXPECT_TRUE(read_text(std::string("out/") + name, "<missing>") == read_text(std::string("root/") + name, "<missing>")) << name;
    EXPECT_TRUE(files_with_prefix(".", "tmp_").empty());
    EXPECT_TRUE(dir.private_folders().empty());
}

TEST_F(MagtoolArchive, UnpackWritesWhatLookupsTake)
{
    // The first two names are the same file to a lookup, which ignores case and the kind of slash.
    // The later entry wins and is written under its own spelling. The entry without a name is
    // passed over without an error, and "./DATA//b.txt" is reduced to DATA/b.txt.
    put_file("data.rs", archive_stored("DATA/a.txt", "first") + archive_stored("data\\A.TXT", "second") +
                              archive_stored("", "nameless") + archive_compressed("./DATA//b.txt", text(900)));
    ASSERT_EQ(magtool("unpack data.rs out").status, 0);
    EXPECT_EQ(read_text("out/data/A.TXT", "<missing>"), "second");
    EXPECT_FALSE(file_exists("out/DATA/a.txt"));
    EXPECT_TRUE(read_text("out/DATA/b.txt", "<missing>") == text(900));
}

TEST_F(MagtoolArchive, UnpackRefusesNamesOutsideItsDirectory)
{
    // The list covers parent steps, absolute paths, both with either kind of slash, a drive
    // prefix, and a name that ends in a slash and so has no file part.
    const char* unsafe[] = {"../escaped.txt", "DATA/../../escaped.txt", "/tmp/escaped.txt", "\\escaped.txt",
                            "DATA\\..\\..\\escaped.txt", "C:escaped.txt", "DATA/"};
    for (const char* name : unsafe) {
        // The good entry comes first on purpose. Its absence afterwards shows that names are
        // checked before anything is written, not one by one during the unpack.
        put_file("data.rs", archive_stored("DATA/fine.txt", "fine") + archive_stored(name, "bad"));
        // Unpacking one level down makes an escape visible: out/in/../escaped.txt would land at
        // out/escaped.txt, inside the test folder, where it is looked for below.
        ToolRun r = magtool("unpack data.rs out/in");
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find(std::string("refusing entry \"") + name + "\""), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists("out/in/DATA/fine.txt")) << name;
        EXPECT_FALSE(file_exists("out/escaped.txt")) << name;
        EXPECT_FALSE(file_exists("/tmp/escaped.txt")) << name;
    }
}

TEST_F(MagtoolArchive, UnpackDoesNotWriteThroughPlantedLinks)
{
    put_file("data.rs", archive_stored("DATA/x.txt", "new"));
    mkdir("out", 0777);
    mkdir("elsewhere", 0777);
    // A relative link target is resolved from the folder holding the link, so this one leads from
    // out/ to the elsewhere folder beside it.
    symlink("../elsewhere", "out/DATA");
    ToolRun r = magtool("unpack data.rs out");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out/DATA: exists and is not a directory"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists("elsewhere/x.txt"));
}

// Links planted in the target tree, at any depth: a folder link stops the
// unpack with its name, a file link is replaced; nothing lands outside.
TEST_F(MagtoolArchive, UnpackFollowsNoLinkPlantedAtAnyDepth)
{
    // linkAt takes the place of a parent folder, a deeper folder and a file in turn; message
    // decides which branch of checks runs.
    const struct {
        const char* linkAt;      // below out/
        const char* target;      // below the test folder
        const char* message;     // "" when the unpack succeeds
    } cases[] = {
        {"DATA/arts", "elsewhere", "out/DATA/arts: exists and is not a directory"},
        {"DATA/arts/deep", "elsewhere", "out/DATA/arts/deep: exists and is not a directory"},
        {"DATA/arts/b.art", "elsewhere/b.art", ""},
    };
    // The links sit at different depths, so absolute targets spare each case its own count of
    // parent steps.
    const std::string here = std::filesystem::current_path().string();
    for (const auto& c : cases) {
        // Entries that leave a folder and come back to it.
        put_file("data.rs", archive_stored("DATA/arts/a.art", "a") + archive_compressed("DATA/top.txt", text(300)) +
                                archive_stored("DATA/arts/b.art", "b") + archive_stored("DATA/arts/deep/c.art", "c"));
        // Each case starts from an empty tree. remove_all deletes a link itself and not what it
        // points to.
        std::filesystem::remove_all("out");
        std::filesystem::remove_all("elsewhere");
        // The file to watch: it has the name of an archive entry, so a write through any of the
        // links' folders or through the file link could change it.
        make_file("elsewhere/b.art", "mine");
        std::string link = std::string("out/") + c.linkAt;
        // Called only for its side effect of making the folders above the link. The suffix keeps
        // the link's own name free, since symlink fails on a name that exists.
        make_file(link + ".keep", "");
        ASSERT_EQ(symlink((here + "/" + c.target).c_str(), link.c_str()), 0) << link;
        ToolRun r = magtool("unpack data.rs out");
        if (*c.message) {
            EXPECT_EQ(r.status, 1) << c.linkAt;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(read_text("out/DATA/arts/b.art", "<missing>"), "b");
            EXPECT_EQ(read_text("out/DATA/arts/deep/c.art", "<missing>"), "c");
            EXPECT_TRUE(read_text("out/DATA/top.txt", "<missing>") == text(300));
            struct stat info;
            // lstat looks at the name itself, so a regular file here proves that the link was
            // replaced. stat would follow a surviving link and report a regular file too.
            EXPECT_TRUE(lstat("out/DATA/arts/b.art", &info) == 0 && S_ISREG(info.st_mode));
        }
        EXPECT_EQ(read_text("elsewhere/b.art", "<missing>"), "mine") << c.linkAt;
        // directory_iterator leaves out the dot entries, so 1 means that b.art is still alone and
        // nothing such as c.art was added.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("elsewhere"), {}), 1) << c.linkAt;
    }
}

// A tree from elsewhere may hold links to the author's own files: pack
// follows a link only while it stays inside the issue folder.
TEST_F(MagtoolArchive, PackRefusesLinksLeadingOutsideTheIssue)
{
    // The content lengths identify what was packed in the listings below: 13 bytes for this file,
    // 6 for the face inside the issue.
    make_file("secret/shadow", "root:password");
    make_file("myissue/DATA/arts/index.art", "index");
    make_file("myissue/shared/face.ttf", "inside");
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    // The messages print where a link finally leads as an absolute path, whatever form the link
    // has, so one string serves all the outside cases.
    const std::string secret = std::string(here) + "/secret/shadow";
    struct Case { const char* what; std::string target; bool inside; };
    // Targets are resolved from myissue/DATA/fonts: two parent steps reach myissue, three leave
    // it. The "../../in" target is completed to "../../in/shadow" in the loop.
    const Case cases[] = {
        {"absolute link out", secret, false},
        {"relative link out", "../../../secret/shadow", false},
        {"link out through a link inside", "../../in", false},
        {"link inside the issue folder", "../../shared/face.ttf", true},
    };
    // This link lies beside DATA and is not packed itself. It makes a path that looks as if it
    // stays in myissue but ends in secret, so comparing the text of the target would not be
    // enough.
    symlink("../secret", "myissue/in");
    for (const Case& c : cases) {
        // Clears the previous case. On the first pass there is nothing to remove, and later the
        // mkdir below finds its folder present; those failures are expected and ignored. An old
        // data.rs would spoil the check that a refused pack writes none.
        unlink("myissue/DATA/fonts/x.ttf");
        unlink("data.rs");
        mkdir("myissue/DATA/fonts", 0777);
        std::string target = c.target == "../../in" ? "../../in/shadow" : c.target;
        ASSERT_EQ(symlink(target.c_str(), "myissue/DATA/fonts/x.ttf"), 0) << c.what;
        ToolRun pack = magtool("pack myissue data.rs");
        if (c.inside) {
            EXPECT_EQ(pack.status, 0) << c.what << ": " << pack.err;
            EXPECT_EQ(pack.err, "") << c.what;
            // Six bytes are the content of face.ttf, so the target's data was packed and not the
            // text of the link.
            EXPECT_NE(magtool("list data.rs").out.find("DATA/fonts/x.ttf 6 6 0\n"), std::string::npos) << c.what;
            continue;
        }
        EXPECT_EQ(pack.status, 1) << c.what;
        EXPECT_NE(pack.err.find("magtool pack: myissue/DATA/fonts/x.ttf: a link outside the issue folder (to " + secret + ")\n"),
                  std::string::npos) << c.what << ": " << pack.err;
        EXPECT_NE(pack.err.find("--follow-links"), std::string::npos) << c.what;
        EXPECT_FALSE(file_exists("data.rs")) << c.what;

        // Said on purpose: packed, and each such link named on stderr.
        ToolRun follow = magtool("pack myissue data.rs --follow-links");
        EXPECT_EQ(follow.status, 0) << c.what << ": " << follow.err;
        EXPECT_EQ(follow.err, "magtool pack: followed a link outside the issue folder: myissue/DATA/fonts/x.ttf -> " +
                                  secret + "\n") << c.what;
        EXPECT_NE(magtool("list data.rs").out.find("DATA/fonts/x.ttf 13 13 0\n"), std::string::npos) << c.what;
    }
}

// The reader refuses an entry over 256 MiB: pack says so before writing one.
TEST_F(MagtoolArchive, PackRefusesAFileOverTheReadersLimit)
{
    make_file("myissue/DATA/arts/index.art", "index");
    make_file("myissue/DATA/msx/huge.xm", "");
    // One byte over 256 MiB (268435456), the smallest size that must be refused.
    ASSERT_EQ(truncate("myissue/DATA/msx/huge.xm", (256LL << 20) + 1), 0);   // sparse: nothing is read
    ToolRun pack = magtool("pack myissue data.rs");
    EXPECT_EQ(pack.status, 1);
    EXPECT_EQ(pack.err, "magtool pack: myissue/DATA/msx/huge.xm: 268435457 bytes, over the reader's limit of 256 MiB "
                        "for one file\n");
    EXPECT_FALSE(file_exists("data.rs"));
    EXPECT_FALSE(file_exists("data.rs.partial"));
}

// Names come from strangers: a terminal's escape sequences in them are
// printed as text.
TEST_F(MagtoolArchive, NamesArePrintedWithControlsEscaped)
{
    // Both control characters sit in the middle of a title-setting sequence. The expected form
    // below has a literal backslash, x and two lower-case hex digits for each.
    const std::string title = "DATA/\x1b]2;owned\x07.art";
    const std::string shown = "DATA/\\x1b]2;owned\\x07.art";
    put_file("names.rs", archive_stored(title, "x") + archive_stored("DATA/tab\there", "y"));
    put_file("unsafe.rs", archive_stored("../\x1b[2J", "z"));
    make_file("myissue/DATA/arts/index.art", "index");
    make_file("myissue/\x1b[31mnote", "beside");
    // The link's own name holds an escape, so the refusal has to print a file name from disk
    // cleaned in the same way as an archive entry's name.
    ASSERT_EQ(symlink("/etc/hostname", "myissue/DATA/\x1b[1m"), 0);
    struct Case { const char* arguments; int status; std::string out; std::string err; };
    const Case cases[] = {
        {"list names.rs", 0, shown + " 1 1 0\nDATA/tab\\x09here 1 1 0\n", ""},
        {"unpack unsafe.rs out", 1, "",
         "magtool unpack: unsafe.rs: refusing entry \"../\\x1b[2J\": absolute, with a .. component or no file name\n"
         "magtool unpack: unsafe.rs: nothing written\n"},
        {"pack myissue data.rs", 1, "",
         "magtool pack: myissue/DATA/\\x1b[1m: a link outside the issue folder (to /etc/hostname)\n"
         "magtool pack: nothing written; --follow-links packs links that lead outside myissue\n"},
    };
    // Whole outputs are compared, so a raw control byte printed anywhere fails the case.
    for (const Case& c : cases) {
        ToolRun r = magtool(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_EQ(r.out, c.out) << c.arguments;
        EXPECT_EQ(r.err, c.err) << c.arguments;
    }
    // With the link still there pack would be refused again, and the list of files left out would
    // not be reached.
    unlink("myissue/DATA/\x1b[1m");
    ToolRun pack = magtool("pack myissue data.rs");
    EXPECT_EQ(pack.status, 0) << pack.err;
    EXPECT_NE(pack.out.find("left out (outside DATA/): \\x1b[31mnote\n"), std::string::npos) << pack.out;
}

TEST_F(MagtoolArchive, ErrorsNameTheFile)
{
    std::string code = archive_huff(text(500));
    put_file("broken.rs", archive_stored("a", "a") + archive_header("b", 5, 5, 0, 1639));
    // The header gives the shortened size and the body is cut to match, so the archive's structure
    // is sound. Only decoding fails, when the codes run out before 500 bytes, and the error can
    // therefore name the entry.
    put_file("huff.rs", archive_header("DATA/h.txt", (int)code.size() - 2, 500, 1) + code.substr(0, code.size() - 2));
    make_file("root/a", "a");
    struct Case { std::string arguments; int status; std::string err; };
    // Wrong arguments give status 2 and the usage line; work that fails gives 1 and names the
    // file. In the huff.rs/data.rs case a regular file stands where a folder is needed.
    const Case cases[] = {
        {"list broken.rs", 1, "magtool list: broken.rs: Broken resource file !\n"},
        {"list missing.rs", 1, "magtool list: missing.rs: Cannot open resource file !\n"},
        {"unpack huff.rs out", 1, "magtool unpack: huff.rs: DATA/h.txt: HUFF broken !\n"},
        {"pack missing data.rs", 1, "magtool pack: missing: not a directory\n"},
        {"pack root", 2, "usage: magtool pack ROOT ARCHIVE [--store] [--follow-links]\n"},
        {"pack root huff.rs/data.rs", 1, "magtool pack: huff.rs/data.rs.partial: Not a directory\n"},
        {"pack root a.rs --fast", 2, "usage: magtool pack ROOT ARCHIVE [--store] [--follow-links]\n"},
        {"list", 2, "usage: magtool list ARCHIVE\n"},
        {"unpack huff.rs", 2, "usage: magtool unpack ARCHIVE DIR\n"},
    };
    for (const Case& c : cases) {
        ToolRun r = magtool(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_EQ(r.err, c.err) << c.arguments;
    }
    // The failed extraction left no half-written file.
    EXPECT_FALSE(file_exists("out/DATA/h.txt"));
}

} // namespace
