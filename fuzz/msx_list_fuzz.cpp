// msx.txt as arbitrary bytes: every list either loads or stops with its
// message; selecting and stepping through a loaded list stays in bounds.
#include "app/main.h"
#include "base/misc.h"
#include "fuzz/fuzz_harness.h"
#include "fsys/mx_fsys.h"
#include "music/msx.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

static void play_nothing(const char*) {}
static void quality_nothing(int) {}
static void nothing() {}
static int not_finished() { return 1; }
static const MsxBackEnd silentBackEnd = {quality_nothing, play_nothing, nothing, nothing,
                                         not_finished, nothing};

// Runs in a scratch directory: pass the corpus as an absolute path.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_harness::enter("msx_list_fuzz");
    fuzz_harness::write_file("data.rs", nullptr, 0);   // empty: msx.txt is the plain file
    resource_open();
    fuzz_harness::trap_fatal_stops();
    msx_set_back_end(&silentBackEnd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_harness::write_file("msx.txt", data, size);
    engineSetup.startingTune = size ? (int8_t)data[0] : 0;
    try {
        msx_init(msx_settings_from_setup(engineSetup));
        msx_select(size > 1 ? (int8_t)data[1] * 1000003 : 0);
        msx_next();
        msx_previous();
        msx_play("+PLIST");
        msx_update();
        msx_play("+SILENCE");
    } catch (const fuzz_harness::FatalStop&) {
    }
    msx_shutdown();
    return 0;
}
