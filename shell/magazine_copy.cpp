// Copying the article's text onto the X selections: Ctrl+C (the article
// shown, as F4 exports it, or the lines selected), and a drag of the left
// button over the text, which selects whole source lines, shows them
// inverted and puts those lines, as F4 exports them, on PRIMARY.
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "articles/art.h"
#include "base/host.h"
#include "platform/xwindow.h"
#include "text/textenc.h"
#include "ui/begcover.h"
#include "ui/endcover.h"
#include "ui/panel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Pixels the pointer moves with the button held before a press becomes a drag.
enum { DRAG_START = 4 };

static std::string utf8_of_latin1(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += (char)c;
        } else {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Puts the text (in the encoding) on the selections; the caption
// says how many lines it has.
static int offer(std::string text, int selections)
{
    if (!textenc_is_utf8())
        text = utf8_of_latin1(text);
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    if (!text.empty() && text.back() != '\n')
        lines++;
    if (!xwindow_offer_selection(text, selections)) {
        magazine_say("Nothing copied: no X clipboard here");
        return 0;
    }
    char said[64];
    snprintf(said, sizeof said, lines == 1 ? "Copied %i line" : "Copied %i lines", lines);
    magazine_say(said);
    return 1;
}

int magazine_copy_article()
{
    const Art* art = magazine_current_article();
    std::string text;
    if (!art)
        return 0;
    bool selected = art->selectedFirst > 0;
    if (selected ? !art_export_lines(art, art->selectedFirst, art->selectedLast, &text)
                 : !art_export_string(art, &text))
        return 0;
    return offer(text, XWINDOW_PRIMARY | XWINDOW_CLIPBOARD);
}

// ---- Selecting lines with the mouse ---------------------------------------------

struct LineDrag {
    const Art* art;   // the article pressed in; null: no drag
    int x, y;         // where the button went down
    int anchor;       // the source line pressed on
    int moved;
};

static LineDrag drag;

static bool reading_article()
{
    const Magazine& m = magazine;
    return m.article && m.current_panel && !m.search_active && begcover_finished() && !endcover_running();
}

static int line_under(int x, int y)
{
    const Panel* panel = magazine.current_panel;
    return art_source_line_at(magazine.article, panel->article_x, x, y - panel->top_band.height);
}

void magazine_select_press(int x, int y)
{
    drag.art = nullptr;
    if (!reading_article())
        return;
    Art* art = magazine.article;
    const Panel* panel = magazine.current_panel;
    int row = y - panel->top_band.height;
    if (row < 0 || row >= panel->article_band.height)
        return;
    // A press in the band ends the selection shown; one on a link is the link's.
    if (art->selectedFirst) {
        art_select_lines(art, 0, 0);
        magazine_note_input();
    }
    if (art_link_at(art, panel->article_x, x, row) != -1)
        return;
    int line = line_under(x, y);
    if (line)
        drag = {art, x, y, line, 0};
}

void magazine_select_motion(int x, int y)
{
    if (!drag.art)
        return;
    Art* art = magazine.article;
    if (drag.art != art || !reading_article()) {
        drag.art = nullptr;
        return;
    }
    if (!drag.moved && abs(x - drag.x) + abs(y - drag.y) < DRAG_START)
        return;
    // From now on the button selects: it follows no link it passes over.
    drag.moved = 1;
    mouseState->button_bits &= ~MOUSE_BUTTON_LEFT;
    int line = line_under(x, y);
    if (line)
        art_select_lines(art, drag.anchor, line);
    else if (!art->selectedFirst)
        art_select_lines(art, drag.anchor, drag.anchor);
    magazine_note_input();
}

void magazine_select_release(int x, int y)
{
    magazine_select_motion(x, y);
    const Art* art = magazine.article;
    bool selected = drag.art && drag.art == art && drag.moved && art->selectedFirst;
    drag.art = nullptr;
    std::string text;
    if (selected && art_export_lines(art, art->selectedFirst, art->selectedLast, &text))
        offer(text, XWINDOW_PRIMARY);
}
