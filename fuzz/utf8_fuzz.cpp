// libFuzzer target: arbitrary bytes as the article of a UTF-8 issue. The
// decoder's answers are checked against each other (a cleaned text is
// UTF-8, its characters re-encode to it, the break opportunities lie on its
// character boundaries), then the article is laid out and drawn with real
// faces: shaping, fallback to the next face, the glyph cache, justified lines
// broken at their limit. A fatal stop (bad markup) returns through a trap.
//
// Works in a temporary directory of its own: give it an absolute corpus path,
//   utf8_fuzz $PWD/fuzz/utf8_corpus
#include "base/misc.h"
#include "fuzz/fuzz_harness.h"
#include "articles/art.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "gfx/gfx.h"
#include "text/linebreak.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "text/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

BitFont* font;
TtfEngine engine;
Art* art;
Pix view;

void setup()
{
    fuzz_harness::enter("utf8_fuzz");
    fuzz_harness::write_article_issue();
    // Copies: the reader follows no link out of the issue.
    if (!std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "sans.ttf") ||
        !std::filesystem::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "ipag.ttf"))
        abort();
    resource_open();
    textenc_set(TEXTENC_UTF8);
    ttf_engine_init(&engine);
    ttf_font_pool_add(&engine, "DATA/fonts/sans.ttf");
    ttf_font_pool_add(&engine, "DATA/fonts/ipag.ttf");
    font = new BitFont("DATA/fonts/fixed.fnt");
    art_use_fonts(&engine, font);
    art = new Art();
    pix_alloc(&view, 640, 120);
    fuzz_harness::trap_fatal_stops();
}

void check_decoding(const char* text, size_t size)
{
    std::string clean = utf8_clean(text, size);
    if (utf8_first_invalid(clean.data(), clean.size()) != clean.size())
        abort();
    std::string again;
    const unsigned char* s = (const unsigned char*)clean.data();
    for (size_t p = 0; p < clean.size();) {
        unsigned code;
        int length = utf8_decode(s + p, clean.size() - p, &code);
        if (length < 1 || length > 4)
            abort();
        char bytes[UTF8_MAX_BYTES];
        again.append(bytes, (size_t)utf8_encode(code, bytes));
        p += (size_t)length;
    }
    if (again != clean)
        abort();
    for (size_t at : linebreak_opportunities(clean.data(), clean.size()))
        if (at == 0 || at >= clean.size() || (s[at] & 0xC0) == 0x80)
            abort();
    if (utf8_cut_tail(text, size) > 3)
        abort();
    std::string folded = utf8_fold_text(clean.c_str());
    if (utf8_first_invalid(folded.data(), folded.size()) != folded.size())
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (setup(), true);
    (void)ready;
    if (size > 1 << 16)
        return 0;
    check_decoding((const char*)data, size);
    // Every article is set in the faces: the bytes follow a face tag.
    std::string article = "<#FACENAME:DATA/fonts/sans.ttf#><#SIZE:12:12#><#JUSTIFY1#><#JLIMIT:200#>" +
                          std::string((const char*)data, size);
    fuzz_harness::write_file("f.art", article.data(), article.size());
    try {
        art_load(art, "DATA/arts/f.art");
        art_set_view(art, &view);
        art_render(art, 0, 1, 1, 1);
        art_page_down(art);
        art_render(art, -30, 1, 1, 1);
        art_draw_caption(art, 0, 16, &view);
    } catch (const fuzz_harness::FatalStop&) {
    }
    art_free(art);
    memset((void*)art, 0, sizeof *art);
    return 0;
}
