// magtool latin1: texts rewritten in Latin-1 in place, checked against
// iconv's own decoding; characters with no Latin-1 form listed and "?".
#include "support/maker_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace makers;

namespace {

// The file as iconv reads it back from Latin-1 into UTF-8.
std::string iconv_utf8(const std::string& path)
{
    // A shell gets the path unquoted, so it must hold no spaces. ISO-8859-1 gives a character to
    // all 256 byte values, so iconv has no reason to fail on the file's contents.
    support::ToolRun run = support::run_tool("iconv -f ISO-8859-1 -t UTF-8 " + path);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST(MagtoolLatin1, RewritesTextsThatIconvReadsBack)
{
    // Literals are split after an escape where the next character could be a hex digit: "\x9F" "e"
    // written in one piece would be read as one longer escape. The columns in the expected reports
    // count characters, not bytes: in "10 € — été" and its emoji, the euro is 4 and the emoji 12.
    const struct {
        const char* label;
        std::string in;        // the file as written
        std::string utf8;      // what iconv must read back from Latin-1
        int status;
        // One fragment for each report expected on stderr. Dashes and quotes that have a plain
        // substitute are not reported, so those cases leave this empty and expect status 0.
        std::vector<std::string> listed;
    } cases[] = {
        {"UTF-8 with accents", "Gr\xC3\xBC\xC3\x9F" "e\n\xC3\xA7" "a va \xC2\xB1" "5\xC2\xB0\n",
         "Gr\xC3\xBC\xC3\x9F" "e\n\xC3\xA7" "a va \xC2\xB1" "5\xC2\xB0\n", 0, {}},
        {"UTF-8 with CR LF and a tag", "<#COLOR:FF00#>d\xC3\xA9j\xC3\xA0\r\nvu\r\n",
         "<#COLOR:FF00#>d\xC3\xA9j\xC3\xA0\r\nvu\r\n", 0, {}},
        {"UTF-8 beyond Latin-1", "price\n10 \xE2\x82\xAC \xE2\x80\x94 \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\n",
         "price\n10 ? - \xC3\xA9t\xC3\xA9 ?\n", 1,
         {"f.txt:2:4: U+20AC has no Latin-1 form", "f.txt:2:12: U+1F600"}},
        {"UTF-8 typographic punctuation",
         "\xE2\x80\x98one\xE2\x80\x99 \xE2\x80\x9Ctwo\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\x94 \xE2\x80\x90"
         "x\xE2\x80\xA6\xC2\xA0y\n",
         "'one' \"two\" - - -x... y\n", 0, {}},
        {"UTF-8 byte-order mark dropped", "\xEF\xBB\xBF" "caf\xC3\xA9\n", "caf\xC3\xA9\n", 0, {}},
        {"Windows-1252 quotes and euro", "caf\xE9 \x93quoted\x94\n\x80" "5\n",
         "caf\xC3\xA9 \"quoted\"\n?5\n", 1, {"f.txt:2:1: U+20AC"}},
        {"bad UTF-8 read as Windows-1252", "\xC0\xAF and \xE9t\xE9", "\xC3\x80\xC2\xAF and \xC3\xA9t\xC3\xA9", 0, {}},
        {"CR LF and CR-only lines", "one\r\ntwo \xE2\x82\xAC\rthree \xE2\x82\xAC\r\n",
         "one\r\ntwo ?\rthree ?\r\n", 1, {"f.txt:2:5: U+20AC", "f.txt:3:7: U+20AC"}},
        {"a lone continuation byte", "ma\xA0tre \xE8", "ma\xC2\xA0tre \xC3\xA8", 0, {}},
    };
    for (const auto& c : cases) {
        MakerDir dir;
        support::write_file("f.txt", c.in);
        support::ToolRun run = magtool_run("latin1 f.txt");
        // Status 1 tells of characters lost to "?", not of a refused file: the text is still
        // converted, so the check of its contents below holds for both statuses.
        EXPECT_EQ(run.status, c.status) << c.label << "\n" << run.err;
        EXPECT_EQ(iconv_utf8("f.txt"), c.utf8) << c.label;
        for (const std::string& line : c.listed)
            EXPECT_NE(run.err.find(line), std::string::npos) << c.label << ": " << line << "\n" << run.err;
        // Counting the reports catches surplus ones, which the search for the listed fragments
        // would let through.
        size_t lines = 0;
        for (size_t at = run.err.find("has no Latin-1 form"); at != std::string::npos;
             at = run.err.find("has no Latin-1 form", at + 1))
            lines++;
        EXPECT_EQ(lines, c.listed.size()) << c.label << "\n" << run.err;
    }
}

TEST(MagtoolLatin1, LeavesLatin1AndAsciiFilesUntouched)
{
    MakerDir dir;
    // The byte E9 followed by "j" cannot be UTF-8, so this text has to be taken as Latin-1
    // already.
    const std::string latin1 = "d\xE9j\xE0 vu\n", ascii = "plain <#BOLD#>text\n";
    support::write_file("l.art", latin1);
    support::write_file("a.art", ascii);
    chmod("l.art", 0640);
    struct stat before;
    stat("l.art", &before);
    support::ToolRun run = magtool_run("latin1 l.art a.art");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(support::read_text("l.art"), latin1);
    EXPECT_EQ(support::read_text("a.art"), ascii);
    // Equal bytes alone would not show a rewrite. A new file renamed over the old one would have
    // another inode number.
    struct stat after;
    stat("l.art", &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not rewritten";
}

TEST(MagtoolLatin1, EveryFileIsConvertedWhateverTheOthersHold)
{
    MakerDir dir;
    support::write_file("good.art", "\xC3\xA9\n");
    support::write_file("lossy.art", "\xE2\x82\xAC\n");
    chmod("good.art", 0600);
    // The lossy and the missing file come first, so a run that stopped at its first trouble would
    // leave good.art in UTF-8.
    support::ToolRun run = magtool_run("latin1 lossy.art missing.art good.art");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(support::read_text("good.art"), "\xE9\n");
    EXPECT_EQ(support::read_text("lossy.art"), "?\n");
    EXPECT_NE(run.err.find("missing.art: cannot open"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("good.art: read as UTF-8, written as Latin-1"), std::string::npos) << run.out;
    struct stat st;
    stat("good.art", &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "permissions kept";
    // grep exits with 1 when no line matches, so 1 here means that no name in the folder contains
    // "latin1-".
    EXPECT_EQ(support::shell_status("ls | grep -c latin1- >/dev/null"), 1) << "no temporary file left";
    // A command line without files is a usage error, status 2, apart from the 1 for a file that
    // could not be converted cleanly.
    EXPECT_EQ(magtool_run("latin1").status, 2);
    ASSERT_EQ(mkdir("folder.art", 0755), 0);
    support::ToolRun folder = magtool_run("latin1 folder.art");
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("folder.art: not a regular file"), std::string::npos) << folder.err;
}

}  // namespace
