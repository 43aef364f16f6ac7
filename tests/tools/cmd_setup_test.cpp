// magtool setup: "field = value" text to setup.cfg and back, refusing
// exactly what the reader's own start-up check refuses.
#include "support/maker_fixture.h"
#include "support/fatal.h"

#include "app/main.h"
#include "fsys/mx_fsys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace makers;

namespace {

// The order here is the order of the ints in setup.cfg: setup_text pairs name i with value i, and
// the tests compare whole lists with file_ints. Moving a name without moving the values in every
// list below makes the tests check the wrong fields.
const char* kFields[] = {"useSimd", "useMmx", "fullScreen", "mouseSleepDelay", "scrollFadeTime",
                         "doubleBuffered", "softCursor", "msxQuality", "useMsx", "startingTune",
                         "surfacesInVram", "directXBlit", "bitsPerPixel"};

// Writes one line per value, so a first value of 0 gives "useSimd = 0". The index goes straight
// into kFields, so values may hold at most thirteen entries.
std::string setup_text(const std::vector<int>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); i++)
        text += std::string(kFields[i]) + " = " + std::to_string(values[i]) + "\n";
    return text;
}

// What the reader makes of setup.cfg in the working directory: "" when it
// starts, else the stop's text.
std::string reader_verdict(EngineSetup* loaded)
{
    support::write_file("data.rs", "");
    resource_open();
    // The defaults go in before the load, so a short setup.cfg is read over known values and
    // nothing of an earlier verdict stays in the global engineSetup.
    setup_defaults(&engineSetup);
    std::string stop = support::trapped_fatal_text([] { setup_load(); });
    *loaded = engineSetup;
    resource_close();
    // The caller's copy is already taken, so the global goes back to its defaults; a refused value
    // must not reach the next case.
    setup_defaults(&engineSetup);
    return stop;
}

TEST(MagtoolSetup, TextToBinaryToTextIsTheSameText)
{
    MakerDir dir;
    // Values such as 500, 750 and 16 stand away from the defaults 2000, 2000 and 32, so a field
    // lost on the way would show. The -77 checks that a sign survives both directions.
    const std::vector<int> values = {0, 1, 0, 500, 750, 0, 1, 3, 0, -77, 0, 1, 16};
    std::string text = setup_text(values);
    support::write_file("setup.txt", text);
    support::ToolRun encode = magtool_run("setup setup.txt setup.cfg");
    ASSERT_EQ(encode.status, 0) << encode.err;
    EXPECT_EQ(file_ints("setup.cfg"), values);
    // Thirteen ints of 4 bytes make 52, which leaves no room for a header or padding.
    EXPECT_EQ(support::read_bytes("setup.cfg").size(), 52u);
    support::ToolRun decode = magtool_run("setup setup.cfg");
    ASSERT_EQ(decode.status, 0) << decode.err;
    EXPECT_EQ(decode.out, text);

    EngineSetup loaded;
    ASSERT_EQ(reader_verdict(&loaded), "");
    EXPECT_EQ(loaded.mouseSleepDelay, 500);
    EXPECT_EQ(loaded.startingTune, -77);
    EXPECT_EQ(loaded.bitsPerPixel, 16);
}

TEST(MagtoolSetup, UnnamedFieldsKeepTheReadersDefaults)
{
    MakerDir dir;
    support::write_file("s.txt", "# windowed\nfullScreen = 0\nscrollFadeTime = 0x100\n");
    ASSERT_EQ(magtool_run("setup s.txt s.cfg").status, 0);
    // Only the third and fifth numbers come from the text: 0, and 0x100 read as hexadecimal 256.
    // The other eleven are the defaults.
    EXPECT_EQ(file_ints("s.cfg"), (std::vector<int>{1, 1, 0, 2000, 256, 1, 0, 1, 1, 0, 1, 0, 32}));
}

TEST(MagtoolSetup, RefusesWhatTheReaderRefuses)
{
    const struct { const char* field; int value; bool accepted; } cases[] = {
        {"useSimd", 1, true},           {"useSimd", 2, false},         {"useMmx", -1, false},
        {"fullScreen", 0, true},        {"mouseSleepDelay", 1, true},  {"mouseSleepDelay", 0, false},
        {"mouseSleepDelay", 10000, true}, {"scrollFadeTime", 10001, false}, {"doubleBuffered", 3, false},
        {"softCursor", 1, true},        {"msxQuality", 0, false},      {"msxQuality", 3, true},
        {"msxQuality", 4, false},       {"useMsx", 0, true},           {"startingTune", 123456, true},
        {"surfacesInVram", 5, false},   {"directXBlit", 1, true},      {"bitsPerPixel", 15, true},
        {"bitsPerPixel", 24, false},    {"bitsPerPixel", 17, false},   {"bitsPerPixel", 0, false},
    };
    MakerDir dir;
    for (const auto& c : cases) {
        std::string line = std::string(c.field) + " = " + std::to_string(c.value);
        support::write_file("s.txt", "# one value\n" + line + "\n");
        support::ToolRun encode = magtool_run("setup s.txt s.cfg");
        EXPECT_EQ(encode.status, c.accepted ? 0 : 1) << line << "\n" << encode.err;
        if (!c.accepted) {
            EXPECT_NE(encode.err.find("s.txt:2: " + line + ": the reader accepts "), std::string::npos) << encode.err;
            EXPECT_FALSE(support::file_exists("s.cfg")) << line;
        }
        // The reader's own verdict on the same value, stored as it stands.
        std::vector<int> values = {1, 1, 1, 2000, 2000, 1, 0, 1, 1, 0, 1, 0, 32};
        // One field of an otherwise accepted list is replaced, so the reader's stop can only be
        // about that field.
        for (int i = 0; i < 13; i++)
            if (kFields[i] == std::string(c.field))
                values[i] = c.value;
        support::write_file("setup.cfg", ints_bytes(values));
        EngineSetup loaded;
        std::string stop = reader_verdict(&loaded);
        EXPECT_EQ(stop.empty(), c.accepted) << line << ": " << stop;
        // Decoding a refused file still prints its text and only the status tells the refusal, so
        // the line is looked for in both outcomes.
        support::ToolRun decode = magtool_run("setup setup.cfg");
        EXPECT_EQ(decode.status, c.accepted ? 0 : 1) << line;
        EXPECT_NE(decode.out.find(line + "\n"), std::string::npos) << decode.out;
        // An accepted case leaves s.cfg behind; without this the next refused case would find it
        // and fail.
        unlink("s.cfg");
    }
}

TEST(MagtoolSetup, AShortFileReadsOverTheDefaults)
{
    MakerDir dir;
    // Ten bytes: useSimd, useMmx and the low half of fullScreen.
    support::write_file("short.cfg", ints_bytes({0, 0}) + std::string("\x00\x00", 2));
    // Two whole ints and two more bytes are 10 bytes. On a little-endian machine those last two
    // are the low half of fullScreen, where a small value such as 1 lives, so it reads as 0 while
    // every later field keeps its default.
    support::ToolRun run = magtool_run("setup short.cfg");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, setup_text({0, 0, 0, 2000, 2000, 1, 0, 1, 1, 0, 1, 0, 32}));
}

TEST(MagtoolSetup, BadLinesAreNamed)
{
    // Field names are matched with their case, a repeated name reports the line that set it first,
    // and 4294967296 is 2 to the 32nd, one more than 32 bits can hold.
    const struct { const char* text; const char* message; } cases[] = {
        {"player = 0\n", "s.txt:1: unknown field \"player\""},
        {"fullscreen = 0\n", "s.txt:1: unknown field \"fullscreen\""},
        {"useMsx = 1\nuseMsx = 0\n", "s.txt:2: useMsx already set on line 1"},
        {"useMsx = on\n", "s.txt:1: useMsx = on: not a number"},
        {"startingTune = 4294967296\n", "s.txt:1: startingTune = 4294967296: not a number"},
        {"useMsx 1\n", "s.txt:1: expected \"name = value\""},
    };
    MakerDir dir;
    for (const auto& c : cases) {
        support::write_file("s.txt", c.text);
        support::ToolRun run = magtool_run("setup s.txt s.cfg");
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.text << "\n" << run.err;
        EXPECT_FALSE(support::file_exists("s.cfg"));
    }
}

}  // namespace
