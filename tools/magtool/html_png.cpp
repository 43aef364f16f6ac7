// magtool html: pictures written as PNG, transparent where the reader's
// keyed blit draws nothing.
#include "tools/magtool/html.h"

#include "gfx/gfx.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

// Encodes a Pix as an 8-bit PNG, one row at a time, and commits it under its path only after
// libpng has finished. html_write_png turns away empty pictures and opens the output, write_rows
// feeds libpng, and its result decides between html_out_commit and html_out_discard. write_rows
// returns false on a libpng failure and leaves the stream to its caller.
static bool write_rows(FILE* out, const Pix& pix, int keyed)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    int channels = keyed ? 4 : 3;
    std::vector<png_byte> row((size_t)pix.width * channels);
    // libpng reports errors by jumping back here. The row buffer is built before this point
    // because a jump would skip the destructor of a vector made after it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, (png_uint_32)pix.width, (png_uint_32)pix.height, 8,
                 keyed ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pix.height; y++) {
        const uint32_t* p = pix.pixels + (size_t)y * pix.width;
        for (int x = 0; x < pix.width; x++) {
            png_byte* o = &row[(size_t)x * channels];
            o[0] = (png_byte)(p[x] >> 16);
            o[1] = (png_byte)(p[x] >> 8);
            o[2] = (png_byte)p[x];
            // The top byte is ignored: 0xFF000000 gets alpha 0 just as 0 does, while 0x000001 gets
            // 255.
            if (keyed)
                o[3] = (p[x] & 0xFFFFFF) ? 255 : 0;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

int html_write_png(const Pix& pix, const std::string& path, int keyed)
{
    if (!pix.pixels || pix.width <= 0 || pix.height <= 0)
        return 0;
    // Written aside and renamed: pages built in parallel never see half a picture.
    HtmlOutFile out;
    if (!html_out_create(path, &out))
        return 0;
    if (!write_rows(out.stream, pix, keyed)) {
        html_out_discard(&out);
        return 0;
    }
    return html_out_commit(&out);
}
