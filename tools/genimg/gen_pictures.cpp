// gen_pictures STAGE FONTDIR EXTRA: paints every picture of the demo issue.
// The panel files under STAGE/DATA decide where buttons, masks, bars and chains
// go, so the artwork always matches the configuration an author edits.
#include "canvas.h"
#include "imgwrite.h"
#include "paneldesc.h"
#include "stockart.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

// main sets this from STAGE before anything calls stage_path, and opens the four fonts below
// before any painting starts, since the painters use them without a check.
static std::string g_stage;
static GenFont* g_sans;
static GenFont* g_bold;
static GenFont* g_serif;
static GenFont* g_mono;
// Writers add to this instead of stopping, so one run reports as many problems as it can; main
// turns a nonzero count into exit status 1.
static int g_failures;

// Creates the parents of path but not its last part: "a/b/c.png" makes "a" and then "a/b". The
// results of mkdir are ignored because an existing directory is the normal case; a real failure
// shows up when the picture cannot be opened for writing.
static void make_dirs(const std::string& path)
{
    // Starts at 1 so that the leading slash of an absolute path does not ask for an empty
    // directory name.
    for (size_t i = 1; i < path.size(); i++)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
}

// Turns a name as the configuration files write it into a path below the stage. Names stay
// relative to the stage everywhere else in the program.
static std::string stage_path(const std::string& name)
{
    return g_stage + "/" + name;
}

static bool ends_with(const std::string& s, const char* suffix)
{
    size_t n = std::char_traits<char>::length(suffix);
    // The length test has to come first: s.size() - n is unsigned and would wrap for a string
    // shorter than the suffix. The match is case-sensitive.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Saves a picture under its DATA name in the format its extension names.
static void save(const std::string& name, const Canvas& c)
{
    std::string path = stage_path(name);
    make_dirs(path);
    // Stays 0 when no extension matches, so a name with an unknown extension is reported and
    // counted as a failed write.
    int ok = 0;
    if (ends_with(name, ".png"))
        ok = write_png(path, c);
    else if (ends_with(name, ".jpg"))
        ok = write_jpg(path, c, 90);
    else if (ends_with(name, ".bmp"))
        ok = write_bmp24(path, c);
    else if (ends_with(name, ".gif"))
        ok = write_gif(path, quantize(c));
    if (!ok) {
        std::fprintf(stderr, "gen_pictures: cannot write %s\n", path.c_str());
        g_failures++;
    }
}

// Writes the indexes and palette as they are. The mask needs this, because its indexes are button
// values and a trip through quantize would renumber them. A name without ".bmp" is written as a
// GIF, whatever its extension.
static void save_indexed(const std::string& name, const Indexed& picture)
{
    std::string path = stage_path(name);
    make_dirs(path);
    int ok = ends_with(name, ".bmp") ? write_bmp8(path, picture) : write_gif(path, picture);
    if (!ok) {
        std::fprintf(stderr, "gen_pictures: cannot write %s\n", path.c_str());
        g_failures++;
    }
}

// Shrinks by averaging, for each target pixel, the block of source pixels it covers. From 640 to
// 160 columns, target column 5 averages source columns 20 to 23.
static Canvas scale_down(const Canvas& from, int w, int h)
{
    Canvas c = canvas_make(w, h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // When the ratio is not whole the blocks vary in size: from 640 to 280, column 1
            // covers source columns 2 and 3, column 3 covers 6 to 8. The max keeps at least one
            // column in a block, so n below cannot be 0.
            int x0 = x * from.width / w, x1 = std::max(x0 + 1, (x + 1) * from.width / w);
            int y0 = y * from.height / h, y1 = std::max(y0 + 1, (y + 1) * from.height / h);
            long r = 0, g = 0, b = 0, n = 0;
            for (int j = y0; j < y1; j++)
                for (int i = x0; i < x1; i++) {
                    uint32_t p = canvas_get(from, i, j);
                    r += (p >> 16) & 255;
                    g += (p >> 8) & 255;
                    b += p & 255;
                    n++;
                }
            canvas_put(c, x, y, rgb(int(r / n), int(g / n), int(b / n)));
        }
    return c;
}

// Scatters count discs from a generator with a fixed seed, so the same seed and size give the same
// sky on each run. The order of the rng calls is part of the result: adding or moving one changes
// all the stars after it.
static void starfield(Canvas& c, unsigned seed, int count)
{
    std::mt19937 rng(seed);
    for (int i = 0; i < count; i++) {
        float x = float(rng() % c.width), y = float(rng() % c.height);
        // Ranges from 0.3 to 0.99 and serves twice, as the step from blue to white and as the
        // opacity, so faint stars are also the bluer ones.
        float bright = 0.3f + float(rng() % 70) / 100.0f;
        // About one star in ten gets the larger radius.
        float r = (rng() % 10 == 0) ? 1.3f : 0.6f;
        canvas_disc(c, x, y, r, mix(0x8090FF, 0xFFFFFF, bright), bright);
    }
}

// --- panel skins ---------------------------------------------------------

struct Style {
    // Doubles as the folder name that style_for looks for in a panel's picture path and as the
    // base name of the thumbnails.
    const char* name;
    // Shared by all buttons of a panel: it sets the size of the faces and of the rectangles
    // written into the mask.
    int button_w, button_h;
    uint32_t band_top, band_bottom;     // decoration bands
    uint32_t article_top, article_bottom;
    // button_face mixes from rest to lit and from icon_rest to icon_lit as the glow rises; accent
    // colours the glowing frame and the full half of the bar.
    uint32_t rest, lit, icon_rest, icon_lit, accent;
};

// The initialisers are positional, so they must follow the field order of Style. The first entry
// is also the fallback of style_for.
static const Style kStyles[] = {
    {"main", 38, 32, 0x22335A, 0x0B1222, 0x0A1020, 0x060A16, 0x2A3D66, 0x4A78C8, 0x9FB3D9, 0xFFFFFF, 0xF2C14E},
    {"paper", 40, 24, 0xE9DDBF, 0xC9B68C, 0x2B1D12, 0x1C120A, 0xD8C7A0, 0xF7EED6, 0x5B3A1E, 0x8A1E12, 0x8A1E12},
    {"term", 36, 26, 0x2A2C2A, 0x151715, 0x001208, 0x000A04, 0x1C3322, 0x2E7A46, 0x5FD08A, 0xCFFFE0, 0x5FD08A},
};

// Picks the style whose name is a whole folder in the path: "x/term/y.png" gives "term", while
// "x/terminal/y.png" matches nothing and gets the first style. The reference points into the
// static table, so callers may keep it.
static const Style& style_for(const std::string& panel_picture)
{
    for (const Style& s : kStyles)
        if (panel_picture.find(std::string("/") + s.name + "/") != std::string::npos)
            return s;
    return kStyles[0];
}

static const char* icon_for(int action)
{
    static const char* const icons[] = {"", "×", "?", "▶▶", "◀◀", "▲", "▼", "⇑", "⇓",
                                        "♪1", "♪2", "♪3", "♪4", "■", "≡"};
    // Actions count from 1, with an empty string filling slot 0. The upper bound must move
    // together with the table when an icon is added.
    return action >= 1 && action <= 14 ? icons[action] : "·";
}

// One button face; glow 0 is the resting look painted into the skin, 1 fully lit.
static Canvas button_face(const Style& s, int action, float glow)
{
    Canvas c = canvas_make(s.button_w, s.button_h, 0);
    uint32_t fill = mix(s.rest, s.lit, glow);
    canvas_gradient(c, 0, 0, s.button_w, s.button_h, mix(fill, 0xFFFFFF, 0.18f), mix(fill, 0x000000, 0.25f));
    canvas_bevel(c, 0, 0, s.button_w, s.button_h, 2, 0);
    if (glow > 0)
        canvas_frame(c, 0, 0, s.button_w, s.button_h, mix(fill, s.accent, glow));
    // The baseline lies three eighths of the text size below the middle, which centres capitals by
    // eye. A button 32 high gets size 17 and baseline 16 + 6 = 22.
    int size = s.button_h >= 30 ? 17 : 14;
    uint32_t ink = mix(s.icon_rest, s.icon_lit, glow);
    canvas_text_centred(c, g_bold, size, s.button_w / 2, s.button_h / 2 + size * 3 / 8, ink, icon_for(action));
    // Done after all drawing, so that black produced by the gradient, bevel or text is caught too.
    canvas_no_zero(c);
    return c;
}

// Paints the two bands and the article area between them, then the ornaments of the style, and
// last the caption box. Buttons are copied on top afterwards by paint_panel.
static void paint_skin_background(Canvas& skin, const Style& s, const PanelFile& d)
{
    // A negative top would give the first gradient a negative height, so it is raised to 0. Rows
    // top to bottom - 1 belong to the article area.
    int top = std::max(0, d.top), bottom = d.bottom;
    canvas_gradient(skin, 0, 0, 640, top, s.band_top, s.band_bottom);
    canvas_gradient(skin, 0, bottom, 640, 480 - bottom, s.band_top, s.band_bottom);
    canvas_gradient(skin, 0, top, 640, bottom - top, s.article_top, s.article_bottom);
    std::mt19937 rng(7);
    std::string name = s.name;
    if (name == "main") {
        // Dots on every fourth row and column, with alternate dotted rows shifted by 2: row 64
        // starts at column 0, row 68 at column 2.
        for (int y = top; y < bottom; y += 4)
            for (int x = (y / 4) % 2 * 2; x < 640; x += 4)
                canvas_blend(skin, x, y, 0x2A4070, 0.25f);
        canvas_text(skin, g_bold, 26, 14, 34, 0xF2C14E, "ORVANE");
        // Measures the word with its trailing space, so the number follows at a natural gap
        // whatever the font's widths are.
        canvas_text(skin, g_bold, 26, 14 + text_width(g_bold, 26, "ORVANE "), 34, 0xFFFFFF, "#5");
        canvas_fill_rect(skin, 0, top - 2, 640, 2, 0x4A78C8);
        canvas_fill_rect(skin, 0, bottom, 640, 2, 0x4A78C8);
    } else if (name == "paper") {
        // One offset from -8 to 8 goes to all three channels, so the grain changes brightness more
        // than hue. It runs before the rule and the text, which therefore stay even.
        for (uint32_t& p : skin.pixels) {
            int n = int(rng() % 17) - 8;
            p = rgb(int((p >> 16) & 255) + n, int((p >> 8) & 255) + n, int(p & 255) + n);
        }
        // Marks one pixel in each run of 53 columns. The pattern moves from row to row: with y = 0
        // it hits column 0, with y = 1 column 45, as 45 * 7 + 3 = 318 = 6 * 53.
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < 640; x++)
                if ((x * 7 + y * 3) % 53 == 0)
                    canvas_blend(skin, x, y, 0x3A2818, 0.5f);
        canvas_fill_rect(skin, 0, bottom, 640, 3, 0x8A1E12);
        canvas_text(skin, g_serif, 11, 16, 476, 0x5B3A1E, "Orvane #5 — the paper edition");
    } else {
        // This branch serves "term" and would also serve any style added without its own case.
        // Every second row is overpainted to look like scan lines.
        for (int y = top; y < bottom; y += 2)
            canvas_fill_rect(skin, 0, y, 640, 1, 0x001A0C);
        canvas_fill_rect(skin, 0, top - 1, 640, 1, 0x5FD08A);
        canvas_fill_rect(skin, 0, bottom, 640, 1, 0x5FD08A);
        canvas_text(skin, g_mono, 10, 474, 48, 0x5FD08A, "SCROLL");
    }
    if (d.has_caption) {
        // caption holds x, y, width and height; the box reaches 3 pixels past it on each side, so
        // the size grows by 6.
        canvas_fill_rect(skin, d.caption[0] - 3, d.caption[1] - 3, d.caption[2] + 6, d.caption[3] + 6,
                         mix(s.band_bottom, 0x000000, 0.5f));
        canvas_bevel(skin, d.caption[0] - 3, d.caption[1] - 3, d.caption[2] + 6, d.caption[3] + 6, 1, 1);
    }
}

static Canvas bar_picture(const Style& s, int w, int h)
{
    // Left half: the full state; right half: the empty state.
    Canvas c = canvas_make(w, h, 0);
    canvas_gradient(c, 0, 0, w / 2, h, mix(s.accent, 0xFFFFFF, 0.3f), mix(s.accent, 0x000000, 0.3f));
    // The second half takes w - w / 2 columns, so an odd width leaves no unpainted column at the
    // right.
    canvas_gradient(c, w / 2, 0, w - w / 2, h, mix(s.band_bottom, 0x000000, 0.4f), mix(s.band_bottom, 0x000000, 0.6f));
    // Cuts a darker notch every 10 columns. Its colour comes from the top pixel of the same
    // column, read before the notch is drawn, so it suits whichever half it falls in.
    for (int x = 0; x < w; x += 10)
        canvas_fill_rect(c, x, 0, 1, h, mix(canvas_get(c, x, 0), 0x000000, 0.3f));
    canvas_no_zero(c);
    return c;
}

// Paints one frame of an animation, choosing the artwork by a word found in the chain's name. The
// tests run in order and the first hit wins, so a name with both "star" and "led" gets the star.
static Canvas chain_frame(const std::string& chain, int frame, int frames)
{
    // Runs from 0 up to but not including 1, so the last frame is one step short of the first and
    // the loop has no doubled picture.
    float t = float(frame) / float(frames);
    if (chain.find("star") != std::string::npos) {
        Canvas c = canvas_make(24, 16, 0x0B1222);
        for (int k = 0; k < 5; k++) {
            // The whole loop turns the star by a fifth of a circle, after which its five equal
            // rays look as they did at the start. With 4 frames each step is 18 degrees.
            float a = t * 6.2832f / 5 + float(k) * 6.2832f / 5;
            canvas_line(c, 12, 8, 12 + 7 * std::cos(a), 8 + 7 * std::sin(a), 0xF2C14E);
        }
        canvas_disc(c, 12, 8, 2.5f, 0xFFFFFF, 1);
        return c;
    }
    if (chain.find("led") != std::string::npos) {
        Canvas c = canvas_make(12, 12, 0x1A2846);
        // Frame 0 is the dark lamp; all later frames are lit.
        canvas_disc(c, 6, 6, 4.5f, frame ? 0x40FF60 : 0x104018, 1);
        return c;
    }
    if (chain.find("quill") != std::string::npos) {
        Canvas c = canvas_make(28, 28, 0xE0D2B0);
        // A sine over the loop swings the line by up to 0.5 radians each way and brings it back to
        // its starting angle.
        float a = std::sin(t * 6.2832f) * 0.5f;
        canvas_line(c, 6, 24, 6 + 18 * std::cos(-0.9f + a), 24 + 18 * std::sin(-0.9f + a), 0x5B3A1E);
        canvas_disc(c, 6, 24, 2, 0x1C120A, 1);
        // Frame 0 has one dot and each later frame adds one, like writing that grows.
        for (int i = 0; i <= frame; i++)
            canvas_disc(c, 8 + float(i) * 3, 26, 1, 0x5B3A1E, 1);
        return c;
    }
    if (chain.find("tick") != std::string::npos) {
        // A marquee tile that repeats every 640 pixels, shifted 20 pixels a frame.
        static Canvas strip;
        // The strip is static and painted on the first call alone; the width test tells whether
        // that has happened. It uses g_mono, so the fonts must be open by then.
        if (strip.width == 0) {
            strip = canvas_make(640, 16, 0x000A04);
            canvas_text(strip, g_mono, 11, 4, 12, 0x5FD08A,
                        "+++ ORVANE #5 +++ F1 help  F2 next panel  F3 search  F4 export +++ press Esc twice to leave +++");
        }
        Canvas c = canvas_make(640, 16, 0);
        // Two copies side by side keep the tile full while it moves: at frame 3 they start at
        // columns -60 and 580. A seamless loop takes 640 / 20 = 32 frames.
        canvas_copy(strip, 0, 0, 640, 16, c, -frame * 20, 0);
        canvas_copy(strip, 0, 0, 640, 16, c, 640 - frame * 20, 0);
        return c;
    }
    // Any other name gets a block that is filled in frame 0 and empty afterwards, so it blinks.
    Canvas c = canvas_make(16, 20, 0x151715);
    if (frame == 0)
        canvas_fill_rect(c, 3, 4, 10, 14, 0x5FD08A);
    return c;
}

// Reads one panel description and writes all that belongs to it: lit buttons, bar, chain frames,
// skin, mask and thumbnails. Skin and mask are built in the same loop from the same positions,
// which keeps the visible buttons and the mask in step.
static void paint_panel(const std::string& panel_file)
{
    PanelFile d;
    std::string error;
    if (!panel_desc_read(stage_path(panel_file), d, error)) {
        std::fprintf(stderr, "gen_pictures: %s\n", error.c_str());
        g_failures++;
        return;
    }
    const Style& s = style_for(d.picture);
    Canvas skin = canvas_make(640, 480, 0);
    paint_skin_background(skin, s, d);
    Indexed mask;
    mask.width = 640;
    mask.height = 480;
    // 0 stands for "no button here"; the loop below overwrites it inside the button rectangles.
    mask.indexes.assign(640 * 480, 0);
    mask_palette(mask.palette);
    for (const PanelFileButton& b : d.buttons) {
        Canvas rest = button_face(s, b.action, 0);
        canvas_copy(rest, 0, 0, rest.width, rest.height, skin, b.x, b.y);
        // The mask gets the full rectangle of the button, with the low byte of its value. Where
        // two buttons overlap, the later one in the list wins here just as it does in the skin.
        for (int y = 0; y < s.button_h; y++)
            for (int x = 0; x < s.button_w; x++)
                mask.indexes[size_t(b.y + y) * 640 + b.x + x] = uint8_t(b.mask_value & 255);
        if (ends_with(b.picture, ".ani")) {
            std::vector<std::string> frames = read_name_lines(stage_path(b.picture));
            // The glow steps up to 1 on the last frame: 4 frames get 0.25, 0.5, 0.75 and 1. The
            // resting look is left out because the skin already shows it.
            for (size_t i = 0; i < frames.size(); i++)
                save(frames[i], button_face(s, b.action, float(i + 1) / float(frames.size())));
        } else {
            save(b.picture, button_face(s, b.action, 1));
        }
    }
    // The width covers both states of the bar, so 400 pixels mean 200 for the full half and 200
    // for the empty one.
    if (d.has_bar)
        save(d.bar_picture, bar_picture(s, std::string(s.name) == "term" ? 140 : 400,
                                        std::string(s.name) == "paper" ? 6 : 8));
    for (const PanelFileChain& listed : d.chains) {
        const std::string& chain = listed.name;
        ChainDesc cd;
        if (!chain_desc_read(stage_path(chain), cd, error)) {
            std::fprintf(stderr, "gen_pictures: %s\n", error.c_str());
            g_failures++;
            // A chain that cannot be read is counted and skipped; the other chains and the skin
            // are still written.
            continue;
        }
        for (int i = 0; i < cd.frame_count; i++)
            save(cd.frames[i], chain_frame(chain, i, cd.frame_count));
    }
    save(d.picture, skin);
    if (d.has_mask)
        save_indexed(d.mask_picture, mask);
    // Thumbnails and their lit versions for the panel article's "PAN:" links.
    Canvas thumb = scale_down(skin, 160, 120);
    canvas_no_zero(thumb);
    // Named after the style and not the panel file, so panels that share a style share these names
    // and the last one painted stays.
    std::string base = "DATA/pics/" + std::string(s.name);
    save(base + ".jpg", thumb);
    // A real copy, since Canvas holds its pixels in a vector; the frames below do not touch thumb.
    Canvas lit = thumb;
    canvas_frame(lit, 0, 0, 160, 120, 0xFF4040);
    // The second frame lies one pixel further in, which makes the border 2 pixels wide.
    canvas_frame(lit, 1, 1, 158, 118, 0xFF4040);
    save(base + "_hi.jpg", lit);
}

// --- covers, plasma, small pictures ------------------------------------

static Canvas cover_background(unsigned seed)
{
    Canvas c = canvas_make(640, 480, 0);
    canvas_gradient(c, 0, 0, 640, 480, 0x050818, 0x1A1040);
    starfield(c, seed, 420);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            // The centre lies 80 rows below the canvas, so what shows is the top of a large disc,
            // rising to row 560 - 330 = 230. It gets lighter towards the centre.
            float d = std::hypot(float(x) - 470, float(y) - 560);
            if (d < 330)
                canvas_blend(c, x, y, mix(0x3050C0, 0x80E0FF, (330 - d) / 330), 0.85f);
            else if (d < 345)
                canvas_blend(c, x, y, 0x80C0FF, (345 - d) / 15 * 0.5f);
        }
    return c;
}

static void paint_covers()
{
    Canvas cov = cover_background(1);
    canvas_text(cov, g_bold, 92, 40, 170, 0xF2C14E, "ORVANE");
    canvas_text(cov, g_bold, 60, 488, 170, 0xFFFFFF, "#5");
    canvas_text(cov, g_serif, 22, 44, 214, 0xD0D8FF, "a disk magazine for the Linux desktop");
    canvas_text(cov, g_sans, 14, 44, 452, 0x8090C0, "the issue opens by itself in a few seconds ...");
    save("DATA/panels/cov.png", cov);

    // The same seed as the cover above gives the same background, so only the words differ between
    // the two pictures.
    Canvas tam = cover_background(1);
    canvas_text(tam, g_bold, 40, 40, 90, 0xF2C14E, "Issue #5");
    canvas_text(tam, g_serif, 24, 40, 126, 0xFFFFFF, "The demo issue");
    const char* contents[] = {"Reading the magazine", "The markup showcase", "Music on the disk",
                              "Three panels", "Building an issue with magtool", "The file formats",
                              "Lettres françaises", "Grüße aus dem Süden"};
    for (int i = 0; i < 8; i++)
        canvas_text(tam, g_sans, 17, 60, 180 + i * 28, 0xC8D4FF, std::string("·  ") + contents[i]);
    save("DATA/panels/tamsel.png", tam);

    Canvas end = canvas_make(640, 480, 0);
    canvas_gradient(end, 0, 0, 640, 300, 0x0A0820, 0x6A2A50);
    // Starts with the colour the first gradient ends in, so the two halves meet at row 300 without
    // a seam.
    canvas_gradient(end, 0, 300, 640, 180, 0x6A2A50, 0xF09050);
    starfield(end, 5, 160);
    canvas_text_centred(end, g_bold, 26, 320, 470, 0x200810, "Thanks for reading Orvane #5");
    save("DATA/panels/cov2.png", end);

    // The globe texture: black is transparent, so only the grid and the words turn.
    Canvas tex = canvas_make(640, 480, 0);
    // The texture is saved without canvas_no_zero, because its exact black has to survive as the
    // transparent colour.
    for (int y = 0; y < 480; y += 40)
        canvas_fill_rect(tex, 0, y, 640, 1, 0x203070);
    for (int x = 0; x < 640; x += 40)
        canvas_fill_rect(tex, x, 0, 1, 480, 0x203070);
    const char* lines[] = {"ORVANE #5", "THE DEMO ISSUE", "WRITTEN, PAINTED AND COMPOSED", "BY SMALL PROGRAMS",
                           "FONTS: DEJAVU", "MUSIC: XM MODULES", "SEE YOU IN ISSUE #6", "PRESS ESC TO LEAVE"};
    for (int i = 0; i < 8; i++)
        canvas_text_centred(tex, g_bold, 30, 320, 70 + i * 54, i % 2 ? 0x80E0FF : 0xF2C14E, lines[i]);
    save("DATA/panels/text.png", tex);
}

static void paint_plasma()
{
    save_indexed("DATA/panels/plasma.gif", plasma_map());
}

// Sizes and positions are fractions of size, so one function serves all icons. At 32 pixels the
// discs have radius 15 and 13, the "O" is 20 high on baseline 22, and the "5" is 10 high on
// baseline 25.
static Canvas logo(int size)
{
    Canvas c = canvas_make(size, size, 0);
    float r = float(size) / 2;
    canvas_disc(c, r, r, r - 1, 0x2A4A9A, 1);
    canvas_disc(c, r, r, r - 3, 0x4A78C8, 1);
    canvas_text_centred(c, g_bold, size * 5 / 8, size / 2, size * 7 / 10, 0xF2C14E, "O");
    canvas_text_centred(c, g_bold, size * 5 / 16, size * 7 / 10, size * 8 / 10, 0xFFFFFF, "5");
    return c;
}

// The logo's disc as opacity, and its colours taken back from the black
// they were blended over at the antialiased edge.
static void write_desktop_icon(const std::string& path, int size)
{
    Canvas c = logo(size);
    // White on black with the same centre and radius as the logo's outer disc, so that any channel
    // of a pixel is its coverage from 0 to 255.
    Canvas cover = canvas_make(size, size, 0);
    float r = float(size) / 2;
    canvas_disc(cover, r, r, r - 1, 0xFFFFFF, 1);
    std::vector<uint8_t> alpha(c.pixels.size());
    for (size_t i = 0; i < c.pixels.size(); i++) {
        int a = int(cover.pixels[i] & 0xFF);
        alpha[i] = uint8_t(a);
        // Fully covered pixels are right already, and uncovered ones would divide by zero. In
        // between, a channel of 21 under coverage 128 becomes 21 * 255 / 128 = 41, close to the 42
        // that was blended; min holds rounding errors within a byte.
        if (a > 0 && a < 255) {
            uint32_t p = c.pixels[i], out = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                out |= uint32_t(std::min(255, int((p >> shift) & 0xFF) * 255 / a)) << shift;
            c.pixels[i] = out;
        }
    }
    if (!write_png_alpha(path, c, alpha)) {
        std::fprintf(stderr, "gen_pictures: cannot write %s\n", path.c_str());
        g_failures++;
    }
}

// orvane.png (48 pixels) and icons/NxN/apps/orvane.png in the usual hicolor sizes.
static void write_desktop_icons(const std::string& extra)
{
    write_desktop_icon(extra + "/orvane.png", 48);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        std::string folder = extra + "/icons/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code ignored;
        // The form with an error code does not throw. The code is ignored because a missing folder
        // makes the icon write fail, and that is counted.
        std::filesystem::create_directories(folder, ignored);
        write_desktop_icon(folder + "/orvane.png", size);
    }
}

static void paint_small_pictures(const std::string& extra)
{
    save("DATA/panels/cursor.png", cursor_arrow());

    Canvas icon = logo(32);
    // Affects this copy alone; write_desktop_icons has logo paint afresh, where the black surround
    // must stay for the opacity.
    canvas_no_zero(icon);
    save("DATA/panels/icon.bmp", icon);
    write_desktop_icons(extra);

    Canvas launcher = cover_background(3);
    // Cropped before the text is drawn, so the text positions count from the corner of the 300 x
    // 280 picture.
    launcher = canvas_crop(launcher, 170, 100, 300, 280);
    canvas_text(launcher, g_bold, 54, 18, 80, 0xF2C14E, "ORVANE");
    canvas_text(launcher, g_bold, 40, 210, 130, 0xFFFFFF, "#5");
    canvas_text(launcher, g_serif, 15, 20, 112, 0xD0D8FF, "the demo issue");
    canvas_text(launcher, g_sans, 11, 20, 186, 0x8090C0, "START opens the magazine, Setup the engine");
    // Quantized and saved as indexed to get an 8-bit BMP; save would write a 24-bit one for this
    // extension.
    save_indexed("DATA/panels/launcher.bmp", quantize(launcher));

    Canvas search = canvas_make(400, 90, 0);
    canvas_gradient(search, 0, 0, 400, 90, 0x2A3D66, 0x0B1222);
    canvas_bevel(search, 0, 0, 400, 90, 2, 0);
    canvas_text(search, g_bold, 16, 16, 26, 0xF2C14E, "Search the issue");
    canvas_text(search, g_sans, 11, 16, 80, 0x9FB3D9, "Return searches · t: title · a: author · k: keywords");
    canvas_fill_rect(search, 14, 40, 372, 24, 0x000810);
    canvas_bevel(search, 14, 40, 372, 24, 1, 1);
    save("DATA/panels/search.jpg", search);
}

static void paint_article_pictures()
{
    Canvas banner = canvas_make(600, 90, 0);
    canvas_gradient(banner, 0, 0, 600, 90, 0x1A2A5A, 0x0A1020);
    starfield(banner, 11, 90);
    canvas_text(banner, g_bold, 58, 20, 68, 0xF2C14E, "ORVANE");
    canvas_text(banner, g_bold, 58, 20 + text_width(g_bold, 58, "ORVANE "), 68, 0xFFFFFF, "#5");
    canvas_text(banner, g_serif, 16, 400, 50, 0xD0D8FF, "the demo issue");
    canvas_no_zero(banner);
    save("DATA/pics/banner.png", banner);

    // Picture links: the plain picture and its hover version of the same size.
    struct Pair { const char* name; const char* label; uint32_t colour; };
    const Pair pairs[] = {{"DATA/pics/go_read", "Read on  ▶", 0x2A6A3A},
                          {"DATA/pics/go_help", "Help  ?", 0x6A3A2A},
                          {"DATA/pics/go_music", "Music  ♪", 0x3A2A6A}};
    for (const Pair& p : pairs) {
        for (int hi = 0; hi < 2; hi++) {
            Canvas c = canvas_make(150, 34, 0);
            uint32_t fill = hi ? mix(p.colour, 0xFFFFFF, 0.35f) : p.colour;
            canvas_gradient(c, 0, 0, 150, 34, mix(fill, 0xFFFFFF, 0.2f), mix(fill, 0x000000, 0.3f));
            // hi is also the sunken argument, so the hover version looks pressed in.
            canvas_bevel(c, 0, 0, 150, 34, 2, hi);
            canvas_text_centred(c, g_bold, 16, 75, 23, hi ? 0xFFFF80 : 0xFFFFFF, p.label);
            canvas_no_zero(c);
            save(std::string(p.name) + (hi ? "_hi.png" : ".png"), c);
        }
    }

    // A cassette whose tape spools turn red when hovered; black is see-through.
    for (int hi = 0; hi < 2; hi++) {
        Canvas tape = canvas_make(120, 76, 0);
        canvas_fill_rect(tape, 4, 4, 112, 68, 0x6A6A70);
        canvas_bevel(tape, 4, 4, 112, 68, 2, 0);
        canvas_fill_rect(tape, 14, 12, 92, 30, hi ? 0xF2C14E : 0xE0E0D0);
        canvas_text_centred(tape, g_bold, 11, 60, 24, 0x202020, "ORVANE #5");
        canvas_text_centred(tape, g_sans, 10, 60, 37, 0x202020, "side A");
        for (int k = 0; k < 2; k++) {
            canvas_disc(tape, 38 + k * 44, 56, 9, hi ? 0xC02020 : 0x303030, 1);
            // Exact black, so the spool holes are see-through like the surround. quantize puts
            // black in palette entry 0 when the GIF is written.
            canvas_disc(tape, 38 + k * 44, 56, 3, 0x000000, 1);
        }
        save(hi ? "DATA/pics/tape_hi.gif" : "DATA/pics/tape.gif", tape);
    }

    Canvas wave = canvas_make(300, 60, 0);
    for (int x = 0; x < 300; x++) {
        float t = float(x) / 300;
        // The two terms together stay within -0.9 to 0.9, so y lies between 9 and 51 and the curve
        // keeps inside the 60 rows.
        float v = std::sin(t * 40) * 0.6f + std::sin(t * 97) * 0.3f * std::sin(t * 7);
        int y = 30 + int(v * 24);
        canvas_line(wave, float(x), 30, float(x), float(y), mix(0x40C0FF, 0xF2C14E, t));
    }
    save("DATA/pics/wave.gif", wave);

    Canvas chip = canvas_make(128, 88, 0);
    canvas_fill_rect(chip, 24, 14, 80, 60, 0x202428);
    canvas_bevel(chip, 24, 14, 80, 60, 2, 0);
    for (int i = 0; i < 7; i++) {
        canvas_fill_rect(chip, 28 + i * 11, 6, 5, 8, 0xC0C0C8);
        canvas_fill_rect(chip, 28 + i * 11, 74, 5, 8, 0xC0C0C8);
    }
    canvas_text_centred(chip, g_mono, 12, 64, 48, 0xE0E0E0, "XM-1638");
    save("DATA/pics/chip.bmp", chip);

    // An 8-bit BMP with a palette: the colour ramp of the globe texture.
    Indexed ramp;
    ramp.width = 256;
    ramp.height = 24;
    ramp.indexes.resize(256 * 24);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 256; x++)
            ramp.indexes[size_t(y) * 256 + x] = uint8_t(x);
    for (int i = 0; i < 256; i++) {
        // Two ramps in one line, joined at entry 128. This needs mix to hold its end colours for t
        // outside 0..1: entry 64 asks for 0.5 and then -0.5, entry 192 for 1.5 and then 0.5.
        uint32_t c = mix(mix(0x101060, 0x40C0FF, float(i) / 128), 0xF2C14E, float(i - 128) / 128);
        ramp.palette[i * 3] = uint8_t(c >> 16);
        ramp.palette[i * 3 + 1] = uint8_t(c >> 8);
        ramp.palette[i * 3 + 2] = uint8_t(c);
    }
    save_indexed("DATA/pics/ramp.bmp", ramp);

    // The anatomy of a panel: the three bands, a button row, the caption box.
    Canvas layout = canvas_make(280, 210, 0x101828);
    canvas_fill_rect(layout, 0, 0, 280, 24, 0x2A3D66);
    canvas_fill_rect(layout, 100, 5, 170, 14, 0x000810);
    canvas_fill_rect(layout, 0, 176, 280, 34, 0x2A3D66);
    for (int k = 0; k < 10; k++)
        canvas_fill_rect(layout, 6 + k * 27, 186, 22, 18, 0x4A78C8);
    canvas_text(layout, g_sans, 11, 6, 16, 0xF2C14E, "top band");
    canvas_text(layout, g_sans, 10, 104, 16, 0x9FB3D9, "caption box");
    canvas_text_centred(layout, g_sans, 13, 140, 100, 0xD0D8FF, "article band");
    canvas_text_centred(layout, g_sans, 10, 140, 118, 0x8090C0, "(rows top .. bottom-1)");
    canvas_text(layout, g_sans, 10, 6, 184, 0xF2C14E, "bottom band: buttons");
    // Drawn last, because the bands reach the edges and would cover it.
    canvas_frame(layout, 0, 0, 280, 210, 0x9FB3D9);
    save("DATA/pics/layout.png", layout);

    Canvas photo = cover_background(9);
    // Scaled before the caption is drawn, so the letters are not blurred by the averaging.
    photo = scale_down(photo, 280, 210);
    canvas_text(photo, g_bold, 20, 14, 34, 0xF2C14E, "a JPEG picture");
    save("DATA/pics/sky.jpg", photo);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_pictures STAGE FONTDIR EXTRA\n");
        // Status 2 means wrong arguments, 1 means that something could not be read or written.
        return 2;
    }
    g_stage = argv[1];
    std::string fonts = argv[2];
    g_sans = font_open(fonts + "/DejaVuSans.ttf");
    g_bold = font_open(fonts + "/DejaVuSans-Bold.ttf");
    g_serif = font_open(fonts + "/DejaVuSerif.ttf");
    g_mono = font_open(fonts + "/DejaVuSansMono.ttf");
    if (!g_sans || !g_bold || !g_serif || !g_mono) {
        std::fprintf(stderr, "gen_pictures: cannot open the DejaVu fonts in %s\n", fonts.c_str());
        return 1;
    }
    std::vector<std::string> panels = read_name_lines(stage_path("DATA/configs/panels.txt"));
    if (panels.empty()) {
        std::fprintf(stderr, "gen_pictures: %s lists no panel\n", stage_path("DATA/configs/panels.txt").c_str());
        return 1;
    }
    // A panel that fails is counted inside paint_panel and the loop goes on with the next.
    for (const std::string& p : panels)
        paint_panel(p);
    paint_covers();
    paint_plasma();
    paint_small_pictures(argv[3]);
    paint_article_pictures();
    font_close(g_sans);
    font_close(g_bold);
    font_close(g_serif);
    font_close(g_mono);
    return g_failures ? 1 : 0;
}
