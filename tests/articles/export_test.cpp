// Plain-text export: tags removed, line ends kept, the 4095-character piece
// boundary, and the numbering of the output files.
#include "support/case_name.h"
#include "support/art_fixture.h"
#include "support/child.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace arttest;

namespace {

// Names of the export files in the working directory. readdir gives no fixed order, so they are
// sorted, as text: fil_10 would come before fil_2.
std::vector<std::string> exported_files()
{
    std::vector<std::string> names;
    DIR* d = opendir(".");
    while (dirent* e = readdir(d))
        if (!strncmp(e->d_name, "fil_", 4))
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

class Export : public ArtTest {
protected:
    // Exports the source (only the name of the Art counts) and returns the
    // one file written.
    std::string export_of(const std::string& source)
    {
        put_file("t.art", source);
        // Only the name is filled in and nothing is loaded, so the export has to read the source
        // file itself.
        Art art = {};
        strcpy(art.name, "DATA/arts/t.art");
        art_export_text(&art);
        std::vector<std::string> files = exported_files();
        // Holds for one call per test, as a second export would leave two files. EXPECT is used
        // because ASSERT cannot return from a function with a result.
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? "<none>" : read_text(files[0], "<missing>");
    }
};

struct ExportCase {
    const char* name;
    std::string source;
    std::string text;
};

// GoogleTest finds this through the parameter's type, so it must stay in the same namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const ExportCase& c, std::ostream* os)
{
    support::print_case(c.name, os);
}

// The long cases turn on the 4095-character piece. 4094 letters and "<" fill one, so "#" opens the
// next and no tag is seen: all is written. 4093 letters and "<#" fill one, so the tag ends with
// its piece and "B#>z" follows as text. 4090 letters and "<#B#>" fit exactly, and the tag goes.
const ExportCase kExportCases[] = {
    {"TitleTextStays", "<#TITLE#>The title<#END#>\n", "The title\n"},
    {"OnlyTagsLeaveTheLineEnd", "<#BOLD#><#ITALIC#>\r\n\n", "\r\n\n"},
    {"LessThanIsText", "a<b <\n", "a<b <\n"},
    {"TabsAndLinks", "a\tb<#LINK:ART:x.art#>c<#ENDL#>d\n", "a\tbcd\n"},
    {"TagWithoutEndTakesTheLineEnd", "x<#BROKEN\nnext\n", "xnext\n"},
    {"UnfinishedLastLine", "end<#B", "end"},
    {"LessThanEndingAPieceIsWritten", std::string(4094, 'a') + "<#BOLD#>z\n",
     std::string(4094, 'a') + "<#BOLD#>z\n"},
    {"TagInsideOnePiece", std::string(4090, 'a') + "<#B#>z\n", std::string(4090, 'a') + "z\n"},
    {"TagCutByPieceBoundary", std::string(4093, 'a') + "<#B#>z\n",
     std::string(4093, 'a') + "B#>z\n"},
    {"HeaderWithMarkup", "<#KEYWORDS#>one < two<#END#>\n", "one < two\n"},
};

class ExportText : public Export, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportText, WritesTheTextWithoutTags)
{
    EXPECT_EQ(export_of(GetParam().source), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Files, ExportText, ::testing::ValuesIn(kExportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The export of a range of source lines is that part of the whole export:
// line by line the parts add up to it, whatever the tags and pieces.
TEST_P(ExportText, LineByLineThePartsMakeTheWhole)
{
    put_file("t.art", GetParam().source);
    Art art = {};
    strcpy(art.name, "DATA/arts/t.art");
    std::string whole, parts, part;
    ASSERT_TRUE(art_export_string(&art, &whole));
    // One more than the line feeds, to reach a last line without one. For a source that ends in a
    // line feed the last round asks for a line past the end, which must succeed and add nothing.
    int lines = 1 + (int)std::count(GetParam().source.begin(), GetParam().source.end(), '\n');
    for (int line = 1; line <= lines; line++) {
        // The part has to be replaced by each call, not added to, or the sum would hold the early
        // lines several times.
        ASSERT_TRUE(art_export_lines(&art, line, line, &part));
        parts += part;
    }
    EXPECT_EQ(parts, whole);
}

TEST_F(Export, ARangeOfLinesIsThoseLinesAsExported)
{
    put_file("t.art", "<#TITLE#>T<#END#>\nfirst\n<#BOLD#>second<#LINK:x#> link<#ENDL#>\nthird\n");
    Art art = {};
    strcpy(art.name, "DATA/arts/t.art");
    std::string text;
    // Line numbers start at 1 and both ends are included.
    ASSERT_TRUE(art_export_lines(&art, 2, 3, &text));
    EXPECT_EQ(text, "first\nsecond link\n");
    // The source has four lines; an end beyond the last one is accepted and simply stops there.
    ASSERT_TRUE(art_export_lines(&art, 4, 9, &text));
    EXPECT_EQ(text, "third\n");
    strcpy(art.name, "DATA/arts/gone.art");
    EXPECT_FALSE(art_export_lines(&art, 1, 1, &text));
}

TEST_F(Export, UnreadableArticleWritesNothing)
{
    Art* art = load("x\n");
    // The article is removed after loading, so an export made from the loaded lines instead of the
    // source would be noticed.
    ASSERT_EQ(unlink("t.art"), 0);
    EXPECT_EQ(art_export_text(art), -1);
    EXPECT_TRUE(exported_files().empty());
}

// The counter lives for the whole process: numbering runs in a child of its own.
TEST_F(Export, NumberingSkipsExistingFilesAndContinues)
{
    // The child inherits the counter as it stands, so the expected 0 needs a process in which
    // nothing was exported before.
    int status = support::child_wait_status([&] {
        fatal_set_trap(nullptr);
        Art* art = new Art();
        put_file("t.art", "one\n");
        art_load(art, "DATA/arts/t.art");
        int numbers[3];
        numbers[0] = art_export_text(art);          // nothing there yet: 0
        // Placed ahead of the counter: the next export takes 1, and the one after must step over
        // 2.
        put_file("fil_2.txt", "old");
        numbers[1] = art_export_text(art);          // 1
        numbers[2] = art_export_text(art);          // 2 exists: 3
        int ok = numbers[0] == 0 && numbers[1] == 1 && numbers[2] == 3 &&
                 read_text("fil_0.txt", "<missing>") == "one\n" && read_text("fil_1.txt", "<missing>") == "one\n" &&
                 read_text("fil_2.txt", "<missing>") == "old" && read_text("fil_3.txt", "<missing>") == "one\n";
        // The child's variables are lost to the parent, so the verdict travels as exit status.
        // _exit skips the exit handlers and static destructors copied from the parent.
        _exit(ok ? 0 : 3);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Export, NewRunSkipsNumbersInUse)
{
    put_file("fil_0.txt", "a");
    put_file("fil_1.txt", "b");
    int status = support::child_wait_status([&] {
        fatal_set_trap(nullptr);
        Art* art = new Art();
        put_file("t.art", "<#LINK:x#>two<#ENDL#>\n");
        art_load(art, "DATA/arts/t.art");
        art_export_text(art);
        _exit(read_text("fil_2.txt", "<missing>") == "two\n" && read_text("fil_0.txt", "<missing>") == "a" ? 0 : 3);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A link planted at an export name: what it points at is never written.
TEST_F(Export, PlantedLinksAreNotWrittenThrough)
{
    struct Case { const char* target; const char* written; };
    const Case cases[] = {
        {"victim.txt", "fil_1.txt"},     // a link to a file is an existing export: skipped
        {"created.txt", "fil_0.txt"},    // a dangling one is replaced by the export
    };
    for (const Case& c : cases) {
        mkdir("elsewhere", 0755);
        put_file("elsewhere/victim.txt", "victim");
        // A link's relative target is resolved from the directory holding the link, here the
        // working directory.
        ASSERT_EQ(symlink((std::string("elsewhere/") + c.target).c_str(), "fil_0.txt"), 0);
        int status = support::child_wait_status([&] {
            fatal_set_trap(nullptr);
            Art* art = new Art();
            put_file("t.art", "<#TITLE#>text<#END#>\n");
            art_load(art, "DATA/arts/t.art");
            art_export_text(art);
            _exit(0);
        });
        EXPECT_EQ(support::exit_code(status), 0);
        struct stat info;
        // lstat does not follow links, so a link left in place fails the regular-file check.
        EXPECT_TRUE(lstat(c.written, &info) == 0 && S_ISREG(info.st_mode)) << c.target;
        EXPECT_EQ(read_text(c.written, "<missing>"), "text\n") << c.target;
        EXPECT_EQ(read_text("elsewhere/victim.txt", "<missing>"), "victim") << c.target;
        EXPECT_EQ(access("elsewhere/created.txt", F_OK), -1) << c.target;
        // Clears the names for the next round. In the dangling case fil_1.txt does not exist and
        // its unlink fails without harm.
        unlink("fil_0.txt");
        unlink("fil_1.txt");
    }
}

}  // namespace
