/*
 * Draws the starter pictures of a new issue and writes them below root. new_paint_pictures opens
 * two fonts, then runs paint_panel, paint_covers and paint_small, which build canvases in memory
 * and hand them to the Painter for saving. The Painter carries the root folder, the fonts and an
 * ok flag that one failed save turns false for good. Button, bar and caption positions come from
 * the layout argument, which new_panel_layout can supply.
 */
#include "tools/magtool/new_pictures.h"

#include "canvas.h"
#include "imgwrite.h"
#include "stockart.h"

#include <cstdio>
#include <filesystem>
#include <random>

NewPanelLayout new_panel_layout()
{
    NewPanelLayout layout;
    // Fourteen buttons of 40 pixels with gaps of 4: x runs from 12 to 12 + 13 * 44 = 584, so the
    // last ends at 624, inside the 640-pixel skin. Actions run from 1 to 14, matching the entries
    // of kButtonLabels after the empty one.
    for (int i = 0; i < 14; i++)
        layout.buttons.push_back({12 + i * 44, 430, 40, 40, i + 1});
    return layout;
}

namespace {

const uint32_t kBand = 0x22335A, kBandDark = 0x0B1222, kArticle = 0x0A1020, kRest = 0x2A3D66, kLit = 0x4A78C8;
const uint32_t kGold = 0xF2C14E, kPale = 0xC8D4FF;

// What each action's button shows, by action code.
const char* const kButtonLabels[15] = {"", "\u00D7", "?", "\u25B6\u25B6", "\u25C0\u25C0", "\u25B2", "\u25BC",
                                       "\u21D1", "\u21D3", "\u266A1", "\u266A2", "\u266A3", "\u266A4",
                                       "\u25A0", "\u2261"};

struct Painter {
    std::string root;
    GenFont* sans = nullptr;
    GenFont* bold = nullptr;
    bool ok = true;

    // The extension of name picks the encoder; with another extension nothing is written and
    // save_result reports a failure. Parent folders are created first, so pictures need no
    // particular saving order.
    void save(const std::string& name, const Canvas& c)
    {
        std::string path = root + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        bool written = false;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
            written = write_png(path, c);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0)
            written = write_jpg(path, c, 90);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0)
            written = write_bmp24(path, c);
        save_result(path, written);
    }
    void save_indexed(const std::string& name, const Indexed& picture, bool bmp)
    {
        std::string path = root + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        save_result(path, bmp ? write_bmp8(path, picture) : write_gif(path, picture));
    }
    void save_result(const std::string& path, bool written)
    {
        if (!written) {
            fprintf(stderr, "magtool new: %s: cannot write\n", path.c_str());
            ok = false;
        }
    }
};

// The largest pixel size up to size at which the text fits the width.
int fitted(GenFont* font, int size, int width, const std::string& text)
{
    // Shrinks one pixel at a time and stops at 8 even if the text is still too wide; a size of 8
    // or less comes back unchanged.
    while (size > 8 && text_width(font, size, text) > width)
        size--;
    return size;
}

void stars(Canvas& c, unsigned seed, int count)
{
    // mt19937 gives the same sequence for a seed on every platform, and plain remainders avoid the
    // library's distributions, which may differ, so a seed repeats its star field.
    std::mt19937 rng(seed);
    for (int i = 0; i < count; i++) {
        float x = float(rng() % c.width), y = float(rng() % c.height);
        // Runs from 0.30 to 0.99, since the remainder is at most 69.
        float bright = 0.3f + float(rng() % 70) / 100.0f;
        canvas_disc(c, x, y, 0.7f, mix(0x8090FF, 0xFFFFFF, bright), bright);
    }
}

// Draws both states, so the lit picture lines up with the resting one: size, label and position
// are the same and only colours differ. action must be 0 to 14, the range of kButtonLabels.
Canvas button_face(Painter& p, const NewButton& b, bool lit)
{
    Canvas c = canvas_make(b.w, b.h, 0);
    canvas_gradient(c, 0, 0, b.w, b.h, lit ? kLit : kRest, lit ? kRest : kBandDark);
    canvas_bevel(c, 0, 0, b.w, b.h, 2, 0);
    canvas_text_centred(c, p.bold, 15, b.w / 2, b.h / 2 + 6, lit ? 0xFFFFFF : kPale, kButtonLabels[b.action]);
    canvas_no_zero(c);
    return c;
}

void paint_panel(Painter& p, const std::string& title, const NewPanelLayout& l)
{
    Canvas skin = canvas_make(640, 480, 0);
    canvas_gradient(skin, 0, 0, 640, l.top, kBand, kBandDark);
    canvas_gradient(skin, 0, l.top, 640, l.bottom - l.top, kArticle, 0x060A16);
    canvas_gradient(skin, 0, l.bottom, 640, 480 - l.bottom, kBand, kBandDark);
    // The gold lines lie just outside the article area, on rows top - 1 and bottom, so rows top to
    // bottom - 1 stay clear of them.
    canvas_fill_rect(skin, 0, l.top - 1, 640, 1, kGold);
    canvas_fill_rect(skin, 0, l.bottom, 640, 1, kGold);
    canvas_fill_rect(skin, l.caption_x - 4, l.caption_y - 3, l.caption_w + 8, l.caption_h + 9, 0x050810);
    canvas_bevel(skin, l.caption_x - 4, l.caption_y - 3, l.caption_w + 8, l.caption_h + 9, 1, 1);
    canvas_fill_rect(skin, l.bar_x - 2, l.bar_y - 2, l.bar_w / 2 + 4, l.bar_h + 4, 0x050810);
    // The title starts 16 pixels right of the bar's visible width, bar_w / 2; the limit subtracts
    // 24, which leaves 8 pixels free at the right edge.
    canvas_text(skin, p.bold, fitted(p.bold, 14, 640 - (l.bar_x + l.bar_w / 2 + 24), title),
                l.bar_x + l.bar_w / 2 + 16, 26, kGold, title);
    for (const NewButton& b : l.buttons) {
        // The resting face becomes part of the skin, while the lit face goes to its own file:
        // action 1 gives b01.png.
        Canvas rest = button_face(p, b, false);
        canvas_copy(rest, 0, 0, rest.width, rest.height, skin, b.x, b.y);
        char name[64];
        snprintf(name, sizeof name, "DATA/panels/main/b%02d.png", b.action);
        p.save(name, button_face(p, b, true));
    }
    canvas_no_zero(skin);
    p.save("DATA/panels/main/skin.png", skin);

    // The picture holds two halves side by side, gold then dark, each bar_w / 2 wide, which is why
    // the skin's slot is only that wide plus its border. Keep bar_w even, or the last column stays
    // unpainted.
    Canvas bar = canvas_make(l.bar_w, l.bar_h, 0);
    canvas_gradient(bar, 0, 0, l.bar_w / 2, l.bar_h, 0xFFE08A, kGold);
    canvas_fill_rect(bar, l.bar_w / 2, 0, l.bar_w / 2, l.bar_h, kRest);
    p.save("DATA/panels/main/bar.png", bar);
}

Canvas cover_background(unsigned seed)
{
    Canvas c = canvas_make(640, 480, 0);
    canvas_gradient(c, 0, 0, 640, 480, 0x050818, 0x1A1040);
    stars(c, seed, 300);
    return c;
}

void paint_covers(Painter& p, const std::string& title)
{
    Canvas cov = cover_background(1);
    canvas_text_centred(cov, p.bold, fitted(p.bold, 64, 600, title), 320, 200, kGold, title);
    canvas_text_centred(cov, p.sans, 18, 320, 250, kPale, "a new issue, made with magtool new");
    canvas_text_centred(cov, p.sans, 13, 320, 452, 0x8090C0, "the magazine opens by itself in a few seconds ...");
    p.save("DATA/panels/cov.png", cov);

    Canvas tam = cover_background(2);
    canvas_text(tam, p.bold, fitted(p.bold, 36, 560, title), 40, 90, kGold, title);
    const char* contents[] = {"The first page", "Making this issue", "Help: keys and buttons"};
    for (int i = 0; i < 3; i++)
        canvas_text(tam, p.sans, 18, 60, 160 + i * 32, kPale, std::string("\u00B7  ") + contents[i]);
    p.save("DATA/panels/tamsel.png", tam);

    Canvas end = canvas_make(640, 480, 0);
    canvas_gradient(end, 0, 0, 640, 480, 0x0A0820, 0x6A2A50);
    stars(end, 5, 120);
    // The fit is measured on the whole sentence, not on the title alone, so the 600-pixel limit
    // applies to what is drawn.
    canvas_text_centred(end, p.bold, fitted(p.bold, 24, 600, "Thanks for reading " + title), 320, 465, 0xFFE0F0,
                        "Thanks for reading " + title);
    canvas_no_zero(end);
    p.save("DATA/panels/cov2.png", end);

    // The globe's texture: black is transparent, so only the grid and the words turn.
    Canvas tex = canvas_make(640, 480, 0);
    for (int y = 0; y < 480; y += 40)
        canvas_fill_rect(tex, 0, y, 640, 1, 0x203070);
    for (int x = 0; x < 640; x += 40)
        canvas_fill_rect(tex, x, 0, 1, 480, 0x203070);
    const char* lines[] = {"THANKS FOR READING", "SEE YOU NEXT ISSUE", "PRESS ESCAPE TO LEAVE"};
    for (int i = 0; i < 3; i++)
        canvas_text_centred(tex, p.bold, 32, 320, 140 + i * 100, i % 2 ? 0x80E0FF : kGold, lines[i]);
    p.save("DATA/panels/text.png", tex);
}

void paint_small(Painter& p, const std::string& title)
{
    p.save_indexed("DATA/panels/plasma.gif", plasma_map(), false);
    p.save("DATA/panels/cursor.png", cursor_arrow());

    Canvas icon = canvas_make(32, 32, 0);
    canvas_disc(icon, 16, 16, 15, kRest, 1);
    canvas_text_centred(icon, p.bold, 20, 16, 23, kGold, title.substr(0, 1));
    canvas_no_zero(icon);
    p.save("DATA/panels/icon.bmp", icon);

    Canvas launcher = cover_background(3);
    // Cropped before the text is drawn, so text positions count from the corner of the 300 by 280
    // picture: starting at 18 with a limit of 264 leaves 18 on the right.
    launcher = canvas_crop(launcher, 170, 100, 300, 280);
    canvas_text(launcher, p.bold, fitted(p.bold, 40, 264, title), 18, 80, kGold, title);
    canvas_text(launcher, p.sans, 11, 20, 186, 0x8090C0, "START opens the magazine, Setup the engine");
    // An 8-bit picture needs a palette, so the canvas is quantized after the last drawing step.
    p.save_indexed("DATA/panels/launcher.bmp", quantize(launcher), true);

    Canvas search = canvas_make(400, 90, 0);
    canvas_gradient(search, 0, 0, 400, 90, 0x2A3D66, 0x0B1222);
    canvas_bevel(search, 0, 0, 400, 90, 2, 0);
    canvas_text(search, p.bold, 16, 16, 26, kGold, "Search the issue");
    canvas_text(search, p.sans, 11, 16, 80, 0x9FB3D9, "Return searches \u00B7 t: title \u00B7 a: author \u00B7 k: keywords");
    canvas_fill_rect(search, 14, 40, 372, 24, 0x000810);
    canvas_bevel(search, 14, 40, 372, 24, 1, 1);
    p.save("DATA/panels/search.jpg", search);

    for (int lit = 0; lit < 2; lit++) {
        Canvas logo = canvas_make(160, 60, 0);
        canvas_gradient(logo, 0, 0, 160, 60, lit ? kLit : kRest, kBandDark);
        canvas_bevel(logo, 0, 0, 160, 60, 2, 0);
        canvas_text_centred(logo, p.bold, fitted(p.bold, 20, 160 - 2 * 10, "back to page 1"), 80, 38,
                            lit ? 0xFFFFFF : kGold, "back to page 1");
        canvas_no_zero(logo);
        p.save(lit ? "DATA/pics/home_hi.png" : "DATA/pics/home.png", logo);
    }
}

}  // namespace

bool new_paint_pictures(const std::string& root, const std::string& fontDir, const std::string& title,
                        const NewPanelLayout& layout)
{
    Painter p;
    p.root = root;
    p.sans = font_open(fontDir + "/DejaVuSans.ttf");
    p.bold = font_open(fontDir + "/DejaVuSans-Bold.ttf");
    if (!p.sans || !p.bold) {
        fprintf(stderr, "magtool new: %s: no DejaVuSans.ttf and DejaVuSans-Bold.ttf there (--fonts DIR)\n",
                fontDir.c_str());
        p.ok = false;
    } else {
        paint_panel(p, title, layout);
        paint_covers(p, title);
        paint_small(p, title);
    }
    // Reached on failure too: one font may have opened without the other, so each is tested by
    // itself.
    if (p.sans)
        font_close(p.sans);
    if (p.bold)
        font_close(p.bold);
    return p.ok;
}
