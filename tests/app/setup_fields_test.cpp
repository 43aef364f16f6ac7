// The setup.cfg field table: file order and the values the reader accepts.
#include "app/setup_fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(SetupFields, FileOrderMatchesTheRecord)
{
    EngineSetup s;
    // The record's members in the order the file stores them. The array must be at least
    // SETUP_STORED_FIELDS long, since the loop indexes it up to that count.
    int* members[] = {&s.useSimd, &s.useMmx, &s.fullScreen, &s.mouseSleepDelay, &s.scrollFadeTime,
                      &s.doubleBuffered, &s.softCursor, &s.msxQuality, &s.useMsx, &s.startingTune,
                      &s.surfacesInVram, &s.directXBlit, &s.bitsPerPixel};
    for (int i = 0; i < SETUP_STORED_FIELDS; i++) {
        // Compares addresses, not values, so two swapped fields fail even when both hold the same
        // number.
        EXPECT_EQ(&(s.*kSetupFields[i].member), members[i]) << kSetupFields[i].name;
        EXPECT_EQ(setup_field_find(kSetupFields[i].name), &kSetupFields[i]);
    }
    EXPECT_EQ(setup_field_find("player"), nullptr);
    // Names are matched with their letter case.
    EXPECT_EQ(setup_field_find("usesimd"), nullptr);
}

TEST(SetupFields, AcceptedValues)
{
    // Limits are tried from both sides, such as 10000 accepted and 10001 refused; bitsPerPixel
    // takes single values, so 24 fails between 16 and 32.
    const struct { const char* field; int value; int valid; } cases[] = {
        {"useSimd", 0, 1},        {"useSimd", 1, 1},         {"useSimd", 2, 0},        {"useMmx", -1, 0},
        {"mouseSleepDelay", 0, 0}, {"mouseSleepDelay", 1, 1}, {"mouseSleepDelay", 10000, 1},
        {"scrollFadeTime", 10001, 0}, {"msxQuality", 0, 0},   {"msxQuality", 2, 1},     {"msxQuality", 4, 0},
        {"startingTune", INT_MIN, 1}, {"startingTune", INT_MAX, 1}, {"bitsPerPixel", 15, 1},
        {"bitsPerPixel", 16, 1},  {"bitsPerPixel", 24, 0},   {"bitsPerPixel", 32, 1},  {"bitsPerPixel", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setup_field_valid(*setup_field_find(c.field), c.value), c.valid) << c.field << " " << c.value;
}

}  // namespace
