// Engine settings: setup.cfg load and save, validation, the plain file that
// wins over an archived copy; the setup summary, video flags and the
// pixel-format check.
#include "app/main.h"
#include "support/child.h"
#include "support/fatal.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"
#include "fsys/ownfile.h"
#include "support/small_issue.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

using namespace small_issue;

namespace {

using FatalStop = support::FatalStop;

using support::throwing_trap;

// The message part of a fatal text (after "LINE : ").
std::string message_of(const std::string& text)
{
    // Both view fields are set before the call, so the part cut out of the text does not hang on
    // whatever defaults the struct has. The tests compare the result as a whole, leading newline
    // included.
    support::FatalView view;
    view.lastSpace = false;
    view.anywhere = true;
    return support::fatal_part(text, view);
}

// Builds the content of a setup.cfg from its fields, four bytes for each, so the 13 values of
// kValid give 52 bytes. A negative value goes through uint32_t and keeps its bit pattern: -1 is
// stored as 0xFFFFFFFF and reads back as -1.
std::vector<unsigned char> setup_bytes(const std::vector<int>& fields)
{
    std::vector<unsigned char> out;
    for (int v : fields)
        put32(out, (uint32_t)v);
    return out;
}

// In file order: the 12 fields of the block, then the depth.
const std::vector<int> kValid = {0, 1, 0, 500, 750, 0, 1, 3, 0, 77, 0, 1, 16};

// Each test starts in a fresh folder with the settings at their defaults and fatal stops turned
// into exceptions. The settings are one global, engineSetup, so TearDown resets it as well, or
// values loaded here would reach later tests.
class SetupFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to come first, because the files of the tests are written under relative
        // names.
        dir_ = new TempDir;
        // A data.rs of zero length holds no setup.cfg, so unless a test writes one there are no
        // stored settings to load.
        write_file("data.rs", "", 0);
        setup_defaults(&engineSetup);
        fatal_set_trap(throwing_trap);
    }
    void TearDown() override
    {
        // The trap goes first, so a stop during the cleanup is not thrown out of TearDown. The
        // resources are then closed before the folder that holds their files is deleted.
        fatal_set_trap(nullptr);
        resource_close();
        delete dir_;
        setup_defaults(&engineSetup);
    }
    // Lists the settings in the order of the file, so an index means the same here, in kValid and
    // in the field numbers of the case tables. The player setting is left out because the file
    // does not hold it.
    static std::vector<int> fields_of(const EngineSetup& s)
    {
        return {s.useSimd,      s.useMmx,     s.fullScreen,     s.mouseSleepDelay, s.scrollFadeTime,
                s.doubleBuffered, s.softCursor, s.msxQuality,   s.useMsx,          s.startingTune,
                s.surfacesInVram, s.directXBlit, s.bitsPerPixel};
    }
    TempDir* dir_;
};

TEST_F(SetupFileTest, WithoutFileTheDefaultsStay)
{
    setup_load();
    EXPECT_EQ(fields_of(engineSetup),
              (std::vector<int>{1, 1, 1, 2000, 2000, 1, 0, 1, 1, 0, 1, 0, 32}));
    EXPECT_EQ(engineSetup.player, 1);
}

TEST_F(SetupFileTest, SaveWrites52BytesThatLoadBack)
{
    setup_defaults(&engineSetup);
    EngineSetup wanted = engineSetup;
    // The pointers must keep the order of fields_of, since the loop below pairs them with kValid
    // by index: f[3] is mouseSleepDelay and receives 500.
    int* f[] = {&wanted.useSimd, &wanted.useMmx, &wanted.fullScreen, &wanted.mouseSleepDelay,
                &wanted.scrollFadeTime, &wanted.doubleBuffered, &wanted.softCursor,
                &wanted.msxQuality, &wanted.useMsx, &wanted.startingTune,
                &wanted.surfacesInVram, &wanted.directXBlit, &wanted.bitsPerPixel};
    for (int i = 0; i < 13; i++)
        *f[i] = kValid[i];
    // Set away from its default of 1, which shows below that neither the save nor the load carries
    // it.
    wanted.player = 0;
    engineSetup = wanted;
    setup_save();
    EXPECT_EQ(read_file("setup.cfg"), setup_bytes(kValid));
    // Without this reset the comparison would pass even if setup_load read nothing. The defaults
    // differ from kValid in every field but useMmx, so a match has to come from the file.
    setup_defaults(&engineSetup);
    setup_load();
    EXPECT_EQ(fields_of(engineSetup), kValid);
    EXPECT_EQ(engineSetup.player, 1);  // not stored: back to BASS
}

// The first ten bytes cover fields 0 and 1 and two bytes of field 2. The default of fullScreen is
// 1, whose set bit lies in the low half, so zeroing that half alone gives 0. From mouseSleepDelay
// on, no byte is present and the defaults hold.
TEST_F(SetupFileTest, ShortFileLeavesTheRestAtTheDefaults)
{
    // 10 bytes: useSimd, useMmx and the low half of fullScreen.
    std::vector<unsigned char> bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    write_file("setup.cfg", bytes.data(), bytes.size());
    setup_load();
    EXPECT_EQ(fields_of(engineSetup),
              (std::vector<int>{0, 0, 0, 2000, 2000, 1, 0, 1, 1, 0, 1, 0, 32}));
}

TEST_F(SetupFileTest, BytesBeyond52AreIgnored)
{
    std::vector<unsigned char> bytes = setup_bytes(kValid);
    // The file is now 57 bytes long. The load takes the first 52 and does not refuse the file for
    // its size.
    bytes.insert(bytes.end(), {9, 9, 9, 9, 9});
    write_file("setup.cfg", bytes.data(), bytes.size());
    setup_load();
    EXPECT_EQ(fields_of(engineSetup), kValid);
}

TEST_F(SetupFileTest, EachOutOfRangeFieldStops)
{
    // The field is an index into kValid, so {12, 24} asks for a depth of 24. Together with the
    // accepted values of the next test the table marks the ranges: switches 0 or 1, the two times
    // 1 to 10000, msxQuality 1 to 3, and a depth of 15, 16 or 32.
    struct Case { int field; int value; } cases[] = {
        {0, 2},  {1, -1}, {2, 2},      {3, 0},     {3, 10001}, {4, 0},  {4, 10001},
        {5, 2},  {6, 3},  {7, 0},      {7, 4},     {8, 2},     {10, 2}, {11, -1},
        {12, 24}, {12, 8}, {12, 0},
    };
    for (const Case& c : cases) {
        // One field at a time is spoiled in an otherwise valid set, so a stop can only be due to
        // that field.
        std::vector<int> fields = kValid;
        fields[c.field] = c.value;
        std::vector<unsigned char> bytes = setup_bytes(fields);
        write_file("setup.cfg", bytes.data(), bytes.size());
        setup_defaults(&engineSetup);
        try {
            setup_load();
            // Reached only when setup_load returns, which means that the value passed the
            // validation.
            ADD_FAILURE() << "field " << c.field << " = " << c.value << " was accepted";
        } catch (const FatalStop& stop) {
            EXPECT_EQ(message_of(stop.what()), "\n SetupFile fucked !") << c.field;
            // With a start position of 0, rfind can match only at the very beginning, so this
            // tests that the text starts with the prefix without searching the rest.
            EXPECT_EQ(std::string(stop.what()).rfind("\a\n PROGRAM: -- ERROR: at main ", 0), 0u);
        }
        // The exception left setup_load midway, so the resources are closed before the next case
        // writes its own file.
        resource_close();
    }
}

TEST_F(SetupFileTest, RangeEndsAreAccepted)
{
    struct Case { int field; int value; } cases[] = {
        {3, 1}, {3, 10000}, {4, 1}, {4, 10000}, {7, 1}, {7, 2}, {12, 15}, {12, 32},
        {9, -123456}, {9, 99999},  // startingTune is not validated
    };
    for (const Case& c : cases) {
        std::vector<int> fields = kValid;
        fields[c.field] = c.value;
        std::vector<unsigned char> bytes = setup_bytes(fields);
        write_file("setup.cfg", bytes.data(), bytes.size());
        // A refused value would throw FatalStop out of the test body and fail the test, so no
        // catch is needed. The defaults need no reset between cases either, because each file
        // supplies all 13 fields.
        setup_load();
        EXPECT_EQ(fields_of(engineSetup)[c.field], c.value);
    }
}

// The issue's own copy, packed or in its DATA/ tree, is read until a save
// writes the plain file beside it, which then counts; the copy is untouched.
TEST_F(SetupFileTest, PlainFileWinsOverTheIssuesCopyAndReceivesTheSave)
{
    // 1234 is neither the default of 2000 nor the 500 of kValid, so the value alone tells that the
    // issue's copy was read.
    std::vector<int> shipped = kValid;
    shipped[3] = 1234;
    for (bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "DATA/ tree" : "data.rs");
        // A second folder inside the fixture's one, new for each round. In the tree round it gets
        // no data.rs, which leaves the DATA folder as the only source.
        TempDir dir;
        if (tree) {
            mkdir("DATA", 0755);
            mkdir("DATA/configs", 0755);
            std::vector<unsigned char> bytes = setup_bytes(shipped);
            write_file("DATA/configs/setup.cfg", bytes.data(), bytes.size());
        } else {
            write_archive({{"DATA/configs/setup.cfg", setup_bytes(shipped)}});
        }
        setup_defaults(&engineSetup);
        setup_load();
        EXPECT_EQ(engineSetup.mouseSleepDelay, 1234);
        EXPECT_EQ(resource_is_tree(), tree ? 1 : 0);
        // Save goes to the plain file, which the next load prefers.
        engineSetup.mouseSleepDelay = 4321;
        EXPECT_EQ(setup_save(), 1);
        EXPECT_EQ(read_file("setup.cfg").size(), 52u);
        // The 4321 is still in memory after the save; the reset makes sure that the next load has
        // to fetch it from the plain file.
        setup_defaults(&engineSetup);
        setup_load();
        EXPECT_EQ(engineSetup.mouseSleepDelay, 4321);
        if (tree) {
            EXPECT_EQ(read_file("DATA/configs/setup.cfg"), setup_bytes(shipped));
        }
        // No temporary extraction is left behind.
        std::string extractions = tree ? "" : ownfile_private_dir();
        // The name of the extraction folder was taken before this call, because the check that
        // follows needs it once the archive is closed. The close also has to come before dir goes
        // out of scope and removes the files.
        resource_close();
        EXPECT_FALSE(!extractions.empty() && file_exists(extractions));
    }
}

// A link planted at setup.cfg is replaced by the saved file; what it pointed
// at stays as it was.
TEST_F(SetupFileTest, SaveReplacesAPlantedLink)
{
    mkdir("elsewhere", 0755);
    write_file("elsewhere/victim.txt", "victim", 6);
    ASSERT_EQ(symlink("elsewhere/victim.txt", "setup.cfg"), 0);
    engineSetup.scrollFadeTime = 4321;
    EXPECT_EQ(setup_save(), 1);
    struct stat info;
    // lstat looks at the name itself. stat would follow a link and report the regular victim.txt,
    // so it could not tell a replaced link from one that was written through.
    EXPECT_TRUE(lstat("setup.cfg", &info) == 0 && S_ISREG(info.st_mode));
    EXPECT_EQ(read_file("setup.cfg").size(), 52u);
    EXPECT_EQ(read_file("elsewhere/victim.txt"), (std::vector<unsigned char>{'v', 'i', 'c', 't', 'i', 'm'}));
}

// setup.cfg beside data.rs is an issue file: a FIFO there does not hold the
// reader up and a link out of the issue is not followed; either is passed
// over as an unreadable file is, so the issue's own copy counts.
TEST_F(SetupFileTest, ASpecialOrOutsideSetupFileIsPassedOver)
{
    // The expected delay comes back as the exit status of a child, which holds only 8 bits. The
    // values therefore stay below 256: a delay of 1234 would arrive as 210.
    struct Case {
        const char* what;
        void (*plant)();
        int mouseSleepDelay;   // what the load leaves: which file it read
    };
    const Case cases[] = {
        {"FIFO", [] { mkfifo("setup.cfg", 0644); }, 120},
        {"link out of the issue", [] { symlink("../outside.cfg", "setup.cfg"); }, 120},
        {"link to /dev/zero", [] { symlink("/dev/zero", "setup.cfg"); }, 120},
        {"link inside the issue", [] { symlink("mine/setup.cfg", "setup.cfg"); }, 77},
    };
    // Three copies that differ only in the delay, so the number names the file that was read: 120
    // for the archive, 43 for the file outside the issue, 77 for the one in its mine folder. No
    // case expects 43.
    std::vector<int> shipped = kValid, outside = kValid, inside = kValid;
    shipped[3] = 120;
    outside[3] = 43;
    inside[3] = 77;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The issue is one level below top, which puts outside.cfg outside it while the link can
        // still reach it through "..".
        TempDir top;
        std::vector<unsigned char> bytes = setup_bytes(outside);
        write_file("outside.cfg", bytes.data(), bytes.size());
        mkdir("issue", 0755);
        ASSERT_EQ(chdir("issue"), 0);
        write_archive({{"DATA/configs/setup.cfg", setup_bytes(shipped)}});
        mkdir("mine", 0755);
        bytes = setup_bytes(inside);
        write_file("mine/setup.cfg", bytes.data(), bytes.size());
        c.plant();
        // In a child: a load that blocks fails by the alarm instead of hanging.
        int status = support::child_wait_status([] {
            alarm(10);
            // The child drops the inherited trap, so a fatal stop ends it there and is not thrown
            // as an exception through the parent's test code.
            fatal_set_trap(nullptr);
            setup_defaults(&engineSetup);
            setup_load();
            // _exit skips the exit handlers and the stdio flush that the child inherited from the
            // test program.
            _exit(engineSetup.mouseSleepDelay);
        });
        ASSERT_TRUE(WIFEXITED(status)) << "the load did not end (signal " << WTERMSIG(status) << ")";
        EXPECT_EQ(WEXITSTATUS(status), c.mouseSleepDelay);
        // Back to top before the next round, since the TempDir is about to be removed and the
        // process should not stand in a folder inside it.
        ASSERT_EQ(chdir(".."), 0);
    }
}

TEST_F(SetupFileTest, UnwritableSaveIsSilent)
{
    ASSERT_EQ(mkdir("setup.cfg", 0700), 0);  // fopen "wb" fails on a directory
    // The trap is still set, so a fatal stop in the save or in the load would throw and fail the
    // test. The depth stays at the 32 that SetUp put there.
    setup_save();
    setup_load();                            // and nothing can be read either
    EXPECT_EQ(engineSetup.bitsPerPixel, 32);
}

TEST(SetupSummary, LinesFollowTheSettings)
{
    // Each case makes one change to the defaults and looks for one text. With shown false the text
    // must be missing, so those rows use a shorter part of the line, which also catches a line
    // with a different ending.
    struct Case { const char* name; void (*change)(EngineSetup*); const char* text; bool shown; } cases[] = {
        {"defaults", [](EngineSetup*) {}, "\n Engine will use SIMD (CRASH on non IntelP3 !!)", true},
        {"no simd", [](EngineSetup* s) { s->useSimd = 0; }, "\n Engine will use SIMD", false},
        {"quality 2", [](EngineSetup* s) { s->msxQuality = 2; }, "\n Engine MSX Quality: NORMAL", true},
        {"quality 3", [](EngineSetup* s) { s->msxQuality = 3; }, "\n Engine MSX Quality: POOR", true},
        {"soft cursor", [](EngineSetup* s) { s->softCursor = 1; }, "\n Engine will draw own mouse cursor ", true},
        {"no cursor", [](EngineSetup*) {}, "own mouse cursor", false},
        {"no msx", [](EngineSetup* s) { s->useMsx = 0; }, "USE msx", false},
        {"tune", [](EngineSetup* s) { s->startingTune = 7; }, "\n Engine will start witch tune number 7 ", true},
        {"dx", [](EngineSetup* s) { s->directXBlit = 1; }, "\n Engine will try DirectX surfs (win only)", true},
    };
    for (const Case& c : cases) {
        setup_defaults(&engineSetup);
        c.change(&engineSetup);
        testing::internal::CaptureStdout();
        setup_print_summary();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find(c.text) != std::string::npos, c.shown) << c.name;
    }
    // These tests have no fixture, so they put the shared settings back themselves.
    setup_defaults(&engineSetup);
}

// Pins the order and spacing of the whole block. With softCursor and directXBlit at 0, their lines
// are absent altogether and not printed in a negative form.
TEST(SetupSummary, DefaultsPrintExactly)
{
    setup_defaults(&engineSetup);
    testing::internal::CaptureStdout();
    setup_print_summary();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n -------------------------------------------------- "
              "\n Engine will use SIMD (CRASH on non IntelP3 !!)"
              "\n Engine will use MMX "
              "\n Engine will run Fullscreen "
              "\n Engine display will be doublebuffered "
              "\n Engine will use HW surfaces (if avail) "
              "\n Engine MouseSleepDelay will be 2000 ms"
              "\n Engine Scroll/Fade time will be 2000 ms"
              "\n Engine MSX Quality: BEST"
              "\n Engine will start witch tune number 0 "
              "\n Engine will try to switch mode to 32 BPP "
              "\n Engine will USE msx player !"
              "\n -------------------------------------------------- \n");
}

TEST(VideoFlags, FromTheSwitches)
{
    // The bits are SDL's: 0x80000000 full screen, 0x40000000 double buffering, 1 hardware
    // surfaces, which add up to 0xC0000001 in the first row. Full screen needs exactly 1, as the
    // row with 2 gives no flag, while 3 and 5 still count as on for the other two.
    struct Case { int full, dbl, vram; Uint32 flags; } cases[] = {
        {1, 1, 1, 0xC0000001u}, {0, 0, 0, 0}, {2, 0, 0, 0}, {1, 0, 0, 0x80000000u},
        {0, 3, 0, 0x40000000u}, {0, 0, 5, 1},
    };
    for (const Case& c : cases) {
        setup_defaults(&engineSetup);
        engineSetup.fullScreen = c.full;
        engineSetup.doubleBuffered = c.dbl;
        engineSetup.surfacesInVram = c.vram;
        EXPECT_EQ(main_video_mode_flags(), c.flags) << c.full << c.dbl << c.vram;
    }
    setup_defaults(&engineSetup);
}

TEST(PixelFormat, CodeForEveryDepthAndMaskSet)
{
    // Code 0 stands for 32 bit, 1 for 555 and 2 for 565. At 15 and 16 bit the masks decide and not
    // the depth: 15 with the 565 masks still gives 2. A row with a message expects a stop, so its
    // -1 is never compared unless the call returns.
    struct Case { int depth; Uint32 r, g, b; int code; const char* message; } cases[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0, nullptr},
        {32, 0xFF, 0xFF00, 0xFF0000, -1, "32Bit set, but not ARGB format !"},
        {32, 0xF800, 0x7E0, 0x1F, -1, "32Bit set, but not ARGB format !"},
        {16, 0xF800, 0x7E0, 0x1F, 2, nullptr},
        {16, 0x7C00, 0x3E0, 0x1F, 1, nullptr},
        {16, 0xFF0000, 0xFF00, 0xFF, -1, "16Bit set, but not RGB 555, or RGB 565 format !"},
        {16, 0x1F, 0x7E0, 0xF800, -1, "16Bit set, but not RGB 555, or RGB 565 format !"},
        {15, 0x7C00, 0x3E0, 0x1F, 1, nullptr},
        {15, 0xF800, 0x7E0, 0x1F, 2, nullptr},
        {15, 0xFF0000, 0xFF00, 0xFF, -1, "15Bit set, but not RGB 555, or RGB 565 format !"},
        {24, 0xFF0000, 0xFF00, 0xFF, -1, "Unsupported video format !"},
        {8, 0, 0, 0, -1, "Unsupported video format !"},
    };
    fatal_set_trap(throwing_trap);
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(main_pixel_format_code(c.depth, c.r, c.g, c.b), c.code) << c.depth;
            // Reached only when the call came back, which is right only for rows without a
            // message.
            EXPECT_EQ(c.message, nullptr) << c.depth;
        } catch (const FatalStop& stop) {
            ASSERT_NE(c.message, nullptr) << c.depth;
            EXPECT_EQ(message_of(stop.what()), c.message);
            EXPECT_EQ(std::string(stop.what()).rfind("\a\n PROGRAM: -- ERROR: at main ", 0), 0u);
        }
    }
    fatal_set_trap(nullptr);
}

}  // namespace
