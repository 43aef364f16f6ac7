// The two binary configuration files on arbitrary bytes: setup.cfg (read
// over the defaults and validated) and keydefs.cfg (24 scan codes).
#include "app/main.h"
#include "base/misc.h"
#include "fuzz/fuzz_harness.h"
#include "fsys/mx_fsys.h"
#include "shell/magazine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_harness::enter("config_fuzz");
    fuzz_harness::write_file("data.rs", nullptr, 0);
    fuzz_harness::trap_fatal_stops();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_harness::write_file("setup.cfg", data, size);
    fuzz_harness::write_file("keydefs.cfg", data, size);
    setup_defaults(&engineSetup);
    try {
        setup_load();
        // What passed validation is in range.
        if (engineSetup.msxQuality < 1 || engineSetup.msxQuality > 3 ||
            engineSetup.scrollFadeTime < 1 || engineSetup.scrollFadeTime > 10000)
            abort();
    } catch (const fuzz_harness::FatalStop&) {
    }
    resource_close();
    keydefs_create();
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    for (int code = 0; code < 256; code += 17) {
        event.key.keysym.scancode = (Uint8)code;
        keydefs_handle_event(&event);
    }
    keydefs_destroy();
    resource_close();
    return 0;
}
