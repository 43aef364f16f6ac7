// huff_decode on arbitrary streams (exactly sized, so any read past the end
// shows), its one-byte-a-look-up form and the streamed decode giving the
// same, and encode/decode round trips of the same bytes.
#include "fsys/mx_fsys.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// The stream from memory, the decoded bytes appended.
struct MemoryFeed {
    const uint8_t* data;
    size_t size, at;
    std::vector<unsigned char> out;

    static int read(void* context, unsigned char* into, int room)
    {
        MemoryFeed& f = *(MemoryFeed*)context;
        if (room <= 0 || f.at + (size_t)room > f.size)
            abort();
        memcpy(into, f.data + f.at, (size_t)room);
        f.at += (size_t)room;
        return room;
    }
    static void write(void* context, const unsigned char* bytes, int count)
    {
        MemoryFeed& f = *(MemoryFeed*)context;
        f.out.insert(f.out.end(), bytes, bytes + count);
    }
};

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
    // The one-byte-a-look-up form and the several-bytes form give the same
    // result and the same bytes, whatever the capacity.
    for (auto decoder : {huff_decode_single, huff_decode_multi}) {
        std::vector<unsigned char> other((size_t)capacity);
        if (decoder(data, (int)size, other.data(), capacity) != n ||
            (n > 0 && memcmp(other.data(), output.data(), (size_t)n)))
            abort();
    }
    MemoryFeed feed{data, size, 0, {}};
    HuffFeed hooks = {MemoryFeed::read, MemoryFeed::write, &feed};
    long long streamed = huff_decode_stream(&hooks, (long long)size, capacity);
    if (streamed != n || (n > 0 && memcmp(feed.out.data(), output.data(), (size_t)n)))
        abort();

    std::vector<unsigned char> code((size_t)huff_encode_bound((int)size));
    int length = huff_encode(data, code.data(), (int)size);
    code.resize((size_t)length);
    std::vector<unsigned char> back(size + 1);
    if (huff_decode(code.data(), length, back.data(), (int)size) != (int)size || memcmp(back.data(), data, size))
        abort();
    return 0;
}
