// libFuzzer target: arbitrary bytes as an article, through art_load, the
// page stops of a view, rendering with hover and every scroll move. A fatal
// stop (the documented answer to bad markup) returns here through a
// throwing trap; anything else ASan or UBSan sees is a fault.
//
// The target works in a temporary directory of its own (the archive layer
// resolves names in the working directory): give it absolute corpus paths,
//   parse_fuzz -dict=$PWD/fuzz/parse_fuzz.dict $PWD/fuzz/parse_corpus
#include "base/misc.h"
#include "fuzz/fuzz_harness.h"
#include "articles/art.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "gfx/gfx.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A 3 x 2 picture the fuzzer can name as a.png (and A.PNG, DATA/x/a.png ...).
void write_picture()
{
    FILE* f = fopen("a.png", "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 3, 2, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte row[9] = {255, 0, 0, 0, 0, 0, 0, 255, 0};
    png_write_row(png, row);
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
}

BitFont* font;
Art* art;
Pix view;

void setup()
{
    fuzz_harness::enter("parse_fuzz");
    fuzz_harness::write_article_issue();
    write_picture();
    font = new BitFont("DATA/fonts/fixed.fnt");
    art_use_fonts(nullptr, font);
    art = new Art();
    pix_alloc(&view, 640, 120);
    fuzz_harness::trap_fatal_stops();
}

void exercise_view()
{
    art_set_view(art, &view);
    for (int pass = 0; pass < 2; pass++) {
        art_set_pointer(art, 5 + pass * 300, 10);
        art_render(art, 0, ART_HOVER_DETECT, ART_LEFT_DRAW, ART_RIGHT_DRAW);
        art_draw_caption(art, 0, 16, &view);
        art_scroll_fraction(art);
        art_first_visible_link(art);
        art_last_visible_link(art);
        art_page_down(art);
        art_line_down(art);
        art_hover_link_at(art, 0);
    }
    art_end(art);
    art_line_up(art);
    art_page_up(art);
    art_render(art, -50, ART_HOVER_DETECT, ART_LEFT_DRAW, ART_RIGHT_DRAW);
    art_home(art);
    char action[ART_TEXT_SIZE];
    art_link_action_text(art_hovered_target(art), action);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (setup(), true);
    (void)ready;
    fuzz_harness::write_file("f.art", data, size);
    try {
        art_load(art, "DATA/arts/f.art");
        exercise_view();
    } catch (const fuzz_harness::FatalStop&) {
    }
    art_free(art);
    memset((void*)art, 0, sizeof *art);
    return 0;
}
