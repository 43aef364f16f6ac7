// The module list and its modes, against a back end that records its calls.
#include "music/msx.h"

#include "app/main.h"
#include "support/music_support.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;
// What the back end reports as its finished state. It keeps its value until a test changes it, so
// once it is 1 each msx_update sees an ended tune.
int backEndFinished;

// The entries are matched by position, so they must keep the member order of MsxBackEnd. The
// finished query is not recorded, which leaves only real actions in the expected lists.
const MsxBackEnd recorder = {
    [](int quality) { calls.push_back("init " + std::to_string(quality)); },
    [](const char* name) { calls.push_back(std::string("play ") + name); },
    [] { calls.push_back("pause"); },
    [] { calls.push_back("resume"); },
    [] { return backEndFinished; },
    [] { calls.push_back("shutdown"); },
};

const char kFiveTunes[] = "5\nDATA/msx/a.xm\nDATA/msx/b.mod\nDATA/msx/c.s3m\nDATA/msx/d.it\nDATA/msx/e.xm\n";

class MsxList : public ScratchDir {
protected:
    void SetUp() override
    {
        ScratchDir::SetUp();
        setup_defaults(&engineSetup);
        // The recorder is in place before any msx_init, so starting the back end is recorded as
        // well. TearDown shuts down first and only then takes it away.
        msx_set_back_end(&recorder);
        calls.clear();
        backEndFinished = 0;
    }

    void TearDown() override
    {
        msx_shutdown();
        msx_set_back_end(nullptr);
        setup_defaults(&engineSetup);
        ScratchDir::TearDown();
    }

    // Drops the "init" entry, so the tests' expectations begin with the first thing they do
    // themselves.
    void start(const std::string& list)
    {
        write_file("msx.txt", list);
        msx_init(msx_settings_from_setup(engineSetup));
        calls.clear();
    }

    // Returns the text of the stop, or "no stop", which equals none of the expected messages. The
    // caller has to shut the list down before the next try.
    std::string init_failure(const std::string& list)
    {
        write_file("msx.txt", list);
        try {
            msx_init(msx_settings_from_setup(engineSetup));
        } catch (const FatalStop& stop) {
            return stop.what();
        }
        return "no stop";
    }
};

TEST_F(MsxList, InitReadsTheListAndStartsTheBackEndWithoutPlaying)
{
    engineSetup.msxQuality = 2;
    engineSetup.startingTune = 3;
    // Covers line ends with a carriage return, a tab that ends the name, and a line beyond the
    // announced count, which is not read.
    write_file("msx.txt", "2\r\nDATA/msx/one.xm\r\nDATA/msx/two.xm\tcomment\nignored line\n");
    msx_init(msx_settings_from_setup(engineSetup));
    EXPECT_EQ(calls, (std::vector<std::string>{"init 2"}));
    EXPECT_EQ(msxPlayer.enabled, 1);
    ASSERT_EQ(msxPlayer.name_count, 2);
    EXPECT_STREQ(msxPlayer.names[0], "DATA/msx/one.xm");
    EXPECT_STREQ(msxPlayer.names[1], "DATA/msx/two.xm");
    // The starting tune is taken over as it stands, although the list has only positions 0 and 1.
    // The name stays empty until something is played.
    EXPECT_EQ(msxPlayer.current_index, 3);
    EXPECT_STREQ(msxPlayer.current_name, "");
}

TEST_F(MsxList, SelectTakesTheRemainderMadeNonNegative)
{
    struct Case { int n; const char* played; };
    // The sign is dropped after the division and does not count from the end: -7 % 5 is -2 and
    // gives position 2, and -1 gives position 1, not the last. Negating before the division would
    // overflow for the lowest int.
    const Case cases[] = {
        {-7, "play DATA/msx/c.s3m"},
        {12, "play DATA/msx/c.s3m"},
        {0, "play DATA/msx/a.xm"},
        {4, "play DATA/msx/e.xm"},
        {5, "play DATA/msx/a.xm"},
        {-1, "play DATA/msx/b.mod"},
        {-2147483647 - 1, "play DATA/msx/d.it"},   // INT_MIN % 5 is -3
    };
    for (const Case& c : cases) {
        // A new start for each case clears the current name; otherwise two cases in a row with the
        // same tune would record no second play.
        start(kFiveTunes);
        msx_select(c.n);
        EXPECT_EQ(calls, (std::vector<std::string>{c.played})) << "n = " << c.n;
        msx_shutdown();
    }
}

TEST_F(MsxList, NextAndPreviousWrapAtBothEnds)
{
    start(kFiveTunes);
    // The position goes 4, then 0, then back to 4, then 3.
    msx_select(4);
    msx_next();
    msx_previous();
    msx_previous();
    EXPECT_EQ(calls, (std::vector<std::string>{"play DATA/msx/e.xm", "play DATA/msx/a.xm",
                                               "play DATA/msx/e.xm", "play DATA/msx/d.it"}));
}

TEST_F(MsxList, AStartingTuneOutsideTheListStillSteps)
{
    struct Case { int startingTune; void (*step)(); const char* played; };
    // Stepping back from below 0 goes straight to the last position, without the remainder that
    // msx_select takes. Stepping forward from the highest int must not add 1 first, as that would
    // overflow.
    const Case cases[] = {
        {2147483647, msx_next, "play DATA/msx/a.xm"},   // past the end, without overflow
        {-3, msx_previous, "play DATA/msx/e.xm"},       // below 0: the last position
        {-2147483647 - 1, msx_previous, "play DATA/msx/e.xm"},
        {7, msx_previous, "play DATA/msx/b.mod"},       // 6, taken modulo 5
    };
    for (const Case& c : cases) {
        engineSetup.startingTune = c.startingTune;
        start(kFiveTunes);
        c.step();
        EXPECT_EQ(calls, (std::vector<std::string>{c.played})) << c.startingTune;
        msx_shutdown();
    }
}

TEST_F(MsxList, TheCurrentNameInAnotherCaseDoesNotRestart)
{
    start(kFiveTunes);
    msx_select(0);
    msx_play("data/MSX/A.XM");
    // 5 modulo 5 is position 0, the tune already playing, so this gives no second play either.
    msx_select(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"play DATA/msx/a.xm"}));
}

TEST_F(MsxList, SilenceTwiceThenThePreviousTuneStartsAnew)
{
    start(kFiveTunes);
    msx_select(1);
    msx_play("+SILENCE");
    // +SILENCE counts as the current name, so repeating it does nothing. It also replaces the
    // tune's name, which is why the same tune can be played again afterwards.
    msx_play("+SILENCE");
    msx_select(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"play DATA/msx/b.mod", "play +SILENCE",
                                               "play DATA/msx/b.mod"}));
}

TEST_F(MsxList, PlaylistStartsAtZeroAndKeepsItsModeOverAdvances)
{
    start(kFiveTunes);
    msx_play("+PLIST");
    EXPECT_EQ(msxPlayer.playlist_mode, 1);
    msx_update();                     // still playing: no step
    backEndFinished = 1;
    msx_update();                     // ended: the next one, mode kept
    EXPECT_EQ(msxPlayer.playlist_mode, 1);
    // The end is still reported, so this update goes one further, to c.s3m.
    msx_update();
    msx_play("DATA/msx/e.xm");        // any other play ends the mode
    EXPECT_EQ(msxPlayer.playlist_mode, 0);
    msx_update();                     // normal mode: the ended tune starts again
    EXPECT_EQ(calls, (std::vector<std::string>{"play DATA/msx/a.xm", "play DATA/msx/b.mod",
                                               "play DATA/msx/c.s3m", "play DATA/msx/e.xm",
                                               "resume"}));
}

TEST_F(MsxList, PlaylistKeepsTheCurrentFirstTunePlaying)
{
    start(kFiveTunes);
    msx_select(0);
    // Position 0 is already the current tune, so it plays on without a restart while the mode is
    // still switched on.
    msx_play("+PLIST");
    EXPECT_EQ(calls, (std::vector<std::string>{"play DATA/msx/a.xm"}));
    EXPECT_EQ(msxPlayer.playlist_mode, 1);
}

TEST_F(MsxList, OutsidePlaylistModeTheEndedTuneStartsAgainInsteadOfAdvancing)
{
    struct Case {
        const char* what;
        void (*before)();
        std::vector<std::string> expected;
    };
    // The back end reports an end in all four cases, but only a tune that is meant to be sounding
    // is started again, and by "resume" instead of a new "play". Paused, silenced or never
    // started, the list must leave things as they are.
    const Case cases[] = {
        {"a tune at its end", [] { msx_select(0); },
         {"play DATA/msx/a.xm", "resume"}},
        {"a paused tune", [] { msx_select(0); msx_toggle_pause(); },
         {"play DATA/msx/a.xm", "pause"}},
        {"silence", [] { msx_select(0); msx_play("+SILENCE"); },
         {"play DATA/msx/a.xm", "play +SILENCE"}},
        {"nothing played yet", [] {}, {}},
    };
    for (const Case& c : cases) {
        start(kFiveTunes);
        c.before();
        backEndFinished = 1;
        msx_update();
        EXPECT_EQ(calls, c.expected) << c.what;
        EXPECT_EQ(msxPlayer.current_index, 0) << c.what;
        msx_shutdown();
    }
}

TEST_F(MsxList, PauseTogglesBetweenStopAndRestart)
{
    start(kFiveTunes);
    msx_select(2);
    msx_toggle_pause();
    msx_toggle_pause();
    msx_toggle_pause();
    EXPECT_EQ(calls, (std::vector<std::string>{"play DATA/msx/c.s3m", "pause", "resume", "pause"}));
}

TEST_F(MsxList, ShutdownFreesTheListAndStopsTheBackEndOnce)
{
    start(kFiveTunes);
    msx_shutdown();
    // The second shutdown and the select after it find no list and must not reach the back end.
    msx_shutdown();
    msx_select(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"shutdown"}));
    EXPECT_EQ(msxPlayer.name_count, 0);
}

TEST_F(MsxList, BadListsStopWithTheirMessagesAndTheLineOfTheList)
{
    struct Case { std::string list; const char* message; const char* subject; };
    const Case cases[] = {
        {"0\n", "MSX range error !", "DATA/configs/msx.txt:1: 0 tunes: the list holds 1 to 1024"},
        {"1025\n", "MSX range error !", "DATA/configs/msx.txt:1: 1025 tunes: the list holds 1 to 1024"},
        {"-1\nDATA/msx/a.xm\n", "MSX range error !", "DATA/configs/msx.txt:1: -1 tunes: the list holds 1 to 1024"},
        {"2\n+PLIST\nDATA/msx/a.xm\n", "MSX range error !",
         "DATA/configs/msx.txt:2: a list must not start with +PLIST (it would start itself)"},
        {std::string("1\n+PLIST\0junk\n", 14), "MSX range error !",   // the name ends at the NUL
         "DATA/configs/msx.txt:2: a list must not start with +PLIST (it would start itself)"},
        {"", "Internal error !", "DATA/configs/msx.txt:1: the first line must be the number of tunes"},
        {"many\nDATA/msx/a.xm\n", "Internal error !", "DATA/configs/msx.txt:1: the first line must be the number of tunes"},
        {"3\nDATA/msx/a.xm\nDATA/msx/b.xm\n", "Internal error !", "DATA/configs/msx.txt:4: the list names 2 of its 3 tunes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fatal_unit_and_message(init_failure(c.list)), "msx : " + std::string(c.message)) << c.list;
        EXPECT_STREQ(fatal_subject(), c.subject) << c.list;
        // Clears what the stopped init left behind, so the next case starts afresh.
        msx_shutdown();
    }
}

TEST_F(MsxList, CountsAreReadWithTheCConversion)
{
    // The 0x prefix makes this hexadecimal, and the leading 0 below makes 01750 octal: 512 + 448 +
    // 40 = 1000. Read as decimal, it would announce 1750 names, more than the list holds.
    std::string list = "0x2\n";
    list += "DATA/msx/a.xm\nDATA/msx/b.xm\n";
    start(list);
    EXPECT_EQ(msxPlayer.name_count, 2);
    msx_shutdown();
    std::string thousand = "01750\n";   // octal 1000
    for (int i = 0; i < 1000; i++)
        thousand += "DATA/msx/t" + std::to_string(i) + ".xm\n";
    start(thousand);
    EXPECT_EQ(msxPlayer.name_count, 1000);
    // -999 % 1000 stays -999, and without its sign it picks the last tune.
    msx_select(-999);
    EXPECT_EQ(calls, (std::vector<std::string>{"play DATA/msx/t999.xm"}));
}

TEST_F(MsxList, AMissingListStops)
{
    try {
        msx_init(msx_settings_from_setup(engineSetup));
        // Reached only when init returns normally, since a stop jumps to the handler.
        FAIL() << "no stop";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(fatal_unit_and_message(stop.what()), "msx : Cannot open modules list !");
    }
}

TEST_F(MsxList, MusicOffNeverReadsTheListAndStaysSilent)
{
    engineSetup.useMsx = 0;
    msx_init(msx_settings_from_setup(engineSetup));   // no msx.txt here: reading it would stop
    msx_play("DATA/msx/a.xm");
    msx_select(1);
    msx_next();
    msx_previous();
    msx_toggle_pause();
    msx_play("+PLIST");
    // Makes the following update see an ended tune, which would be started again if music were on.
    backEndFinished = 1;
    msx_update();
    msx_shutdown();
    // Not even "init" or "shutdown" may appear, so the back end is left alone from start to end.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(msxPlayer.enabled, 0);
}

}  // namespace
