// The tunes of the demo issue, composed from a few numbers each.
#pragma once

#include "xmwrite.h"

#include <vector>

struct Tune {
    const char* file;
    const char* name;
    int tempo, bpm;
    int root;                        // XM note of the key's root in octave 2
    std::vector<std::vector<int>> chords;   // one chord (semitones above root) per 16 rows
    std::vector<int> scale;          // melody notes, semitones above root
    std::vector<int> order;          // 0 intro, 1 verse, 2 chorus, 3 outro
    unsigned seed;
    int swing;                       // 1: hats on off-beats only
};

XmModule tune_compose(const Tune& tune);
// beg.xm first, then tune1.xm ... tune4.xm.
const std::vector<Tune>& demo_tunes();
