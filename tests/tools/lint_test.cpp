// magtool lint on the demo issue as built, and on broken copies of a small
// issue (tests/tools/lint_issue.h): one planted fault each, found at its
// FILE:LINE.
#include "tools/lint_issue.h"

#include "support/case_name.h"
#include "support/picture_fixtures.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/tool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Folder the tests take magtool from, and the demo issue too, so both have to be built before the
// tests start.
const std::string kBuild = ORVANE_BINARY_DIR;
// Has to stay below kBuild: globals of one source file are initialised in the order they are
// defined, and this one is built from the other. The demo tests copy from here and change nothing
// in it.
const std::string kIssue = kBuild + "/issue";

std::string read_file(const std::string& path)
{
    return support::read_text(path);
}

// Callers hand over the whole new contents: append_line and replace_line read the file, change the
// text and write all of it back.
void write_file(const std::string& path, const std::string& bytes)
{
    support::write_file(path, bytes);
}

// The tests compare the result with plain exit codes: 0 for a pass, 1 for problems found, 2 for a
// wrong command line.
int sh(const std::string& command)
{
    return support::shell_status(command);
}

// What one run of lint gave. The commands send standard error after standard output into one file,
// so out holds both, and a test that compares all of it also notices stray messages.
struct LintRun {
    int status;
    std::string out;
};

LintRun lint_strict(const std::string& dir)
{
    // The output file lies beside the checked folder, not in it: for "/x/issue" it is
    // "/x/issue.out". Inside, it would be one more file in the very folder that lint is looking
    // at.
    std::string outPath = dir + ".out";
    int status = sh(kBuild + "/magtool lint --strict " + dir + " >" + outPath + " 2>&1");
    LintRun r{status, read_file(outPath)};
    // Removed once its text is in r. Another run on the same folder uses the same name.
    unlink(outPath.c_str());
    return r;
}

// Without --strict a run that finds nothing but warnings exits 0, so a status of 1 from here
// stands for at least one problem.
LintRun lint(const std::string& dir)
{
    std::string outPath = dir + ".out";
    int status = sh(kBuild + "/magtool lint " + dir + " >" + outPath + " 2>&1");
    LintRun r{status, read_file(outPath)};
    unlink(outPath.c_str());
    return r;
}

// Splits at line feeds and drops them. A last line counts with or without its line feed: "a\nb\n"
// and "a\nb" both give two lines, and an empty text gives none. A carriage return stays part of
// its line.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line))
        lines.push_back(line);
    return lines;
}

// 1-based number of the first line of the file equal to text.
int line_number(const std::string& path, const std::string& text)
{
    std::vector<std::string> lines = lines_of(read_file(path));
    for (size_t i = 0; i < lines.size(); i++) {
        // The whole line has to match, so a path is found where a panel or list file names it, not
        // where it is part of a longer line.
        if (lines[i] == text)
            return (int)i + 1;
    }
    // An absent text turns the expected start into "FILE:-1: ", which no line of a file can match,
    // so the test fails instead of passing by chance.
    return -1;
}

// Like line_number, but text may be any part of the line. The EXE: link needs this, since its line
// goes on with an ALT text and the words of the link.
int line_containing(const std::string& path, const std::string& text)
{
    std::vector<std::string> lines = lines_of(read_file(path));
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].find(text) != std::string::npos)
            return (int)i + 1;
    }
    return -1;
}

int line_count(const std::string& path)
{
    // Also the number of the last line. Right after append_line has added one line, it is the
    // number of that line, which is how most planted faults learn where they sit.
    return (int)lines_of(read_file(path)).size();
}

// Names starting with tmp_ directly in dir; subfolders are not searched. A folder that cannot be
// opened gives an empty list, the same as one with nothing left behind.
std::vector<std::string> tmp_files(const std::string& dir)
{
    std::vector<std::string> found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            // compare stops at the end of a shorter name, so "." and ".." are handled without a
            // check of their length.
            if (std::string(e->d_name).compare(0, 4, "tmp_") == 0)
                found.push_back(e->d_name);
        }
        closedir(d);
    }
    return found;
}

// Base of the tests that change an issue. gtest builds a new fixture for each test, so each has
// its own temporary folder and its own copy, and a fault planted in one cannot show up in another.
class LintIssue : public ::testing::Test {
protected:
    // Has to be declared before dir: members are initialised in the order of declaration, and dir
    // takes its value from temp.
    support::TempDir temp{"lint-test", support::TempDir::Cwd::Stay};
    const std::string dir = temp.path();
    std::string issue;   // an unpacked copy of the small issue

    void SetUp() override
    {
        // The copy goes one level down, which leaves dir itself for lint's output, packed folders
        // and files that must lie outside the issue. The folder does not exist yet; the recursive
        // copy creates it.
        issue = dir + "/issue";
        // A fatal failure in copy_to leaves that function alone, but gtest then skips the test
        // body, so no test runs on half an issue.
        lint_issue::copy_to(issue);
    }

    std::string at(const std::string& name) const { return issue + "/" + name; }
    void append_line(const std::string& name, const std::string& text) const
    {
        std::string bytes = read_file(at(name));
        // Without this the new text would join an unfinished last line, and line_count would then
        // give the number of that line instead of a new one.
        if (!bytes.empty() && bytes.back() != '\n')
            bytes += '\n';
        write_file(at(name), bytes + text + "\n");
    }
    void replace_line(const std::string& name, int number, const std::string& text) const
    {
        // number counts from 1. The lines around the replaced one keep their numbers as long as
        // text holds no line feed.
        std::vector<std::string> lines = lines_of(read_file(at(name)));
        // at() throws for a number outside the file, 0 included, and gtest reports the exception
        // as a failure of the test.
        lines.at((size_t)number - 1) = text;
        std::string bytes;
        for (const std::string& l : lines)
            bytes += l + "\n";
        write_file(at(name), bytes);
    }
};

// Lints dir with --strict: no problem, no warning, no temporary file left.
void expect_clean(const std::string& dir, const std::string& counts)
{
    LintRun r = lint_strict(dir);
    EXPECT_EQ(r.status, 0) << r.out;
    // The whole output is compared, not searched, so a single extra line fails the test. counts is
    // the tail of the summary, such as "3 articles, 2 panels".
    EXPECT_EQ(r.out, dir + ": no problems (0 warnings in 0 files); " + counts + "\n");
    EXPECT_TRUE(tmp_files(dir).empty());
}

// A folder of temp holding copies of the demo's files (paths in its build folder).
std::string demo_copy(const support::TempDir& temp, const std::string& name, const std::string& files)
{
    std::string folder = temp.file(name);
    // EXPECT, not ASSERT: the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string. mkdir has no -p, so name has to be new in temp. files may be
    // a file or a folder, hence cp -r.
    EXPECT_EQ(sh("mkdir " + folder + " && cp -r " + files + " " + kIssue + "/setup.cfg " + kIssue + "/readme.txt " +
                 folder),
              0);
    return folder;
}

// The demo issue as built, packed and unpacked.
TEST(LintDemo, TheBuiltIssueIsCleanAndLeavesNothingBehind)
{
    support::TempDir temp("lint-demo", support::TempDir::Cwd::Stay);
    // The folder gets data.rs, setup.cfg and readme.txt but no DATA, so the counts can come from
    // nothing but the archive. The unpacked test below expects the same counts from the folder
    // form.
    expect_clean(demo_copy(temp, "packed", kIssue + "/data.rs"), "11 articles, 3 panels");
}

TEST(LintDemo, TheUnpackedIssueIsClean)
{
    support::TempDir temp("lint-demo", support::TempDir::Cwd::Stay);
    // Copying stage/DATA puts a folder named DATA beside setup.cfg and readme.txt, the layout lint
    // expects of an unpacked issue.
    expect_clean(demo_copy(temp, "issue", kIssue + "/stage/DATA"), "11 articles, 3 panels");
}

// The small issue the planted faults go into has none of its own.
TEST_F(LintIssue, TheSmallIssueIsCleanWithNoWarning)
{
    // The ground the planted faults stand on. If this fails, look here first: the tests below
    // assume that whatever lint reports comes from what they planted.
    expect_clean(issue, "3 articles, 2 panels");
}

// Plants a bad link, packs the issue and lints the packed folder alone. The article and line
// reported from the archive have to be those of the file before packing.
TEST_F(LintIssue, TheArchiveIsCheckedAsTheReaderReadsIt)
{
    append_line("DATA/arts/reading.art", "<#LINK:ART:DATA/arts/gone.art#>gone<#ENDL#>");
    // Counted after the append, so this is the number of the planted line.
    int line = line_count(at("DATA/arts/reading.art"));
    std::string packed = dir + "/packed";
    // Pack has to succeed in spite of the bad link, since finding it is left to lint. setup.cfg
    // and readme.txt are copied by hand so that their absence adds no problem of its own.
    ASSERT_EQ(sh("mkdir " + packed + " && " + kBuild + "/magtool pack " + issue + " " + packed +
                 "/data.rs >/dev/null && cp " + at("setup.cfg") + " " + at("readme.txt") + " " + packed),
              0);
    LintRun r = lint(packed);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DATA/arts/reading.art:" + std::to_string(line) +
                         ": ART: link to a missing article: DATA/arts/gone.art\n"),
              std::string::npos)
        << r.out;
    // Checked on the packed folder, where reading from the archive could leave temporary files.
    EXPECT_TRUE(tmp_files(packed).empty());
}

// The folder pack writes the archive into is the issue to hand out: the
// documents the EXE: links name and setup.cfg beside data.rs, listed, so
// that lint of the packed folder passes; a document that is a link out of
// the issue is shipped only when asked.
TEST_F(LintIssue, PackMakesTheFolderToHandOut)
{
    write_file(at("manual.pdf"), "%PDF-1.4\n%%EOF\n");
    // No article links to this one, so pack has to leave it out and say so, while manual.pdf is
    // shipped because of the link added next.
    write_file(at("notes.txt"), "mine\n");
    append_line("DATA/arts/reading.art", "<#LINK:EXE:manual.pdf:ALT:The manual#>the manual<#ENDL#>");
    // Neither hand nor out exists yet: pack has to create both levels itself.
    std::string out = dir + "/hand/out";
    support::ToolRun pack = support::run_tool(kBuild + "/magtool pack " + issue + " " + out + "/data.rs");
    ASSERT_EQ(pack.status, 0) << pack.err;
    // The list is in alphabetical order. readme.txt is in it because the reading article already
    // has an EXE: link to it.
    EXPECT_NE(pack.out.find("\nships: data.rs, manual.pdf, readme.txt, setup.cfg\n"), std::string::npos) << pack.out;
    EXPECT_NE(pack.out.find("left out (outside DATA/): notes.txt\n"), std::string::npos) << pack.out;
    EXPECT_EQ(pack.out.find("left out (outside DATA/): manual.pdf"), std::string::npos) << pack.out;
    for (const char* name : {"manual.pdf", "readme.txt", "setup.cfg"})
        EXPECT_EQ(read_file(out + "/" + name), read_file(at(name))) << name;
    EXPECT_FALSE(support::file_exists(out + "/notes.txt"));
    // Lints the result as its receiver would have it, with --packed so that the archive is what
    // gets read and --strict so that a mere warning fails too.
    int status = sh(kBuild + "/magtool lint --strict --packed --issue " + out + " >" + dir + "/packed.out 2>&1");
    EXPECT_EQ(status, 0) << read_file(dir + "/packed.out");

    // A document that is a link leading out of the issue folder.
    unlink(at("manual.pdf").c_str());
    // The target lies in dir, beside the issue folder and so outside it. Its bytes differ from the
    // first manual.pdf, so the last check can tell which of the two was shipped.
    write_file(dir + "/elsewhere.pdf", "%PDF-1.4\n");
    ASSERT_EQ(symlink((dir + "/elsewhere.pdf").c_str(), at("manual.pdf").c_str()), 0);
    // A new folder, so that the manual.pdf shipped by the first pack cannot be mistaken for a
    // result of this one.
    std::string again = dir + "/again";
    support::ToolRun refused = support::run_tool(kBuild + "/magtool pack " + issue + " " + again + "/data.rs");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("manual.pdf: a link outside the issue folder"), std::string::npos) << refused.err;
    EXPECT_FALSE(support::file_exists(again + "/manual.pdf"));
    // Same issue and same target folder as the refused run: the option alone makes the difference,
    // and what the refused run left must not stand in the way.
    support::ToolRun followed =
        support::run_tool(kBuild + "/magtool pack --follow-links " + issue + " " + again + "/data.rs");
    EXPECT_EQ(followed.status, 0) << followed.err;
    EXPECT_EQ(read_file(again + "/manual.pdf"), "%PDF-1.4\n");
}

TEST_F(LintIssue, NoIssueHereIsOneProblem)
{
    // Only DATA goes; setup.cfg and readme.txt stay. Lint has to stop at one problem for the
    // folder and not list each file it misses, which is why the whole output is compared.
    sh("rm -rf " + at("DATA"));
    LintRun r = lint(issue);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "data.rs: no data.rs and no DATA folder here: not an issue\n" + issue +
                         ": 1 problem in 1 file\n");
}

// ---- One planted fault each -------------------------------------------------------

struct Fault {
    const char* what;
    // Plants the fault in the copy; returns the expected start of the line
    // ("FILE:LINE: message ...").
    std::function<std::string(LintIssue*)> plant;
};

// gtest finds this by argument-dependent lookup, so it has to be in the namespace of Fault.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Fault& c, std::ostream* os)
{
    support::print_case(c.what, os);
}

// The using lines make protected helpers of LintIssue public, since the lambdas in kFaults are no
// members and could not call them otherwise. Fault is defined before this class, so plant takes a
// LintIssue* and each lambda casts it down; the cast holds because the test passes its own this.
class LintFault : public LintIssue, public ::testing::WithParamInterface<Fault> {
public:
    using LintIssue::append_line;
    using LintIssue::at;
    using LintIssue::replace_line;
};

// "FILE:LINE: ", or "FILE: " for a fault of the whole file (line 0).
std::string where(const std::string& file, int line)
{
    // For example, where("setup.cfg", 0) gives "setup.cfg: " and where("setup.cfg", 3) gives
    // "setup.cfg:3: ".
    return line ? file + ":" + std::to_string(line) + ": " : file + ": ";
}

// The first panel. Buttons, mask and chain are named in this file, so faults in those pictures are
// expected at the line here that names them.
const char kMain[] = "DATA/panels/main.txt";

// One entry is one test. plant changes the copy first and counts lines afterwards, then returns
// the start of the line lint should print. Only the start is compared, so an entry may cut the
// message short where the rest does not matter.
const Fault kFaults[] = {
    {"markup error", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // Takes the place of the line that switches to the second face. The lines before and
         // after it keep their numbers.
         f->replace_line("DATA/arts/reading.art", 3, "<#SIZE:1:16#>too small");
         return where("DATA/arts/reading.art", 3) + "Fontsize -> Out of range !";
     }},
    {"tag without its end", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // The line ends before any #>, so the tag is cut off by the end of its line.
         f->append_line("DATA/arts/help.art", "<#COLOR:FF00");
         return where("DATA/arts/help.art", line_count(f->at("DATA/arts/help.art"))) + "Unexpected end of tag !";
     }},
    {"article picture that does not load", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // The picture does not exist, so the [PNG] in the message can come from nothing but the
         // extension of its name.
         f->replace_line("DATA/arts/reading.art", 2, "<#PICTURE:DATA/pics/none.png#>");
         return where("DATA/arts/reading.art", 2) + "Pix loader error ![PNG]";
     }},
    {"face not in the font pool", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/arts/reading.art", "<#FACENAME:DATA/fonts/Gone.ttf#>words");
         return where("DATA/arts/reading.art", line_count(f->at("DATA/arts/reading.art"))) + "Specified font";
     }},
    {"ART: link to a missing article", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/arts/index.art", "<#LINK:ART:DATA/arts/gone.art:ALT:Gone#>gone<#ENDL#>");
         return where("DATA/arts/index.art", line_count(f->at("DATA/arts/index.art"))) +
                "ART: link to a missing article: DATA/arts/gone.art";
     }},
    {"PAN: beyond the panels", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // Panels count from 0: with two of them the last valid number is 1, and 2 is the first
         // one beyond.
         f->append_line("DATA/arts/reading.art", "<#LINK:PAN:2#>a third panel<#ENDL#>");
         return where("DATA/arts/reading.art", line_count(f->at("DATA/arts/reading.art"))) +
                "PAN: link to panel 2, but the issue has 2 (0 to 1)";
     }},
    {"MSX: to a missing module", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/arts/reading.art", "<#LINK:MSX:DATA/msx/gone.xm#>gone<#ENDL#>");
         return where("DATA/arts/reading.art", line_count(f->at("DATA/arts/reading.art"))) +
                "DATA/msx/gone.xm: missing tune";
     }},
    {"EXE: to a missing document", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // Here the target goes and the link stays. The clean article already has it, so its line
         // is searched for instead of counted from the end.
         unlink(f->at("readme.txt").c_str());
         return where("DATA/arts/reading.art", line_containing(f->at("DATA/arts/reading.art"), "<#LINK:EXE:readme.txt")) +
                "EXE: link to a document that is not beside data.rs: readme.txt";
     }},
    {"missing button picture", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         unlink(f->at("DATA/panels/main/b02.gif").c_str());
         return where(kMain, line_number(f->at(kMain), "DATA/panels/main/b02.gif")) +
                "DATA/panels/main/b02.gif: missing";
     }},
    {"button picture that does not load", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // The file exists and begins with the GIF signature, so this tests a picture that fails
         // to load and not one that is missing.
         write_file(f->at("DATA/panels/main/b04.gif"), "GIF89a broken");
         return where(kMain, line_number(f->at(kMain), "DATA/panels/main/b04.gif")) +
                "DATA/panels/main/b04.gif: Pix loader error ![GIF]";
     }},
    {"frame of an animated button", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         unlink(f->at("DATA/panels/main/b05_2.gif").c_str());
         // Reported in the .ani list that names the frame, at its third line, and not in the panel
         // file that names the list.
         return where("DATA/panels/main/b05.ani",
                      line_number(f->at("DATA/panels/main/b05.ani"), "DATA/panels/main/b05_2.gif")) +
                "DATA/panels/main/b05_2.gif: missing picture";
     }},
    {"AniChain header", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // The clean header starts with 2 and two pictures follow it; this one starts with 0.
         f->replace_line("DATA/panels/main/star.chn", 1, "0 100 10 10");
         return where("DATA/panels/main/star.chn", 1) + "Internal error !";
     }},
    {"button mask of the wrong size", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // A button picture of 40 x 32 in place of the 640 x 480 mask. It is a sound GIF, so its
         // size is the one thing wrong with it.
         sh("cp " + f->at("DATA/panels/main/b02.gif") + " " + f->at("DATA/panels/main/mask.gif"));
         return where(kMain, line_number(f->at(kMain), "DATA/panels/main/mask.gif")) +
                "DATA/panels/main/mask.gif: Buttonmask have wrong size !";
     }},
    {"panel file number line", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->replace_line("DATA/panels/paper.txt", 2, "top");
         return where("DATA/panels/paper.txt", 2) + "Parse error !";
     }},
    {"button action code", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         int line = line_number(f->at(kMain), "DATA/panels/main/b02.gif") + 4;
         f->replace_line(kMain, line, "15");
         return where(kMain, line) + "button action is not one of the codes 1-14";
     }},
    {"missing panel file", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/configs/panels.txt", "DATA/panels/gone.txt");
         // The clean list has two lines, so the added one is the third.
         return where("DATA/configs/panels.txt", 3) + "DATA/panels/gone.txt: missing";
     }},
    {"missing face in fonts.txt", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/configs/fonts.txt", "DATA/fonts/Gone.ttf");
         return where("DATA/configs/fonts.txt", 3) + "DATA/fonts/Gone.ttf: missing";
     }},
    {"face that is no TrueType file", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // Names a file that does exist, so the failure comes from FreeType and not from a missing
         // file. The second face is no longer in the list, so the article that uses it may add
         // lines of its own; the test looks for this one.
         f->replace_line("DATA/configs/fonts.txt", 2, "DATA/configs/msx.txt");
         return where("DATA/configs/fonts.txt", 2) + "DATA/configs/msx.txt: FreeType";
     }},
    {"tune that does not load", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         write_file(f->at("DATA/msx/tune2.xm"), "Extended Module: nothing else");
         return where("DATA/configs/msx.txt", 3) + "DATA/msx/tune2.xm: Can't play the file";
     }},
    {"music list count", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->replace_line("DATA/configs/msx.txt", 1, "9");
         return where("DATA/configs/msx.txt", 4) + "the list names 2 of its 9 tunes";
     }},
    {"search list names a missing article", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/configs/search.lst", "DATA/arts/gone.art");
         return where("DATA/configs/search.lst", line_count(f->at("DATA/configs/search.lst"))) +
                "DATA/arts/gone.art: missing article";
     }},
    {"search config", [](LintIssue* t) {
         // The clean line has four numbers; this one stops after two.
         write_file(static_cast<LintFault*>(t)->at("DATA/configs/search.txt"), "120 195\n");
         return where("DATA/configs/search.txt", 1) + "Error while scaning search config file !";
     }},
    {"short key bindings", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // A slot takes 4 bytes, so 24 slots make 96. The first 40 bytes fill slots 0 to 9 and
         // leave 10 to 23 without a key.
         write_file(f->at("DATA/configs/keydefs.cfg"), read_file(f->at("DATA/configs/keydefs.cfg")).substr(0, 40));
         return where("DATA/configs/keydefs.cfg", 0) + "40 bytes, not 96: slots 10 to 23 are unbound";
     }},
    {"setting out of range", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         std::string setup = read_file(f->at("setup.cfg"));
         // Each setting is 4 bytes, so byte 28 starts the eighth. Its clean value is 1, which fits
         // in the first byte, so clearing that byte makes the whole setting 0.
         setup[28] = 0;   // msxQuality
         write_file(f->at("setup.cfg"), setup);
         return where("setup.cfg", 0) + "msxQuality is 0, allowed: 1 best, 2 normal, 3 poor (SetupFile fucked !";
     }},
    {"globe texture size", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         // The cursor is 4 x 4 where the texture has to be 640 x 480; both are PNG files, so the
         // picture loads and its size is what fails.
         sh("cp " + f->at("DATA/panels/cursor.png") + " " + f->at("DATA/panels/text.png"));
         return where("DATA/panels/text.png", 0) + "Wrong cover sizes !";
     }},
    {"plasma map size", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         sh("cp " + f->at("DATA/panels/main/b02.gif") + " " + f->at("DATA/panels/plasma.gif"));
         return where("DATA/panels/plasma.gif", 0) + "Wrong plasma file !";
     }},
    {"missing bitmap font", [](LintIssue* t) {
         unlink(static_cast<LintFault*>(t)->at("DATA/fonts/fixed.fnt").c_str());
         // No list in the small issue names this font, so there is no line to point at and the
         // number is 0.
         return where("DATA/fonts/fixed.fnt", 0) + "missing";
     }},
};

TEST_P(LintFault, IsFoundAtItsLine)
{
    // Has to come before the lint run: plant changes the files and also works out where the fault
    // will be reported.
    std::string expected = GetParam().plant(this);
    LintRun r = lint(issue);
    EXPECT_EQ(r.status, 1) << r.out;
    // The line may stand anywhere in the output, since one fault can lead to further lines. A line
    // shorter than expected does not match.
    bool found = false;
    for (const std::string& line : lines_of(r.out))
        found |= line.compare(0, expected.size(), expected) == 0;
    EXPECT_TRUE(found) << "expected a line starting \"" << expected << "\" in:\n" << r.out;
    // Matches "1 problem" as well as "2 problems", so the number of problems is left open. The
    // status of 1 above rules out the summary of a clean issue.
    EXPECT_NE(r.out.find(" problem"), std::string::npos) << r.out;
    EXPECT_TRUE(tmp_files(issue).empty());
}

// Turns each entry of kFaults into a test of its own; a new entry needs no other change.
INSTANTIATE_TEST_SUITE_P(Planted, LintFault, ::testing::ValuesIn(kFaults), support::case_name<Fault>);

}  // namespace

// ---- What the reader lives with, and every stop of an article ---------------------

namespace {

const char kHelp[] = "DATA/arts/help.art";

// Runs lint with the options; its output goes through outPath.
LintRun lint_with(const std::string& options, const std::string& outPath)
{
    int status = sh(kBuild + "/magtool lint " + options + " >" + outPath + " 2>&1");
    LintRun r{status, read_file(outPath)};
    unlink(outPath.c_str());
    return r;
}

// Appends the low byte first, as BMP files store numbers: 62 in 4 bytes becomes 3E 00 00 00. count
// goes up to 4, the size of value.
void put_le(std::string* bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; i++)
        *bytes += (char)(value >> (8 * i));
}

// A 1-bit BMP of 8 x 8 pixels (two palette entries): SDL reads it, our readers do not.
std::string one_bit_bmp()
{
    std::string b = "BM";
    auto put = [&b](uint32_t v, int bytes) { put_le(&b, v, bytes); };
    // File size of 94 bytes: file header 14, picture header 40, two palette entries of 4 bytes,
    // eight rows of 4 bytes.
    put(14 + 40 + 8 + 32, 4);
    put(0, 4);
    // Where the pixels start: byte 62, right after the palette. It has to follow any change to the
    // palette size.
    put(14 + 40 + 8, 4);
    put(40, 4);
    put(8, 4);
    put(8, 4);
    // One plane, then one bit a pixel. These two fields are 2 bytes wide, unlike those around
    // them.
    put(1, 2);
    put(1, 2);
    put(0, 4);
    put(32, 4);
    put(2835, 4);
    put(2835, 4);
    put(2, 4);
    put(0, 4);
    put(0x000000, 4);
    put(0xFFFFFF, 4);
    // Eight pixels fill one byte, and BMP rows are padded to a multiple of 4 bytes. put writes the
    // low byte first, so the pattern comes first and three zero bytes pad it. 0x55 and 0xAA are
    // each other's inverse, which gives a checkerboard.
    for (int row = 0; row < 8; row++)
        put(row % 2 ? 0xAA : 0x55, 4);
    return b;
}

// The bytes of an 8-bit run-length BMP, as ImageMagick writes one by default.
std::string run_length_bmp()
{
    std::string b = "BM";
    auto put = [&b](uint32_t v, int bytes) { put_le(&b, v, bytes); };
    // 1082 bytes: the two headers, 256 palette entries of 4 bytes, and 4 bytes of run-length data.
    put(14 + 40 + 1024 + 4, 4);
    put(0, 4);
    put(14 + 40 + 1024, 4);
    put(40, 4);
    put(300, 4);
    put(280, 4);
    put(1, 2);
    put(8, 2);
    put(1, 4);   // BI_RLE8
    put(4, 4);
    put(2835, 4);
    put(2835, 4);
    put(256, 4);
    put(0, 4);
    // A grey ramp: entry 128 is 0x808080, and the fourth byte of each entry stays 0.
    for (int i = 0; i < 256; i++)
        put((uint32_t)i * 0x010101, 4);
    // Written low byte first this is 00 00 00 01: an end-of-line code and then the end-of-bitmap
    // code. The data holds no pixel, which is enough for a test of the header.
    put(0x01000000, 4);   // end of picture
    return b;
}

// Like Fault, but one entry can expect several lines and also rule texts out. plant returns
// nothing and fills two lists instead, which also allows ASSERT macros inside it.
struct Note {
    const char* what;
    // Plants the fault; appends the expected starts of lines ("FILE:LINE: ...")
    // and texts that must not appear.
    std::function<void(LintIssue*, std::vector<std::string>*, std::vector<std::string>*)> plant;
    bool warningsOnly;   // exits 0, and 1 only with --strict
};

void PrintTo(const Note& c, std::ostream* os)
{
    support::print_case(c.what, os);
}

// Opens at and append_line to the lambdas in kNotes, as LintFault does for its own table.
class LintNote : public LintIssue, public ::testing::WithParamInterface<Note> {
public:
    using LintIssue::append_line;
    using LintIssue::at;
    // Appends lines to the help article; the number of the first.
    int append(const std::vector<std::string>& lines)
    {
        // Taken before anything is written. The following lines are first + 1, first + 2 and so
        // on, provided that no text holds a line feed.
        int first = line_count(at(kHelp)) + 1;
        for (const std::string& line : lines)
            append_line(kHelp, line);
        return first;
    }
};

std::string help_at(int line)
{
    return where(kHelp, line);
}

// Entries with true expect warnings and nothing worse; those with false expect a problem or, with
// an empty want list, just the absence of some texts. Columns in the expected lines count bytes
// from 1.
const Note kNotes[] = {
    {"unknown tag", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         int line = static_cast<LintNote*>(t)->append({"before <#FOOTNOTE:1#>after"});
         // "before " takes seven columns, so the tag starts at column 8.
         want->push_back(help_at(line) + "warning: unknown tag <#FOOTNOTE:1#> at column 8");
     }, true},
    {"tag without its end swallows the next", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         int line = static_cast<LintNote*>(t)->append({"<#BOLD<#COLOR:FF0000#>red"});
         // "<#BOLD" fills columns 1 to 6 and the next tag opens at 7. Its fourteen characters
         // before the #> put that at column 21, where the first tag ends as well.
         want->push_back(help_at(line) + "warning: the tag at column 1 has no #> before the next <# at column 7: it "
                                         "runs to the #> at column 21");
     }, true},
    {"LINK without ENDL", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         // Two open links show both endings: the first runs into the second, the second meets no
         // further LINK, as the added lines are the last of the article.
         int line = static_cast<LintNote*>(t)->append(
             {"<#LINK:ART:DATA/arts/index.art#>home", "<#LINK:ART:DATA/arts/help.art#>help"});
         want->push_back(help_at(line) + "warning: LINK without ENDL: the link runs on to the next LINK at line " +
                         std::to_string(line + 1));
         want->push_back(help_at(line + 1) + "warning: LINK without ENDL: the link runs to the end of the article");
     }, true},
    {"UTF-8 text", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>* absent) {
         // U+201C is E2 80 9C: its 0x80 and 0x9C belong to the sequence.
         int line = static_cast<LintNote*>(t)->append({"caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D"});
         // The three sequences are the accented letter and the two quotation marks; "caf" puts the
         // first at column 4.
         want->push_back(help_at(line) + "warning: UTF-8 text: 3 sequences, the first C3 A9 at column 4");
         absent->push_back("Windows-1252");
     }, true},
    {"Windows-1252 bytes", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>* absent) {
         int line = static_cast<LintNote*>(t)->append({"\x93quoted\x94 and caf\xE9"});
         // 0x93 and 0x94 are counted. 0xE9 is not, as it lies above the range that marks text as
         // Windows-1252.
         want->push_back(help_at(line) + "warning: Windows-1252 text: 2 bytes in 0x80-0x9F, the first 0x93 at column 1");
         absent->push_back("UTF-8");
     }, true},
    {"no encoding warnings in a face with a table", [](LintIssue* t, std::vector<std::string>*, std::vector<std::string>* absent) {
         auto* f = static_cast<LintNote*>(t);
         // Eighteen lines, each a byte and a number, from 0xA1 with 36 to 0xB2 with 53. The table
         // has the name of the face with another extension. 0x93 is not in it, yet no warning is
         // expected: having a table is enough.
         std::string table;
         for (int i = 0; i < 18; i++)
             table += std::string(1, (char)(0xA1 + i)) + " " + std::to_string(36 + i) + "\n";
         write_file(f->at("DATA/fonts/DejaVuSans.ttt"), table);
         f->append({"<#FACENAME:DATA/fonts/DejaVuSans.ttf#>caf\xC3\xA9 \x93pl\x94"});
         absent->push_back("UTF-8");
         absent->push_back("Windows-1252");
     }, false},
    {"UTF-8 issue: its text is meant, its bad bytes are problems", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>* absent) {
         auto* f = static_cast<LintNote*>(t);
         write_file(f->at("DATA/configs/text.txt"), "encoding = utf-8\n");
         // The first line is the text that draws a warning in an issue without this setting; here
         // it has to pass in silence. In the second, "ok then caf" takes eleven columns, so the
         // bad byte is at 12.
         int line = f->append({"caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D", "ok then caf\xE9 \x93"});
         want->push_back(help_at(line + 1) + "invalid UTF-8 at column 12 (byte E9): the reader shows U+FFFD there");
         absent->push_back("warning: UTF-8 text");
         absent->push_back("Windows-1252");
     }, false},
    {"UTF-8 issue: a bad search list line", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         auto* f = static_cast<LintNote*>(t);
         write_file(f->at("DATA/configs/text.txt"), "encoding = utf-8\n");
         f->append_line("DATA/configs/search.lst", "DATA/arts/caf\xE9.art");
         // "DATA/arts/caf" is thirteen characters long, which puts the bad byte at column 14.
         want->push_back(where("DATA/configs/search.lst", line_count(f->at("DATA/configs/search.lst"))) +
                         "invalid UTF-8 at column 14 (byte E9)");
     }, false},
    {"UTF-8 issue: a character no face has", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>* absent) {
         auto* f = static_cast<LintNote*>(t);
         write_file(f->at("DATA/configs/text.txt"), "encoding = utf-8\n");
         // DejaVu has Cyrillic but no kanji and nothing in the private-use area.
         int line = f->append({"<#FACENAME:DATA/fonts/DejaVuSans.ttf#>\xD0\x96 \xE6\x97\xA5 \xEE\x80\x80", "\xE6\x97\xA5 again"});
         want->push_back(help_at(line) + "warning: no face has U+65E5: the reader shows U+FFFD");
         want->push_back(help_at(line) + "warning: no face has U+E000");
         // U+0416 is the Cyrillic letter at the start of the text, which the face has. It must not
         // be named.
         absent->push_back("U+0416");
         // The second line repeats a character already reported, and a character is reported once,
         // at its first place.
         absent->push_back(help_at(line + 1));
     }, true},
    {"UTF-8 issue: right-to-left text", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         auto* f = static_cast<LintNote*>(t);
         write_file(f->at("DATA/configs/text.txt"), "encoding = utf-8\n");
         int line = f->append({"Shalom: \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"});
         // "Shalom: " takes eight columns. Unlike a missing character this is a problem and not a
         // warning, so the entry is marked false.
         want->push_back(help_at(line) + "right-to-left text (U+05E9 at column 9): the reader lays out left-to-right"
                                         " lines only");
     }, false},
    {"an encoding the reader does not know", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         write_file(static_cast<LintNote*>(t)->at("DATA/configs/text.txt"), "# ours\nencoding = koi8-r\n");
         want->push_back(where("DATA/configs/text.txt", 2) + "unknown encoding \"koi8-r\" (utf-8 or latin-1)");
     }, false},
    {"byte-order mark in an article", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>* absent) {
         auto* f = static_cast<LintNote*>(t);
         write_file(f->at(kHelp), "\xEF\xBB\xBF" + read_file(f->at(kHelp)));
         want->push_back(help_at(1) + "warning: byte-order mark EF BB BF at the start");
         // The mark is itself a UTF-8 sequence, but it must not be reported a second time as UTF-8
         // text.
         absent->push_back("UTF-8");
     }, true},
    {"byte-order mark in a configuration file", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         auto* f = static_cast<LintNote*>(t);
         const std::string fonts = "DATA/configs/fonts.txt";
         write_file(f->at(fonts), "\xEF\xBB\xBF" + read_file(f->at(fonts)));
         want->push_back(where(fonts, 1) + "warning: byte-order mark EF BB BF at the start");
         // The literal is split after the mark on purpose: a hexadecimal escape takes in every hex
         // digit that follows, so the D of DATA would become part of \xBF.
         want->push_back(where(fonts, 1) + "\xEF\xBB\xBF" + "DATA/fonts/");   // and the first face is lost to it
     }, false},
    {"CR-only line ends", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         int line = static_cast<LintNote*>(t)->append({"one\rtwo\rthree"});
         // The first carriage return follows "one" at column 4. After it come "two", the second
         // carriage return and "three": 3 + 1 + 5 = 9 bytes.
         want->push_back(help_at(line) + "warning: line end of a carriage return alone at column 4 (2 on this line): "
                                         "the reader ends the line there and drops the 9 bytes after it");
     }, true},
    {"text wider than the narrowest article band", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         // The paper panel draws articles 24 pixels into its 640-pixel band.
         int line = static_cast<LintNote*>(t)->append({"<#FACENAME::FIXED#>" + std::string(78, 'w'),
                                                       std::string(76, 'n')});
         // The fixed face is 8 pixels wide: 78 letters end at 624, past the 616 that 640 - 24
         // leaves, while 76 would end at 608 and fit.
         want->push_back(help_at(line) + "warning: text runs to x = 624, past the right edge of the view at 616 "
                                         "(the narrowest article band)");
     }, true},
    {"picture larger than the screen", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         auto* f = static_cast<LintNote*>(t);
         // Too wide but not too high: one side over the limit is enough for the warning. If the
         // picture cannot be written, ASSERT leaves the lambda with want still empty and the test
         // already marked as failed.
         ASSERT_TRUE(support::write_png_rgb(f->at("DATA/pics/wide.png"), 700, 20,
                                            std::vector<uint32_t>(700 * 20, 0x336699)));
         int line = f->append({"<#PICTURE:DATA/pics/wide.png#>"});
         want->push_back(help_at(line) + "warning: picture DATA/pics/wide.png is 700 x 20, larger than the 640 x 480 screen");
     }, true},
    {"every markup stop of an article", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         int line = static_cast<LintNote*>(t)->append(
             {"<#SIZE:1:16#>small", "between", "<#JLIMIT:1#>narrow", "<#COLOR:zz#>", "after"});
         want->push_back(help_at(line) + "Fontsize -> Out of range !");
         want->push_back(help_at(line + 2) + "JLIMIT -> invalid value !");
         want->push_back(help_at(line + 3) + "Error inside token !");
     }, false},
    {"every stop of one line, each with what to write", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         int line = static_cast<LintNote*>(t)->append({"x <#COLOR:GG0000#>y <#SIZE:a:b#> z <#BOLD"});
         want->push_back(help_at(line) + "Error inside token ! (COLOR needs a hexadecimal colour, as in <#COLOR:FF8000#>)");
         want->push_back(help_at(line) + "Error inside token ! (SIZE needs two numbers, width:height");
         // The two closed tags take 16 and 12 columns, and with the letters and spaces between
         // them the last tag opens at column 36.
         want->push_back(help_at(line) + "Unexpected end of tag ! (the tag at column 36 reaches the end of its line");
     }, false},
    {"two-field PICLINK with a prefixed target", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>* absent) {
         int line = static_cast<LintNote*>(t)->append({"<#PICLINK:DATA/pics/go_help.png:ART:DATA/arts/index.art#>"});
         // With two fields the second is taken as a hover picture, so ART lands in the wrong
         // place. The suggested form names the picture twice, as its own hover picture, to keep
         // the look of the link.
         want->push_back(help_at(line) + "PICLINK with two fields takes no ART: target (it reads ART as the hover"
                                         " picture): write the three-field form <#PICLINK:DATA/pics/go_help.png:"
                                         "DATA/pics/go_help.png:ART:DATA/arts/index.art#>");
         absent->push_back("Internal error");
     }, false},
    {"FACENAME of a face the list lacks", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         int line = static_cast<LintNote*>(t)->append({"<#FACENAME:DATA/fonts/Nope.ttf#>text"});
         want->push_back(help_at(line) + "Specified font FACENAME cannot be preloaded [Not in colection!] ! "
                                         "(FACENAME DATA/fonts/Nope.ttf: no such face in DATA/configs/fonts.txt)");
     }, false},
    {"TITLE wider than the caption box", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         int line = static_cast<LintNote*>(t)->append(
             {"<#FACENAME::FIXED#><#TITLE#>A title of sixty characters that the box cannot hold whole<#END#>"});
         // The title has 58 characters at 8 pixels each: 464. It is measured against 412, the box
         // of the first panel, and not against the 560 of the second.
         want->push_back(help_at(line) + "warning: the TITLE is 464 pixels wide in its face, the caption box 412: its"
                                         " end is cut off");
     }, true},
    {"hover picture of another size", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         auto* f = static_cast<LintNote*>(t);
         ASSERT_TRUE(support::write_png_rgb(f->at("DATA/pics/a.png"), 40, 20, std::vector<uint32_t>(40 * 20, 0x336699)));
         ASSERT_TRUE(support::write_png_rgb(f->at("DATA/pics/b.png"), 30, 20, std::vector<uint32_t>(30 * 20, 0x993366)));
         int line = f->append({"<#PICLINK:DATA/pics/a.png:DATA/pics/b.png:ART:DATA/arts/index.art#>"});
         want->push_back(help_at(line) + "warning: PICLINK hover picture DATA/pics/b.png is 30 x 20, its picture "
                                         "DATA/pics/a.png 40 x 20");
     }, true},
    {"animated GIF", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>* absent) {
         auto* f = static_cast<LintNote*>(t);
         fixtures::GifSpec spec;
         spec.width = 4;
         spec.height = 4;
         spec.m = 2;
         spec.tableBits = 1;
         spec.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
         spec.indexes = fixtures::Bytes(16, 1);
         fixtures::Bytes one = fixtures::make_gif(spec);
         // The frame again before the trailer: a second image of the same size.
         size_t frame = 13 + 3 * 4;
         fixtures::Bytes two(one.begin(), one.end() - 1);
         // two ends without the trailer byte, which is cut off above. The part of one from the
         // image on, trailer included, then makes the second frame and closes the file.
         two.insert(two.end(), one.begin() + (long)frame, one.end());
         fixtures::write_file(f->at("DATA/pics/anim.gif"), two);
         fixtures::write_file(f->at("DATA/pics/still.gif"), one);
         int line = f->append({"<#PICTURE:DATA/pics/anim.gif#><#GOTO:+10:0#><#PICTURE:DATA/pics/still.gif#>"});
         want->push_back(help_at(line) + "warning: animated GIF DATA/pics/anim.gif (2 frames): the reader shows only"
                                         " its first frame");
         // A GIF with one frame stands on the same line and must not be mentioned.
         absent->push_back("still.gif");
     }, true},
    {"EXE: targets the reader refuses", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>* absent) {
         int line = static_cast<LintNote*>(t)->append({"<#LINK:EXE:../etc/passwd#>up<#ENDL#>",
                                                       "<#LINK:EXE:DATA/arts/help.art#>inside<#ENDL#>",
                                                       "<#LINK:EXE:file:///etc/passwd#>file<#ENDL#>",
                                                       "<#LINK:EXE:https://example.org/#>web<#ENDL#>",
                                                       "<#LINK:EXE:mailto:crew@example.org#>mail<#ENDL#>"});
         want->push_back(help_at(line) + "EXE: link the reader refuses: ../etc/passwd");
         want->push_back(help_at(line + 1) + "EXE: link the reader refuses: DATA/arts/help.art");
         want->push_back(help_at(line + 2) + "EXE: link the reader refuses: file:///etc/passwd");
         // The web and mail links are accepted. Only the path upwards, the file inside DATA and
         // the file: link are refused.
         absent->push_back("example.org");
     }, false},
    {"launcher picture the launcher cannot read", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         write_file(static_cast<LintNote*>(t)->at("DATA/panels/launcher.bmp"), run_length_bmp());
         // The clean issue has no such picture and lints clean, so the file is optional; once
         // there, it has to be one the launcher can read.
         want->push_back(where("DATA/panels/launcher.bmp", 0) + "Cannot get Bitmap for bitmap setup ! (DATA/panels/"
                         "launcher.bmp: biCompression != BI_RGB: save as uncompressed 8- or 24-bit BMP)");
     }, false},
    {"article picture the decoder refuses", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         auto* f = static_cast<LintNote*>(t);
         // Four components for each of 16 pixels, hence 64 bytes; the fourth is what makes it a
         // CMYK JPEG.
         ASSERT_TRUE(fixtures::make_jpg(f->at("DATA/pics/print.jpg"), 4, 4, 4, fixtures::Bytes(64, 0x80)));
         int line = f->append({"<#PICTURE:DATA/pics/print.jpg#>", "<#PICTURE:DATA/pics/gone.png#>"});
         want->push_back(help_at(line) + "Pix loader error ![JPG] (DATA/pics/print.jpg: CMYK JPEG: convert to RGB)");
         want->push_back(help_at(line + 1) + "Pix loader error ![PNG] (DATA/pics/gone.png: cannot open the file)");
     }, false},
    {"pictures that end early", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>* absent) {
         auto* f = static_cast<LintNote*>(t);
         fixtures::GifSpec spec;
         spec.width = 64;
         spec.height = 4;
         spec.m = 7;
         for (int i = 0; i < 64 * 4; i++)
             spec.indexes.push_back((uint8_t)(i % 128));   // one 8-bit code a pixel
         fixtures::Bytes gif = fixtures::make_gif(spec);
         // Signature and screen descriptor, 256 colours, image descriptor, code size, block
         // length, then 80 bytes of data. The 79 pixels left fill row 0 (64) and 15 of row 1, so
         // row 1 is the first one reported as missing.
         gif.resize(13 + 768 + 10 + 1 + 1 + 80);   // a clear code and 79 pixels
         fixtures::write_file(f->at("DATA/pics/cut.gif"), gif);
         fixtures::Bytes samples(48 * 64 * 3);
         // A varied picture makes the compressed data long. A flat one would shrink to little more
         // than its headers, and half the file might end before any row.
         for (size_t i = 0; i < samples.size(); i++)
             samples[i] = (uint8_t)(i * 7);
         ASSERT_TRUE(fixtures::make_jpg(f->at("DATA/pics/cut.jpg"), 48, 64, 3, samples));
         fixtures::Bytes jpg = fixtures::read_file(f->at("DATA/pics/cut.jpg"));
         jpg.resize(jpg.size() / 2);
         fixtures::write_file(f->at("DATA/pics/cut.jpg"), jpg);
         int line = f->append({"before", "<#PICTURE:DATA/pics/cut.gif#>", "<#PICTURE:DATA/pics/cut.jpg#>"});
         want->push_back(help_at(line + 1) + "warning: DATA/pics/cut.gif: rows 1.. are missing (the file ends early)");
         // The row number is left out, as it depends on how far the JPEG data happens to reach in
         // half a file.
         want->push_back(help_at(line + 2) + "warning: DATA/pics/cut.jpg: rows ");
         // The JPEG library's own message must not get through to the output beside lint's
         // warning.
         absent->push_back("Premature end");
     }, true},
    {"a 1-bit icon is fine", [](LintIssue* t, std::vector<std::string>*, std::vector<std::string>* absent) {
         write_file(static_cast<LintNote*>(t)->at("DATA/panels/icon.bmp"), one_bit_bmp());
         // With an empty want list and false, the test does not look at the exit status: the icon
         // just must not be mentioned.
         absent->push_back("icon.bmp");
     }, false},
    {"an icon SDL cannot read", [](LintIssue* t, std::vector<std::string>* want, std::vector<std::string>*) {
         write_file(static_cast<LintNote*>(t)->at("DATA/panels/icon.bmp"), "BM not a picture");
         // What follows the colon is SDL's own wording, so it is not compared.
         want->push_back(where("DATA/panels/icon.bmp", 0) + "SDL cannot read the icon: ");
     }, false},
};

TEST_P(LintNote, IsReportedAtItsLine)
{
    std::vector<std::string> want, absent;
    GetParam().plant(this, &want, &absent);
    LintRun r = lint(issue);
    // Each expected start is looked for by itself, so the order of lines in the output does not
    // matter.
    for (const std::string& expected : want) {
        bool found = false;
        for (const std::string& line : lines_of(r.out))
            found |= line.compare(0, expected.size(), expected) == 0;
        EXPECT_TRUE(found) << "expected a line starting \"" << expected << "\" in:\n" << r.out;
    }
    // Searched in the whole output and not just at the start of lines, so a text to be ruled out
    // has to be one that no other message contains.
    for (const std::string& text : absent)
        EXPECT_EQ(r.out.find(text), std::string::npos) << text << " in:\n" << r.out;
    // Warnings alone exit 0, and the same issue has to exit 1 with --strict. If problems were
    // expected the status is 1 at once. An entry that only rules texts out gets no check of its
    // status.
    if (GetParam().warningsOnly) {
        EXPECT_EQ(r.status, 0) << r.out;
        LintRun strict = lint_with("--strict --issue " + issue, dir + "/strict.out");
        EXPECT_EQ(strict.status, 1) << strict.out;
        EXPECT_NE(strict.out.find(" (--strict fails on warnings); "), std::string::npos) << strict.out;
    } else if (!want.empty()) {
        EXPECT_EQ(r.status, 1) << r.out;
    }
    EXPECT_TRUE(tmp_files(issue).empty());
}

INSTANTIATE_TEST_SUITE_P(Planted, LintNote, ::testing::ValuesIn(kNotes), support::case_name<Note>);

}  // namespace

namespace {

// Lint can be told the folder or be started inside it. Both runs have to find the same fault; only
// the name of the issue in the summary differs.
TEST_F(LintIssue, TheIssueIsTheCurrentFolderOrTheOneNamed)
{
    append_line(kHelp, "<#LINK:ART:DATA/arts/gone.art#>gone<#ENDL#>");
    std::string expected = where(kHelp, line_count(at(kHelp))) + "ART: link to a missing article: DATA/arts/gone.art\n";
    LintRun named = lint_with("--issue " + issue, dir + "/named.out");
    // The path is relative to the issue after cd, so the output lands in dir. Values in braces are
    // evaluated from left to right, so the command has run before its output is read.
    LintRun here{sh("cd " + issue + " && " + kBuild + "/magtool lint >../here.out 2>&1"), read_file(dir + "/here.out")};
    for (const LintRun& r : {named, here}) {
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    }
    EXPECT_NE(named.out.find("\n" + issue + ": 1 problem"), std::string::npos) << named.out;
    // The summary names the folder as it was given, which is "." when none was.
    EXPECT_NE(here.out.find("\n.: 1 problem"), std::string::npos) << here.out;
    // --issue without a folder is a mistake in the command and gets a status other than the 1 for
    // problems found.
    EXPECT_EQ(lint_with("--issue", dir + "/bare.out").status, 2);
}

TEST_F(LintIssue, AnEditAfterPackingIsReported)
{
    // The archive goes into the issue folder itself, so that DATA and data.rs lie side by side. It
    // is made before the edit below and therefore holds the article without the bad link.
    ASSERT_EQ(sh(kBuild + "/magtool pack " + issue + " " + at("data.rs") + " >/dev/null"), 0);
    append_line(kHelp, "<#LINK:ART:DATA/arts/gone.art#>gone<#ENDL#>");
    const std::string stale = where(kHelp, 0) + "warning: newer than data.rs: the archive holds an older copy (pack again)\n";
    const std::string missing = "ART: link to a missing article: DATA/arts/gone.art";

    LintRun tree = lint_with("--issue " + issue, dir + "/tree.out");
    EXPECT_EQ(tree.status, 1) << tree.out;
    // rfind with position 0 tests the start of the text: the first line has to say which of the
    // two forms is being checked.
    EXPECT_EQ(tree.out.rfind("checking the DATA folder (", 0), 0u) << tree.out;
    EXPECT_NE(tree.out.find(stale), std::string::npos) << tree.out;
    EXPECT_NE(tree.out.find(missing), std::string::npos) << tree.out;
    // An article that was not edited must not be called newer.
    EXPECT_EQ(tree.out.find("DATA/arts/index.art: warning: newer"), std::string::npos) << tree.out;

    LintRun packed = lint_with("--packed --issue " + issue, dir + "/packed.out");
    EXPECT_EQ(packed.out.rfind("checking data.rs (", 0), 0u) << packed.out;
    EXPECT_NE(packed.out.find(stale), std::string::npos) << packed.out;
    // The bad link exists only in the folder, so a run that reads the archive must not see it.
    // What remains is the warning about the older copy, hence status 0 here and 1 with --strict
    // below.
    EXPECT_EQ(packed.out.find(missing), std::string::npos) << packed.out;
    EXPECT_EQ(packed.status, 0) << packed.out;
    EXPECT_EQ(lint_with("--strict --packed --issue " + issue, dir + "/strict.out").status, 1);

    // With the archive gone, --packed has to fail and not turn to the DATA folder, which is still
    // there.
    unlink(at("data.rs").c_str());
    LintRun none = lint_with("--packed --issue " + issue, dir + "/none.out");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out.rfind("data.rs: missing: --packed reads data.rs only\n", 0), 0u) << none.out;
}

}  // namespace
