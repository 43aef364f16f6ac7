// View commands: pointer activity and the sleeping cursor, line and page
// scrolling with its page transitions, the keyboard link selection, and the
// choice of the next command from keys and panel buttons.
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "base/host.h"
#include "base/setup.h"
#include "base/misc.h"
#include "articles/art.h"
#include "platform/sdl.h"
#include "ui/panel.h"

#include <cstring>

// ---- Pointer activity ----------------------------------------------------------

void magazine_check_pointer_activity()
{
    Magazine& m = magazine;
    Uint32 now = sdl().SDL_GetTicks();
    bool active = mouseState->x != m.last_mouse_x || mouseState->y != m.last_mouse_y ||
                  (mouseState->button_bits & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT));
    if (active) {
        m.last_mouse_x = mouseState->x;
        m.last_mouse_y = mouseState->y;
        m.mouse_awake = 1;
        m.last_mouse_activity = now;
        if (!m.cursor_wake_blocked)
            mouse_cursor_show();
        return;
    }
    if (m.mouse_awake == 1 && now - m.last_mouse_activity >= (Uint32)engineSetup.mouseSleepDelay) {
        m.selection_reset = 1;
        m.mouse_awake = 0;
        mouse_cursor_hide();
    }
}

// ---- Drawing ---------------------------------------------------------------------

static void select_link(int index)
{
    magazine.link_selection = index;
    if (index >= 0)
        art_hover_link_at(magazine.article, index);
}

// The keyboard highlight of an asleep pointer; returns the link test.
static int keyboard_highlight(DrawKind kind)
{
    Magazine& m = magazine;
    if (kind < DRAW_NO_SELECTION || kind > DRAW_KEEP_SELECTION)
        return 1;
    if (kind == DRAW_NO_SELECTION)
        return 0;
    if (m.mouse_awake)
        return 1;
    if (kind == DRAW_SELECT_FIRST || (kind == DRAW_KEEP_SELECTION && m.selection_reset == 1)) {
        select_link(art_first_visible_link(m.article));
        m.selection_reset = 0;
    } else if (kind == DRAW_SELECT_LAST) {
        select_link(art_last_visible_link(m.article));
        m.selection_reset = 0;
    } else {
        int first = art_first_visible_link(m.article);
        int last = art_last_visible_link(m.article);
        if (first >= 0 && last >= 0) {
            if (m.link_selection < first)
                m.link_selection = first;
            if (m.link_selection > last)
                m.link_selection = last;
            art_hover_link_at(m.article, m.link_selection);
        }
    }
    return 0;
}

void magazine_draw_view(DrawKind kind, int toWorkImage, int imageIndex)
{
    Magazine& m = magazine;
    art_set_view(m.article, &m.current_panel->image_a);
    panel_set_mouse(m.current_panel, mouseState->x, mouseState->y);
    art_clear_hover(m.article);
    int linkTest = keyboard_highlight(kind);
    if (toWorkImage == 2) {
        panel_test_article(m.current_panel, m.article, linkTest, &m.frame);
        return;
    }
    if (toWorkImage) {
        panel_render_article(m.current_panel, m.article, linkTest, imageIndex);
        return;
    }
    panel_draw_article(m.current_panel, m.article, linkTest, &m.frame);
    panel_draw_decor(m.current_panel, m.article, &m.frame, 0, 0.0f, 0.0f, 0.0f);
}

// ---- Animations ------------------------------------------------------------------

void magazine_animation_step_tail(float oldFraction, float t)
{
    Magazine& m = magazine;
    panel_set_mouse(m.current_panel, mouseState->x, mouseState->y);
    panel_draw_decor(m.current_panel, m.article, &m.frame, 1, t, oldFraction,
                     art_scroll_fraction(m.article));
    magazine_present_frame();
    if (!magazine_video_lock())
        return;
    m.presented = 0;
}

void magazine_animate(int duration, const std::function<int(float t, int step)>& frame)
{
    float t = 0.01f;
    Uint32 t0 = sdl().SDL_GetTicks();
    for (int step = 0; t < 1.0f; step++) {
        if (!frame(t, step))
            return;
        // A zero time still shows the one intermediate picture.
        if (duration <= 0)
            return;
        t = (float)(Uint32)(sdl().SDL_GetTicks() - t0) / (float)duration;
    }
}

// Where work images are made only for a transition, a cross-fade keeps the
// old view in one and draws the new one from the article at every step.
int magazine_fade_target()
{
    return panel_work_images_are_transient() ? 2 : 1;
}

void magazine_fade_step(float t)
{
    Magazine& m = magazine;
    if (magazine_fade_target() == 2)
        panel_fade_live(m.current_panel, m.article, t, &m.frame);
    else
        panel_fade(m.current_panel, t, &m.frame);
}

void magazine_animate_panel(const std::function<void(float t)>& step, float oldFraction,
                            int duration)
{
    Magazine& m = magazine;
    magazine_animate(duration, [&](float t, int) {
        step(t);
        magazine_animation_step_tail(oldFraction, t);
        return !m.frame_abandoned;
    });
    // Every transition renders the work images it reads before it animates:
    // once it has run they go, before a key that waited for it (a panel
    // switch, the next page) makes pictures of its own in the same frame.
    if (panel_work_images_are_transient())
        panel_drop_work_images(m.current_panel);
}

void magazine_animate_page_turn(const int oldView[2], float oldFraction)
{
    Magazine& m = magazine;
    Panel* panel = m.current_panel;
    Pix* frame = &m.frame;
    int newView[2];
    art_get_scroll(m.article, newView);
    if (newView[0] == oldView[0])
        return;
    int fadeTime = engineSetup.scrollFadeTime;
    magazine_need_plasma();
    auto plasma = [&](float t) { panel_plasma(panel, t, frame, &m.plasma); };
    if (m.line_scrolled && m.transition_style == STYLE_SLIDE) {
        magazine_animate_panel(plasma, oldFraction, fadeTime);
        return;
    }
    int backwards = newView[0] < oldView[0];
    switch (m.transition_style) {
    case STYLE_PLASMA:
        magazine_animate_panel(plasma, oldFraction, fadeTime);
        return;
    case STYLE_FADE:
        magazine_animate_panel([&](float t) { magazine_fade_step(t); }, oldFraction, fadeTime);
        return;
    case STYLE_WIPE:
        magazine_animate_panel([&](float t) { panel_wipe(panel, t, frame, backwards ? 1 : 0); },
                       oldFraction, fadeTime);
        return;
    }
    SlideKind kind = backwards ? SLIDE_PAGE_BACK : SLIDE_PAGE_FORWARD;
    int duration = fadeTime;
    // A two-column article stepping by columns slides one column, in half the time.
    if (m.article->columns && m.article->columnStep) {
        kind = backwards ? SLIDE_COLUMN_BACK : SLIDE_COLUMN_FORWARD;
        duration = fadeTime / 2;
    }
    Art* article = m.article;
    magazine_animate_panel(
        [&](float t) { panel_slide(panel, article, 0, kind, oldView, newView, t, frame); },
        oldFraction, duration);
}

// ---- Commands --------------------------------------------------------------------

// Moves the view with op; with a transition style the old and the new
// content are rendered into the work images and animated.
static void turn_page(void (*op)(Art*), DrawKind closingKind, int lineScrolledDuring)
{
    Magazine& m = magazine;
    int oldView[2];
    art_get_scroll(m.article, oldView);
    float oldFraction = art_scroll_fraction(m.article);
    if (m.transition_style == STYLE_INSTANT) {
        op(m.article);
        return;
    }
    // A slide draws both views from the article at every step, a cross-fade
    // the new one: where the work images are made only for a transition,
    // those views make none and their draws only do what they do to the
    // article (the pointer, the highlight).
    bool slides = m.transition_style == STYLE_SLIDE && !lineScrolledDuring && !m.line_scrolled;
    int oldTarget = slides ? magazine_fade_target() : 1;
    int newTarget = slides || m.transition_style == STYLE_FADE ? magazine_fade_target() : 1;
    magazine_draw_view(DRAW_KEEP_SELECTION, oldTarget, 0);
    op(m.article);
    magazine_draw_view(closingKind, newTarget, 1);
    if (lineScrolledDuring)
        m.line_scrolled = 1;
    magazine_animate_page_turn(oldView, oldFraction);
    if (m.frame_abandoned)
        return;
    m.line_scrolled = 0;
}

static int pages_allowed(const Art* a)
{
    return a->columns ? (a->columnStep || a->pageStep) : a->scrollPages;
}

static int any_scroll_allowed(const Art* a)
{
    return a->scrollLines || a->scrollPages || a->columnStep || a->pageStep;
}

static void step_link_selection(int direction)
{
    Magazine& m = magazine;
    int first = art_first_visible_link(m.article);
    int last = art_last_visible_link(m.article);
    if (first < 0 || last < 0)
        return;
    if (m.link_selection < first)
        m.link_selection = first;
    if (m.link_selection > last)
        m.link_selection = last;
    // The entries of one link broken over lines are passed together.
    int id = art_link_id_at(m.article, m.link_selection);
    if (direction > 0) {
        while (m.link_selection <= last)
            if (art_link_id_at(m.article, ++m.link_selection) != id)
                break;
    } else {
        while (m.link_selection >= first)
            if (art_link_id_at(m.article, --m.link_selection) != id)
                break;
    }
}

// Runs the command; returns the closing draw's kind.
static DrawKind perform_view_command(int command)
{
    Magazine& m = magazine;
    Art* a = m.article;
    switch (command) {
    case VIEW_LINE_DOWN:
    case VIEW_LINE_UP:
        if (a->scrollLines) {
            for (int i = 0; i < (m.line_lines > 0 ? m.line_lines : 1); i++) {
                if (command == VIEW_LINE_DOWN)
                    art_line_down(a);
                else
                    art_line_up(a);
            }
            m.line_scrolled = 1;
        }
        m.line_lines = 1;
        return DRAW_KEEP_SELECTION;
    case VIEW_PAGE_DOWN:
        if (!pages_allowed(a))
            return DRAW_KEEP_SELECTION;
        turn_page(art_page_down, DRAW_SELECT_LAST, 0);
        return DRAW_SELECT_LAST;
    case VIEW_PAGE_UP:
        if (!pages_allowed(a))
            return DRAW_KEEP_SELECTION;
        turn_page(art_page_up, DRAW_SELECT_FIRST, 0);
        return DRAW_SELECT_FIRST;
    case VIEW_NEXT_LINK:
        step_link_selection(1);
        return DRAW_KEEP_SELECTION;
    case VIEW_PREVIOUS_LINK:
        step_link_selection(-1);
        return DRAW_KEEP_SELECTION;
    case VIEW_HOME:
        if (!any_scroll_allowed(a))
            return DRAW_KEEP_SELECTION;
        turn_page(art_home, DRAW_SELECT_FIRST, 1);
        return DRAW_SELECT_FIRST;
    case VIEW_END:
        if (!any_scroll_allowed(a))
            return DRAW_KEEP_SELECTION;
        turn_page(art_end, DRAW_SELECT_LAST, 1);
        return DRAW_SELECT_LAST;
    }
    return DRAW_KEEP_SELECTION;
}

void magazine_run_view_command()
{
    Magazine& m = magazine;
    int command = m.view_command;
    m.view_command = VIEW_IDLE;
    DrawKind closingKind = perform_view_command(command);
    if (m.frame_abandoned)
        return;
    magazine_wheel_scroll();
    magazine_draw_view(closingKind, 0, 0);
    const char* target = art_hovered_target(m.article);
    if (target)
        copy_limited(m.current_action, target, sizeof m.current_action);
}

// ---- Choosing the next command -----------------------------------------------------

static int next_style(int style)
{
    switch (style) {
    case STYLE_INSTANT: return STYLE_PLASMA;
    case STYLE_PLASMA: return STYLE_FADE;
    case STYLE_FADE: return STYLE_SLIDE;
    case STYLE_SLIDE: return STYLE_WIPE;
    }
    return STYLE_INSTANT;
}

static const char* style_name(int style)
{
    switch (style) {
    case STYLE_INSTANT: return "Transition: none";
    case STYLE_PLASMA: return "Transition: plasma dissolve";
    case STYLE_SLIDE: return "Transition: slide";
    case STYLE_FADE: return "Transition: cross-fade";
    case STYLE_WIPE: return "Transition: diagonal wipe";
    }
    return "";
}

// The lines a held line key or button has moved by now since its press:
// one at once, then from the delay on one every LINE_REPEAT_MS.
static int lines_due(Uint32 heldMs)
{
    if (heldMs < LINE_REPEAT_DELAY_MS)
        return 1;
    return 1 + (int)((heldMs - LINE_REPEAT_DELAY_MS) / LINE_REPEAT_MS);
}

// The line direction held now (+1 down, -1 up, 0 none): the keys, or a
// scrolling button clicked (the click consumed) or still held under the
// pointer since its click.
static int held_line_direction(int code, int* byButton)
{
    Magazine& m = magazine;
    int direction = 0;
    *byButton = 0;
    if (keydefs_held(SLOT_LINE_DOWN))
        direction = 1;
    if (keydefs_held(SLOT_LINE_UP))
        direction = -1;
    int buttonDirection = code == ACTION_LINE_DOWN ? 1 : code == ACTION_LINE_UP ? -1 : 0;
    if (!buttonDirection)
        return direction;
    if (mouseState->button_bits & MOUSE_BUTTON_LEFT) {
        mouseState->button_bits &= ~MOUSE_BUTTON_LEFT;
        *byButton = 1;
        return buttonDirection;
    }
    bool stillDown = (sdl().SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    if (m.repeat_by_button && m.repeat_direction == buttonDirection && stillDown) {
        *byButton = 1;
        return buttonDirection;
    }
    return direction;
}

// Line scrolling by the clock, not the frame rate: a new press moves one
// line; the lines due since it go into one command.
static int choose_line_command(int code, int* byButton)
{
    Magazine& m = magazine;
    int direction = held_line_direction(code, byButton);
    Uint32 now = sdl().SDL_GetTicks();
    if (direction == 0) {
        m.repeat_direction = 0;
        return VIEW_IDLE;
    }
    if (direction != m.repeat_direction || *byButton != m.repeat_by_button) {
        m.repeat_direction = direction;
        m.repeat_by_button = *byButton;
        m.repeat_since = now;
        m.repeat_done = 0;
    }
    int due = lines_due(now - m.repeat_since) - m.repeat_done;
    if (due <= 0)
        return VIEW_IDLE;
    m.repeat_done += due;
    m.line_lines = due;
    return direction > 0 ? VIEW_LINE_DOWN : VIEW_LINE_UP;
}

void magazine_choose_view_command()
{
    Magazine& m = magazine;
    int code = panel_hovered_action(m.current_panel);
    int byButton = 0;
    int lineCommand = choose_line_command(code, &byButton);
    int command = byButton ? VIEW_IDLE : lineCommand;
    if (keydefs_take(SLOT_PAGE_DOWN) || keydefs_take(SLOT_PAGE_DOWN_2))
        command = VIEW_PAGE_DOWN;
    if (keydefs_take(SLOT_PAGE_UP) || keydefs_take(SLOT_PAGE_UP_2))
        command = VIEW_PAGE_UP;
    if (keydefs_held(SLOT_HOME))
        command = VIEW_HOME;
    if (keydefs_held(SLOT_END))
        command = VIEW_END;
    if (keydefs_take(SLOT_NEXT_LINK))
        command = VIEW_NEXT_LINK;
    if (keydefs_take(SLOT_PREVIOUS_LINK))
        command = VIEW_PREVIOUS_LINK;

    // A scrolling button overrides the keys; a click on a page button is consumed.
    if (byButton)
        command = lineCommand;
    static const int kButtonCommands[][2] = {{ACTION_PAGE_UP, VIEW_PAGE_UP},
                                             {ACTION_PAGE_DOWN, VIEW_PAGE_DOWN}};
    if (mouseState->button_bits & MOUSE_BUTTON_LEFT) {
        for (const auto& b : kButtonCommands) {
            if (code == b[0]) {
                command = b[1];
                mouseState->button_bits &= ~MOUSE_BUTTON_LEFT;
            }
        }
    }
    m.view_command = command;

    if (keydefs_take(SLOT_STYLE)) {
        m.transition_style = next_style(m.transition_style);
        magazine_say(style_name(m.transition_style));
    }
}
