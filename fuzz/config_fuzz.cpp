// The two binary configuration files on arbitrary bytes: setup.cfg (read
// over the defaults and validated) and keydefs.cfg (24 scan codes).
#include "app/main.h"
#include "app/misc.h"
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

static void write_bytes(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char dir[] = "/tmp/config_fuzz_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        abort();
    write_bytes("data.rs", nullptr, 0);
    fatal_set_trap(throw_stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    write_bytes("setup.cfg", data, size);
    write_bytes("keydefs.cfg", data, size);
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
