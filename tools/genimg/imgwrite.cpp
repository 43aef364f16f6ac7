/*
 * Writes canvases and indexed pictures as PNG, JPEG, BMP and GIF files, and reduces RGB pictures
 * to 256 colours. The PNG and JPEG writers stream rows through their libraries, while BMP and GIF
 * files are built whole in memory and handed to write_file. quantize turns a Canvas into the
 * Indexed form that the 8-bit BMP and GIF writers take, keeping exact black in entry 0. The public
 * writers return 1 on success and 0 when the file cannot be opened or completed.
 */
#include "imgwrite.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <map>

// alpha: null for an RGB picture, else one opacity byte per pixel.
static int write_png_rows(const std::string& path, const Canvas& c, const uint8_t* alpha)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in any later call ends
    // in this cleanup and returns 0. The same branch handles a struct that could not be created.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return 0;
    }
    int channels = alpha ? 4 : 3;
    png_init_io(png, f);
    png_set_IHDR(png, info, c.width, c.height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(c.width) * channels);
    for (int y = 0; y < c.height; y++) {
        for (int x = 0; x < c.width; x++) {
            size_t at = size_t(y) * c.width + x;
            uint32_t p = c.pixels[at];
            row[x * channels] = uint8_t(p >> 16);
            row[x * channels + 1] = uint8_t(p >> 8);
            row[x * channels + 2] = uint8_t(p);
            if (alpha)
                row[x * channels + 3] = alpha[at];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so its result decides whether the write
    // succeeded.
    return std::fclose(f) == 0;
}

int write_png(const std::string& path, const Canvas& c)
{
    return write_png_rows(path, c, nullptr);
}

int write_png_alpha(const std::string& path, const Canvas& c, const std::vector<uint8_t>& alpha)
{
    // write_png_rows reads one opacity byte per pixel without a check of its own, so a length that
    // differs is refused before the file is opened.
    if (alpha.size() != c.pixels.size())
        return 0;
    return write_png_rows(path, c, alpha.data());
}

int write_jpg(const std::string& path, const Canvas& c, int quality)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = c.width;
    cinfo.image_height = c.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, which must be set before this call; the quality comes
    // after it, or the defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(c.width) * 3);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        int y = int(cinfo.next_scanline);
        for (int x = 0; x < c.width; x++) {
            uint32_t p = c.pixels[size_t(y) * c.width + x];
            row[x * 3] = uint8_t(p >> 16);
            row[x * 3 + 1] = uint8_t(p >> 8);
            row[x * 3 + 2] = uint8_t(p);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

// Both BMP and GIF store numbers low byte first, whatever the byte order of the machine.
static void put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

static void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

static int write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    size_t n = std::fwrite(bytes.data(), 1, bytes.size(), f);
    bool closed = std::fclose(f) == 0;
    // A short write and a failed close both count as failure. The close comes first so that the
    // file is closed in either case.
    return closed && n == bytes.size();
}

// The 54-byte file and info headers of an uncompressed, bottom-up BMP.
static std::vector<uint8_t> bmp_headers(int width, int height, int bits, int colours,
                                        size_t pixel_bytes)
{
    std::vector<uint8_t> out;
    // The pixels start after the headers and the palette of 4 bytes per colour: 54 for a 24-bit
    // picture, 54 + 256 * 4 = 1078 for an 8-bit one.
    uint32_t offset = 54 + uint32_t(colours) * 4;
    out.push_back('B');
    out.push_back('M');
    put32(out, uint32_t(offset + pixel_bytes));
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, uint32_t(width));
    // A positive height tells readers that the bottom row comes first, which is why both BMP
    // writers loop from the last row up.
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, unsigned(bits));
    put32(out, 0);
    put32(out, uint32_t(pixel_bytes));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, uint32_t(colours));
    put32(out, 0);
    return out;
}

int write_bmp24(const std::string& path, const Canvas& c)
{
    // BMP rows are padded to a multiple of 4 bytes: 50 pixels take 150 bytes and are stored as
    // 152. The resize after each row adds the zeros.
    size_t stride = (size_t(c.width) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> out = bmp_headers(c.width, c.height, 24, 0, stride * c.height);
    for (int y = c.height - 1; y >= 0; y--) {
        size_t start = out.size();
        for (int x = 0; x < c.width; x++) {
            uint32_t p = c.pixels[size_t(y) * c.width + x];
            // BMP stores blue, green, red, so the lowest byte of the pixel goes first.
            out.push_back(uint8_t(p));
            out.push_back(uint8_t(p >> 8));
            out.push_back(uint8_t(p >> 16));
        }
        out.resize(start + stride, 0);
    }
    return write_file(path, out);
}

int write_bmp8(const std::string& path, const Indexed& picture)
{
    size_t stride = (size_t(picture.width) + 3) & ~size_t(3);
    std::vector<uint8_t> out = bmp_headers(picture.width, picture.height, 8, 256, stride * picture.height);
    for (int i = 0; i < 256; i++) {
        out.push_back(picture.palette[i * 3 + 2]);
        out.push_back(picture.palette[i * 3 + 1]);
        out.push_back(picture.palette[i * 3]);
        // Palette entries are 4 bytes long in a BMP; the fourth is reserved and 0.
        out.push_back(0);
    }
    for (int y = picture.height - 1; y >= 0; y--) {
        size_t start = out.size();
        out.insert(out.end(), picture.indexes.begin() + size_t(y) * picture.width,
                   picture.indexes.begin() + size_t(y + 1) * picture.width);
        out.resize(start + stride, 0);
    }
    return write_file(path, out);
}

// Packs codes least significant bit first into 255-byte sub-blocks.
struct CodeWriter {
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> block;
    uint32_t bits = 0;
    // Number of bits waiting in bits. It is below 8 between calls, so a code of up to 12 bits fits
    // easily.
    int count = 0;

    void put(int code, int size)
    {
        // New codes go above the waiting bits. Code 256 in 9 bits sends byte 0 and leaves a single
        // 1; code 5 in 9 bits then gives 5 * 2 + 1 = 11 as the next byte.
        bits |= uint32_t(code) << count;
        count += size;
        while (count >= 8) {
            byte(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    void byte(uint8_t b)
    {
        block.push_back(b);
        if (block.size() == 255)
            flush_block();
    }
    void flush_block()
    {
        // A block of length 0 would end the image data, so an empty one is not written here;
        // finish writes it on purpose.
        if (block.empty())
            return;
        blocks.push_back(uint8_t(block.size()));
        blocks.insert(blocks.end(), block.begin(), block.end());
        block.clear();
    }
    void finish()
    {
        // The last bits are padded with zeros to a whole byte.
        if (count > 0)
            byte(uint8_t(bits));
        flush_block();
        blocks.push_back(0);
    }
};

// Builds the LZW stream of a GIF image: it extends the current string while the table knows it,
// then emits its code and stores the longer string. The result holds the sub-blocks and their
// terminator but not the leading code size byte.
std::vector<uint8_t> gif_lzw_encode(const std::vector<uint8_t>& indexes, int min_code_size)
{
    const int clear = 1 << min_code_size, end = clear + 1;
    // child[code * 256 + index]: the code of string(code) + index, 0 when absent.
    std::vector<uint16_t> child(4096 * 256, 0);
    CodeWriter out;
    int size = min_code_size + 1, next = clear + 2;
    auto reset = [&] {
        std::fill(child.begin(), child.end(), 0);
        size = min_code_size + 1;
        next = clear + 2;
    };
    // After each emitted code the decoder adds one entry; its code width grows
    // once the table passes 2^size, one step behind ours.
    auto grow = [&] {
        // With 8-bit pixels codes start at 258 in 9 bits. Handing out code 512 makes next 513, and
        // from then on 10 bits are used; 12 is the limit of the format.
        if (next > (1 << size) && size < 12)
            size++;
    };
    out.put(clear, size);
    if (indexes.empty()) {
        out.put(end, size);
        out.finish();
        return out.blocks;
    }
    int w = indexes[0] & (clear - 1);
    for (size_t i = 1; i < indexes.size(); i++) {
        int k = indexes[i] & (clear - 1);
        uint16_t& slot = child[size_t(w) * 256 + k];
        if (slot) {
            w = slot;
            continue;
        }
        out.put(w, size);
        // Once 4096 codes are in use, the clear code is sent at the current width and both sides
        // start over. The pixel k is not lost, as it begins the next string.
        if (next < 4096) {
            slot = uint16_t(next++);
            grow();
        } else {
            out.put(clear, size);
            reset();
        }
        w = k;
    }
    out.put(w, size);
    // The decoder adds an entry after the last code too, so the width has to follow before the end
    // code is written.
    next++;
    grow();
    out.put(end, size);
    out.finish();
    return out.blocks;
}

void mask_palette(uint8_t palette[768])
{
    for (int i = 0; i < 256; i++) {
        // 97 is odd, so i * 97 taken modulo 256 gives each index a different red and no two
        // entries are equal. Entry 3 becomes 35, 171, 129, and entry 0 is black.
        palette[i * 3] = uint8_t(i * 97);
        palette[i * 3 + 1] = uint8_t(i * 57);
        palette[i * 3 + 2] = uint8_t(i ? 128 + i / 2 : 0);
    }
}

int write_gif(const std::string& path, const Indexed& picture)
{
    // The reader takes the image descriptor right after the global colour
    // table: no extension blocks, no local table, no interlace.
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, unsigned(picture.width));
    put16(out, unsigned(picture.height));
    out.push_back(0xF7);   // global table of 256 entries, 8 bits of colour resolution
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), picture.palette, picture.palette + 768);
    out.push_back(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(picture.width));
    put16(out, unsigned(picture.height));
    out.push_back(0);
    // The LZW minimum code size; it must match the 8 passed to gif_lzw_encode.
    out.push_back(8);
    std::vector<uint8_t> data = gif_lzw_encode(picture.indexes, 8);
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(';');
    return write_file(path, out);
}

// Median cut over a 15-bit histogram.
struct ColourBox {
    std::vector<uint16_t> bins;   // 15-bit colours with their counts in the histogram
    long weight = 0;
};

// Takes one five-bit channel out of a bin: k = 0 is red, 1 green, 2 blue.
static int channel(uint16_t bin, int k)
{
    return (bin >> (10 - 5 * k)) & 31;
}

// Keeps the exact colours when there are at most 256 and otherwise runs a median cut. Either way a
// pixel of exact 0 gets index 0, and in the second case no other pixel does when black is present.
Indexed quantize(const Canvas& c)
{
    Indexed out;
    out.width = c.width;
    out.height = c.height;
    out.indexes.resize(c.pixels.size());
    std::map<uint32_t, int> exact;
    // Stops counting at 257 colours, which is enough to know that they do not all fit.
    for (uint32_t p : c.pixels) {
        if (exact.size() > 256)
            break;
        exact.emplace(p, 0);
    }
    if (exact.size() <= 256) {
        int n = 0;
        // The map is sorted by colour, so black comes first and gets index 0 if the picture has
        // any.
        for (auto& [colour, index] : exact) {
            index = n;
            out.palette[n * 3] = uint8_t(colour >> 16);
            out.palette[n * 3 + 1] = uint8_t(colour >> 8);
            out.palette[n * 3 + 2] = uint8_t(colour);
            n++;
        }
        for (size_t i = 0; i < c.pixels.size(); i++)
            out.indexes[i] = uint8_t(exact[c.pixels[i]]);
        return out;
    }
    std::vector<long> count(32768, 0);
    bool has_zero = false;
    auto bin_of = [](uint32_t p) {
        // Keeps the top five bits per channel: 0x4A78C8 gives 9, 15 and 25. Exact black is left
        // out of the histogram so that it cannot share a box with dark colours.
        return uint16_t(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
    };
    for (uint32_t p : c.pixels) {
        if (p == 0)
            has_zero = true;
        else
            count[bin_of(p)]++;
    }
    std::vector<ColourBox> boxes(1);
    for (int b = 0; b < 32768; b++)
        if (count[b]) {
            boxes[0].bins.push_back(uint16_t(b));
            boxes[0].weight += count[b];
        }
    const size_t wanted = has_zero ? 255 : 256;
    while (boxes.size() < wanted) {
        // Split the heaviest box that still holds more than one bin, on its widest channel.
        int pick = -1;
        for (size_t i = 0; i < boxes.size(); i++)
            if (boxes[i].bins.size() > 1 && (pick < 0 || boxes[i].weight > boxes[pick].weight))
                pick = int(i);
        // No box can be split further. This happens when many of the colours fall into the same
        // few bins.
        if (pick < 0)
            break;
        ColourBox& box = boxes[pick];
        int best = 0, spread = -1;
        for (int k = 0; k < 3; k++) {
            int lo = 31, hi = 0;
            for (uint16_t b : box.bins) {
                lo = std::min(lo, channel(b, k));
                hi = std::max(hi, channel(b, k));
            }
            if (hi - lo > spread) {
                spread = hi - lo;
                best = k;
            }
        }
        std::sort(box.bins.begin(), box.bins.end(),
                  [&](uint16_t a, uint16_t b) { return channel(a, best) < channel(b, best); });
        long half = 0;
        size_t cut = 0;
        // Moves bins to the first half while they stay within half the weight; the bound leaves at
        // least one bin for the other box. If the first bin alone is heavier than half, cut stays
        // 0 and is raised to 1, so neither side is empty.
        while (cut < box.bins.size() - 1 && half + count[box.bins[cut]] <= box.weight / 2)
            half += count[box.bins[cut++]];
        if (cut == 0)
            cut = 1;
        ColourBox other;
        other.bins.assign(box.bins.begin() + long(cut), box.bins.end());
        box.bins.resize(cut);
        box.weight = 0;
        for (uint16_t b : box.bins)
            box.weight += count[b];
        for (uint16_t b : other.bins)
            other.weight += count[b];
        // Has to come last, since box refers into boxes and the vector may move when it grows.
        boxes.push_back(std::move(other));
    }
    // Palette entry 0 is black for the transparent pixels; boxes follow.
    std::vector<uint8_t> box_of(32768, 0);
    std::vector<std::array<double, 4>> sums(boxes.size(), {0, 0, 0, 0});
    int first = has_zero ? 1 : 0;
    for (size_t i = 0; i < boxes.size(); i++)
        for (uint16_t b : boxes[i].bins)
            box_of[b] = uint8_t(i + first);
    for (uint32_t p : c.pixels) {
        if (p == 0)
            continue;
        auto& s = sums[box_of[bin_of(p)] - first];
        s[0] += (p >> 16) & 255;
        s[1] += (p >> 8) & 255;
        s[2] += p & 255;
        s[3] += 1;
    }
    for (size_t i = 0; i < boxes.size(); i++) {
        auto& s = sums[i];
        uint32_t colour = s[3] > 0 ? rgb(int(s[0] / s[3] + 0.5), int(s[1] / s[3] + 0.5), int(s[2] / s[3] + 0.5)) : 0x010101;
        // Very dark colours can average to 0, which is kept for transparent pixels, so they become
        // near-black instead.
        if (colour == 0)
            colour = 0x010101;
        size_t e = (i + first) * 3;
        out.palette[e] = uint8_t(colour >> 16);
        out.palette[e + 1] = uint8_t(colour >> 8);
        out.palette[e + 2] = uint8_t(colour);
    }
    for (size_t i = 0; i < c.pixels.size(); i++)
        out.indexes[i] = c.pixels[i] == 0 ? 0 : box_of[bin_of(c.pixels[i])];
    return out;
}
