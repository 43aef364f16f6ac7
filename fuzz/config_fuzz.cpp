// The two binary configuration files on arbitrary bytes: setup.cfg (read
// over the defaults and validated) and keydefs.cfg (24 scan codes).
#include "app/main.h"
#include "app/misc.h"
#include "fuzz/fuzz_scratch.h"
#include "fsys/mx_fsys.h"
#include "shell/magazine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

struct FuzzStop {};

static void throw_stop(const char*)
{
    throw FuzzStop{};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_scratch::enter("config_fuzz");
    fuzz_scratch::write_file("data.rs", nullptr, 0);
    fatal_set_trap(throw_stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_scratch::write_file("setup.cfg", data, size);
    fuzz_scratch::write_file("keydefs.cfg", data, size);
    setup_defaults(&engineSetup);
    try {
        setup_load();
        // What passed validation is in range.
        if (engineSetup.msxQuality < 1 || engineSetup.msxQuality > 3 ||
            engineSetup.scrollFadeTime < 1 || engineSetup.scrollFadeTime > 10000)
            abort();
    } catch (const FuzzStop&) {
    }
    resource_close();
    KeyDefs* keys = new KeyDefs;
    keyDefs = keys;
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    for (int code = 0; code < 256; code += 17) {
        event.key.keysym.scancode = (Uint8)code;
        keydefs_handle_event(&event);
    }
    keyDefs = nullptr;
    delete keys;
    resource_close();
    return 0;
}
