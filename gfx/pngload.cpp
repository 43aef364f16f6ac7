#include "gfx/pngload.h"

#include "base/misc.h"
#include "gfx/gfx.h"
#include "gfx/loadreason.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>

static const char kUnit[] = "pngload";

// State that must survive the library's longjmp back to the recovery point.
struct PngRead {
    png_structp png;
    png_infop info;
    png_infop endInfo;
    png_bytep* rows;
    Pix* allocated;    // the caller's pix once this call has filled it
    const uint8_t* input;
    size_t inputSize;
    size_t inputPos;
};

static void png_release(PngRead* r)
{
    png_destroy_read_struct(&r->png, &r->info, &r->endInfo);
    free(r->rows);
    r->rows = nullptr;
}

// The library reads the picture's bytes from memory; a read past their end
// is a file cut short.
static void png_read_bytes(png_structp png, png_bytep into, png_size_t count)
{
    PngRead* r = (PngRead*)png_get_io_ptr(png);
    if (r->inputSize - r->inputPos < count)
        png_error(png, "Read Error");   // as the library says of a short file
    memcpy(into, r->input + r->inputPos, count);
    r->inputPos += count;
}

// The library's messages are diagnostics: silent. Errors return to the
// recovery point.
static void png_silent_warning(png_structp, png_const_charp) {}
static void png_error_exit(png_structp png, png_const_charp message)
{
    // A read past the end is libpng's "Read Error".
    if (!strcmp(message, "Read Error"))
        message = "the file ends early";
    else if (!strcmp(message, "Not enough image data"))
        message = "the image data ends early";
    load_reason_set(message);
    png_longjmp(png, 1);
}

// Every colour type and depth becomes 8-bit RGB.
static void png_request_rgb8(png_structp png, png_infop info)
{
    int colourType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Transparency (an alpha channel or a tRNS chunk) has no place in a Pix.
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Each row was read as 3 bytes a pixel into the start of its own 4-byte
// pixels; right to left, every pixel is read before its place is written.
static void png_convert(Pix* pix)
{
    for (int y = 0; y < pix->height; y++) {
        uint32_t* row = pix->pixels + (size_t)y * pix->width;
        const uint8_t* bytes = (const uint8_t*)row;
        for (int x = pix->width - 1; x >= 0; x--) {
            const uint8_t* p = bytes + 3 * (size_t)x;
            uint32_t pixel = ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
            row[x] = pixel;
        }
    }
}

int png_load(const char* path, Pix* pix)
{
    return load_file_decode(path, "Cannot open %s", png_load_memory, pix);
}

int png_load_memory(const uint8_t* bytes, size_t size, Pix* pix)
{
    load_reason_clear();
    if (size < 8 || png_sig_cmp(bytes, 0, 8)) {
        log_message("Any error");
        load_reason_set("no PNG signature: not a PNG file");
        return 0;
    }
    static PngRead r; // static: untouched by the longjmp
    r = PngRead{};
    r.input = bytes;
    r.inputSize = size;
    r.inputPos = 8;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_exit,
                                   png_silent_warning);
    if (!r.png)
        return 0;
    r.info = png_create_info_struct(r.png);
    r.endInfo = png_create_info_struct(r.png);
    if (!r.info || !r.endInfo || setjmp(png_jmpbuf(r.png))) {
        log_message("Any error");
        if (r.allocated)
            pix_free(r.allocated);
        png_release(&r);
        return 0;
    }
    // Metadata chunks are skipped unread: a damaged length of one must not
    // become a gigabyte allocation, and no pixel depends on them.
    static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0hIST\0tIME";
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, kSkipped, (int)sizeof kSkipped / 5);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_chunk_malloc_max(r.png, 8 << 20);
    png_set_read_fn(r.png, &r, png_read_bytes);
    png_set_sig_bytes(r.png, 8);
    png_read_info(r.png, r.info);
    png_request_rgb8(r.png, r.info);
    int width = (int)png_get_image_width(r.png, r.info);
    int height = (int)png_get_image_height(r.png, r.info);
    size_t rowBytes = png_get_rowbytes(r.png, r.info);
    // After the transformations rows hold exactly 3 bytes per pixel; anything
    // else would read past the buffer.
    if (png_get_bit_depth(r.png, r.info) != 8 || png_get_channels(r.png, r.info) != 3
        || rowBytes != (size_t)width * 3 || !pix_size_allowed(width, height)) {
        load_reason_set(pix_size_allowed(width, height) ? "a layout the reader cannot expand to 8-bit RGB"
                                                        : "more than 16,777,216 pixels");
        png_release(&r);
        return 0;
    }
    // Released first: a trapped stop leaks nothing.
    if (png_get_color_type(r.png, r.info) != PNG_COLOR_TYPE_RGB) {
        png_release(&r);
        load_file_release();
        FATAL("Unsupported PNG (alpha).");
    }
    // The rows are read straight into the picture (no second picture-sized
    // buffer), then widened in place.
    r.rows = (png_bytep*)malloc(sizeof(png_bytep) * height);
    if (!r.rows) {
        png_release(&r);
        return 0;
    }
    pix_alloc(pix, width, height);
    r.allocated = pix;
    for (int i = 0; i < height; i++)
        r.rows[i] = (png_bytep)(pix->pixels + (size_t)width * i);
    png_read_image(r.png, r.rows);
    free(r.rows);
    r.rows = nullptr;
    png_convert(pix);
    png_read_end(r.png, r.endInfo);
    png_release(&r);
    return 1;
}
