// huff_decode on arbitrary streams (exactly sized, so any read past the end
// shows), and encode/decode round trips of the same bytes.
#include "fsys/mx_fsys.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    // The first byte picks a small or a roomy output.
    int capacity = size && (data[0] & 1) ? (int)(data[0] >> 1) : 1 << 16;
    std::vector<unsigned char> output((size_t)capacity);
    int n = huff_decode(data, (int)size, output.data(), capacity);
    if (n < -1 || n > capacity)
        abort();

    std::vector<unsigned char> code((size_t)huff_encode_bound((int)size));
    int length = huff_encode(data, code.data(), (int)size);
    code.resize((size_t)length);
    std::vector<unsigned char> back(size + 1);
    if (huff_decode(code.data(), length, back.data(), (int)size) != (int)size || memcmp(back.data(), data, size))
        abort();
    return 0;
}
