/*
 * Keeps one shared table of function pointers; references from ui_calls() see later replacements,
 * since ui_calls_use overwrites the table in place.
 */
#include "ui/ui_calls.h"

#include "articles/art.h"
#include "music/msx.h"

// Entries are positional and must keep the field order of UiCalls.
static const UiCalls kRealCalls = {art_render,          art_draw_caption, art_draw_caption_text,
                                   art_caption_descent, art_scroll_fraction, msx_play,
                                   art_caption_text_width, art_draw_key};

static UiCalls calls = kRealCalls;

const UiCalls& ui_calls()
{
    return calls;
}

void ui_calls_use(const UiCalls* replacement)
{
    calls = replacement ? *replacement : kRealCalls;
}
