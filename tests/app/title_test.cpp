// The window title's text: the article's Latin-1 TITLE in UTF-8, its file
// name without one, the issue's name alone without an article.
#include "app/title.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowTitleText, ArticleAndIssue)
{
    struct Case {
        const char* title;
        const char* name;
        const char* expected;
    } cases[] = {
        {"Reading the magazine", "DATA/arts/read.art", "Reading the magazine \xE2\x80\x94 Orvane #5"},
        {"Gr\xFC\xDF" "e aus dem S\xFC" "den", "DATA/arts/sued.art",
         "Gr\xC3\xBC\xC3\x9F" "e aus dem S\xC3\xBC" "den \xE2\x80\x94 Orvane #5"},
        {"", "DATA/arts/other.art", "other.art \xE2\x80\x94 Orvane #5"},
        {nullptr, "index.art", "index.art \xE2\x80\x94 Orvane #5"},
        {"tab\there", "x.art", "tab here \xE2\x80\x94 Orvane #5"},
        {nullptr, "", "Orvane #5"},
        {nullptr, nullptr, "Orvane #5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(title_text(c.title, c.name, "Orvane #5"), c.expected) << (c.name ? c.name : "(none)");
    EXPECT_EQ(title_issue_name(), "Orvane #5") << "the launcher's caption";
}

}  // namespace
