// Key bindings: the 24 slots of keydefs.cfg, held and one-shot queries, the
// quit request, capture mode for typing; X11 key codes to PC scan codes.
#include "shell/magazine.h"

#include "fsys/mx_fsys.h"
#include "platform/sdl.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

// The run's bindings (start-up creates them) and the scan code of each slot.
static KeyDefs* keyDefs = nullptr;
static int keyTable[KEYDEFS_SLOTS];

// Whether the video driver reports X11 key codes, decided once the window
// is open (keydefs_init runs after the video mode is set).
static int translateX11 = 0;

// keydefs.cfg holds the set-1 scan codes a PC keyboard reports on the desktop
// system the issues were made for (extended keys without their E0 prefix).
// Under X, SDL reports X key codes: the Linux input code plus 8, and for the
// keys of the original XT layout the Linux input code is the set-1 code.
// 0 marks a code with no PC key.
static unsigned char x11ToSet1[256];

static void build_x11_table()
{
    static const struct { int x11; int set1; } extended[] = {
        {104, 28},   // keypad Enter
        {105, 29},   // right Ctrl
        {106, 53},   // keypad /
        {107, 55},   // Print Screen
        {108, 56},   // right Alt (AltGr)
        {110, 71},   // Home
        {111, 72},   // Up
        {112, 73},   // Page Up
        {113, 75},   // Left
        {114, 77},   // Right
        {115, 79},   // End
        {116, 80},   // Down
        {117, 81},   // Page Down
        {118, 82},   // Insert
        {119, 83},   // Delete
        {121, 32},   // Mute
        {122, 46},   // Volume Down
        {123, 48},   // Volume Up
        {124, 94},   // Power
        {125, 89},   // keypad =
        {127, 69},   // Pause
        {133, 91},   // left Windows
        {134, 92},   // right Windows
        {135, 93},   // Menu
        {97, 115},   // Japanese Ro
        {100, 121},  // Henkan
        {101, 112},  // Katakana/Hiragana
        {102, 123},  // Muhenkan
        {132, 125},  // Yen
        {129, 126},  // keypad , (Brazilian)
    };
    memset(x11ToSet1, 0, sizeof x11ToSet1);
    // Escape (9 → 1) through F12 (96 → 88); X 92 (Linux 84) has no PC key.
    for (int x = 9; x <= 96; x++)
        x11ToSet1[x] = (unsigned char)(x - 8);
    x11ToSet1[92] = 0;
    for (const auto& e : extended)
        x11ToSet1[e.x11] = (unsigned char)e.set1;
}

int keydefs_translate_scancode(int code)
{
    if (!x11ToSet1[9])
        build_x11_table();
    if (code < 0 || code > 255)
        return -1;
    int set1 = x11ToSet1[code];
    return set1 ? set1 : -1;
}

// ---- The object ----------------------------------------------------------------

KeyDefs::KeyDefs()
{
    keydefs_init(this);
}

void keydefs_init(KeyDefs* keys)
{
    memset(keys->flags, 0, sizeof keys->flags);
    keys->capture = 0;
    keys->capture_cancelled = 0;
    keys->capture_queued = 0;
    memset(keyTable, 0, sizeof keyTable);
    const char* driver = nullptr;
    char driverName[32] = "";
    if (sdl().SDL_WasInit(SDL_INIT_VIDEO))
        driver = sdl().SDL_VideoDriverName(driverName, sizeof driverName);
    translateX11 = driver && strcmp(driver, "x11") == 0;

    ResourceData file;
    if (resource_read("DATA/configs/keydefs.cfg", &file)) {
        size_t got = std::min((size_t)file.size, (size_t)KEYDEFS_SLOTS * 4);
        // Only whole values count: a slot cut short by the end of the file
        // stays unbound.
        const unsigned char* bytes = file.bytes;
        for (size_t slot = 0; slot < got / 4; slot++)
            keyTable[slot] = (int)((uint32_t)bytes[slot * 4] | (uint32_t)bytes[slot * 4 + 1] << 8 |
                                   (uint32_t)bytes[slot * 4 + 2] << 16 |
                                   (uint32_t)bytes[slot * 4 + 3] << 24);
        resource_data_free(&file);
    }
}

KeyDefs* keydefs_create()
{
    delete keyDefs;
    keyDefs = new KeyDefs();
    return keyDefs;
}

void keydefs_destroy()
{
    delete keyDefs;
    keyDefs = nullptr;
}

KeyDefs* keydefs_current()
{
    return keyDefs;
}

int keydefs_slot_key(int slot)
{
    return slot >= 0 && slot < KEYDEFS_SLOTS ? keyTable[slot] : 0;
}

void keydefs_handle_event(const SDL_Event* event)
{
    if (!keyDefs)
        return;
    int down = event->type == SDL_KEYUP ? 0 : 1;
    int code = (unsigned char)event->key.keysym.scancode;
    if (translateX11)
        code = keydefs_translate_scancode(code);
    if (keyDefs->capture) {
        memset(keyDefs->flags, 0, sizeof keyDefs->flags);
        keyDefs->captured_key = code;
        if (code >= 0 && code == keyTable[SLOT_QUIT] && down)
            keyDefs->capture_cancelled = 1;
        keyDefs->captured_down = down;
        int sym = event->key.keysym.sym;
        if (sym <= 0 || sym >= SDLK_LAST)
            sym = 0;   // a character the layout has no key for comes without one
        unsigned character = event->key.keysym.unicode;
        if (down && (sym || character) && keyDefs->capture_queued < KEYDEFS_CAPTURE_QUEUE) {
            keyDefs->capture_characters[keyDefs->capture_queued] = character;
            keyDefs->capture_queue[keyDefs->capture_queued++] =
                sym | ((event->key.keysym.mod & KMOD_SHIFT) ? CAPTURE_SHIFTED : 0);
        }
        return;
    }
    // A key with no PC scan code (-1) matches nothing, not even a slot
    // bound to -1.
    for (int slot = 0; slot < KEYDEFS_SLOTS && code >= 0; slot++)
        if (keyTable[slot] == code)
            keyDefs->flags[slot] = down;
}

int keydefs_held(int slot)
{
    if (!keyDefs || slot < 0 || slot >= KEYDEFS_SLOTS)
        return 0;
    return keyDefs->flags[slot];
}

int keydefs_take(int slot)
{
    if (!keyDefs || slot < 0 || slot >= KEYDEFS_SLOTS)
        return 0;
    int flag = keyDefs->flags[slot];
    keyDefs->flags[slot] = 0;
    return flag;
}

int keydefs_event_bound(const SDL_Event* event)
{
    int code = (unsigned char)event->key.keysym.scancode;
    if (translateX11)
        code = keydefs_translate_scancode(code);
    for (int slot = 0; slot < KEYDEFS_SLOTS && code > 0; slot++)
        if (keyTable[slot] == code)
            return 1;
    return 0;
}

int keydefs_any_set()
{
    if (!keyDefs)
        return 0;
    for (int flag : keyDefs->flags)
        if (flag)
            return 1;
    return 0;
}

int keydefs_take_quit()
{
    return keydefs_take(SLOT_QUIT);
}

void keydefs_request_quit()
{
    if (keyDefs)
        keyDefs->flags[SLOT_QUIT] = 1;
}

void keydefs_capture_on()
{
    if (keyDefs) {
        keyDefs->capture = 1;
        keyDefs->capture_queued = 0;
        // The presses carry the characters the layout and input method make.
        sdl().SDL_EnableUNICODE(1);
    }
}

void keydefs_capture_off()
{
    if (keyDefs) {
        keyDefs->capture = 0;
        sdl().SDL_EnableUNICODE(0);
    }
}

int keydefs_take_captured_press(unsigned* character)
{
    if (!keyDefs || keyDefs->capture_queued <= 0)
        return -1;
    int press = keyDefs->capture_queue[0];
    *character = keyDefs->capture_characters[0];
    keyDefs->capture_queued--;
    memmove(keyDefs->capture_queue, keyDefs->capture_queue + 1,
            sizeof keyDefs->capture_queue[0] * (size_t)keyDefs->capture_queued);
    memmove(keyDefs->capture_characters, keyDefs->capture_characters + 1,
            sizeof keyDefs->capture_characters[0] * (size_t)keyDefs->capture_queued);
    return press;
}

int keydefs_take_capture_cancel()
{
    if (!keyDefs)
        return 0;
    int cancelled = keyDefs->capture_cancelled;
    keyDefs->capture_cancelled = 0;
    return cancelled;
}
