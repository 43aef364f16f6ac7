// magtool keys: "slot = key" text to keydefs.cfg and back, with the codes
// the reader matches (PC set-1 scan codes of X key names).
#include "support/maker_fixture.h"

#include "shell/magazine_names.h"
#include "tools/magtool/keynames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace makers;

namespace {

// The text of 24 slots, in slot order, from a key per slot.
std::string keys_text(const std::vector<std::string>& keys)
{
    // keys must hold at least SLOT_COUNT names, as it is indexed without a check.
    std::string text;
    for (int s = 0; s < SLOT_COUNT; s++)
        text += std::string(kKeySlotNames[s].name) + " = " + keys[s] + "\n";
    return text;
}

TEST(MagtoolKeys, TextToBinaryToTextIsTheSameText)
{
    MakerDir dir;
    // These are the spellings that decoding prints, which is why the text can come back unchanged;
    // an alias such as KP_Home would return under another name. Codes without a name, 200 and -7,
    // travel in the scancode: form.
    const std::vector<std::string> keys = {
        "Escape", "Return", "none",  "Up",  "Page_Down", "Down", "Page_Up", "Tab",
        "grave",  "Home",   "End",   "t",   "F2",        "F1",   "F3",      "BackSpace",
        "Left",   "KP_5",   "F12",   "space", "scancode:200", "slash", "Super_L", "scancode:-7"};
    const std::vector<int> codes = {1,  28, 0,  72, 81, 80, 73, 15, 41, 71, 79,  20,
                                    60, 59, 61, 14, 75, 76, 88, 57, 200, 53, 91, -7};
    std::string text = keys_text(keys);
    support::write_file("keys.txt", text);
    support::ToolRun encode = magtool_run("keys keys.txt keydefs.cfg");
    ASSERT_EQ(encode.status, 0) << encode.err;
    EXPECT_EQ(file_ints("keydefs.cfg"), codes);
    // 24 slots of 4 bytes each.
    EXPECT_EQ(support::read_bytes("keydefs.cfg").size(), 96u);

    support::ToolRun decode = magtool_run("keys keydefs.cfg");
    ASSERT_EQ(decode.status, 0) << decode.err;
    // Without a second file the text goes to standard output; with one, the same text goes to the
    // file.
    EXPECT_EQ(decode.out, text);
    ASSERT_EQ(magtool_run("keys keydefs.cfg back.txt").status, 0);
    EXPECT_EQ(support::read_text("back.txt"), text);
}

TEST(MagtoolKeys, KeyNamesGiveTheirScanCodes)
{
    // Several names can mean one key: exclam shares 2 with the digit 1, KP_Home shares 71 with
    // KP_7, and KP_Enter gives the code of Return. Case does not matter, and scancode: also takes
    // hex, so 0x50 is 80.
    const struct { const char* key; int code; } cases[] = {
        {"Escape", 1},       {"escape", 1},       {"1", 2},            {"exclam", 2},
        {"0", 11},           {"minus", 12},       {"equal", 13},       {"q", 16},
        {"Q", 16},           {"bracketright", 27}, {"Control_L", 29},  {"a", 30},
        {"apostrophe", 40},  {"backslash", 43},   {"z", 44},           {"slash", 53},
        {"KP_Multiply", 55}, {"Caps_Lock", 58},   {"F10", 68},         {"Num_Lock", 69},
        {"KP_7", 71},        {"KP_Home", 71},     {"KP_Subtract", 74}, {"KP_Decimal", 83},
        {"less", 86},        {"F11", 87},         {"KP_Enter", 28},    {"Control_R", 29},
        {"Alt_R", 56},       {"Prior", 73},       {"Next", 81},        {"Insert", 82},
        {"Delete", 83},      {"Menu", 93},        {"scancode:0x50", 80}, {"scancode:0", 0},
    };
    MakerDir dir;
    for (const auto& c : cases) {
        // Only one slot is named. The others need no line and must be stored as 0, which keeps the
        // file at 24 numbers.
        support::write_file("k.txt", std::string("back = ") + c.key + "\n");
        support::ToolRun run = magtool_run("keys k.txt k.cfg");
        ASSERT_EQ(run.status, 0) << c.key << ": " << run.err;
        std::vector<int> stored = file_ints("k.cfg");
        ASSERT_EQ(stored.size(), 24u);
        EXPECT_EQ(stored[SLOT_BACK], c.code) << c.key;
        // With the tested slot cleared, one comparison against zeros covers all the others.
        stored[SLOT_BACK] = 0;
        EXPECT_EQ(stored, std::vector<int>(24, 0)) << c.key << ": other slots stay unbound";
    }
}

TEST(MagtoolKeys, CodesReadBackAsTheirMainKey)
{
    // The opposite direction, where a shared code must settle on one name: 28 reads as Return
    // although KP_Enter gives it too, and 55 as Print although KP_Multiply does. 84 and 256 have
    // no name and fall back to the number.
    const struct { int code; const char* text; } cases[] = {
        {0, "none"},   {1, "Escape"}, {28, "Return"}, {72, "Up"},     {71, "Home"}, {30, "a"},
        {55, "Print"}, {83, "Delete"}, {86, "less"}, {84, "scancode:84"}, {256, "scancode:256"},
    };
    MakerDir dir;
    for (const auto& c : cases) {
        support::write_file("k.cfg", ints_bytes({c.code}));
        support::ToolRun run = magtool_run("keys k.cfg");
        ASSERT_EQ(run.status, 0) << run.err;
        // The file holds a single number, which belongs to the first slot, quit, so only the first
        // line of the output is compared.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), std::string("quit = ") + c.text) << c.code;
    }
}

TEST(MagtoolKeys, AShortFileLeavesTheRestUnbound)
{
    MakerDir dir;
    std::vector<int> ten = {1, 28, 57, 72, 81, 80, 73, 15, 41, 71};
    // Ten numbers and half of an eleventh, 42 bytes in all. The two spare bytes are the low half
    // of 79, the code of End, so reading them would show as a wrong eleventh slot. Their length is
    // passed explicitly because the second one is zero and would end a C string.
    support::write_file("short.cfg", ints_bytes(ten) + std::string("\x4f\x00", 2));
    support::ToolRun run = magtool_run("keys short.cfg");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> keys = {"Escape", "Return", "space", "Up", "Page_Down", "Down", "Page_Up", "Tab",
                                     "grave", "Home"};
    keys.resize(24, "none");
    EXPECT_EQ(run.out, keys_text(keys));
}

TEST(MagtoolKeys, BadLinesAreNamedAndNothingIsWritten)
{
    const struct { const char* text; const char* message; } cases[] = {
        {"quit = Escape\nleave = q\n", "k.txt:2: unknown slot \"leave\""},
        {"quit = Escape\n\n# again\nquit = q\n", "k.txt:4: slot quit already set on line 1"},
        {"help = F13\n", "k.txt:1: unknown key \"F13\""},
        {"help = scancode:x\n", "k.txt:1: unknown key \"scancode:x\""},
        {"help F1\n", "k.txt:1: expected \"name = value\""},
        {"help =\n", "k.txt:1: expected \"name = value\""},
    };
    MakerDir dir;
    for (const auto& c : cases) {
        support::write_file("k.txt", c.text);
        support::ToolRun run = magtool_run("keys k.txt k.cfg");
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.text << "\n" << run.err;
        // The output name is the same in each case and no run may create it, so a file left by any
        // of them would be noticed here.
        EXPECT_FALSE(support::file_exists("k.cfg")) << c.text;
    }
}

TEST(MagtoolKeys, CommentsAndBlanksAreIgnored)
{
    MakerDir dir;
    // Mixes Windows line ends, padding, a comment after a value and an equals sign without spaces.
    support::write_file("k.txt", "# bindings\r\n\r\n   help   =   F1   # the help article\r\nquit=Escape\n");
    ASSERT_EQ(magtool_run("keys k.txt k.cfg").status, 0);
    std::vector<int> expected(24, 0);
    expected[SLOT_HELP] = 59;
    expected[SLOT_QUIT] = 1;
    EXPECT_EQ(file_ints("k.cfg"), expected);
}

TEST(MagtoolKeys, TheBinarySideIsTheCfgFile)
{
    MakerDir dir;
    support::write_file("a.cfg", ints_bytes({1}));
    support::write_file("a.txt", "quit = Escape\n");
    // Exactly one side must be a .cfg file, since that name decides the direction: two of them,
    // none, or a text file without an output are usage errors. Both inputs exist, so status 2
    // cannot come from a missing file.
    for (const char* args : {"keys", "keys a.cfg b.cfg", "keys a.txt", "keys a.txt b.txt", "keys a.cfg b c"})
        EXPECT_EQ(magtool_run(args).status, 2) << args;
    EXPECT_EQ(magtool_run("keys missing.cfg").status, 1);
    EXPECT_EQ(magtool_run("keys A.CFG").status, 1) << "no such file, but read as binary";
}

}  // namespace

namespace {

// Every key name the reference lists binds a key and reads back as a name
// of the same scan code: each name by the table's own calls, then all of
// them through the command, one file of 24 slots a run.
TEST(MagtoolKeys, EveryListedKeyNameRoundTrips)
{
    MakerDir dir;
    // The names are taken from the help text itself, so a name documented there but absent from
    // the table fails the test.
    std::string files = magtool_run("help files").out;
    size_t from = files.find("name the same keys): ");
    ASSERT_NE(from, std::string::npos);
    // 21 is the length of the marker searched for above. The list runs from there to the first
    // full stop at a line end, and its line breaks are turned into spaces for the split below.
    std::string list = files.substr(from + 21, files.find(".\n", from) - from - 21);
    for (char& c : list)
        if (c == '\n')
            c = ' ';
    std::vector<std::string> names;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(' ', at);
        if (end == std::string::npos)
            end = list.size();
        names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    // Guards against a change in the help's wording that would leave a short list and let the
    // loops pass with little checked.
    ASSERT_GT(names.size(), 90u);
    std::vector<int> codes;
    for (const std::string& name : names) {
        int code = keyname_scancode(name);
        EXPECT_GT(code, 0) << name;
        const char* back = keyname_of_scancode(code);
        ASSERT_NE(back, nullptr) << name;
        // Codes are compared and not names, because an alias reads back as the main name of its
        // key.
        EXPECT_EQ(keyname_scancode(back), code) << name << " reads back as " << back;
        codes.push_back(code);
    }
    // Names are bound to slots in batches of SLOT_COUNT, and the last batch may be shorter. With
    // 24 slots, 91 names would take four runs, the last with 19.
    for (size_t first = 0; first < names.size(); first += SLOT_COUNT) {
        size_t count = std::min(names.size() - first, (size_t)SLOT_COUNT);
        std::string text;
        for (size_t s = 0; s < count; s++)
            text += std::string(kKeySlotNames[s].name) + " = " + names[first + s] + "\n";
        support::write_file("k.txt", text);
        ASSERT_EQ(magtool_run("keys k.txt k.cfg").status, 0) << text;
        std::vector<int> stored = file_ints("k.cfg");
        // Drops the zeros of slots that a short last batch left unbound.
        stored.resize(count);
        EXPECT_EQ(stored, std::vector<int>(codes.begin() + first, codes.begin() + first + count)) << text;
        // Overwrites k.txt with the decoded text, which is then encoded again. All 24 slots are
        // compared, so unbound ones must survive as "none" too.
        support::ToolRun back = magtool_run("keys k.cfg k.txt");
        ASSERT_EQ(back.status, 0) << back.err;
        ASSERT_EQ(magtool_run("keys k.txt again.cfg").status, 0) << support::read_text("k.txt");
        EXPECT_EQ(file_ints("again.cfg"), file_ints("k.cfg")) << support::read_text("k.txt");
    }
}

}  // namespace
