#include "gfx/gifload.h"

#include "base/misc.h"
#include "gfx/gfx.h"
#include "gfx/loadreason.h"

#include <cstdio>
#include <cstring>

static const int kTableSize = 4097;
static const int kMaxCodeSize = 12;

// The whole file in memory; every read is checked against its end.
struct GifFile {
    const uint8_t* data;
    long size;
    long pos;
};

static int gif_byte(GifFile* f)
{
    return f->pos < f->size ? f->data[f->pos++] : -1;
}

static int gif_word(GifFile* f)
{
    if (f->size - f->pos < 2)
        return -1;
    int value = f->data[f->pos] | (f->data[f->pos + 1] << 8);
    f->pos += 2;
    return value;
}

// Codes packed least significant bit first across data sub-blocks.
struct BitReader {
    GifFile* file;
    long blockEnd;     // end of the current sub-block's bytes
    uint32_t bits;
    int bitCount;
    int ended;         // block terminator or end of file reached
};

// -1 when the stream has no more data.
static int bit_next_byte(BitReader* r)
{
    GifFile* f = r->file;
    while (f->pos >= r->blockEnd) {
        if (r->ended)
            return -1;
        int count = gif_byte(f);
        if (count <= 0) {
            r->ended = 1;
            return -1;
        }
        r->blockEnd = f->pos + count;
        if (r->blockEnd > f->size)
            r->blockEnd = f->size;
    }
    return f->data[f->pos++];
}

static int bit_read_code(BitReader* r, int codeSize)
{
    while (r->bitCount < codeSize) {
        int byte = bit_next_byte(r);
        if (byte < 0)
            return -1;
        r->bits |= (uint32_t)byte << r->bitCount;
        r->bitCount += 8;
    }
    int code = (int)(r->bits & ((1u << codeSize) - 1));
    r->bits >>= codeSize;
    r->bitCount -= codeSize;
    return code;
}

// Writes indexes row by row, in interlaced pass order when asked, and never
// beyond width × height.
struct PixelWriter {
    Pix8* pix8;
    int interlaced;
    int x;
    int row;           // target row of the current stream row
    int pass;
    uint8_t* out;      // current row
    int full;
};

static void writer_start(PixelWriter* w, Pix8* pix8, int interlaced)
{
    w->pix8 = pix8;
    w->interlaced = interlaced;
    w->x = 0;
    w->row = 0;
    w->pass = 0;
    w->out = pix8->pixels;
    w->full = 0;
}

static void writer_next_row(PixelWriter* w)
{
    static const int passStart[4] = {0, 4, 2, 1};
    static const int passStep[4] = {8, 8, 4, 2};
    int height = w->pix8->height;
    w->x = 0;
    if (!w->interlaced) {
        w->row++;
    } else {
        w->row += passStep[w->pass];
        while (w->row >= height && w->pass < 3) {
            w->pass++;
            w->row = passStart[w->pass];
        }
    }
    if (w->row >= height)
        w->full = 1;
    else
        w->out = w->pix8->pixels + (size_t)w->row * w->pix8->width;
}

// The first row not written whole yet.
static int writer_first_missing(const PixelWriter* w)
{
    static const int passStart[4] = {0, 4, 2, 1};
    int first = w->row;
    for (int pass = w->pass + 1; w->interlaced && pass < 4; pass++)
        if (passStart[pass] < first && passStart[pass] < w->pix8->height)
            first = passStart[pass];
    return first;
}

static void writer_put(PixelWriter* w, uint8_t index)
{
    if (w->full)
        return;
    w->out[w->x++] = index;
    if (w->x == w->pix8->width)
        writer_next_row(w);
}

struct LzwTables {
    uint8_t suffix[kTableSize];
    uint16_t prefix[kTableSize];
    uint8_t stack[kTableSize];
};

static void lzw_decode(BitReader* reader, int m, LzwTables* t, PixelWriter* w)
{
    const int clearCode = 1 << m, endCode = clearCode + 1, firstFree = clearCode + 2;
    int codeSize = m + 1, threshold = 1 << (m + 1), nextCode = firstFree;
    int previous = 0, firstIndex = 0;
    // The stream need not open with a clear code: its first code, like the
    // first after a clear, is a plain index and defines no table entry.
    int fresh = 1;
    while (!w->full) {
        int c = bit_read_code(reader, codeSize);
        if (c < 0 || c == endCode)
            return;
        if (c == clearCode) {
            codeSize = m + 1;
            threshold = 1 << (m + 1);
            nextCode = firstFree;
            do
                c = bit_read_code(reader, codeSize);
            while (c == clearCode);
            if (c < 0 || c == endCode)
                return;
            fresh = 1;
        }
        if (fresh) {
            if (c >= nextCode)
                c = 0;
            writer_put(w, (uint8_t)c);
            previous = firstIndex = c;
            fresh = 0;
            continue;
        }
        int depth = 0, k = c;
        if (c >= nextCode) {
            t->stack[depth++] = (uint8_t)firstIndex;
            k = previous;
        }
        while (k >= firstFree) {
            // A damaged stream can chain codes into a loop: it ends here.
            if (depth >= kTableSize - 1)
                return;
            t->stack[depth++] = t->suffix[k];
            k = t->prefix[k];
        }
        t->stack[depth++] = (uint8_t)k;
        if (nextCode < threshold) {
            t->suffix[nextCode] = (uint8_t)k;
            t->prefix[nextCode] = (uint16_t)previous;
            nextCode++;
        }
        firstIndex = k;
        previous = c;
        if (nextCode >= threshold && codeSize < kMaxCodeSize) {
            threshold *= 2;
            codeSize++;
        }
        while (depth > 0)
            writer_put(w, t->stack[--depth]);
    }
}

static int read_colour_table(GifFile* f, int flags, uint8_t* palette)
{
    long bytes = 3L << ((flags & 7) + 1);
    if (f->size - f->pos < bytes)
        return 0;
    if (palette) {
        memset(palette, 0, 768);
        memcpy(palette, f->data + f->pos, (size_t)bytes);
    }
    f->pos += bytes;
    return 1;
}

// Skips extension blocks (graphic control, comment, application, plain
// text) up to the first image descriptor; 0 at the trailer or the file's end.
static int skip_to_image(GifFile* f)
{
    for (;;) {
        int introducer = gif_byte(f);
        if (introducer < 0 || introducer == 0x3B)
            return 0;
        if (introducer != 0x21)
            return 1; // the image separator, by layout
        if (gif_byte(f) < 0)
            return 0;
        for (;;) {
            int count = gif_byte(f);
            if (count < 0)
                return 0;
            if (count == 0)
                break;
            f->pos += count;
        }
    }
}

struct ImageDescriptor {
    int width, height, flags, m;
};

static int read_descriptor(GifFile* f, ImageDescriptor* d)
{
    if (gif_word(f) < 0 || gif_word(f) < 0)
        return 0;
    d->width = gif_word(f);
    d->height = gif_word(f);
    d->flags = gif_byte(f);
    return d->height >= 0 && d->flags >= 0;
}

static int refuse(const char* reason)
{
    load_reason_set(reason);
    return 0;
}

// 1 decoded (perhaps with a warning), 0 refused, -1 a zero width or height
// (in d).
static int decode_file(GifFile* f, Pix8* pix8, uint8_t* palette, ImageDescriptor* d)
{
    if (f->size < 6 || (memcmp(f->data, "GIF89a", 6) && memcmp(f->data, "GIF87a", 6)))
        return refuse("no GIF87a or GIF89a header: not a GIF file");
    if (f->size < 13)
        return refuse("the file ends inside the screen descriptor");
    int screenFlags = f->data[10];
    f->pos = 13;
    if ((screenFlags & 0x80) && !read_colour_table(f, screenFlags, palette))
        return refuse("the global colour table is cut short");
    if (!(screenFlags & 0x80) && palette)
        memset(palette, 0, 768);
    if (!skip_to_image(f))
        return refuse(f->pos >= f->size ? "the file ends before its first image" : "no image in the file");
    if (!read_descriptor(f, d))
        return refuse("the file ends inside the image descriptor");
    if ((d->flags & 0x80) && !read_colour_table(f, d->flags, palette))
        return refuse("the local colour table is cut short");
    // The allocator would stop on these: stop there once the file is released.
    if (d->width == 0 || d->height == 0)
        return -1;
    if (!pix_size_allowed(d->width, d->height))
        return refuse("more than 16,777,216 pixels");
    d->m = gif_byte(f);
    if (d->m < 0)
        return refuse("the file ends before the image data");
    if (d->m < 2 || d->m > 9)
        return refuse("the LZW code size is not 2 to 9");
    pix8_alloc(pix8, d->width, d->height);
    LzwTables* tables = new LzwTables;
    BitReader reader = {f, f->pos, 0, 0, 0};
    PixelWriter writer;
    writer_start(&writer, pix8, (d->flags & 0x40) != 0);
    lzw_decode(&reader, d->m, tables, &writer);
    delete tables;
    // What was decoded stays; the rest is index 0, and said.
    if (!writer.full)
        load_warning_missing_rows(writer_first_missing(&writer), f->pos >= f->size);
    return 1;
}

static int gif_decode(const uint8_t* bytes, size_t size, Pix8* pix8, uint8_t* palette, const char* path);

int gif_load(const char* path, Pix8* pix8, uint8_t* palette)
{
    *pix8 = Pix8{};
    const LoadBytes* file = load_file_hold(path, "Cannot open [%s]");
    if (!file)
        return 0;
    int ok = gif_decode(file->bytes, file->size, pix8, palette, path);
    load_file_release();
    return ok;
}

int gif_load_memory(const uint8_t* bytes, size_t size, Pix8* pix8, uint8_t* palette)
{
    *pix8 = Pix8{};
    return gif_decode(bytes, size, pix8, palette, "");
}

// path names the bytes in the log ("" for bytes from memory).
static int gif_decode(const uint8_t* bytes, size_t size, Pix8* pix8, uint8_t* palette, const char* path)
{
    load_reason_clear();
    if (size > 0x7FFFFFFB) {
        log_message("Any error");
        return 0;
    }
    GifFile f = {bytes, (long)size, 0};
    ImageDescriptor d = {};
    int result = decode_file(&f, pix8, palette, &d);
    if (result < 0)
        load_reason_stop_size(path, d.width, d.height);
    if (result == 1) {
        if (*load_warning())
            log_message("%s: %s", path, load_warning());
        return 1;
    }
    pix8_free(pix8);
    log_message("Any error");
    return 0;
}
