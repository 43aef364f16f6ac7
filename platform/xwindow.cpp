/*
 * Reaches past SDL 1.2 to its X11 window, to write the title properties and to own and serve
 * selections. The title and offer calls go through with_x11_window, which supplies the bound
 * functions, SDL's display and windows, and the display lock. An offer only stores the text in
 * static strings and claims ownership; the text leaves later, when xwindow_handle_event receives a
 * SelectionRequest and answer_request writes it into the requestor's property. Pasting elsewhere
 * therefore depends on the event loop passing those events on.
 */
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
    int (*setSelectionOwner)(Display*, Atom, Window, Time);
    Window (*getSelectionOwner)(Display*, Atom);
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*);
    Uint8 (*eventState)(Uint8, int);   // SDL's
};

static const XApi* x_api()
{
    static XApi api;
    // Set before the lookups, so they run once: a pointer left null stays null and each later call
    // returns nullptr too.
    static int tried = 0;
    if (!tried) {
        tried = 1;
        // RTLD_NOLOAD yields a handle only if SDL is already in the process, so this call cannot
        // load it by itself.
        void* sdlLibrary = dlopen("libSDL-1.2.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (sdlLibrary)
        {
            api.getWMInfo = reinterpret_cast<decltype(api.getWMInfo)>(dlsym(sdlLibrary, "SDL_GetWMInfo"));
            api.eventState = reinterpret_cast<decltype(api.eventState)>(dlsym(sdlLibrary, "SDL_EventState"));
        }
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (library) {
            api.internAtom = reinterpret_cast<decltype(api.internAtom)>(dlsym(library, "XInternAtom"));
            api.changeProperty = reinterpret_cast<decltype(api.changeProperty)>(dlsym(library, "XChangeProperty"));
            api.flush = reinterpret_cast<decltype(api.flush)>(dlsym(library, "XFlush"));
            api.setSelectionOwner =
                reinterpret_cast<decltype(api.setSelectionOwner)>(dlsym(library, "XSetSelectionOwner"));
            api.getSelectionOwner =
                reinterpret_cast<decltype(api.getSelectionOwner)>(dlsym(library, "XGetSelectionOwner"));
            api.sendEvent = reinterpret_cast<decltype(api.sendEvent)>(dlsym(library, "XSendEvent"));
        }
    }
    // All or nothing: callers use any member without testing it.
    return api.getWMInfo && api.eventState && api.internAtom && api.changeProperty && api.flush &&
                   api.setSelectionOwner && api.getSelectionOwner && api.sendEvent
               ? &api
               : nullptr;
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
        // The lead byte gives the sequence length; a stray continuation byte (0x80 to 0xBF) counts
        // as a sequence of one and ends up as "-".
        int length = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC0 ? 2 : 1;
        // Only two-byte sequences can hold 0x80 to 0xFF: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9. Any
        // other length gets 0x100, which is outside Latin-1.
        unsigned code = length == 2 ? (unsigned)(p[0] & 0x1F) << 6 | (p[1] & 0x3F) : 0x100;
        int i = 1;
        // Stops at the terminator, so text cut off inside a character is not read past its end.
        while (i < length && p[i])
            i++;
        p += i;
        // Codes 0x80 to 0x9F are control characters in Latin-1, so they become "-" as well.
        out += code < 0x100 && code >= 0xA0 ? (char)code : '-';
    }
    return out;
}

// The X display and windows of SDL's window: 0 when it has none (another
// video driver, or no window yet).
static int x11_window_info(const XApi* x, SDL_SysWMinfo* info)
{
    memset(info, 0, sizeof *info);
    // SDL_GetWMInfo checks the version the caller fills in, so this must come after the memset
    // that clears it.
    SDL_VERSION(&info->version);
    return x->getWMInfo(info) == 1 && info->subsystem == SDL_SYSWM_X11 && info->info.x11.display;
}

// Runs work(x, info) with SDL's X display locked, flushing the display
// before it is unlocked; 0 when there is no X window.
template <typename Work>
static int with_x11_window(Work work)
{
    const XApi* x = x_api();
    if (!x)
        return 0;
    SDL_SysWMinfo info;
    if (!x11_window_info(x, &info))
        return 0;
    // Between lock and unlock the work must not leave by an exception, or the display would stay
    // locked.
    if (info.info.x11.lock_func)
        info.info.x11.lock_func();
    int result = work(x, info);
    x->flush(info.info.x11.display);
    if (info.info.x11.unlock_func)
        info.info.x11.unlock_func();
    return result;
}

int xwindow_set_title(const char* utf8)
{
    return with_x11_window([utf8](const XApi* x, const SDL_SysWMinfo& info) {
        Display* display = info.info.x11.display;
        // The title goes on wmwindow, the window the window manager handles; the selections below
        // use the inner window.
        Window window = info.info.x11.wmwindow;
        Atom name = x->internAtom(display, "_NET_WM_NAME", False);
        Atom utf8String = x->internAtom(display, "UTF8_STRING", False);
        // Format 8 means the length counts bytes, here without the terminator.
        x->changeProperty(display, window, name, utf8String, 8, PropModeReplace, (const unsigned char*)utf8,
                          (int)strlen(utf8));
        std::string latin1 = latin1_of_utf8(utf8);
        // XA_STRING is defined as Latin-1, so this older property needs the converted copy.
        x->changeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                          (const unsigned char*)latin1.data(), (int)latin1.size());
        return 1;
    });
}

// ---- Selections -----------------------------------------------------------------

static std::string offeredPrimary, offeredClipboard;   // UTF-8

int xwindow_offer_selection(const std::string& utf8, int selections)
{
    return with_x11_window([&utf8, selections](const XApi* x, const SDL_SysWMinfo& info) {
        // The requests reach us as SDL's window-manager events.
        x->eventState(SDL_SYSWMEVENT, SDL_ENABLE);
        Display* display = info.info.x11.display;
        Window window = info.info.x11.window;
        const struct {
            int bit;
            const char* name;
            std::string* text;
        } kSelections[] = {{XWINDOW_CLIPBOARD, "CLIPBOARD", &offeredClipboard},
                           {XWINDOW_PRIMARY, "PRIMARY", &offeredPrimary}};
        // With both bits set and only one selection won, asked is 2 and owned 1, so the result is
        // 0, though both texts are already stored. With no bit set the result is 0 as well.
        int asked = 0, owned = 0;
        for (const auto& selection : kSelections) {
            if (!(selections & selection.bit))
                continue;
            asked++;
            *selection.text = utf8;
            Atom atom = x->internAtom(display, selection.name, False);
            x->setSelectionOwner(display, atom, window, CurrentTime);
            // Setting the owner reports no refusal, so the server is asked who owns the selection
            // now.
            owned += x->getSelectionOwner(display, atom) == window;
        }
        return asked > 0 && owned == asked ? 1 : 0;
    });
}

// Writes the offered text, in the form asked for, into the requestor's property and then notifies
// it. An unknown form is refused with the same notice.
static void answer_request(const XApi* x, const XSelectionRequestEvent& request)
{
    Display* display = request.display;
    Atom targets = x->internAtom(display, "TARGETS", False);
    Atom utf8String = x->internAtom(display, "UTF8_STRING", False);
    Atom text = x->internAtom(display, "TEXT", False);
    // Old clients name no property: the target is the property.
    Atom property = request.property != None ? request.property : request.target;
    // Anything other than CLIPBOARD is answered with the PRIMARY text.
    const std::string& offered =
        request.selection == x->internAtom(display, "CLIPBOARD", False) ? offeredClipboard : offeredPrimary;
    if (request.target == targets) {
        // The list of forms on offer; it must match the branches below, and its length the count
        // of 4 passed on.
        Atom offeredTargets[] = {targets, utf8String, text, XA_STRING};
        x->changeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                          (const unsigned char*)offeredTargets, 4);
    } else if (request.target == utf8String || request.target == text) {
        x->changeProperty(display, request.requestor, property, utf8String, 8, PropModeReplace,
                          (const unsigned char*)offered.data(), (int)offered.size());
    } else if (request.target == XA_STRING) {
        // The conversion reads up to the first NUL, while the UTF-8 branch sends the full size.
        std::string latin1 = latin1_of_utf8(offered.c_str());
        x->changeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                          (const unsigned char*)latin1.data(), (int)latin1.size());
    } else {
        property = None;   // a form we do not offer
    }
    XEvent notify;
    // Selection, target and time are copied back from the request so that the client can match the
    // answer to it.
    memset(&notify, 0, sizeof notify);
    notify.xselection.type = SelectionNotify;
    notify.xselection.display = display;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    // None here tells the client that the conversion was refused.
    notify.xselection.property = property;
    notify.xselection.time = request.time;
    // Sent after the property is written, because the client reads the property on this notice.
    x->sendEvent(display, request.requestor, False, NoEventMask, &notify);
    // This path does not run through with_x11_window, so it flushes for itself; otherwise the
    // answer could sit in Xlib's buffer while the client waits.
    x->flush(display);
}

void xwindow_handle_event(const SDL_SysWMmsg* message)
{
    const XApi* x = x_api();
    // The xevent member is meaningful only for the X11 subsystem, so that is checked before it is
    // read.
    if (!x || !message || message->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& event = message->event.xevent;
    if (event.type == SelectionRequest)
        answer_request(x, event.xselectionrequest);
}
