// The demo's composer: every tune is built from the same parts, synthesised
// instruments, a chord progression, and pattern writers for drums, bass,
// arpeggio, pad and melody.
#include "tunes.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

static const double kRate = 33452.0;   // C-4 with relative note +24
static const double kPi = 3.14159265358979;
static const int kChannels = 8;
enum { CH_KICK, CH_HAT, CH_BASS, CH_LEAD, CH_ARP, CH_PAD1, CH_PAD2, CH_PAD3 };
// Channels count from 0 because they are column positions, instruments from 1 because 0 in a cell
// means none. This order must match the push_back order in tune_compose.
enum { INS_KICK = 1, INS_SNARE, INS_HAT, INS_BASS, INS_LEAD, INS_ARP, INS_PAD };

// Scales -1..1 to a signed 8-bit sample. The clamp comes first because a voice can overshoot: a
// kick value of 1.1 becomes 120, not 132, which would not fit.
static int8_t clip(double v)
{
    v = std::max(-1.0, std::min(1.0, v));
    return int8_t(std::lround(v * 120));
}

// One looped cycle of 128 samples sounds C-4 at the module's base rate.
static XmInstrument tone(const std::string& name, double (*wave)(double), std::vector<XmEnvelopePoint> env,
                         int sustain, int fadeout, int volume)
{
    XmInstrument ins;
    ins.name = name;
    // Four whole cycles, 512 samples, all lie inside the loop, so its end meets its start at the
    // same phase. At 33452 samples a second one cycle is about 261 Hz, middle C.
    for (int i = 0; i < 128 * 4; i++)
        ins.sample.push_back(clip(wave(double(i % 128) / 128.0)));
    ins.loop_start = 0;
    ins.loop_length = int(ins.sample.size());
    ins.relative_note = 24;
    ins.envelope = std::move(env);
    ins.sustain_point = sustain;
    ins.fadeout = fadeout;
    ins.volume = volume;
    return ins;
}

static XmInstrument drum(const std::string& name, double seconds, double (*voice)(double, std::mt19937&))
{
    XmInstrument ins;
    ins.name = name;
    // A fixed seed for each drum keeps its noise independent of the tune's seed and of the
    // melody's generator.
    std::mt19937 rng(42);
    int n = int(seconds * kRate);
    for (int i = 0; i < n; i++)
        ins.sample.push_back(clip(voice(double(i) / kRate, rng)));
    ins.relative_note = 24;
    return ins;
}

static double wave_saw(double t) { return 0.8 * (2 * t - 1) * 0.7 + 0.3 * std::sin(2 * kPi * t); }
static double wave_square(double t) { return t < 0.5 ? 0.55 : -0.55; }
static double wave_pulse(double t) { return t < 0.25 ? 0.5 : -0.3; }
static double wave_soft(double t) { return 0.7 * std::sin(2 * kPi * t) + 0.25 * std::sin(6 * kPi * t) + 0.1 * std::sin(10 * kPi * t); }
static double wave_bass(double t) { return 0.9 * std::sin(2 * kPi * t) + 0.35 * (2 * t - 1); }

static double voice_kick(double t, std::mt19937&)
{
    // f starts at 155 and is down to about 50 after a tenth of a second, which gives the drum its
    // falling pitch.
    double f = 45 + 110 * std::exp(-t * 30);
    return std::sin(2 * kPi * f * t) * std::exp(-t * 9) * 1.1;
}
static double voice_snare(double t, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1, 1);
    return (u(rng) * 0.7 + 0.4 * std::sin(2 * kPi * 185 * t)) * std::exp(-t * 22);
}
static double voice_hat(double t, std::mt19937& rng)
{
    // Subtracting the previous noise value weakens the low frequencies. That value is kept between
    // calls, so samples have to be asked for in time order.
    static double last = 0;
    std::uniform_real_distribution<double> u(-1, 1);
    double n = u(rng), hp = n - last;
    last = n;
    return hp * 0.5 * std::exp(-t * 70);
}


// A volume of 0..64 is stored as 0x10..0x50, so an explicit 0 differs from an empty volume column.
// A negative vol leaves the field at its default.
static XmNote note(int n, int ins, int vol = -1)
{
    XmNote x;
    x.note = uint8_t(n);
    x.instrument = uint8_t(ins);
    if (vol >= 0)
        x.volume = uint8_t(0x10 + vol);
    return x;
}

// Fills one 64-row pattern as four bars of 16 rows, with part deciding which voices play. The lead
// draws from the caller's rng, so adding or removing a draw changes the melodies that follow, in
// later parts too.
static XmPattern compose_pattern(const Tune& t, int part, std::mt19937& rng)
{
    XmPattern p = xm_pattern(64, kChannels);
    auto at = [&](int row, int ch) -> XmNote& { return xm_cell(p, kChannels, row, ch); };
    bool drums = part == 1 || part == 2;
    bool lead = part == 2 || (part == 1 && t.chords.size() > 2);
    for (int bar = 0; bar < 4; bar++) {
        const std::vector<int>& chord = t.chords[size_t(bar) % t.chords.size()];
        int base = bar * 16;
        // Pad: the chord held for the bar, released at its end.
        for (size_t k = 0; k < 3 && k < chord.size(); k++) {
            // There are three pad channels, so the chord {0, 4, 7, 11} is held as 0, 4, 7, while
            // the arpeggio still steps through all four notes.
            at(base, CH_PAD1 + int(k)) = note(t.root + 24 + chord[k], INS_PAD, part == 3 ? 24 : 34);
        }
        // Bass: root on the beat, fifth on the off-beat.
        for (int r = 0; r < 16; r += 4) {
            // With root 26 and a chord starting at 0, rows 0, 4 and 12 play note 38 and row 8
            // plays 45.
            int n = t.root + 12 + chord[0] + (r == 8 ? 7 : 0);
            at(base + r, CH_BASS) = note(n, INS_BASS, part == 0 ? 36 : 52);
            at(base + r + 3, CH_BASS).note = 97;
        }
        // Arpeggio over the chord, two octaves up.
        if (part != 3)
            for (int r = 0; r < 16; r += 2)
                at(base + r, CH_ARP) = note(t.root + 36 + chord[(size_t(r) / 2) % chord.size()], INS_ARP,
                                            20 + (r % 4 == 0 ? 10 : 0));
        if (drums) {
            for (int r = 0; r < 16; r++) {
                // Kick and snare share one channel: kick on rows 0 and 8, snare on rows 4 and 12.
                if (r % 4 == 0)
                    at(base + r, CH_KICK) = note(49, r % 8 == 4 ? INS_SNARE : INS_KICK, 64);
                if (t.swing ? r % 4 == 2 : r % 2 == 0)
                    at(base + r, CH_HAT) = note(49, INS_HAT, r % 4 == 2 ? 40 : 26);
            }
            // The closing snare roll rises in volume from 54 to 60 and overwrites the snare
            // already placed on row 12 of this bar.
            if (bar == 3)
                for (int r = 12; r < 16; r++)
                    at(base + r, CH_KICK) = note(49, INS_SNARE, 30 + r * 2);
        }
        if (lead) {
            // A walk through the scale that starts each bar on a chord tone.
            int degree = int(rng() % t.scale.size());
            // Steps are 2 or 4 rows long, and one in five after the first places no note, so the
            // previous one rings on.
            for (int r = 0; r < 16;) {
                int len = (rng() % 3 == 0) ? 4 : 2;
                if (r == 0)
                    at(base, CH_LEAD) = note(t.root + 36 + chord[rng() % chord.size()], INS_LEAD, 44);
                else if (rng() % 5 != 0) {
                    // The draw moves the degree by -1, 0 or 1. Adding the scale size first keeps
                    // the unsigned sum from passing below zero: degree 0 with step -1 in a scale
                    // of 7 gives 6.
                    degree = int((degree + t.scale.size() + (rng() % 3) - 1) % t.scale.size());
                    at(base + r, CH_LEAD) = note(t.root + 36 + t.scale[size_t(degree)], INS_LEAD, 40);
                }
                r += len;
            }
        }
    }
    // The last part lets everything fade out.
    if (part == 3)
        for (int ch = 0; ch < kChannels; ch++)
            at(63, ch).note = 97;
    return p;
}

XmModule tune_compose(const Tune& t)
{
    XmModule m;
    m.name = t.name;
    m.channels = kChannels;
    m.tempo = t.tempo;
    m.bpm = t.bpm;
    m.instruments.push_back(drum("kick", 0.35, voice_kick));
    m.instruments.push_back(drum("snare", 0.25, voice_snare));
    m.instruments.push_back(drum("hihat", 0.08, voice_hat));
    m.instruments.push_back(tone("bass", wave_bass, {{0, 64}, {6, 48}, {30, 30}, {80, 0}}, -1, 0, 60));
    // Odd seeds get the square wave, even seeds the soft one. The envelope holds at its last
    // point, level 26, until key-off.
    m.instruments.push_back(tone("lead", t.seed % 2 ? wave_square : wave_soft,
                                 {{0, 56}, {3, 64}, {12, 40}, {40, 26}}, 3, 1200, 48));
    m.instruments.push_back(tone("arp", wave_pulse, {{0, 64}, {4, 24}, {16, 0}}, -1, 0, 40));
    m.instruments.push_back(tone("pad", wave_saw, {{0, 0}, {24, 48}, {48, 40}}, 2, 400, 40));
    std::mt19937 rng(t.seed);
    // The part number is also the pattern number that t.order refers to, and one generator runs
    // through all four parts, so their order matters.
    for (int part = 0; part < 4; part++)
        m.patterns.push_back(compose_pattern(t, part, rng));
    m.order = t.order;
    return m;
}

const std::vector<Tune>& demo_tunes()
{
    const std::vector<int> major = {0, 2, 4, 7, 9, 12, 14};
    const std::vector<int> minor = {0, 3, 5, 7, 10, 12, 15};
    static const std::vector<Tune> tunes = {
        {"beg.xm", "Orvane #5 opening", 6, 110, 26, {{0, 4, 7}, {5, 9, 12}, {-3, 0, 4}, {7, 11, 14}},
         major, {0, 3}, 5, 0},
        {"tune1.xm", "Paper boats", 6, 125, 29, {{0, 4, 7}, {-3, 0, 4}, {5, 9, 12}, {7, 11, 14}},
         major, {0, 1, 2, 1, 2, 3}, 11, 0},
        {"tune2.xm", "Night terminal", 5, 138, 33, {{0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}, {-5, -2, 2}},
         minor, {0, 1, 1, 2, 2, 3}, 22, 1},
        {"tune3.xm", "Leather and ink", 7, 96, 31, {{0, 4, 7, 11}, {2, 5, 9, 12}, {-5, -1, 2, 5}, {0, 4, 7, 9}},
         major, {0, 1, 2, 3}, 33, 1},
        {"tune4.xm", "Globe spin", 6, 132, 28, {{0, 3, 7}, {5, 8, 12}, {3, 7, 10}, {-2, 2, 5}},
         minor, {0, 2, 1, 2, 2, 3}, 44, 0},
    };
    return tunes;
}
