// The fields of setup.cfg in file order, with the values the reader accepts:
// one table for the loader's check, `magtool setup` and `magtool help files`.
#pragma once

#include "app/main.h"

enum { SETUP_STORED_FIELDS = 13 };

struct SetupField {
    const char* name;             // the EngineSetup member's name
    int EngineSetup::*member;
    int min, max;                 // accepted range (a switch is 0 ... 1)
    const int* allowed;           // or, when not null, exactly these (0-terminated)
    const char* limits;           // the same in words, for authors
};

// The twelve fields of the 48-byte block, then bitsPerPixel.
extern const SetupField kSetupFields[SETUP_STORED_FIELDS];

// 1 when the reader accepts the value for the field.
int setup_field_valid(const SetupField& field, int value);
// The field of a name (exact), or null.
const SetupField* setup_field_find(const char* name);
