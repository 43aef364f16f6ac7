// Shared harness of the picture fuzzers: the input goes to a file (the
// loaders read paths), fatal stops become exceptions, and pictures whose
// header promises more than a few megapixels are skipped so that a run
// measures decoding rather than zero-filling huge allocations.
#pragma once

#include "app/misc.h"
#include "fuzz_scratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz_picture {

const int64_t kMaxPixels = 1 << 22;

struct FatalStop {};

inline void trap(const char*)
{
    throw FatalStop();
}

inline std::string& input_path()
{
    static std::string path;
    return path;
}

inline void remove_input()
{
    unlink(input_path().c_str());
}

inline std::string write_input(const uint8_t* data, size_t size, const char* suffix)
{
    std::string& path = input_path();
    if (path.empty()) {
        fuzz_scratch::remove_stale("orvane_fuzz_");
        path = "/tmp/orvane_fuzz_" + std::to_string(getpid()) + suffix;
        fatal_set_trap(trap);
        atexit(remove_input);
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
    return path;
}

} // namespace fuzz_picture
