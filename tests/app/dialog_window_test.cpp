// The launcher and the setup dialog in a real window: the reader
// (build/orvane) on a small issue under Xvfb, driven with xdotool as a
// person would, the windows read back with xdotool and ImageMagick.
#include "support/dialog_text.h"
#include "support/small_issue.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace small_issue;

namespace {

// The value is red, green, blue from the top byte down. Stored little-endian it gives the blue,
// green, red, zero order of a BMP palette entry, so screenshot pixels can be compared with it
// directly.
const uint32_t kPicture = 0x3366CC;

using support::Image;
using support::pause_ms;
using support::read_image;
using support::run;

// Lays the fields out as setup.cfg holds them, one 32-bit value after another with no header. The
// tests use it both to write the file and to state what it should contain afterwards.
std::vector<unsigned char> setup_bytes(const std::vector<int>& fields)
{
    std::vector<unsigned char> out;
    for (int v : fields)
        put32(out, (uint32_t)v);
    return out;
}

// A solid 8-bit BMP: the launcher's picture.
void write_picture(const std::string& name, int w, int h, uint32_t colour)
{
    std::vector<unsigned char> out = {'B', 'M'};
    // BMP rows are padded to a multiple of four bytes: a width of 301 would take 304, while 300
    // needs no padding. The pixels start after the 14-byte file header, the 40-byte info header
    // and two palette entries of 4 bytes, at 62.
    int rowBytes = (w + 3) & ~3, offset = 14 + 40 + 8;
    put32(out, (uint32_t)(offset + rowBytes * h));
    put32(out, 0);
    put32(out, (uint32_t)offset);
    // 0x00080001 packs two 16-bit fields, one plane in the low half and 8 bits per pixel in the
    // high half. The 2 is the number of palette entries, which has to agree with the 8 bytes
    // counted in the offset.
    for (uint32_t v : {40u, (uint32_t)w, (uint32_t)h, 0x00080001u, 0u, 0u, 0u, 0u, 2u, 0u})
        put32(out, v);
    put32(out, 0);
    put32(out, colour);
    // Each pixel is palette index 1, the given colour; index 0 is black and unused.
    out.insert(out.end(), (size_t)rowBytes * h, 1);
    write_file(name, out.data(), out.size());
}

class LauncherWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A machine without these tools skips the tests instead of failing them. The directory is
        // created only after this point, so dir_ is still null in TearDown after a skip, and
        // deleting null does nothing.
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) ||
            access("/usr/bin/import", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        dir_ = new TempDir;
        write_small_issue();
        write_picture("launcher.bmp", 300, 280, kPicture);
    }
    void TearDown() override
    {
        // The reader works on the files in the directory, so it is stopped before the directory
        // goes.
        reader_.stop();
        delete dir_;
    }

    void write_setup(const std::vector<int>& fields)
    {
        std::vector<unsigned char> bytes = setup_bytes(fields);
        write_file("setup.cfg", bytes.data(), bytes.size());
    }

    void start_reader()
    {
        // libX11 keeps a few strings for good when a display closes; that is
        // not the reader's leak.
        write_text("x11.supp", "leak:libX11.so\n");
        std::string leaks = "suppressions=" + dir_->path() + "/x11.supp:print_suppressions=0";
        reader_.start([&] {
            // A driver name inherited from the environment, such as dummy, would keep SDL from
            // opening a real X window.
            unsetenv("SDL_VIDEODRIVER");
            setenv("LSAN_OPTIONS", leaks.c_str(), 1);
        });
    }

    std::string x(const std::string& command) { return reader_.x(command); }

    // The id of the visible window with this exact name, once it is drawn.
    std::string wait_window(const std::string& pattern)
    {
        // Looks up to 400 times at intervals of 50 ms, so it gives up after at least 20 seconds
        // with an empty string, which callers have to check. The 300 ms after a hit give the
        // window time to be drawn.
        for (int i = 0; i < 400; i++) {
            std::string id = x("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null | head -n1");
            if (!id.empty()) {
                pause_ms(300);
                return id;
            }
            pause_ms(50);
        }
        return "";
    }

    // The line keeps xdotool's two leading spaces, which the expected strings repeat.
    std::string geometry(const std::string& window)
    {
        return x("xdotool getwindowgeometry " + window + " | grep Geometry");
    }

    // Positions count from the window's own top-left corner in real pixels, so callers multiply
    // them themselves when the dialog is shown enlarged.
    void click(const std::string& window, int px, int py)
    {
        x("xdotool mousemove --window " + window + " " + std::to_string(px) + " " +
          std::to_string(py) + " click 1");
        pause_ms(150);
    }

    void press(const std::string& window, const std::string& key)
    {
        // Under X's default focus, keys go to the window below the pointer, so the pointer is
        // moved into this one first.
        x("xdotool mousemove --window " + window + " 150 20");
        x("xdotool keydown " + key);
        pause_ms(100);
        x("xdotool keyup " + key + " 2>/dev/null");  // the reader may be gone
    }

    // The exit status as the shell reports it, or -1 after the time-out.
    int wait_for_end(int ms) { return reader_.wait_for_end(ms); }

    std::string reader_output() { return reader_.output(); }

    TempDir* dir_ = nullptr;
    support::XReader reader_;
};

// xdotool takes the name as a regular expression; the anchors keep a window with a longer title
// from matching.
const char kLauncher[] = "^Orvane #5$";
const char kSetup[] = "^Engine setup:$";
const char* const kReader = support::kReaderTitle;

// simd mmx full mouse fade dbl soft quality msx tune vram dx bpp
const std::vector<int> kWindowed = {1, 1, 0, 2000, 1000, 1, 0, 1, 0, 0, 1, 0, 32};
// Differs from kWindowed only at index 2, the full-screen flag. The tests also rely on index 12
// being the colour depth.
const std::vector<int> kFullScreen = {1, 1, 1, 2000, 1000, 1, 0, 1, 0, 0, 1, 0, 32};

TEST_F(LauncherWindow, ShowsPictureAndTwoButtonsAndStartOpensTheMagazine)
{
    write_setup(kWindowed);
    start_reader();
    std::string launcher = wait_window(kLauncher);
    ASSERT_FALSE(launcher.empty()) << "no launcher on " << reader_.display << ": " << reader_output();
    EXPECT_EQ(geometry(launcher), "  Geometry: 300x280");
    x("import -window " + launcher + " launcher.png");
    Image shot = read_image("launcher.png");
    ASSERT_EQ(shot.width, 300);
    ASSERT_EQ(shot.height, 280);
    // Everything is the picture but the two buttons, 275 × 25 each.
    int wrong = 0;
    for (int y = 0; y < 280; y++)
        for (int px = 0; px < 300; px++) {
            bool onButton = px >= 10 && px < 285 && ((y >= 200 && y < 225) || (y >= 227 && y < 252));
            // Counts errors of both kinds: picture colour inside a button, and any other colour
            // outside one. Button areas are 10 to 284 across and 200 to 224 or 227 to 251 down.
            if ((shot.at(px, y) == kPicture) == onButton)
                wrong++;
        }
    EXPECT_EQ(wrong, 0);

    // The middle of the lower button, at (147, 239).
    click(launcher, 10 + 137, 227 + 12);
    std::string reader = wait_window(kReader);
    ASSERT_FALSE(reader.empty()) << "START did not open the magazine: " << reader_output();
    EXPECT_EQ(geometry(reader), "  Geometry: 640x480");
    EXPECT_TRUE(x("xdotool search --onlyvisible --name '" + std::string(kLauncher) + "'").empty());
    EXPECT_NE(reader_output().find("switch mode to 32 BPP"), std::string::npos) << reader_output();
}

TEST_F(LauncherWindow, SetupSavesWhatWasChosenAndOkStartsAt16Bits)
{
    write_setup(kFullScreen);
    start_reader();
    std::string launcher = wait_window(kLauncher);
    ASSERT_FALSE(launcher.empty()) << "no launcher on " << reader_.display << ": " << reader_output();
    click(launcher, 10 + 137, 200 + 12);
    std::string setup = wait_window(kSetup);
    ASSERT_FALSE(setup.empty()) << "Setup did not open the setup dialog";
    EXPECT_EQ(geometry(setup), "  Geometry: 270x369");
    // Dialog units times 1.5 give the control's corner, 12 and 84 becoming 18 and 126; the added
    // 20 and 7 move the click inside it. The box starts checked, so this click turns full screen
    // off.
    click(setup, 18 + 20, 126 + 7);    // "FullScreen" (12, 84 dialog units)
    click(setup, 171 + 20, 225 + 7);   // "16" (114, 150)
    click(setup, 81 + 30, 18 + 10);    // "Save" (54, 12)
    // Saved beside data.rs: the short note on the foot's first line, the
    // second line empty.
    pause_ms(300);
    x("import -window " + setup + " saved.png");
    Image shot = read_image("saved.png");
    EXPECT_EQ(support::find_dialog_text(shot, "Saved."), std::make_pair(18, 324));
    int secondLine = 0;
    // Rows 340 to 355 are the second line; a single pixel that is not background there means more
    // text than the short note.
    for (int y = 340; y < 356; y++)
        for (int px = 0; px < 270; px++)
            secondLine += shot.at(px, y) != 0xC0C0C0u;
    EXPECT_EQ(secondLine, 0) << "more than \"Saved.\"";
    click(setup, 18 + 30, 18 + 10);    // "OK" (12, 12)
    std::string reader = wait_window(kReader);
    ASSERT_FALSE(reader.empty()) << "OK did not open the magazine: " << reader_output();
    EXPECT_EQ(geometry(reader), "  Geometry: 640x480");
    // Only the two changed fields differ from the file written at the start. Comparing the whole
    // file also shows that the other eleven were saved unaltered.
    std::vector<int> saved = kFullScreen;
    saved[2] = 0;
    saved[12] = 16;
    EXPECT_EQ(read_file("setup.cfg"), setup_bytes(saved));
    std::string out = reader_output();
    EXPECT_NE(out.find("switch mode to 16 BPP"), std::string::npos) << out;
    EXPECT_EQ(out.find("Fullscreen"), std::string::npos) << out;
}

TEST_F(LauncherWindow, EscapeEndsWithStatus666AsTheShellSeesIt)
{
    write_setup(kWindowed);
    start_reader();
    std::string launcher = wait_window(kLauncher);
    ASSERT_FALSE(launcher.empty()) << "no launcher on " << reader_.display << ": " << reader_output();
    press(launcher, "Escape");
    // The shell sees only the low eight bits of an exit status: 666 - 2 × 256 = 154.
    EXPECT_EQ(wait_for_end(10000), 154);
    EXPECT_EQ(read_file("setup.cfg"), setup_bytes(kWindowed));
}

TEST_F(LauncherWindow, TheFullScreenMagazineOpensAfterTheLauncher)
{
    write_setup(kFullScreen);
    start_reader();
    std::string launcher = wait_window(kLauncher);
    ASSERT_FALSE(launcher.empty()) << "no launcher on " << reader_.display << ": " << reader_output();
    // Return has the same effect as a click on START, without the mouse.
    press(launcher, "Return");
    std::string reader = wait_window(kReader);
    ASSERT_FALSE(reader.empty()) << "Return did not open the magazine: " << reader_output();
    EXPECT_NE(reader_output().find("Engine will run Fullscreen"), std::string::npos);
    // The whole screen is the magazine's, its 640 × 480 picture in the middle.
    pause_ms(700);
    // The root window is captured, not the reader's, because the claim is about the whole screen.
    // Its middle, (512, 384), lies within the centred picture, which spans 192 to 831 across.
    x("import -window root screen.png");
    Image screen = read_image("screen.png");
    ASSERT_EQ(screen.width, 1024);
    EXPECT_NE(screen.at(512, 384), 0u) << "nothing drawn";
}

// How many pixels of the large shot are not the small one enlarged.
int differences_from_enlarged(const Image& small, const Image& large, int scale)
{
    // A wrong size gives -1, which also fails a comparison with 0, and keeps the loop from reading
    // outside the small image.
    if (large.width != small.width * scale || large.height != small.height * scale)
        return -1;
    int wrong = 0;
    // Whole-number division maps each block of the large shot to one small pixel: at scale 4, (7,
    // 5) is compared with (1, 1).
    for (int y = 0; y < large.height; y++)
        for (int px = 0; px < large.width; px++)
            wrong += large.at(px, y) != small.at(px / scale, y / scale);
    return wrong;
}

// Three runs of the reader: the first takes reference shots at scale 1, the second compares the
// enlarged dialogs with them and goes on through Setup and OK, and the third uses START. Each is
// stopped before the next begins.
TEST_F(LauncherWindow, OnA4KScreenTheDialogsAreShownAtTheMagazinesScale)
{
    // Has to be set before start_reader(), like the arguments below.
    reader_.screen = "3840x2160x24";
    write_setup(kWindowed);
    // The pictures at scale 1 (--scale 1) first.
    reader_.arguments = "--scale 1";
    start_reader();
    std::string launcher = wait_window(kLauncher);
    ASSERT_FALSE(launcher.empty()) << "no launcher on " << reader_.display << ": " << reader_output();
    EXPECT_EQ(geometry(launcher), "  Geometry: 300x280");
    x("import -window " + launcher + " launcher1.png");
    click(launcher, 10 + 137, 200 + 12);
    std::string setup = wait_window(kSetup);
    ASSERT_FALSE(setup.empty()) << "Setup did not open the setup dialog";
    x("import -window " + setup + " setup1.png");
    press(setup, "Escape");
    EXPECT_EQ(wait_for_end(10000), 154);
    reader_.stop();

    // Then as the reader chooses on 3840 × 2160: scale 4, as the page.
    reader_.arguments = "";
    start_reader();
    launcher = wait_window(kLauncher);
    ASSERT_FALSE(launcher.empty()) << "no launcher on " << reader_.display << ": " << reader_output();
    // 4 × 300 by 4 × 280. At 4 the 640 × 480 page takes 2560 × 1920 and fits the screen; at 5 its
    // height of 2400 would exceed 2160.
    EXPECT_EQ(geometry(launcher), "  Geometry: 1200x1120");
    x("import -window " + launcher + " launcher4.png");
    EXPECT_EQ(differences_from_enlarged(read_image("launcher1.png"), read_image("launcher4.png"), 4), 0);
    // Sent to (588, 848) in real pixels, so the setup dialog opens only if the reader converts the
    // mouse position back to dialog coordinates.
    click(launcher, 4 * (10 + 137), 4 * (200 + 12));   // Setup
    setup = wait_window(kSetup);
    ASSERT_FALSE(setup.empty()) << "a click on the scaled Setup did not open the setup dialog";
    // The expected size comes from the first shot, so a change in the dialog's layout needs no
    // change here.
    Image setup1 = read_image("setup1.png");
    EXPECT_EQ(geometry(setup), "  Geometry: " + std::to_string(4 * setup1.width) + "x" +
                                   std::to_string(4 * setup1.height));
    x("import -window " + setup + " setup4.png");
    EXPECT_EQ(differences_from_enlarged(setup1, read_image("setup4.png"), 4), 0);
    click(setup, 4 * (18 + 30), 4 * (18 + 10));          // OK
    std::string reader = wait_window(kReader);
    ASSERT_FALSE(reader.empty()) << "a click on the scaled OK did not open the magazine: " << reader_output();
    EXPECT_EQ(geometry(reader), "  Geometry: 2560x1920");
    reader_.stop();

    // START, clicked where it is drawn at scale 4.
    start_reader();
    launcher = wait_window(kLauncher);
    ASSERT_FALSE(launcher.empty()) << "no launcher on " << reader_.display << ": " << reader_output();
    click(launcher, 4 * (10 + 137), 4 * (227 + 12));
    reader = wait_window(kReader);
    ASSERT_FALSE(reader.empty()) << "a click on the scaled START did not open the magazine: " << reader_output();
    EXPECT_EQ(geometry(reader), "  Geometry: 2560x1920");
}

}  // namespace
