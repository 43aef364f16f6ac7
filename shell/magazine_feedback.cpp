// Feedback for commands that change nothing visible (a short text in the
// caption box) and line scrolling by the mouse wheel.
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "base/misc.h"
#include "articles/art.h"
#include "platform/sdl.h"
#include "ui/begcover.h"
#include "ui/endcover.h"
#include "ui/panel.h"

enum { WHEEL_LINES = 3, WHEEL_MAX_NOTCHES = 20 };

void magazine_say(const char* text)
{
    Magazine& m = magazine;
    copy_limited(m.saying, text ? text : "", sizeof m.saying);
    m.saying_since = sdl().SDL_GetTicks();
    m.recompose = 2;   // a caption change shows in the next frames
    magazine_say_refresh();
}

void magazine_say_refresh()
{
    Magazine& m = magazine;
    if (m.saying[0] && (Uint32)(sdl().SDL_GetTicks() - m.saying_since) >= SAY_MILLISECONDS)
        m.saying[0] = 0;
    const char* note = m.saying[0] ? m.saying : nullptr;
    for (int i = 0; i < m.panel_count && i < MAX_PANEL_SLOTS; i++)
        if (m.panels[i])
            panel_set_caption_note(m.panels[i], m.panels[i] == m.current_panel ? note : nullptr);
}

void magazine_wheel(int notches)
{
    // Only the magazine scrolls; notches turned over a cover are dropped.
    if (!begcover_finished() || endcover_running())
        return;
    Magazine& m = magazine;
    int total = m.wheel_notches + notches;
    if (total > WHEEL_MAX_NOTCHES)
        total = WHEEL_MAX_NOTCHES;
    if (total < -WHEEL_MAX_NOTCHES)
        total = -WHEEL_MAX_NOTCHES;
    m.wheel_notches = total;
}

void magazine_wheel_scroll()
{
    Magazine& m = magazine;
    int notches = m.wheel_notches;
    m.wheel_notches = 0;
    if (!notches || !m.article || !m.article->scrollLines)
        return;
    int lines = (notches < 0 ? -notches : notches) * WHEEL_LINES;
    for (int i = 0; i < lines; i++) {
        if (notches > 0)
            art_line_down(m.article);
        else
            art_line_up(m.article);
    }
    m.line_scrolled = 1;
}
