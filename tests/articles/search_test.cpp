// The search engine: scoring, the searchable list read at start-up, the
// query typed through the SDL key state, and the result pages it writes.
#include "articles/search.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"
#include "articles/art.h"
#include "gfx/bitfont.h"
#include "gfx/gfx.h"
#include "support/picture_fixtures.h"
#include "platform/sdl.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "text/utf8.h"
#include "support/archive.h"
#include "support/child.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/sdl_restore.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- Scoring --------------------------------------------------------------------

struct ScoreCase {
    const char* title;
    const char* author;
    const char* keywords;
    const char* query;
    int score;
};

TEST(SearchScore, CountsTheSearchedFieldsHoldingTheTerm)
{
    const ScoreCase cases[] = {
        {"Tracker music", "Ann Example", "music, modules", "music", 2},
        {"Tracker music", "Ann Example", "music, modules", "MUSIC", 2},
        {"Tracker music", "Music Man", "music", "mUsIc", 3},
        {"Tracker music", "Ann Example", "music, modules", "k:MODULES", 1},
        {"Tracker music", "Ann Example", "music, modules", "k:tracker", 0},
        {"Tracker music", "Ann Example", "music, modules", "t:tracker", 1},
        {"Tracker music", "Ann Example", "music, modules", "a:ann", 1},
        {"Tracker music", "Ann Example", "music, modules", "a:music", 0},
        {"Tracker music", "Ann Example", "music, modules", "", 0},
        {"Tracker music", "Ann Example", "music, modules", "a:", 0},
        {"Tracker music", "Ann Example", "music, modules", "t:", 0},
        {"Tracker music", "Ann Example", "music, modules", "k:", 0},
        // Only lower-case prefixes restrict; otherwise the whole query is the term.
        {"Tracker music", "Ann Example", "music, modules", "K:music", 0},
        {"Tracker music", "Ann Example", "music, modules", "x:music", 0},
        {"x:music here", nullptr, nullptr, "x:music", 1},
        {nullptr, nullptr, nullptr, "music", 0},
        {"music", nullptr, nullptr, "music music", 0},
        {"ab", nullptr, nullptr, "abc", 0},
        {"abc", nullptr, nullptr, "bc", 1},
    };
    for (const ScoreCase& c : cases) {
        SearchEntry entry = {};
        entry.title = const_cast<char*>(c.title);
        entry.author = const_cast<char*>(c.author);
        entry.keywords = const_cast<char*>(c.keywords);
        EXPECT_EQ(search_score(&entry, c.query), c.score) << "query [" << c.query << "]";
    }
}

TEST(SearchScore, FoldsOnlyPlainLetters)
{
    const struct {
        const char* text;
        const char* term;
        int found;
    } cases[] = {
        {"Hello World", "o w", 1},  {"Hello World", "WORLD", 1}, {"Hello", "", 0},
        {nullptr, "a", 0},          {"[x]", "{X}", 0},           {"\xC4pfel", "\xE4pfel", 0},
        {"\xC4pfel", "\xC4PFEL", 1}, {"abc", "abc", 1},          {"abc", "abcd", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(search_contains_nocase(c.text, c.term), c.found) << c.term;
}

TEST(SearchScore, AUtf8IssueFoldsEveryScript)
{
    const struct {
        const char* text;
        const char* term;
        int found;
    } cases[] = {
        {"Wycieczka do \xC5\x81\xC3\x93\x44\xC5\xB9", "\xC5\x82\xC3\xB3\x64\xC5\xBA", 1},           // ŁÓDŹ / łódź
        {"\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91 2004", "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1", 1},  // ΑΘΗΝΑ / αθηνα
        {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", "\xD0\xBC\xD0\xBE\xD1\x81", 1},          // МОСКВА / мос
        {"\xC3\x84pfel", "\xC3\xA4PFEL", 1},
        {"\xC5\x81\xC3\x93\x44\xC5\xB9", "lodz", 0},   // folding keeps the letters' marks
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x9C\xAC", 1},
    };
    textenc_set(TEXTENC_UTF8);
    for (const auto& c : cases)
        EXPECT_EQ(search_contains_nocase(c.text, c.term), c.found) << c.term;
    SearchEntry entry = {};
    entry.title = const_cast<char*>("\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91");
    entry.keywords = const_cast<char*>("\xC5\x81\xC3\x93\x44\xC5\xB9");
    EXPECT_EQ(search_score(&entry, "t:\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"), 1);
    EXPECT_EQ(search_score(&entry, "k:\xC5\x82\xC3\xB3\x64\xC5\xBA"), 1);
    EXPECT_EQ(search_score(&entry, "a:\xC5\x82\xC3\xB3\x64\xC5\xBA"), 0);
    textenc_set(TEXTENC_LATIN1);
}

// ---- Header scan ------------------------------------------------------------------

// The scan read literally: at every position up to the line's end, the three
// tags are tried; a capture runs to the next "<#END#>" of the line.
struct Headers {
    std::string author, title, keywords;
    bool broken = false;
    bool operator==(const Headers& o) const
    {
        return author == o.author && title == o.title && keywords == o.keywords &&
               broken == o.broken;
    }
};

Headers literal_scan(const std::string& line)
{
    Headers h;
    const char* p = line.c_str();
    auto end_of_line = [](char c) { return c == 0 || c == '\n' || c == '\r'; };
    auto capture = [&](const char* q, std::string& field) -> const char* {
        const char* start = q;
        for (; strncmp(q, "<#END#>", 7) != 0; q++)
            if (end_of_line(*q))
                return nullptr;
        field.assign(start, q);
        return q + 7;
    };
    while (!end_of_line(*p)) {
        const char* next = p + 1;
        if (!strncmp(p, "<#AUTHOR#>", 10))
            next = capture(p + 10, h.author);
        else if (!strncmp(p, "<#TITLE#>", 9))
            next = capture(p + 9, h.title);
        else if (!strncmp(p, "<#KEYWORDS#>", 12))
            next = capture(p + 12, h.keywords);
        if (!next) {
            h.broken = true;
            return h;
        }
        p = next;
    }
    return h;
}

// The texts an entry holds ("" for none).
Headers headers_of(const SearchEntry& entry)
{
    Headers h;
    h.author = entry.author ? entry.author : "";
    h.title = entry.title ? entry.title : "";
    h.keywords = entry.keywords ? entry.keywords : "";
    return h;
}

Headers scan(const std::string& line)
{
    SearchEntry entry = {};
    bool broken = support::trapped_fatal_text([&] { search_scan_line(&entry, line.c_str()); }) != "";
    Headers h = headers_of(entry);
    h.broken = broken;
    search_entry_clear(&entry);
    return h;
}

TEST(SearchScan, LinesGiveTheHeadersOfTheLiteralReading)
{
    const char* const lines[] = {
        "<#TITLE#>A<#END#>",
        "text <#AUTHOR#>Me<#END#> more <#KEYWORDS#>k1 k2<#END#>\n",
        "<#TITLE#>first<#END#><#TITLE#>second<#END#>",
        "<#TITLE#><#END#>",                        // empty capture
        "<<#TITLE#>x<#END#>",                     // a "<" just before the tag
        "<#TITLE#>a<#EN<#END#>",                  // a broken end before the real one
        "<#TITLE#>a<#AUTHOR#>b<#END#>",           // a tag inside a capture is text
        "<#TITLE#>a\r<#END#>",                    // cut by a carriage return
        "<#TITLE#>never closed",
        "plain text\r<#TITLE#>after the end<#END#>",
        "<#TITLE", "<#TITLE#", "<", "", "<#END#><#KEYWORDS#>k<#END#",
        "<#TITLE#>x<#END#><#AUTHOR#>",
    };
    for (const char* line : lines)
        EXPECT_TRUE(scan(line) == literal_scan(line)) << line;
    // Lines of random tag pieces.
    const char* const pieces[] = {"<", "#", ">", "<#", "#>", "<#TITLE#>", "<#AUTHOR#>",
                                  "<#KEYWORDS#>", "<#END#>", "<#END", "word", " ", "\r",
                                  "<#TITLE#>t<#END#>"};
    std::mt19937 random(3);
    for (int trial = 0; trial < 3000; trial++) {
        std::string line;
        for (int n = (int)(random() % 12); n > 0; n--)
            line += pieces[random() % (sizeof pieces / sizeof *pieces)];
        ASSERT_TRUE(scan(line) == literal_scan(line)) << line;
    }
}

// ---- An issue with searchable articles ---------------------------------------------

using support::read_text;

const uint32_t kPanelColour = 0x4080C0;

// A temporary working directory with an empty data.rs, so every DATA/...
// name is the plain file of its last component.
class SearchIssue : public ::testing::Test {
protected:
    void SetUp() override
    {
        support::put_file("data.rs", "");
        fixtures::Bytes rgb((size_t)32 * 16 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = (uint8_t)(kPanelColour >> 16);
            rgb[i + 1] = (uint8_t)(kPanelColour >> 8);
            rgb[i + 2] = (uint8_t)kPanelColour;
        }
        fixtures::make_jpg("search.jpg", 32, 16, 3, rgb);
        support::put_file("search.txt", "100 0x20\n 110  60\n");
        support::put_file("search.lst", "DATA/arts/first.art\nDATA/arts/second.art\r\nDATA/arts/third.art\tignored\n");
        support::put_file("first.art", "<#TITLE#>Tracker Music<#END#> and text\n"
                                "<#AUTHOR#>Ann<#END#><#KEYWORDS#>modules, xm<#END#>\n");
        support::put_file("second.art", "Some text <#KEYWORDS#>music, demos<#END#>\n"
                                 "<#TITLE#>Old title<#END#>\n<#TITLE#>Demo scene<#END#>\n");
        support::put_file("third.art", "No header tags at all\n");
        support::put_file("fixed.fnt", std::string(4096, '\xFF'));
        memset(keys, 0, sizeof keys);
        sdl().SDL_GetKeyState = fake_key_state;
        sdl().SDL_GetTicks = fake_ticks;
        pix_alloc(&frame, 640, 480);
    }

    void TearDown() override
    {
        if (initialised)
            search_done();
        art_use_fonts(nullptr, nullptr);
        delete font;
        pix_free(&frame);
        resource_close();
    }

    void init()
    {
        search_init();
        initialised = true;
    }

    // One frame of search mode, FRAME_MS after the last, with the presses
    // and the cancel the controller hands down; the flag is the controller's.
    enum { FRAME_MS = 10 };
    void frame_step()
    {
        clockMs += FRAME_MS;
        SearchInput input = {presses.data(), (int)presses.size(), cancel};
        search_frame(input, resultName, &searchActive, &frame);
        presses.clear();
        cancel = 0;
    }

    // Holds the key for ms (one frame every FRAME_MS), then lets it go for a frame.
    void hold(int key, int ms)
    {
        keys[key] = 1;
        for (int t = 0; t < ms; t += FRAME_MS)
            frame_step();
        keys[key] = 0;
        frame_step();
    }

    // Presses each character's key (Shift for the upper ones) for one frame,
    // and lets it go for one.
    void type(const std::string& text)
    {
        for (char c : text) {
            const char* upper = "~!@#$%^&*()_+{}:\"|<>?";
            const char* lower = "`1234567890-=[];'\\,./";
            const char* at = strchr(upper, c);
            bool shift = (c && at) || (c >= 'A' && c <= 'Z');
            int key = (c && at) ? lower[at - upper] : (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
            keys[304] = shift;
            keys[key] = 1;
            frame_step();
            keys[304] = 0;
            keys[key] = 0;
            frame_step();
        }
    }

    std::string search_for(const std::string& query)
    {
        searchActive = 1;
        frame_step();
        type(query);
        keys[13] = 1;
        frame_step();
        keys[13] = 0;
        EXPECT_EQ(searchActive, 0);
        return resultName[0] ? read_text(std::string(resultName).substr(12)) : "<no page>";
    }

    static Uint8* fake_key_state(int* count)
    {
        if (count)
            *count = SDLK_LAST;
        return keys;
    }

    static Uint32 fake_ticks() { return clockMs; }

    static Uint8 keys[SDLK_LAST];
    static inline Uint32 clockMs = 5000;
    support::SdlRestore sdlAsFound_;
    support::TempDir dir_{"orvane_search"};
    bool initialised = false;
    BitFont* font = nullptr;
    Pix frame = {};
    char resultName[SEARCH_NAME_SIZE] = "";
    int searchActive = 0;
    std::vector<SearchPress> presses;   // handed down by the next frame_step
    int cancel = 0;
};

Uint8 SearchIssue::keys[SDLK_LAST];

std::string page(const std::string& shownQuery, const std::string& found, int count)
{
    return "VUVUdadod engine generated file ! <#HLINE#> \nYou searched for: \n<#COLOR:FF00#>" +
           shownQuery + "\n<#COLOR:FFFFFF#>Results of this search are below:\n\n" + found +
           "\n\nFound total " + std::to_string(count) + " results!\nThats all ...\n\n";
}

std::string found(const std::string& name, int score)
{
    return "\nFound: <#LINK:ART:" + name + "#>" + name + "<#ENDL#> with score " +
           std::to_string(score) + " ";
}

TEST_F(SearchIssue, ReadsTheConfigAndTheHeadersOfEveryListedArticle)
{
    init();
    EXPECT_EQ(searchEngine.panelX, 100);
    EXPECT_EQ(searchEngine.panelY, 32);
    EXPECT_EQ(searchEngine.textX, 110);
    EXPECT_EQ(searchEngine.textY, 60);
    // Newest first: the last line of the list leads.
    const SearchEntry* e = searchEngine.entries;
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "DATA/arts/third.art");
    EXPECT_EQ(e->title, nullptr);
    EXPECT_EQ(e->author, nullptr);
    EXPECT_EQ(e->keywords, nullptr);
    e = e->next;
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "DATA/arts/second.art");
    EXPECT_STREQ(e->title, "Demo scene");  // a later tag replaces the earlier text
    EXPECT_STREQ(e->keywords, "music, demos");
    e = e->next;
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "DATA/arts/first.art");
    EXPECT_STREQ(e->title, "Tracker Music");
    EXPECT_STREQ(e->author, "Ann");
    EXPECT_STREQ(e->keywords, "modules, xm");
    EXPECT_EQ(e->next, nullptr);
}

// The headers an article gives when read line by line through a 4096-byte
// buffer: a line longer than 4095 bytes comes in pieces, and a zero byte
// ends what is scanned of a line. Empty when a capture breaks.
Headers line_buffer_reading(const std::string& text)
{
    SearchEntry entry = {};
    bool broken = false;
    FILE* file = fmemopen((void*)text.data(), text.size(), "rb");
    char line[4096];
    while (file && !broken && fgets(line, sizeof line, file))
        broken = support::trapped_fatal_text([&] { search_scan_line(&entry, line); }) != "";
    if (file)
        fclose(file);
    Headers h = headers_of(entry);
    h.broken = broken;
    search_entry_clear(&entry);
    return h;
}

TEST_F(SearchIssue, ArticlesGiveTheHeadersOfALineBufferReading)
{
    support::put_file("search.lst", "DATA/arts/a.art\n");
    // Tags, line ends, zero bytes, and runs of text that push a tag across
    // the 4095-byte pieces of a long line.
    const std::string pieces[] = {"<#TITLE#>t<#END#>", "<#AUTHOR#>a<#END#>", "<#KEYWORDS#>k<#END#>",
                                  "<#TITLE#>", "<#END#>", "<", "\n", "\r", std::string(1, '\0'),
                                  "word", std::string(4088, 'x'), std::string(4095, 'y'),
                                  std::string(4100, 'z')};
    std::mt19937 random(7);
    int compared = 0;
    for (int trial = 0; trial < 400; trial++) {
        std::string text;
        for (int n = 1 + (int)(random() % 10); n > 0; n--) {
            const std::string& piece = pieces[random() % (sizeof pieces / sizeof *pieces)];
            // A run a few bytes shorter, so tags fall on every side of a cut.
            text += piece.size() > 4000 ? piece.substr(random() % 12) : piece;
        }
        Headers expected = line_buffer_reading(text);
        if (expected.broken)
            continue;   // a stop: the damaged-data test covers it
        support::put_file("a.art", text);
        search_init();
        ASSERT_NE(searchEngine.entries, nullptr);
        Headers got = headers_of(*searchEngine.entries);
        search_done();
        ASSERT_TRUE(got == expected) << "trial " << trial << ": title \"" << got.title << "\" author \""
                                     << got.author << "\" keywords \"" << got.keywords << "\"";
        compared++;
    }
    EXPECT_GT(compared, 100);
}

TEST_F(SearchIssue, WritesTheResultPageInListOrder)
{
    init();
    EXPECT_EQ(search_for("music"), page("music",
                                        found("DATA/arts/second.art", 1) +
                                            found("DATA/arts/first.art", 1),
                                        2));
    EXPECT_STREQ(resultName, "DATA/search/search_0.art");
    EXPECT_EQ(search_for("k:MUSIC"), page("k:music", found("DATA/arts/second.art", 1), 1));
    EXPECT_STREQ(resultName, "DATA/search/search_1.art");
    EXPECT_EQ(search_for("a:"), page("a:", "", 0));
    EXPECT_EQ(search_for(""), page("", "", 0));
}

// A page already on disk (an earlier run's, or another reader's of the
// same issue) is never overwritten: the numbers run past it.
TEST_F(SearchIssue, ResultPagesTakeTheNextFreeNumber)
{
    const std::string earlier = "left behind by an earlier run, and longer than a result page " + std::string(500, 'x');
    support::put_file("search_0.art", earlier);
    mkdir("search_2.art", 0755);
    init();
    EXPECT_EQ(search_for("ann"), page("ann", found("DATA/arts/first.art", 1), 1));
    EXPECT_STREQ(resultName, "DATA/search/search_1.art");
    search_for("demo");
    EXPECT_STREQ(resultName, "DATA/search/search_3.art");
    EXPECT_EQ(read_text("search_0.art"), earlier);
    search_done();
    init();
    search_for("demo");
    EXPECT_STREQ(resultName, "DATA/search/search_4.art");
}

// Two readers of one issue search at once: each page gets a name of its own.
TEST_F(SearchIssue, TwoReadersNeverShareAResultPage)
{
    init();
    enum { READERS = 2, SEARCHES = 20 };
    std::vector<pid_t> children;
    for (int r = 0; r < READERS; r++) {
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < SEARCHES; i++) {
                search_for(r == 0 ? "ann" : "demo");
                if (!resultName[0])
                    _exit(3);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int ann = 0, demo = 0;
    for (int n = 0; n < READERS * SEARCHES; n++) {
        std::string text = read_text("search_" + std::to_string(n) + ".art");
        ann += text == page("ann", found("DATA/arts/first.art", 1), 1);
        demo += text.find("<#COLOR:FF00#>demo\n") != std::string::npos;
    }
    EXPECT_EQ(ann, SEARCHES);
    EXPECT_EQ(demo, SEARCHES);
}

// A link planted at the result page's name is replaced by the page; what it
// pointed at stays as it was.
TEST_F(SearchIssue, ResultPageReplacesAPlantedLink)
{
    mkdir("elsewhere", 0755);
    support::put_file("elsewhere/victim.txt", "victim");
    ASSERT_EQ(symlink("elsewhere/victim.txt", "search_0.art"), 0);
    init();
    std::string page = search_for("music");
    EXPECT_NE(page.find("You searched for: \n<#COLOR:FF00#>music"), std::string::npos) << page;
    struct stat info;
    EXPECT_TRUE(lstat("search_0.art", &info) == 0 && S_ISREG(info.st_mode));
    EXPECT_EQ(read_text("elsewhere/victim.txt"), "victim");
}

TEST_F(SearchIssue, QueryTagsAreShownAsTextButScoredAsTyped)
{
    support::put_file("third.art", "<#TITLE#>odd <#LINK:EXE:x#> title<#END#>\n");
    init();
    // Typed letters arrive in lower case; the title still matches.
    EXPECT_EQ(search_for("<#link:exe:x#>"),
              page("< #link:exe:x#>", found("DATA/arts/third.art", 1), 1));
    EXPECT_EQ(search_for("<#<#pic:"), page("< #< #pic:", "", 0));
}

TEST_F(SearchIssue, TypingEditsTheQuery)
{
    init();
    searchActive = 1;
    keys['q'] = 1;  // held when search mode starts: never typed
    frame_step();
    EXPECT_EQ(searchEngine.active, 1);
    EXPECT_STREQ(searchEngine.query, "");
    hold('a', 300);
    EXPECT_STREQ(searchEngine.query, "a") << "a press types once";
    type("Bc1!@#$%^&*()_+{}:\"|<>?~ `");
    EXPECT_STREQ(searchEngine.query, "abc1!@#$%^&*()_+{}:\"|<>?~ `");
    hold(8, 50);  // a tap of Backspace deletes one character
    EXPECT_STREQ(searchEngine.query, "abc1!@#$%^&*()_+{}:\"|<>?~ ");
    hold(8, 5000);
    EXPECT_STREQ(searchEngine.query, "");
    EXPECT_EQ(searchEngine.queryLength, 0);
}

// A held key acts at its press, then from 0.4 s on every 40 ms.
TEST_F(SearchIssue, HeldKeysRepeatAfterADelay)
{
    struct Case {
        int key, holdMs;
        const char* before;
        const char* after;
    } cases[] = {
        {'x', 10, "", "x"},
        {'x', 390, "", "x"},
        {'x', 410, "", "xx"},
        {'x', 1000, "", "xxxxxxxxxxxxxxxx"},   // at 0, then 400, 440 ... 960
        {8, 50, "abcdef", "abcde"},
        {8, 400, "abcdef", "abcde"},
        {8, 500, "abcdef", "ab"},              // at 0, 400, 440, 480
        {8, 5000, "abcdef", ""},
    };
    init();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " held " + std::to_string(c.holdMs) + " ms");
        searchEngine.active = 0;
        searchActive = 1;
        frame_step();
        type(c.before);
        hold(c.key, c.holdMs);
        EXPECT_STREQ(searchEngine.query, c.after);
    }
}

TEST_F(SearchIssue, TheSixtyFirstCharacterIsIgnored)
{
    init();
    searchActive = 1;
    frame_step();
    std::string sixty;
    for (int i = 0; i < 60; i++)
        sixty += (char)('a' + i % 26);
    type(sixty + "z9");
    EXPECT_EQ(std::string(searchEngine.query), sixty);
    EXPECT_EQ(searchEngine.queryLength, 60);
}

TEST_F(SearchIssue, DrawsThePanelAndTheQueryInGreen)
{
    font = new BitFont("DATA/fonts/fixed.fnt");
    art_use_fonts(nullptr, font);
    init();
    searchActive = 1;
    frame_step();
    type("ab");
    auto at = [&](int x, int y) { return frame.pixels[y * 640 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(99, 32), 0u);
    const uint32_t panel = searchEngine.picture.pixels[0] & 0xFFFFFF;
    EXPECT_NEAR((int)(panel >> 8 & 0xFF), (int)(kPanelColour >> 8 & 0xFF), 2);
    EXPECT_EQ(at(100, 32), panel);
    EXPECT_EQ(at(131, 47), panel);
    EXPECT_EQ(at(132, 47), 0u);
    EXPECT_EQ(at(110, 60), 0xFF00u);
    EXPECT_EQ(at(125, 50), 0xFF00u);
    EXPECT_EQ(at(126, 50), 0u) << "two cells of the query";
}

TEST_F(SearchIssue, AQueryLongerThanTheBoxShowsItsEnd)
{
    font = new BitFont("DATA/fonts/fixed.fnt");
    art_use_fonts(nullptr, font);
    init();
    searchActive = 1;
    frame_step();
    type("a b");   // room for two cells between x 110 and the picture's edge at 132
    memset(frame.pixels, 0, (size_t)frame.width * frame.height * 4);
    frame_step();
    auto at = [&](int x, int y) { return frame.pixels[y * 640 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(112, 50), 0u) << "the space of \" b\"";
    EXPECT_EQ(at(120, 50), 0xFF00u) << "the b";
    EXPECT_EQ(at(126, 50), 0u) << "nothing past the box";
    EXPECT_STREQ(searchEngine.query, "a b");
}

TEST_F(SearchIssue, ACancelClosesTheBoxAndNothingElse)
{
    init();
    searchActive = 1;
    type("ab");
    cancel = 1;
    presses.push_back({13, 0, 0});   // a Return behind the cancel runs no search
    memset(frame.pixels, 0, (size_t)frame.width * frame.height * 4);
    frame_step();
    EXPECT_EQ(searchActive, 0);
    EXPECT_EQ(searchEngine.active, 0);
    EXPECT_STREQ(resultName, "") << "no search was run";
    EXPECT_EQ(frame.pixels[40 * 640 + 110], 0u) << "the box is not drawn";
}

// Presses and releases that all come between two frames, as a quick typist
// or `xdotool type` sends them: "^" marks Shift on the next key, "<" is
// Backspace.
TEST_F(SearchIssue, PressesQuickerThanTheFramesAreTypedInOrder)
{
    const struct {
        const char* keys;
        const char* query;
    } cases[] = {
        {"abba", "abba"}, {"zyx", "zyx"}, {"nn", "nn"}, {"a^1", "a!"},
        {"ab<c", "ac"},   {"^a^b", "ab"},  {"<<x", "x"},
    };
    init();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        searchEngine.active = 0;
        searchActive = 1;
        frame_step();
        bool shift = false;
        for (const char* k = c.keys; *k; k++) {
            if (*k == '^') {
                shift = true;
                continue;
            }
            presses.push_back({*k == '<' ? 8 : *k, shift, 0});
            shift = false;
        }
        frame_step();
        EXPECT_STREQ(searchEngine.query, c.query);
    }
}

// Presses outside the typed keys are passed over; those behind Return are
// not typed into the next query.
TEST_F(SearchIssue, HandedPressesOutsideTheTypedKeysArePassedOver)
{
    init();
    searchActive = 1;
    frame_step();
    presses = {{-1, 0, 0}, {27, 0, 0}, {273, 0, 0}, {'a', 0, 0}, {123, 0, 0}, {13, 0, 0}, {'z', 0, 0}};
    frame_step();
    EXPECT_EQ(searchActive, 0);
    EXPECT_STREQ(resultName, "DATA/search/search_0.art");
    EXPECT_STREQ(searchEngine.query, "a");
}

// ---- Characters of other layouts and input methods ----------------------------------

// The issue's encoding for one test.
struct Encoding {
    explicit Encoding(TextEncoding encoding) { textenc_set(encoding); }
    ~Encoding() { textenc_set(TEXTENC_LATIN1); }
};

// The presses as SDL hands them over: the key code (0 for a character the
// layout has no key for, as the input method or `xdotool type` sends it)
// and the character (keysym.unicode). Backspace is {8, 8}.
TEST_F(SearchIssue, TypedCharactersGoInInTheIssuesEncoding)
{
    const struct {
        TextEncoding encoding;
        std::vector<SearchPress> presses;
        const char* query;
    } cases[] = {
        {TEXTENC_UTF8, {{0, 0, 0x142}, {0xF3, 0, 0xF3}, {'d', 0, 'd'}, {0, 0, 0x17A}}, "\xC5\x82\xC3\xB3" "d\xC5\xBA"},
        {TEXTENC_UTF8, {{'l', 0, 0x142}}, "\xC5\x82"},   // AltGr+L: the letter, not the key
        {TEXTENC_UTF8, {{0, 0, 0x3B1}, {0, 0, 0x65E5}, {0, 0, 0x416}, {'1', 1, '!'}}, "\xCE\xB1\xE6\x97\xA5\xD0\x96!"},
        {TEXTENC_UTF8, {{'a', 0, 'a'}, {0, 0, 0x142}, {0, 0, 0x65E5}, {8, 0, 8}}, "a\xC5\x82"},
        {TEXTENC_UTF8, {{'a', 0, 'a'}, {0, 0, 0x142}, {0, 0, 0x65E5}, {8, 0, 8}, {8, 0, 8}, {8, 0, 8}}, ""},
        {TEXTENC_UTF8, {{0, 0, 0xD800}, {0, 0, 0xFFFF}, {0, 0, 0x85}, {0, 0, 0x20AC}}, "\xE2\x82\xAC"},
        {TEXTENC_LATIN1, {{0xE9, 0, 0xE9}, {0, 0, 0xFF}, {0, 0, 0xA0}}, "\xE9\xFF\xA0"},
        {TEXTENC_LATIN1, {{0, 0, 0x142}, {'l', 0, 0x142}, {0, 0, 0x20AC}}, ""},   // not in Latin-1: nothing
        {TEXTENC_LATIN1, {{'x', 0, 'x'}, {0xE9, 0, 0xE9}, {8, 0, 8}}, "x"},
    };
    init();
    for (const auto& c : cases) {
        Encoding encoding(c.encoding);
        SCOPED_TRACE(c.query);
        searchEngine.active = 0;
        searchActive = 1;
        frame_step();
        presses = c.presses;
        frame_step();
        EXPECT_STREQ(searchEngine.query, c.query);
        EXPECT_EQ(searchEngine.queryLength, (int)strlen(c.query));
    }
}

// AltGr+L held: the L key's state is the press that typed the ł, and the ł
// is what repeats.
TEST_F(SearchIssue, AHeldKeyRepeatsTheCharacterItTyped)
{
    Encoding encoding(TEXTENC_UTF8);
    init();
    searchActive = 1;
    frame_step();
    presses = {{'l', 0, 0x142}};
    hold('l', 500);   // at 0, 400, 440, 480
    EXPECT_STREQ(searchEngine.query, "\xC5\x82\xC5\x82\xC5\x82\xC5\x82");
}

TEST_F(SearchIssue, SixtyCharactersOfAnyScript)
{
    Encoding encoding(TEXTENC_UTF8);
    init();
    searchActive = 1;
    frame_step();
    for (int i = 0; i < 61; i++)
        presses.push_back({0, 0, i % 2 ? 0x65E5u : 0x1F600u});   // 3 and 4 bytes
    frame_step();
    EXPECT_EQ(utf8_length(searchEngine.query), 60);
    EXPECT_EQ(searchEngine.queryLength, 30 * 3 + 30 * 4);
}

// A wider panel with room for a line of text, and two real faces: DejaVu
// Sans first, IPA Gothic for what it lacks.
class SearchBoxFaces : public SearchIssue {
protected:
    void SetUp() override
    {
        SearchIssue::SetUp();
        for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"}) {
            if (access(path, R_OK) != 0)
                GTEST_SKIP() << path << " missing";
            support::put_file(strrchr(path, '/') + 1, read_text(path));
        }
        fixtures::make_jpg("search.jpg", 120, 40, 3, fixtures::Bytes((size_t)120 * 40 * 3, 0x20));
        support::put_file("search.txt", "100 32 110 60\n");
        font = new BitFont("DATA/fonts/fixed.fnt");
        textenc_set(TEXTENC_UTF8);
        engine = new TtfEngine();
        ttf_engine_init(engine);
        ttf_font_pool_add(engine, "DATA/fonts/DejaVuSans.ttf");
        ttf_font_pool_add(engine, "DATA/fonts/ipag.ttf");
        art_use_fonts(engine, font);
        init();
    }
    void TearDown() override
    {
        SearchIssue::TearDown();   // frees the query's face before the engine
        if (engine) {
            ttf_engine_done(engine);
            delete engine;
        }
        textenc_set(TEXTENC_LATIN1);
    }

    // The box as drawn with this query typed: its pixels (x 100 ... 219, y 32 ... 71).
    std::vector<uint32_t> box_with(const std::vector<unsigned>& characters)
    {
        searchEngine.active = 0;
        searchActive = 1;
        frame_step();
        for (unsigned c : characters)
            presses.push_back({0, 0, c});
        memset(frame.pixels, 0, (size_t)frame.width * frame.height * 4);
        frame_step();
        std::vector<uint32_t> box;
        for (int y = 32; y < 72; y++)
            for (int x = 100; x < 220; x++)
                box.push_back(frame.pixels[y * 640 + x] & 0xFFFFFF);
        return box;
    }
    static int green(const std::vector<uint32_t>& box)
    {
        int count = 0;
        for (uint32_t p : box)
            count += (p >> 8 & 0xFF) > 0x80 && (p >> 16) < 0x60;
        return count;
    }

    TtfEngine* engine = nullptr;
};

// A UTF-8 issue's query is drawn in the issue's faces: ł and ó from the
// first, 日 from the face that has it (not as U+FFFD), nothing past the box.
TEST_F(SearchBoxFaces, AUtf8QueryIsDrawnWithTheIssuesFaces)
{
    std::vector<uint32_t> empty = box_with({});
    std::vector<uint32_t> polish = box_with({0x142, 0xF3, 'd', 0x17A});
    std::vector<uint32_t> ascii = box_with({'l', 'o', 'd', 'z'});
    std::vector<uint32_t> kanji = box_with({0x65E5});
    std::vector<uint32_t> replacement = box_with({0xFFFD});
    EXPECT_EQ(green(empty), 0);
    EXPECT_GT(green(polish), 30);
    EXPECT_NE(polish, ascii);
    EXPECT_GT(green(kanji), 30);
    EXPECT_NE(kanji, replacement) << "the kanji comes from IPA Gothic";
    // A query longer than the box shows its end, within the picture.
    std::vector<unsigned> many(40, 0x65E5);
    many.push_back(0x142);
    box_with(many);
    int rightmost = 0, leftmost = 640;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if ((frame.pixels[y * 640 + x] >> 8 & 0xFF) > 0x80 && (frame.pixels[y * 640 + x] & 0xFFFFFF) != 0x202020) {
                rightmost = std::max(rightmost, x);
                leftmost = std::min(leftmost, x);
            }
    EXPECT_LT(rightmost, 220) << "ink past the picture's right edge";
    EXPECT_GT(rightmost, 200) << "the end of the query is shown";
    EXPECT_GE(leftmost, 110);
}

// The result page shows a UTF-8 query in the box's face; the rest of the
// page stays in the bitmap font.
TEST_F(SearchBoxFaces, TheResultPageShowsTheQueryInItsFace)
{
    support::put_file("first.art", "<#TITLE#>\xC5\x81\xC3\x93\x44\xC5\xB9<#END#>\n");   // ŁÓDŹ
    search_done();
    init();
    searchActive = 1;
    frame_step();
    presses = {{0, 0, 0x142}, {0xF3, 0, 0xF3}, {'d', 0, 'd'}, {0, 0, 0x17A}, {13, 0, 13}};
    frame_step();
    ASSERT_STREQ(resultName, "DATA/search/search_0.art");
    Art* art = new Art();
    art_load(art, resultName);
    std::map<std::string, const GlyphSet*> faces;
    for (const ArtLine* line = art->lines; line; line = line->next)
        for (const TextRun* run = line->runs; run; run = run->next)
            faces[run->text] = run->face;
    EXPECT_NE(faces["\xC5\x82\xC3\xB3" "d\xC5\xBA"], nullptr) << "the query in DejaVu Sans";
    ASSERT_EQ(faces.count("Results of this search are below:"), 1u);
    EXPECT_EQ(faces["Results of this search are below:"], nullptr);
    EXPECT_EQ(faces.count("DATA/arts/first.art"), 1u) << "found by case folding";
    art_free(art);
    delete art;
}

// Without faces a UTF-8 query falls back to the bitmap font, a cell a
// character ('?' past U+00FF), as :FIXED text does.
TEST_F(SearchIssue, AUtf8QueryWithoutFacesTakesACellACharacter)
{
    Encoding encoding(TEXTENC_UTF8);
    font = new BitFont("DATA/fonts/fixed.fnt");
    art_use_fonts(nullptr, font);
    init();
    searchActive = 1;
    frame_step();
    presses = {{0, 0, 0x142}};
    frame_step();
    auto at = [&](int x, int y) { return frame.pixels[y * 640 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(117, 50), 0xFF00u);
    EXPECT_EQ(at(118, 50), 0u) << "one cell for a character of two bytes";
}

// ---- Fatal stops ----------------------------------------------------------------------

using support::child_stdout;

// The printed text without its line number.
std::string message_of(const std::string& printed)
{
    support::FatalView view;
    view.from = "search";
    return support::fatal_part(printed, view);
}

TEST_F(SearchIssue, DamagedDataStopsWithItsMessage)
{
    const struct {
        const char* file;
        const char* contents;  // null: the file is removed
        const char* message;
    } cases[] = {
        {"search.txt", nullptr, "Cannot open search config file ! "},
        {"search.txt", "1 2 3", "Error while scaning search config file ! "},
        {"search.txt", "1 2 3 x", "Error while scaning search config file ! "},
        {"search.lst", nullptr, "Cannot open search list ! "},
        {"search.lst", "DATA/arts/first.art\n\nDATA/arts/second.art\n", "Cannot open artFile ! "},
        {"search.lst", "DATA/arts/missing.art\n", "Cannot open artFile ! "},
        {"second.art", "<#TITLE#>no end on this line\n<#END#>\n", "Broken ! "},
        {"second.art", "<#AUTHOR#>no end at all", "Broken ! "},
        {"second.art", "<#KEYWORDS#>cut\r<#END#>", "Broken ! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.contents ? c.contents : "(missing)"));
        std::string original = read_text(c.file);
        if (c.contents)
            support::put_file(c.file, c.contents);
        else
            unlink(c.file);
        EXPECT_EQ(message_of(child_stdout([] { search_init(); })), c.message);
        support::put_file(c.file, original);
    }
}

// The box's picture is read when the box first opens: a damaged one stops
// the reader then, with the picture's message, and not before.
TEST_F(SearchIssue, ADamagedBoxPictureStopsWhenTheBoxOpens)
{
    support::put_file("search.jpg", "not a JPEG at all");
    std::string printed = child_stdout([this] {
        init();
        puts("indexed");
        fflush(stdout);
        searchActive = 1;
        frame_step();
    });
    EXPECT_NE(printed.find("indexed"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Pix loader error ![JPG]"), std::string::npos) << printed;
    EXPECT_LT(printed.find("indexed"), printed.find("Pix loader error")) << printed;
}

// A packed issue of a few hundred articles: what the articles read from
// data.rs give (on several threads) is what the same files read one after
// another as plain files give.
class SearchPacked : public SearchIssue {
protected:
    static const int kArticles = 300;

    static std::string name_of(int i) { return "DATA/arts/a" + std::to_string(i) + ".art"; }

    void SetUp() override
    {
        SearchIssue::SetUp();
        const std::string pieces[] = {"<#TITLE#>Title ", "<#AUTHOR#>Ann ", "<#KEYWORDS#>music, demos ",
                                      "plain words of prose ", "<#COLOR:FF00#>green ", "\n", "\r\n",
                                      std::string(5000, 'x')};
        std::mt19937 random(11);
        std::string list;
        for (int i = 0; i < kArticles; i++) {
            std::string text;
            for (int n = (int)(random() % 12); n > 0; n--) {
                const std::string& piece = pieces[random() % (sizeof pieces / sizeof *pieces)];
                text += piece;
                if (piece[0] == '<' && piece[2] != 'C')
                    text += std::to_string(i) + "<#END#>";
            }
            texts.push_back(text);
            list += name_of(i) + "\n";
        }
        support::put_file("search.lst", list);
    }

    void pack(const std::map<int, std::string>& changed = {})
    {
        std::string archive;
        for (int i = 0; i < kArticles; i++) {
            auto change = changed.find(i);
            if (change == changed.end())
                archive += support::archive_compressed(name_of(i), texts[(size_t)i]);
            else if (change->second != "skip")
                archive += change->second;
        }
        support::put_file("data.rs", archive);
        resource_close();
    }

    // Every entry's name and headers, in list order, and the page of a search.
    std::string reading()
    {
        init();
        std::vector<std::string> lines;
        for (const SearchEntry* e = searchEngine.entries; e; e = e->next) {
            Headers h = headers_of(*e);
            lines.push_back(std::string(e->name) + "|" + h.title + "|" + h.author + "|" + h.keywords);
        }
        std::string all;
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            all += *line + "\n";
        return all + search_for("music") + search_for("t:title 1");
    }

    std::vector<std::string> texts;
};

TEST_F(SearchPacked, ArticlesGiveWhatTheirPlainFilesGive)
{
    for (int i = 0; i < kArticles; i++)
        support::put_file("a" + std::to_string(i) + ".art", texts[(size_t)i]);
    std::string plain = reading();
    search_done();
    initialised = false;
    for (int i = 0; i < kArticles; i++)
        unlink(("a" + std::to_string(i) + ".art").c_str());
    pack();
    std::string packed = reading();
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n') > kArticles, true);
    EXPECT_EQ(packed, plain);
}

// The first stop in list order is the one given, with its second line,
// whichever thread met it; the same when the stop ends the process.
TEST_F(SearchPacked, TheFirstDamagedArticleInListOrderStops)
{
    std::string undecodable = support::archive_compressed(name_of(150), texts[150] + "more");
    undecodable.replace(RESOURCE_HEADER_FILE_SIZE, 4, support::archive_le32((int)texts[150].size() + 9));
    const std::string broken = support::archive_compressed(name_of(100), "<#TITLE#>no end\n<#END#>");
    const std::string brokenLate = support::archive_compressed(name_of(290), "<#TITLE#>no end");
    const std::string huff = "HUFF broken !|DATA/arts/a150.art: its coded data does not decode to its size";
    const struct {
        std::map<int, std::string> changed;
        std::string stop;   // message|second line
    } cases[] = {
        {{{150, undecodable}}, huff},
        {{{150, undecodable}, {290, brokenLate}}, huff},
        {{{100, broken}, {150, undecodable}}, "Broken !|"},
        {{{120, "skip"}, {150, undecodable}},
         "Cannot open artFile !|DATA/arts/a120.art: missing (named in DATA/configs/search.lst)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        pack(c.changed);
        std::string text = support::trapped_fatal_text([] { search_init(); });
        EXPECT_EQ(support::fatal_message_of(text) + "|" + fatal_subject(), c.stop);
        search_done();
        resource_close();
        support::ChildResult child = support::run_child([] {
            if (freopen("stop.err", "w", stderr))
                search_init();
        });
        EXPECT_EQ(child.status, 1);
        // The second line stands on its own line of standard error.
        std::string second = read_text("stop.err");
        second.erase(0, second.find_first_not_of('\n'));
        second.erase(second.find_last_not_of('\n') + 1);
        EXPECT_EQ(support::fatal_message_of(child.out) + "|" + second, c.stop);
    }
}

// A page that cannot be written (the file size limit stands in for a full
// disk) ends nothing: no page is opened, and the caption is told why.
TEST_F(SearchIssue, AResultPageThatCannotBeWrittenIsSaid)
{
    init();
    support::ChildResult child = support::run_child([this] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        search_for("x");
        printf("[%s] [%s]", resultName, searchEngine.note);
        exit(0);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "[] [Not searched: cannot write the results]");
}

}  // namespace
