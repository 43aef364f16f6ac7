// The BASS and FMOD back ends on real modules written by the tests, through
// our stand-in libraries and the shared mixer (pulled, no audio device).
#include "music/bassplay.h"
#include "music/msx.h"

#include "app/main.h"
#include "support/env.h"
#include "support/files.h"
#include "support/module_writer.h"
#include "support/music_support.h"
#include "platform/bass.h"
#include "platform/fmod.h"
#include "platform/mixer.h"

#include <string>
#include <vector>

namespace {

// Shared by both back ends' trace hooks. The hook is a bare function that gets nothing but the
// call's text, so the list it fills has to live at namespace scope.
std::vector<std::string> trace;
void record(const char* call) { trace.push_back(call); }

// Both tunes last equally long, so the same time limits hold whichever of them a test plays.
const TuneShape kShortXm = {2, 16, 3, 1};    // 0.96 s
const TuneShape kShortMod = {4, 16, 3, 1};   // 0.96 s

// With the mixer in pull mode, playback moves on only when a test renders samples. Times are
// therefore counted in frames and do not depend on the speed of the machine.
class BackEnd : public ScratchDir {
protected:
    std::string xmSize;   // bytes of DATA/msx/tune.xm, which the back ends load from memory

    void SetUp() override
    {
        ScratchDir::SetUp();
        setup_defaults(&engineSetup);
        ASSERT_TRUE(write_module_file("tune.xm", write_xm(kShortXm)));
        ASSERT_TRUE(write_module_file("tune.mod", write_mod(kShortMod)));
        // Opens with the signature text of an XM file and then ends, so the name and the first
        // bytes look right and the loader has to fail on what follows.
        write_file("bad.xm", "Extended Module: but nothing after it");
        // Measured from the file just written, so the expected traces follow when the module
        // writer changes its output.
        xmSize = std::to_string(support::read_bytes("tune.xm").size());
        mixer_set_pull(1);
        trace.clear();
        bass_set_trace(record);
        fmod_set_trace(record);
    }

    void TearDown() override
    {
        // The hooks come off first, so the closing calls below are not recorded. Those calls run
        // whichever player the test used, and also after a test that has shut down by itself, so
        // each has to cope with nothing being open.
        bass_set_trace(nullptr);
        fmod_set_trace(nullptr);
        msx_shutdown();
        bassplay_shutdown();
        FSOUND_Close();
        mixer_set_pull(0);
        setup_defaults(&engineSetup);
        ScratchDir::TearDown();
    }

    // Returns the next stretch of output and moves playback on by the same time. The product is
    // cut to whole frames before it is multiplied by the channels: 0.5 s at 22050 Hz stereo is
    // 11025 frames, or 22050 samples. The mixer must be open, as its rate and channels set the
    // size.
    static std::vector<short> pull(double seconds)
    {
        std::vector<short> samples((size_t)(seconds * mixer_rate()) * mixer_channels());
        mixer_render(samples.data(), (int)(samples.size() / mixer_channels()));
        return samples;
    }

    // Starts the list "tune.xm, tune.mod" on the chosen player; FMOD's banner is swallowed.
    void start_list(int player)
    {
        // 1 stands for BASS and 0 for FMOD.
        engineSetup.player = player;
        write_file("msx.txt", "2\nDATA/msx/tune.xm\nDATA/msx/tune.mod\n");
        testing::internal::CaptureStdout();
        msx_init(msx_settings_from_setup(engineSetup));
        testing::internal::GetCapturedStdout();
    }

    // Returns the text of the stop that body causes. "no stop" matches none of the expected
    // messages, so a body that runs through fails the caller's comparison. A plain function
    // pointer allows only lambdas without captures.
    static std::string failure(void (*body)())
    {
        try {
            body();
        } catch (const FatalStop& stop) {
            return stop.what();
        }
        return "no stop";
    }
};

TEST_F(BackEnd, BassCallsInOrderWithTheValuesOfEachQuality)
{
    struct Case { int quality; const char* init; const char* loadFlags; };
    // Quality 3 is the mono one, and it differs in the init flag and in the load flags as well as
    // in the rate.
    const Case cases[] = {
        {1, "BASS_Init(-1,44100,0)", "6"},
        {2, "BASS_Init(-1,22050,0)", "6"},
        {3, "BASS_Init(-1,11025,1)", "4"},
    };
    for (const Case& c : cases) {
        trace.clear();
        bassplay_init(c.quality);
        bassplay_play("DATA/msx/tune.xm");
        bassplay_pause();
        bassplay_resume();
        bassplay_play("+SILENCE");
        bassplay_shutdown();
        // The whole list must match, so an added or moved call fails as well. Pause appears as a
        // channel stop and resume as a second play with the same arguments. +SILENCE stops and
        // frees the module, which leaves shutdown only the fade and BASS_Free.
        std::vector<std::string> expected = {
            "BASS_GetVersion()", c.init, "BASS_Start()",
            "BASS_MusicLoad(1,<memory>,0," + xmSize + "," + c.loadFlags + ")",
            "BASS_ChannelSetSync(1,2147483650,0,0)", "BASS_MusicPlayEx(1,0,-1,1)", "BASS_SetVolume(100)",
            "BASS_ChannelStop(1)",
            "BASS_MusicPlayEx(1,0,-1,1)", "BASS_SetVolume(100)",
            "BASS_ChannelStop(1)", "BASS_MusicFree(1)",
        };
        // Shutdown fades in 100 steps from 100 down to 1; a volume of 0 is never sent.
        for (int volume = 100; volume >= 1; volume--)
            expected.push_back("BASS_SetVolume(" + std::to_string(volume) + ")");
        expected.push_back("BASS_Free()");
        EXPECT_EQ(trace, expected) << "quality " << c.quality;
    }
}

TEST_F(BackEnd, BassFreesThePreviousModuleBeforeLoadingTheNext)
{
    bassplay_init(1);
    bassplay_play("DATA/msx/tune.xm");
    // Cleared after the first play, so index 0 is the first call made by the change of module.
    trace.clear();
    bassplay_play("DATA/msx/tune.mod");
    // Guards the indexing below, which would otherwise read past the end of a short trace.
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[0], "BASS_ChannelStop(1)");
    EXPECT_EQ(trace[1], "BASS_MusicFree(1)");
    // rfind from position 0 can match only at the start, so this is a prefix test; the size and
    // flags that follow are left open.
    EXPECT_EQ(trace[2].rfind("BASS_MusicLoad(1,<memory>,0,", 0), 0u);
}

TEST_F(BackEnd, FmodCallsInOrderWithTheRateOfEachQuality)
{
    struct Case { int quality; const char* init; };
    const Case cases[] = {{1, "FSOUND_Init(44100,32,0)"}, {2, "FSOUND_Init(22050,32,0)"},
                          {3, "FSOUND_Init(11025,32,0)"}};
    for (const Case& c : cases) {
        trace.clear();
        testing::internal::CaptureStdout();
        msxFmod.init(c.quality);
        std::string banner = testing::internal::GetCapturedStdout();
        msxFmod.play("DATA/msx/tune.xm");
        msxFmod.finished();
        msxFmod.pause();
        msxFmod.resume();
        msxFmod.play("+SILENCE");
        msxFmod.shutdown();
        // Compared byte for byte, with the line breaks and the space at the end.
        EXPECT_EQ(banner, "\n FMOD version 3.330000 [compiled witch version: 3.330000] \n\n"
                          "\n DriverName = SDL audio (none) ");
        // Resume only plays the song again, without setting pan or volume a second time. +SILENCE
        // leaves no song, yet shutdown still makes its volume, stop and free calls, now with null,
        // before it closes the output.
        const std::vector<std::string> expected = {
            "FSOUND_GetVersion()", "FSOUND_SetOutput(2)", "FSOUND_SetDriver(0)", "FSOUND_SetMixer(4)",
            c.init, "FSOUND_GetDriver()", "FSOUND_GetDriverName(0)",
            "FMUSIC_LoadSongEx(<memory>,0," + xmSize + ",32768)", "FMUSIC_PlaySong(song)",
            "FMUSIC_SetPanSeperation(song,0.15)", "FMUSIC_SetMasterVolume(song,255)",
            "FMUSIC_IsFinished(song)", "FMUSIC_StopSong(song)", "FMUSIC_PlaySong(song)",
            "FMUSIC_StopSong(song)", "FMUSIC_FreeSong(song)",
            "FMUSIC_SetMasterVolume(null,0)", "FMUSIC_StopSong(null)", "FMUSIC_FreeSong(null)",
            "FSOUND_Close()",
        };
        EXPECT_EQ(trace, expected) << "quality " << c.quality;
    }
}

TEST_F(BackEnd, ModulesThatCannotLoadStopWithTheBackEndsMessage)
{
    EXPECT_EQ(fatal_unit_and_message(failure([] {
        bassplay_init(1);
        bassplay_play("DATA/msx/bad.xm");
    })), "bassplay : Can't play the file - open/load/format error (BASS)!");
    // BASS is shut down before FMOD starts, because both work through the one shared mixer.
    bassplay_shutdown();

    struct Case { const char* name; const char* message; };
    // No .mo3 file is ever written, so getting the MO3 message instead of "File not found" shows
    // that the extension is looked at before the file is opened. The upper-case name shows that
    // its case does not matter.
    const Case cases[] = {
        {"DATA/msx/bad.xm", "Unknown file format"},
        {"DATA/msx/missing.xm", "File not found"},
        {"DATA/msx/tune.mo3", "FMOD: MO3 format not supported !"},
        {"DATA/msx/TUNE.MO3", "FMOD: MO3 format not supported !"},
    };
    testing::internal::CaptureStdout();
    msxFmod.init(1);
    testing::internal::GetCapturedStdout();
    for (const Case& c : cases) {
        // The failure helper cannot serve here, since the name comes from the loop and its
        // function pointer takes no captures. One init covers all cases, so a stopped play must
        // leave the back end usable.
        std::string text = "no stop";
        try {
            msxFmod.play(c.name);
        } catch (const FatalStop& stop) {
            text = stop.what();
        }
        EXPECT_EQ(fatal_unit_and_message(text), "msx : " + std::string(c.message)) << c.name;
    }
}

TEST_F(BackEnd, FmodErrorTextsByNumber)
{
    struct Case { int error; const char* text; };
    // The texts are compared exactly, double spaces and trailing space included. 20 and -1 have no
    // text of their own and get the fallback.
    const Case cases[] = {
        {0, "No errors"},
        {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
        {3, "Error initializing output device."},
        {6, "Soundcard does not support the features needed for this soundsystem (16bit stereo output)"},
        {12, "Not enough memory "},
        {19, "Required Mediaplayer codec is not installed"},
        {20, "Unknown error"},
        {-1, "Unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(msx_fmod_error_text(c.error), c.text) << c.error;
}

// Mixing happens inside the test's own mixer_render calls in pull mode, so a plain int is enough.
int endCalls;
void count_end(HSYNC, DWORD, DWORD, DWORD) { endCalls++; }

TEST_F(BackEnd, TheEndNotificationFiresOnceAtTheModulesEnd)
{
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, GetForegroundWindow()));
    HMUSIC music = BASS_MusicLoad(0, "tune.xm", 0, 0, 6);
    ASSERT_NE(music, 0u);
    ASSERT_NE(BASS_ChannelSetSync(music, 2147483650u, 0, count_end, 0), 0u);
    endCalls = 0;
    ASSERT_TRUE(BASS_MusicPlayEx(music, 0, -1, 1));
    // 441 stereo frames, which is 10 ms at 44100 Hz.
    std::vector<short> chunk(2 * 441);
    // Running on for about 2 s after the end would reveal a second notification.
    for (int i = 0; i < 300; i++) {   // 3 s in 10 ms steps
        mixer_render(chunk.data(), 441);
        // Step 80 is the 81st, so 0.81 s have been rendered and the 0.96 s tune must still be
        // playing.
        if (i == 80) {
            EXPECT_EQ(endCalls, 0) << "still playing at 0.81 s";
        }
    }
    EXPECT_EQ(endCalls, 1);
    // Turns the frame position into seconds. The end may come up to 0.2 s late, so 0.96 to 1.16 s
    // is accepted, but never early.
    double end = (double)mixer_last_end_frame() / 44100;
    EXPECT_GE(end, tune_seconds(kShortXm));
    EXPECT_LE(end, tune_seconds(kShortXm) + 0.2);
    BASS_Free();
}

TEST_F(BackEnd, BothPlayersReportTheEnd)
{
    for (int player : {1, 0}) {
        start_list(player);
        msx_select(0);
        const MsxBackEnd& backEnd = player ? msxBass : msxFmod;
        // The two pulls look at 0.5 s and 1.5 s, on either side of the 0.96 s end. msx_update is
        // not called in between, as it could start the tune again.
        pull(0.5);
        EXPECT_EQ(backEnd.finished(), 0) << "player " << player;
        pull(1.0);
        EXPECT_EQ(backEnd.finished(), 1) << "player " << player;
        msx_shutdown();
    }
}

TEST_F(BackEnd, OutputIsHeardWhilePlayingAndSilentAfterSilence)
{
    for (int player : {1, 0}) {
        start_list(player);
        EXPECT_TRUE(all_zero(pull(0.2))) << "nothing plays before the first play";
        msx_select(1);
        EXPECT_GT(rms(pull(0.5)), 500) << "player " << player;
        msx_play("+SILENCE");
        EXPECT_TRUE(all_zero(pull(0.5))) << "player " << player;
        msx_select(1);
        EXPECT_GT(rms(pull(0.5)), 500) << "started anew, player " << player;
        msx_toggle_pause();
        EXPECT_TRUE(all_zero(pull(0.2))) << "paused, player " << player;
        msx_shutdown();
    }
}

TEST_F(BackEnd, PlaylistPlaysTheListThroughOneEndAtATime)
{
    start_list(1);
    msx_play("+PLIST");
    EXPECT_STREQ(msxPlayer.current_name, "DATA/msx/tune.xm");
    // 1.5 s lies after the end of the first tune and before that of the second at about 1.92 s, so
    // exactly one step is expected.
    for (int frame = 0; frame < 150; frame++) {   // 1.5 s of 10 ms frames
        pull(0.01);
        msx_update();
    }
    EXPECT_STREQ(msxPlayer.current_name, "DATA/msx/tune.mod");
    EXPECT_EQ(msxPlayer.playlist_mode, 1);
    EXPECT_GT(rms(pull(0.3)), 500);
    // With the 0.3 s above, playback reaches 2.8 s: past the second tune, but short of the third
    // end at about 2.88 s. Longer tunes or more frames would need these counts worked out again.
    for (int frame = 0; frame < 100; frame++) {
        pull(0.01);
        msx_update();
    }
    EXPECT_STREQ(msxPlayer.current_name, "DATA/msx/tune.xm") << "wrapped to the first";
}

TEST_F(BackEnd, QualityThreePlaysMonoAtItsRate)
{
    bassplay_init(3);
    EXPECT_EQ(mixer_rate(), 11025);
    EXPECT_EQ(mixer_channels(), 1);
    bassplay_play("DATA/msx/tune.mod");
    // pull asks the mixer for its channel count, so the buffer is sized for mono here.
    EXPECT_GT(rms(pull(0.5)), 500);
}

TEST_F(BackEnd, VolumeScalesAndModulesAdd)
{
    ASSERT_TRUE(mixer_open(44100, 2));
    int a = mixer_load_file("tune.mod", 8, -1);
    int b = mixer_load_file("tune.mod", 8, -1);
    ASSERT_TRUE(a && b);
    // Each of the three measurements starts the module again, so that they cover the same 0.4 s of
    // music and their loudness can be compared.
    mixer_play(a, 0, 0);
    double single = rms(pull(0.4));
    mixer_play(a, 0, 0);
    mixer_play(b, 0, 0);
    double both = rms(pull(0.4));
    mixer_play(a, 0, 0);
    mixer_stop(b);
    mixer_set_master(50);
    double half = rms(pull(0.4));
    mixer_close();
    // Both handles hold the same file, so the waves coincide and the level doubles; two unrelated
    // sounds would add up to only about 1.4 times.
    EXPECT_NEAR(both / single, 2.0, 0.1);
    EXPECT_NEAR(half / single, 0.5, 0.05);
}

// Without an audio device BASS stays unready and the magazine runs silent;
// FMOD cannot run without one.
TEST_F(BackEnd, WithoutAnAudioDeviceBassIsSilentAndFmodStops)
{
    // Undoes the fixture's pull mode, so that opening the mixer really looks for a device, which
    // the unknown SDL driver name then denies.
    mixer_set_pull(0);
    support::ScopedEnv noDevice("SDL_AUDIODRIVER", "orvane-no-such-driver");
    bassplay_init(1);
    bassplay_play("DATA/msx/missing.xm");   // would stop if BASS were ready
    bassplay_pause();
    bassplay_resume();
    EXPECT_EQ(bassplay_finished(), 0);
    bassplay_shutdown();
    // After the failed init no further call reaches BASS: not the start, not a load, and not even
    // the fade and BASS_Free of the shutdown.
    EXPECT_EQ(trace, (std::vector<std::string>{"BASS_GetVersion()", "BASS_Init(-1,44100,0)"}));

    testing::internal::CaptureStdout();
    std::string text = failure([] { msxFmod.init(1); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fatal_unit_and_message(text), "msx : Error initializing output device.");
}

}  // namespace
