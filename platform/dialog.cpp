// The dialog layer: windows, controls, the modal loop and the GDI calls.
#include "platform/dialog.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"
#include "gfx/bmpload.h"
#include "gfx/gfx.h"
#include "platform/sdl.h"

#include <cstdio>
#include <cstring>

// EDIT_LIMIT bounds what can be typed: nine digits stay below the signed 32-bit maximum. EDIT_TEXT
// is larger because SetDlgItemInt may store up to 11 characters, as in -2147483648, plus the
// terminator.
enum { EDIT_LIMIT = 9, EDIT_TEXT = 16, LABEL_TEXT = 128, NO_ITEM = -1 };

// The dialog palette: a grey face, white and grey bevels, black text on
// white fields.
enum : uint32_t {
    COLOUR_FACE = 0xC0C0C0,
    COLOUR_LIGHT = 0xFFFFFF,
    COLOUR_SHADOW = 0x808080,
    COLOUR_DARK = 0x000000,
    COLOUR_TEXT = 0x000000,
    COLOUR_FIELD = 0xFFFFFF,
};

// The dialog and each of its controls are windows: one record, so every
// call that takes an HWND takes either.
struct DialogWindow {
    DialogWindow* parent;              // null for the dialog itself
    const DialogControl* control;      // a control's resource entry
    int x, y, width, height;           // pixels; a control's relative to the dialog
    int checked;
    char text[EDIT_TEXT];              // an edit box's digits
    char label[LABEL_TEXT];            // a label's text, once set at run time
    // Tells a label blanked at run time from one that still shows its resource text.
    int labelSet;
    // Characters in text without the terminator. Each edit of text must keep this and caret in
    // step.
    int length;
    // The gap before the character with this index, from 0 to length.
    int caret;

    // The dialog's own state.
    const DialogTemplate* resource;
    DLGPROC proc;
    // Null in a control's own record. The dialog owns both the array and the records it points to.
    DialogWindow** items;
    int itemCount;
    Pix canvas;                        // what the window shows, 0x00RRGGBB
    SDL_Surface* screen;               // the canvas enlarged scale times
    int scale;
    int focus;                         // item index or NO_ITEM
    int pressed;                       // item under the held left button
    int pressedInside;
    // Set by EndDialog. The record lives on until the modal loop has seen the flag, so code
    // further up the call chain can still use it.
    int ended;
    INT_PTR result;
    // Changes to the state set this flag, and the modal loop paints before it waits for the next
    // event. Several changes in one handler thus cost one repaint.
    int needsPaint;
};

struct DialogBitmap {
    Pix pix;
};

struct DialogDC {
    DialogWindow* window;              // a window's DC draws into its canvas
    DialogBitmap* selected;            // a memory DC draws into its bitmap
};

// The innermost open dialog. Nested calls of DialogBoxParamA save and restore it, so the dialogs
// form a stack.
static DialogWindow* activeDialog = nullptr;
static DialogScaleRule scaleRule = nullptr;
// Zero means the desktop size is not known, and scale_for then skips its fit test.
static int desktopWidth = 0, desktopHeight = 0;

void dialog_set_scale_rule(DialogScaleRule rule)
{
    scaleRule = rule;
}

// Before any mode is set the video information describes the desktop; a
// dialog opened over another window keeps what was seen then.
static void note_desktop()
{
    if (sdl().SDL_GetVideoSurface())
        return;
    const SDL_VideoInfo* info = sdl().SDL_GetVideoInfo();
    if (info && info->current_w > 0 && info->current_h > 0) {
        desktopWidth = info->current_w;
        desktopHeight = info->current_h;
    }
}

// Starts from the rule's wish and steps down until the window fits the desktop's width and nine
// tenths of its height. With a desktop of 1920 by 1080, a 400 by 400 dialog and a rule that gives
// 3, the height of 1200 is over the limit of 972, so the scale becomes 2. The result is at least
// 1, even when that does not fit.
static int scale_for(int width, int height)
{
    int scale = scaleRule ? scaleRule(desktopWidth, desktopHeight) : 1;
    if (desktopWidth > 0 && desktopHeight > 0)
        while (scale > 1 && (width * scale > desktopWidth || height * scale * 10 > desktopHeight * 9))
            scale--;
    return scale < 1 ? 1 : scale;
}

// ---- Drawing primitives on a Pix --------------------------------------------

static void fill_rect(Pix* target, int x, int y, int w, int h, uint32_t colour)
{
    // Clipping to the target here lets the line, bevel and dot helpers pass coordinates outside
    // the image. A width or height of zero or less draws nothing.
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int x1 = x + w > target->width ? target->width : x + w;
    int y1 = y + h > target->height ? target->height : y + h;
    for (int row = y0; row < y1; row++)
        for (int column = x0; column < x1; column++)
            target->pixels[(size_t)row * target->width + column] = colour;
}

static void hline(Pix* target, int x, int y, int w, uint32_t colour) { fill_rect(target, x, y, w, 1, colour); }
static void vline(Pix* target, int x, int y, int h, uint32_t colour) { fill_rect(target, x, y, 1, h, colour); }

// A one-pixel frame: top and left in one colour, bottom and right in another.
static void bevel(Pix* target, int x, int y, int w, int h, uint32_t topLeft, uint32_t bottomRight)
{
    // The top and left lines stop one pixel short, so the top right and bottom left corners take
    // the bottomRight colour.
    hline(target, x, y, w - 1, topLeft);
    vline(target, x, y, h - 1, topLeft);
    hline(target, x, y + h - 1, w, bottomRight);
    vline(target, x + w - 1, y, h, bottomRight);
}

static void dotted_rect(Pix* target, int x, int y, int w, int h)
{
    for (int i = 0; i < w; i += 2) {
        fill_rect(target, x + i, y, 1, 1, COLOUR_DARK);
        fill_rect(target, x + i, y + h - 1, 1, 1, COLOUR_DARK);
    }
    for (int i = 0; i < h; i += 2) {
        fill_rect(target, x, y + i, 1, 1, COLOUR_DARK);
        fill_rect(target, x + w - 1, y + i, 1, 1, COLOUR_DARK);
    }
}

// Copies the part of the rectangle that lies inside both images. With sx -5, x 10 and w 20, the
// first step gives sx 0, x 15 and w 15, so the remaining pixels land where they would have without
// clipping.
static void copy_rect(const Pix* source, int sx, int sy, Pix* target, int x, int y, int w, int h)
{
    // Clip against both images, moving the other corner along.
    if (sx < 0) { x -= sx; w += sx; sx = 0; }
    if (sy < 0) { y -= sy; h += sy; sy = 0; }
    if (x < 0) { sx -= x; w += x; x = 0; }
    if (y < 0) { sy -= y; h += y; y = 0; }
    // The right and bottom limits come last because they need the corners already moved by the
    // steps above.
    if (sx + w > source->width) w = source->width - sx;
    if (sy + h > source->height) h = source->height - sy;
    if (x + w > target->width) w = target->width - x;
    if (y + h > target->height) h = target->height - y;
    for (int row = 0; row < h; row++)
        memcpy(target->pixels + (size_t)(y + row) * target->width + x,
               source->pixels + (size_t)(sy + row) * source->width + sx, (size_t)w * 4);
}

// ---- Items ------------------------------------------------------------------

static int item_kind(const DialogWindow* item) { return item->control->kind; }

static bool is_push_button(const DialogWindow* item)
{
    return item_kind(item) == DLG_PUSHBUTTON || item_kind(item) == DLG_DEFPUSHBUTTON;
}

static bool is_clickable(const DialogWindow* item)
{
    int kind = item_kind(item);
    return kind != DLG_LABEL && kind != DLG_GROUPBOX;
}

// A radio group: the run of consecutive radio buttons around index.
static void radio_group(const DialogWindow* d, int index, int* first, int* last)
{
    *first = *last = index;
    // Nothing in the resource marks a group's ends. A control of another kind, even a label,
    // separates two groups, so the order of the controls matters.
    while (*first > 0 && item_kind(d->items[*first - 1]) == DLG_RADIOBUTTON)
        --*first;
    while (*last + 1 < d->itemCount && item_kind(d->items[*last + 1]) == DLG_RADIOBUTTON)
        ++*last;
}

// A group takes one place in the Tab order: its selected button, or the
// first when none is selected.
static bool is_tab_stop(const DialogWindow* d, int index)
{
    const DialogWindow* item = d->items[index];
    if (!is_clickable(item))
        return false;
    if (item_kind(item) != DLG_RADIOBUTTON)
        return true;
    int first, last;
    radio_group(d, index, &first, &last);
    // CheckDlgButton does not clear the rest of a group, so more than one button may be checked.
    // The first checked one then counts.
    for (int i = first; i <= last; i++)
        if (d->items[i]->checked)
            return i == index;
    return index == first;
}

// Ids need not be unique: the first control with the id is the one found.
static int find_item(const DialogWindow* d, int id)
{
    for (int i = 0; i < d->itemCount; i++)
        if (d->items[i]->control->id == id)
            return i;
    return NO_ITEM;
}

// Accepts the dialog or one of its controls, since the tree is one level deep. Null gives null.
static DialogWindow* dialog_of(HWND window)
{
    return window && window->parent ? window->parent : window;
}

static DialogWindow* item_of(HWND dialog, int id)
{
    DialogWindow* d = dialog_of(dialog);
    if (!d || !d->items)
        return nullptr;
    int index = find_item(d, id);
    return index == NO_ITEM ? nullptr : d->items[index];
}

// Leaves the caret behind the last character, so typing goes on at the end.
static void set_edit_text(DialogWindow* item, const char* text)
{
    copy_limited(item->text, text, sizeof item->text);
    item->length = (int)strlen(item->text);
    item->caret = item->length;
}

// ---- Painting -----------------------------------------------------------------

static int text_top(const DialogWindow* item)
{
    return item->y + (item->height - DIALOG_GLYPH_HEIGHT) / 2;
}

static void draw_push_button(Pix* c, const DialogWindow* item, bool focused, bool down, bool isDefault)
{
    int x = item->x, y = item->y, w = item->width, h = item->height;
    fill_rect(c, x, y, w, h, COLOUR_FACE);
    // The extra dark frame takes one pixel on each side, and the bevels below move inward to make
    // room for it.
    if (isDefault || focused) {
        bevel(c, x, y, w, h, COLOUR_DARK, COLOUR_DARK);
        x++, y++, w -= 2, h -= 2;
    }
    if (down) {
        bevel(c, x, y, w, h, COLOUR_SHADOW, COLOUR_SHADOW);
    } else {
        bevel(c, x, y, w, h, COLOUR_LIGHT, COLOUR_DARK);
        bevel(c, x + 1, y + 1, w - 2, h - 2, COLOUR_FACE, COLOUR_SHADOW);
    }
    // The text is placed from the item's full size and not from the reduced x, y, w and h, so it
    // stays put when the dark frame comes or goes. A held button moves it one pixel right and
    // down.
    const char* text = item->control->text;
    int shift = down ? 1 : 0;
    dialog_draw_text(c, item->x + (item->width - dialog_text_width(text, 1)) / 2 + shift,
                     text_top(item) + shift, text, COLOUR_TEXT, 1);
    if (focused)
        dotted_rect(c, item->x + 4, item->y + 4, item->width - 8, item->height - 8);
}

static void draw_check_box(Pix* c, const DialogWindow* item, bool down)
{
    int x = item->x, y = item->y + (item->height - 13) / 2;
    bevel(c, x, y, 13, 13, COLOUR_SHADOW, COLOUR_LIGHT);
    bevel(c, x + 1, y + 1, 11, 11, COLOUR_DARK, COLOUR_FACE);
    fill_rect(c, x + 2, y + 2, 9, 9, down ? COLOUR_FACE : COLOUR_FIELD);
    // Top of each three-pixel column of the tick. The stroke falls over the first three columns
    // and rises over the other four, staying inside the 9 by 9 field.
    static const int kTickTop[7] = {2, 3, 4, 3, 2, 1, 0};
    if (item->checked)
        for (int i = 0; i < 7; i++)
            vline(c, x + 3 + i, y + 3 + kTickTop[i], 3, COLOUR_DARK);
}

static void draw_radio_button(Pix* c, const DialogWindow* item, bool down)
{
    int x = item->x, y = item->y + (item->height - 12) / 2;
    for (int j = 0; j < 12; j++)
        for (int i = 0; i < 12; i++) {
            // Distance from the centre of the 12 by 12 square, kept squared to spare a root.
            // Beyond 6 pixels nothing is drawn, between 4.5 and 6 lies the ring, shaded on its
            // upper left half, and within it the field. The limit of 4.5 for the dot just admits
            // an offset of 1.5 both ways, which makes the dot 4 by 4 pixels.
            float dx = i - 5.5f, dy = j - 5.5f, d2 = dx * dx + dy * dy;
            uint32_t colour;
            if (d2 > 36.0f)
                continue;
            if (d2 > 20.25f)
                colour = dx + dy < 0 ? COLOUR_SHADOW : COLOUR_LIGHT;
            else
                colour = item->checked && d2 <= 4.5f ? COLOUR_DARK : down ? COLOUR_FACE : COLOUR_FIELD;
            fill_rect(c, x + i, y + j, 1, 1, colour);
        }
}

static void draw_tick_label(Pix* c, const DialogWindow* item, bool focused)
{
    const char* text = item->control->text;
    int x = item->x + 17, y = text_top(item);
    dialog_draw_text(c, x, y, text, COLOUR_TEXT, 1);
    if (focused)
        dotted_rect(c, x - 2, y, dialog_text_width(text, 1) + 3, DIALOG_GLYPH_HEIGHT);
}

static void draw_edit(Pix* c, const DialogWindow* item, bool focused)
{
    int x = item->x, y = item->y, w = item->width, h = item->height;
    bevel(c, x, y, w, h, COLOUR_SHADOW, COLOUR_LIGHT);
    bevel(c, x + 1, y + 1, w - 2, h - 2, COLOUR_DARK, COLOUR_FACE);
    fill_rect(c, x + 2, y + 2, w - 4, h - 4, COLOUR_FIELD);
    dialog_draw_text(c, x + 3, text_top(item), item->text, COLOUR_TEXT, 1);
    // Text starts at x + 3 and moves on by a fixed advance, so the caret stands in the column just
    // left of its character.
    if (focused)
        vline(c, x + 2 + item->caret * DIALOG_GLYPH_ADVANCE, text_top(item) + 1, 14, COLOUR_DARK);
}

// One line of text for each line of the label's text.
static void draw_label(Pix* c, const DialogWindow* item)
{
    const char* text = item->labelSet ? item->label : item->control->text;
    char line[LABEL_TEXT];
    for (int y = item->y; text;) {
        const char* end = strchr(text, '\n');
        size_t length = end ? (size_t)(end - text) : strlen(text);
        // A line over 127 characters is cut to fit the buffer, but the search for the next line
        // still starts after the real line break.
        if (length >= sizeof line)
            length = sizeof line - 1;
        memcpy(line, text, length);
        line[length] = 0;
        dialog_draw_text(c, item->x, y, line, COLOUR_TEXT, 1);
        y += DIALOG_GLYPH_HEIGHT;
        // Null ends the loop after the last line. A text that ends in a line break gets one more,
        // empty, line.
        text = end ? end + 1 : nullptr;
    }
}

static void draw_group_box(Pix* c, const DialogWindow* item)
{
    // The frame starts 7 pixels down so that the caption sits across its top edge. Two frames one
    // pixel apart, dark then light, give the etched look.
    int x = item->x, y = item->y + 7, w = item->width, h = item->height - 7;
    bevel(c, x, y, w - 1, h - 1, COLOUR_SHADOW, COLOUR_SHADOW);
    bevel(c, x + 1, y + 1, w - 1, h - 1, COLOUR_LIGHT, COLOUR_LIGHT);
    const char* text = item->control->text;
    // Wipes the frame behind the caption, so it must come after the bevels and before the text.
    fill_rect(c, x + 6, item->y, dialog_text_width(text, 1) + 4, DIALOG_GLYPH_HEIGHT, COLOUR_FACE);
    dialog_draw_text(c, x + 8, item->y, text, COLOUR_TEXT, 1);
}

static void draw_item(DialogWindow* d, int index)
{
    DialogWindow* item = d->items[index];
    Pix* c = &d->canvas;
    bool focused = index == d->focus;
    // A button dragged off while held is drawn raised, which shows that letting go there will not
    // press it.
    bool down = index == d->pressed && d->pressedInside;
    switch (item_kind(item)) {
    case DLG_PUSHBUTTON:
    case DLG_DEFPUSHBUTTON: {
        // A focused push button takes the default frame: the frame shows
        // what Return presses.
        bool otherButtonFocused = d->focus != NO_ITEM && is_push_button(d->items[d->focus]);
        bool isDefault = item_kind(item) == DLG_DEFPUSHBUTTON && !otherButtonFocused;
        draw_push_button(c, item, focused, down, isDefault);
        break;
    }
    case DLG_CHECKBOX:
        draw_check_box(c, item, down);
        draw_tick_label(c, item, focused);
        break;
    case DLG_RADIOBUTTON:
        draw_radio_button(c, item, down);
        draw_tick_label(c, item, focused);
        break;
    case DLG_NUMBER_EDIT:
        draw_edit(c, item, focused);
        break;
    case DLG_LABEL:
        draw_label(c, item);
        break;
    case DLG_GROUPBOX:
        draw_group_box(c, item);
        break;
    }
}

// Converts one canvas colour to the surface's format by dropping the low bits of each channel and
// moving the rest into place. For a 5-6-5 surface the face colour 0xC0C0C0 becomes 24, 48 and 24,
// packed as 0xC618.
static uint32_t screen_pixel(const SDL_PixelFormat* f, uint32_t p)
{
    uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return ((r >> f->Rloss) << f->Rshift) | ((g >> f->Gloss) << f->Gshift) |
           ((b >> f->Bloss) << f->Bshift);
}

static void present(DialogWindow* d)
{
    SDL_Surface* s = d->screen;
    if (!s || !d->canvas.pixels)
        return;
    if (SDL_MUSTLOCK(s) && sdl().SDL_LockSurface(s) < 0)
        return;
    // The pixel size is taken from the surface itself rather than from the depth that set_mode
    // asks for.
    int bytes = s->format->BytesPerPixel;
    int scale = d->scale;
    // Limits the copy to the surface in case it is smaller than the enlarged canvas.
    int w = d->canvas.width * scale < s->w ? d->canvas.width * scale : s->w;
    int h = d->canvas.height * scale < s->h ? d->canvas.height * scale : s->h;
    for (int y = 0; y < h; y++) {
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + (size_t)y * s->pitch;
        if (y % scale) {
            // Every canvas row is the same scale rows of the window.
            memcpy(row, row - s->pitch, (size_t)w * bytes);
            continue;
        }
        const uint32_t* from = d->canvas.pixels + (size_t)(y / scale) * d->canvas.width;
        for (int x = 0; x < w; x++) {
            uint32_t v = screen_pixel(s->format, from[x / scale]);
            if (bytes == 4)
                memcpy(row + 4 * x, &v, 4);
            else if (bytes == 2) {
                uint16_t v16 = (uint16_t)v;
                memcpy(row + 2 * x, &v16, 2);
            } else if (bytes == 3)
                memcpy(row + 3 * x, &v, 3);
        }
    }
    if (SDL_MUSTLOCK(s))
        sdl().SDL_UnlockSurface(s);
    // Four zeros stand for the whole surface.
    sdl().SDL_UpdateRect(s, 0, 0, 0, 0);
}

static INT_PTR send_message(DialogWindow* d, UINT message, WPARAM wParam, LPARAM lParam)
{
    return d->proc ? d->proc(d, message, wParam, lParam) : 0;
}

static void paint(DialogWindow* d)
{
    // Cleared before anything is drawn, so a change made by the dialog procedure during WM_PAINT
    // asks for another pass instead of being lost.
    d->needsPaint = 0;
    if (!d->screen)
        return;
    // Order makes the layers: face, then what the procedure draws on WM_PAINT, then the controls
    // on top. Pixels put on the canvas at other times are wiped here before they could be shown.
    fill_rect(&d->canvas, 0, 0, d->canvas.width, d->canvas.height, COLOUR_FACE);
    send_message(d, WM_PAINT, 0, 0);
    for (int i = 0; i < d->itemCount; i++)
        draw_item(d, i);
    present(d);
}

// ---- The window -----------------------------------------------------------------

// The window is the dialog's size at its scale; the canvas is the dialog's
// size.
static SDL_Surface* set_mode(DialogWindow* d)
{
    // SDL keeps a single video surface, so this call also takes the window away from an outer
    // dialog. DialogBoxParamA sets the outer one's mode again when the inner dialog closes.
    return sdl().SDL_SetVideoMode(d->width * d->scale, d->height * d->scale, 32, SDL_SWSURFACE);
}

static void open_screen(DialogWindow* d, int width, int height)
{
    d->width = width;
    d->height = height;
    d->scale = scale_for(width, height);
    // On the first call the canvas is still the empty one from create_dialog; on a resize this
    // releases the old pixels.
    pix_free(&d->canvas);
    pix_alloc(&d->canvas, width, height);
    d->screen = set_mode(d);
    d->needsPaint = 1;
}

static DialogWindow* create_dialog(const DialogTemplate* resource, DLGPROC proc)
{
    // The empty parentheses zero the record, so unset fields start as null or 0. Focus and pressed
    // need their own start value because 0 is a valid item index.
    DialogWindow* d = new DialogWindow();
    d->resource = resource;
    d->proc = proc;
    d->focus = d->pressed = NO_ITEM;
    d->itemCount = resource->controlCount;
    // At least one slot is allocated, so the array exists even for a dialog without controls.
    d->items = new DialogWindow*[d->itemCount > 0 ? d->itemCount : 1]();
    for (int i = 0; i < d->itemCount; i++) {
        const DialogControl* c = &resource->controls[i];
        DialogWindow* item = new DialogWindow();
        item->parent = d;
        item->control = c;
        item->x = dialog_units_to_pixels(c->x);
        item->y = dialog_units_to_pixels(c->y);
        item->width = dialog_units_to_pixels(c->width);
        item->height = dialog_units_to_pixels(c->height);
        d->items[i] = item;
    }
    open_screen(d, dialog_units_to_pixels(resource->width), dialog_units_to_pixels(resource->height));
    // Without a screen the dialog is still returned. DialogBoxParamA checks for that after
    // WM_INITDIALOG.
    if (d->screen)
        sdl().SDL_WM_SetCaption(resource->caption, resource->caption);
    return d;
}

// Frees the controls, the array and the canvas. The screen is left alone because SDL owns the
// video surface.
static void destroy_dialog(DialogWindow* d)
{
    for (int i = 0; i < d->itemCount; i++)
        delete d->items[i];
    delete[] d->items;
    pix_free(&d->canvas);
    delete d;
}

static const DialogTemplate* find_template(HINSTANCE instance, LPCSTR name)
{
    // The null checks sit in the loop condition, so a missing instance or name simply finds
    // nothing. The first matching name wins.
    for (int i = 0; instance && name && i < instance->dialogCount; i++)
        if (compare_nocase(instance->dialogs[i].name, name) == 0)
            return &instance->dialogs[i];
    return nullptr;
}

// ---- Input ----------------------------------------------------------------------

static void command(DialogWindow* d, int id, unsigned code, DialogWindow* from)
{
    // The control goes along as lParam. It is null when a key such as Escape gave the command and
    // no button was involved.
    send_message(d, WM_COMMAND, dialog_command((unsigned)id, code), (LPARAM)from);
}

// Carries out a completed click from mouse or keyboard. The new check state is stored before the
// command goes out, so a procedure that calls IsDlgButtonChecked while handling it sees the new
// value.
static void click(DialogWindow* d, int index)
{
    DialogWindow* item = d->items[index];
    if (item_kind(item) == DLG_CHECKBOX)
        item->checked = !item->checked;
    if (item_kind(item) == DLG_RADIOBUTTON) {
        int first, last;
        radio_group(d, index, &first, &last);
        for (int i = first; i <= last; i++)
            d->items[i]->checked = i == index;
    }
    // An edit box takes focus and caret when the button goes down, so its release has nothing left
    // to do and sends no command.
    if (item_kind(item) == DLG_NUMBER_EDIT)
        return;
    d->needsPaint = 1;
    command(d, item->control->id, BN_CLICKED, item);
}

// Looks for the next tab stop in the given direction and wraps at the ends. Among 5 items, a step
// of -1 from item 0 gives (-1 + 5) % 5, which is item 4. The last try is the starting item itself,
// so focus stays when there is no other stop.
static void move_focus(DialogWindow* d, int step)
{
    int n = d->itemCount;
    // Without a focus the search starts one place outside, so that the first item tried is 0 going
    // forward and the last one going back.
    int start = d->focus == NO_ITEM ? (step > 0 ? n - 1 : 0) : d->focus;
    for (int k = 1; k <= n; k++) {
        int i = ((start + step * k) % n + n) % n;
        if (is_tab_stop(d, i)) {
            d->focus = i;
            d->needsPaint = 1;
            return;
        }
    }
}

// Return: the focused push button, else the default one, else IDOK.
static void press_default(DialogWindow* d)
{
    // This order matches the frame drawn by draw_item, which moves from the default button to a
    // focused push button.
    if (d->focus != NO_ITEM && is_push_button(d->items[d->focus])) {
        click(d, d->focus);
        return;
    }
    for (int i = 0; i < d->itemCount; i++)
        if (item_kind(d->items[i]) == DLG_DEFPUSHBUTTON) {
            click(d, i);
            return;
        }
    command(d, IDOK, BN_CLICKED, nullptr);
}

static void edit_changed(DialogWindow* d, DialogWindow* item)
{
    d->needsPaint = 1;
    command(d, item->control->id, EN_CHANGE, item);
}

// Returns true when the key has been used up, and false when key_down should treat it as a dialog
// key.
static bool edit_key(DialogWindow* d, DialogWindow* item, const SDL_keysym& key)
{
    int digit = -1;
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9)
        digit = key.sym - SDLK_0;
    if (key.sym >= SDLK_KP0 && key.sym <= SDLK_KP9)
        digit = key.sym - SDLK_KP0;
    if (digit >= 0) {
        // A digit typed into a full box is dropped without EN_CHANGE but still counts as handled.
        if (item->length < EDIT_LIMIT) {
            // The moved part includes the terminator, hence the + 1. With 125 and the caret at 2,
            // two bytes move right and typing 3 gives 1235.
            memmove(item->text + item->caret + 1, item->text + item->caret,
                    (size_t)(item->length - item->caret + 1));
            item->text[item->caret++] = (char)('0' + digit);
            item->length++;
            edit_changed(d, item);
        }
        return true;
    }
    switch (key.sym) {
    case SDLK_BACKSPACE:
        if (item->caret > 0) {
            memmove(item->text + item->caret - 1, item->text + item->caret,
                    (size_t)(item->length - item->caret + 1));
            item->caret--;
            item->length--;
            edit_changed(d, item);
        }
        return true;
    case SDLK_DELETE:
        if (item->caret < item->length) {
            // Starting one character further on, length - caret bytes again take the terminator
            // along.
            memmove(item->text + item->caret, item->text + item->caret + 1,
                    (size_t)(item->length - item->caret));
            item->length--;
            edit_changed(d, item);
        }
        return true;
    case SDLK_LEFT: if (item->caret > 0) item->caret--; break;
    case SDLK_RIGHT: if (item->caret < item->length) item->caret++; break;
    case SDLK_HOME: item->caret = 0; break;
    case SDLK_END: item->caret = item->length; break;
    default:
        // Other characters are refused; navigation keys go on to the dialog.
        return key.sym != SDLK_TAB && key.sym != SDLK_RETURN && key.sym != SDLK_KP_ENTER &&
               key.sym != SDLK_ESCAPE;
    }
    d->needsPaint = 1;
    return true;
}

// Moves focus and selection together within the group, wrapping at its ends. In a group of items 3
// to 5, a step of -1 from item 3 gives offset 2, which is item 5. The click then clears the other
// buttons and sends the command.
static void radio_step(DialogWindow* d, int step)
{
    int first, last;
    radio_group(d, d->focus, &first, &last);
    int size = last - first + 1;
    int next = first + ((d->focus - first + step) % size + size) % size;
    d->focus = next;
    click(d, next);
}

static void key_down(DialogWindow* d, const SDL_keysym& key)
{
    DialogWindow* focused = d->focus == NO_ITEM ? nullptr : d->items[d->focus];
    // An edit box sees the key first, so the arrows move its caret, and a space is swallowed there
    // instead of reaching click below.
    if (focused && item_kind(focused) == DLG_NUMBER_EDIT && edit_key(d, focused, key))
        return;
    switch (key.sym) {
    case SDLK_ESCAPE:
        command(d, IDCANCEL, BN_CLICKED, nullptr);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        press_default(d);
        break;
    case SDLK_TAB:
        move_focus(d, (key.mod & KMOD_SHIFT) ? -1 : 1);
        break;
    case SDLK_SPACE:
        if (focused && is_clickable(focused))
            click(d, d->focus);
        break;
    case SDLK_UP:
    case SDLK_LEFT:
    case SDLK_DOWN:
    case SDLK_RIGHT:
        if (focused && item_kind(focused) == DLG_RADIOBUTTON)
            radio_step(d, key.sym == SDLK_UP || key.sym == SDLK_LEFT ? -1 : 1);
        break;
    default:
        break;
    }
}

// Searches backwards because later items are painted over earlier ones, so the topmost one is hit.
// Labels and group boxes are passed over, which lets a click reach the controls inside a group.
static int item_at(const DialogWindow* d, int x, int y)
{
    for (int i = d->itemCount - 1; i >= 0; i--) {
        const DialogWindow* item = d->items[i];
        if (is_clickable(item) && x >= item->x && y >= item->y && x < item->x + item->width &&
            y < item->y + item->height)
            return i;
    }
    return NO_ITEM;
}

static void mouse_down(DialogWindow* d, int x, int y)
{
    int index = item_at(d, x, y);
    // Stored even when nothing was hit, so that the matching release does nothing.
    d->pressed = index;
    d->pressedInside = 1;
    if (index == NO_ITEM)
        return;
    DialogWindow* item = d->items[index];
    d->focus = index;
    if (item_kind(item) == DLG_NUMBER_EDIT) {
        // Adding half an advance rounds to the nearest gap between characters. The 3 is the text's
        // inset in draw_edit, and the clamp below handles clicks left of the text or past its end.
        int caret = (x - item->x - 3 + DIALOG_GLYPH_ADVANCE / 2) / DIALOG_GLYPH_ADVANCE;
        item->caret = caret < 0 ? 0 : caret > item->length ? item->length : caret;
    }
    d->needsPaint = 1;
}

static void mouse_up(DialogWindow* d, int x, int y)
{
    int index = d->pressed;
    d->pressed = NO_ITEM;
    if (index == NO_ITEM)
        return;
    d->needsPaint = 1;
    // Only a release over the item that was pressed counts; dragging away first cancels the click.
    if (item_at(d, x, y) == index)
        click(d, index);
}

static void mouse_motion(DialogWindow* d, int x, int y)
{
    if (d->pressed == NO_ITEM)
        return;
    int inside = item_at(d, x, y) == d->pressed;
    // Repaints when the pointer crosses the held item's edge, not on each movement.
    if (inside != d->pressedInside) {
        d->pressedInside = inside;
        d->needsPaint = 1;
    }
}

// The ended test keeps a procedure that closed the dialog itself but returned 0 from getting a
// cancel as well.
static void close_request(DialogWindow* d)
{
    // An unhandled close is a cancel, as the default dialog procedure has it.
    if (!send_message(d, WM_CLOSE, 0, 0) && !d->ended)
        command(d, IDCANCEL, BN_CLICKED, nullptr);
}

static void handle_event(DialogWindow* d, const SDL_Event& e)
{
    // The pointer in the canvas's pixels.
    int scale = d->scale > 0 ? d->scale : 1;
    switch (e.type) {
    case SDL_KEYDOWN:
        key_down(d, e.key.keysym);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT)
            mouse_down(d, e.button.x / scale, e.button.y / scale);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
            mouse_up(d, e.button.x / scale, e.button.y / scale);
        break;
    case SDL_MOUSEMOTION:
        mouse_motion(d, e.motion.x / scale, e.motion.y / scale);
        break;
    case SDL_VIDEOEXPOSE:
        d->needsPaint = 1;
        break;
    case SDL_QUIT:
        close_request(d);
        break;
    default:
        break;
    }
}

// ---- Dialogs ------------------------------------------------------------------------

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND, DLGPROC proc, LPARAM param)
{
    const DialogTemplate* resource = find_template(instance, name);
    if (!resource)
        return -1;
    // The dialogs come before the magazine's own SDL start: video is ours
    // only for as long as the dialog is open, so the magazine's window (and
    // its icon) is made afresh afterwards.
    bool ownVideo = false;
    if (!sdl().SDL_WasInit(SDL_INIT_VIDEO)) {
        if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            ownVideo = true;
    }
    // Must come before create_dialog sets a mode, since afterwards the video information describes
    // the dialog's window.
    note_desktop();
    DialogWindow* d = create_dialog(resource, proc);
    DialogWindow* outer = activeDialog;
    activeDialog = d;
    // The first tab stop has the focus before the procedure runs, and WM_INITDIALOG gets that
    // control as wParam. The procedure's return value is not used.
    for (int i = 0; i < d->itemCount && d->focus == NO_ITEM; i++)
        if (is_tab_stop(d, i))
            d->focus = i;
    send_message(d, WM_INITDIALOG, (WPARAM)(d->focus == NO_ITEM ? nullptr : d->items[d->focus]), param);
    // Without a window no input could arrive, so the dialog ends with -1, unless the procedure has
    // already ended it with a result of its own.
    if (!d->screen && !d->ended)
        EndDialog(d, -1);
    // EndDialog merely sets the flag, so the handler that called it runs to its end before the
    // loop stops.
    while (!d->ended) {
        if (d->needsPaint)
            paint(d);
        SDL_Event e;
        if (!sdl().SDL_WaitEvent(&e)) {
            // The event source has failed: nothing more can happen here.
            close_request(d);
            if (!d->ended)
                EndDialog(d, -1);
            break;
        }
        handle_event(d, e);
    }
    // The controls still exist during this message, so the procedure can read them. The result can
    // no longer change, because ended is set by now.
    send_message(d, WM_DESTROY, 0, 0);
    INT_PTR result = d->result;
    // Restored before the record is freed, so GetActiveWindow does not return a dead dialog.
    activeDialog = outer;
    destroy_dialog(d);
    // A nested dialog finds video already running and leaves it on for the outer one.
    if (ownVideo)
        sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // A dialog opened from another one took its window: give it back.
    if (outer) {
        // The old pointer is stale, since the inner dialog set its own mode. The outer canvas kept
        // its size, so a new mode and a repaint bring the picture back.
        outer->screen = set_mode(outer);
        if (outer->screen)
            sdl().SDL_WM_SetCaption(outer->resource->caption, outer->resource->caption);
        outer->needsPaint = 1;
    }
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogWindow* d = dialog_of(dialog);
    if (!d)
        return 0;
    // The first result stands: a second call succeeds but changes nothing.
    if (!d->ended) {
        d->ended = 1;
        d->result = result;
    }
    return 1;
}

HWND GetDlgItem(HWND dialog, int id)
{
    return item_of(dialog, id);
}

HWND GetActiveWindow()
{
    return activeDialog;
}

// Changes this one control and sends no command. Selecting a radio button this way leaves the
// others in its group as they are, unlike a click.
BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    DialogWindow* item = item_of(dialog, id);
    if (!item)
        return 0;
    item->checked = check == BST_CHECKED;
    item->parent->needsPaint = 1;
    return 1;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    DialogWindow* item = item_of(dialog, id);
    return item && item->checked ? BST_CHECKED : BST_UNCHECKED;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    DialogWindow* item = item_of(dialog, id);
    if (!item)
        return 0;
    char text[EDIT_TEXT];
    if (isSigned)
        snprintf(text, sizeof text, "%d", (int)value);
    else
        snprintf(text, sizeof text, "%u", value);
    // No EN_CHANGE follows, unlike typing, so a procedure may call this while handling EN_CHANGE
    // without calling itself again.
    set_edit_text(item, text);
    item->parent->needsPaint = 1;
    return 1;
}

// Parses the whole text as one number. Failure returns 0 with translated left at 0, which is how a
// caller tells it from a real 0. A missing control, an empty text, a lone minus sign or any
// character that is not a digit all fail.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = 0;
    DialogWindow* item = item_of(dialog, id);
    if (!item)
        return 0;
    const char* p = item->text;
    bool negative = isSigned && *p == '-';
    if (negative)
        p++;
    if (!*p)
        return 0;
    uint64_t value = 0;
    for (; *p; p++) {
        if (*p < '0' || *p > '9')
            return 0;
        value = value * 10 + (uint64_t)(*p - '0');
        // Testing after each digit stops the loop long before the 64-bit value could overflow. A
        // negative number may reach 0x80000000, one more than a positive one.
        if (value > (isSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull))
            return 0;
    }
    if (translated)
        *translated = 1;
    // Negation is done on the unsigned type, where it is defined for every value: -5 comes back as
    // 0xFFFFFFFB.
    return negative ? (UINT)(0u - (UINT)value) : (UINT)value;
}

UINT GetDlgItemTextA(HWND dialog, int id, char* text, int size)
{
    DialogWindow* item = item_of(dialog, id);
    if (!text || size <= 0)
        return 0;
    // A missing control reads as empty text, so a usable buffer is filled in that case too.
    const char* source = !item                                  ? ""
                         : item_kind(item) == DLG_NUMBER_EDIT ? item->text
                         : item->labelSet                     ? item->label
                                                              : item->control->text;
    copy_limited(text, source ? source : "", (size_t)size);
    return (UINT)strlen(text);
}

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text)
{
    DialogWindow* item = item_of(dialog, id);
    if (!item || item_kind(item) != DLG_LABEL)
        return 0;
    // The text is copied, so the caller's buffer need not outlive the call.
    copy_limited(item->label, text ? text : "", sizeof item->label);
    item->labelSet = 1;
    item->parent->needsPaint = 1;
    return 1;
}

// Takes sizes in pixels, not dialog units. A control's change waits for the next paint, while a
// dialog's new size sets a new video mode at once and leaves its controls where they were.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags)
{
    if (!window)
        return 0;
    if (window->parent) {
        if (!(flags & SWP_NOMOVE)) {
            window->x = x;
            window->y = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            window->width = cx;
            window->height = cy;
        }
        window->parent->needsPaint = 1;
        return 1;
    }
    // A dialog stays where it is; only its size can change.
    if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0 && (cx != window->width || cy != window->height)) {
        open_screen(window, cx, cy);
        // Gives the new canvas a plain face straight away, for a DC that reads or draws on it
        // before the next paint.
        fill_rect(&window->canvas, 0, 0, cx, cy, COLOUR_FACE);
    }
    return window->screen ? 1 : 0;
}

// ---- Device contexts and bitmaps ----------------------------------------------

HDC GetDC(HWND window)
{
    DialogWindow* d = dialog_of(window);
    if (!d || !d->screen)
        return nullptr;
    DialogDC* dc = new DialogDC();
    // The DC keeps the dialog, not its canvas, so it remains usable when SetWindowPos replaces the
    // canvas. It must be released before the dialog is destroyed.
    dc->window = d;
    return dc;
}

int ReleaseDC(HWND, HDC dc)
{
    // Frees DCs from GetDC and refuses memory DCs; DeleteDC does the reverse.
    if (!dc || !dc->window)
        return 0;
    delete dc;
    return 1;
}

HDC CreateCompatibleDC(HDC)
{
    return new DialogDC();
}

// Works on memory DCs alone. A new DC holds no bitmap, so the first call returns null, and passing
// that null back later deselects the bitmap.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!dc || dc->window)
        return nullptr;
    DialogBitmap* previous = dc->selected;
    dc->selected = static_cast<DialogBitmap*>(object);
    return previous;
}

// Looks the image up at each use, and gives null for a DC that has no pixels behind it.
static Pix* dc_pix(HDC dc)
{
    if (!dc)
        return nullptr;
    if (dc->window)
        return dc->window->canvas.pixels ? &dc->window->canvas : nullptr;
    return dc->selected && dc->selected->pix.pixels ? &dc->selected->pix : nullptr;
}

BOOL BitBlt(HDC target, int x, int y, int cx, int cy, HDC source, int sx, int sy, unsigned long rop)
{
    Pix* to = dc_pix(target);
    Pix* from = dc_pix(source);
    if (!to || !from || rop != SRCCOPY)
        return 0;
    copy_rect(from, sx, sy, to, x, y, cx, cy);
    return 1;
}

// The selected bitmap is not freed with the DC; it remains the caller's to pass to DeleteObject.
BOOL DeleteDC(HDC dc)
{
    if (!dc || dc->window)
        return 0;
    delete dc;
    return 1;
}

// Bitmaps are the one kind of object here, hence the direct cast. A DC that still has the bitmap
// selected must not be drawn with afterwards.
BOOL DeleteObject(HGDIOBJ object)
{
    DialogBitmap* bitmap = static_cast<DialogBitmap*>(object);
    if (!bitmap)
        return 0;
    pix_free(&bitmap->pix);
    delete bitmap;
    return 1;
}

// A picture for an issue that brings none: a dusk gradient with the title.
static void plain_picture(Pix* pix, int width, int height)
{
    pix_alloc(pix, width, height);
    for (int y = 0; y < height; y++) {
        // Runs from 0 in the top row to 255 in the bottom one, taking the colour from 0x304880 to
        // 0x101020. The inner test avoids dividing by zero for a picture one row high.
        int t = y * 255 / (height > 1 ? height - 1 : 1);
        uint32_t r = (uint32_t)(0x30 - t * 0x20 / 255), g = (uint32_t)(0x48 - t * 0x38 / 255),
                 b = (uint32_t)(0x80 - t * 0x60 / 255);
        hline(pix, 0, y, width, (r << 16) | (g << 8) | b);
    }
    const char* title = "Orvane #5";
    // The title is drawn twice, first two pixels right and down in the gradient's bottom colour,
    // as a shadow under the light text.
    int scale = 3;
    dialog_draw_text(pix, (width - dialog_text_width(title, scale)) / 2 + 2, height / 4 + 2, title,
                     0x101020, scale);
    dialog_draw_text(pix, (width - dialog_text_width(title, scale)) / 2, height / 4, title, 0xF0E0A0,
                     scale);
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    const DialogBitmapResource* resource = nullptr;
    // The loop goes on after a match, so the last entry with the name is taken.
    for (int i = 0; instance && name && i < instance->bitmapCount; i++)
        if (compare_nocase(instance->bitmaps[i].name, name) == 0)
            resource = &instance->bitmaps[i];
    if (!resource)
        return nullptr;
    DialogBitmap* bitmap = new DialogBitmap();
    ResourceData file;
    // A file that cannot be fetched gets the drawn substitute in the size the resource states, so
    // the caller still receives a bitmap.
    if (!resource_read(resource->file, &file)) {
        plain_picture(&bitmap->pix, resource->width, resource->height);
    } else {
        // A picture that is there but cannot be read is the caller's failure.
        if (!bmp_load_memory(file.bytes, (size_t)file.size, &bitmap->pix)) {
            delete bitmap;
            bitmap = nullptr;
        }
        // Reached whether or not decoding worked, so the file's bytes are released in both cases.
        resource_data_free(&file);
    }
    return bitmap;
}
