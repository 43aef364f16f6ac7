#include "gfx/jpgload.h"

#include "base/misc.h"
#include "gfx/gfx.h"
#include "gfx/loadreason.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

struct JpgErrorManager {
    jpeg_error_mgr base;
    jmp_buf recovery;
};

static void jpg_error_exit(j_common_ptr info)
{
    log_message("Any error (critical!)");
    // The library's words become the reason the stop's second line gives.
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    load_reason_set(message);
    longjmp(((JpgErrorManager*)info->err)->recovery, 1);
}

// The library's warnings (a file cut short, damaged data) go to the load
// warning, not to standard error: the picture is shown with what was decoded.
static void jpg_emit_message(j_common_ptr info, int level)
{
    if (level >= 0)
        return;   // trace messages
    info->err->num_warnings++;
    if (info->err->msg_code == JWRN_JPEG_EOF) {
        // The rows being decoded when the data ran out, and those after them.
        load_warning_missing_rows((int)((j_decompress_ptr)info)->output_scanline, 1);
        return;
    }
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    char text[JMSG_LENGTH_MAX + 32];
    snprintf(text, sizeof text, "damaged data (%s)", message);
    load_warning_set(text);
}

static void jpg_convert_row(const JSAMPLE* row, int components, uint32_t* out, int width)
{
    if (components == 1) {
        for (int x = 0; x < width; x++)
            out[x] = (uint32_t)row[x] * 0x010101u | 1;
    } else {
        for (int x = 0; x < width; x++, row += 3)
            out[x] = ((uint32_t)row[0] << 16) | ((uint32_t)row[1] << 8) | row[2] | 1;
    }
}

static int jpg_decode(const uint8_t* bytes, size_t size, Pix* pix, const char* path);

int jpg_load(const char* path, Pix* pix)
{
    const LoadBytes* file = load_file_hold(path, "Cannot open [%s]");
    if (!file)
        return 0;
    int ok = jpg_decode(file->bytes, file->size, pix, path);
    load_file_release();
    return ok;
}

int jpg_load_memory(const uint8_t* bytes, size_t size, Pix* pix)
{
    return jpg_decode(bytes, size, pix, "");
}

// path names the bytes in the log ("" for bytes from memory).
static int jpg_decode(const uint8_t* bytes, size_t size, Pix* pix, const char* path)
{
    load_reason_clear();
    // Static: the values must survive the longjmp back to the recovery point.
    static jpeg_decompress_struct info;
    static JpgErrorManager errors;
    static Pix* allocated;
    allocated = nullptr;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpg_error_exit;
    errors.base.emit_message = jpg_emit_message;
    if (setjmp(errors.recovery)) {
        if (allocated)
            pix_free(allocated);
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    // Decompression itself allocates by the picture's size.
    if (!pix_size_allowed(info.image_width, info.image_height)) {
        load_reason_set("more than 16,777,216 pixels");
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_start_decompress(&info);
    int width = (int)info.output_width, height = (int)info.output_height;
    int components = info.output_components;
    if (components != 1 && components != 3) {
        log_message("Unsupported num of components [%i]", components);
        load_reason_set(info.out_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK ||
                                info.jpeg_color_space == JCS_CMYK
                            ? "CMYK JPEG: convert to RGB"
                            : "a JPEG of neither 1 (grey) nor 3 (colour) components: convert to RGB");
        jpeg_destroy_decompress(&info);
        return 0;
    }
    if ((int64_t)width * height * 4 + 32 > 0x7FFFFFFF) {
        load_reason_set("too many pixels");
        jpeg_destroy_decompress(&info);
        return 0;
    }
    JSAMPARRAY row = (*info.mem->alloc_sarray)((j_common_ptr)&info, JPOOL_IMAGE,
                                               (JDIMENSION)width * components, 1);
    pix_alloc(pix, width, height);
    allocated = pix;
    while ((int)info.output_scanline < height) {
        uint32_t* out = pix->pixels + (size_t)info.output_scanline * width;
        jpeg_read_scanlines(&info, row, 1);
        jpg_convert_row(row[0], components, out, width);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (*load_warning())
        log_message("%s: %s", path, load_warning());
    return 1;
}
