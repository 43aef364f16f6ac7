// An article as arbitrary bytes, cut into lines the way the search list scan
// reads it: every header tag is captured or stops with "Broken !"; nothing
// is read past a line's end.
#include "base/misc.h"
#include "articles/search.h"
#include "fuzz/fuzz_harness.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_harness::trap_fatal_stops();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SearchEntry entry = {};
    // fgets pieces of at most 4095 bytes, each ending at its line feed.
    std::vector<char> line;
    size_t at = 0;
    try {
        while (at < size) {
            line.clear();
            while (at < size && line.size() < 4095) {
                char c = (char)data[at++];
                line.push_back(c);
                if (c == '\n')
                    break;
            }
            line.push_back(0);
            search_scan_line(&entry, line.data());
        }
    } catch (const fuzz_harness::FatalStop& stop) {
        if (!strstr(stop.what(), "Broken !"))
            abort();
    }
    search_entry_clear(&entry);
    return 0;
}
