#include "gfx/bmpload.h"

#include "base/misc.h"
#include "gfx/gfx.h"
#include "gfx/loadreason.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct BmpHeader {
    uint32_t offBits;
    uint32_t infoSize;
    int32_t width;
    int32_t height;
    int bitCount;
    uint32_t compression;
    uint32_t clrUsed;
};

static uint32_t read_u32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

static int read_header(FILE* file, BmpHeader* h)
{
    uint8_t fileHeader[14], info[40];
    if (fread(fileHeader, 1, 14, file) != 14 || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return 0;
    if (fread(info, 1, 40, file) != 40)
        return 0;
    h->offBits = read_u32(fileHeader + 10);
    h->infoSize = read_u32(info);
    h->width = (int32_t)read_u32(info + 4);
    h->height = (int32_t)read_u32(info + 8);
    h->bitCount = info[14] | (info[15] << 8);
    h->compression = read_u32(info + 16);
    h->clrUsed = read_u32(info + 32);
    return 1;
}

static long file_size(FILE* file)
{
    if (fseek(file, 0, SEEK_END) != 0)
        return -1;
    return ftell(file);
}

// The colour table: at most 256 entries; indexes past the stored ones stay black.
static int read_colour_table(FILE* file, const BmpHeader* h, uint32_t* colours)
{
    uint32_t count = h->clrUsed == 0 || h->clrUsed > 256 ? 256 : h->clrUsed;
    if (fseek(file, 14 + (long)h->infoSize, SEEK_SET) != 0)
        return 0;
    uint8_t entries[256 * 4];
    if (fread(entries, 4, count, file) != count)
        return 0;
    memset(colours, 0, 256 * sizeof *colours);
    for (uint32_t i = 0; i < count; i++)
        colours[i] = ((uint32_t)entries[4 * i + 2] << 16) | (entries[4 * i + 1] << 8) | entries[4 * i];
    return 1;
}

static int read_rows(FILE* file, const BmpHeader* h, const uint32_t* colours, Pix* pix)
{
    int width = pix->width, height = pix->height;
    int bytesPerPixel = h->bitCount / 8;
    long dataBytes = (long)width * bytesPerPixel;
    long rowBytes = (dataBytes + 3) & ~3L;
    uint8_t* row = (uint8_t*)malloc((size_t)dataBytes);
    if (!row)
        return 0;
    int ok = 1;
    for (int i = 0; i < height && ok; i++) {
        if (fseek(file, (long)h->offBits + i * rowBytes, SEEK_SET) != 0
            || fread(row, 1, (size_t)dataBytes, file) != (size_t)dataBytes) {
            ok = 0;
            break;
        }
        uint32_t* out = pix->pixels + (size_t)i * width;
        if (bytesPerPixel == 3) {
            for (int x = 0; x < width; x++)
                out[x] = ((uint32_t)row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
        } else {
            for (int x = 0; x < width; x++)
                out[x] = colours[row[x]];
        }
    }
    free(row);
    return ok;
}

static void flip_rows(Pix* pix)
{
    size_t rowBytes = (size_t)pix->width * 4;
    uint32_t* temp = (uint32_t*)malloc(rowBytes);
    for (int i = 0; i < pix->height / 2; i++) {
        uint32_t* a = pix->pixels + (size_t)i * pix->width;
        uint32_t* b = pix->pixels + (size_t)(pix->height - 1 - i) * pix->width;
        memcpy(temp, a, rowBytes);
        memcpy(a, b, rowBytes);
        memcpy(b, temp, rowBytes);
    }
    free(temp);
}

// The header's size must fit both the file's pixel data and a 32-bit allocation.
static int size_fits(const BmpHeader* h, long fileSize)
{
    if (h->height == INT32_MIN)
        return 0;
    int64_t width = h->width, height = h->height < 0 ? -(int64_t)h->height : h->height;
    if (width <= 0 || height <= 0)
        return 1; // left to the allocator's own stop
    if (!pix_size_allowed(width, height))
        return 0;
    int64_t dataBytes = width * (h->bitCount / 8);
    int64_t rowBytes = (dataBytes + 3) & ~(int64_t)3;
    return (int64_t)h->offBits + rowBytes * (height - 1) + dataBytes <= fileSize;
}

static int refuse(FILE* file, const char* reason)
{
    fclose(file);
    load_reason_set(reason);
    return 0;
}

int bmp_load(const char* path, Pix* pix)
{
    load_reason_clear();
    FILE* file = fopen(path, "rb");
    if (!file) {
        log_message("Cannot open [%s]", path);
        load_reason_set("cannot open the file");
        return 0;
    }
    BmpHeader h;
    if (!read_header(file, &h))
        return refuse(file, "no BMP header (BM and a 40-byte BITMAPINFOHEADER)");
    if (h.bitCount != 8 && h.bitCount != 24) {
        log_message("biBitCount = %i", h.bitCount);
        char reason[96];
        snprintf(reason, sizeof reason, "biBitCount = %i: save as uncompressed 8- or 24-bit BMP", h.bitCount);
        return refuse(file, reason);
    }
    if (h.compression != 0) {
        log_message("biCompression != BI_RGB");
        return refuse(file, "biCompression != BI_RGB: save as uncompressed 8- or 24-bit BMP");
    }
    if (!size_fits(&h, file_size(file))) {
        int64_t rows = h.height < 0 ? -(int64_t)h.height : h.height;
        return refuse(file, h.height != INT32_MIN && pix_size_allowed(h.width, rows)
                                ? "the pixel data is shorter than the header's size says"
                                : "more than 16,777,216 pixels");
    }
    int height = h.height < 0 ? -h.height : h.height;
    if (h.width <= 0 || height <= 0) {
        fclose(file);
        pix_alloc(pix, h.width, height); // stops with "Internal error !"
    }
    uint32_t colours[256] = {};
    if (h.bitCount == 8 && !read_colour_table(file, &h, colours))
        return refuse(file, "the colour table is cut short");
    pix_alloc(pix, h.width, height);
    if (!read_rows(file, &h, colours, pix)) {
        pix_free(pix);
        return refuse(file, "the pixel rows are cut short");
    }
    if (h.height > 0)
        flip_rows(pix);
    fclose(file);
    return 1;
}
