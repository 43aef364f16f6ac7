/*
 * Expands the header's two lists into constant tables in list order; keyslot_find scans the key
 * table linearly for an exact, case-sensitive match.
 */
#include "shell/magazine_names.h"

#include "shell/magazine.h"

#include <cstring>

static_assert((int)SLOT_COUNT == (int)KEYDEFS_SLOTS, "keydefs.cfg holds one value per slot");

#define KEY_SLOT_ROW(id, name, query, command) {id, name, query, command},
const KeySlotName kKeySlotNames[SLOT_COUNT] = {KEY_SLOT_LIST(KEY_SLOT_ROW)};
#undef KEY_SLOT_ROW

int keyslot_find(const char* name)
{
    for (const KeySlotName& s : kKeySlotNames)
        if (!strcmp(s.name, name))
            return s.slot;
    return -1;
}

#define BUTTON_ACTION_ROW(id, code, meaning) {id, meaning},
// Code 9 sits at index 8. Keep BUTTON_ACTION_COUNT equal to the list's length: a larger count
// still compiles, leaving null meanings at the end.
const ButtonActionName kButtonActionNames[BUTTON_ACTION_COUNT] = {BUTTON_ACTION_LIST(BUTTON_ACTION_ROW)};
#undef BUTTON_ACTION_ROW
