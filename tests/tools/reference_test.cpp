// The authors' reference: docs/ holds exactly what `magtool help` prints,
// and every tag's example is markup the reader loads.
#include "support/maker_fixture.h"

#include "articles/art_tags.h"

#include <gtest/gtest.h>

#include <string>

using namespace makers;

namespace {

// Runs magtool as a command and judges it by exit status and captured output, so the tests cover
// what a user sees. One test compares help topics with the checked-in docs, one feeds each entry
// of kArtTags through the art command, and one pins table rows and exit codes. Every test makes
// its own MakerDir before the first run. The doc comparison is exact, so even a changed space in
// the help text means regenerating the page.
TEST(MagtoolReference, DocsAreTheHelpText)
{
    MakerDir dir;
    for (const char* topic : {"tags", "files"}) {
        support::ToolRun run = magtool_run(std::string("help ") + topic);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string doc = std::string(ORVANE_SOURCE_DIR) + "/docs/" + topic + ".md";
        EXPECT_EQ(support::read_text(doc, "<missing>"), run.out)
            << doc << " is out of date: magtool help " << topic << " > docs/" << topic << ".md";
    }
}

TEST(MagtoolReference, EveryTagExampleLoads)
{
    MakerDir dir;
    // A plain folder: DATA names resolve to the files beside.
    support::shell_status("cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf . && "
                          "convert -size 40x20 xc:'#336699' logo.png && convert -size 40x20 xc:'#6699cc' logo_hi.png");
    support::write_file("fonts.txt", "DATA/fonts/DejaVuSans.ttf\n");
    for (int i = 0; i < kArtTagCount; i++) {
        const ArtTagInfo& t = kArtTags[i];
        std::string example = t.example;
        // The example must contain the whole key, while the form below need only start with its
        // short name.
        EXPECT_NE(example.find(std::string("<#") + t.key), std::string::npos) << t.key << ": " << example;
        // Cuts the key at its first # or :, so a key like "a:b" gives "a"; with neither,
        // find_first_of returns npos and substr keeps it all.
        std::string name = std::string(t.key).substr(0, std::string(t.key).find_first_of("#:"));
        EXPECT_EQ(std::string(t.form).compare(0, name.size() + 2, "<#" + name), 0) << t.form;
        support::write_file("a.art", example + "\nafter the example\n");
        support::ToolRun run = magtool_run("art DATA/arts/a.art");
        EXPECT_EQ(run.status, 0) << example << "\n" << run.err;
        // Text placed after the example must still be printed, which catches a tag that swallows
        // what follows even though the run exits with 0.
        EXPECT_NE(run.out.find("after the example"), std::string::npos) << example;
    }
}

TEST(MagtoolReference, TopicsAndCommandHelp)
{
    MakerDir dir;
    support::ToolRun files = magtool_run("help files");
    EXPECT_NE(files.out.find("| 13 | help | one-shot | open the help article |"), std::string::npos);
    EXPECT_NE(files.out.find("| 14 | playlist mode (+PLIST) |"), std::string::npos);
    EXPECT_NE(files.out.find("| 28 | msxQuality | 1 | 1 best, 2 normal, 3 poor |"), std::string::npos);
    support::ToolRun keys = magtool_run("help keys");
    EXPECT_EQ(keys.status, 0);
    EXPECT_EQ(keys.out, magtool_run("keys --help").out);
    // An unknown topic must exit with 2, not print the overview and succeed.
    EXPECT_EQ(magtool_run("help nothing").status, 2);
    support::ToolRun overview = magtool_run("--help");
    EXPECT_NE(overview.out.find("  tags     every markup tag"), std::string::npos) << overview.out;
    // Help on help is the overview too.
    for (const char* asked : {"help --help", "help -h", "help help"}) {
        support::ToolRun help = magtool_run(asked);
        EXPECT_EQ(help.status, 0) << asked;
        EXPECT_EQ(help.out, overview.out) << asked;
    }
}

}  // namespace
