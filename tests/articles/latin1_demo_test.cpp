// An issue without an encoding declaration is drawn as it always was: every
// page of every demo article matches, pixel for pixel, the table recorded
// with the reader from before UTF-8 issues (tests/articles/demo_shots.txt).
#include "support/temp_dir.h"
#include "support/tool.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

const std::string kBuild = ORVANE_BINARY_DIR;
const std::string kSource = ORVANE_SOURCE_DIR;

std::map<std::string, std::string> shot_table(const std::string& text)
{
    std::map<std::string, std::string> table;
    std::istringstream lines(text);
    std::string article, page, sum;
    while (lines >> article >> page >> sum)
        table[article + " page " + page] = sum;
    return table;
}

TEST(Latin1Demo, EveryPageIsDrawnAsBefore)
{
    support::TempDir dir("orvane_latin1_demo");
    ASSERT_EQ(support::shell_status("mkdir issue && cp " + kBuild + "/issue/data.rs issue/"), 0);
    support::ToolRun run = support::run_tool(kSource + "/tests/articles/demo_shots.sh " + kBuild + "/magtool issue");
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> before =
        shot_table(support::read_text(kSource + "/tests/articles/demo_shots.txt"));
    std::map<std::string, std::string> now = shot_table(run.out);
    ASSERT_GT(before.size(), 30u);
    for (const auto& shot : before) {
        auto drawn = now.find(shot.first);
        ASSERT_NE(drawn, now.end()) << shot.first << " is no longer drawn";
        EXPECT_EQ(drawn->second, shot.second) << shot.first << " is drawn differently";
    }
}

}  // namespace
