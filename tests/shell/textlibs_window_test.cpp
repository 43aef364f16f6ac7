// The UTF-8 text libraries (HarfBuzz with GLib, ICU, libunibreak) are opened
// only when an issue in UTF-8 needs them: a Latin-1 issue's reader never maps
// them, a UTF-8 issue's reader shows its page with them.
#include "support/browsing_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace browsing_window;

class TextLibraries : public BrowsingWindow {
protected:
    // A title in DejaVu Sans over the front page ("Été" in the issue's encoding).
    void front_page(const std::string& title)
    {
        run("cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf DejaVuSans.ttf");
        write_text("fonts.txt", "DATA/fonts/DejaVuSans.ttf\n");
        write_text("index.art", "<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:16:16#><#COLOR:FFFF00#><#TITLE#>" +
                                    title + "<#END#>\n<#FACENAME::FIXED#>" + index_article());
    }

    // Pixels of the title's rows that are not the band's.
    int title_pixels()
    {
        int drawn = 0;
        for (int y = 42; y < 64; y++)
            for (uint32_t pixel : row(y))
                drawn += pixel != kBand;
        return drawn;
    }

    // The reader's own process (the shell under the X server became it).
    std::string mapped()
    {
        std::string pid = support::run("pgrep -P " + std::to_string(reader_.pid) + " -x orvane");
        return pid.empty() ? "" : support::read_text("/proc/" + pid + "/maps");
    }

    void expect_libraries(bool mapped_there)
    {
        launch("--skip-cover");
        ASSERT_FALSE(window_.empty()) << "no reader window; the reader said [" << output() << "]";
        ASSERT_TRUE(wait_for_magazine());
        EXPECT_GT(title_pixels(), 40) << "the title is drawn";
        std::string maps = mapped();
        ASSERT_NE(maps.find("/orvane"), std::string::npos) << "the reader's maps were not read";
        for (const char* library : {"libharfbuzz.so", "libicuuc.so", "libunibreak.so", "libglib-2.0.so"})
            EXPECT_EQ(maps.find(library) != std::string::npos, mapped_there) << library;
    }
};

class Latin1Issue : public TextLibraries {
protected:
    void prepare_issue() override { front_page("\xC9t\xE9"); }
};

class Utf8Issue : public TextLibraries {
protected:
    void prepare_issue() override
    {
        write_text("text.txt", "encoding = utf-8\n");
        front_page("\xC3\x89t\xC3\xA9");
    }
};

TEST_F(Latin1Issue, NeverMapsTheUtf8TextLibraries)
{
    expect_libraries(false);
}

TEST_F(Utf8Issue, MapsThemAndShowsItsPage)
{
    expect_libraries(true);
}

}  // namespace
