// The reader window's X properties that SDL 1.2 cannot set itself: a UTF-8
// title (SDL converts titles to the process locale, which is "C" here, and
// drops what it cannot convert). libX11 is bound at run time, like SDL;
// without X (another video driver, no library) the calls do nothing.
#pragma once

// Sets _NET_WM_NAME (UTF-8) and WM_NAME (Latin-1, characters outside it as
// "-") of SDL's window. 1 when set.
int xwindow_set_title(const char* utf8);
