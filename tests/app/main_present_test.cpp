// Presentation: the frame at 32, 16 and 15 bits against a per-pixel
// reference, clipping, the software cursor, cursor hiding.
#include "app/main.h"

#include "platform/sdl.h"
#include "support/sdl_restore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int flips = 0;
// What the next lock returns when negative; at 0 or above the real SDL_LockSurface is called.
int lockResult = 0;
std::vector<int> showCursorCalls;
decltype(&SDL_Flip) realFlip;
decltype(&SDL_LockSurface) realLock;

// Counts each flip but passes on only those of the real video surface. The tests also present to
// plain surfaces made with SDL_CreateRGBSurface, for which it simply reports success.
int counting_flip(SDL_Surface* s)
{
    flips++;
    return s == sdl().SDL_GetVideoSurface() ? realFlip(s) : 0;
}

// The dummy driver allocates a 15-bit screen with one byte per pixel (its
// buffer is width × height × (15 / 8)); a 15-bit screen of our own stands in.
SDL_Surface* screen15;

int failing_lock(SDL_Surface* s)
{
    if (lockResult < 0)
        return lockResult;
    return realLock(s);
}

// Stands in for SDL_ShowCursor and keeps the order of the calls, so a test can see both which ones
// were made and which were left out.
int recording_show_cursor(int toggle)
{
    showCursorCalls.push_back(toggle);
    return 0;
}

class PresentTest : public ::testing::Test {
protected:
    support::SdlRestore sdlAsFound_;
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Saved only once. Were the table to hold the wrappers already, saving them as the real
        // functions would make each wrapper call itself without end.
        if (!realFlip) {
            realFlip = sdl().SDL_Flip;
            realLock = sdl().SDL_LockSurface;
        }
        sdl().SDL_Flip = counting_flip;
        sdl().SDL_LockSurface = failing_lock;
        sdl().SDL_ShowCursor = recording_show_cursor;
        // SDL is started by the first test and left running, so later tests find video open and
        // skip this. The driver name above has to be set before it, since SDL reads it while
        // opening video.
        if (!sdl().SDL_WasInit(SDL_INIT_VIDEO)) {
            ASSERT_EQ(sdl().SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0);
        }
        setup_defaults(&engineSetup);
        // Off by default, so that a frame can be compared without a cursor in it; the cursor tests
        // turn it on.
        engineSetup.softCursor = 0;
        gfx_set_copy_mode({engineSetup.useSimd, engineSetup.useMmx});
        // Points into the fixture, which lives for one test only, hence the reset in TearDown.
        mouseState = &mouse;
        main_install_presentation();
        cursor_hidden = 0;
        flips = 0;
        lockResult = 0;
        showCursorCalls.clear();
    }
    void TearDown() override
    {
        mouseState = nullptr;
        screenSurface = nullptr;   // video ends with the test
        pix_free(&cursorPix);
    }

    void open_screen(int depth)
    {
        engineSetup.bitsPerPixel = depth;
        // Pixels of 15 bits are kept in 16-bit words, five bits for each colour. The surface is
        // created once and used again by later tests.
        if (depth == 15) {
            if (!screen15)
                screen15 = sdl().SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 16, 0x7C00, 0x3E0,
                                                      0x1F, 0);
            screenSurface = screen15;
        } else {
            screenSurface = sdl().SDL_SetVideoMode(640, 480, depth, 0);
        }
        ASSERT_NE(screenSurface, nullptr);
        const SDL_PixelFormat* f = screenSurface->format;
        // The code is worked out from the masks of the surface actually obtained, and convert()
        // later uses the same code to build the expected values.
        pixelFormatCode = main_pixel_format_code(depth, f->Rmask, f->Gmask, f->Bmask);
        fill_screen();
    }

    // A recognisable background: whatever presentation leaves alone keeps it.
    void fill_screen()
    {
        // Goes through failing_lock as well, so lockResult has to be 0 while the background is
        // filled.
        sdl().SDL_LockSurface(screenSurface);
        uint8_t* p = static_cast<uint8_t*>(screenSurface->pixels);
        // 7 is odd, so the low byte runs through all 256 values before it repeats: 3, 10, 17 and
        // so on. A shifted or overwritten stretch therefore differs from the saved copy.
        for (int i = 0; i < screenSurface->pitch * screenSurface->h; i++)
            p[i] = (uint8_t)(i * 7 + 3);
        sdl().SDL_UnlockSurface(screenSurface);
        background.assign(p, p + screenSurface->pitch * screenSurface->h);
    }

    // The reference conversion, which drops the low bits of each colour without rounding. 0xFF8040
    // becomes 0x7E08 with code 1, five bits each, and 0xFC08 otherwise, where green has six bits.
    static uint32_t convert(uint32_t p, int depth, int code)
    {
        if (depth == 32)
            return p;
        if (code == 1)
            return ((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F);
        return ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F);
    }

    uint32_t screen_pixel(const uint8_t* base, int x, int y) const
    {
        // Rows are found by the pitch, not the width, so surfaces with padding after each row are
        // read correctly.
        const uint8_t* row = base + (size_t)y * screenSurface->pitch;
        if (engineSetup.bitsPerPixel == 32) {
            uint32_t v;
            memcpy(&v, row + x * 4, 4);
            return v;
        }
        uint16_t v;
        memcpy(&v, row + x * 2, 2);
        return v;
    }

    // Every screen pixel: the converted image pixel where the image covers
    // it (keyed: unless 0), else the background.
    void expect_screen(const Pix& image, int x0, int y0, bool keyed)
    {
        const uint8_t* shown = static_cast<const uint8_t*>(screenSurface->pixels);
        int depth = engineSetup.bitsPerPixel;
        // Stops after five wrong pixels, since a misplaced image would otherwise report up to
        // 307200 failures.
        int wrong = 0;
        for (int y = 0; y < 480 && wrong < 5; y++) {
            for (int x = 0; x < 640 && wrong < 5; x++) {
                // The position inside the image; it is negative left of or above it, and such
                // pixels have to show the background.
                int ix = x - x0, iy = y - y0;
                uint32_t expected = screen_pixel(background.data(), x, y);
                if (ix >= 0 && iy >= 0 && ix < image.width && iy < image.height) {
                    uint32_t p = image.pixels[iy * image.width + ix];
                    if (!keyed || p != 0)
                        expected = convert(p, depth, pixelFormatCode);
                }
                uint32_t got = screen_pixel(shown, x, y);
                if (got != expected) {
                    ADD_FAILURE() << "depth " << depth << " pixel (" << x << ", " << y
                                  << ") is " << std::hex << got << ", expected " << expected;
                    wrong++;
                }
            }
        }
    }

    // A simple generator that gives the same picture for the same seed, so failures can be
    // repeated. The top byte is left 0. The memory is newly allocated, so a used Pix has to be
    // freed before it is passed in again.
    static void random_pix(Pix* pix, int w, int h, unsigned seed)
    {
        pix_alloc(pix, w, h);
        for (int i = 0; i < w * h; i++) {
            seed = seed * 1103515245u + 12345u;
            pix->pixels[i] = (seed >> 8) & 0xFFFFFF;
        }
    }

    MouseState mouse = {0, 0, 0};
    std::vector<uint8_t> background;
};

TEST_F(PresentTest, FrameEqualsPerPixelReferenceAtEveryDepthAndPlace)
{
    struct Case { int w, h, x, y; } cases[] = {
        {640, 480, 0, 0},     // the controller's frame
        {641, 481, 0, 0},     // larger than the screen
        {7, 5, 1, 0},         // odd start: the first pixel is stored alone
        {8, 3, 2, 9},         // even start, even width
        {9, 4, 3, 1},         // odd start, even remainder
        {20, 10, -5, -3},     // cut at the top-left
        {20, 10, 630, 475},   // cut at the bottom-right
        {1, 1, 639, 479},
        {700, 30, -30, 200},  // wider than the screen on both sides
        {640, 500, 0, -10},   // whole rows, cut at the top and bottom
        {640, 100, 0, 400},   // whole rows, cut at the bottom
    };
    for (int depth : {32, 16, 15}) {
        // Both settings of the copy mode have to give the same pixels as the one reference.
        for (int fast : {0, 1}) {
            for (const Case& c : cases) {
                // Opened anew for each case, which also refills the background; otherwise the
                // previous image would count as an error. For example, the 20 × 10 image at (630,
                // 475) may change only the last 10 columns of the last 5 rows.
                open_screen(depth);
                gfx_set_copy_mode({fast, fast});
                Pix image = {};
                random_pix(&image, c.w, c.h, (unsigned)(c.w * 31 + c.x));
                int before = flips;
                present_pix(&image, c.x, c.y);
                EXPECT_EQ(flips, before + 1);
                SCOPED_TRACE(testing::Message() << depth << " bits, " << c.w << "x" << c.h
                                                << " at " << c.x << "," << c.y);
                expect_screen(image, c.x, c.y, false);
                pix_free(&image);
            }
        }
    }
}

// A screen whose rows are longer than its pixels (padding after each row)
// is written row by row: the padding keeps its bytes.
TEST_F(PresentTest, PaddedScreenRowsKeepTheirPadding)
{
    for (int fast : {0, 1}) {
        engineSetup.bitsPerPixel = 32;
        gfx_set_copy_mode({fast, fast});
        SDL_Surface* padded = sdl().SDL_CreateRGBSurface(SDL_SWSURFACE, 650, 480, 32, 0xFF0000,
                                                         0xFF00, 0xFF, 0);
        ASSERT_NE(padded, nullptr);
        // The pitch stays 2600 bytes while the pixels of a row now take 2560, so 40 bytes after
        // each row have to stay untouched.
        padded->w = 640;  // 640 pixels a row, 650 * 4 bytes apart
        screenSurface = padded;
        pixelFormatCode = PIXEL_FORMAT_32;
        fill_screen();
        Pix image = {};
        random_pix(&image, 640, 480, 77);
        present_pix(&image, 0, 0);
        expect_screen(image, 0, 0, false);
        const uint8_t* shown = static_cast<const uint8_t*>(padded->pixels);
        for (size_t i = 0; i < background.size(); i++) {
            // Skips the bytes that belong to pixels, which expect_screen has already compared.
            if ((int)(i % padded->pitch) < 640 * 4)
                continue;
            ASSERT_EQ(shown[i], background[i]) << "padding byte " << i;
        }
        pix_free(&image);
        // The surface gets its true width back before SDL frees it.
        padded->w = 650;
        sdl().SDL_FreeSurface(padded);
        screenSurface = nullptr;
    }
}

TEST_F(PresentTest, NothingAtAllForEmptyOrOffScreenImages)
{
    open_screen(32);
    Pix image = {};
    present_pix(nullptr, 0, 0);
    present_pix(&image, 0, 0);  // no pixels
    random_pix(&image, 10, 10, 5);
    // The first four places touch an edge without overlapping it: a 10 pixel wide image at x = -10
    // ends at column -1, and one at x = 640 starts just past the last column.
    struct Case { int x, y; } outside[] = {{640, 0}, {0, 480}, {-10, 0}, {0, -10}, {900, 900}};
    for (const Case& c : outside)
        present_pix(&image, c.x, c.y);
    EXPECT_EQ(flips, 0);
    // With the image placed at (5000, 5000) the reference covers no screen pixel, so the whole
    // screen is expected to be background.
    expect_screen(image, 5000, 5000, false);
    pix_free(&image);
}

TEST_F(PresentTest, FailedLockSkipsThePresentation)
{
    open_screen(16);
    Pix image = {};
    random_pix(&image, 640, 480, 1);
    // Set after open_screen(), which needs a working lock to fill the background.
    lockResult = -1;
    present_pix(&image, 0, 0);
    EXPECT_EQ(flips, 0);
    lockResult = 0;
    // The same call now succeeds, so the failure has left nothing behind that blocks later frames.
    present_pix(&image, 0, 0);
    EXPECT_EQ(flips, 1);
    expect_screen(image, 0, 0, false);
    pix_free(&image);
}

// A 15-bit mode of one byte a pixel: nothing is written past its rows.
TEST_F(PresentTest, ScreenTooNarrowForTheDepthIsLeftAlone)
{
    // Sets the depth to 15 and the matching format code, and then the surface is exchanged for one
    // whose rows have 640 bytes, where 640 pixels of two bytes would need 1280.
    open_screen(15);
    engineSetup.softCursor = 1;
    SDL_Surface* narrow = sdl().SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 8, 0, 0, 0, 0);
    ASSERT_NE(narrow, nullptr);
    ASSERT_EQ(narrow->pitch, 640);
    screenSurface = narrow;
    Pix image = {};
    random_pix(&image, 640, 480, 4);
    present_pix(&image, 0, 0);
    EXPECT_EQ(flips, 0);
    // Called directly because present_pix has just stopped without a flip; the image serves as the
    // cursor.
    draw_cursor(&image, 0, 0, narrow);
    // The global is pointed at a living surface again before the narrow one is freed.
    screenSurface = screen15;
    sdl().SDL_FreeSurface(narrow);
    pix_free(&image);
}

TEST_F(PresentTest, SoftwareCursorIsClippedAndKeyed)
{
    for (int depth : {32, 16, 15}) {
        open_screen(depth);
        engineSetup.softCursor = 1;
        Pix frame = {};
        random_pix(&frame, 640, 480, 9);
        pix_free(&cursorPix);
        random_pix(&cursorPix, 6, 5, 3);
        // Two transparent pixels, (0, 0) and (1, 1) as the cursor is 6 wide. The frame has to show
        // through at both.
        cursorPix.pixels[0] = 0;       // the hot spot itself transparent
        cursorPix.pixels[7] = 0;
        // At (637, 477) only 3 × 3 pixels of the cursor fit. At (639, 479) only its first pixel
        // does, and that one is transparent, so the frame has to come out unchanged.
        struct Case { int x, y; } places[] = {{100, 100}, {637, 477}, {639, 479}, {0, 0}};
        for (const Case& c : places) {
            mouse.x = c.x;
            mouse.y = c.y;
            present_pix(&frame, 0, 0);
            // The expected picture is put together at 32 bits, frame first and cursor over it, and
            // expect_screen converts it to the depth of the screen.
            Pix expected = {};
            pix_alloc(&expected, 640, 480);
            memcpy(expected.pixels, frame.pixels, 640 * 480 * 4);
            for (int iy = 0; iy < cursorPix.height; iy++)
                for (int ix = 0; ix < cursorPix.width; ix++) {
                    uint32_t p = cursorPix.pixels[iy * cursorPix.width + ix];
                    if (p && c.x + ix < 640 && c.y + iy < 480)
                        expected.pixels[(c.y + iy) * 640 + c.x + ix] = p;
                }
            SCOPED_TRACE(testing::Message() << depth << " bits, cursor at " << c.x << "," << c.y);
            expect_screen(expected, 0, 0, false);
            pix_free(&expected);
        }
        pix_free(&frame);
    }
}

TEST_F(PresentTest, CursorTakesOnePendingMotionFromTheQueue)
{
    open_screen(32);
    engineSetup.softCursor = 1;
    random_pix(&cursorPix, 2, 2, 4);
    Pix frame = {};
    pix_alloc(&frame, 640, 480);
    SDL_Event drain;
    // Empties the queue, so that the motion pushed below is the only one that presentation can
    // find.
    while (sdl().SDL_PollEvent(&drain)) {
    }
    SDL_Event motion;
    memset(&motion, 0, sizeof motion);
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 300;
    motion.motion.y = 200;
    ASSERT_EQ(sdl().SDL_PushEvent(&motion), 0);
    present_pix(&frame, 0, 0);
    EXPECT_EQ(mouse.x, 300);
    EXPECT_EQ(mouse.y, 200);
    SDL_Event left;
    // Peeking counts without removing; 0 shows that the motion was taken out of the queue and not
    // merely looked at.
    EXPECT_EQ(sdl().SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_MOUSEMOTIONMASK), 0);
    uint32_t drawn;
    // The cursor's first pixel belongs at the new position, so the motion was applied before the
    // cursor was drawn, in the same frame.
    memcpy(&drawn, static_cast<uint8_t*>(screenSurface->pixels) + 200 * screenSurface->pitch +
                       300 * 4, 4);
    EXPECT_EQ(drawn, cursorPix.pixels[0]);
    pix_free(&frame);
}

TEST_F(PresentTest, HiddenCursorIsNotDrawn)
{
    open_screen(32);
    engineSetup.softCursor = 1;
    random_pix(&cursorPix, 3, 3, 8);
    Pix frame = {};
    pix_alloc(&frame, 640, 480);
    mouse.x = 10;
    mouse.y = 10;
    mouse_cursor_hide();
    EXPECT_TRUE(showCursorCalls.empty());  // the software cursor needs no SDL call
    present_pix(&frame, 0, 0);
    // A cursor drawn in spite of the flag would show up here as wrong pixels in the 3 × 3 block at
    // (10, 10).
    expect_screen(frame, 0, 0, false);
    pix_free(&frame);
}

// The state is a flag and not a count: the second hide changes nothing, so one show is enough. SDL
// is called only on a real change, which leaves a single 0 and a single 1 in the record.
TEST_F(PresentTest, HideTwiceShowOnceMakesTheSystemCursorVisible)
{
    mouse_cursor_hide();
    mouse_cursor_hide();
    EXPECT_EQ(cursor_hidden, 1);
    mouse_cursor_show();
    EXPECT_EQ(cursor_hidden, 0);
    mouse_cursor_show();
    EXPECT_EQ(showCursorCalls, (std::vector<int>{0, 1}));
}

TEST_F(PresentTest, SurfaceIsBlittedThenCursorThenFlip)
{
    for (int depth : {16, 32}) {
        open_screen(depth);
        engineSetup.softCursor = 1;
        pix_free(&cursorPix);
        random_pix(&cursorPix, 2, 2, 6);
        mouse.x = 5;
        mouse.y = 6;
        SDL_Surface* back = sdl().SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, 0xFF0000,
                                                       0xFF00, 0xFF, 0);
        ASSERT_NE(back, nullptr);
        Pix frame = {};
        random_pix(&frame, 640, 480, 12);
        // Copied row by row, because the surface's pitch may be larger than the 2560 bytes of a
        // row in the frame.
        for (int y = 0; y < 480; y++)
            memcpy(static_cast<uint8_t*>(back->pixels) + y * back->pitch,
                   frame.pixels + y * 640, 640 * 4);
        flips = 0;
        present_surface(back);
        EXPECT_EQ(flips, 1);
        // Writes the 2 × 2 cursor into the expected frame at (5, 6): i = 3 lands on (6, 7).
        // Finding it on the screen shows that it was drawn after the blit, which would have
        // covered it.
        for (int i = 0; i < 4; i++)
            frame.pixels[(6 + i / 2) * 640 + 5 + i % 2] = cursorPix.pixels[i];
        SCOPED_TRACE(depth);
        expect_screen(frame, 0, 0, false);
        sdl().SDL_FreeSurface(back);
        pix_free(&frame);
    }
}

TEST_F(PresentTest, SurfaceModeAtDepth32PresentsTheScreenOntoItself)
{
    open_screen(32);
    // Source and target are the same surface here, and the frame still has to be flipped exactly
    // once.
    present_surface(screenSurface);
    EXPECT_EQ(flips, 1);
}

}  // namespace
