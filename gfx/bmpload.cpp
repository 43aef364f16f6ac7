/*
 * Decodes uncompressed 8- and 24-bit BMP bytes into a picture of 0x00RRGGBB pixels. Both entry
 * points end in one reader working on a stdio stream over memory. It parses the header, refuses
 * unsupported formats, checks the claimed size against the stream, and only then allocates the
 * picture, reads the rows in file order and flips them if they were stored bottom-up. The later
 * steps rely on the earlier checks, so their order matters. Refusals close the stream and record a
 * reason for the caller.
 */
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
    int planes;
    int bitCount;
    uint32_t compression;
    uint32_t clrUsed;
    int entryBytes;    // colour-table entry: 3 bytes (core header) or 4
};

// Little-endian: bytes 36 00 00 00 (hex) give 54. The top byte is widened to unsigned first,
// because shifting it as an int could run into the sign bit.
static uint32_t read_u32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

static int read_u16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

// The header sizes the reader knows: the old 12-byte core header, and the
// 40-byte info header with its later extensions (which only add fields after it).
static int info_layout(uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// 1 with the header read; else 0 with the reason set.
static int read_header(FILE* file, BmpHeader* h)
{
    uint8_t fileHeader[14], info[40];
    if (fread(fileHeader, 1, 14, file) != 14 || fileHeader[0] != 'B' || fileHeader[1] != 'M') {
        load_reason_set("no BMP header (BM and a 12- or 40-byte info header)");
        return 0;
    }
    if (fread(info, 1, 4, file) != 4) {
        load_reason_set("the file ends inside the BMP header");
        return 0;
    }
    h->offBits = read_u32(fileHeader + 10);
    h->infoSize = read_u32(info);
    char reason[128];
    if (h->infoSize != 12 && !info_layout(h->infoSize)) {
        snprintf(reason, sizeof reason, "an info header of %u bytes: the reader reads 12, 40, 52, 56, 64, 108 "
                 "and 124", h->infoSize);
        load_reason_set(reason);
        return 0;
    }
    // The four size bytes are already read, leaving 8 of the core header's 12 or 36 of the info
    // header's 40. Fields of longer headers are not read; infoSize still counts them when the
    // colour table is located.
    size_t rest = h->infoSize == 12 ? 8 : 36;
    if (fread(info + 4, 1, rest, file) != rest) {
        load_reason_set("the file ends inside the BMP header");
        return 0;
    }
    if (h->infoSize == 12) {
        h->width = read_u16(info + 4);
        h->height = read_u16(info + 6);   // always bottom-up
        h->planes = read_u16(info + 8);
        h->bitCount = read_u16(info + 10);
        h->compression = 0;
        h->clrUsed = 0;
        h->entryBytes = 3;
    } else {
        h->width = (int32_t)read_u32(info + 4);
        h->height = (int32_t)read_u32(info + 8);
        h->planes = read_u16(info + 12);
        h->bitCount = read_u16(info + 14);
        h->compression = read_u32(info + 16);
        h->clrUsed = read_u32(info + 32);
        h->entryBytes = 4;
    }
    // The core header has no other check: a longer header that claims to be
    // one reads its height as the plane count.
    if (h->infoSize == 12 && h->planes != 1) {
        snprintf(reason, sizeof reason, "the 12-byte header says %i planes, not 1: its size field is wrong",
                 h->planes);
        load_reason_set(reason);
        return 0;
    }
    // The colour table reader subtracts the header end from offBits in unsigned arithmetic; this
    // check keeps that from wrapping round.
    if (h->offBits < 14 + h->infoSize) {
        snprintf(reason, sizeof reason, "the pixel data offset %u points inside the header (it ends at %u)",
                 h->offBits, 14 + h->infoSize);
        load_reason_set(reason);
        return 0;
    }
    return 1;
}

// Leaves the stream at its end, so whatever reads next must seek first, as the table and row
// readers do.
static long file_size(FILE* file)
{
    if (fseek(file, 0, SEEK_END) != 0)
        return -1;
    return ftell(file);
}

// The colour table: at most 256 entries, and none from past the pixel data
// offset; indexes past the stored ones stay black.
static int read_colour_table(FILE* file, const BmpHeader* h, uint32_t* colours)
{
    uint32_t count = h->clrUsed == 0 || h->clrUsed > 256 ? 256 : h->clrUsed;
    uint32_t tableStart = 14 + h->infoSize;
    // Whole entries that fit before the pixels: with a 40-byte header and offBits 118, (118 - 54)
    // / 4 = 16, even if the header claims 256. With no room the count is 0 and the read still
    // succeeds.
    uint32_t room = (h->offBits - tableStart) / (uint32_t)h->entryBytes;
    if (count > room)
        count = room;
    if (fseek(file, (long)tableStart, SEEK_SET) != 0)
        return 0;
    uint8_t entries[256 * 4];
    if (fread(entries, (size_t)h->entryBytes, count, file) != count)
        return 0;
    memset(colours, 0, 256 * sizeof *colours);
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* e = entries + (size_t)i * h->entryBytes;
        // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is ignored.
        colours[i] = ((uint32_t)e[2] << 16) | (e[1] << 8) | e[0];
    }
    return 1;
}

// Stores rows in file order and leaves any flip to the caller. The depth must already be known to
// be 8 or 24, since each depth other than 24 is read as one index byte per pixel.
static int read_rows(FILE* file, const BmpHeader* h, const uint32_t* colours, Pix* pix)
{
    int width = pix->width, height = pix->height;
    int bytesPerPixel = h->bitCount / 8;
    long dataBytes = (long)width * bytesPerPixel;
    // Rows start on 4-byte boundaries in the file: five 24-bit pixels take 15 bytes and occupy 16.
    long rowBytes = (dataBytes + 3) & ~3L;
    uint8_t* row = (uint8_t*)malloc((size_t)dataBytes);
    if (!row)
        return 0;
    int ok = 1;
    for (int i = 0; i < height && ok; i++) {
        // Seeking to each row skips the padding, so the last row may lack it.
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
            // The table has 256 entries, so any index byte is in range.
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
    // Swaps rows from the outside in; with five rows, 0 and 4 then 1 and 3 change places and the
    // middle one stays.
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
    // This height has no positive counterpart in 32 bits. Refusing it here also lets bmp_read
    // negate the height in plain int later.
    if (h->height == INT32_MIN)
        return 0;
    int64_t width = h->width, height = h->height < 0 ? -(int64_t)h->height : h->height;
    if (width <= 0 || height <= 0)
        return 1; // left to the allocator's own stop
    if (!pix_size_allowed(width, height))
        return 0;
    int64_t dataBytes = width * (h->bitCount / 8);
    int64_t rowBytes = (dataBytes + 3) & ~(int64_t)3;
    // The last row counts without its padding, matching what read_rows reads: a 3 by 2 picture at
    // 24 bits with offBits 54 needs 54 + 12 + 9 = 75 bytes.
    return (int64_t)h->offBits + rowBytes * (height - 1) + dataBytes <= fileSize;
}

// Returns 0 so that a caller can close, give the reason and fail in one return statement.
static int refuse(FILE* file, const char* reason)
{
    fclose(file);
    load_reason_set(reason);
    return 0;
}

static int bmp_read(FILE* file, Pix* pix);

int bmp_load(const char* path, Pix* pix)
{
    // The memory reader is passed as the decoder, so files and memory blocks go through the same
    // checks.
    return load_file_decode(path, "Cannot open [%s]", bmp_load_memory, pix);
}

// The reader walks the bytes as a stream over memory: no file stands between.
int bmp_load_memory(const uint8_t* bytes, size_t size, Pix* pix)
{
    load_reason_clear();
    static uint8_t none;
    // For an empty input the stream is opened on a static byte, as bytes may then be null. The
    // cast drops const, but the "rb" mode only reads.
    FILE* file = fmemopen(size ? (void*)bytes : &none, size, "rb");
    if (!file) {
        load_reason_set("out of memory");
        return 0;
    }
    return bmp_read(file, pix);
}

// Closes the file on every path.
static int bmp_read(FILE* file, Pix* pix)
{
    BmpHeader h;
    if (!read_header(file, &h)) {
        fclose(file);
        return 0;
    }
    // Checked before the size, because the row arithmetic divides the bit count by 8.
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
    if (h.width <= 0 || h.height == 0) {
        fclose(file);
        load_reason_stop_size("", h.width, h.height); // "Internal error !", as the allocator stops
    }
    if (!size_fits(&h, file_size(file))) {
        int64_t rows = h.height < 0 ? -(int64_t)h.height : h.height;
        // Repeats the pixel limit test to tell the two causes of a failed size check apart; the
        // smallest 32-bit height is reported as too many pixels.
        return refuse(file, h.height != INT32_MIN && pix_size_allowed(h.width, rows)
                                ? "the pixel data is shorter than the header's size says"
                                : "more than 16,777,216 pixels");
    }
    int height = h.height < 0 ? -h.height : h.height;
    uint32_t colours[256] = {};
    if (h.bitCount == 8 && !read_colour_table(file, &h, colours))
        return refuse(file, "the colour table is cut short");
    // Allocated only after the checks above, so a refusal up to here leaves the caller's picture
    // untouched.
    pix_alloc(pix, h.width, height);
    if (!read_rows(file, &h, colours, pix)) {
        // Rows may already have been written; freeing hands the picture back empty, as the caller
        // expects after a failure.
        pix_free(pix);
        return refuse(file, "the pixel rows are cut short");
    }
    // A positive height means the file's first row is the bottom one; a negative height is already
    // top-down.
    if (h.height > 0)
        flip_rows(pix);
    fclose(file);
    return 1;
}
