/*
 * Serialises a module to the XM format in memory, then saves it in one write. Small helpers append
 * little-endian fields to a growing byte vector: first the header and order table, then the packed
 * patterns, then each instrument with its sample. Fields are found by position, so a put call
 * cannot be moved, added or dropped without breaking what follows.
 */
#include "xmwrite.h"

#include <algorithm>
#include <cstdio>

XmPattern xm_pattern(int rows, int channels)
{
    XmPattern p;
    p.rows = rows;
    p.cells.resize(size_t(rows) * size_t(channels));
    return p;
}

// Cells lie row by row, so channels must be the count given to xm_pattern: with 8 channels, row 2,
// channel 3 is cell 19.
XmNote& xm_cell(XmPattern& p, int channels, int row, int channel)
{
    return p.cells[size_t(row) * size_t(channels) + size_t(channel)];
}

static void put8(std::vector<uint8_t>& out, int v)
{
    out.push_back(uint8_t(v));
}

static void put16(std::vector<uint8_t>& out, int v)
{
    put8(out, v & 255);
    put8(out, (v >> 8) & 255);
}

static void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, int(v & 0xFFFF));
    put16(out, int(v >> 16));
}

static void put_text(std::vector<uint8_t>& out, const std::string& s, size_t n)
{
    for (size_t i = 0; i < n; i++)
        put8(out, i < s.size() ? s[i] : 0);
}

static std::vector<uint8_t> pack_pattern(const XmPattern& p)
{
    std::vector<uint8_t> data;
    for (const XmNote& n : p.cells) {
        // The top bit marks a packed cell and the low five say which fields follow. An empty cell
        // takes one byte, 0x80; a note with an instrument takes three, starting with 0x83.
        uint8_t flags = 0x80 | (n.note ? 1 : 0) | (n.instrument ? 2 : 0) | (n.volume ? 4 : 0) |
                        (n.effect ? 8 : 0) | (n.param ? 16 : 0);
        put8(data, flags);
        if (n.note) put8(data, n.note);
        if (n.instrument) put8(data, n.instrument);
        if (n.volume) put8(data, n.volume);
        if (n.effect) put8(data, n.effect);
        if (n.param) put8(data, n.param);
    }
    return data;
}

static void put_instrument(std::vector<uint8_t>& out, const XmInstrument& ins)
{
    const size_t start = out.size();
    put32(out, 263);
    put_text(out, ins.name, 22);
    put8(out, 0);
    put16(out, 1);
    put32(out, 40);
    for (int i = 0; i < 96; i++)
        put8(out, 0);   // every note plays the one sample
    size_t points = std::min<size_t>(ins.envelope.size(), 12);
    for (size_t i = 0; i < 12; i++) {
        put16(out, i < points ? ins.envelope[i].x : 0);
        put16(out, i < points ? ins.envelope[i].y : 0);
    }
    for (int i = 0; i < 12; i++)
        put32(out, 0);   // panning envelope unused
    put8(out, int(points));
    put8(out, 0);
    put8(out, std::max(ins.sustain_point, 0));
    put8(out, 0);
    put8(out, 0);
    put8(out, 0);
    put8(out, 0);
    put8(out, 0);
    // Bit 0 turns the envelope on and bit 1 its sustain. A sustain_point of -1 is written as 0
    // above, but bit 1 stays clear, so nothing is held.
    put8(out, points ? (1 | (ins.sustain_point >= 0 ? 2 : 0)) : 0);
    put8(out, 0);
    put8(out, 0);
    put8(out, 0);
    put8(out, 0);
    put8(out, 0);
    put16(out, ins.fadeout);
    // Fills the header up to the 263 bytes announced in its first field, where the sample header
    // has to begin.
    while (out.size() - start < 263)
        put8(out, 0);
    // The sample header, then its delta-coded data.
    put32(out, uint32_t(ins.sample.size()));
    put32(out, uint32_t(ins.loop_start));
    put32(out, uint32_t(ins.loop_length));
    put8(out, ins.volume);
    put8(out, ins.finetune);
    put8(out, ins.loop_length > 0 ? 1 : 0);
    put8(out, ins.panning);
    put8(out, ins.relative_note);
    put8(out, 0);
    put_text(out, ins.name, 22);
    int8_t previous = 0;
    for (int8_t s : ins.sample) {
        // Differences wrap at 8 bits: 100 followed by -100 stores 56 for -200, and adding 56 to
        // 100 wraps back to -100.
        put8(out, int8_t(s - previous));
        previous = s;
    }
}

std::vector<uint8_t> xm_bytes(const XmModule& m)
{
    std::vector<uint8_t> out;
    put_text(out, "Extended Module: ", 17);
    put_text(out, m.name, 20);
    put8(out, 0x1A);
    put_text(out, "Orvane gen_music", 20);
    put16(out, 0x0104);
    // The size counts from this field itself: 4 bytes here, eight 16-bit fields and the 256-byte
    // order table.
    put32(out, 276);
    put16(out, int(m.order.size()));
    put16(out, 0);
    put16(out, m.channels);
    put16(out, int(m.patterns.size()));
    put16(out, int(m.instruments.size()));
    put16(out, 1);   // linear frequency table
    put16(out, m.tempo);
    put16(out, m.bpm);
    for (int i = 0; i < 256; i++)
        put8(out, i < int(m.order.size()) ? m.order[i] : 0);
    for (const XmPattern& p : m.patterns) {
        std::vector<uint8_t> data = pack_pattern(p);
        put32(out, 9);
        put8(out, 0);
        put16(out, p.rows);
        put16(out, int(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    for (const XmInstrument& ins : m.instruments)
        put_instrument(out, ins);
    return out;
}

int xm_write(const std::string& path, const XmModule& m)
{
    std::vector<uint8_t> bytes = xm_bytes(m);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    size_t n = std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes buffered bytes, so a full disk may show only here. The file is closed even
    // after a short write.
    bool closed = std::fclose(f) == 0;
    return closed && n == bytes.size();
}
