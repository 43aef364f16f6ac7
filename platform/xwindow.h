// What SDL 1.2 cannot do with its X window itself: a UTF-8 title (SDL
// converts titles to the process locale, which is "C" here, and drops what it
// cannot convert), and the X selections (CLIPBOARD and PRIMARY) it has no
// notion of. libX11 is bound at run time, like SDL; without X (another video
// driver, no library) the calls do nothing.
#pragma once

#include <string>

// Sets _NET_WM_NAME (UTF-8) and WM_NAME (Latin-1, characters outside it as
// "-") of SDL's window. 1 when set.
int xwindow_set_title(const char* utf8);

// Makes the window own the selections asked for (PRIMARY, CLIPBOARD or
// both) with the UTF-8 text, served to whoever asks (as UTF8_STRING, TEXT or
// Latin-1 STRING) from the event loop; each keeps its own text. 1 when all
// were taken.
enum { XWINDOW_PRIMARY = 1, XWINDOW_CLIPBOARD = 2 };
int xwindow_offer_selection(const std::string& utf8, int selections = XWINDOW_PRIMARY | XWINDOW_CLIPBOARD);
// The window-manager events SDL passes on (SDL_SYSWMEVENT): answers the
// selection requests, forgets the text when another client takes over.
struct SDL_SysWMmsg;
void xwindow_handle_event(const SDL_SysWMmsg* message);
