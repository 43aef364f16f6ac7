#include "gfx/pixload.h"

#include "base/misc.h"
#include "gfx/bmpload.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"
#include "gfx/jpgload.h"
#include "gfx/loadreason.h"
#include "gfx/pngload.h"
#include "fsys/mx_fsys.h"

#include <cstring>

static const char kUnit[] = "pixload";

// Expands palette indexes into 0x00RRGGBB pixels.
static void pix_from_indexes(const Pix8* pix8, const uint8_t* palette, Pix* pix)
{
    pix_alloc(pix, pix8->width, pix8->height);
    size_t count = (size_t)pix8->width * pix8->height;
    for (size_t i = 0; i < count; i++) {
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

static int load_gif(const uint8_t* bytes, size_t size, Pix* pix)
{
    Pix8 pix8 = {};
    uint8_t palette[768];
    if (!gif_load_memory(bytes, size, &pix8, palette))
        return 0;
    pix_from_indexes(&pix8, palette, pix);
    pix8_free(&pix8);
    return 1;
}

// One row a picture kind: the extension, its decoder, what it logs when the
// file cannot be opened and the stop a failed decode gives.
struct PictureLoader {
    const char* suffix;
    int (*load)(const uint8_t* bytes, size_t size, Pix* pix);
    const char* cannotOpen;
    const char* message;
};

static const PictureLoader kLoaders[] = {
    {".png", png_load_memory, "Cannot open %s", "Pix loader error ![PNG]"},
    {".jpg", jpg_load_memory, "Cannot open [%s]", "Pix loader error ![JPG]"},
    {".bmp", bmp_load_memory, "Cannot open [%s]", "Pix loader error ![BMP]"},
    {".gif", load_gif, "Cannot open [%s]", "Pix loader error ![GIF]"},
};

// The decoder the last four characters of path choose; stops when none does.
static const PictureLoader& loader_for(const char* path, const char* name)
{
    size_t length = strlen(path);
    if (length < 4) {
        fatal_about(name, "no file extension (.png, .jpg, .bmp or .gif)");
        FATAL("Internal error !");
    }
    const char* suffix = path + length - 4;
    for (const PictureLoader& loader : kLoaders) {
        if (!compare_nocase(suffix, loader.suffix))
            return loader;
    }
    fatal_about(name, "the reader reads .png, .jpg, .bmp and .gif pictures");
    FATAL("Filetype unsupported by ImageLoader !");
}

// A failed decode stops; a damaged picture that decoded is remembered for lint.
static void finish_load(const PictureLoader& loader, const char* name, int ok)
{
    load_reason_name(nullptr);
    if (!ok)
        PICTURE_STOP(name, loader.message);
    if (*load_warning())
        load_damage_add(name, load_warning());
}

void pix_load_file(const char* path, Pix* pix)
{
    pix_load_file_named(path, path, pix);
}

void pix_load_file_named(const char* path, const char* name, Pix* pix)
{
    const PictureLoader& loader = loader_for(path, name);
    load_reason_name(name);
    int ok = load_file_decode(path, loader.cannotOpen, loader.load, pix);
    finish_load(loader, name, ok);
}

// The reason a picture's file could not be read.
static void set_read_reason()
{
    const char* why = resource_refusal();
    load_reason_set(strcmp(why, "missing") ? why : "cannot open the file");
}

int pix8_load_gif(const char* name, Pix8* pix8, uint8_t* palette)
{
    ResourceData data;
    if (!resource_read(name, &data)) {
        set_read_reason();
        return 0;
    }
    int ok = gif_load_memory(data.bytes, (size_t)data.size, pix8, palette);
    resource_data_free(&data);
    return ok;
}

// Reads and decodes the named picture; its file's bytes stay in data.
static const PictureLoader& load_named(const char* name, Pix* pix, ResourceData* data)
{
    log_message("PIX: %s", name);
    // The extension of the file the name resolves to: its last component.
    const PictureLoader& loader = loader_for(resource_plain_name(name), name);
    if (!resource_read(name, data)) {
        log_message(loader.cannotOpen, name);
        set_read_reason();
        PICTURE_STOP(name, loader.message);
    }
    load_reason_name(name);
    int ok = loader.load(data->bytes, (size_t)data->size, pix);
    if (!ok)
        resource_data_free(data);
    finish_load(loader, name, ok);
    return loader;
}

void pix_load(const char* name, Pix* pix)
{
    ResourceData data;
    load_named(name, pix, &data);
    resource_data_free(&data);
}

void pix_file_load(const char* name, PixFile* file)
{
    *file = PixFile();
    Pix pix = {};
    const PictureLoader& loader = load_named(name, &pix, &file->data);
    file->loader = (int)(&loader - kLoaders);
    file->width = pix.width;
    file->height = pix.height;
    if (*load_warning()) {
        resource_data_free(&file->data);
        file->damaged = new Pix(pix);
        return;
    }
    pix_free(&pix);
}

void pix_file_decode(const PixFile* file, Pix* pix)
{
    pix_free(pix);
    if (file->damaged) {
        pix_alloc(pix, file->width, file->height);
        memcpy(pix->pixels, file->damaged->pixels, (size_t)file->width * file->height * 4);
        return;
    }
    if (file->loader < 0 || file->loader >= (int)(sizeof kLoaders / sizeof kLoaders[0]) ||
        !kLoaders[file->loader].load(file->data.bytes, (size_t)file->data.size, pix) ||
        pix->width != file->width || pix->height != file->height)
        FATAL("Internal error !");
}

void pix_file_free(PixFile* file)
{
    resource_data_free(&file->data);
    if (file->damaged) {
        pix_free(file->damaged);
        delete file->damaged;
    }
    *file = PixFile();
}
