/*
 * Builds a panel from its pictures and draws what surrounds the article. panel_create comes first:
 * it loads the picture, cuts it into bands and prepares the work images; the setters and adders
 * then attach bar, caption box, buttons and chains to the same Panel. At run time the mouse
 * position is looked up in a compressed mask to find the hovered button, and panel_draw_decor
 * paints everything by one clock reading. Drawing also records what is shown, which
 * panel_decor_changes compares with the clock to find the areas due for a redraw. panel_destroy
 * releases it all and leaves an empty panel.
 */
#include "ui/panel.h"

#include "base/misc.h"
#include "gfx/loadreason.h"
#include "articles/art.h"
#include "fsys/config.h"
#include "fsys/mx_fsys.h"
#include "gfx/gifload.h"
#include "gfx/pixload.h"
#include "platform/sdl.h"
#include "ui/ui_calls.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

static const char kUnit[] = "panel";

enum { kButtonFrameMs = 120 };

// ---- Pictures ----------------------------------------------------------------

// A band is a view of the picture's rows (it owns no block): the picture is
// read once and kept whole, never copied.
static void view_rows(const Pix* picture, int firstRow, int endRow, Pix* band)
{
    // An empty range leaves the band untouched, with the zero size panel_create gave it, so its
    // height can still be added up in draw_bands.
    if (endRow <= firstRow)
        return;
    band->block = nullptr;
    // The pointer goes into the picture's own memory, so a band is valid just as long as
    // panel->picture stays loaded.
    band->pixels = picture->pixels + (size_t)firstRow * picture->width;
    band->width = picture->width;
    band->height = endRow - firstRow;
}

static void cut_bands(Panel* panel, const Pix* picture, int top, int bottom)
{
    // With 480 rows, top 40 and bottom 420 give bands of 40, 380 and 60 rows. With top 0 and
    // bottom 420 the article band has 420 rows and the bottom band 60. With both below 1 the
    // article band is the whole picture.
    int height = picture->height;
    if (top < 1 && bottom < 1) {
        view_rows(picture, 0, height, &panel->article_band);
        return;
    }
    // Rows outside the picture would cut bands of negative height.
    if (top < 1) {
        if (bottom > height)
            FATAL("Internal error !");
        view_rows(picture, 0, bottom, &panel->article_band);
        view_rows(picture, bottom, height, &panel->bottom_band);
        panel->has_bottom = 1;
        return;
    }
    // The first test also catches a bottom below 1 given together with a real top.
    if (bottom - top < 1 || bottom > height)
        FATAL("Internal error !");
    view_rows(picture, 0, top, &panel->top_band);
    view_rows(picture, top, bottom, &panel->article_band);
    view_rows(picture, bottom, height, &panel->bottom_band);
    panel->has_top = 1;
    panel->has_bottom = 1;
}

static void mask_from_pixels(const Pix8& pixels, PanelMask* mask)
{
    mask->width = pixels.width;
    mask->height = pixels.height;
    // rowStart gets one entry more than there are rows, so the runs of row y lie between entries y
    // and y + 1, for the last row too.
    mask->rowStart.assign(1, 0);
    mask->runs.clear();
    for (int y = 0; y < pixels.height; y++) {
        const uint8_t* row = pixels.pixels + (size_t)y * pixels.width;
        for (int x = 0; x < pixels.width; x++)
            if (x + 1 == pixels.width || row[x + 1] != row[x])
                mask->runs.push_back((uint32_t)(x + 1) << 8 | row[x]);
        mask->rowStart.push_back((uint32_t)mask->runs.size());
    }
    mask->runs.shrink_to_fit();
}

uint8_t panel_mask_value(const PanelMask& mask, int x, int y)
{
    // The first run of the row that ends after x.
    const uint32_t* first = mask.runs.data() + mask.rowStart[(size_t)y];
    const uint32_t* end = mask.runs.data() + mask.rowStart[(size_t)y + 1];
    // The 0xFF makes the key larger than a run that ends just before x, whatever its value. In the
    // row above, x = 99 finds the run ending at 100 (value 0), and x = 100 passes it and finds the
    // one ending at 150 (value 3). x and y must lie inside the mask: past the last column there is
    // no run to find.
    const uint32_t* run = std::upper_bound(first, end, (uint32_t)x << 8 | 0xFF);
    return (uint8_t)(*run & 0xFF);
}

int panel_mask_holds(const PanelMask& mask, int value)
{
    // The value is cut to its low byte, as panel_add_button does, so 259 is looked for as 3. The
    // search goes through the runs of the whole mask, unlike the look-up of a single point.
    for (uint32_t run : mask.runs)
        if ((run & 0xFF) == (uint32_t)(uint8_t)value)
            return 1;
    return 0;
}

static void load_mask(Panel* panel, const char* maskName, int width, int height)
{
    panel->has_mask = 1;
    Pix8 pixels = {};
    if (!pix8_load_gif(maskName, &pixels, nullptr)) {
        fatal_about(maskName, load_reason());
        FATAL("Pix loader error ![GIF]");
    }
    if (pixels.width != width || pixels.height != height) {
        char reason[96];
        // The sizes are written into the message before pix8_free is called on the pixels they are
        // read from.
        snprintf(reason, sizeof reason, "%i x %i, not the panel picture's %i x %i", pixels.width,
                 pixels.height, width, height);
        pix8_free(&pixels);
        fatal_about(maskName, reason);
        FATAL("Buttonmask have wrong size !");
    }
    mask_from_pixels(pixels, &panel->mask);
    pix8_free(&pixels);
}

static int workImagesOnDemand = 0;

void panel_set_work_images_on_demand(int on)
{
    // Affects panels created afterwards. A panel that already exists keeps its work images until
    // panel_drop_work_images is called on it.
    workImagesOnDemand = on;
}

bool panel_work_images_are_transient()
{
    return workImagesOnDemand != 0;
}

static void size_only(Pix* image, int width, int height)
{
    // The free comes first, so that the size set afterwards stands. The image then has a size but
    // no pixels, and code that needs just the measurements can go on using it.
    pix_free(image);
    image->width = width;
    image->height = height;
}

void panel_need_work_image(Panel* panel, int target)
{
    const Pix& band = panel->article_band;
    Pix* image = target == 0 ? &panel->image_a : &panel->image_b;
    // An image that already has pixels is left alone, so calling this again does not wipe what was
    // painted into it.
    if (image->pixels)
        return;
    pix_free(image);
    pix_alloc(image, band.width, band.height);
    // The band consists of whole rows of the picture, one after another, so a single copy of 4
    // bytes per pixel covers it.
    memcpy(image->pixels, band.pixels, (size_t)band.width * band.height * 4);
}

void panel_drop_work_images(Panel* panel)
{
    const Pix& band = panel->article_band;
    size_only(&panel->image_a, band.width, band.height);
    size_only(&panel->image_b, band.width, band.height);
}

void panel_create(Panel* panel, const char* pictureName, int top, int bottom,
                  const char* maskName)
{
    *panel = Panel();
    // The panel was overwritten without freeing what it held, so one that is in use must go
    // through panel_destroy first. This time is the zero point for the frames of the chains.
    panel->created_ticks = sdl().SDL_GetTicks();
    if (!pictureName)
        FATAL("Internal error !");
    Pix& picture = panel->picture;
    pix_load(pictureName, &picture);
    cut_bands(panel, &picture, top, bottom);
    const Pix& band = panel->article_band;
    if (workImagesOnDemand) {
        size_only(&panel->image_a, band.width, band.height);
        size_only(&panel->image_b, band.width, band.height);
    } else {
        pix_alloc(&panel->image_a, band.width, band.height);
        memcpy(panel->image_a.pixels, band.pixels, (size_t)band.width * band.height * 4);
    }
    if (maskName)
        load_mask(panel, maskName, picture.width, picture.height);
    // Unlike image_a, image_b gets memory here but no copy of the band.
    if (!workImagesOnDemand)
        pix_alloc(&panel->image_b, band.width, band.height);
}

void panel_set_article_x(Panel* panel, int x) { panel->article_x = x; }

void panel_set_progress_bar(Panel* panel, const char* pictureName, int x, int y)
{
    // Freeing first lets the function be called again to replace the bar.
    pix_free(&panel->bar_image);
    pix_load(pictureName, &panel->bar_image);
    panel->has_progress_bar = 1;
    panel->bar_x = x;
    panel->bar_y = y;
}

void panel_set_caption_box(Panel* panel, int x, int y, int width, int height)
{
    pix_free(&panel->caption_image);
    pix_alloc(&panel->caption_image, width, height);
    panel->has_caption_box = 1;
    panel->caption_x = x;
    panel->caption_y = y;
}

// Reads one picture per listed line into a growing array: the array never
// outgrows the file, whatever count a file claims.
struct FrameList {
    Pix* frames;
    int count;
    int capacity;
};

static void frame_list_add(FrameList* list, const char* name)
{
    if (list->count == list->capacity) {
        // Capacity goes 8, 16, 32 and so on. The entries are copied as they stand and the old
        // array is deleted without pix_free, because the new entries now hold the same pictures.
        int capacity = list->capacity ? list->capacity * 2 : 8;
        Pix* frames = new Pix[capacity]();
        for (int i = 0; i < list->count; i++)
            frames[i] = list->frames[i];
        delete[] list->frames;
        list->frames = frames;
        list->capacity = capacity;
    }
    pix_load(name, &list->frames[list->count++]);
}

static void free_frames(Pix* frames, int count)
{
    for (int i = 0; i < count; i++)
        pix_free(&frames[i]);
    delete[] frames;
}

static int is_animation_name(const char* name)
{
    size_t length = strlen(name);
    // A name that is nothing but the ending does not count as an animation.
    return length > 4 && compare_nocase(name + length - 4, ".ani") == 0;
}

static void load_button_frames(Button* button, const char* listName)
{
    log_message("Animated button found!: [%s]", listName);
    ConfigFile config;
    if (!config_open(&config, listName)) {
        fatal_about(listName, "missing");
        FATAL("Cannot open button animation file !");
    }
    char line[CONFIG_LINE_SIZE];
    FrameList list = {};
    // The frame count is the number of names read. An empty list gives 0 frames, and
    // draw_button_frame then draws nothing.
    while (config_read_name(config.file, line, sizeof line))
        frame_list_add(&list, line);
    config_close(&config);
    button->frames = list.frames;
    button->frame_count = list.count;
}

void panel_add_button(Panel* panel, const char* pictureName, int x, int y, int maskValue,
                      int action)
{
    Button* button = new Button();
    button->x = x;
    button->y = y;
    button->mask_value = (uint8_t)(maskValue & 0xFF);
    button->action = action;
    if (is_animation_name(pictureName)) {
        button->animated = 1;
        button->hover_start = 0;
        load_button_frames(button, pictureName);
    } else {
        pix_load(pictureName, &button->image);
    }
    // Buttons are put at the front of the list, so the last one added is searched first. If two
    // share a mask value, the later one answers to the pointer.
    button->next = panel->buttons;
    panel->buttons = button;
}

void panel_add_anichain(Panel* panel, const char* fileName)
{
    ConfigFile config;
    if (!config_open(&config, fileName)) {
        fatal_about(fileName, "missing");
        FATAL("Cannot open AniChain file !");
    }
    char line[CONFIG_LINE_SIZE];
    int header[4];
    // chain_frame divides by the delay and takes the remainder by the frame count, so neither may
    // be 0.
    if (!config_read_name(config.file, line, sizeof line) ||
        config_scan_numbers(line, header, 4) < 4 || header[0] < 1 || header[1] == 0)
        FATAL("Internal error !");
    // The chain is the panel's from the start, so a stop in a frame frees
    // the frames read before it with the panel.
    AniChain* chain = new AniChain();
    chain->frame_count = header[0];
    chain->delay = header[1];
    chain->x = header[2];
    chain->y = header[3];
    // No frame has number -1, so the first draw decodes a picture and panel_decor_changes reports
    // the chain until it has been drawn.
    chain->decoded = -1;
    chain->shown = -1;
    chain->next = panel->anichains;
    panel->anichains = chain;
    for (int i = 0; i < header[0]; i++) {
        if (!config_read_name(config.file, line, sizeof line))
            FATAL("Internal error !");
        // The entry is added before it is loaded, so that panel_destroy also reaches a file that
        // was read in part. Files stay undecoded here; draw_anichains decodes one frame at a time
        // into chain->picture.
        chain->files.emplace_back();
        pix_file_load(line, &chain->files.back());
    }
    config_close(&config);
}

void panel_set_mouse(Panel* panel, int x, int y)
{
    panel->mouse_x = x;
    panel->mouse_y = y;
}

static int mouse_in_mask(const Panel* panel)
{
    // Guards the look-up in panel_mask_value, which does not test its coordinates. Without a mask
    // the answer is 0, so no button can be hovered.
    return panel->has_mask && panel->mouse_x >= 0 && panel->mouse_y >= 0 &&
           panel->mouse_x < panel->mask.width && panel->mouse_y < panel->mask.height;
}

static uint8_t mask_under_mouse(const Panel* panel)
{
    return panel_mask_value(panel->mask, panel->mouse_x, panel->mouse_y);
}

int panel_hovered_action(const Panel* panel)
{
    if (!panel->buttons || !mouse_in_mask(panel))
        return 0;
    uint8_t value = mask_under_mouse(panel);
    // The first match wins, as in draw_buttons, so the action belongs to the button that is drawn.
    // 0 is also the answer when nothing is hovered.
    for (const Button* button = panel->buttons; button; button = button->next) {
        if (button->mask_value == value)
            return button->action;
    }
    return 0;
}

// ---- Decorations ---------------------------------------------------------------

static void draw_bands(const Panel* panel, Pix* screen)
{
    blit(&panel->top_band, 0, 0, screen, BLIT_COPY, 0);
    // The bottom band starts where the other two end: 40 + 380 = row 420. A missing top band adds
    // 0.
    blit(&panel->bottom_band, 0, panel->top_band.height + panel->article_band.height, screen,
         BLIT_COPY, 0);
}

static int chain_frame(const Panel* panel, const AniChain* chain, uint32_t now)
{
    // The difference is unsigned, so it stays right when the tick counter wraps. After 1000 ms,
    // with a delay of 120 and 5 frames, 1000 / 120 = 8 and 8 % 5 gives frame 3.
    return (int)(((now - panel->created_ticks) / (uint32_t)chain->delay) %
                 (uint32_t)chain->frame_count);
}

static void draw_anichains(const Panel* panel, uint32_t now, Pix* screen)
{
    for (AniChain* chain = panel->anichains; chain; chain = chain->next) {
        int frame = chain_frame(panel, chain, now);
        // decoded tells which frame chain->picture holds, shown which one the screen has. They are
        // separate because panel_set_motion carries over shown to a panel that has not decoded
        // anything yet.
        if (chain->decoded != frame) {
            pix_file_decode(&chain->files[(size_t)frame], &chain->picture);
            chain->decoded = frame;
        }
        blit(&chain->picture, chain->x, chain->y, screen, BLIT_COPY, 0);
        chain->shown = frame;
    }
}

static void draw_button_frame(const Button* button, int frame, Pix* screen)
{
    if (frame >= 0 && frame < button->frame_count)
        blit(&button->frames[frame], button->x, button->y, screen, BLIT_KEYED, 0);
}

static void draw_hovered_button(Button* button, uint32_t now, Pix* screen)
{
    if (!button->animated) {
        blit(&button->image, button->x, button->y, screen, BLIT_KEYED, 0);
        return;
    }
    // Clears the rewind clock, so that leaving the button later starts a new one. hover_start 0
    // means the hover has just begun; after 400 ms the frame is 400 / 120 = 3, held at the last
    // frame from then on.
    button->rewind_stamp = 0;
    int frame = 0;
    if (button->hover_start == 0) {
        button->hover_start = now;
    } else {
        frame = (int32_t)(now - button->hover_start) / kButtonFrameMs;
        if (frame > button->frame_count - 1)
            frame = button->frame_count - 1;
    }
    // Remembers the furthest frame reached, from which rewind_button starts. It is not lowered
    // here, so a pointer that comes back during a rewind does not lose it.
    if (frame > button->rewind_frame)
        button->rewind_frame = frame;
    draw_button_frame(button, frame, screen);
    button->moving = frame < button->frame_count - 1;
}

static void rewind_button(Button* button, uint32_t now, Pix* screen)
{
    button->hover_start = 0;
    // Something still shown goes on rewinding out of sight.
    button->moving = button->rewind_frame >= 0;
    if (button->rewind_frame < 0)
        return;
    draw_button_frame(button, button->rewind_frame, screen);
    // The first draw after the pointer leaves just starts the clock; stepping begins with the
    // next.
    if (button->rewind_stamp == 0) {
        button->rewind_stamp = now;
        return;
    }
    int steps = (int32_t)(now - button->rewind_stamp) / kButtonFrameMs;
    if (steps >= 1) {
        button->rewind_frame -= steps;
        // The stamp advances by whole steps, not to now, so the remainder counts next time: 250 ms
        // make 2 steps, move the stamp by 240 and keep 10.
        button->rewind_stamp += (uint32_t)steps * kButtonFrameMs;
    }
}

// Buttons that this draw does not reach stand still until the pointer moves.
static void stop_buttons(Button* button)
{
    for (; button; button = button->next)
        button->moving = 0;
}

static void draw_buttons(Panel* panel, uint32_t now, Pix* screen)
{
    if (!mouse_in_mask(panel)) {
        stop_buttons(panel->buttons);
        return;
    }
    uint8_t value = mask_under_mouse(panel);
    for (Button* button = panel->buttons; button; button = button->next) {
        // Animated buttons ahead of the hovered one in the list have been rewound by the time it
        // is found; those behind it are stopped.
        if (button->mask_value == value) {
            draw_hovered_button(button, now, screen);
            stop_buttons(button->next);
            return;
        }
        if (button->animated)
            rewind_button(button, now, screen);
    }
}

static void draw_progress_bar(const Panel* panel, const Art* article, Pix* screen,
                              int interpolate, float t, float from, float to)
{
    float f = 0;
    if (interpolate)
        f = from + (to - from) * t;
    else if (article)
        f = ui_calls().art_scroll_fraction(article);
    // Outside 0 to 1 the copy below would start before the bar's row or run past its end.
    if (f < 0)
        f = 0;
    if (f > 1)
        f = 1;
    const Pix& bar = panel->bar_image;
    int half = bar.width / 2;
    // The window of half the width slides over the picture. For a bar 320 wide, half is 160; at f
    // = 0.25 the copy starts at column 120 and takes 40 columns of the left half and 120 of the
    // right, a bar one quarter full.
    int firstColumn = (int)(half * (1 - f));
    int x = panel->bar_x, y = panel->bar_y;
    // The test uses the full width although half is shown: x = 300 with 320 columns passes on a
    // 640 screen (620), while x = 320 stops.
    if (x < 0 || y < 0 || x >= screen->width || y >= screen->height ||
        x + bar.width >= screen->width || y + bar.height >= screen->height)
        FATAL("ProgressBar origin has bad values !");
    for (int row = 0; row < bar.height; row++) {
        memcpy(screen->pixels + (size_t)(y + row) * screen->width + x,
               bar.pixels + (size_t)row * bar.width + firstColumn, (size_t)half * 4);
    }
}

void panel_set_caption_note(Panel* panel, const char* text)
{
    // The pointer is kept, not the text, so the string must outlive its use as a note. Null brings
    // the article's own caption back.
    panel->caption_note = text;
}

// The text with keep of its characters: the first half of them, "...", the
// rest from its end (the end gets the odd one: it names the file).
static std::string caption_shortened(const std::string& text, size_t keep)
{
    // keep must not exceed the text's length, or the start of the tail would underflow. With keep
    // 11, "DATA/arts/music.art" gives 5 from the front and 6 from the end: "DATA/...ic.art".
    // Blanks next to the dots are dropped.
    size_t head = keep / 2;
    std::string start = text.substr(0, head);
    std::string end = text.substr(text.size() - (keep - head));
    while (!start.empty() && start.back() == ' ')
        start.pop_back();
    size_t lead = end.find_first_not_of(' ');
    end = lead == std::string::npos ? std::string() : end.substr(lead);
    return start + "..." + end;
}

std::string panel_fit_caption(const std::string& text, int boxWidth,
                              const std::function<int(const std::string&)>& width)
{
    if (text.empty() || width(text) <= boxWidth)
        return width(text) <= boxWidth ? text : std::string();
    // Fewer characters never make the text wider: the most that fit.
    size_t low = 0, high = text.size() - 1;
    while (low < high) {
        // Rounding up is what ends the search: with low 4 and high 5, rounding down would give mid
        // 4 and low = mid would repeat for ever.
        size_t mid = low + (high - low + 1) / 2;
        if (width(caption_shortened(text, mid)) <= boxWidth)
            low = mid;
        else
            high = mid - 1;
    }
    std::string fitted = caption_shortened(text, low);
    // Needed when even the three dots are too wide. They are cut one by one, down to an empty
    // string.
    while (!fitted.empty() && width(fitted) > boxWidth)
        fitted.pop_back();
    return fitted;
}

// The baseline sits above the box's bottom by the face's descent, so
// descenders and accents stay inside; the image's edges clip the rest.
static void draw_caption(Panel* panel, Art* article, Pix* screen)
{
    Pix& image = panel->caption_image;
    // 0 is the transparent value of the keyed blit below, so the panel shows through around the
    // letters, and the previous caption is gone.
    memset(image.pixels, 0, (size_t)image.width * image.height * 4);
    if (article) {
        int baseline = image.height - ui_calls().art_caption_descent(article);
        // art_caption_text_width may be unset. The note is then drawn uncut in the branch below,
        // and the image's edge limits it.
        if (panel->caption_note && ui_calls().art_caption_text_width) {
            std::string note = panel_fit_caption(
                panel->caption_note, image.width,
                [article](const std::string& t) { return ui_calls().art_caption_text_width(article, t.c_str()); });
            ui_calls().art_draw_caption_text(article, note.c_str(), 0, baseline, &image);
        } else if (panel->caption_note) {
            ui_calls().art_draw_caption_text(article, panel->caption_note, 0, baseline, &image);
        }
        else
            ui_calls().art_draw_caption(article, 0, baseline, &image);
    }
    blit(&image, panel->caption_x, panel->caption_y, screen, BLIT_KEYED, 0);
}

void panel_draw_decor(Panel* panel, Art* article, Pix* screen, int interpolate, float t,
                      float from, float to)
{
    // One reading of the clock serves chains and buttons alike. The bands come first because they
    // cover their whole areas and would hide anything drawn before them.
    uint32_t now = sdl().SDL_GetTicks();
    draw_bands(panel, screen);
    draw_anichains(panel, now, screen);
    draw_buttons(panel, now, screen);
    if (panel->has_progress_bar)
        draw_progress_bar(panel, article, screen, interpolate, t, from, to);
    if (panel->has_caption_box)
        draw_caption(panel, article, screen);
}

// The rectangle that covers every frame of a list.
static PanelArea frames_area(int x, int y, const Pix* frames, int count)
{
    PanelArea area = {x, y, 0, 0};
    for (int i = 0; i < count; i++) {
        if (frames[i].width > area.width)
            area.width = frames[i].width;
        if (frames[i].height > area.height)
            area.height = frames[i].height;
    }
    return area;
}

static PanelArea chain_area(const AniChain* chain)
{
    PanelArea area = {chain->x, chain->y, 0, 0};
    // The sizes come from the loaded files, so the area is known without decoding a frame.
    for (const PixFile& file : chain->files) {
        if (file.width > area.width)
            area.width = file.width;
        if (file.height > area.height)
            area.height = file.height;
    }
    return area;
}

int panel_decor_changes(const Panel* panel, uint32_t now, PanelArea* areas, int max)
{
    int count = 0;
    auto add = [&](PanelArea area) {
        if (count < max)
            areas[count] = area;
        // The count stops at max + 1, which tells the caller that the list is incomplete: with max
        // 4 and six changes the result is 5 and four areas are filled in.
        if (count <= max)
            count++;
    };
    for (const AniChain* chain = panel->anichains; chain; chain = chain->next)
        if (chain->shown != chain_frame(panel, chain, now))
            add(chain_area(chain));
    for (const Button* button = panel->buttons; button; button = button->next)
        if (button->animated && button->moving)
            add(frames_area(button->x, button->y, button->frames, button->frame_count));
    return count;
}

PanelMotion panel_motion(const Panel* panel)
{
    // Buttons and chains are recorded in list order, without names. panel_set_motion matches them
    // by position, so the receiving panel must have been built with the same items in the same
    // order.
    PanelMotion motion;
    motion.created_ticks = panel->created_ticks;
    for (const Button* b = panel->buttons; b; b = b->next)
        motion.buttons.push_back({b->rewind_frame, b->hover_start, b->rewind_stamp, b->moving});
    for (const AniChain* chain = panel->anichains; chain; chain = chain->next)
        motion.chains_shown.push_back(chain->shown);
    return motion;
}

void panel_set_motion(Panel* panel, const PanelMotion& motion)
{
    panel->created_ticks = motion.created_ticks;
    size_t i = 0;
    // The shorter list ends the loop; buttons beyond the saved ones keep their own state.
    for (Button* b = panel->buttons; b && i < motion.buttons.size(); b = b->next, i++) {
        const PanelButtonMotion& m = motion.buttons[i];
        b->rewind_frame = m.rewind_frame;
        b->hover_start = m.hover_start;
        b->rewind_stamp = m.rewind_stamp;
        b->moving = m.moving;
    }
    i = 0;
    for (AniChain* chain = panel->anichains; chain && i < motion.chains_shown.size(); chain = chain->next, i++)
        chain->shown = motion.chains_shown[i];
}

void panel_destroy(Panel* panel)
{
    // Comes first, while the band still points at loaded rows.
    panel_forget_band(panel);
    pix_free(&panel->picture);
    pix_free(&panel->article_band);
    pix_free(&panel->image_a);
    pix_free(&panel->image_b);
    pix_free(&panel->top_band);
    pix_free(&panel->bottom_band);
    pix_free(&panel->caption_image);
    pix_free(&panel->bar_image);
    for (Button* button = panel->buttons; button;) {
        // Read before the delete, since the link goes with the button. The chains below do the
        // same.
        Button* next = button->next;
        pix_free(&button->image);
        free_frames(button->frames, button->frame_count);
        delete button;
        button = next;
    }
    for (AniChain* chain = panel->anichains; chain;) {
        AniChain* next = chain->next;
        for (PixFile& file : chain->files)
            pix_file_free(&file);
        pix_free(&chain->picture);
        delete chain;
        chain = next;
    }
    *panel = Panel();
}
