// Module files as arbitrary bytes through the mixer: loading either fails
// cleanly or gives a module that plays, ends and frees.
#include "platform/mixer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    mixer_set_pull(1);
    if (!mixer_open(22050, 2))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<short> chunk(2 * 2205);
    int module = mixer_load_memory(data, size, size ? 1 << (data[0] & 3) : 8, -1);
    if (!module)
        return 0;
    mixer_set_gain(module, 200);
    mixer_play(module, 0, 0);
    for (int i = 0; i < 5 && !mixer_finished(module); i++)   // at most 0.5 s
        mixer_render(chunk.data(), 2205);
    mixer_free(module);
    return 0;
}
