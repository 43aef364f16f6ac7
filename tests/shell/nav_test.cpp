// Navigation and actions in the running magazine: article links and the
// stack, back, help, panel links and keys, music links, search, and the
// shell opener.
#include "support/view_harness.h"
#include "support/temp_dir.h"
#include "text/textenc.h"

#include <sys/stat.h>

#include <cerrno>

#include <fstream>
#include <memory>

namespace {

using namespace view_harness;


const int kLinkX = 16 + 10;

class Nav : public view_harness::ReaderTest {
protected:
    // Three panels: slot 0 the small issue's, slots 1 and 2 copies.
    void three_panels()
    {
        write_text("panels.txt", "DATA/panels/main.txt\nDATA/panels/main.txt\nDATA/panels/main.txt\n");
    }
};

TEST_F(Nav, ALinkToTheShownArticleKeepsTheClick)
{
    write_text("index.art", numbered_article(3, {{1, "ART:DATA/arts/index.art"}}));
    start();
    point(kLinkX, line_row(1));
    mouseState->button_bits = 1;
    frame();
    frame();
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art");
    EXPECT_EQ(magazine.stack_depth, 0);
    EXPECT_EQ(mouseState->button_bits, 1);
}

TEST_F(Nav, BackRestoresViewSelectionAndLineScroll)
{
    std::vector<std::pair<int, std::string>> links;
    for (int i = 2; i < 60; i += 5)
        links.push_back({i, "ART:DATA/arts/other.art"});
    write_text("index.art", numbered_article(60, links));
    start();
    hold(SLOT_LINE_DOWN);
    hold(SLOT_PAGE_DOWN);  // 16 -> 400
    hold(SLOT_LINE_DOWN);  // 400 -> 416
    ASSERT_EQ(scroll(), 416);
    sleep_pointer();
    key(SLOT_NEXT_LINK);
    int selection = magazine.link_selection;
    ASSERT_GT(selection, 0);
    tap(SLOT_ACTIVATE);
    EXPECT_STREQ(magazine.article_name, "DATA/arts/other.art");
    EXPECT_EQ(magazine.stack_depth, 1);
    EXPECT_EQ(magazine.line_scrolled, 0);
    EXPECT_EQ(magazine.link_selection, 0);

    click(600, 460, 2);
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art");
    EXPECT_EQ(magazine.stack_depth, 0);
    EXPECT_EQ(scroll(), 416);
    EXPECT_EQ(magazine.line_scrolled, 1);
    EXPECT_EQ(magazine.link_selection, selection);

    // With an empty stack the right button does nothing and stays set.
    point(600, 460);
    mouseState->button_bits = 2;
    frame();
    EXPECT_EQ(mouseState->button_bits, 2);
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art");
    mouseState->button_bits = 0;
    tap(SLOT_BACK);
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art");
}

TEST_F(Nav, OpeningAnArticleCrossFades)
{
    write_text("index.art", numbered_article(3, {{1, "ART:DATA/arts/other.art"}}));
    start();
    int flips = click(kLinkX, line_row(1));
    EXPECT_STREQ(magazine.article_name, "DATA/arts/other.art");
    EXPECT_EQ(flips, 11) << "ten fade steps, then the frame";
    EXPECT_GT(animation_pictures(flips).size(), 5u);
    EXPECT_EQ(mouseState->button_bits, 0);
}

TEST_F(Nav, HelpOnHelpDoesNothing)
{
    start();
    tap(SLOT_HELP);
    EXPECT_STREQ(magazine.article_name, "DATA/arts/help.art");
    EXPECT_EQ(magazine.stack_depth, 1);
    EXPECT_EQ(tap(SLOT_HELP), 1);
    EXPECT_EQ(magazine.stack_depth, 1);
}

TEST_F(Nav, TheStackHoldsOneHundredTwentyEightArticles)
{
    for (int i = 0; i <= 129; i++)
        write_text("a" + std::to_string(i) + ".art", "article " + std::to_string(i) + "\n");
    engineSetup.scrollFadeTime = 0;
    std::string out = child_stdout([this] {
        start();
        engineSetup.scrollFadeTime = 0;
        for (int i = 0; i < 128; i++)
            magazine_open_article(("DATA/arts/a" + std::to_string(i) + ".art").c_str());
        printf("depth %i top %s\n", magazine.stack_depth,
               magazine.article_stack[127].name);
        magazine_open_article("DATA/arts/a128.art");
        printf("not stopped\n");
    });
    EXPECT_EQ(out.substr(0, out.find('\a')), "depth 128 top DATA/arts/a126.art\n");
    EXPECT_EQ(fatal_of(out), "magazine : Article stack overflow ! ");
}

TEST_F(Nav, PanelLinksPickASlot)
{
    const struct {
        const char* target;
        int slot;
    } cases[] = {
        {"PAN:-1", 1}, {"PAN:0x2", 2}, {"PAN:5", 2}, {"PAN:0", 0}, {"PAN: 1 and more", 1},
        {"PAN:010", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        three_panels();
        write_text("index.art", numbered_article(3, {{1, c.target}}));
        start();
        click(kLinkX, line_row(1));
        EXPECT_EQ(magazine.current_panel_index, c.slot);
        EXPECT_EQ(magazine.current_panel, magazine.panels[c.slot]);
        EXPECT_EQ(magazine.dissolve_pending, c.slot != 0);
        EXPECT_EQ(mouseState->button_bits, 0) << "the click is taken";
        int flips = frame();
        EXPECT_EQ(magazine.dissolve_pending, 0);
        EXPECT_EQ(flips, c.slot != 0 ? 11 : 1) << "the dissolve runs in the next frame";
        stop();
    }
}

TEST_F(Nav, APanelLinkThatIsNoNumberStops)
{
    three_panels();
    write_text("index.art", numbered_article(3, {{1, "PAN:x"}}));
    std::string out = child_stdout([this] {
        start();
        click(kLinkX, line_row(1));
    });
    EXPECT_EQ(fatal_of(out), "magazine : Invalid pVal value ! ");
}

TEST_F(Nav, CaptionsAreCutOffTheAction)
{
    const struct {
        const char* target;
        const char* opened;
    } cases[] = {
        {"ART:DATA/arts/other.art:ALT:Another article", "DATA/arts/other.art"},
        {"ART:DATA/arts/odd.art:ALT:", "DATA/arts/odd.art:ALT:"},
    };
    write_text("odd.art:ALT:", "an article with an odd name\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        write_text("index.art", numbered_article(3, {{1, c.target}}));
        start();
        click(kLinkX, line_row(1));
        EXPECT_STREQ(magazine.article_name, c.opened);
        stop();
    }
}

TEST_F(Nav, TheActivateKeyPlaysASelectedMusicLink)
{
    write_text("index.art", numbered_article(4, {{1, "MSX:DATA/msx/two.xm"}, {2, "PAN:1"}}));
    start();
    sleep_pointer();
    ASSERT_EQ(action(), "MSX:DATA/msx/two.xm");
    tap(SLOT_ACTIVATE);
    ASSERT_FALSE(recorder().played.empty());
    EXPECT_EQ(recorder().played.back(), "DATA/msx/two.xm");
    EXPECT_STREQ(msxPlayer.current_name, "DATA/msx/two.xm");
}

TEST_F(Nav, NextPanelKeyDuringAPendingDissolveIsIgnored)
{
    three_panels();
    write_text("index.art", numbered_article(3, {{1, "PAN:2"}}));
    start();
    point(kLinkX, line_row(1));
    mouseState->button_bits = 1;
    press(SLOT_NEXT_PANEL);
    frame();
    release(SLOT_NEXT_PANEL);
    mouseState->button_bits = 0;
    EXPECT_EQ(magazine.current_panel_index, 2);
    EXPECT_EQ(keydefs_current()->flags[SLOT_NEXT_PANEL], 0) << "the press is taken";
    frame();
    EXPECT_EQ(magazine.current_panel_index, 2);
    // Without a dissolve pending the key moves on, wrapping to slot 0.
    tap(SLOT_NEXT_PANEL);
    EXPECT_EQ(magazine.current_panel_index, 0);
    EXPECT_EQ(magazine.dissolve_pending, 1);
}

TEST_F(Nav, ButtonsActOnAClick)
{
    const struct {
        int action;
        const char* played;  // what the music back end was asked, "" for nothing
        int quit;
        int scroll;
    } cases[] = {
        {ACTION_NEXT_TUNE, "DATA/msx/two.xm", 0, 0},
        {ACTION_TUNE_1, "DATA/msx/two.xm", 0, 0},
        {ACTION_PAGE_DOWN, "", 0, 400},
        {ACTION_HELP, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        write_panel_with_button(c.action);
        write_text("index.art", numbered_article(60, {}));
        start();
        recorder().played.clear();
        click(20, 460);
        frame();
        EXPECT_EQ(recorder().played.empty() ? "" : recorder().played.back(), c.played);
        EXPECT_EQ(keydefs_take_quit(), c.quit);
        EXPECT_EQ(scroll(), c.scroll);
        if (c.action == ACTION_HELP) {
            EXPECT_STREQ(magazine.article_name, "DATA/arts/help.art");
        }
        stop();
    }
}

TEST_F(Nav, ButtonOneEndsTheIssueThroughTheEndCover)
{
    write_panel_with_button(ACTION_QUIT);
    start();
    main_event_loop_reset();
    point(20, 460);
    mouseState->button_bits = 1;
    // The event loop's passes: the frame with the click asks to quit, which
    // starts the end cover instead of ending the loop.
    int passes = 0;
    while (!endCoverStarted && passes < 20) {
        EXPECT_EQ(main_event_loop_pass(), 1);
        passes++;
    }
    EXPECT_EQ(endCoverStarted, 1);
    EXPECT_EQ(mouseState->button_bits, 0);
    EXPECT_NE(endcover_running(), 0);
    // What the click shows: the end cover's background over the page.
    main_event_loop_pass();   // the cover's clock starts at its first frame
    recorder().now += 3000;
    main_event_loop_pass();
    const uint32_t* corner = (const uint32_t*)screenSurface->pixels;
    EXPECT_EQ(corner[5 * screenSurface->pitch / 4 + 5] & 0xFFFFFF, (uint32_t)END_COLOUR);
    main_event_loop_reset();
}

TEST_F(Nav, SearchOpensItsResultPage)
{
    static Uint8 keys[SDLK_LAST];
    memset(keys, 0, sizeof keys);
    sdl().SDL_GetKeyState = [](int*) { return keys; };
    write_text("other.art", "<#TITLE#>Other things<#END#>\nOther article\n");
    three_panels();
    start();
    tap(SLOT_SEARCH);
    EXPECT_EQ(magazine.search_active, 1);
    EXPECT_EQ(keydefs_current()->capture, 1);
    for (char c : std::string("things")) {
        keys[(int)c] = 1;
        frame();
    }
    tap(SLOT_NEXT_PANEL);  // typed keys trigger nothing
    EXPECT_EQ(magazine.dissolve_pending, 0);
    keys[13] = 1;
    frame();
    keys[13] = 0;
    EXPECT_EQ(magazine.search_active, 0);
    EXPECT_STREQ(magazine.pending_article, "DATA/search/search_0.art");
    frame();
    EXPECT_STREQ(magazine.article_name, "DATA/search/search_0.art");
    EXPECT_STREQ(magazine.pending_article, "");
    EXPECT_EQ(magazine.stack_depth, 1);
}

// A typed key as the event loop hands it over: down and up between two frames.
static void type_key(int sym, bool shift, Uint16 character = 0)
{
    SDL_Event down = {};
    down.type = SDL_KEYDOWN;
    down.key.keysym.scancode = 30;
    down.key.keysym.sym = (SDLKey)sym;
    down.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
    down.key.keysym.unicode = character;
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    keydefs_handle_event(&down);
    keydefs_handle_event(&up);
}

// The controller captures the keys while the search box is open: presses
// quicker than the frames reach the box in order (with Shift), the quit key
// closes the box and not the magazine, and Return or the quit key give the
// keys back to their bindings.
TEST_F(Nav, SearchCapturesTheKeysWhileTheBoxIsOpen)
{
    static Uint8 keys[SDLK_LAST];
    memset(keys, 0, sizeof keys);
    sdl().SDL_GetKeyState = [](int*) { return keys; };
    three_panels();
    start();
    EXPECT_EQ(keydefs_current()->capture, 0);

    struct Case {
        const char* typed;   // "^" Shift on the next key, "<" Backspace
        const char* query;
        bool quit;           // closed with the quit key, else with Return
    };
    const Case cases[] = {
        {"ab<c^1", "ac!", false},
        {"xy", "xy", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tap(SLOT_SEARCH);
        ASSERT_EQ(magazine.search_active, 1);
        EXPECT_EQ(keydefs_current()->capture, 1);
        bool shift = false;
        for (const char* k = c.typed; *k; k++) {
            if (*k == '^') {
                shift = true;
                continue;
            }
            type_key(*k == '<' ? 8 : *k, shift);
            shift = false;
        }
        frame();
        EXPECT_STREQ(searchEngine.query, c.query);
        if (c.quit)
            press(0);
        else
            type_key(13, false);
        frame();
        if (c.quit)
            release(0);
        EXPECT_EQ(magazine.search_active, 0);
        EXPECT_EQ(keydefs_current()->capture, 0);
        EXPECT_EQ(keydefs_take_quit(), 0) << "the magazine keeps running";
        frame();
        memset(magazine.pending_article, 0, sizeof magazine.pending_article);
    }
}

// The characters the layout or input method makes of the presses reach the
// box with them, with a key code or without (SDL's 0 for a character the
// layout has no key for).
TEST_F(Nav, SearchTakesTheCharactersTheKeyboardTypes)
{
    static Uint8 keys[SDLK_LAST];
    memset(keys, 0, sizeof keys);
    sdl().SDL_GetKeyState = [](int*) { return keys; };
    three_panels();
    start();
    textenc_set(TEXTENC_UTF8);
    tap(SLOT_SEARCH);
    ASSERT_EQ(magazine.search_active, 1);
    type_key(0, false, 0x142);
    type_key('l', false, 0x142);
    type_key(0xF3, false, 0xF3);
    type_key('d', false, 'd');
    type_key(0, false, 0);   // no key and no character: nothing
    frame();
    EXPECT_STREQ(searchEngine.query, "\xC5\x82\xC5\x82\xC3\xB3" "d");
    textenc_set(TEXTENC_LATIN1);
}

// ---- The shell opener ----------------------------------------------------------------

// The issue folder is the working directory; the fake opener, first on PATH,
// lives in a folder of its own and records its arguments one a line.
class ShellOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        issue_ = std::make_unique<support::TempDir>("orvane_shell");
        dir_ = issue_->path();
        bin_ = dir_ + "/bin";
        mkdir(bin_.c_str(), 0755);
        std::string script = "#!/bin/sh\n"
                             "touch '" + bin_ + "/started'\n"
                             "i=0; while [ ! -e '" + bin_ + "/go' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + bin_ + "/args.tmp'\n"
                             "mv '" + bin_ + "/args.tmp' '" + bin_ + "/args'\n";
        std::ofstream(bin_ + "/xdg-open") << script;
        chmod((bin_ + "/xdg-open").c_str(), 0755);
        path_ = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (bin_ + ":" + path_).c_str(), 1);
        std::ofstream("data.rs") << "";
    }
    void TearDown() override
    {
        setenv("PATH", path_.c_str(), 1);
        issue_.reset();
    }
    bool wait_for(const std::string& name, int tries = 200)
    {
        for (int i = 0; i < tries; i++) {
            if (access((bin_ + "/" + name).c_str(), F_OK) == 0)
                return true;
            usleep(25000);
        }
        return false;
    }
    std::unique_ptr<support::TempDir> issue_;
    std::string dir_, bin_, path_;
};

TEST_F(ShellOpen, SpawnsTheOpenerWithOneArgumentWithoutWaiting)
{
    const struct {
        const char* text;
        const char* argument;
    } cases[] = {
        {"read me.txt", "./read me.txt\n"},
        {"a;b $(touch pwned) `x` |c", "./a;b $(touch pwned) `x` |c\n"},
        {"-h", "./-h\n"},
        {"http://example.org/a?b=1&c", "http://example.org/a?b=1&c\n"},
        {"HTTPS://example.org/", "HTTPS://example.org/\n"},
        {"mailto:editor@example.org", "mailto:editor@example.org\n"},
    };
    for (const auto& c : cases) {
        if (strchr(c.text, ':') == nullptr)
            std::ofstream(c.text) << "a document of the issue";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unlink((bin_ + "/go").c_str());
        unlink((bin_ + "/started").c_str());
        unlink((bin_ + "/args").c_str());
        magazine_shell_open(c.text);
        // The opener is still waiting for us: magazine_shell_open did not wait for it.
        ASSERT_TRUE(wait_for("started"));
        EXPECT_FALSE(access((bin_ + "/args").c_str(), F_OK) == 0);
        std::ofstream(bin_ + "/go") << "";
        ASSERT_TRUE(wait_for("args"));
        std::ifstream in(bin_ + "/args");
        std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(args, c.argument);
        EXPECT_EQ(std::string(magazine.saying), std::string("Opening ") + c.text);
        EXPECT_NE(access("pwned", F_OK), 0);
        // Nothing of ours is left to reap.
        int status;
        EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST_F(ShellOpen, AnythingElseNeverReachesTheOpenerAndTheCaptionSaysWhy)
{
    mkdir("docs", 0755);
    ASSERT_EQ(symlink("/etc/passwd", "passwd.txt"), 0);
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"/etc/shadow", "Not opened: /etc/shadow is outside the issue"},
        {"../../../etc/passwd", "Not opened: ../../../etc/passwd is outside the issue"},
        {"..", "Not opened: .. is outside the issue"},
        {"notes..txt", "Not opened: notes..txt is outside the issue"},
        {"docs\\manual.txt", "Not opened: docs\\manual.txt is outside the issue"},
        {"file:///etc/passwd", "Not opened: only http, https and mailto addresses"},
        {"javascript:alert(1)", "Not opened: only http, https and mailto addresses"},
        {"http://", "Not opened: only http, https and mailto addresses"},
        {"missing.pdf", "Not opened: no missing.pdf beside the issue"},
        {"--help", "Not opened: no --help beside the issue"},
        {"docs", "Not opened: docs is not a plain file"},
        {"passwd.txt", "Not opened: passwd.txt is not a plain file"},
        {"", "Not opened: no document named"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        magazine_shell_open(c.text);
        EXPECT_STREQ(magazine.saying, c.said);
        EXPECT_STREQ(magazine_shell_refusal(c.text, "."), c.said);
    }
    EXPECT_FALSE(wait_for("started", 8));
}

// The issue may lie in another folder than the working directory: its
// documents are looked for, and handed over, there.
TEST_F(ShellOpen, DocumentsAreThoseBesideTheOpenIssue)
{
    mkdir("issue", 0755);
    std::ofstream("issue/data.rs") << "";
    std::ofstream("issue/manual.txt") << "the issue's manual";
    std::ofstream("here.txt") << "beside the working directory only";
    resource_open_issue("issue", RESOURCE_PACKED_FIRST);
    magazine_shell_open("here.txt");
    EXPECT_STREQ(magazine.saying, "Not opened: no here.txt beside the issue");
    std::ofstream(bin_ + "/go") << "";
    magazine_shell_open("manual.txt");
    ASSERT_TRUE(wait_for("args"));
    std::ifstream in(bin_ + "/args");
    std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(args, "issue/manual.txt\n");
    resource_close();
}

TEST_F(ShellOpen, AMissingOpenerIsIgnored)
{
    setenv("PATH", bin_.c_str(), 1);
    unlink((bin_ + "/xdg-open").c_str());
    std::ofstream("anything.pdf") << "";
    magazine_shell_open("anything.pdf");
    int status;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
}

}  // namespace

// What the screen shows once the end cover runs: its picture over the last
// page while it fades in, then only its background and the globe, never the
// page drawn over it again.
TEST_F(Nav, WhileTheEndCoverRunsOnlyTheCoverIsOnScreen)
{
    start();
    frame();
    auto seen = [](int x, int y) {
        const uint8_t* row = (const uint8_t*)screenSurface->pixels + y * screenSurface->pitch;
        return ((const uint32_t*)row)[x] & 0xFFFFFF;
    };
    ASSERT_EQ(seen(5, 5), (uint32_t)PANEL_COLOUR);
    endcover_start();
    struct Step {
        int ms;          // time since the cover started
        uint32_t corner; // the background's corner
    };
    // Half-way through the fade-in the corner is half page, half cover.
    auto mix = [](uint32_t a, uint32_t b) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int ca = (int)(a >> shift & 255), cb = (int)(b >> shift & 255);
            out |= (uint32_t)((ca + cb) / 2) << shift;
        }
        return out;
    };
    const Step steps[] = {{750, mix(PANEL_COLOUR, END_COLOUR)}, {3000, END_COLOUR}, {60000, END_COLOUR}};
    frame();  // loads the cover: its clock starts here
    Uint32 started = endCover.start_ticks;
    for (const Step& s : steps) {
        recorder().now = started + (Uint32)s.ms;
        frame();
        uint32_t corner = seen(5, 5);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR((int)(corner >> shift & 255), (int)(s.corner >> shift & 255), 3)
                << s.ms << " ms: corner " << std::hex << corner;
        if (s.ms >= 3000) {
            // The globe turns at the centre; the page's band is gone.
            EXPECT_EQ(seen(320, 200), (uint32_t)GLOBE_COLOUR) << s.ms << " ms";
            EXPECT_EQ(seen(20, 300), (uint32_t)END_COLOUR) << s.ms << " ms";
        }
    }
}
