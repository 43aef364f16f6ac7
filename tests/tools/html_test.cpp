// magtool html: the demo issue published and read in headless Chromium, the
// pages checked by tidy, and small packed issues for links, faces and names.
#include "support/files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/tool.h"

#include "gfx/gfx.h"
#include "gfx/pixload.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Globals of one file are initialised from top to bottom, so kBuild has to stay above kIssue and
// kMagtool, which are joined from it.
const std::string kBuild = ORVANE_BINARY_DIR;
const std::string kSource = ORVANE_SOURCE_DIR;
const std::string kIssue = kBuild + "/issue";
const std::string kMagtool = kBuild + "/magtool";
// SmallIssue copies this file in as its Face.ttf and glyph_of looks up glyph numbers in it. Both
// must use the same file, since a glyph number means something only within its own face.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The demo's first panel: 48 rows of skin above a band of 372 rows.
const int kSkinTop = 48, kBandHeight = 372, kArticleX = 20;

// Collects plain files depth first, each named relative to root: "below" grows by one folder per
// level while root stays as it is. A folder that cannot be opened gives an empty list, not an
// error, so callers also check how many files they saw. The order is whatever readdir gives.
std::vector<std::string> files_below(const std::string& root, const std::string& below = "")
{
    std::vector<std::string> files;
    DIR* dir = opendir((root + "/" + below).c_str());
    if (!dir)
        return files;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string rel = below.empty() ? name : below + "/" + name;
        struct stat st;
        // stat follows links, so a link to a folder is walked like a folder and a link to nothing
        // is left out.
        if (stat((root + "/" + rel).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> inner = files_below(root, rel);
            files.insert(files.end(), inner.begin(), inner.end());
        } else {
            files.push_back(rel);
        }
    }
    closedir(dir);
    return files;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    // The length is compared first because the subtraction is unsigned and would wrap for a tail
    // longer than s.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The numbers of a JSON array member: "key": [1, 2.5, ...].
std::vector<double> json_numbers(const std::string& json, const std::string& key)
{
    // The search is for the literal text of the key, a colon, one space and a bracket, and the
    // first such place wins. A missing key gives an empty vector, which the callers catch by
    // asserting the number of members before they index it.
    std::vector<double> values;
    size_t at = json.find("\"" + key + "\": [");
    if (at == std::string::npos)
        return values;
    const char* p = json.c_str() + json.find('[', at) + 1;
    while (*p && *p != ']') {
        char* end = nullptr;
        double v = strtod(p, &end);
        // strtod leaves end at p when no number starts there, as at a string or null. Stopping
        // keeps the numbers read so far; going on would loop at the same place for ever.
        if (end == p)
            break;
        values.push_back(v);
        p = end;
        while (*p == ',' || *p == ' ')
            p++;
    }
    return values;
}

std::string json_string(const std::string& json, const std::string& key)
{
    // The key becomes part of the pattern, so it must hold no characters special to a regex. The
    // value comes back with its escapes undecoded, and a missing key and an empty string both give
    // "".
    std::smatch m;
    if (std::regex_search(json, m, std::regex("\"" + key + "\": \"([^\"]*)\"")))
        return m[1];
    return "";
}

// The members of a JSON array of strings.
std::vector<std::string> json_strings(const std::string& json, const std::string& key)
{
    std::vector<std::string> values;
    size_t at = json.find("\"" + key + "\": [");
    if (at == std::string::npos)
        return values;
    // The list ends at the first closing bracket after the key, so the members are expected to
    // hold none themselves.
    size_t end = json.find(']', at);
    std::string list = json.substr(at, end - at);
    // A backslash is matched together with the character after it, so an escaped quote does not
    // end a member. The escapes stay in the returned text.
    std::regex item("\"((?:[^\"\\\\]|\\\\.)*)\"");
    // The search starts behind the key and its two quotes; otherwise the key itself would be
    // returned as the first member.
    auto begin = std::sregex_iterator(list.begin() + (long)key.size() + 2, list.end(), item);
    for (auto i = begin; i != std::sregex_iterator(); ++i)
        values.push_back((*i)[1]);
    return values;
}

// Owns the pixels from construction to destruction, so it is handed around by reference. pix
// starts zeroed: a load that fills nothing in leaves a picture of no size, over which the scanning
// loops below do no steps.
struct Picture {
    Pix pix{};
    explicit Picture(const std::string& path) { pix_load_file(path.c_str(), &pix); }
    ~Picture() { pix_free(&pix); }
    // The top byte is masked off, so colours compare as plain RRGGBB whatever the alpha. There is
    // no range check: callers keep x and y inside the picture.
    uint32_t at(int x, int y) const { return pix.pixels[(size_t)y * pix.width + x] & 0xFFFFFF; }
};

// All four numbers are inclusive and count from the corner of the window that was scanned, not of
// the picture. That is what lets runs from a browser screenshot and from the reader's shot be
// compared directly.
struct Rows {
    int first, last;     // rows
    int left, right;     // the outermost drawn columns over those rows
};

bool drawn_pixel(const Picture& picture, int x, int y)
{
    // The brightest channel decides, so coloured text counts as well as white. The skin colour
    // 0x203040 peaks at 64 and is background, while body text of 0xE8E8F0 peaks at 240 and is
    // drawn.
    uint32_t p = picture.at(x, y);
    return std::max({(int)(p >> 16) & 255, (int)(p >> 8) & 255, (int)p & 255}) > 96;
}

// The runs of rows holding anything brighter than the dark background, in a
// width x height window of the picture at (x0, y0), with their extent.
std::vector<Rows> drawn_rows(const Picture& picture, int x0, int y0, int width, int height)
{
    std::vector<Rows> rows;
    // The window is clipped to the picture at the right and bottom only, so x0 and y0 must not be
    // negative.
    for (int y = 0; y < height && y0 + y < picture.pix.height; y++) {
        int left = -1, right = -1;
        for (int x = 0; x < width && x0 + x < picture.pix.width; x++) {
            if (drawn_pixel(picture, x0 + x, y0 + y)) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        if (left < 0)
            continue;
        // A run grows only when the row right above was drawn too; one blank row closes it. Drawn
        // rows 3, 4, 5 and 9 give the runs 3-5 and 9-9, and a run's left and right are the widest
        // reach over its rows.
        if (!rows.empty() && rows.back().last == y - 1)
            rows.back() = {rows.back().first, y, std::min(rows.back().left, left), std::max(rows.back().right, right)};
        else
            rows.push_back({y, y, left, right});
    }
    return rows;
}

// For failure messages: a run from row 3 to 5 over columns 10 to 80 reads "3-5 [10,80]".
std::string rows_text(const std::vector<Rows>& rows)
{
    std::string s;
    for (const Rows& r : rows)
        s += std::to_string(r.first) + "-" + std::to_string(r.last) + " [" + std::to_string(r.left) + "," +
             std::to_string(r.right) + "] ";
    return s;
}

// The demo issue published once for the whole suite.
class DemoSite : public ::testing::Test {
protected:
    // Runs once before the suite's first test. Publishing is slow, so the tests share one site and
    // must only read it; those that need other output publish into a folder of their own. A failed
    // run is kept in "run" and not asserted here, so the tests can show its output.
    static void SetUpTestSuite()
    {
        // Entered: run_tool keeps its out.txt and err.txt there, apart from other tests.
        dir = new support::TempDir("orvane_html");
        // A copy of the demo issue: the archive's extractions stay apart from other tests'.
        issue = dir->path() + "/issue";
        // Only the archive, the readme and the setup are copied. With no DATA folder beside
        // data.rs the tool has to read the archive, as a real reader's copy would be.
        support::shell_status("mkdir " + issue + " && cp " + kIssue + "/data.rs " + kIssue + "/readme.txt " + kIssue +
                              "/setup.cfg " + issue);
        run = new support::ToolRun(support::run_tool(kMagtool + " html --issue " + issue + " " + dir->path() + "/site"));
        site = dir->path() + "/site";
    }
    static void TearDownTestSuite()
    {
        delete run;
        delete dir;
    }
    static support::TempDir* dir;
    static support::ToolRun* run;
    static std::string site;
    static std::string issue;
};
support::TempDir* DemoSite::dir;
support::ToolRun* DemoSite::run;
std::string DemoSite::site;
std::string DemoSite::issue;

TEST_F(DemoSite, PublishesEveryArticleWithoutProblems)
{
    ASSERT_EQ(run->status, 0) << run->out << run->err;
    // Problems with the issue go to standard output and the summary goes to standard error, so an
    // empty output means that nothing was reported.
    EXPECT_EQ(run->out, "");
    for (const char* page : {"index.html", "arts/help.html", "arts/reading.html", "arts/showcase.html",
                             "arts/francais.html", "arts/deutsch.html", "search.html"})
        EXPECT_TRUE(support::file_exists(site + "/" + page)) << page;
    EXPECT_FALSE(support::file_exists(site + "/arts/index.html")) << "index.art is the site's index.html";
}

// Every href, src and url() of every page and style sheet names a file of the site
// (or an address outside it).
TEST_F(DemoSite, EveryReferenceNamesAFileOfTheSite)
{
    // The first group takes href and src values, the second url() with or without quotes. A value
    // that holds a "#" after other text matches neither, so links with a fragment are not followed
    // here.
    std::regex reference("(?:href|src)=\"([^\"#]*)\"|url\\(\"?([^\")]*)\"?\\)");
    int checked = 0;
    for (const std::string& file : files_below(site)) {
        if (!ends_with(file, ".html") && !ends_with(file, ".css"))
            continue;
        std::string text = support::read_text(site + "/" + file);
        // References are relative to the file that names them: for arts/help.html the folder is
        // "arts/", so "../index.html" is looked up as arts/../index.html below the site. A file at
        // the top has an empty folder.
        std::string folder = file.find('/') == std::string::npos ? "" : file.substr(0, file.rfind('/') + 1);
        for (auto m = std::sregex_iterator(text.begin(), text.end(), reference); m != std::sregex_iterator(); ++m) {
            std::string target = (*m)[1].matched ? (*m)[1].str() : (*m)[2].str();
            // "#name" names an element of the page itself (a mask filter).
            if (target.empty() || target[0] == '#' || target.find(':') != std::string::npos)
                continue;
            // Counted so that the test cannot pass by finding nothing, as it would if the pages'
            // markup drifted away from the pattern.
            checked++;
            EXPECT_TRUE(support::file_exists(site + "/" + folder + target)) << file << " names " << target;
        }
    }
    EXPECT_GT(checked, 50);
}

// The faces are the issue's own, cut to the characters an article can show
// in them and packed as WOFF2.
TEST_F(DemoSite, FacesAreSubsetsOfTheIssuesOwnFiles)
{
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const char* const faces[] = {"DejaVuSans", "DejaVuSerif", "DejaVuSansMono"};
    std::string css = support::read_text(site + "/site/site.css");
    // The site names its faces f0, f1, f2 by position, so the list above must keep the order in
    // which the issue lists its faces.
    for (int i = 0; i < 3; i++) {
        std::string family = "f" + std::to_string(i), copy = site + "/fonts/" + family + ".woff2";
        std::string original = kIssue + "/stage/DATA/fonts/" + faces[i] + ".ttf";
        support::Bytes bytes = support::read_bytes(copy);
        ASSERT_GT(bytes.size(), 4u) << copy;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "wOF2");
        // The packed subset must be under a third of the original's size: a copy of 100,000 bytes
        // needs an original of more than 300,000.
        EXPECT_LT(bytes.size() * 3, support::read_bytes(original).size()) << copy;
        FT_Face cut, whole;
        ASSERT_EQ(FT_New_Face(library, copy.c_str(), 0, &cut), 0) << copy;
        ASSERT_EQ(FT_New_Face(library, original.c_str(), 0, &whole), 0) << original;
        EXPECT_STREQ(cut->family_name, whole->family_name);
        // Walks printable Latin-1, skipping the control codes 0x7F to 0x9F. The two lookups are
        // compared for equality, so a character the whole face lacks must be lacking in the cut
        // one too.
        for (unsigned c = 0x20; c < 0x100; c++) {
            if (c >= 0x7F && c < 0xA0)
                continue;
            EXPECT_EQ(FT_Get_Char_Index(cut, c) != 0, FT_Get_Char_Index(whole, c) != 0) << copy << " U+" << c;
        }
        // U+0410 is checked in the whole face first; without that, its absence from the cut face
        // would prove nothing about the cutting.
        EXPECT_NE(FT_Get_Char_Index(whole, 0x410), 0u) << "the whole face has Cyrillic";
        EXPECT_EQ(FT_Get_Char_Index(cut, 0x410), 0u) << "no article shows it";
        FT_Done_Face(cut);
        FT_Done_Face(whole);
        EXPECT_NE(css.find("@font-face{font-family:" + family + ";src:url(\"../fonts/" + family +
                           ".woff2\") format(\"woff2\");font-display:swap}"),
                  std::string::npos)
            << css.substr(0, 400);
    }
    FT_Done_FreeType(library);
    EXPECT_NE(css.find("image-rendering: pixelated"), std::string::npos);
    std::smatch saved;
    // The summary gives two byte counts, the packed faces and the issue's own files. They are
    // captured from its text so that the total is held to the same factor of three as each face.
    ASSERT_TRUE(std::regex_search(run->err, saved, std::regex("faces in ([0-9]+) bytes \\(([0-9]+) as the issue's files")))
        << run->err;
    EXPECT_LT(std::stol(saved[1]) * 3, std::stol(saved[2]));
    EXPECT_EQ(run->err.find("Compressed"), std::string::npos) << "the encoder's own words stay out";
}

TEST_F(DemoSite, EveryPageIsValidHtml)
{
    int pages = 0;
    for (const std::string& file : files_below(site)) {
        if (!ends_with(file, ".html"))
            continue;
        pages++;
        // tidy: 0 clean, 1 warnings, 2 errors.
        support::ToolRun tidy = support::run_tool("tidy -errors -quiet " + site + "/" + file);
        // Statuses 0 and 1 both pass, so tidy's warnings are tolerated and only its errors fail a
        // page.
        EXPECT_LT(tidy.status, 2) << file << "\n" << tidy.err;
    }
    EXPECT_GE(pages, 12);
}

// Returns the page as markup after its scripts have run, so text that a script put in can be found
// too. The page may carry a fragment, as the search test uses. Each call starts a browser with a
// new profile, so nothing is remembered between calls and each call costs a start.
std::string chromium_dom(const std::string& page)
{
    support::TempDir profile("orvane_chromium", support::TempDir::Cwd::Stay);
    // Chromium does not start its sandbox as root, which is how tests often run in a container, so
    // the flag is added for that user only.
    std::string flags = std::string(geteuid() == 0 ? "--no-sandbox " : "") +
                        "--headless --disable-gpu --no-first-run --disable-background-networking "
                        "--disable-component-update --disable-sync --window-size=640,504 --user-data-dir=" +
                        profile.path();
    return support::run_tool("chromium " + flags + " --dump-dom file://" + page).out;
}

// The articles are Latin-1; the browser must read the same letters the reader draws.
TEST_F(DemoSite, LatinOneLettersReadRightInTheBrowser)
{
    struct Case {
        const char* page;
        const char* text;
    };
    const Case cases[] = {
        {"arts/francais.html", "Lettres françaises"},
        {"arts/francais.html", "Chère lectrice, cher lecteur,"},
        {"arts/francais.html", "chaque lettre accentuée"},
        {"arts/deutsch.html", "Grüße aus dem Süden"},
        {"index.html", "Lettres françaises"},
    };
    std::map<std::string, std::string> doms;
    for (const Case& c : cases) {
        // Each page is loaded once however many cases look at it: arts/francais.html serves three
        // cases and the title check below. The checks after the loop read the same map, so the
        // pages they name have to appear among the cases.
        if (!doms.count(c.page))
            doms[c.page] = chromium_dom(site + "/" + c.page);
        EXPECT_NE(doms[c.page].find(c.text), std::string::npos) << c.page << " lacks " << c.text;
    }
    EXPECT_NE(doms["arts/francais.html"].find("<title>Lettres françaises</title>"), std::string::npos);
    EXPECT_NE(doms["arts/francais.html"].find("<html lang=\"fr\">"), std::string::npos);
    EXPECT_NE(doms["arts/deutsch.html"].find("<html lang=\"de\">"), std::string::npos);
    EXPECT_NE(doms["index.html"].find("<html lang=\"en\">"), std::string::npos);
}

// The search page runs from file:// on the index written at build time; the
// query comes in the address's fragment.
TEST_F(DemoSite, SearchFindsByTheReadersRulesAndInTheText)
{
    struct Case {
        const char* query;
        std::vector<std::string> found;   // in the order shown
        const char* total;
    };
    // The queries are percent-encoded, %3A being a colon, so the first is "k:music". The
    // upper-case "t:LETTRES" finds the title "Lettres françaises", which shows that case is
    // ignored, and a bare "t:" finds nothing rather than everything.
    const Case cases[] = {
        {"k%3Amusic", {"arts/reading.html", "arts/music.html"}, "Found total 2 results!"},
        {"t%3ALETTRES", {"arts/francais.html"}, "Found total 1 results!"},
        {"t%3A", {}, "Found total 0 results!"},
        {"plasma", {"arts/reading.html", "arts/panels.html", "arts/magtool.html", "arts/help.html",
                    "arts/formats.html"},
         "Found total 5 results!"},
    };
    std::regex result("<li><a href=\"([^\"]*)\">");
    for (const Case& c : cases) {
        std::string dom = chromium_dom(site + "/search.html#" + c.query);
        std::vector<std::string> found;
        for (auto m = std::sregex_iterator(dom.begin(), dom.end(), result); m != std::sregex_iterator(); ++m)
            found.push_back((*m)[1]);
        // Vectors are compared, so the order of the results counts, not only which pages were
        // found.
        EXPECT_EQ(found, c.found) << c.query;
        EXPECT_NE(dom.find(c.total), std::string::npos) << c.query;
    }
}

// Share of the pixels of the window at (x0, y0) equal to the picture's.
double same_pixels(const Picture& shot, int x0, int y0, const Picture& picture)
{
    // Only the part of the picture that falls inside the screenshot is counted. A 4 x 4 picture
    // with 12 equal pixels gives 0.75. No overlap at all, or a picture that did not load, gives 0,
    // which fails the checks that ask for a high share.
    long same = 0, all = 0;
    for (int y = 0; y < picture.pix.height && y0 + y < shot.pix.height; y++)
        for (int x = 0; x < picture.pix.width && x0 + x < shot.pix.width; x++, all++)
            same += shot.at(x0 + x, y0 + y) == picture.at(x, y);
    return all ? (double)same / (double)all : 0;
}

TEST_F(DemoSite, ChromiumShowsTheFrontPageAsTheReaderDrawsIt)
{
    ASSERT_EQ(run->status, 0);
    support::TempDir shots("orvane_html_shots", support::TempDir::Cwd::Stay);
    std::string reader = shots.file("reader.png");
    // The reader's own drawing of the article, as high as the band. The command enters the issue
    // first because the article is named relative to it.
    ASSERT_EQ(support::shell_status("cd " + issue + " && " + kMagtool + " shot DATA/arts/index.art " + reader +
                                    " --height " + std::to_string(kBandHeight)),
              0);
    // One browser run produces the JSON report and all the screenshots used below. A name such as
    // rows.png or hover.png is an agreement with that script.
    support::ToolRun browser = support::run_tool("/usr/bin/python3 " + kSource + "/tests/tools/html_browser.py " +
                                                 site + " index.html arts/reading.html " + shots.path());
    ASSERT_EQ(browser.status, 0) << browser.err;
    const std::string& json = browser.out;

    // No request failed, and each one named a file of the site.
    EXPECT_TRUE(json_strings(json, "failed").empty()) << json;
    std::vector<std::string> requests = json_strings(json, "requests");
    EXPECT_GT(requests.size(), 10u);
    for (const std::string& url : requests) {
        ASSERT_EQ(url.compare(0, 7, "file://"), 0) << url;
        EXPECT_TRUE(support::file_exists(url.substr(7))) << url;
    }

    // The issue's faces, not the browser's: the page's face loaded from the site.
    std::vector<std::string> fonts = json_strings(json, "fonts");
    EXPECT_NE(std::find(fonts.begin(), fonts.end(), "f0 loaded"), fonts.end()) << json;
    for (const std::string& font : fonts)
        EXPECT_EQ(font.find("error"), std::string::npos) << font;

    // The band where the panel puts it: skin above, the article at its offset.
    std::vector<double> band = json_numbers(json, "band"), art = json_numbers(json, "art"),
                        mag = json_numbers(json, "mag");
    // Each rectangle is left, top, width and height in that order. The sizes are asserted first
    // because a key missing from the report gives an empty vector.
    ASSERT_EQ(band.size(), 4u);
    ASSERT_EQ(art.size(), 4u);
    ASSERT_EQ(mag.size(), 4u);
    EXPECT_NEAR(mag[2], 640, 0.5) << "the window fits the panel unscaled";
    EXPECT_NEAR(band[1] - mag[1], kSkinTop, 0.5);
    EXPECT_NEAR(art[0] - band[0], kArticleX, 0.5);
    EXPECT_NEAR(band[3], kBandHeight, 0.5);

    // Text rows in the same places as the reader's, within 3 pixels.
    Picture rowsShot(shots.file("rows.png")), readerShot(reader);
    // The browser lays out in fractions of a pixel, so the article's corner is rounded to the
    // nearest whole one before pixels are read there.
    int x0 = (int)lround(art[0]), y0 = (int)lround(art[1]);
    std::vector<Rows> browserRows = drawn_rows(rowsShot, x0, y0, 640 - kArticleX, kBandHeight);
    // The reader's shot holds only the band with the article at its left edge, so it is scanned
    // from 0,0, while the browser's window starts at the article's corner. Both are 620 columns
    // wide.
    std::vector<Rows> readerRows = drawn_rows(readerShot, 0, 0, 640 - kArticleX, kBandHeight);
    ASSERT_EQ(browserRows.size(), readerRows.size())
        << "browser " << rows_text(browserRows) << "\nreader  " << rows_text(readerRows);
    // Two blank pictures would also agree on their rows; this makes sure there is text to compare.
    EXPECT_GE(readerRows.size(), 12u);
    // ... and as wide: each run keeps the width the layout gave it.
    SCOPED_TRACE("browser " + rows_text(browserRows) + "\nreader  " + rows_text(readerRows));
    for (size_t i = 0; i < readerRows.size(); i++) {
        EXPECT_NEAR(browserRows[i].first, readerRows[i].first, 3) << "row " << i;
        EXPECT_NEAR(browserRows[i].last, readerRows[i].last, 3) << "row " << i;
        EXPECT_NEAR(browserRows[i].left, readerRows[i].left, 3) << "row " << i;
        EXPECT_NEAR(browserRows[i].right, readerRows[i].right, 3) << "row " << i;
    }

    // The skin is drawn: the panel's rows above and below the band, pixel for pixel
    // but for the caption's text.
    Picture page(shots.file("page.png")), top(site + "/site/top.png"), bottom(site + "/site/bottom.png");
    // The upper strip is allowed more difference because the caption's text is drawn over it. The
    // lower strip starts where the band ends and carries no such text, so nearly every pixel has
    // to match.
    EXPECT_GT(same_pixels(page, (int)mag[0], (int)mag[1], top), 0.85);
    EXPECT_GT(same_pixels(page, (int)mag[0], (int)(band[1] + band[3]), bottom), 0.99);

    // The pointer over a picture link: its hover picture, and its caption in the caption box.
    std::vector<double> rect = json_numbers(json, "picture");
    ASSERT_EQ(rect.size(), 4u);
    Picture hover(shots.file("hover.png")), resting(shots.file("resting.png")),
        hoverPicture(site + "/pics/go_read_hi.png"), restingPicture(site + "/pics/go_read.png");
    EXPECT_GT(same_pixels(hover, (int)rect[0], (int)rect[1], hoverPicture), 0.6);
    EXPECT_GT(same_pixels(resting, (int)rect[0], (int)rect[1], restingPicture), 0.6);
    // The resting screenshot must also differ from the hover picture. Without this, two pictures
    // that look alike would pass both checks above with no change on hover.
    EXPECT_LT(same_pixels(resting, (int)rect[0], (int)rect[1], hoverPicture), 0.3);
    EXPECT_EQ(json_string(json, "caption"), "Orvane #5 - the front page") << "the title stands in the caption box";
    EXPECT_EQ(json_string(json, "hover_caption"), "Start reading here");

    // Clicking a link reaches its article.
    EXPECT_TRUE(ends_with(json_string(json, "second_url"), "/arts/reading.html")) << json;
    EXPECT_EQ(json_string(json, "second_title"), "Reading the magazine");
    EXPECT_TRUE(ends_with(json_string(json, "back_url"), "/site/index.html")) << "Back returns";

    // Twice the window: the panel and its band twice as large, together.
    std::vector<double> large = json_numbers(json, "mag_large"), bandLarge = json_numbers(json, "band_large");
    ASSERT_EQ(large.size(), 4u);
    ASSERT_EQ(bandLarge.size(), 4u);
    EXPECT_NEAR(large[2], 1280, 1);
    EXPECT_NEAR(large[3], 960, 1);
    EXPECT_NEAR(bandLarge[1] - large[1], 2 * kSkinTop, 1);
    EXPECT_NEAR(bandLarge[3], 2 * kBandHeight, 1);
    Picture second(shots.file("second.png"));
    // The article's area must no longer match the front page while the skin below still does: the
    // link changed the article, not the panel.
    EXPECT_LT(same_pixels(second, x0, y0, readerShot), 0.9) << "the second page shows another article";
    EXPECT_GT(same_pixels(second, (int)mag[0], (int)(band[1] + band[3]), bottom), 0.99);
}

// ---- Read in Chromium, step by step (tests/tools/html_probe.py) ---------------------

// A JSON string of UTF-8 text for the probe: letters, digits and the bytes
// of non-ASCII characters as they stand, every other byte as \u00XX.
std::string json_quote(const std::string& text)
{
    std::string out = "\"";
    // The unsigned type matters twice: isalnum is defined only for unsigned char values, and bytes
    // of 0x80 and above would be negative in a signed char and miss the second test.
    for (unsigned char c : text) {
        if (isalnum(c) || c >= 0x80) {
            out += (char)c;
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
    }
    return out + "\"";
}

// Runs the steps (a JSON array's members) on the site; the probe's JSON report.
std::string probe(const std::string& site, const std::vector<std::string>& steps, const std::string& extra = "")
{
    support::TempDir work("orvane_probe", support::TempDir::Cwd::Stay);
    // "extra" is put in as it stands, so it must be whole JSON members without outer braces, such
    // as "width": 375. The steps are likewise finished JSON objects, made by the step helpers or
    // by hand.
    std::string config = "{\"site\": " + json_quote(site) + (extra.empty() ? "" : ", " + extra) + ", \"steps\": [";
    for (size_t i = 0; i < steps.size(); i++)
        config += (i ? ", " : "") + steps[i];
    support::put_file(work.file("steps.json"), config + "]}");
    support::ToolRun run = support::run_tool("/usr/bin/python3 " + kSource + "/tests/tools/html_probe.py " +
                                             work.file("steps.json"));
    // A failed probe is recorded but its output is still returned, since a function with a result
    // cannot use ASSERT. Callers then assert the number of values they read, and that stops the
    // test.
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

std::string open_step(const std::string& page)
{
    return "{\"open\": " + json_quote(page) + "}";
}

// The script is the body of a function: what it returns is stored in the report under the key.
// Steps run for their effect still return something, under a key nobody reads.
std::string eval_step(const std::string& script, const std::string& key)
{
    return "{\"eval\": " + json_quote(script) + ", \"as\": " + json_quote(key) + "}";
}

// The share of a screenshot's pixels that are pure red.
double red_share(const std::string& png)
{
    Picture shot(png);
    long red = 0, all = (long)shot.pix.width * shot.pix.height;
    for (int y = 0; y < shot.pix.height; y++)
        for (int x = 0; x < shot.pix.width; x++)
            red += shot.at(x, y) == 0xFF0000;
    // A screenshot that did not load counts as wholly red. The callers ask for a small share, so a
    // missing picture fails them instead of passing.
    return all ? (double)red / (double)all : 1;
}

std::string shot_step(const std::string& png)
{
    return "{\"shot\": " + json_quote(png) + "}";
}

// The value of a probe's eval step: the raw JSON after "key": up to the next member.
std::string json_value(const std::string& json, const std::string& key)
{
    size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return "";
    // Skips the key, its two quotes, the colon and the space.
    at += key.size() + 4;
    int depth = 0;
    bool quoted = false;
    size_t i = at;
    for (; i < json.size(); i++) {
        char c = json[i];
        // Inside a string, brackets and commas are text and must not end the value. A backslash
        // also skips the next character, so an escaped quote does not close the string.
        if (quoted) {
            if (c == '\\')
                i++;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '[' || c == '{')
            depth++;
        else if (c == ']' || c == '}') {
            // A closing bracket at depth zero belongs to the object around the value, so the value
            // ends before it. From {"errors": [], "text": "a,b"} the key "errors" gives [] and
            // "text" gives "a,b" with its quotes.
            if (depth == 0)
                break;
            depth--;
        } else if (c == ',' && depth == 0)
            break;
    }
    return json.substr(at, i - at);
}

// No page carries an inline style or script: each renders under a policy
// that allows only the site's own files, as it renders without one.
TEST_F(DemoSite, EveryPageRendersUnderAStrictPolicy)
{
    for (const std::string& file : files_below(site)) {
        if (!ends_with(file, ".html"))
            continue;
        std::string text = support::read_text(site + "/" + file);
        EXPECT_EQ(text.find(" style="), std::string::npos) << file;
        EXPECT_EQ(text.find("<style"), std::string::npos) << file;
        // The lookahead matches a script tag with no src before its closing bracket, which is an
        // inline script; tags that load a file pass.
        EXPECT_FALSE(std::regex_search(text, std::regex("<script(?![^>]*src=)"))) << file;
    }
    support::TempDir shots("orvane_html_csp", support::TempDir::Cwd::Stay);
    const std::string text = "return document.body.innerText;";
    for (const char* page : {"index.html", "arts/reading.html", "arts/showcase.html", "arts/francais.html"}) {
        std::string plain = shots.file("plain.png"), strict = shots.file("strict.png");
        // Each page is drawn twice with the same steps, once opened as it is and once with the
        // policy. The address checked below shows that the second run came from a local HTTP
        // server. Comparing the two catches a style or script that the policy silently blocked.
        std::string open = probe(site, {open_step(page), shot_step(plain), eval_step(text, "text")});
        std::string served = probe(site, {open_step(page), shot_step(strict), eval_step(text, "text")},
                                   "\"csp\": \"default-src 'self'\"");
        EXPECT_NE(served.find("http://127.0.0.1:"), std::string::npos) << served;
        EXPECT_EQ(json_value(served, "errors"), "[]") << page << "\n" << served;
        EXPECT_TRUE(json_strings(served, "failed").empty()) << page << "\n" << served;
        // The raw JSON values are compared, so the text must agree in its line breaks too, which
        // hidden or unstyled blocks would change.
        EXPECT_EQ(json_value(served, "text"), json_value(open, "text")) << page;
        Picture a(plain), b(strict);
        EXPECT_GT(same_pixels(a, 0, 0, b), 0.995) << page;
    }
}

// What pages have in common is in the shared sheet: a declaration is in at
// most the two pages' own sheets that first used it, and every class a page
// names is in its own sheet or the shared one.
TEST_F(DemoSite, PagesShareTheirCommonClasses)
{
    // Picks out the generated classes, one letter and a number, with their declarations.
    // Hand-written classes without a number are not collected.
    std::regex rule("\\.([a-z][0-9]+)\\{([^}]*)\\}");
    auto rules_of = [&](const std::string& css) {
        std::map<std::string, std::string> rules;
        for (auto m = std::sregex_iterator(css.begin(), css.end(), rule); m != std::sregex_iterator(); ++m)
            rules[(*m)[1]] = (*m)[2];
        return rules;
    };
    std::map<std::string, std::string> shared = rules_of(support::read_text(site + "/site/site.css"));
    // Counted by the text of the declarations, not by class name: a page's own names are local to
    // its sheet, so the same name may mean different things on two pages.
    std::map<std::string, int> sheetsHolding;
    int pages = 0;
    for (const std::string& file : files_below(site)) {
        if (!ends_with(file, ".html") || file == "search.html")
            continue;
        pages++;
        // The page's own sheet lies beside it under the same name: the five characters of ".html"
        // go and ".css" is put on.
        std::string sheet = file.substr(0, file.size() - 5) + ".css";
        std::map<std::string, std::string> own = rules_of(support::read_text(site + "/" + sheet));
        for (const auto& r : own)
            sheetsHolding[r.second]++;
        std::string html = support::read_text(site + "/" + file);
        std::regex named("class=\"([^\"]*)\"");
        for (auto m = std::sregex_iterator(html.begin(), html.end(), named); m != std::sregex_iterator(); ++m) {
            std::istringstream names((*m)[1].str());
            std::string name;
            while (names >> name) {
                // Only names of the form s1 or g1 are looked up. An element may carry other
                // classes as well, and those are not part of this rule.
                if (!std::regex_match(name, std::regex("[sg][0-9]+")))
                    continue;
                // The first letter tells where a class must be defined: "s" in the page's own
                // sheet, "g" in the shared one. An undefined class would lose its look without any
                // error in the browser.
                EXPECT_TRUE(name[0] == 's' ? own.count(name) : shared.count(name)) << file << ": " << name;
            }
        }
    }
    EXPECT_GE(pages, 11);
    for (const auto& held : sheetsHolding)
        EXPECT_LE(held.second, 2) << held.first;
    // The body text's look is one shared class.
    bool body = false;
    for (const auto& r : shared)
        body = body || r.second == "line-height:15px;font-size:13.3333px;font-family:f0;color:#e8e8f0";
    EXPECT_TRUE(body) << support::read_text(site + "/site/site.css");
}

// The number of bright pixels of a screenshot: text drawn on the dark page.
long bright_pixels(const std::string& png)
{
    Picture shot(png);
    long bright = 0;
    for (int y = 0; y < shot.pix.height; y++)
        for (int x = 0; x < shot.pix.width; x++)
            bright += drawn_pixel(shot, x, y);
    return bright;
}

// Where the magazine no longer fits (a phone, zoom past the fit) the page is
// the reading view: body text of at least 16 CSS px, no line wider than the window.
TEST_F(DemoSite, PhonesAndZoomGetTheReadingView)
{
    struct Case {
        const char* what;
        int width, height, scale;
    };
    // Zoom is expressed as a smaller window with a larger pixel scale: 1000 px at 200 % is 500 CSS
    // px at scale 2, and 1200 px at 300 % is 400 at scale 3.
    const Case cases[] = {
        {"a phone", 375, 667, 1},
        {"a 1000 px window at 200 %", 500, 400, 2},
        {"a 1200 px window at 300 %", 400, 300, 3},
    };
    // Returns seven numbers: whether the reading view shows, whether the magazine view is hidden,
    // the smallest font size of a non-empty paragraph or list item, the furthest right edge of any
    // element, the window's width, the page's scroll width, and how many texts were measured. The
    // two answers are given as 1 or 0 because json_numbers reads nothing but numbers.
    const std::string measure =
        "var read = document.getElementById('read'), mag = document.getElementById('mag');"
        "var sizes = [], widest = 0, w = document.documentElement.clientWidth;"
        "read.querySelectorAll('p, li').forEach(function (e) {"
        "  if (e.textContent.trim()) sizes.push(parseFloat(getComputedStyle(e).fontSize)); });"
        "read.querySelectorAll('*').forEach(function (e) {"
        "  widest = Math.max(widest, e.getBoundingClientRect().right); });"
        "return [getComputedStyle(read).display === 'block' ? 1 : 0, getComputedStyle(mag).display === 'none' ? 1 : 0,"
        "  Math.min.apply(null, sizes), widest, w, document.documentElement.scrollWidth, sizes.length];";
    support::TempDir shots("orvane_html_phone", support::TempDir::Cwd::Stay);
    for (const Case& c : cases) {
        for (const char* page : {"arts/reading.html", "arts/showcase.html"}) {
            std::string png = shots.file("phone.png");
            std::string report =
                probe(site, {open_step(page), shot_step(png), eval_step(measure, "m")},
                      "\"width\": " + std::to_string(c.width) + ", \"height\": " + std::to_string(c.height) +
                          ", \"scale\": " + std::to_string(c.scale));
            std::vector<double> m = json_numbers(report, "m");
            ASSERT_EQ(m.size(), 7u) << report;
            SCOPED_TRACE(std::string(c.what) + " " + page);
            EXPECT_EQ(m[0], 1) << "the reading view is shown";
            EXPECT_EQ(m[1], 1) << "the magazine view is not";
            EXPECT_GE(m[2], 16) << "body text in CSS px";
            EXPECT_GT(m[6], 2) << "paragraphs";
            EXPECT_LE(m[3], m[4] + 0.5) << "no line wider than the window";
            EXPECT_LE(m[5], m[4]) << "nothing scrolls sideways";
            // The screenshot is in device pixels, so the scale counts in both directions. On the
            // phone 375 x 667 / 50 asks for more than 5002 bright pixels; at 500 x 400 and scale 2
            // it is 16000.
            EXPECT_GT(bright_pixels(png), c.width * c.height * c.scale * c.scale / 50) << "text is drawn";
        }
    }
}

// The reading view is the article as text: headings from its large lines,
// paragraphs joined where the layout broke them, pictures with alt text.
TEST_F(DemoSite, TheReadingViewIsTheArticleAsText)
{
    std::string page = support::read_text(site + "/arts/reading.html");
    size_t read = page.find("<div id=\"read\" role=\"main\">");
    ASSERT_NE(read, std::string::npos);
    // Everything from the reading view's opening tag to the end of the page, so the magazine
    // view's heading before it cannot answer for this view.
    std::string view = page.substr(read);
    std::smatch first;
    // The first heading of any level has to be the h1: a smaller heading placed before the title
    // would be caught here.
    ASSERT_TRUE(std::regex_search(view, first, std::regex("<(h[1-6])>")));
    EXPECT_EQ(first[1], "h1");
    EXPECT_TRUE(std::regex_search(view, std::regex("<h1><span class=\"[sg][0-9]")));
    EXPECT_NE(view.find("<h2>"), std::string::npos) << "the article's section titles";
    // One paragraph holds the launcher's whole sentence that the layout broke over four lines.
    EXPECT_TRUE(std::regex_search(view, std::regex("<p>[^\n]*Orvane opens with a small launcher[^\n]*setup\\.cfg\\.")))
        << view.substr(0, 2000);
    for (const std::string& file : files_below(site)) {
        if (!ends_with(file, ".html"))
            continue;
        std::string text = support::read_text(site + "/" + file);
        // Matches an img tag with no alt before its end. An empty alt passes, as it should for a
        // picture that only decorates.
        EXPECT_EQ(std::regex_search(text, std::regex("<img(?![^>]*alt=)")), false) << file;
        std::regex heading("<h1[ >]");
        auto h1 = std::distance(std::sregex_iterator(text.begin(), text.end(), heading), std::sregex_iterator());
        // One in each view: the magazine's for screen readers, the reading view's.
        EXPECT_LE(h1, 2) << file;
    }
}

// A printed article holds every word of the article, on white.
TEST_F(DemoSite, PrintedArticlesHoldAllTheirWords)
{
    support::TempDir out("orvane_html_print", support::TempDir::Cwd::Stay);
    for (const char* page : {"arts/reading.html", "arts/showcase.html"}) {
        std::string pdf = out.file("page.pdf");
        // The report is not used: a failed step already shows up in the probe's own check, and the
        // result wanted is the PDF.
        probe(site, {open_step(page), "{\"pdf\": " + json_quote(pdf) + "}"});
        support::ToolRun text = support::run_tool("pdftotext -layout " + pdf + " -");
        ASSERT_EQ(text.status, 0) << text.err;
        // A set, because the layout on paper may change the order and the breaks; only whether
        // each word appears at all is compared.
        std::set<std::string> printed;
        // At least two plain letters or apostrophes. Both sides are split by the same pattern, so
        // an accented letter cuts a word in the same place in each.
        std::regex word("[A-Za-z][A-Za-z']+");
        for (auto m = std::sregex_iterator(text.out.begin(), text.out.end(), word); m != std::sregex_iterator(); ++m)
            printed.insert(m->str());
        // The article's words as the search index holds them.
        std::string index = support::read_text(site + "/site/search-index.js");
        std::smatch entry;
        // An index entry stands on one line, and the pattern does not cross a line break, so the
        // text cannot be taken from another page's entry.
        ASSERT_TRUE(std::regex_search(index, entry, std::regex(std::string("page:\"") + page + "\"[^\n]*text:\"((?:[^\"\\\\]|\\\\.)*)\"")));
        std::string shown = entry[1];
        int words = 0;
        for (auto m = std::sregex_iterator(shown.begin(), shown.end(), word); m != std::sregex_iterator(); ++m) {
            words++;
            EXPECT_TRUE(printed.count(m->str())) << page << ": " << m->str() << " is not printed";
        }
        EXPECT_GT(words, 150) << page;
        // Only the first page is drawn, at a low resolution that is enough for its corner.
        // pdftoppm adds a page number to the name it is given, hence the search by prefix below.
        ASSERT_EQ(support::shell_status("pdftoppm -r 30 -png -f 1 -l 1 " + pdf + " " + out.file("printed")), 0);
        std::vector<std::string> pngs = support::files_with_prefix(out.path(), "printed");
        ASSERT_EQ(pngs.size(), 1u);
        Picture first(out.file(pngs[0]));
        EXPECT_EQ(first.at(2, 2), 0xFFFFFFu) << "printed on white";
        // The next article uses the same prefix and would otherwise find a second picture, failing
        // the count above.
        support::shell_status("rm -f " + out.file("printed") + "*");
    }
}

// Count of pixels of the focus ring's colour.
long ring_pixels(const std::string& png)
{
    Picture shot(png);
    long ring = 0;
    // Only the exact colour counts, so pixels blended at the ring's edges are left out and the
    // totals are on the low side.
    for (int y = 0; y < shot.pix.height; y++)
        for (int x = 0; x < shot.pix.width; x++)
            ring += shot.at(x, y) == 0xFFD400;
    return ring;
}

// Tab walks the article's links in reading order with a visible ring, and
// the band turns to the page of the focused link.
TEST_F(DemoSite, TabFocusIsVisibleAndTheBandFollowsIt)
{
    support::TempDir shots("orvane_html_tab", support::TempDir::Cwd::Stay);
    // Returns whether the focused element lies in the article, how far the band is scrolled, and
    // the top of the link's first child within the article, or -1 for a link without one.
    const std::string focused = "var e = document.activeElement; return [e.closest('#art') ? 1 : 0,"
                                " document.getElementById('band').scrollTop, e.firstElementChild ?"
                                " e.firstElementChild.offsetTop : -1];";
    std::vector<std::string> steps = {open_step("arts/reading.html"), shot_step(shots.file("before.png"))};
    // The bar's five stops, then the article's first link.
    steps.push_back("{\"keys\": [\"TAB\", \"TAB\", \"TAB\", \"TAB\", \"TAB\", \"TAB\"]}");
    steps.push_back(shot_step(shots.file("first.png")));
    steps.push_back(eval_step(focused, "first"));
    steps.push_back("{\"keys\": [\"TAB\", \"TAB\", \"TAB\"]}");
    steps.push_back(eval_step(focused, "later"));
    steps.push_back(shot_step(shots.file("later.png")));
    std::string report = probe(site, steps);
    std::vector<double> first = json_numbers(report, "first"), later = json_numbers(report, "later");
    ASSERT_EQ(first.size(), 3u) << report;
    ASSERT_EQ(later.size(), 3u) << report;
    EXPECT_EQ(first[0], 1) << "the sixth Tab reaches the article";
    // No such colour before the first Tab, so the pixels counted later can only come from the
    // focus.
    EXPECT_EQ(ring_pixels(shots.file("before.png")), 0);
    EXPECT_GT(ring_pixels(shots.file("first.png")), 40) << "the focus ring is seen";
    EXPECT_EQ(later[0], 1) << report;
    EXPECT_GT(later[2], first[2]) << "links in reading order";
    // Together these say that the link's top lies from the band's scroll position up to, but not
    // including, 372 rows below it. With the band at 400 a link at 500 is in view and one at 772
    // is not.
    EXPECT_LE(later[1], later[2]) << "the band shows the focused link";
    EXPECT_GT(later[1] + kBandHeight, later[2]) << "the band shows the focused link";
    EXPECT_GT(ring_pixels(shots.file("later.png")), 40);
}

// Leaves only the article's text bright, so that drawn_rows does not pick up the skin, the caption
// or the bar. They are hidden by visibility, which keeps their space; removing them would shift
// the article. Returns the article's corner as its position is now.
const std::string kHideSkin =
    "document.getElementById('band').style.background = '#000';"
    "var skins = document.querySelectorAll('img.skin, #caption, #nav');"
    "for (var i = 0; i < skins.length; i++) skins[i].style.visibility = 'hidden';"
    "var r = document.getElementById('art').getBoundingClientRect(); return [r.left, r.top];";

// Page Down, Right and the panel's page button turn to the reader's next page
// stop; Page Up and Left turn back.
TEST_F(DemoSite, PageKeysTurnTheReadersPages)
{
    struct Case {
        const char* keys;   // JSON members of a keys step, or a button to click
        int page;           // the reader's page shown after them
    };
    // Every case starts from a freshly opened page. The backward keys are pressed after two steps
    // forward, so going back has to land on page 1 and cannot be confused with staying at the
    // start.
    const Case cases[] = {
        {"\"PAGE_DOWN\"", 1},
        {"\"ARROW_RIGHT\"", 1},
        {"\"PAGE_DOWN\", \"PAGE_DOWN\"", 2},
        {"\"PAGE_DOWN\", \"PAGE_DOWN\", \"PAGE_UP\"", 1},
        {"\"ARROW_RIGHT\", \"ARROW_RIGHT\", \"ARROW_LEFT\"", 1},
        {".pb[data-action=\"8\"]", 1},
    };
    support::TempDir shots("orvane_html_pages", support::TempDir::Cwd::Stay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string reader = shots.file("reader.png"), browser = shots.file("browser.png");
        // The reader draws the same page by its number, which makes its own page stops the measure
        // for the browser's.
        ASSERT_EQ(support::shell_status("cd " + issue + " && " + kMagtool + " shot DATA/arts/reading.art " + reader +
                                        " --height " + std::to_string(kBandHeight) + " --page " +
                                        std::to_string(c.page) + " >/dev/null"),
                  0);
        // A leading dot marks a CSS selector to click; anything else is the inside of a list of
        // keys.
        std::string act = c.keys[0] == '.' ? "{\"click\": " + json_quote(c.keys) + "}"
                                           : std::string("{\"keys\": [") + c.keys + "]}";
        std::string report = probe(site, {open_step("arts/reading.html"), act, eval_step(kHideSkin, "art"),
                                          shot_step(browser)});
        std::vector<double> art = json_numbers(report, "art");
        ASSERT_EQ(art.size(), 2u) << report;
        Picture browserShot(browser), readerShot(reader);
        // Only the article's left edge is taken from the report. Its top moves up as the band
        // scrolls, so the rows are counted from the band's fixed place, row 72 of the screenshot.
        std::vector<Rows> browserRows =
            drawn_rows(browserShot, (int)lround(art[0]), kSkinTop + 24, 640 - kArticleX, kBandHeight);
        // The reader draws no line the band's edges cut; the browser shows their parts.
        browserRows.erase(std::remove_if(browserRows.begin(), browserRows.end(),
                                         [](const Rows& r) { return r.first == 0 || r.last == kBandHeight - 1; }),
                          browserRows.end());
        std::vector<Rows> readerRows = drawn_rows(readerShot, 0, 0, 640 - kArticleX, kBandHeight);
        ASSERT_EQ(browserRows.size(), readerRows.size())
            << "browser " << rows_text(browserRows) << "\nreader  " << rows_text(readerRows);
        // Two empty lists would be equal in size; at least three lines must really be compared.
        ASSERT_GE(readerRows.size(), 3u);
        for (size_t i = 0; i < readerRows.size(); i++) {
            EXPECT_NEAR(browserRows[i].first, readerRows[i].first, 3) << "row " << i;
            EXPECT_NEAR(browserRows[i].last, readerRows[i].last, 3) << "row " << i;
        }
    }
}

// The caption box shows the title where the reader's panel draws it (and a
// link's caption while the pointer is over the link): its text rows and
// columns within 2 pixels, its descenders inside the box.
TEST_F(DemoSite, TheCaptionSitsWhereTheReaderDrawsIt)
{
    struct Case {
        const char* article;
        const char* hover;   // a link to hover, or ""
    };
    const Case cases[] = {
        {"index", ""}, {"reading", ""}, {"deutsch", ""}, {"index", "a[href=\"arts/reading.html\"] img.p"}};
    support::TempDir shots("orvane_html_caption", support::TempDir::Cwd::Stay);
    for (const Case& c : cases) {
        std::string article = c.article;
        SCOPED_TRACE(article + " " + c.hover);
        std::string reader = shots.file("reader.png"), browser = shots.file("browser.png");
        std::string page = article == "index" ? "index.html" : "arts/" + article + ".html";
        // The order of the steps matters: the link is measured, then hovered, and only then are
        // the box read and the picture taken, so that both show the hover caption.
        std::vector<std::string> steps = {open_step(page)};
        if (*c.hover) {
            // Where the link is in the reader's view: its centre, from the band's corner.
            steps.push_back(eval_step("var p = document.querySelector(" + json_quote(c.hover) + ").getBoundingClientRect();"
                                      "var a = document.getElementById('art').getBoundingClientRect();"
                                      "var b = document.getElementById('band').getBoundingClientRect();"
                                      "return [Math.round(p.left + p.width / 2 - a.left),"
                                      " Math.round(p.top + p.height / 2 - b.top)];",
                                      "at"));
            steps.push_back("{\"hover\": " + json_quote(c.hover) + "}");
        }
        steps.push_back(eval_step("var m = document.getElementById('mag').getBoundingClientRect();"
                                  "var c = document.getElementById('caption').getBoundingClientRect();"
                                  "return [m.left, m.top, c.left - m.left, c.top - m.top, c.width, c.height];",
                                  "box"));
        steps.push_back(shot_step(browser));
        std::string report = probe(site, steps);
        std::string hover;
        if (*c.hover) {
            std::vector<double> at = json_numbers(report, "at");
            ASSERT_EQ(at.size(), 2u) << report;
            // The place measured in the browser is handed to the reader, so both programs have the
            // pointer on the same link without the test knowing its coordinates.
            hover = " --hover " + std::to_string((int)at[0]) + "," + std::to_string((int)at[1]);
        }
        // With --panel the reader draws the whole panel, not only the article, so the box's offset
        // within the panel is also its place in this picture.
        ASSERT_EQ(support::shell_status("cd " + issue + " && " + kMagtool + " shot DATA/arts/" + article + ".art " +
                                        reader + " --panel" + hover + " >/dev/null"),
                  0);
        std::vector<double> box = json_numbers(report, "box");
        // The six numbers are the panel's corner in the window, the box's corner within the panel,
        // and the box's width and height. The browser's window adds the first pair to the second;
        // the reader's needs only the second.
        ASSERT_EQ(box.size(), 6u) << report;
        int x = (int)box[2], y = (int)box[3], w = (int)box[4], h = (int)box[5];
        Picture browserShot(browser), readerShot(reader);
        std::vector<Rows> ours = drawn_rows(browserShot, (int)box[0] + x, (int)box[1] + y, w, h);
        std::vector<Rows> theirs = drawn_rows(readerShot, x, y, w, h);
        SCOPED_TRACE("browser " + rows_text(ours) + "\nreader  " + rows_text(theirs));
        ASSERT_EQ(ours.size(), theirs.size());
        // An empty caption on both sides would match, so at least one run of ink is required. This
        // also makes the back() below valid.
        ASSERT_GE(theirs.size(), 1u);
        for (size_t i = 0; i < theirs.size(); i++) {
            EXPECT_NEAR(ours[i].first, theirs[i].first, 2) << "row " << i;
            EXPECT_NEAR(ours[i].last, theirs[i].last, 2) << "row " << i;
            EXPECT_NEAR(ours[i].left, theirs[i].left, 2) << "row " << i;
            EXPECT_NEAR(ours[i].right, theirs[i].right, 2) << "row " << i;
        }
        // The descenders: ink in the box's last rows where the reader has it, none cut off below.
        EXPECT_LT(ours.back().last, h - 1) << "the lowest ink stays above the box's edge";
    }
}

// The ink of a window of a picture: its brightest channel, and how many of
// its pixels hold any ink.
struct Ink {
    int brightest = 0;
    long inked = 0;
};

Ink ink_in(const Picture& picture, int x0, int y0, int width, int height)
{
    Ink ink;
    // The window may hang over any edge of the picture: it is cut at 0 and at the far sides. A
    // window wholly outside gives no ink and a brightness of 0.
    for (int y = std::max(0, y0); y < y0 + height && y < picture.pix.height; y++)
        for (int x = std::max(0, x0); x < x0 + width && x < picture.pix.width; x++) {
            uint32_t p = picture.at(x, y);
            int v = std::max({(int)(p >> 16) & 255, (int)(p >> 8) & 255, (int)p & 255});
            ink.brightest = std::max(ink.brightest, v);
            // A lower limit than drawn_pixel's 96, because masked text is drawn in half tone and
            // much of it would not reach that.
            ink.inked += v > 32;
        }
    return ink;
}

// A face with a :MSK: palette is drawn in the shades the palette gives, as
// the reader draws it: the showcase's two masked lines in half tone only.
TEST_F(DemoSite, MaskedFacesAreDrawnInTheirShades)
{
    struct Case {
        const char* text;   // the start of a run of the showcase
        bool masked;
    };
    // Two masked lines and an unmasked one, so the dimming must come from the mask and not from a
    // browser that draws all text darker.
    const Case cases[] = {
        {"Sans with :MSK:1C1800", true},
        {"Sans with :MSK:1C1806", true},
        {"DejaVu Sans, the body face", false},
    };
    support::TempDir shots("orvane_html_masks", support::TempDir::Cwd::Stay);
    std::string reader = shots.file("reader.png"), browser = shots.file("browser.png");
    ASSERT_EQ(support::shell_status("cd " + issue + " && " + kMagtool + " shot DATA/arts/showcase.art " + reader +
                                    " --height " + std::to_string(kBandHeight) + " >/dev/null"),
              0);
    std::vector<std::string> steps = {open_step("arts/showcase.html"), eval_step(kHideSkin, "art")};
    // One step per case, stored as run0, run1 and run2. Each finds the first run of text that
    // starts with the case's words and returns its rectangle from the article's corner; no match
    // returns an empty list, which the check for four numbers below turns into a failure.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        steps.push_back(eval_step("var art = document.getElementById('art').getBoundingClientRect();"
                                  "var runs = document.querySelectorAll('#art .t');"
                                  "for (var i = 0; i < runs.length; i++) if (runs[i].textContent.indexOf(" +
                                      std::string("'") + cases[i].text + "') === 0) {"
                                  " var r = runs[i].getBoundingClientRect();"
                                  " return [r.left - art.left, r.top - art.top, r.width, r.height]; }"
                                  "return [];",
                                  "run" + std::to_string(i)));
    steps.push_back(shot_step(browser));
    std::string report = probe(site, steps);
    std::vector<double> art = json_numbers(report, "art");
    ASSERT_EQ(art.size(), 2u) << report;
    Picture browserShot(browser), readerShot(reader);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text);
        std::vector<double> run = json_numbers(report, "run" + std::to_string(i));
        ASSERT_EQ(run.size(), 4u) << report;
        // Two columns wider than the run's own box, as the ink of a last letter may reach past it.
        int x = (int)run[0], y = (int)run[1], w = (int)run[2] + 2, h = (int)run[3];
        Ink theirs = ink_in(readerShot, x, y, w, h);
        Ink ours = ink_in(browserShot, (int)art[0] + x, (int)art[1] + y, w, h);
        ASSERT_GT(theirs.inked, 100);
        EXPECT_NEAR(ours.brightest, theirs.brightest, 24) << "the shade of the ink";
        // Checks the reader's side against fixed limits: masked ink peaks between 0x61 and 0x7F,
        // plain ink between 0xC1 and 0xFF. Without them the browser could agree with a reader that
        // had stopped applying the mask.
        EXPECT_LT(theirs.brightest, c.masked ? 0x80 : 0x100);
        EXPECT_GT(theirs.brightest, c.masked ? 0x60 : 0xC0);
        // The number of inked pixels may differ by half either way, since two programs smooth
        // letters differently: for 300 in the reader's picture, 201 to 449 pass.
        EXPECT_GT(ours.inked, theirs.inked * 2 / 3) << "as much ink";
        EXPECT_LT(ours.inked, theirs.inked * 3 / 2) << "as much ink";
    }
}

// A probe's text value decoded from its JSON string (escapes, \\u as UTF-8).
std::string json_text(const std::string& json, const std::string& key)
{
    std::string quoted = json_value(json, key), text;
    // Starts after the opening quote and stops before the closing one. The bound is written as i +
    // 1 so that the empty result for a missing key does not wrap below zero.
    for (size_t i = 1; i + 1 < quoted.size(); i++) {
        if (quoted[i] != '\\') {
            text += quoted[i];
            continue;
        }
        char c = quoted[++i];
        if (c == 'n')
            text += '\n';
        else if (c == 't')
            text += '\t';
        else if (c == 'u' && i + 4 < quoted.size()) {
            unsigned code = (unsigned)std::stoul(quoted.substr(i + 1, 4), nullptr, 16);
            i += 4;
            if (code < 0x80) {
                text += (char)code;
            } else if (code < 0x800) {
                text += (char)(0xC0 | (code >> 6));
                text += (char)(0x80 | (code & 0x3F));
            } else {
                text += (char)(0xE0 | (code >> 12));
                text += (char)(0x80 | ((code >> 6) & 0x3F));
                text += (char)(0x80 | (code & 0x3F));
            }
        } else {
            // An escaped quote, backslash or slash stands for itself.
            text += c;
        }
    }
    return text;
}

// Words one space apart.
std::string words_of(const std::string& text)
{
    // Reading by words drops every kind of white space, so a line break and a space count the same
    // when two texts are compared.
    std::istringstream in(text);
    std::string word, out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The reader's export of a demo article (its source without tags), as UTF-8;
// where a GOTO moves the pen a reader sees a gap, and the text takes a space.
std::string exported_text(const std::string& article)
{
    std::string source = support::read_text(kIssue + "/stage/DATA/arts/" + article + ".art"), text;
    for (size_t i = 0; i < source.size(); i++) {
        if (source.compare(i, 2, "<#") == 0) {
            size_t end = source.find("#>", i + 2);
            // A tag that is never closed ends the text here; what follows it is not taken as
            // words.
            if (end == std::string::npos)
                break;
            if (source.compare(i, 7, "<#GOTO:") == 0)
                text += ' ';
            // Lands on the second character of the closing mark, and the loop's own step goes past
            // it.
            i = end + 1;
            continue;
        }
        unsigned char c = (unsigned char)source[i];
        if (c >= 0x80) {
            // The source is Latin-1, where a byte is the character's number, so everything from
            // 0x80 to 0xFF fits two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
            text += (char)(0xC0 | (c >> 6));
            text += (char)(0x80 | (c & 0x3F));
        } else {
            text += (char)c;
        }
    }
    return text;
}

// The magazine view's text copied (selected, Ctrl+C, read from the
// clipboard) holds the words apart as the reader's export of the article
// does, a line break after each line.
TEST_F(DemoSite, TextCopiedFromTheMagazineViewKeepsLinesAndWordsApart)
{
    struct Case {
        const char* article;
        const char* lines;   // lines that run on from one to the next
    };
    const Case cases[] = {
        {"reading", "Setup lets you\nchoose the screen depth"},
        {"showcase", "in two\ncolumns (COLUMNS)"},
        {"deutsch", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.article);
        std::string report =
            probe(site, {open_step("arts/" + std::string(c.article) + ".html"), "{\"copy\": \"#art\", \"as\": \"copied\"}"});
        std::string copied = json_text(report, "copied");
        std::string words = words_of(copied);
        // Guards the search below: an empty text is found in anything, so a copy that failed would
        // pass without this.
        EXPECT_GT(std::count(words.begin(), words.end(), ' '), 60) << report;
        // The copied words have to be one unbroken stretch of the export. They are not the whole
        // of it, as the export also holds what stands between tags but is not shown in the
        // article, such as keywords.
        EXPECT_NE(words_of(exported_text(c.article)).find(words), std::string::npos)
            << "copied: " << copied << "\nexported: " << exported_text(c.article);
        // The words were compared with all white space made equal, so the line breaks are checked
        // on the text as it was copied.
        EXPECT_NE(copied.find(c.lines), std::string::npos) << copied;
    }
}

// axe-core's rules, run in every page in either view, find nothing: alt text,
// names of links and buttons, headings in order with one h1, contrast.
TEST_F(DemoSite, AxeFindsNothingInEitherView)
{
    support::ToolRun deps = support::run_tool(kSource + "/tests/tools/web_deps.sh " + kBuild + "/web-deps");
    // The helper script may be unable to install its packages, for example without a network. That
    // is no fault of the site, so the test is skipped and not failed.
    if (deps.status != 0)
        GTEST_SKIP() << "axe-core cannot be installed: " << deps.err;
    // The script's first output line is the folder the packages are in.
    std::string axe = deps.out.substr(0, deps.out.find('\n')) + "/axe-core/axe.min.js";
    ASSERT_TRUE(support::file_exists(axe)) << axe;
    // Left without its closing brace: each use adds the key its result is stored under.
    std::string step = "{\"axe\": " + json_quote(axe);
    std::vector<std::string> steps;
    std::vector<std::string> pages;
    for (const std::string& file : files_below(site))
        if (ends_with(file, ".html"))
            pages.push_back(file);
    ASSERT_GE(pages.size(), 12u);
    for (size_t i = 0; i < pages.size(); i++) {
        steps.push_back(open_step(pages[i]));
        steps.push_back(step + ", \"as\": \"magazine " + pages[i] + "\"}");
        // The reading view is switched on by a class on the root element, so both views are
        // checked at the same window size and without loading the page again.
        steps.push_back(eval_step("document.documentElement.classList.add('read'); return 1;", "x"));
        steps.push_back(step + ", \"as\": \"reading " + pages[i] + "\"}");
    }
    // The search page was checked empty in the loop; here it has results, whose list and links are
    // markup that only a query produces.
    steps.push_back(open_step("search.html#music"));
    steps.push_back(step + ", \"as\": \"found\"}");
    std::string report = probe(site, steps);
    // Each result must be an empty list. A key absent from the report gives "", which is not "[]",
    // so a page that was never checked fails as well.
    for (const std::string& page : pages)
        for (const char* view : {"magazine ", "reading "})
            EXPECT_EQ(json_value(report, view + page), "[]") << view << page;
    EXPECT_EQ(json_value(report, "found"), "[]");
}

// On a phone profile (Lighthouse's: 4x CPU slow-down, 1.6 Mbit/s, 150 ms) the
// front page's first text is drawn within 1.8 s.
TEST_F(DemoSite, FirstPaintOnAPhoneProfileIsQuick)
{
    support::ToolRun deps = support::run_tool(kSource + "/tests/tools/web_deps.sh " + kBuild + "/web-deps");
    if (deps.status != 0)
        GTEST_SKIP() << "Lighthouse cannot be installed: " << deps.err;
    std::string modules = deps.out.substr(0, deps.out.find('\n'));
    support::ToolRun lighthouse = support::run_tool(kSource + "/tests/tools/html_lighthouse.sh " + site +
                                                    " index.html " + modules);
    ASSERT_EQ(lighthouse.status, 0) << lighthouse.err;
    std::istringstream in(lighthouse.out);
    // The paint time is read last, so output that ends early leaves it at -1 and the check below
    // stops the test.
    int performance = -1, accessibility = -1, practices = -1, seo = -1, paint = -1;
    in >> performance >> accessibility >> practices >> seo >> paint;
    ASSERT_GE(paint, 0) << lighthouse.out;
    EXPECT_LE(paint, 1800) << "first contentful paint in ms";
    EXPECT_EQ(accessibility, 100);
    RecordProperty("lighthouse", lighthouse.out);
    // Only the first paint and the accessibility score are held to a limit; the others are printed
    // for information.
    std::printf("Lighthouse: performance %d, accessibility %d, best practices %d, SEO %d, first paint %d ms\n",
                performance, accessibility, practices, seo, paint);
}

// Without scripts the page is centred, and Back and the links still lead somewhere.
TEST_F(DemoSite, WithoutScriptsThePageIsCentredAndBackLeads)
{
    const std::string where = "var r = document.getElementById('mag').getBoundingClientRect(); return [r.left, r.width];";
    std::string report = probe(site, {open_step("arts/reading.html"), eval_step(where, "mag"), "{\"click\": \"#back\"}",
                                      eval_step("return location.pathname;", "after")},
                               "\"width\": 1000, \"height\": 600, \"nojs\": true");
    std::vector<double> mag = json_numbers(report, "mag");
    ASSERT_EQ(mag.size(), 2u) << report;
    // Centred in a window of 1000: (1000 - 640) / 2 = 180 on each side.
    EXPECT_NEAR(mag[0], 180, 0.5);
    EXPECT_NEAR(mag[1], 640, 0.5);
    // With no script to go back through the history, the button still has to lead somewhere: it is
    // a plain link to the front page.
    EXPECT_TRUE(ends_with(json_string(report, "after"), "/index.html")) << report;
}

// A UTF-8 issue's faces are cut to the characters its pages show: each
// character a whole face has, a cut face still has; Chromium draws every page
// as it draws it with the whole faces; and the faces weigh a small part of
// the whole.
TEST(Utf8Site, FacesHoldEveryCharacterThePagesShow)
{
    support::TempDir dir("orvane_html_utf8", support::TempDir::Cwd::Stay);
    const std::string stage = kBuild + "/issue-utf8/stage/Orvane-languages/";
    std::string issue = dir.file("issue"), site = dir.file("site"), whole = dir.file("whole");
    // Only the archive and the setup are copied, so the site is made from data.rs and not from a
    // DATA tree.
    ASSERT_EQ(support::shell_status("mkdir " + issue + " && cp " + kBuild + "/issue-utf8/data.rs " + kBuild +
                                    "/issue-utf8/setup.cfg " + issue),
              0);
    support::ToolRun html = support::run_tool(kMagtool + " html --issue " + issue + " " + site);
    ASSERT_EQ(html.status, 0) << html.err;

    // The characters of the articles' texts (their author and keywords are not shown).
    std::set<unsigned> shown;
    for (const char* article : {"index", "languages"}) {
        std::string source = support::read_text(kSource + "/issue-utf8/DATA/arts/" + article + ".art");
        // The author and keyword blocks go with their contents, before the next line removes the
        // remaining tags but keeps the text between them.
        std::string text = std::regex_replace(source, std::regex("<#(AUTHOR|KEYWORDS)#>.*?<#END#>"), " ");
        text = std::regex_replace(text, std::regex("<#[^#]*#>"), " ");
        for (size_t i = 0; i < text.size();) {
            unsigned char c = (unsigned char)text[i];
            // The lead byte gives the length of the sequence, and the mask keeps its data bits:
            // 0x1F for two bytes, 0x0F for three, 0x07 for four. Each byte after it adds six bits.
            // For 0xC3 0x84 that is 3, then 3 * 64 + 4 = 0xC4.
            int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            unsigned code = length == 1 ? c : c & (0x3F >> (length - 1));
            for (int k = 1; k < length && i + (size_t)k < text.size(); k++)
                code = code << 6 | ((unsigned char)text[i + (size_t)k] & 0x3F);
            // Spaces and control characters need no glyph to be seen, so they are not asked of the
            // faces.
            if (code > 0x20)
                shown.insert(code);
            i += (size_t)length;
        }
    }
    ASSERT_GT(shown.size(), 200u);

    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    std::istringstream list(support::read_text(stage + "DATA/configs/fonts.txt"));
    std::vector<FT_Face> wholeFaces, cutFaces;
    std::string face, css = support::read_text(site + "/site/site.css");
    size_t wholeBytes = 0, cutBytes = 0;
    // Copied before the loop, which then adds the whole faces to the copy. The two sites differ in
    // their fonts and in the style sheet that names them, and in nothing else.
    ASSERT_EQ(support::shell_status("cp -r " + site + " " + whole), 0);
    for (int i = 0; std::getline(list, face); i++) {
        std::string ttf = stage + face, cut = site + "/fonts/f" + std::to_string(i) + ".woff2";
        FT_Face a = nullptr, b = nullptr;
        ASSERT_EQ(FT_New_Face(library, ttf.c_str(), 0, &a), 0) << ttf;
        ASSERT_EQ(FT_New_Face(library, cut.c_str(), 0, &b), 0) << cut;
        wholeFaces.push_back(a);
        cutFaces.push_back(b);
        wholeBytes += support::read_bytes(ttf).size();
        cutBytes += support::read_bytes(cut).size();
        // The same site with the whole face in place of the cut one.
        std::string name = "f" + std::to_string(i);
        ASSERT_EQ(support::shell_status("cp " + ttf + " " + whole + "/fonts/" + name + ".ttf"), 0);
        // The name and the format hint are replaced together. A browser skips a source whose
        // format it is told wrongly, and the comparison would then be with a fallback font.
        std::string from = name + ".woff2\") format(\"woff2\")", to = name + ".ttf\") format(\"truetype\")";
        ASSERT_NE(css.find(from), std::string::npos) << css.substr(0, 600);
        css.replace(css.find(from), from.size(), to);
    }
    // Says that the list was really read; with no faces the checks below would have nothing to
    // compare.
    ASSERT_EQ(wholeFaces.size(), 5u);
    support::put_file(whole + "/site/site.css", css);
    int covered = 0;
    for (unsigned c : shown) {
        bool inWhole = false, inCut = false;
        // Asked of all faces together: a character is covered when at least one of them has it, as
        // a page falls back from one face to another. What no whole face holds is not expected of
        // the cut ones.
        for (size_t i = 0; i < wholeFaces.size(); i++) {
            inWhole = inWhole || FT_Get_Char_Index(wholeFaces[i], c) != 0;
            inCut = inCut || FT_Get_Char_Index(cutFaces[i], c) != 0;
        }
        char code[16];
        snprintf(code, sizeof code, "U+%04X", c);
        EXPECT_EQ(inCut, inWhole) << code;
        covered += inCut;
    }
    EXPECT_GT(covered, 200);
    for (size_t i = 0; i < wholeFaces.size(); i++) {
        FT_Done_Face(wholeFaces[i]);
        FT_Done_Face(cutFaces[i]);
    }
    FT_Done_FreeType(library);
    // The cut faces together must weigh less than a twentieth of the whole ones.
    EXPECT_LT(cutBytes * 20, wholeBytes) << cutBytes << " of " << wholeBytes;

    // Both views of every page, drawn with the cut faces and with the whole ones.
    for (const char* page : {"index.html", "arts/languages.html"}) {
        SCOPED_TRACE(page);
        // Filled in the order magazine and reading of the cut site, then magazine and reading of
        // the whole one. The size before each pair, 0 and then 2, also keeps the file names apart.
        std::vector<std::string> shots;
        for (const std::string& folder : {site, whole}) {
            std::string magazine = dir.file("magazine" + std::to_string(shots.size()) + ".png");
            std::string reading = dir.file("reading" + std::to_string(shots.size()) + ".png");
            std::string report =
                probe(folder, {open_step(page), shot_step(magazine),
                               eval_step("document.documentElement.classList.add('read'); return 1;", "x"),
                               "{\"settle\": 1}", shot_step(reading)},
                      "\"width\": 800, \"height\": 1600");
            EXPECT_TRUE(json_strings(report, "failed").empty()) << report;
            shots.push_back(magazine);
            shots.push_back(reading);
        }
        // Pictures i and i + 2 are the same view of the two sites.
        for (size_t i = 0; i < 2; i++) {
            Picture cut(shots[i]), full(shots[i + 2]);
            // Two blank pages would be equal, so each view must show some text first.
            EXPECT_GT(bright_pixels(shots[i]), 2000) << shots[i];
            EXPECT_GT(same_pixels(cut, 0, 0, full), 0.999) << (i ? "reading view" : "magazine view");
        }
    }
}

TEST(MagtoolHtml, UsageErrorsAndTheHelp)
{
    struct Case {
        const char* arguments;
        int status;
        const char* err;
    };
    // Status 2 is for a command line that makes no sense and 1 for a sensible one that could not
    // be carried out. Only the beginning of the message is compared, so a short text is enough
    // where the usage is already checked in full.
    const Case cases[] = {
        {"", 2, "usage: magtool html [--issue DIR] [--packed] [--music] [--strict] [--force] OUT/\n"},
        {"--issue", 2, "usage: magtool html"},
        {"--loud site", 2, "usage: magtool html"},
        {"one two", 2, "usage: magtool html"},
        {"--issue /nonexistent/issue site", 1, "magtool html: /nonexistent/issue: cannot enter the folder\n"},
    };
    // The folder is entered, so the relative names "site", "one" and "two" would end up in it and
    // not in the directory the tests run from.
    support::TempDir dir("orvane_html_usage");
    for (const Case& c : cases) {
        support::ToolRun run = support::run_tool(kMagtool + " html " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.err.compare(0, strlen(c.err), c.err), 0) << c.arguments << ": " << run.err;
    }
    support::ToolRun help = support::run_tool(kMagtool + " html --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--music"), std::string::npos);
    EXPECT_NE(support::run_tool(kMagtool + " help").out.find("html     publish the issue as a static web site"),
              std::string::npos);
}

// ---- Small issues ----------------------------------------------------------------------

// A packed issue of a few files around one front page, in its own folder.
class SmallIssue : public ::testing::Test {
protected:
    support::TempDir dir{"orvane_html_issue"};
    // Members are initialised in the order they are declared, so dir must stay above these three,
    // which are built from it.
    std::string stage = dir.file("stage"), issue = dir.file("issue"), site = dir.file("site");

    void SetUp() override
    {
        // Each parent stands before its children, because mkdir makes one level at a time.
        for (const char* folder : {"stage", "stage/DATA", "stage/DATA/arts", "stage/DATA/configs",
                                   "stage/DATA/fonts", "stage/DATA/pics", "stage/DATA/panels", "issue"})
            mkdir(dir.file(folder).c_str(), 0755);
        put("DATA/configs/fonts.txt", "DATA/fonts/Face.ttf\n");
        ASSERT_EQ(support::shell_status("cp " + kDejaVu + " " + stage + "/DATA/fonts/Face.ttf"), 0);
        put("DATA/configs/panels.txt", "DATA/panels/one.txt\n");
        put("DATA/panels/one.txt", "DATA/panels/skin.png\n40\n440\n0\n0\n0\n0\n0\n");
        // A plain dark skin of the full panel size. Its brightest channel is 64, so text drawn on
        // it stands out in screenshots.
        ASSERT_TRUE(support::write_png_rgb(stage + "/DATA/panels/skin.png", 640, 480,
                                           std::vector<uint32_t>(640 * 480, 0x203040)));
        ASSERT_TRUE(support::write_png_rgb(stage + "/DATA/pics/dot.png", 4, 4, std::vector<uint32_t>(16, 0xFF0000)));
    }
    void put(const std::string& name, const std::string& bytes)
    {
        // An ASSERT in a helper only leaves the helper. The failure is recorded, but the test that
        // called it goes on.
        ASSERT_TRUE(support::write_file(stage + "/" + name, bytes)) << name;
    }
    // Packs the stage into issue/data.rs and publishes it.
    support::ToolRun publish(const std::string& options = "")
    {
        // The stage is packed anew on every call, so a test changes a file with put and publishes
        // again to see the effect. The output folder stays the same and holds the site of the call
        // before.
        EXPECT_EQ(support::shell_status(kMagtool + " pack " + stage + " " + issue + "/data.rs >/dev/null"), 0);
        return support::run_tool(kMagtool + " html --issue " + issue + " " + options + " " + site);
    }
    // A page that does not exist reads as "<missing>", so a failed search prints something telling
    // and a test can ask whether a page was written at all.
    std::string page(const std::string& name) { return support::read_text(site + "/" + name, "<missing>"); }
    // The page with the classes of its own style sheet written back as style
    // attributes: class="r s3" -> class="r" style="left:1px;...".
    std::string styled(const std::string& name)
    {
        std::string html = page(name), sheet = name.substr(0, name.size() - 5) + ".css";
        std::string css = support::read_text(site + "/" + sheet);
        // Only the page's own "s" classes are turned back into styles; classes from the shared
        // sheet stay in the class attribute.
        std::map<std::string, std::string> rules;
        std::regex rule("\\.(s[0-9]+)\\{([^}]*)\\}");
        for (auto m = std::sregex_iterator(css.begin(), css.end(), rule); m != std::sregex_iterator(); ++m)
            rules[(*m)[1]] = (*m)[2];
        std::string out;
        std::regex attribute("class=\"([^\"]*)\"");
        auto last = html.cbegin();
        for (auto m = std::sregex_iterator(html.begin(), html.end(), attribute); m != std::sregex_iterator(); ++m) {
            // Copies everything since the attribute before, so only the class attributes change
            // and the rest of the page stays byte for byte.
            out.append(last, html.cbegin() + m->position());
            std::string kept, style;
            std::istringstream names((*m)[1].str());
            for (std::string one; names >> one;) {
                // The declarations are joined in the order in which the element names its classes,
                // and the tests' expected strings rely on that order.
                if (rules.count(one))
                    style += (style.empty() ? "" : ";") + rules[one];
                else
                    kept += (kept.empty() ? "" : " ") + one;
            }
            // An element whose classes all became styles gets no class attribute at all, not an
            // empty one.
            std::string text = kept.empty() ? "" : "class=\"" + kept + "\"";
            if (!style.empty())
                text += (text.empty() ? "" : " ") + std::string("style=\"") + style + "\"";
            out += text;
            last = html.cbegin() + m->position() + m->length();
        }
        // The rest of the page after the last class attribute; without it the text would end
        // there.
        out.append(last, html.cend());
        return out;
    }
};

// Goes before each article's text to choose the issue's only face, a size and white. It holds no
// line break, so it does not shift the line numbers that the reports are compared with.
const std::string kFace = "<#FACENAME:DATA/fonts/Face.ttf#><#SIZE:10:10#><#COLOR:FFFFFF#>";

TEST_F(SmallIssue, LinksBecomeHrefsOrAreReportedAndInert)
{
    struct Case {
        const char* target;
        const char* href;      // "" : inert
        const char* report;    // "" : nothing reported
    };
    // Three outcomes are covered: a link with an address, an inert one with a report, and an inert
    // one without. The last is for PAN and MSX targets, which work in the reader but have nothing
    // to lead to in a site made without --music. Letter case is varied too: ".SVG" is refused like
    // ".svg", and "HTTPS:" is kept as written.
    const Case cases[] = {
        {"ART:DATA/arts/second.art", "arts/second.html", ""},
        {"ART:DATA/arts/absent.art", "", "ART: link to a missing article: DATA/arts/absent.art"},
        {"EXE:readme.txt", "files/readme.txt", ""},
        {"EXE:evil.html", "", "EXE: link to an active document, not copied into the site: evil.html"},
        {"EXE:evil.SVG", "", "EXE: link to an active document, not copied into the site: evil.SVG"},
        {"EXE:absent.txt", "", "EXE: link the reader does not open: absent.txt (Not opened: no absent.txt beside the issue)"},
        {"EXE:pipe.txt", "", "EXE: link the reader does not open: pipe.txt (Not opened: pipe.txt is not a plain file)"},
        {"EXE:../outside.txt", "", "EXE: link the reader does not open: ../outside.txt (Not opened: ../outside.txt is outside the issue)"},
        {"EXE:/etc/passwd", "", "EXE: link the reader does not open: /etc/passwd (Not opened: /etc/passwd is outside the issue)"},
        {"EXE:https://example.org/a?b=1", "https://example.org/a?b=1", ""},
        {"EXE:http://example.org/", "http://example.org/", ""},
        {"EXE:mailto:crew@example.org", "mailto:crew@example.org", ""},
        {"EXE:file:///etc/passwd", "", "EXE: link the reader does not open: file:///etc/passwd (Not opened: only http, https and mailto addresses)"},
        {"EXE:HTTPS://example.org/", "HTTPS://example.org/", ""},
        {"EXE:https://", "", "EXE: link the reader does not open: https:// (Not opened: only http, https and mailto addresses)"},
        {"PAN:1", "", ""},
        {"MSX:DATA/msx/none.xm", "", ""},
        {"NOWHERE", "", "link target without an action (ART:, PAN:, MSX: or EXE:): NOWHERE"},
    };
    std::string article = kFace + "<#TITLE#>Links<#END#>\n";
    for (const Case& c : cases)
        article += std::string("<#LINK:") + c.target + ":ALT:caption of " + c.target + "#>" + c.target + "<#ENDL#>\n";
    put("DATA/arts/index.art", article);
    put("DATA/arts/second.art", kFace + "Second\n");
    ASSERT_TRUE(support::write_file(issue + "/readme.txt", "read me\n"));
    // The files do exist beside the issue, so they are turned away for their kind and not because
    // they are missing.
    for (const char* active : {"evil.html", "evil.SVG"})
        ASSERT_TRUE(support::write_file(issue + "/" + active, "<script>document.body.style.background='red'</script>"));
    ASSERT_TRUE(support::write_file(dir.file("outside.txt"), "not to be published\n"));
    // A FIFO blocks whoever opens it for reading until a writer comes, so the tool has to look at
    // the kind of file before opening it; otherwise this test would hang.
    ASSERT_EQ(mkfifo((issue + "/pipe.txt").c_str(), 0644), 0);   // never waited on

    support::ToolRun html = publish();
    ASSERT_EQ(html.status, 0) << html.err;
    std::string index = page("index.html");
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        std::string line = std::to_string(i + 2);
        std::string report = "DATA/arts/index.art:" + line + ": " + c.report + "\n";
        if (*c.report)
            EXPECT_NE(html.out.find(report), std::string::npos) << report << "in\n" << html.out;
        else
            EXPECT_EQ(html.out.find("DATA/arts/index.art:" + line + ":"), std::string::npos) << c.target;
        std::string caption = std::string("title=\"caption of ") + c.target + "\"";
        if (*c.href)
            EXPECT_NE(index.find(std::string("<a href=\"") + c.href + "\""), std::string::npos) << c.target;
        else
            EXPECT_NE(index.find("<span class=\"inert\""), std::string::npos) << c.target;
        // The caption is kept whether or not the link leads anywhere, so a reader can still see
        // what it was meant to be.
        EXPECT_NE(index.find(caption), std::string::npos) << c.target;
    }
    EXPECT_EQ(support::read_text(site + "/files/readme.txt"), "read me\n");
    // Looked for in both places it could have landed: beside the pages and among the copied files.
    EXPECT_FALSE(support::file_exists(site + "/outside.txt"));
    EXPECT_FALSE(support::file_exists(site + "/files/outside.txt"));
    EXPECT_FALSE(support::file_exists(site + "/files/evil.html"));
    EXPECT_FALSE(support::file_exists(site + "/files/evil.SVG"));
    EXPECT_NE(page("arts/second.html"), "<missing>") << "a linked article is published";

    // --strict fails on the same issue, and passes once nothing is reported.
    EXPECT_EQ(publish("--strict").status, 1);
    put("DATA/arts/index.art", kFace + "<#LINK:ART:DATA/arts/second.art#>fine<#ENDL#>\n");
    support::ToolRun clean = publish("--strict");
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.out, "");
}

// Page names: the path below DATA/ in lower case; names equal but for case are one page.
TEST_F(SmallIssue, PagesAreNamedByTheirPathInLowerCase)
{
    mkdir((stage + "/DATA/arts/Sub").c_str(), 0755);
    // The two links spell one article in different cases. Both must lead to the one page, which
    // the "2 pages" in the summary confirms.
    put("DATA/arts/index.art", kFace + "<#LINK:ART:DATA/arts/Sub/Mixed.ART#>one<#ENDL#>\n" +
                                   "<#LINK:ART:data/ARTS/sub/mixed.art#>the same<#ENDL#>\n");
    put("DATA/arts/Sub/Mixed.ART", kFace + "<#LINK:ART:DATA/arts/index.art#>home<#ENDL#>\n");
    support::ToolRun html = publish("--strict");
    ASSERT_EQ(html.status, 0) << html.out << html.err;
    std::string index = page("index.html");
    EXPECT_NE(index.find("<a href=\"arts/sub/mixed.html\""), std::string::npos);
    EXPECT_EQ(index.find("href=\"arts/Sub"), std::string::npos);
    // Two folders down, so the way home climbs twice.
    EXPECT_NE(page("arts/sub/mixed.html").find("<a href=\"../../index.html\""), std::string::npos);
    EXPECT_NE(html.err.find("2 pages"), std::string::npos) << html.err;
}

TEST_F(SmallIssue, MarkupErrorsAndMissingPicturesAreReportedAtTheirLine)
{
    put("DATA/arts/index.art", kFace + "\nfine\n<#PICTURE:DATA/pics/dot.png#>\n<#PICTURE:DATA/pics/absent.png#>\n");
    support::ToolRun html = publish();
    EXPECT_EQ(html.status, 0);
    EXPECT_NE(html.out.find("DATA/arts/index.art:4: "), std::string::npos) << html.out;
    // The page keeps a visible note where the picture would be, so the article is still published.
    EXPECT_NE(page("index.html").find("cannot be shown"), std::string::npos);
    EXPECT_EQ(publish("--strict").status, 1);

    put("DATA/arts/index.art", kFace + "<#PICTURE:DATA/pics/dot.png#>\n");
    html = publish("--strict");
    EXPECT_EQ(html.status, 0) << html.out;
    // A keyed picture: its colour 0 is transparent, the rest opaque.
    EXPECT_NE(page("index.html").find("src=\"pics/dot.png\""), std::string::npos);
    EXPECT_TRUE(support::file_exists(site + "/pics/dot.png"));
}

// A two-column article is shown page by page as the reader shows it: each
// page beside the next, in spreads one band high.
TEST_F(SmallIssue, TwoColumnArticlesAreSpreadsOfPages)
{
    // The band is the 400 rows between the 40 and the 440 in the fixture's panels/one.txt. A
    // change there has to be made here too.
    const int kLines = 70, kBand = 400;   // the panel: rows 40 to 439
    std::string article = "<#COLUMNS#>\n";
    for (int i = 0; i < kLines; i++)
        article += kFace + "line " + std::to_string(i) + "\n";
    put("DATA/arts/index.art", article);
    ASSERT_EQ(publish("--strict").status, 0);
    std::string index = styled("index.html");
    // A line's last run ends in the line's break.
    std::regex span("left:(-?[0-9.]+)(?:px)?;top:(-?[0-9.]+)(?:px)?[^>]*>line ([0-9]+)\n?</span>");
    struct Placed {
        double left, top;
    };
    // Keyed by the number in the text, so the lines can be followed in reading order wherever they
    // stand in the markup.
    std::map<int, Placed> lines;
    for (auto m = std::sregex_iterator(index.begin(), index.end(), span); m != std::sregex_iterator(); ++m)
        lines[std::stoi((*m)[3])] = {std::stod((*m)[1]), std::stod((*m)[2])};
    // Every line must be found exactly where the pattern expects it; a missing one would make the
    // walk below compare the wrong neighbours.
    ASSERT_EQ(lines.size(), (size_t)kLines);
    // Reading order: down a column, then the next column, then the next spread.
    int pages = 1;
    for (int i = 1; i < kLines; i++) {
        const Placed &before = lines[i - 1], &now = lines[i];
        // Spreads lie one below the other, each 400 px high, so a top of 410 is in spread 1, ten
        // rows down.
        int spreadBefore = (int)before.top / kBand, spread = (int)now.top / kBand;
        bool sameColumn = spread == spreadBefore && now.left == before.left;
        if (sameColumn) {
            EXPECT_GT(now.top, before.top) << "line " << i;
            continue;
        }
        pages++;
        // The columns start at 0 and at 320, half the panel. A page can end in two ways only: from
        // the left column to the right one of the same spread, or from the right column to the
        // left one of the next.
        bool nextColumn = spread == spreadBefore && before.left == 0 && now.left == 320;
        bool nextSpread = spread == spreadBefore + 1 && before.left == 320 && now.left == 0;
        EXPECT_TRUE(nextColumn || nextSpread) << "line " << i << " at " << now.left << "," << now.top;
        // Lines must not hang down from the page before: the first line of each page has to start
        // within 20 px of the column's top.
        EXPECT_LT(now.top - spread * kBand, 20) << "a page starts at the top of its column: line " << i;
    }
    EXPECT_GE(pages, 3);
    // Two pages make a spread and an odd last page takes one of its own: 3 pages need (3 + 1) / 2
    // = 2 spreads, or 800 px.
    EXPECT_NE(index.find("id=\"art\" style=\"left:0;height:" + std::to_string((pages + 1) / 2 * kBand) + "px\""),
              std::string::npos);
}

// An unpacked DATA tree is what the author edits: it is read first; --packed
// reads data.rs only; a folder with neither is no issue.
TEST_F(SmallIssue, TheTreeIsReadBeforeTheArchive)
{
    struct Case {
        bool packed, tree;
        const char* options;
        int status;
        const char* shown;   // what the front page says, or the message
    };
    const Case cases[] = {
        {true, false, "", 0, "from the archive"},
        {false, true, "", 0, "from the tree"},
        {true, true, "", 0, "from the tree"},
        {true, true, "--packed", 0, "from the archive"},
        {false, true, "--packed", 1, "no issue here (no data.rs)"},
        {false, false, "", 1, "no issue here (neither data.rs nor a DATA folder)"},
    };
    for (const Case& c : cases) {
        std::string where = std::string(c.packed ? "packed " : "") + (c.tree ? "tree " : "") + c.options;
        // The issue and the site are both emptied, so neither an archive, a tree nor a page of the
        // case before can answer for this one.
        support::shell_status("rm -rf " + issue + "/* " + site);
        put("DATA/arts/index.art", kFace + "from the archive\n");
        if (c.packed) {
            ASSERT_EQ(support::shell_status(kMagtool + " pack " + stage + " " + issue + "/data.rs >/dev/null"), 0);
        }
        // The stage is changed after packing, so the archive and the tree hold different words and
        // the front page itself tells which was read.
        put("DATA/arts/index.art", kFace + "from the tree\n");
        if (c.tree) {
            ASSERT_EQ(support::shell_status("cp -r " + stage + "/DATA " + issue), 0);
        }
        // Called directly because publish would pack an archive into the issue, which some of the
        // cases must do without.
        support::ToolRun html = support::run_tool(kMagtool + " html --issue " + issue + " " + c.options + " " + site);
        EXPECT_EQ(html.status, c.status) << where << html.err;
        if (c.status == 0)
            EXPECT_NE(page("index.html").find(std::string(">") + c.shown + "</span>"), std::string::npos) << where;
        else
            EXPECT_NE(html.err.find(c.shown), std::string::npos) << where << html.err;
    }
}

// A large issue shows its progress on a terminal, and only there.
TEST_F(SmallIssue, ProgressLineOnATerminalOnly)
{
    // With the front page that makes the 31 articles counted below.
    const int kCount = 30;
    put("DATA/arts/index.art", kFace + "front\n");
    for (int i = 0; i < kCount; i++)
        put("DATA/arts/page" + std::to_string(i) + ".art", kFace + "page " + std::to_string(i) + "\n");
    support::ToolRun plain = publish();
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(plain.err.find("articles"), std::string::npos) << plain.err;
    EXPECT_NE(plain.err.find("31 pages"), std::string::npos) << plain.err;

    // script runs the command on a pseudo-terminal and hands back its status, which is how the
    // tool can be made to believe in a terminal here. The carriage returns are the line being
    // drawn over itself, and the terminal turns the final line break into two characters.
    support::ToolRun terminal = support::run_tool("script -qec \"" + kMagtool + " html --issue " + issue + " " +
                                                  site + "\" /dev/null");
    ASSERT_EQ(terminal.status, 0) << terminal.out;
    EXPECT_NE(terminal.out.find("\rmagtool html: 0/31 articles"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("\rmagtool html: 31/31 articles\r\n"), std::string::npos) << terminal.out;
}

// Rules are drawn elements covering the reader's pixels: both ends included.
TEST_F(SmallIssue, RulesCoverTheReadersPixels)
{
    struct Case {
        const char* tag;
        const char* element;   // the style the rule's element starts with
    };
    // From 10 to 110 with both ends drawn is 101 pixels, and giving the ends in reverse changes
    // nothing. The slanted rule is 100 * 1.41421 + 1 = 142.421 px long, laid flat and turned 45
    // degrees about its starting corner.
    const Case cases[] = {
        {"<#FLINE:10:110:5:5#>", "left:10px;top:5px;width:101px;height:1px;background:#ffffff"},
        {"<#FLINE:110:10:5:5#>", "left:10px;top:5px;width:101px;height:1px;background:#ffffff"},
        {"<#FLINE:30:30:2:42#>", "left:30px;top:2px;width:1px;height:41px;background:#ffffff"},
        {"<#FLINE:0:100:0:100#>", "left:0;top:0;width:142.421px;height:1px;background:#ffffff;transform-origin:0 0;"
                                  "transform:rotate(45.000000deg)"},
    };
    for (const Case& c : cases) {
        put("DATA/arts/index.art", kFace + c.tag + "\n");
        ASSERT_EQ(publish("--strict").status, 0) << c.tag;
        EXPECT_NE(styled("index.html").find(std::string("<div class=\"r\" style=\"") + c.element + "\"></div>"),
                  std::string::npos)
            << c.tag << "\n" << styled("index.html");
    }
}

// The reader draws pictures keyed: colour 0 is not drawn, so it is transparent.
TEST_F(SmallIssue, PicturesAreTransparentWhereTheReaderDrawsNothing)
{
    // The third pixel is almost black but not 0, so it must stay opaque: only the exact colour 0
    // is left out by the reader.
    std::vector<uint32_t> pixels = {0x000000, 0xFF0000, 0x010000, 0x000000};
    ASSERT_TRUE(support::write_png_rgb(stage + "/DATA/pics/keyed.png", 2, 2, pixels));
    put("DATA/arts/index.art", kFace + "<#PICTURE:DATA/pics/keyed.png#>\n");
    ASSERT_EQ(publish("--strict").status, 0);
    png_image image{};
    // libpng's simplified reader wants the version set before the call. The format is set after
    // the header is read and before the pixels are, so they arrive as four bytes each: 2 x 2 x 4 =
    // 16.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (site + "/pics/keyed.png").c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    ASSERT_EQ(rgba.size(), 16u);
    // Red, green, blue and alpha for each pixel: the first and last are transparent, the two
    // between them opaque.
    const unsigned char expected[16] = {0, 0, 0, 0, 255, 0, 0, 255, 1, 0, 0, 255, 0, 0, 0, 0};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(rgba[i], expected[i]) << "byte " << i;
    EXPECT_NE(styled("index.html").find("<img class=\"p\" style=\"left:0;top:0\" src=\"pics/keyed.png\" alt=\"\" width=\"2\" height=\"2\""),
              std::string::npos);
}

unsigned glyph_of(unsigned character)
{
    FT_Library library;
    FT_Face face;
    // Left to right, so the face is opened only when the library started. Failure gives 0, the
    // number FreeType also uses for a character the face does not have.
    if (FT_Init_FreeType(&library) || FT_New_Face(library, kDejaVu.c_str(), 0, &face))
        return 0;
    unsigned glyph = FT_Get_Char_Index(face, character);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return glyph;
}

// A face with a .TTT table draws some codes with glyphs of its own: the page
// carries the character those glyphs stand for.
TEST_F(SmallIssue, TableFacesCarryTheCharactersOfTheirGlyphs)
{
    struct Case {
        unsigned char code;
        unsigned character;
        const char* utf8;
    };
    const Case cases[] = {
        {0xA5, 0x0104, "\xC4\x84"},   // A with ogonek
        {0xB9, 0x0105, "\xC4\x85"},   // a with ogonek
        {0x9C, 0x015B, "\xC5\x9B"},   // s with acute
        {0xB3, 0x0142, "\xC5\x82"},   // l with stroke
        {0x8F, 0x0179, "\xC5\xB9"},   // Z with acute
    };
    std::string table;
    // Five pairs for the cases, one repeated code and twelve letters from "g" to "r" make the
    // eighteen.
    const size_t kPairs = 18;
    for (const Case& c : cases)
        table += std::string(1, (char)c.code) + " " + std::to_string(glyph_of(c.character)) + "\n";
    // A later pair of a code counts for nothing: the reader takes the first.
    table += std::string(1, (char)cases[0].code) + " " + std::to_string(glyph_of('Z')) + "\n";
    // The rest of the eighteen pairs keep letters on their own glyphs.
    for (size_t i = sizeof cases / sizeof cases[0] + 1; i < kPairs; i++)
        table += std::string(1, (char)('a' + i)) + " " + std::to_string(glyph_of('a' + i)) + "\n";
    put("DATA/fonts/Face.ttt", table);
    std::string text;
    for (const Case& c : cases)
        text += std::string(1, (char)c.code) + " ";
    // The title is tested as well as the text, since it goes through its own path into the page's
    // head. The last letter, 0xE9, is not in the table and has to come out as the Latin-1
    // character it is.
    put("DATA/arts/index.art", kFace + "<#TITLE#>" + text + "<#END#>" + text + "and \xE9\n");
    support::ToolRun html = publish("--strict");
    ASSERT_EQ(html.status, 0) << html.out << html.err;
    std::string index = page("index.html");
    std::string expected;
    for (const Case& c : cases)
        expected += std::string(c.utf8) + " ";
    // The bytes 0xC3 0xA9 are that letter in UTF-8.
    EXPECT_NE(index.find(">" + expected + "and \xC3\xA9</span>"), std::string::npos) << index;
    EXPECT_NE(index.find("<title>" + expected + "</title>"), std::string::npos)
        << index.substr(0, 400);
}

// Each page says its article's language, from the web edition's own settings.
TEST_F(SmallIssue, PagesSayTheLanguageTheSettingsGive)
{
    struct Case {
        const char* settings;   // DATA/configs/html.txt, or null for none
        const char* index;      // lang of the front page
        const char* other;      // lang of arts/other.html
        const char* report;     // what magtool html and lint report, or ""
    };
    // A setting for one article overrides the general one, and its path is matched without regard
    // to case. A value that is not a language tag is reported and falls back to "en", so its quote
    // and brackets never reach the lang attribute.
    const Case cases[] = {
        {nullptr, "en", "en", ""},
        {"lang = de\n", "de", "de", ""},
        {"# mostly German\nlang = de\nlang DATA/arts/Other.art = fr\n", "de", "fr", ""},
        {"lang = pt-BR\nlang data/arts/other.art = en-GB\n", "pt-BR", "en-GB", ""},
        {"lang = \"><script>\n", "en", "en", "DATA/configs/html.txt:1: not a language tag (such as en, de or pt-BR): \"><script>"},
        {"colour = red\n", "en", "en", "DATA/configs/html.txt:1: not a setting of the web edition"},
        {"lang DATA/arts/absent.art = fr\n", "en", "en", "DATA/configs/html.txt:1: lang of an article the issue does not hold"},
    };
    put("DATA/arts/index.art", kFace + "front\n");
    put("DATA/arts/Other.art", kFace + "other\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "no settings");
        // The whole stage is packed, so the settings of the case before have to go first; the case
        // without settings depends on it.
        support::shell_status("rm -f " + stage + "/DATA/configs/html.txt");
        if (c.settings)
            put("DATA/configs/html.txt", c.settings);
        support::ToolRun html = publish();
        ASSERT_EQ(html.status, 0) << html.err;
        EXPECT_NE(page("index.html").find(std::string("<html lang=\"") + c.index + "\">"), std::string::npos);
        EXPECT_NE(page("arts/other.html").find(std::string("<html lang=\"") + c.other + "\">"), std::string::npos);
        support::ToolRun lint = support::run_tool(kMagtool + " lint --issue " + issue);
        // An article the issue does not hold is a matter for lint: the site has no page for it.
        if (*c.report && strstr(c.report, "does not hold") == nullptr) {
            EXPECT_NE(html.out.find(c.report), std::string::npos) << html.out;
        }
        if (*c.report) {
            EXPECT_NE(lint.out.find(c.report), std::string::npos) << lint.out;
        } else {
            // Settings in order, or none at all, must leave the file unmentioned by lint.
            EXPECT_EQ(lint.out.find("html.txt"), std::string::npos) << lint.out;
        }
    }
}

// Page paths are relative paths that cannot carry a scheme: a planted
// javascript: name opens its page instead of running.
TEST_F(SmallIssue, PagePathsCannotCarryAScheme)
{
    struct Case {
        const char* article;   // the article's name in the issue
        const char* href;      // on the front page
        const char* file;      // the page on disk
    };
    // The address and the file name differ on purpose. On disk the page keeps its characters, only
    // in lower case; in the address all but plain ones are written as % and two digits, so a space
    // is %20 and a "%" itself %25. The second name would begin with a scheme, and there the
    // address also gets "./" in front.
    const Case cases[] = {
        {"DATA/arts/Plain-name_1.v2.art", "arts/plain-name_1.v2.html", "arts/plain-name_1.v2.html"},
        {"DATA/javascript:document.body.innerHTML='';document.body.style.background='red';void(0).art",
         "./javascript%3Adocument.body.innerhtml%3D%27%27%3Bdocument.body.style.background%3D%27red%27%3Bvoid%280%29.html",
         "javascript:document.body.innerhtml='';document.body.style.background='red';void(0).html"},
        {"DATA/arts/a b#c?d%e.art", "arts/a%20b%23c%3Fd%25e.html", "arts/a b#c?d%e.html"},
        {"DATA/arts/caf\xE9.art", "arts/caf%E9.html", "arts/caf\xE9.html"},
    };
    std::string index = kFace;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        // The link's text and the page's text carry the same number, so the browser's result shows
        // which page was reached.
        index += std::string("<#LINK:ART:") + cases[i].article + "#>link " + std::to_string(i) + "<#ENDL#>\n";
        put(cases[i].article, kFace + "page number " + std::to_string(i) + "\n");
    }
    put("DATA/arts/index.art", index);
    support::ToolRun html = publish("--strict");
    ASSERT_EQ(html.status, 0) << html.out << html.err;
    std::string front = page("index.html");
    std::string search = support::read_text(site + "/site/search-index.js");
    support::TempDir shots("orvane_html_scheme", support::TempDir::Cwd::Stay);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        EXPECT_NE(front.find(std::string("<a href=\"") + c.href + "\""), std::string::npos) << c.article << "\n" << front;
        // The search index holds addresses as well, and its results are links too, so they must be
        // written the same way.
        EXPECT_NE(search.find(std::string("page:\"") + c.href + "\""), std::string::npos) << c.article;
        EXPECT_TRUE(support::file_exists(site + "/" + c.file)) << c.file;
        // Clicked in the browser, the link opens its page.
        std::string shot = shots.file("after" + std::to_string(i) + ".png");
        std::string report = probe(site, {open_step("index.html"), "{\"click\": " + json_quote(std::string("a[href=\"") + c.href + "\"] > *") + "}",
                                          "{\"shot\": " + json_quote(shot) + "}",
                                          eval_step("return document.body.textContent;", "text")});
        EXPECT_NE(report.find("page number " + std::to_string(i)), std::string::npos) << c.article << "\n" << report;
        // Had the name been run as a script, the page would have turned red. The text check above
        // also fails then, as no new page is opened.
        EXPECT_LT(red_share(shot), 0.01) << c.article;
    }
}

// Face files get generated names: a face named to close url("...") in the
// style sheet changes nothing on the page.
TEST_F(SmallIssue, FaceFileNamesNeverReachTheStyleSheet)
{
    const std::string face = "DATA/fonts/x\");}html,body,#mag,#band,#nav{background:red!important}x{.ttf";
    // The path stands in single quotes because the name holds characters the shell would act on.
    ASSERT_EQ(support::shell_status("cp " + kDejaVu + " '" + stage + "/" + face + "'"), 0);
    put("DATA/configs/fonts.txt", face + "\n");
    put("DATA/arts/index.art", "<#FACENAME:" + face + "#><#SIZE:10:10#><#COLOR:FFFFFF#>some text\n");
    support::ToolRun html = publish("--strict");
    ASSERT_EQ(html.status, 0) << html.out << html.err;
    std::string css = support::read_text(site + "/site/site.css");
    // The name in the sheet is made from the face's number, so nothing of the file's own name is
    // copied into it.
    EXPECT_NE(css.find("url(\"../fonts/f0."), std::string::npos) << css.substr(0, 300);
    EXPECT_EQ(css.find("background:red"), std::string::npos);
    support::TempDir shots("orvane_html_face", support::TempDir::Cwd::Stay);
    std::string report = probe(site, {open_step("index.html"), "{\"shot\": " + json_quote(shots.file("page.png")) + "}",
                                      eval_step("var all = []; document.fonts.forEach(function (f) {"
                                                " all.push(f.family + ' ' + f.status); }); return all.join(',');",
                                                "fonts")});
    EXPECT_LT(red_share(shots.file("page.png")), 0.01);
    // The face must still work under its generated name; a site that simply dropped it would pass
    // the checks above.
    EXPECT_NE(report.find("f0 loaded"), std::string::npos) << report;
}

bool is_link(const std::string& path)
{
    struct stat st;
    // lstat looks at the link itself where stat would follow it. A path with nothing there counts
    // as no link.
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Links planted in the output folder are replaced or refused, never written through.
TEST_F(SmallIssue, LinksPlantedInTheOutputFolderAreNotWrittenThrough)
{
    // The picture is needed so that the site has a pics folder to replace with a link.
    put("DATA/arts/index.art", kFace + "<#PICTURE:DATA/pics/dot.png#>\nfront\n");
    ASSERT_EQ(publish("--strict").status, 0);
    std::string victim = dir.file("victim.txt"), elsewhere = dir.file("elsewhere");
    ASSERT_TRUE(support::write_file(victim, "keep\n"));
    mkdir(elsewhere.c_str(), 0755);
    // A link to a file takes the place of a page and a link to a folder that of pics. The two are
    // treated differently: the first is replaced by a real page, the second is refused and
    // reported.
    ASSERT_EQ(support::shell_status("ln -sf " + victim + " " + site + "/index.html && rm -r " + site +
                                    "/pics && ln -s " + elsewhere + " " + site + "/pics"),
              0);
    support::ToolRun html = publish();
    EXPECT_EQ(support::read_text(victim), "keep\n");
    EXPECT_FALSE(is_link(site + "/index.html"));
    EXPECT_NE(page("index.html").find(">front</span>"), std::string::npos);
    // The folder behind the link has to be empty still, whatever the report says.
    EXPECT_EQ(files_below(elsewhere), std::vector<std::string>{}) << "nothing written through the folder link";
    EXPECT_NE(html.out.find("cannot write pics is a link, not a folder of the site"), std::string::npos) << html.out;
    // The folder link is still in place on this run, so the problem is reported again and --strict
    // turns it into a failure.
    EXPECT_EQ(publish("--strict").status, 1);
}

// The tool owns its output folder: it removes its own stale pages and refuses
// a folder it did not write unless told.
TEST_F(SmallIssue, TheOutputFolderIsTheToolsOwn)
{
    put("DATA/arts/index.art", kFace + "front\n");
    put("DATA/arts/old.art", kFace + "old\n");
    ASSERT_EQ(publish("--strict").status, 0);
    ASSERT_TRUE(support::file_exists(site + "/arts/old.html"));
    // The marker file is how a later run knows the folder for its own. The 20 characters compared
    // are its first line with the line break.
    EXPECT_EQ(support::read_text(site + "/.magtool-html").compare(0, 20, "magtool html site 1\n"), 0);
    ASSERT_EQ(support::shell_status("rm " + stage + "/DATA/arts/old.art"), 0);
    // Published again into the same folder with one article fewer, so its page is left over from
    // the run before.
    ASSERT_EQ(publish("--strict").status, 0);
    EXPECT_FALSE(support::file_exists(site + "/arts/old.html")) << "a stale page is removed";
    EXPECT_TRUE(support::file_exists(site + "/index.html"));

    struct Case {
        const char* planted;   // what the folder holds before the run
        const char* options;
        int status;
        const char* err;
    };
    // A folder without the marker is refused as soon as it holds anything, even a file named like
    // one of the site's own pages. An empty one is taken without asking.
    const Case cases[] = {
        {"mine.txt", "", 1, "magtool html: " },
        {"mine.txt", "--force", 0, ""},
        {"index.html", "", 1, "--force writes the site into it anyway"},
        {"", "", 0, ""},
    };
    for (const Case& c : cases) {
        std::string out = dir.file("other");
        support::shell_status("rm -rf " + out + " && mkdir " + out);
        if (*c.planted) {
            ASSERT_TRUE(support::write_file(out + "/" + c.planted, "a file of mine\n"));
        }
        support::ToolRun html = support::run_tool(kMagtool + " html --issue " + issue + " " + c.options + " " + out);
        EXPECT_EQ(html.status, c.status) << c.planted << " " << c.options << html.err;
        EXPECT_NE(html.err.find(c.err), std::string::npos) << html.err;
        if (c.status) {
            EXPECT_NE(html.err.find("--force"), std::string::npos) << html.err;
        }
        // The file must survive both runs: the refused one writes nothing, and --force adds the
        // site around it without clearing the folder.
        if (strcmp(c.planted, "mine.txt") == 0) {
            EXPECT_EQ(support::read_text(out + "/mine.txt"), "a file of mine\n");
        }
        // A refused folder must not get the marker, or the next run would take it for the tool's
        // own.
        EXPECT_EQ(support::file_exists(out + "/.magtool-html"), c.status == 0) << c.planted << " " << c.options;
    }
}

TEST_F(DemoSite, MusicLinksPlayTheirTuneRenderedToOggVorbis)
{
    support::TempDir out("orvane_html_music", support::TempDir::Cwd::Stay);
    // Published into its own folder, because the suite's shared site was made without --music and
    // other tests rely on that.
    support::ToolRun html = support::run_tool(kMagtool + " html --music --strict --issue " + issue + " " + out.path());
    ASSERT_EQ(html.status, 0) << html.out << html.err;
    std::string music = support::read_text(out.file("arts/music.html"));
    EXPECT_NE(music.find("<audio id=\"tune\""), std::string::npos);
    for (const char* tune : {"tune1", "tune2", "tune3", "tune4", "beg"}) {
        std::string file = std::string("msx/") + tune + ".ogg";
        EXPECT_NE(music.find("data-tune=\"../" + file + "\""), std::string::npos) << tune;
        support::Bytes ogg = support::read_bytes(out.file(file));
        ASSERT_GT(ogg.size(), 4000u) << file;
        // "OggS" opens every page of an Ogg stream, and the first page holds the codec's header
        // with the word "vorbis" in it. Together they tell a real recording from an empty or
        // wrongly named file.
        EXPECT_EQ(std::string(ogg.begin(), ogg.begin() + 4), "OggS");
        EXPECT_NE(std::string(ogg.begin(), ogg.begin() + 64).find("vorbis"), std::string::npos);
    }

    // Clicked in the browser, the link plays its tune: one pass, as long as the
    // back end plays the module.
    support::ToolRun play =
        support::run_tool(kMagtool + " play DATA/msx/tune2.xm " + out.file("tune2.wav") + " --issue " + issue);
    // The length is looked for in both outputs, so the test does not depend on which of them the
    // message goes to.
    std::string said = play.out + play.err;
    std::smatch end;
    ASSERT_TRUE(std::regex_search(said, end, std::regex("end of module at ([0-9.]+) s"))) << said;
    support::ToolRun browser = support::run_tool("/usr/bin/python3 " + kSource + "/tests/tools/html_browser.py " +
                                                 out.path() + " arts/music.html --tune ../msx/tune2.ogg");
    ASSERT_EQ(browser.status, 0) << browser.err;
    EXPECT_TRUE(ends_with(json_string(browser.out, "audio_src"), "/msx/tune2.ogg")) << browser.out;
    // Compared as whole vectors, so a key missing from the report fails just as a wrong number
    // does.
    EXPECT_EQ(json_numbers(browser.out, "audio_error"), std::vector<double>{0});
    EXPECT_EQ(json_numbers(browser.out, "audio_paused"), std::vector<double>{0});
    std::vector<double> duration = json_numbers(browser.out, "audio_duration");
    ASSERT_EQ(duration.size(), 1u);
    EXPECT_NEAR(duration[0], std::stod(end[1]), 0.1);
    EXPECT_TRUE(json_strings(browser.out, "failed").empty()) << browser.out;

    // The panel's music buttons drive the player on any page, in the order of the issue's module list.
    struct Case {
        int action;
        const char* tune;   // what plays after the click; "" nothing
        int loop;
    };
    // The clicks are made one after another on one open page, so each case starts from the state
    // the last one left. Action 4 shows the wrap: from tune2 it goes to tune1, and from tune1 to
    // tune4.
    const Case cases[] = {{9, "msx/tune1.ogg", 1}, {3, "msx/tune2.ogg", 1},  {4, "msx/tune1.ogg", 1},
                          {4, "msx/tune4.ogg", 1}, {12, "msx/tune4.ogg", 1}, {13, "", 0},
                          {14, "msx/tune1.ogg", 0}, {10, "msx/tune2.ogg", 1}};
    // The source is read as the attribute was written, not as the full address the browser makes
    // of it, so it can be compared with a relative path. No attribute reads as "".
    const std::string player = "var a = document.getElementById('tune');"
                               "return [a.paused ? 0 : 1, a.loop ? 1 : 0, a.getAttribute('src') || ''];";
    std::vector<std::string> steps = {open_step("index.html")};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        steps.push_back("{\"click\": " + json_quote(".pb[data-action=\"" + std::to_string(cases[i].action) + "\"]") +
                        "}");
        steps.push_back(eval_step(player, "after" + std::to_string(i)));
    }
    std::string report = probe(out.path(), steps);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        std::string after = json_value(report, "after" + std::to_string(i));
        std::string expected = std::string("[") + (*c.tune ? "1" : "0") + ", " + (*c.tune ? std::to_string(c.loop) : "0") +
                               ", \"" + c.tune + "\"]";
        // Silence takes the source away but leaves the loop flag as the tune before had set it,
        // here 1.
        if (!*c.tune)
            expected = "[0, 1, \"\"]";
        EXPECT_EQ(after, expected) << "button " << c.action << " (step " << i << ")\n" << report;
    }

    // The article's own Silence and Playlist links (and the tape picture's) do what those buttons do.
    struct LinkCase {
        const char* click;
        const char* now;   // the player after the click: playing, looping, its source
    };
    // Also one sequence on one page. The two silences expect different loop flags because the
    // first follows a looping tune and the second the playlist, which does not loop. The paths
    // start with "../" because this page lies in arts/.
    const LinkCase links[] = {
        {"#mag a[data-tune=\"../msx/tune3.ogg\"] > *", "[1, 1, \"../msx/tune3.ogg\"]"},
        {"#mag a[data-action=\"13\"] > *", "[0, 1, \"\"]"},
        {"#mag a[data-action=\"14\"] > .t", "[1, 0, \"../msx/tune1.ogg\"]"},
        {"#mag a[data-action=\"13\"] > *", "[0, 0, \"\"]"},
        {"#mag a[data-action=\"14\"] > img.p", "[1, 0, \"../msx/tune1.ogg\"]"},
    };
    EXPECT_EQ(music.find("<span class=\"inert\""), std::string::npos) << "no music link is inert";
    steps = {open_step("arts/music.html")};
    for (size_t i = 0; i < sizeof links / sizeof links[0]; i++) {
        steps.push_back("{\"click\": " + json_quote(links[i].click) + "}");
        steps.push_back(eval_step(player, "link" + std::to_string(i)));
    }
    report = probe(out.path(), steps);
    for (size_t i = 0; i < sizeof links / sizeof links[0]; i++)
        EXPECT_EQ(json_value(report, "link" + std::to_string(i)), links[i].now) << links[i].click << "\n" << report;
}

}  // namespace

// The reading view: an opening line that repeats the title is the one h1, and a
// line the author set in another look after a full-width line stays its own element.
TEST_F(SmallIssue, ReadingViewKeepsTheTitleOnceAndHeadingsApart)
{
    // The title stands twice, in the TITLE tag and as a large bold first line. "First" and
    // "Second" differ from the body text in colour only, and "Second" follows a line long enough
    // to look as if it ran on.
    put("DATA/arts/index.art",
        kFace + "<#TITLE#>Side by side<#END#>\n<#SIZE:16:16#><#BOLD#>Side by side<#NBOLD#>\n<#SIZE:12:12#>"
                "<#COLOR:F2C14E#>First<#COLOR:E8E8F0#>\nA long line of body text that fills the width of the page.\n"
                "<#COLOR:F2C14E#>Second<#COLOR:E8E8F0#>\nMore text.\n");
    support::ToolRun html = publish();
    ASSERT_EQ(html.status, 0) << html.err;
    std::string text = page("index.html");
    size_t at = text.find("<div id=\"read\"");
    ASSERT_NE(at, std::string::npos);
    // The spans that carry the looks are removed, so the text can be matched against its block
    // elements alone.
    std::string view = std::regex_replace(text.substr(at), std::regex("<span[^>]*>|</span>"), "");
    // The first and the last h1 are the same one. With none at all this would hold too, so the
    // next check asks for it by its text.
    EXPECT_EQ(view.find("<h1>"), view.rfind("<h1>")) << view;
    EXPECT_NE(view.find("<h1>Side by side</h1>"), std::string::npos) << view;
    EXPECT_EQ(view.find("<h2>Side by side"), std::string::npos) << view;
    // The paragraph has to end with the long line; joined to the next, it would go on with
    // "Second".
    EXPECT_NE(view.find("page.</p>"), std::string::npos) << view;
    EXPECT_NE(view.find("<p>Second</p>"), std::string::npos) << view;
}
