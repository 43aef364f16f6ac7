// Writers of small test pictures: GIF (with an LZW encoder of its own and
// its stream variants), BMP, PNG and JPEG files built byte by byte or with
// the libraries' encoders.
#pragma once

#include "support/files.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace fixtures {

using support::Bytes;

// The whole file, or the test program stops.
inline void write_file(const std::string& path, const Bytes& data)
{
    if (!support::write_file(path, data))
        abort();
}

inline Bytes read_file(const std::string& path)
{
    return support::read_bytes(path);
}

inline void put16(Bytes& b, int v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

inline void put32(Bytes& b, uint32_t v)
{
    put16(b, (int)(v & 0xFFFF));
    put16(b, (int)(v >> 16));
}

// --- GIF -----------------------------------------------------------------

struct LzwOptions {
    bool clearWhenFull = true;  // false: the table fills to 4096 codes and stays full
    bool doubleClear = false;   // two clear codes in a row at the start
    bool clearEvery = false;    // a clear code (twice) in the middle of the stream
    bool omitEnd = false;       // no end code: the data just stops
    bool noLeadingClear = false; // the first code is an index, no clear code before it
};

class BitWriter {
public:
    void put(int code, int size)
    {
        acc |= (uint64_t)code << bits;
        bits += size;
        while (bits >= 8) {
            out.push_back((uint8_t)acc);
            acc >>= 8;
            bits -= 8;
        }
    }
    Bytes finish()
    {
        if (bits > 0)
            out.push_back((uint8_t)acc);
        acc = 0;
        bits = 0;
        return out;
    }

private:
    Bytes out;
    uint64_t acc = 0;
    int bits = 0;
};

// LZW codes of indexes (each below 2^m), packed least significant bit first.
inline Bytes lzw_encode(const Bytes& indexes, int m, const LzwOptions& o = LzwOptions())
{
    const int clear = 1 << m, end = clear + 1, firstFree = clear + 2;
    BitWriter w;
    std::map<int, int> dict;
    int next = firstFree, size = m + 1;
    auto reset = [&] {
        dict.clear();
        next = firstFree;
        size = m + 1;
    };
    if (!o.noLeadingClear)
        w.put(clear, size);
    if (o.doubleClear)
        w.put(clear, size);
    if (indexes.empty()) {
        w.put(end, size);
        return w.finish();
    }
    int cur = indexes[0];
    for (size_t i = 1; i < indexes.size(); i++) {
        int p = indexes[i];
        int key = (cur << 9) | p;
        auto found = dict.find(key);
        if (found != dict.end()) {
            cur = found->second;
            continue;
        }
        w.put(cur, size);
        if (o.clearEvery && i == indexes.size() / 2) {
            w.put(clear, size);
            w.put(clear, m + 1);
            reset();
        } else if (next < 4096) {
            dict[key] = next++;
            if (next > (1 << size) && size < 12)
                size++;
        } else if (o.clearWhenFull) {
            w.put(clear, size);
            reset();
        }
        cur = p;
    }
    w.put(cur, size);
    if (!o.omitEnd)
        w.put(end, size);
    return w.finish();
}

inline void put_sub_blocks(Bytes& b, const Bytes& data)
{
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = data.size() - i < 255 ? data.size() - i : 255;
        b.push_back((uint8_t)n);
        b.insert(b.end(), data.begin() + i, data.begin() + i + n);
    }
    b.push_back(0);
}

struct GifSpec {
    int width = 1, height = 1;
    Bytes indexes;               // width × height, rows top to bottom
    int m = 8;                   // LZW minimum code size
    Bytes palette;               // global table, 3 × 2^(N+1) bytes
    int tableBits = 7;           // N of the flags byte
    bool globalTable = true;
    Bytes localPalette;          // a local table when not empty (localBits)
    int localBits = 0;
    bool interlaced = false;
    bool extensions = false;     // graphic control, comment, application blocks
    const char* signature = "GIF89a";
    LzwOptions lzw;
};

inline Bytes interlace_order(const Bytes& indexes, int width, int height)
{
    Bytes out;
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++)
        for (int y = starts[pass]; y < height; y += steps[pass])
            out.insert(out.end(), indexes.begin() + y * width, indexes.begin() + (y + 1) * width);
    return out;
}

inline Bytes grey_palette(int entries)
{
    Bytes p;
    for (int i = 0; i < entries; i++) {
        p.push_back((uint8_t)(i * 255 / (entries > 1 ? entries - 1 : 1)));
        p.push_back((uint8_t)(i * 37));
        p.push_back((uint8_t)(255 - i));
    }
    return p;
}

inline Bytes make_gif(const GifSpec& s)
{
    Bytes b(s.signature, s.signature + 6);
    put16(b, s.width);
    put16(b, s.height);
    b.push_back((uint8_t)((s.globalTable ? 0x80 : 0) | 0x70 | s.tableBits));
    b.push_back(0);
    b.push_back(0);
    if (s.globalTable) {
        Bytes table = s.palette;
        table.resize((size_t)3 << (s.tableBits + 1));
        b.insert(b.end(), table.begin(), table.end());
    }
    if (s.extensions) {
        const uint8_t gce[] = {0x21, 0xF9, 4, 1, 10, 0, 3, 0};
        b.insert(b.end(), gce, gce + sizeof gce);
        const char comment[] = "\x21\xFE\x05" "hello" "\x03" "abc";
        b.insert(b.end(), comment, comment + sizeof comment); // the NUL ends the blocks
        const char app[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00";
        b.insert(b.end(), app, app + sizeof app);
    }
    b.push_back(0x2C);
    put16(b, 0);
    put16(b, 0);
    put16(b, s.width);
    put16(b, s.height);
    bool local = !s.localPalette.empty();
    b.push_back((uint8_t)((local ? 0x80 | s.localBits : 0) | (s.interlaced ? 0x40 : 0)));
    if (local) {
        Bytes table = s.localPalette;
        table.resize((size_t)3 << (s.localBits + 1));
        b.insert(b.end(), table.begin(), table.end());
    }
    b.push_back((uint8_t)s.m);
    Bytes order = s.interlaced ? interlace_order(s.indexes, s.width, s.height) : s.indexes;
    put_sub_blocks(b, lzw_encode(order, s.m, s.lzw));
    b.push_back(0x3B);
    return b;
}

// --- BMP -----------------------------------------------------------------

// rgb: width × height pixels 0x00RRGGBB, rows top to bottom. bits 8 takes
// indexes into table (entries 0x00RRGGBB) instead.
inline Bytes make_bmp(int width, int height, int bits, const std::vector<uint32_t>& pixels,
                      const std::vector<uint32_t>& table = {}, bool topDown = false,
                      uint32_t clrUsed = 0, uint32_t compression = 0)
{
    int dataBytes = width * bits / 8;
    int rowBytes = (dataBytes + 3) & ~3;
    uint32_t tableBytes = (uint32_t)table.size() * 4;
    uint32_t offBits = 14 + 40 + tableBytes;
    Bytes b = {'B', 'M'};
    put32(b, offBits + (uint32_t)(rowBytes * height));
    put32(b, 0);
    put32(b, offBits);
    put32(b, 40);
    put32(b, (uint32_t)width);
    put32(b, (uint32_t)(topDown ? -height : height));
    put16(b, 1);
    put16(b, bits);
    put32(b, compression);
    put32(b, (uint32_t)(rowBytes * height));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, clrUsed);
    put32(b, 0);
    for (uint32_t c : table)
        put32(b, c);
    for (int i = 0; i < height; i++) {
        int y = topDown ? i : height - 1 - i;
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[(size_t)y * width + x];
            if (bits == 24) {
                b.push_back((uint8_t)p);
                b.push_back((uint8_t)(p >> 8));
                b.push_back((uint8_t)(p >> 16));
            } else {
                b.push_back((uint8_t)p);
            }
        }
        for (int pad = dataBytes; pad < rowBytes; pad++)
            b.push_back(0xCC); // padding must never show up as pixels
    }
    return b;
}

// The old 12-byte core header: 16-bit width and height (rows bottom-up),
// 3-byte colour-table entries (blue, green, red), 2^bits of them for 8 bits.
inline Bytes make_bmp_core(int width, int height, int bits, const std::vector<uint32_t>& pixels,
                           const std::vector<uint32_t>& table = {})
{
    int dataBytes = width * bits / 8;
    int rowBytes = (dataBytes + 3) & ~3;
    uint32_t offBits = 14 + 12 + (uint32_t)table.size() * 3;
    Bytes b = {'B', 'M'};
    put32(b, offBits + (uint32_t)(rowBytes * height));
    put32(b, 0);
    put32(b, offBits);
    put32(b, 12);
    put16(b, width);
    put16(b, height);
    put16(b, 1);
    put16(b, bits);
    for (uint32_t c : table) {
        b.push_back((uint8_t)c);
        b.push_back((uint8_t)(c >> 8));
        b.push_back((uint8_t)(c >> 16));
    }
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[(size_t)y * width + x];
            for (int i = 0; i < bits / 8; i++)
                b.push_back((uint8_t)(p >> (8 * i)));
        }
        for (int pad = dataBytes; pad < rowBytes; pad++)
            b.push_back(0xCC);
    }
    return b;
}

// A 40-byte-header BMP rewritten with a longer info header of size bytes
// (the later versions: zero fields after the first 40 bytes).
inline Bytes bmp_with_info_size(const Bytes& bmp40, uint32_t size)
{
    Bytes b(bmp40.begin(), bmp40.begin() + 54);
    b.insert(b.end(), size - 40, 0);
    b.insert(b.end(), bmp40.begin() + 54, bmp40.end());
    uint32_t offBits = (uint32_t)(bmp40[10] | bmp40[11] << 8 | bmp40[12] << 16) + size - 40;
    for (int i = 0; i < 4; i++) {
        b[10 + i] = (uint8_t)(offBits >> (8 * i));
        b[14 + i] = (uint8_t)(size >> (8 * i));
    }
    return b;
}

// --- PNG -----------------------------------------------------------------

struct PngSpec {
    int width = 1, height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    Bytes samples;              // packed rows as libpng wants them (big-endian 16-bit)
    std::vector<png_color> palette;
    Bytes trns;                 // palette alpha entries (colour type 3)
    bool interlaced = false;
};

// The PNG writer behind the fixtures: the header of s (its samples unused) and
// each row as row(y) gives it, written one by one.
template <class Row>
inline bool write_png_rows(const std::string& path, const PngSpec& s, Row row, bool filterNone = false)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)s.width, (png_uint_32)s.height, s.depth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (filterNone)
        png_set_filter(png, 0, PNG_FILTER_NONE);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), (int)s.palette.size());
    if (!s.trns.empty())
        png_set_tRNS(png, info, s.trns.data(), (int)s.trns.size(), nullptr);
    png_write_info(png, info);
    int passes = s.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; pass++)
        for (int y = 0; y < s.height; y++)
            png_write_row(png, (png_const_bytep)row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return true;
}

inline bool make_png(const std::string& path, const PngSpec& s)
{
    size_t rowBytes = s.samples.size() / s.height;
    return write_png_rows(path, s, [&](int y) { return s.samples.data() + y * rowBytes; });
}

// A black RGB picture of any size written row by row (a 20000 x 20000 one
// is about 1.5 MB): valid data whose decoded size is what counts.
inline bool make_flat_png(const std::string& path, int width, int height)
{
    PngSpec s;
    s.width = width;
    s.height = height;
    Bytes row((size_t)width * 3, 0);
    return write_png_rows(path, s, [&](int) { return row.data(); }, true);
}

// --- JPEG ----------------------------------------------------------------

// components 1 (grey), 3 (RGB) or 4 (CMYK); quality 100 keeps flat areas exact.
inline bool make_jpg(const std::string& path, int width, int height, int components, const Bytes& samples)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = (JDIMENSION)width;
    c.image_height = (JDIMENSION)height;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = (JSAMPROW)samples.data() + (size_t)c.next_scanline * width * components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(f);
    return true;
}

} // namespace fixtures
