#include "tools/magtool/keynames.h"

#include "shell/magazine.h"

#include <strings.h>

#include <cstring>

// One row per key: its X key code on a PC keyboard (the Linux input code
// plus 8, as X reports it) and its keysym names, the unshifted (preferred)
// one first. The reader translates X key codes to set-1 codes; going
// through the same translation keeps the two in step. The main keys come
// before the keypad so a code shared by both reads back as the main key.
struct KeyRow {
    int x11;
    const char* names[3];
};

static const KeyRow kKeys[] = {
    {9, {"Escape"}},
    {67, {"F1"}}, {68, {"F2"}}, {69, {"F3"}}, {70, {"F4"}}, {71, {"F5"}}, {72, {"F6"}},
    {73, {"F7"}}, {74, {"F8"}}, {75, {"F9"}}, {76, {"F10"}}, {95, {"F11"}}, {96, {"F12"}},
    {49, {"grave", "asciitilde"}},
    {10, {"1", "exclam"}}, {11, {"2", "at"}}, {12, {"3", "numbersign"}}, {13, {"4", "dollar"}},
    {14, {"5", "percent"}}, {15, {"6", "asciicircum"}}, {16, {"7", "ampersand"}},
    {17, {"8", "asterisk"}}, {18, {"9", "parenleft"}}, {19, {"0", "parenright"}},
    {20, {"minus", "underscore"}}, {21, {"equal", "plus"}}, {22, {"BackSpace"}},
    {23, {"Tab", "ISO_Left_Tab"}},
    {24, {"q", "Q"}}, {25, {"w", "W"}}, {26, {"e", "E"}}, {27, {"r", "R"}}, {28, {"t", "T"}},
    {29, {"y", "Y"}}, {30, {"u", "U"}}, {31, {"i", "I"}}, {32, {"o", "O"}}, {33, {"p", "P"}},
    {34, {"bracketleft", "braceleft"}}, {35, {"bracketright", "braceright"}}, {36, {"Return"}},
    {66, {"Caps_Lock"}},
    {38, {"a", "A"}}, {39, {"s", "S"}}, {40, {"d", "D"}}, {41, {"f", "F"}}, {42, {"g", "G"}},
    {43, {"h", "H"}}, {44, {"j", "J"}}, {45, {"k", "K"}}, {46, {"l", "L"}},
    {47, {"semicolon", "colon"}}, {48, {"apostrophe", "quotedbl"}}, {51, {"backslash", "bar"}},
    {50, {"Shift_L"}}, {94, {"less", "greater"}},
    {52, {"z", "Z"}}, {53, {"x", "X"}}, {54, {"c", "C"}}, {55, {"v", "V"}}, {56, {"b", "B"}},
    {57, {"n", "N"}}, {58, {"m", "M"}},
    {59, {"comma"}}, {60, {"period"}}, {61, {"slash", "question"}},
    {62, {"Shift_R"}}, {37, {"Control_L"}}, {133, {"Super_L"}}, {64, {"Alt_L"}}, {65, {"space"}},
    {108, {"Alt_R", "ISO_Level3_Shift"}}, {134, {"Super_R"}}, {135, {"Menu"}}, {105, {"Control_R"}},
    {107, {"Print"}}, {78, {"Scroll_Lock"}}, {127, {"Pause"}},
    {118, {"Insert"}}, {110, {"Home"}}, {112, {"Page_Up", "Prior"}},
    {119, {"Delete"}}, {115, {"End"}}, {117, {"Page_Down", "Next"}},
    {111, {"Up"}}, {113, {"Left"}}, {116, {"Down"}}, {114, {"Right"}},
    {77, {"Num_Lock"}}, {106, {"KP_Divide"}}, {63, {"KP_Multiply"}}, {82, {"KP_Subtract"}},
    {79, {"KP_7", "KP_Home"}}, {80, {"KP_8", "KP_Up"}}, {81, {"KP_9", "KP_Prior"}},
    {86, {"KP_Add"}},
    {83, {"KP_4", "KP_Left"}}, {84, {"KP_5", "KP_Begin"}}, {85, {"KP_6", "KP_Right"}},
    {87, {"KP_1", "KP_End"}}, {88, {"KP_2", "KP_Down"}}, {89, {"KP_3", "KP_Next"}},
    {104, {"KP_Enter"}}, {90, {"KP_0", "KP_Insert"}}, {91, {"KP_Decimal", "KP_Delete"}},
    {125, {"KP_Equal"}},
    {121, {"XF86AudioMute"}}, {122, {"XF86AudioLowerVolume"}}, {123, {"XF86AudioRaiseVolume"}},
    {124, {"XF86PowerOff"}},
};

// "less" and "greater" name the 102nd key beside the left Shift, as X does
// for the US layout, not the shifted comma and period.
static int find(const std::string& name, int (*same)(const char*, const char*))
{
    for (const KeyRow& row : kKeys)
        for (const char* n : row.names)
            if (n && !same(n, name.c_str()))
                return keydefs_translate_scancode(row.x11);
    return -1;
}

int keyname_scancode(const std::string& name)
{
    int code = find(name, strcmp);
    return code >= 0 ? code : find(name, strcasecmp);
}

const char* keyname_of_scancode(int code)
{
    if (code < 0)
        return nullptr;
    for (const KeyRow& row : kKeys)
        if (keydefs_translate_scancode(row.x11) == code)
            return row.names[0];
    return nullptr;
}

void keyname_walk(void (*each)(const char* name, int code, void* data), void* data)
{
    for (const KeyRow& row : kKeys)
        each(row.names[0], keydefs_translate_scancode(row.x11), data);
}
