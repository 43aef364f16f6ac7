// A small writer of FastTracker 2 XM modules: instruments with one generated
// 8-bit sample each, packed patterns and a song order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XmNote {
    uint8_t note = 0;         // 1 = C-0 ... 96 = B-7, 97 = key off, 0 = none
    uint8_t instrument = 0;   // 1-based, 0 = none
    uint8_t volume = 0;       // volume column byte (0x10 + 0..64 sets the volume), 0 = none
    uint8_t effect = 0, param = 0;
};

struct XmPattern {
    int rows = 64;
    std::vector<XmNote> cells;   // rows x channels, row-major
};

struct XmEnvelopePoint {
    int x, y;                    // tick, volume 0..64
};

struct XmInstrument {
    std::string name;
    std::vector<int8_t> sample;  // signed 8-bit PCM
    int loop_start = 0, loop_length = 0;   // a loop length of 0 plays once
    int volume = 64;
    int relative_note = 0;       // semitones; +24 makes C-4 play at 33452 Hz
    int finetune = 0;
    int panning = 128;
    std::vector<XmEnvelopePoint> envelope;   // empty: no volume envelope
    int sustain_point = -1;      // envelope point held until key off, -1 none
    int fadeout = 0;
};

struct XmModule {
    std::string name;
    int channels = 8;
    int tempo = 6, bpm = 125;    // ticks per row, beats per minute
    std::vector<int> order;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

XmPattern xm_pattern(int rows, int channels);
XmNote& xm_cell(XmPattern& p, int channels, int row, int channel);
// Serialises the module; 1 when the file was written.
int xm_write(const std::string& path, const XmModule& module);
std::vector<uint8_t> xm_bytes(const XmModule& module);
