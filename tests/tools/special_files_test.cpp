// magtool shot, font and new on files that must not be read: a FIFO, a
// device or a link out of the issue. Each run ends promptly with the file
// and the reason; the shell's timeout turns a run that waits into a failure.
#include "support/case_name.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

const std::string kMagtool = std::string(ORVANE_BINARY_DIR) + "/magtool";
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu";

// Runs magtool; status 124 is the timeout's.
support::ToolRun magtool(const std::string& args)
{
    return support::run_tool("timeout 60 " + kMagtool + " " + args);
}

struct Planted {
    const char* what;
    const char* article;   // the article shot
    const char* index;     // DATA/arts/index.art's text ("" leaves it)
    const char* fonts;     // DATA/configs/fonts.txt's text ("" leaves it)
    void (*plant)(const std::string& outside);
    const char* said;      // on standard error or output
};

void PrintTo(const Planted& c, std::ostream* os)
{
    support::print_case(c.what, os);
}

const Planted kPlanted[] = {
    {"FIFO as a picture", "DATA/arts/index.art", "<#PICTURE:DATA/pics/fifo.png#>\n", "",
     [](const std::string&) { mkfifo("issue/DATA/pics/fifo.png", 0644); },
     "DATA/pics/fifo.png: is a FIFO, not a regular file"},
    {"FIFO beside the issue as a picture", "DATA/arts/index.art", "<#PICTURE:DATA/pics/beside.png#>\n", "",
     [](const std::string&) { mkfifo("issue/beside.png", 0644); }, "is a FIFO, not a regular file"},
    {"FIFO as a face", "DATA/arts/index.art", "", "DATA/fonts/DejaVuSans.ttf\nDATA/fonts/fifo.ttf\n",
     [](const std::string&) { mkfifo("issue/DATA/fonts/fifo.ttf", 0644); },
     "DATA/fonts/fifo.ttf: is a FIFO, not a regular file"},
    {"FIFO as the article", "DATA/arts/fifo.art", "", "",
     [](const std::string&) { mkfifo("issue/DATA/arts/fifo.art", 0644); },
     "DATA/arts/fifo.art: is a FIFO, not a regular file"},
    {"link out of the issue as the article", "DATA/arts/leak.art", "", "",
     [](const std::string& outside) { symlink(outside.c_str(), "issue/DATA/arts/leak.art"); },
     "DATA/arts/leak.art: is a link outside the issue"},
    {"link to a device as a picture", "DATA/arts/index.art", "<#PICTURE:DATA/pics/zero.png#>\n", "",
     [](const std::string&) { symlink("/dev/zero", "issue/DATA/pics/zero.png"); },
     "DATA/pics/zero.png: is a link outside the issue"},
};

class ShotRefuses : public ::testing::TestWithParam<Planted> {};

TEST_P(ShotRefuses, EndsNamingTheFileAndTheReason)
{
    const Planted& c = GetParam();
    support::TempDir dir("shot-refuses");
    ASSERT_EQ(magtool("new issue").status, 0);
    support::put_file("outside.art", "<#TITLE#>secret<#END#>secret text\n");
    if (*c.index)
        support::put_file("issue/DATA/arts/index.art", c.index);
    if (*c.fonts)
        support::put_file("issue/DATA/configs/fonts.txt", c.fonts);
    c.plant(dir.file("outside.art"));

    for (const std::string command : {"shot", "art"}) {
        SCOPED_TRACE(command);
        support::ToolRun run = magtool(command + " --issue issue " + c.article + (command == "shot" ? " page.png" : ""));
        ASSERT_NE(run.status, 124) << command << " waited on the file";
        EXPECT_NE(run.status, 0);
        EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
        EXPECT_EQ((run.out + run.err).find("secret"), std::string::npos) << "the linked file is not read";
    }
    EXPECT_FALSE(support::file_exists("page.png"));
}

// The web edition publishes nothing of a file outside the issue: not as a
// page, not in the search index.
TEST(WebEdition, AnArticleLinkedOutOfTheIssueIsNotPublished)
{
    support::TempDir dir("html-refuses");
    ASSERT_EQ(magtool("new issue").status, 0);
    support::put_file("outside.art", "<#TITLE#>secret<#END#>secret text\n");
    ASSERT_EQ(symlink(dir.file("outside.art").c_str(), "issue/leak.art"), 0);
    support::put_file("issue/DATA/arts/index.art", "<#LINK:ART:DATA/arts/leak.art#>leak<#ENDL#>\n");
    support::put_file("issue/DATA/configs/search.lst", "DATA/arts/index.art\nDATA/arts/leak.art\n");
    support::ToolRun run = magtool("html --issue issue site");
    ASSERT_NE(run.status, 124);
    EXPECT_NE((run.out + run.err).find("is a link outside the issue"), std::string::npos) << run.out << run.err;
    ASSERT_TRUE(support::file_exists("site/index.html")) << run.out << run.err;
    EXPECT_EQ(support::shell_status("grep -rq secret site"), 1) << "the outside file reached the site";
}

INSTANTIATE_TEST_SUITE_P(Files, ShotRefuses, ::testing::ValuesIn(kPlanted), support::case_name<Planted>);

// The faces of new --fonts and font come from anywhere the author says:
// links are followed, but a FIFO or a device is refused, and new then
// writes nothing.
TEST(FacesNamedByTheAuthor, AFifoOrADeviceIsRefusedWithoutWaiting)
{
    support::TempDir dir("faces-refused");
    const struct {
        const char* face;
        void (*plant)(const char* path);
        const char* reason;
    } cases[] = {
        {"DejaVuSans.ttf", [](const char* path) { mkfifo(path, 0644); }, "is a FIFO, not a regular file"},
        {"DejaVuSans-Bold.ttf", [](const char* path) { symlink("/dev/zero", path); },
         "is a device, not a regular file"},
        {"DejaVuSansMono.ttf", [](const char* path) { mkfifo(path, 0644); }, "is a FIFO, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        ASSERT_EQ(support::shell_status("rm -rf faces && mkdir faces"), 0);
        for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
            std::string path = std::string("faces/") + face;
            if (strcmp(face, c.face))
                ASSERT_EQ(symlink((std::string(kDejaVu) + "/" + face).c_str(), path.c_str()), 0);
            else
                c.plant(path.c_str());
        }
        support::ToolRun run = magtool("new zine --fonts faces");
        ASSERT_NE(run.status, 124) << "new waited on the face";
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string("faces/") + c.face + ": " + c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(support::file_exists("zine")) << "nothing is written";

        run = magtool(std::string("font faces/") + c.face + " out.fnt");
        ASSERT_NE(run.status, 124) << "font waited on the face";
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string("faces/") + c.face + ": " + c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(support::file_exists("out.fnt"));
    }
    // Linked faces are the author's to name: followed.
    ASSERT_EQ(support::shell_status("rm -rf faces && mkdir faces && ln -s " + std::string(kDejaVu) +
                                    "/DejaVuSans*.ttf faces/"),
              0);
    support::ToolRun run = magtool("new zine --fonts faces");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(support::read_bytes("zine/DATA/fonts/DejaVuSans.ttf"),
              support::read_bytes(std::string(kDejaVu) + "/DejaVuSans.ttf"));
}

}  // namespace
