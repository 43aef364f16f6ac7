// The makers' conversions as calls, for `magtool new`. Each reports its
// problems on standard error as the command would ("magtool keys: WHERE:LINE:
// ...") and returns false after them.
#pragma once

#include "app/setup_fields.h"
#include "shell/magazine_names.h"

#include "imgwrite.h"

#include <string>

// "slot = key" lines to the 24 stored scan codes.
bool keys_from_text(const char* where, const std::string& text, int codes[SLOT_COUNT]);
// "field = value" lines over the reader's defaults to the 13 stored fields.
bool setup_from_text(const char* where, const std::string& text, int values[SETUP_STORED_FIELDS]);
// "x y w h value" lines painted into a mask of the mask's width and height.
bool mask_from_text(const char* where, const std::string& text, Indexed* mask);
// The 4096 bytes of fixed.fnt from a TrueType face at size pixels per em.
bool font_render(const char* ttf, int size, unsigned char font[4096]);
