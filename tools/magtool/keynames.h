// X key names (keysyms of the US layout) for the PC scan codes that
// keydefs.cfg stores: the vocabulary of `magtool keys`.
#pragma once

#include <string>

// The set-1 scan code of a key name, or -1. Names are X keysym names as
// xdotool and xev print them ("Escape", "Page_Down", "a", "F1", "KP_Enter");
// the shifted keysym of a key names the same key ("exclam" is "1"), and a
// name that matches nothing exactly is tried again ignoring case.
int keyname_scancode(const std::string& name);

// The preferred name of a set-1 scan code, or null when no key of the US
// layout reports it. Keys that share a code (Up and KP_8, Return and
// KP_Enter) give the main key's name.
const char* keyname_of_scancode(int code);

// Calls each(name, code) for every preferred name, in table order.
void keyname_walk(void (*each)(const char* name, int code, void* data), void* data);
