// What the desktop shows of the reader window: its title names the article
// shown and the issue ("ARTICLE — ISSUE", following the links), and its
// class groups it with the desktop entry; read back with xprop.
#include "support/browsing_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace browsing_window;

class WindowTitle : public BrowsingWindow {
protected:
    void prepare_issue() override
    {
        // A Latin-1 title (é is 0xE9) on the index; none on the other article.
        write_text("index.art", "<#TITLE#>Caf\xE9 du port<#END#>\n" + index_article());
        write_text("other.art", "oooo\noooo\n");
    }

    std::string property(const std::string& window, const std::string& name)
    {
        return x("xprop -id " + window + " " + name);
    }
};

TEST_F(WindowTitle, NamesTheArticleAndTheIssueAndTheClass)
{
    launch("--skip-cover");
    ASSERT_FALSE(window_.empty()) << "no reader window; the reader said [" << output() << "]";
    EXPECT_EQ(property(window_, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"Caf\xC3\xA9 du port \xE2\x80\x94 Orvane #5\"");
    EXPECT_EQ(property(window_, "WM_CLASS"), "WM_CLASS(STRING) = \"orvane\", \"orvane\"");
    ASSERT_TRUE(wait_for_magazine());
    // The link on the first line: an article without a TITLE is named by its file.
    x("xdotool mousemove 20 51 click 1");
    std::string title;
    for (int i = 0; i < 40 && title.find("other") == std::string::npos; i++) {
        pause_ms(100);
        title = property(window_, "_NET_WM_NAME");
    }
    EXPECT_EQ(title, "_NET_WM_NAME(UTF8_STRING) = \"other.art \xE2\x80\x94 Orvane #5\"");
}

// The launcher keeps its own caption, in the same class.
TEST_F(WindowTitle, TheLauncherKeepsItsCaption)
{
    reader_.start();
    std::string launcher;
    for (int i = 0; i < 200 && launcher.empty(); i++) {
        pause_ms(50);
        launcher = x("xdotool search --name '^Orvane #5$' 2>/dev/null | head -n1");
    }
    ASSERT_FALSE(launcher.empty()) << "no launcher";
    EXPECT_EQ(property(launcher, "WM_NAME"), "WM_NAME(STRING) = \"Orvane #5\"");
    EXPECT_EQ(property(launcher, "WM_CLASS"), "WM_CLASS(STRING) = \"orvane\", \"orvane\"");
}

}  // namespace
