// The preview's loader: an article that stops the reader becomes a page
// showing the stop, with every lock of the partial load released (the
// extraction of an archived article is gone), and the next load works.
#include "support/case_name.h"
#include "support/art_fixture.h"
#include "support/archive.h"

#include "app/preview.h"
#include "fsys/mx_fsys.h"
#include "fsys/ownfile.h"

#include <dirent.h>

using namespace arttest;

namespace {

// The texts of the page's runs, top line first.
std::vector<std::string> page_texts(const Art* art)
{
    std::vector<std::string> texts;
    for (const ArtLine* line = art->lines; line; line = line->next) {
        if (line->runs)
            texts.insert(texts.begin(), line->runs->text);
    }
    return texts;
}

int files_in(const std::string& folder)
{
    int count = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            count += strcmp(e->d_name, ".") && strcmp(e->d_name, "..");
        closedir(d);
    }
    return count;
}

struct Stopping {
    const char* what;
    std::string article;
    const char* message;   // the stop's message, shown on the page
    const char* subject;   // the file it concerned, shown below it ("" none)
};

void PrintTo(const Stopping& c, std::ostream* os)
{
    support::print_case(c.what, os);
}

const Stopping kStopping[] = {
    {"markup error", "first line\n<#SIZE:1:16#>small\n", "Fontsize -> Out of range !",
     "DATA/arts/bad.art:2: Fontsize -> Out of range !"},
    {"tag cut by the line end", "<#COLOR:FF00\n", "Unexpected end of tag !", "DATA/arts/bad.art:1: Unexpected end of tag !"},
    {"picture that does not load", "<#PICTURE:DATA/pics/gone.png#>\n", "Pix loader error ![PNG]",
     "DATA/pics/gone.png: cannot open the file"},
};

class PreviewLoad : public ArtTest, public ::testing::WithParamInterface<Stopping> {};

TEST_P(PreviewLoad, AStopBecomesAPageAndLeavesNothingLocked)
{
    fatal_set_trap(nullptr);   // the preview sets its own
    const Stopping& c = GetParam();
    resource_close();   // the fixture's empty archive gives way to this one
    put_file("data.rs", support::archive_stored("DATA/arts/bad.art", c.article) +
                              support::archive_stored("DATA/arts/good.art", std::string("<#TITLE#>Good<#END#>fine\n")));
    std::string stop;
    Art* page = preview_load("DATA/arts/bad.art", &stop);
    EXPECT_NE(stop.find(std::string(" : ") + c.message + " "), std::string::npos) << stop;
    ASSERT_NE(page->title, nullptr);
    EXPECT_STREQ(page->title, "Preview: the article does not load");
    std::vector<std::string> texts = page_texts(page);
    std::vector<std::string> expected = {"The article stopped the reader here:", "DATA/arts/bad.art", c.message};
    if (*c.subject)
        expected.push_back(c.subject);
    expected.push_back("It is loaded again as soon as a file of DATA/ changes.");
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(page->pictures, nullptr);
    EXPECT_EQ(page->fontCache, nullptr);
    EXPECT_EQ(files_in(ownfile_private_dir()), 0) << "an extraction is still locked";
    art_free(page);
    delete page;

    Art* good = preview_load("DATA/arts/good.art", &stop);
    EXPECT_EQ(stop, "");
    ASSERT_NE(good->title, nullptr);
    EXPECT_STREQ(good->title, "Good");
    EXPECT_EQ(page_texts(good), std::vector<std::string>{"fine"});
    art_free(good);
    delete good;
    EXPECT_EQ(files_in(ownfile_private_dir()), 0);
}

INSTANTIATE_TEST_SUITE_P(Articles, PreviewLoad, ::testing::ValuesIn(kStopping), support::case_name<Stopping>);

}  // namespace
