// gen_music OUTDIR: writes the demo issue's tunes (beg.xm and tune1..tune4.xm).
#include "tunes.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_music OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    // The first failure ends the run with status 1 and leaves the tunes already written in place;
    // status 2 is kept for a wrong argument count.
    for (const Tune& t : demo_tunes()) {
        std::string path = dir + "/" + t.file;
        if (!xm_write(path, tune_compose(t))) {
            std::fprintf(stderr, "gen_music: %s: cannot write\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
