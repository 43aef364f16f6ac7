// Engine settings: the defaults, setup.cfg, the start-up summary, the video
// flags and the pixel-format check.
#include "app/main.h"

#include "base/misc.h"
#include "app/setup_fields.h"
#include "fsys/mx_fsys.h"
#include "fsys/ownfile.h"

#include <cstdio>
#include <cstring>
#include <string>

static const char kUnit[] = "main";

// ---- setup.cfg -----------------------------------------------------------

enum { SETUP_BLOCK = 48, SETUP_DEPTH = 4, SETUP_FILE = SETUP_BLOCK + SETUP_DEPTH };

static const char kSetupName[] = "DATA/configs/setup.cfg";
static const char kPlainSetup[] = "setup.cfg";

static int* setup_field(EngineSetup* s, int index)
{
    return &(s->*kSetupFields[index].member);
}

static void setup_to_bytes(EngineSetup* s, unsigned char bytes[SETUP_FILE])
{
    for (int i = 0; i < SETUP_STORED_FIELDS; i++) {
        uint32_t v = (uint32_t)*setup_field(s, i);
        for (int b = 0; b < 4; b++)
            bytes[i * 4 + b] = (unsigned char)(v >> (8 * b));
    }
}

static void setup_from_bytes(EngineSetup* s, const unsigned char bytes[SETUP_FILE])
{
    for (int i = 0; i < SETUP_STORED_FIELDS; i++) {
        uint32_t v = 0;
        for (int b = 0; b < 4; b++)
            v |= (uint32_t)bytes[i * 4 + b] << (8 * b);
        *setup_field(s, i) = (int)v;
    }
}

// Every stored field must hold a value the reader accepts; all violations
// stop with the same message, so the order of the checks does not show.
static void setup_validate(const EngineSetup& s)
{
    for (const SetupField& field : kSetupFields)
        if (!setup_field_valid(field, s.*field.member))
            FATAL("\n SetupFile fucked !");
}

// A copy in the issue (packed, or in the DATA/ tree) would make every saved
// change vanish: the plain file among the reader's own files, then the one
// beside the archive, counts first. Each is opened as an issue file is (a
// FIFO there never blocks, a link out of the issue is not followed); one
// refused is passed over as one that cannot be read.
static FILE* open_setup(const ResourceLock* lock)
{
    std::string beside = resource_issue_dir();
    beside = beside == "." ? kPlainSetup : beside + "/" + kPlainSetup;
    for (const char* path : {ownfile_path(kPlainSetup), beside.c_str()}) {
        if (FILE* file = resource_fopen_path(path))
            return file;
    }
    return resource_fopen(lock);
}

void setup_load()
{
    ResourceLock* lock = resource_lock(kSetupName);
    FILE* file = open_setup(lock);
    if (!file) {
        resource_unlock(lock->path);
        return;
    }
    // Reading over the current bytes leaves the fields (and the part of a
    // field) that a short file does not reach at their values.
    unsigned char bytes[SETUP_FILE];
    setup_to_bytes(&engineSetup, bytes);
    size_t got = fread(bytes, 1, SETUP_BLOCK, file);
    (void)got;
    got = fread(bytes + SETUP_BLOCK, 1, SETUP_DEPTH, file);
    fclose(file);
    EngineSetup loaded = engineSetup;
    setup_from_bytes(&loaded, bytes);
    engineSetup = loaded;
    setup_validate(engineSetup);
    resource_unlock(lock->path);
}

int setup_write(const EngineSetup* setup)
{
    // Always the plain file, written whole or not at all: an archived copy
    // would lose the change, a failed write would lose the old settings.
    EngineSetup stored = *setup;
    unsigned char bytes[SETUP_FILE];
    setup_to_bytes(&stored, bytes);
    return ownfile_write(kPlainSetup, bytes, SETUP_FILE);
}

int setup_save()
{
    return setup_write(&engineSetup);
}

const char* setup_saved_path()
{
    return ownfile_path(kPlainSetup);
}

std::string setup_saved_shown_path()
{
    return ownfile_shown_path(kPlainSetup);
}

// ---- Start-up steps ------------------------------------------------------

void setup_print_summary()
{
    const EngineSetup& s = engineSetup;
    printf("\n -------------------------------------------------- ");
    if (s.useSimd) printf("\n Engine will use SIMD (CRASH on non IntelP3 !!)");
    if (s.useMmx) printf("\n Engine will use MMX ");
    if (s.fullScreen) printf("\n Engine will run Fullscreen ");
    if (s.doubleBuffered) printf("\n Engine display will be doublebuffered ");
    if (s.surfacesInVram) printf("\n Engine will use HW surfaces (if avail) ");
    if (s.directXBlit) printf("\n Engine will try DirectX surfs (win only)");
    printf("\n Engine MouseSleepDelay will be %i ms", s.mouseSleepDelay);
    printf("\n Engine Scroll/Fade time will be %i ms", s.scrollFadeTime);
    if (s.msxQuality == 1) printf("\n Engine MSX Quality: BEST");
    if (s.msxQuality == 2) printf("\n Engine MSX Quality: NORMAL");
    if (s.msxQuality == 3) printf("\n Engine MSX Quality: POOR");
    printf("\n Engine will start witch tune number %i ", s.startingTune);
    printf("\n Engine will try to switch mode to %i BPP ", s.bitsPerPixel);
    if (s.softCursor) printf("\n Engine will draw own mouse cursor ");
    if (s.useMsx) printf("\n Engine will USE msx player !");
    printf("\n -------------------------------------------------- \n");
    fflush(stdout);
}

Uint32 main_video_mode_flags()
{
    Uint32 flags = 0;
    if (engineSetup.fullScreen == 1) flags |= SDL_FULLSCREEN;
    if (engineSetup.doubleBuffered) flags |= SDL_DOUBLEBUF;
    if (engineSetup.surfacesInVram) flags |= SDL_HWSURFACE;
    return flags;
}

int main_pixel_format_code(int depth, Uint32 r, Uint32 g, Uint32 b)
{
    bool rgb565 = r == 0xF800 && g == 0x7E0 && b == 0x1F;
    bool rgb555 = r == 0x7C00 && g == 0x3E0 && b == 0x1F;
    switch (depth) {
    case 32:
        if (r != 0xFF0000 || g != 0xFF00 || b != 0xFF)
            FATAL("32Bit set, but not ARGB format !");
        return PIXEL_FORMAT_32;
    case 16:
        if (rgb565) return PIXEL_FORMAT_RGB565;
        if (rgb555) return PIXEL_FORMAT_RGB555;
        FATAL("16Bit set, but not RGB 555, or RGB 565 format !");
    case 15:
        if (rgb565) return PIXEL_FORMAT_RGB565;
        if (rgb555) return PIXEL_FORMAT_RGB555;
        FATAL("15Bit set, but not RGB 555, or RGB 565 format !");
    default:
        FATAL("Unsupported video format !");
    }
}
