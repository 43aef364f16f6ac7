/*
 * Opens HarfBuzz, ICU and libunibreak in turn and copies their entry points into one table, built
 * once and then shared read-only; a failed open or lookup ends in missing().
 */
#include "platform/textlibs.h"

#include "base/misc.h"

#include <unicode/uversion.h>

#include <dlfcn.h>

static const char kUnit[] = "textlibs";

// Stringizes x unexpanded, so the second macro is needed to expand it first: with ICU 74 headers
// that rename, u_foldCase yields "u_foldCase_74".
#define ORVANE_TEXTLIBS_TEXT(x) #x
// The name after the headers' renaming (ICU's entry points carry its version).
#define ORVANE_TEXTLIBS_NAME(x) ORVANE_TEXTLIBS_TEXT(x)

static const char kHarfBuzz[] = "libharfbuzz.so.0";
static const char kIcu[] = "libicuuc.so." ORVANE_TEXTLIBS_NAME(U_ICU_VERSION_MAJOR_NUM);
static const char kUnibreak[] = "libunibreak.so.1";

[[noreturn]] static void missing(const char* what)
{
    // dlerror() clears its message when read, so it is read once and kept.
    const char* why = dlerror();
    fatal_about(what, why ? why : "missing");
    FATAL("Cannot load a text library !");
}

static void* open_library(const char* soname)
{
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        missing(soname);
    return library;
}

static void* entry_point(void* library, const char* name)
{
    void* address = dlsym(library, name);
    if (!address)
        missing(name);
    return address;
}

static TextLibs load()
{
    TextLibs libs;
// Looks names up in whatever the local `library` holds, so each list must follow its own
// open_library call.
#define ORVANE_TEXTLIBS_RESOLVE(name) \
    libs.name = reinterpret_cast<decltype(&::name)>(entry_point(library, ORVANE_TEXTLIBS_NAME(name)));
    void* library = open_library(kHarfBuzz);
    ORVANE_HARFBUZZ_ENTRY_POINTS(ORVANE_TEXTLIBS_RESOLVE)
    library = open_library(kIcu);
    ORVANE_ICU_ENTRY_POINTS(ORVANE_TEXTLIBS_RESOLVE)
    library = open_library(kUnibreak);
    ORVANE_UNIBREAK_ENTRY_POINTS(ORVANE_TEXTLIBS_RESOLVE)
#undef ORVANE_TEXTLIBS_RESOLVE
    return libs;
}

const TextLibs& textlibs()
{
    static const TextLibs libs = load();
    return libs;
}
