#include "platform/xwindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

struct XApi {
    int (*getWMInfo)(SDL_SysWMinfo*);   // SDL's, from the library start-up loaded
    Atom (*internAtom)(Display*, const char*, Bool);
    int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
    int (*flush)(Display*);
};

static const XApi* x_api()
{
    static XApi api;
    static int tried = 0;
    if (!tried) {
        tried = 1;
        void* sdlLibrary = dlopen("libSDL-1.2.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (sdlLibrary)
            api.getWMInfo = reinterpret_cast<decltype(api.getWMInfo)>(dlsym(sdlLibrary, "SDL_GetWMInfo"));
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (library) {
            api.internAtom = reinterpret_cast<decltype(api.internAtom)>(dlsym(library, "XInternAtom"));
            api.changeProperty = reinterpret_cast<decltype(api.changeProperty)>(dlsym(library, "XChangeProperty"));
            api.flush = reinterpret_cast<decltype(api.flush)>(dlsym(library, "XFlush"));
        }
    }
    return api.getWMInfo && api.internAtom && api.changeProperty && api.flush ? &api : nullptr;
}

// Latin-1 of UTF-8 text; what Latin-1 lacks becomes "-".
static std::string latin1_of_utf8(const char* text)
{
    std::string out;
    const unsigned char* p = (const unsigned char*)text;
    while (*p) {
        if (*p < 0x80) {
            out += (char)*p++;
            continue;
        }
        int length = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC0 ? 2 : 1;
        unsigned code = length == 2 ? (unsigned)(p[0] & 0x1F) << 6 | (p[1] & 0x3F) : 0x100;
        int i = 1;
        while (i < length && p[i])
            i++;
        p += i;
        out += code < 0x100 && code >= 0xA0 ? (char)code : '-';
    }
    return out;
}

int xwindow_set_title(const char* utf8)
{
    const XApi* x = x_api();
    if (!x)
        return 0;
    SDL_SysWMinfo info;
    memset(&info, 0, sizeof info);
    SDL_VERSION(&info.version);
    if (x->getWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return 0;
    Display* display = info.info.x11.display;
    Window window = info.info.x11.wmwindow;
    if (info.info.x11.lock_func)
        info.info.x11.lock_func();
    Atom name = x->internAtom(display, "_NET_WM_NAME", False);
    Atom utf8String = x->internAtom(display, "UTF8_STRING", False);
    x->changeProperty(display, window, name, utf8String, 8, PropModeReplace, (const unsigned char*)utf8,
                      (int)strlen(utf8));
    std::string latin1 = latin1_of_utf8(utf8);
    x->changeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                      (const unsigned char*)latin1.data(), (int)latin1.size());
    x->flush(display);
    if (info.info.x11.unlock_func)
        info.info.x11.unlock_func();
    return 1;
}
