// magtool lint on the demo issue as built, and on broken copies of it: one
// planted fault each, found at its FILE:LINE.
#include "../support/temp_dir.h"
#include "../support/tool.h"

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

const std::string kBuild = ORVANE_BINARY_DIR;
const std::string kIssue = kBuild + "/issue";

std::string read_file(const std::string& path)
{
    return support::read_text(path);
}

void write_file(const std::string& path, const std::string& bytes)
{
    support::write_file(path, bytes);
}

int sh(const std::string& command)
{
    return support::shell_status(command);
}

struct LintRun {
    int status;
    std::string out;
};

LintRun lint(const std::string& dir)
{
    std::string outPath = dir + ".out";
    int status = sh(kBuild + "/magtool lint " + dir + " >" + outPath + " 2>&1");
    LintRun r{status, read_file(outPath)};
    unlink(outPath.c_str());
    return r;
}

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
        if (lines[i] == text)
            return (int)i + 1;
    }
    return -1;
}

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
    return (int)lines_of(read_file(path)).size();
}

std::vector<std::string> tmp_files(const std::string& dir)
{
    std::vector<std::string> found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::string(e->d_name).compare(0, 4, "tmp_") == 0)
                found.push_back(e->d_name);
        }
        closedir(d);
    }
    return found;
}

class LintIssue : public ::testing::Test {
protected:
    support::TempDir temp{"lint-test", support::TempDir::Cwd::Stay};
    const std::string dir = temp.path();
    std::string issue;   // an unpacked copy of the demo issue

    void SetUp() override
    {
        issue = dir + "/issue";
        ASSERT_EQ(sh("mkdir " + issue + " && cp -r " + kIssue + "/stage/DATA " + kIssue + "/setup.cfg " +
                     kIssue + "/readme.txt " + issue),
                  0);
    }

    std::string at(const std::string& name) const { return issue + "/" + name; }
    void append_line(const std::string& name, const std::string& text) const
    {
        std::string bytes = read_file(at(name));
        if (!bytes.empty() && bytes.back() != '\n')
            bytes += '\n';
        write_file(at(name), bytes + text + "\n");
    }
    void replace_line(const std::string& name, int number, const std::string& text) const
    {
        std::vector<std::string> lines = lines_of(read_file(at(name)));
        lines.at((size_t)number - 1) = text;
        std::string bytes;
        for (const std::string& l : lines)
            bytes += l + "\n";
        write_file(at(name), bytes);
    }
};

TEST_F(LintIssue, TheBuiltIssueIsCleanAndLeavesNothingBehind)
{
    std::string packed = dir + "/packed";
    ASSERT_EQ(sh("mkdir " + packed + " && cp " + kIssue + "/data.rs " + kIssue + "/setup.cfg " + kIssue +
                 "/readme.txt " + packed),
              0);
    LintRun r = lint(packed);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("clean: 11 articles, 3 panels"), std::string::npos) << r.out;
    EXPECT_TRUE(tmp_files(packed).empty());
}

TEST_F(LintIssue, TheUnpackedIssueIsClean)
{
    LintRun r = lint(issue);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(tmp_files(issue).empty());
}

TEST_F(LintIssue, TheArchiveIsCheckedAsTheReaderReadsIt)
{
    append_line("DATA/arts/files.art", "<#LINK:ART:DATA/arts/gone.art#>gone<#ENDL#>");
    int line = line_count(at("DATA/arts/files.art"));
    std::string packed = dir + "/packed";
    ASSERT_EQ(sh("mkdir " + packed + " && " + kBuild + "/magtool pack " + issue + " " + packed +
                 "/data.rs >/dev/null && cp " + at("setup.cfg") + " " + at("readme.txt") + " " + packed),
              0);
    LintRun r = lint(packed);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DATA/arts/files.art:" + std::to_string(line) +
                         ": ART: link to a missing article: DATA/arts/gone.art\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(tmp_files(packed).empty());
}

TEST_F(LintIssue, NoIssueHereIsOneProblem)
{
    sh("rm -rf " + at("DATA"));
    LintRun r = lint(issue);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "data.rs:0: no data.rs and no DATA folder here: not an issue\n" + issue +
                         ": 1 problem in 1 file\n");
}

// ---- One planted fault each -------------------------------------------------------

struct Fault {
    const char* what;
    // Plants the fault in the copy; returns the expected start of the line
    // ("FILE:LINE: message ...").
    std::function<std::string(LintIssue*)> plant;
};

class LintFault : public LintIssue, public ::testing::WithParamInterface<Fault> {
public:
    using LintIssue::append_line;
    using LintIssue::at;
    using LintIssue::replace_line;
};

std::string where(const std::string& file, int line)
{
    return file + ":" + std::to_string(line) + ": ";
}

const char kMain[] = "DATA/panels/main.txt";

const Fault kFaults[] = {
    {"markup error", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->replace_line("DATA/arts/reading.art", 3, "<#SIZE:1:16#>too small");
         return where("DATA/arts/reading.art", 3) + "Fontsize -> Out of range !";
     }},
    {"tag without its end", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/arts/help.art", "<#COLOR:FF00");
         return where("DATA/arts/help.art", line_count(f->at("DATA/arts/help.art"))) + "Unexpected end of tag !";
     }},
    {"article picture that does not load", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->replace_line("DATA/arts/showcase.art", 2, "<#PICTURE:DATA/pics/none.png#>");
         return where("DATA/arts/showcase.art", 2) + "Pix loader error ![PNG]";
     }},
    {"face not in the font pool", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/arts/panels.art", "<#FACENAME:DATA/fonts/Gone.ttf#>words");
         return where("DATA/arts/panels.art", line_count(f->at("DATA/arts/panels.art"))) + "Specified font";
     }},
    {"ART: link to a missing article", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/arts/index.art", "<#LINK:ART:DATA/arts/gone.art:ALT:Gone#>gone<#ENDL#>");
         return where("DATA/arts/index.art", line_count(f->at("DATA/arts/index.art"))) +
                "ART: link to a missing article: DATA/arts/gone.art";
     }},
    {"PAN: beyond the panels", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/arts/panels.art", "<#LINK:PAN:3#>a fourth panel<#ENDL#>");
         return where("DATA/arts/panels.art", line_count(f->at("DATA/arts/panels.art"))) +
                "PAN: link to panel 3, but the issue has 3 (0 to 2)";
     }},
    {"MSX: to a missing module", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/arts/music.art", "<#LINK:MSX:DATA/msx/gone.xm#>gone<#ENDL#>");
         return where("DATA/arts/music.art", line_count(f->at("DATA/arts/music.art"))) +
                "DATA/msx/gone.xm: missing tune";
     }},
    {"EXE: to a missing document", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         unlink(f->at("readme.txt").c_str());
         return where("DATA/arts/files.art", line_containing(f->at("DATA/arts/files.art"), "<#LINK:EXE:readme.txt")) +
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
         write_file(f->at("DATA/panels/main/b04.gif"), "GIF89a broken");
         return where(kMain, line_number(f->at(kMain), "DATA/panels/main/b04.gif")) +
                "DATA/panels/main/b04.gif: Pix loader error ![GIF]";
     }},
    {"frame of an animated button", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         unlink(f->at("DATA/panels/main/b05_2.gif").c_str());
         return where("DATA/panels/main/b05.ani",
                      line_number(f->at("DATA/panels/main/b05.ani"), "DATA/panels/main/b05_2.gif")) +
                "DATA/panels/main/b05_2.gif: missing picture";
     }},
    {"AniChain header", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->replace_line("DATA/panels/main/star.chn", 1, "0 100 10 10");
         return where("DATA/panels/main/star.chn", 1) + "Internal error !";
     }},
    {"button mask of the wrong size", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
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
         return where("DATA/configs/panels.txt", 4) + "DATA/panels/gone.txt: missing";
     }},
    {"missing face in fonts.txt", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/configs/fonts.txt", "DATA/fonts/Gone.ttf");
         return where("DATA/configs/fonts.txt", 4) + "DATA/fonts/Gone.ttf: missing";
     }},
    {"face that is no TrueType file", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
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
         return where("DATA/configs/msx.txt", 6) + "the list names 4 of its 9 tunes";
     }},
    {"search list names a missing article", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         f->append_line("DATA/configs/search.lst", "DATA/arts/gone.art");
         return where("DATA/configs/search.lst", line_count(f->at("DATA/configs/search.lst"))) +
                "DATA/arts/gone.art: missing article";
     }},
    {"search config", [](LintIssue* t) {
         write_file(static_cast<LintFault*>(t)->at("DATA/configs/search.txt"), "120 195\n");
         return where("DATA/configs/search.txt", 1) + "Error while scaning search config file !";
     }},
    {"short key bindings", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         write_file(f->at("DATA/configs/keydefs.cfg"), read_file(f->at("DATA/configs/keydefs.cfg")).substr(0, 40));
         return where("DATA/configs/keydefs.cfg", 0) + "40 bytes, not 96: slots 10 to 23 are unbound";
     }},
    {"setting out of range", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
         std::string setup = read_file(f->at("setup.cfg"));
         setup[28] = 0;   // msxQuality
         write_file(f->at("setup.cfg"), setup);
         return where("setup.cfg", 0) + "SetupFile fucked !";
     }},
    {"globe texture size", [](LintIssue* t) {
         auto* f = static_cast<LintFault*>(t);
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
         return where("DATA/fonts/fixed.fnt", 0) + "missing";
     }},
};

TEST_P(LintFault, IsFoundAtItsLine)
{
    std::string expected = GetParam().plant(this);
    LintRun r = lint(issue);
    EXPECT_EQ(r.status, 1) << r.out;
    bool found = false;
    for (const std::string& line : lines_of(r.out))
        found |= line.compare(0, expected.size(), expected) == 0;
    EXPECT_TRUE(found) << "expected a line starting \"" << expected << "\" in:\n" << r.out;
    EXPECT_NE(r.out.find(" problem"), std::string::npos) << r.out;
    EXPECT_TRUE(tmp_files(issue).empty());
}

std::string fault_name(const ::testing::TestParamInfo<Fault>& info)
{
    std::string name;
    for (const char* p = info.param.what; *p; p++)
        name += isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Planted, LintFault, ::testing::ValuesIn(kFaults), fault_name);

}  // namespace
