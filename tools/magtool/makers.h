// The makers' text formats and conversions as calls, for their commands,
// `magtool new` and the fuzz target. Each reports its problems on standard
// error as the command would ("magtool keys: WHERE:LINE: ...") and returns
// false after them.
#pragma once

#include "app/setup_fields.h"
#include "shell/magazine_names.h"

#include "imgwrite.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Calls each(line number, content) for every line of a maker's text that
// holds more than a comment: '#' starts one, blanks around are dropped.
void maker_for_each_line(const std::string& text, const std::function<void(int, const std::string&)>& each);

// One "name = value" line of a maker's text; '#' starts a comment.
struct MakerAssignment {
    int line;
    std::string name;
    std::string value;
};

// The assignments of a text in order; false with "WHERE:LINE: reason" in error.
bool maker_parse_assignments(const char* where, const std::string& text, std::vector<MakerAssignment>* out,
                             std::string* error);
// "slot = key" lines to the 24 stored scan codes.
bool keys_from_text(const char* where, const std::string& text, int codes[SLOT_COUNT]);
// The 13 stored fields of a setup record, in file order.
void setup_stored_values(const EngineSetup& setup, int values[SETUP_STORED_FIELDS]);
// "field = value" lines over the reader's defaults to the 13 stored fields.
bool setup_from_text(const char* where, const std::string& text, int values[SETUP_STORED_FIELDS]);
// "x y w h value" lines painted into a mask of the mask's width and height.
bool mask_from_text(const char* where, const std::string& text, Indexed* mask);
// The 4096 bytes of fixed.fnt from a TrueType face at size pixels per em.
bool font_render(const char* ttf, int size, unsigned char font[4096]);

// Latin-1 texts: a strict UTF-8 decoding (false when the bytes are not UTF-8),
// the Windows-1252 reading of any bytes, and the Latin-1 bytes of code
// points (each one without a Latin-1 form listed as WHERE:LINE:COLUMN on
// standard error and written as '?'; their number is returned).
bool latin1_decode_utf8(const std::string& bytes, std::vector<uint32_t>* out);
std::vector<uint32_t> latin1_decode_cp1252(const std::string& bytes);
int latin1_encode(const char* where, const std::vector<uint32_t>& text, std::string* out);
