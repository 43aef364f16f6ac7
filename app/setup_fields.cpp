/*
 * Describes each stored setting by name, member and accepted values in one table, which
 * setup_field_find searches by name and setup_field_valid uses to judge a value.
 */
#include "app/setup_fields.h"

#include <climits>
#include <cstring>

// The closing 0 ends the list for setup_field_valid, so 0 itself can never be an allowed value in
// such a list.
static const int kQualities[] = {1, 2, 3, 0};
static const int kDepths[] = {15, 16, 32, 0};

const SetupField kSetupFields[SETUP_STORED_FIELDS] = {
    {"useSimd", &EngineSetup::useSimd, 0, 1, nullptr, "0 or 1"},
    {"useMmx", &EngineSetup::useMmx, 0, 1, nullptr, "0 or 1"},
    {"fullScreen", &EngineSetup::fullScreen, 0, 1, nullptr, "0 or 1"},
    {"mouseSleepDelay", &EngineSetup::mouseSleepDelay, 1, 10000, nullptr, "1 ... 10000 (milliseconds)"},
    {"scrollFadeTime", &EngineSetup::scrollFadeTime, 1, 10000, nullptr, "1 ... 10000 (milliseconds)"},
    {"doubleBuffered", &EngineSetup::doubleBuffered, 0, 1, nullptr, "0 or 1"},
    {"softCursor", &EngineSetup::softCursor, 0, 1, nullptr, "0 or 1"},
    {"msxQuality", &EngineSetup::msxQuality, 1, 3, kQualities, "1 best, 2 normal, 3 poor"},
    {"useMsx", &EngineSetup::useMsx, 0, 1, nullptr, "0 or 1"},
    {"startingTune", &EngineSetup::startingTune, INT_MIN, INT_MAX, nullptr, "any (module number)"},
    {"surfacesInVram", &EngineSetup::surfacesInVram, 0, 1, nullptr, "0 or 1"},
    {"directXBlit", &EngineSetup::directXBlit, 0, 1, nullptr, "0 or 1"},
    {"bitsPerPixel", &EngineSetup::bitsPerPixel, 15, 32, kDepths, "15, 16 or 32"},
};

// The range is tested first, then the list if there is one. A bitsPerPixel of 24 lies within 15
// ... 32 but is not in kDepths, so it is refused.
int setup_field_valid(const SetupField& field, int value)
{
    if (value < field.min || value > field.max)
        return 0;
    if (!field.allowed)
        return 1;
    for (const int* v = field.allowed; *v; v++)
        if (*v == value)
            return 1;
    return 0;
}

// The comparison is case-sensitive and name must not be null.
const SetupField* setup_field_find(const char* name)
{
    for (const SetupField& f : kSetupFields)
        if (!strcmp(f.name, name))
            return &f;
    return nullptr;
}
