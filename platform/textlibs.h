// HarfBuzz, ICU and libunibreak bound at run time: only an issue in UTF-8
// shapes, breaks and folds its text with them, so a Latin-1 issue never
// maps them (nor GLib, Graphite and PCRE2, which HarfBuzz brings). The table
// holds the entry points the text units call; it is filled on first use.
#pragma once

#include <hb.h>
#include <linebreak.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utypes.h>

#define ORVANE_HARFBUZZ_ENTRY_POINTS(X) \
    X(hb_blob_create) X(hb_blob_destroy) X(hb_face_create) X(hb_face_destroy) X(hb_face_get_empty) \
    X(hb_font_create) X(hb_font_destroy) X(hb_font_set_scale) X(hb_buffer_create) X(hb_buffer_destroy) \
    X(hb_buffer_clear_contents) X(hb_buffer_add_utf8) X(hb_buffer_guess_segment_properties) \
    X(hb_buffer_get_glyph_infos) X(hb_buffer_get_glyph_positions) X(hb_shape)
#define ORVANE_ICU_ENTRY_POINTS(X) \
    X(u_foldCase) X(u_charType) X(u_charDirection) X(ubrk_open) X(ubrk_first) X(ubrk_next) X(ubrk_close)
#define ORVANE_UNIBREAK_ENTRY_POINTS(X) X(init_linebreak) X(set_linebreaks_utf8)

struct TextLibs {
#define ORVANE_TEXTLIBS_MEMBER(name) decltype(&::name) name;
    ORVANE_HARFBUZZ_ENTRY_POINTS(ORVANE_TEXTLIBS_MEMBER)
    ORVANE_ICU_ENTRY_POINTS(ORVANE_TEXTLIBS_MEMBER)
    ORVANE_UNIBREAK_ENTRY_POINTS(ORVANE_TEXTLIBS_MEMBER)
#undef ORVANE_TEXTLIBS_MEMBER
};

// The table, loaded on the first call (from any thread). A library or an
// entry point that is missing stops the reader ("Cannot load a text library !").
const TextLibs& textlibs();
