// magtool lint on an unpacked small issue with files the reader refuses
// planted beside it: a link out of the issue and a FIFO are named
// with the reason, and lint ends instead of waiting on the FIFO.
#include "tools/lint_issue.h"

#include "support/files.h"
#include "support/temp_dir.h"
#include "support/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

const std::string kBuild = ORVANE_BINARY_DIR;

TEST(LintRefusals, LinksOutOfTheIssueAndFifosAreNamedWithTheReason)
{
    support::TempDir temp("lint-refusals");
    const std::string issue = temp.file("issue");
    lint_issue::copy_to(issue);
    const std::string index = issue + "/DATA/arts/index.art";
    support::put_file(index, support::read_text(index) +
                                 "\n<#LINK:ART:DATA/arts/leak.art#>leak<#ENDL#>\n<#PICTURE:DATA/pics/fifo.png#>\n");
    support::put_file(temp.file("secret.txt"), "secret");
    ASSERT_EQ(symlink(temp.file("secret.txt").c_str(), (issue + "/leak.art").c_str()), 0);
    ASSERT_EQ(mkfifo((issue + "/fifo.png").c_str(), 0644), 0);

    support::ToolRun run = support::run_tool("timeout 120 " + kBuild + "/magtool lint " + issue);
    EXPECT_NE(run.status, 124) << "lint waited on the FIFO";
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("leak.art: is a link outside the issue\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(DATA/pics/fifo.png: is a FIFO, not a regular file)\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("secret"), std::string::npos) << "the linked file is not read";
}

}  // namespace
