/*
 * Chooses a picture decoder by the last four characters of a path and turns a failed decode into a
 * fatal stop. pix_load_file hands its path on as both path and name; pix_load_file_named walks
 * kLoaders until a suffix matches and runs that row's function. GIF goes through load_gif, which
 * decodes to palette indexes and expands them into pixels. The decoders' reason and warning texts
 * are shared state, read once the decode has returned.
 */
#include "gfx/pixload.h"

#include "base/misc.h"
#include "gfx/bmpload.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"
#include "gfx/jpgload.h"
#include "gfx/loadreason.h"
#include "gfx/pngload.h"

#include <cstring>

static const char kUnit[] = "pixload";

// Expands palette indexes into 0x00RRGGBB pixels.
static void pix_from_indexes(const Pix8* pix8, const uint8_t* palette, Pix* pix)
{
    pix_alloc(pix, pix8->width, pix8->height);
    size_t count = (size_t)pix8->width * pix8->height;
    for (size_t i = 0; i < count; i++) {
        // A palette entry takes three bytes: index 5 starts at byte 15, and index 255 ends at byte
        // 767, the last of load_gif's table.
        const uint8_t* rgb = palette + 3 * pix8->pixels[i];
        pix->pixels[i] = ((uint32_t)rgb[0] << 16) | ((uint32_t)rgb[1] << 8) | rgb[2];
    }
}

// A failed decode stops with the loader's message; the second line names
// the picture and the decoder's reason.
#define PICTURE_STOP(name, message)                 \
    do {                                            \
        fatal_about(name, load_reason());           \
        FATAL(message);                             \
    } while (0)

static int load_gif(const char* path, Pix* pix)
{
    Pix8 pix8 = {};
    uint8_t palette[768];
    // Returning here leaves the caller's pix untouched, as it is allocated only after a good
    // decode.
    if (!gif_load(path, &pix8, palette))
        return 0;
    pix_from_indexes(&pix8, palette, pix);
    pix8_free(&pix8);
    return 1;
}

// One row a picture kind: the extension, its decoder and the stop a failed
// decode gives.
struct PictureLoader {
    const char* suffix;
    int (*load)(const char* path, Pix* pix);
    const char* message;
};

static const PictureLoader kLoaders[] = {
    {".png", png_load, "Pix loader error ![PNG]"},
    {".jpg", jpg_load, "Pix loader error ![JPG]"},
    {".bmp", bmp_load, "Pix loader error ![BMP]"},
    {".gif", load_gif, "Pix loader error ![GIF]"},
};

void pix_load_file(const char* path, Pix* pix)
{
    pix_load_file_named(path, path, pix);
}

void pix_load_file_named(const char* path, const char* name, Pix* pix)
{
    size_t length = strlen(path);
    if (length < 4) {
        fatal_about(name, "no file extension (.png, .jpg, .bmp or .gif)");
        FATAL("Internal error !");
    }
    // The length check above keeps this pointer inside the string. "a.png" gives ".png", but
    // "a.jpeg" gives "jpeg" and matches no row.
    const char* suffix = path + length - 4;
    for (const PictureLoader& loader : kLoaders) {
        if (compare_nocase(suffix, loader.suffix))
            continue;
        load_reason_name(name);
        int ok = loader.load(path, pix);
        load_reason_name(nullptr);
        if (!ok)
            PICTURE_STOP(name, loader.message);
        if (*load_warning())
            load_damage_add(name, load_warning());
        return;
    }
    fatal_about(name, "the reader reads .png, .jpg, .bmp and .gif pictures");
    FATAL("Filetype unsupported by ImageLoader !");
}
