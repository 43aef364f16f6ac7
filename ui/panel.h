// Panels: the skin of the whole screen cut into bands, with masked buttons
// (still or ".ani" animated), looping AniChains, the ProgressBar and the
// caption box; and the article band with its transitions (slide, plasma,
// fade, wipe).
#pragma once

#include "gfx/gfx.h"
#include "gfx/pixload.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Art;

struct Button {
    int x, y;                 // where its picture is drawn
    Pix image;                // still picture shown while hovered
    uint8_t mask_value;       // low byte of the configured number
    int action;               // reported while under the mouse
    int animated;             // the name ended in ".ani"
    int frame_count;
    Pix* frames;              // frame_count pictures of an animated button
    int rewind_frame;         // furthest frame reached; plays back from here
    uint32_t hover_start;     // ticks the current hover began; 0 = not hovering
    uint32_t rewind_stamp;    // time base of the play-back; 0 = not started
    int moving;               // 1 when the last draw left it playing or rewinding
    Button* next;
};

// A chain keeps its frames as their files' bytes and decodes the one it
// draws (a ticker of 32 frames of 640x16 is 1.3 MB as pixels, 40 KB so).
struct AniChain {
    int frame_count;          // > 0
    int delay;                // milliseconds per frame, non-zero
    int x, y;
    std::vector<PixFile> files;   // frame_count frames
    Pix picture;              // the frame `decoded`, as pixels
    int decoded;              // -1 before one
    int shown;                // the frame the last draw showed; -1 before one
    AniChain* next;
};

// The button mask as runs of one value: each row is its runs left to right,
// each run its end (exclusive) and value. A mask of a few buttons is a few
// KB, not a byte a pixel.
struct PanelMask {
    int width = 0, height = 0;
    std::vector<uint32_t> rowStart;   // height + 1 offsets into runs
    std::vector<uint32_t> runs;       // end << 8 | value
};
// The value at x, y (inside the mask).
uint8_t panel_mask_value(const PanelMask& mask, int x, int y);
// 1 when some pixel of the mask has the value.
int panel_mask_holds(const PanelMask& mask, int value);

// The ProgressBar and the caption box are members of the panel: has_progress_bar,
// bar_x, bar_y, bar_image (twice as wide as shown: full state left, empty right);
// has_caption_box, caption_x, caption_y, caption_image.
struct Panel {
    int has_top;
    int has_bottom;
    Pix picture;              // the whole picture; the bands below are its rows
    Pix article_band;         // the article area's background
    Pix image_a, image_b;     // work images of the band's size
    Pix top_band, bottom_band;
    int has_mask;
    PanelMask mask;           // one mask value per pixel, the picture's size
    Button* buttons;          // newest first
    int has_caption_box, caption_x, caption_y;
    Pix caption_image;
    const char* caption_note; // shown in place of the article's caption while set
    int has_progress_bar, bar_x, bar_y;
    Pix bar_image;
    int mouse_x, mouse_y;     // screen coordinates
    int article_x;            // horizontal offset of the article in the band
    uint32_t created_ticks;   // AniChain timing counts from here
    AniChain* anichains;      // newest first
};

// ---- Panels and buttons --------------------------------------------------

// Loads the picture, cuts it at rows top and bottom (below 1: absent) and
// loads the button mask when maskName is not null. Every failure is fatal.
void panel_create(Panel* panel, const char* pictureName, int top, int bottom,
                  const char* maskName);
void panel_set_article_x(Panel* panel, int x);
void panel_set_progress_bar(Panel* panel, const char* pictureName, int x, int y);
void panel_set_caption_box(Panel* panel, int x, int y, int width, int height);
// A name ending in ".ani" (any case) is a list of frame pictures, one per line.
void panel_add_button(Panel* panel, const char* pictureName, int x, int y, int maskValue,
                      int action);
void panel_add_anichain(Panel* panel, const char* fileName);
void panel_set_mouse(Panel* panel, int x, int y);
// A text the caption box shows instead of the article's caption; null ends it.
// The panel keeps the pointer, not a copy. A note wider than the box is
// shown as panel_fit_caption makes it.
void panel_set_caption_note(Panel* panel, const char* text);
// The one rule for a caption text wider than its box: its middle gives way
// to "..." so that its start and its end (a file name, the last word) stay
// readable. width measures a text in the caption's face; a text that fits
// comes back unchanged, and nothing wider than boxWidth ever comes back.
std::string panel_fit_caption(const std::string& text, int boxWidth,
                              const std::function<int(const std::string&)>& width);
// The action code of the button under the mouse, 0 for none.
int panel_hovered_action(const Panel* panel);
// Bands, chains, hovered and rewinding buttons, the ProgressBar (at the article's
// scroll fraction, or from + (to - from) * t when interpolate is set) and the caption.
void panel_draw_decor(Panel* panel, Art* article, Pix* screen, int interpolate, float t,
                      float from, float to);
// A screen rectangle of the decorations.
struct PanelArea {
    int x, y, width, height;
};
// Where panel_draw_decor at now would draw otherwise than it last did: chains
// whose frame has moved on and animated buttons still playing or rewinding
// (the pointer where it was). Fills at most max areas and returns their
// count, or max + 1 when there are more.
int panel_decor_changes(const Panel* panel, uint32_t now, PanelArea* areas, int max);
// Frees every image, button and chain; the record ends empty.
void panel_destroy(Panel* panel);

// Where a panel's drawing has got to: the time its chains count from, and
// each button's and chain's place in its animation (in list order). A panel
// made again from its file takes it back and draws as if it had stayed.
struct PanelButtonMotion {
    int rewind_frame;
    uint32_t hover_start, rewind_stamp;
    int moving;
};
struct PanelMotion {
    uint32_t created_ticks;
    std::vector<PanelButtonMotion> buttons;
    std::vector<int> chains_shown;
};
PanelMotion panel_motion(const Panel* panel);
// A motion of another panel, or one from a file changed since, gives back
// only what matches: the time, and the buttons and chains there still are.
void panel_set_motion(Panel* panel, const PanelMotion& motion);

// 1: panel_create gives the work images their size only; a render into one
// makes it (a copy of the band, as panel_create makes image_a) and
// panel_drop_work_images frees them again, the size kept for the article's
// view. 0 (the default): panel_create makes them.
void panel_set_work_images_on_demand(int on);
bool panel_work_images_are_transient();
// The work image of the target (0: image_a, 1: image_b), a copy of the band.
void panel_need_work_image(Panel* panel, int target);
void panel_drop_work_images(Panel* panel);

// ---- Article band and transitions ------------------------------------------
// Every transition step draws nothing unless 0 < t < 1.

// The band at rest, drawn onto the screen in place. The band drawn last is
// kept (one for all panels) and copied while the article would draw it the
// same (art_draw_key) on the same panel.
void panel_draw_article(Panel* panel, Art* article, int linkTest, Pix* screen);
// Drops the kept band when it is this panel's (null: whichever it is).
void panel_forget_band(const Panel* panel);
// 0: the kept band is dropped and none is kept until 1 (while the caller
// holds a picture of its own of the screen's size). 1 at the start.
void panel_keep_bands(int on);
// The cross-fade with image_b drawn from the article at every step (after
// panel_test_article in its place): the same pictures as panel_fade, one
// work image fewer.
void panel_fade_live(Panel* panel, Art* article, float t, Pix* screen);
// Into image_a (target 0) or image_b (target 1).
void panel_render_article(Panel* panel, Art* article, int linkTest, int target);
// What panel_render_article does to the article (its pointer, view size and
// link test) without drawing: the view is the band's rows of the screen.
void panel_test_article(Panel* panel, Art* article, int linkTest, Pix* screen);
// Which way a slide moves the old and the new view across the band: a column
// slide moves half the band (the right column of a two-column article), a
// page slide the whole band; back brings the new view in from the left.
enum SlideKind {
    SLIDE_COLUMN_BACK = 1,
    SLIDE_COLUMN_FORWARD = 2,
    SLIDE_PAGE_BACK = 3,
    SLIDE_PAGE_FORWARD = 4
};
// From and to are view position pairs (scroll, right column offset).
void panel_slide(Panel* panel, Art* article, int linkTest, SlideKind kind, const int from[2],
                 const int to[2], float t, Pix* screen);
// image_b dissolves into image_a where the map value is below t * 256.
void panel_plasma(Panel* panel, float t, Pix* screen, const Pix8* plasma);
void panel_fade(Panel* panel, float t, Pix* screen);
// Direction 0: image_b enters from the right; otherwise from the left.
void panel_wipe(Panel* panel, float t, Pix* screen, int direction);
