// Internals shared by the article units (model and view), not for callers.
#pragma once

#include <cstdint>

struct Art;
struct GlyphSet;

// ---- Building the model (the parser) ------------------------------------------

void art_add_picture(Art* art, int x, int y, const char* name, const char* hoverName,
                     int isLink, int linkId);
// Shared id of every link with this exact target text (0, 1, 2 ... in order of first use).
int art_link_id(Art* art, const char* target);
void art_add_rule(Art* art, int x1, int x2, int y1, int y2, uint32_t colour);
// A prepared face from the article's font cache (prepared once per face, size and style).
GlyphSet* art_preload_font(Art* art, const char* faceName, int width, int height,
                           int bold, int italic, int underline);
void art_justify_lines(Art* art);
// The text as the bitmap font's 8-bit codes: the text itself in a Latin-1
// issue; in a UTF-8 issue each character below U+0100 as its code and every
// other one as '?', in latin1 (ART_TEXT_SIZE bytes, the text cut to fit).
const char* art_bitmap_text(const char* text, char* latin1);

// ---- The view ------------------------------------------------------------------

// Releases the view's line index; the next view step builds it again.
void art_view_forget(Art* art);

struct LinkTarget;

// The link target with this id, or null; one look-up in the Art's link index.
const LinkTarget* art_link_target(Art* art, int linkId);
