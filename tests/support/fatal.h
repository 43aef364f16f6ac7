// Test support: fatal stops caught in-process. fatal_set_trap with a trap
// that throws hands the test the exact text the stop would print.
#pragma once

#include "app/misc.h"

#include <stdexcept>
#include <string>

namespace support {

struct FatalStop : std::runtime_error {
    explicit FatalStop(const char* printed) : std::runtime_error(printed), text(printed) {}
    std::string text;  // the exact text, as what() also gives it
};

[[noreturn]] inline void throwing_trap(const char* text)
{
    throw FatalStop(text);
}

// Fatal stops throw FatalStop while this lives.
struct FatalTrap {
    FatalTrap() { fatal_set_trap(throwing_trap); }
    ~FatalTrap() { fatal_set_trap(nullptr); }
    FatalTrap(const FatalTrap&) = delete;
    FatalTrap& operator=(const FatalTrap&) = delete;
};

// Runs body with fatal stops trapped; the stop's text, "" if none.
template <typename Body>
std::string trapped_fatal_text(Body body)
{
    FatalTrap trap;
    try {
        body();
    } catch (const FatalStop& stop) {
        return stop.text;
    }
    return "";
}

}  // namespace support
