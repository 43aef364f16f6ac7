// STAND-IN until the view commands land (the browsing unit replaces this
// file): no scrolling or link selection; every frame draws the article band
// and the panel decorations with the link under the pointer highlighted.
#include "shell/magazine.h"

#include "app/main.h"
#include "articles/art.h"
#include "platform/sdl.h"
#include "ui/panel.h"

#include <cstring>

void check_pointer_activity()
{
    Magazine& m = magazine;
    bool active = mouseState->x != m.last_mouse_x || mouseState->y != m.last_mouse_y ||
                  (mouseState->button_bits & 3);
    if (!active)
        return;
    m.last_mouse_x = mouseState->x;
    m.last_mouse_y = mouseState->y;
    m.mouse_awake = 1;
    m.last_mouse_activity = sdl().SDL_GetTicks();
    if (!m.cursor_wake_blocked)
        mouse_cursor_show();
}

void draw_view(int, int toWorkImage, int imageIndex)
{
    Magazine& m = magazine;
    art_set_view(m.article, &m.current_panel->image_a);
    panel_set_mouse(m.current_panel, mouseState->x, mouseState->y);
    art_clear_hover(m.article);
    if (toWorkImage) {
        panel_render_article(m.current_panel, m.article, 1, imageIndex);
        return;
    }
    panel_draw_article(m.current_panel, m.article, 1, &m.frame);
    panel_draw_decor(m.current_panel, m.article, &m.frame, 0, 0.0f, 0.0f, 0.0f);
}

void run_view_command()
{
    Magazine& m = magazine;
    m.view_command = 1;
    draw_view(4, 0, 0);
    const char* target = art_hovered_target(m.article);
    if (target) {
        strncpy(m.current_action, target, sizeof m.current_action - 1);
        m.current_action[sizeof m.current_action - 1] = 0;
    }
}

void choose_view_command()
{
    magazine.view_command = 1;
}
