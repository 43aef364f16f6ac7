// magtool html: the faces as web fonts. Each face is cut down to the
// characters an article can show in it, or in a UTF-8 issue to those its
// pages show (HarfBuzz's subsetter), and packed as WOFF2 (the WOFF2
// encoder); a face either cannot take is copied as it is.
#include "tools/magtool/html.h"

#include "articles/art.h"
#include "text/ttfengine.h"
#include "text/textenc.h"
#include "tools/magtool/lint.h"

#include <hb-subset.h>
#include <woff2/encode.h>

#include <cstdio>
#include <fcntl.h>
#include <set>
#include <unistd.h>

// The face's bytes cut to those characters (with what its layout tables
// reach from them: ligatures, conjuncts, marks) and packed as WOFF2; "" when
// either step fails.
static std::string woff2_subset(const std::string& ttf, const std::set<unsigned>& characters)
{
    hb_blob_t* blob = hb_blob_create(ttf.data(), (unsigned)ttf.size(), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    std::string packed;
    if (input) {
        hb_set_t* unicodes = hb_subset_input_unicode_set(input);
        for (unsigned c : characters)
            hb_set_add(unicodes, c);
        hb_face_t* subset = hb_subset_or_fail(face, input);
        hb_subset_input_destroy(input);
        if (subset) {
            hb_blob_t* cut = hb_face_reference_blob(subset);
            unsigned length = 0;
            const uint8_t* data = (const uint8_t*)hb_blob_get_data(cut, &length);
            if (data && length > 0) {
                size_t room = woff2::MaxWOFF2CompressedSize(data, length);
                packed.resize(room);
                // The encoder says how well it compressed on standard error: not ours to say.
                fflush(stderr);
                int saved = dup(STDERR_FILENO), quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
                if (quiet >= 0)
                    dup2(quiet, STDERR_FILENO);
                bool ok = woff2::ConvertTTFToWOFF2(data, length, (uint8_t*)&packed[0], &room);
                if (saved >= 0) {
                    dup2(saved, STDERR_FILENO);
                    close(saved);
                }
                if (quiet >= 0)
                    close(quiet);
                if (ok)
                    packed.resize(room);
                else
                    packed.clear();
            }
            hb_blob_destroy(cut);
            hb_face_destroy(subset);
        }
    }
    hb_face_destroy(face);
    return packed;
}

std::string html_write_fonts(const HtmlSite& site, const std::string& cssFile, HtmlFontBytes* bytes)
{
    *bytes = HtmlFontBytes();
    bytes->written = 1;
    TtfEngine* engine = art_text_engine();
    std::string css;
    for (int i = 0; engine && i < engine->font_count; i++) {
        TtfFont* font = engine->fontPool[i];
        if (!font)
            continue;
        // Read through the issue, not from the face's extraction: a check's
        // child may have removed that file, the face keeping it open.
        std::string ttf;
        if (!lint_read_resource(font->name, &ttf)) {
            bytes->written = 0;
            continue;
        }
        // A generated name: the face file's own name never reaches the style sheet.
        std::string family = "f" + std::to_string(i);
        std::set<unsigned> characters = html_face_characters(font->name);
        if (textenc_is_utf8()) {
            characters = site.characters;
            characters.insert(' ');
        }
        std::string packed = woff2_subset(ttf, characters);
        bool subset = !packed.empty();
        std::string file = "fonts/" + family + (subset ? ".woff2" : ".ttf");
        if (!html_write_file(site.out + file, subset ? packed : ttf))
            bytes->written = 0;
        bytes->whole += ttf.size();
        bytes->published += subset ? packed.size() : ttf.size();
        css += "@font-face{font-family:" + family + ";src:url(\"" + html_relative(cssFile, file) + "\") format(\"" +
               (subset ? "woff2" : "truetype") + "\");font-display:swap}\n";
    }
    return css;
}
