// Writes small real tracker modules (ProTracker MOD, FastTracker XM) for the
// music tests and the mixer benchmark: every channel plays a looped tone,
// notes every four rows, so the mixer has all channels to mix.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct TuneShape {
    int channels;   // MOD: 4; XM: 1 … 32
    int rows;       // rows per pattern, 1 … 64
    int speed;      // ticks per row at 125 BPM (a tick is 20 ms)
    int orders;     // patterns played one after another (all distinct)
};

// The playing time the shape asks for, in seconds.
inline double tune_seconds(const TuneShape& shape)
{
    return shape.orders * shape.rows * shape.speed * 0.02;
}

namespace module_writer {

inline void put(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}
inline void text(std::vector<uint8_t>& out, const char* s, size_t size)
{
    std::string padded(s);
    padded.resize(size, '\0');
    put(out, padded.data(), size);
}
inline void u8(std::vector<uint8_t>& out, int v) { out.push_back((uint8_t)v); }
inline void le16(std::vector<uint8_t>& out, int v) { u8(out, v & 255); u8(out, (v >> 8) & 255); }
inline void le32(std::vector<uint8_t>& out, uint32_t v) { le16(out, (int)(v & 0xffff)); le16(out, (int)(v >> 16)); }
inline void be16(std::vector<uint8_t>& out, int v) { u8(out, (v >> 8) & 255); u8(out, v & 255); }

// A bright 8-bit tone of one period (saw plus square), loud enough to hear.
inline std::vector<int8_t> tone(int length)
{
    std::vector<int8_t> samples((size_t)length);
    for (int i = 0; i < length; i++) {
        double saw = 2.0 * i / length - 1.0;
        double square = i < length / 2 ? 0.5 : -0.5;
        samples[(size_t)i] = (int8_t)std::lround(80 * (0.6 * saw + square));
    }
    return samples;
}

inline bool note_here(int row, int channel) { return (row + channel) % 4 == 0; }
inline int pitch_step(int order, int row, int channel) { return (order + row / 4 + channel) % 7; }

}  // namespace module_writer

// A 4-channel "M.K." module; patterns shorter than 64 rows end with a break.
inline std::vector<uint8_t> write_mod(const TuneShape& shape)
{
    using namespace module_writer;
    static const int periods[7] = {428, 381, 339, 320, 285, 254, 226};
    std::vector<int8_t> sample = tone(64);
    std::vector<uint8_t> out;
    text(out, "orvane test", 20);
    for (int s = 0; s < 31; s++) {
        text(out, s == 0 ? "tone" : "", 22);
        be16(out, s == 0 ? (int)sample.size() / 2 : 0);
        u8(out, 0);                        // finetune
        u8(out, s == 0 ? 48 : 0);          // volume
        be16(out, 0);                      // loop start
        be16(out, s == 0 ? (int)sample.size() / 2 : 1);
    }
    u8(out, shape.orders);
    u8(out, 127);
    for (int i = 0; i < 128; i++)
        u8(out, i < shape.orders ? i : 0);
    text(out, "M.K.", 4);
    for (int order = 0; order < shape.orders; order++) {
        for (int row = 0; row < 64; row++) {
            for (int channel = 0; channel < 4; channel++) {
                int period = 0, instrument = 0, effect = 0, param = 0;
                if (row < shape.rows && note_here(row, channel)) {
                    period = periods[pitch_step(order, row, channel)];
                    instrument = 1;
                }
                if (order == 0 && row == 0 && channel == 0) {
                    effect = 0xF;
                    param = shape.speed;
                } else if (row == shape.rows - 1 && shape.rows < 64 && channel == 1) {
                    effect = 0xD;
                }
                u8(out, (instrument & 0xF0) | ((period >> 8) & 0x0F));
                u8(out, period & 0xFF);
                u8(out, ((instrument & 0x0F) << 4) | effect);
                u8(out, param);
            }
        }
    }
    put(out, sample.data(), sample.size());
    return out;
}

// An XM module of 1 to 32 channels with one looped instrument.
inline std::vector<uint8_t> write_xm(const TuneShape& shape)
{
    using namespace module_writer;
    std::vector<int8_t> sample = tone(128);
    std::vector<uint8_t> out;
    text(out, "Extended Module: ", 17);
    text(out, "orvane test", 20);
    u8(out, 0x1A);
    text(out, "orvane writer", 20);
    le16(out, 0x0104);
    le32(out, 276);
    le16(out, shape.orders);
    le16(out, 0);                 // restart position
    le16(out, shape.channels);
    le16(out, shape.orders);      // patterns
    le16(out, 1);                 // instruments
    le16(out, 1);                 // linear frequencies
    le16(out, shape.speed);
    le16(out, 125);
    for (int i = 0; i < 256; i++)
        u8(out, i < shape.orders ? i : 0);
    for (int order = 0; order < shape.orders; order++) {
        std::vector<uint8_t> cells;
        for (int row = 0; row < shape.rows; row++) {
            for (int channel = 0; channel < shape.channels; channel++) {
                if (note_here(row, channel)) {
                    u8(cells, 37 + 2 * pitch_step(order, row, channel));   // around C-4
                    u8(cells, 1);
                    u8(cells, 0);
                    u8(cells, 0);
                    u8(cells, 0);
                } else {
                    u8(cells, 0x80);   // an empty packed cell
                }
            }
        }
        le32(out, 9);
        u8(out, 0);
        le16(out, shape.rows);
        le16(out, (int)cells.size());
        put(out, cells.data(), cells.size());
    }
    le32(out, 263);
    text(out, "tone", 22);
    u8(out, 0);
    le16(out, 1);                 // one sample
    le32(out, 40);
    for (int i = 0; i < 96 + 48 + 48; i++)
        u8(out, 0);               // key map, envelopes
    for (int i = 0; i < 14; i++)
        u8(out, 0);               // envelope counts and types off, no vibrato
    le16(out, 0);                 // fade-out
    for (int i = 0; i < 22; i++)
        u8(out, 0);
    le32(out, (uint32_t)sample.size());
    le32(out, 0);
    le32(out, (uint32_t)sample.size());
    u8(out, 40);                  // volume: 32 channels must not all clip
    u8(out, 0);
    u8(out, 1);                   // forward loop, 8-bit
    u8(out, 128);
    u8(out, 0);
    u8(out, 0);
    text(out, "tone", 22);
    int8_t previous = 0;
    for (int8_t value : sample) {
        u8(out, (uint8_t)(int8_t)(value - previous));
        previous = value;
    }
    return out;
}

inline bool write_module_file(const std::string& path, const std::vector<uint8_t>& data)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), file) == data.size();
    return fclose(file) == 0 && ok;
}
