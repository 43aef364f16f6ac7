// Test support: fatal stops caught in-process. fatal_set_trap with a trap
// that throws hands the test the exact text the stop would print.
#pragma once

#include "base/misc.h"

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

// Which parts of a printed fatal stop,
// "\a\n PROGRAM: -- ERROR: at UNIT LINE : MESSAGE ", a test compares.
struct FatalView {
    bool head = false;            // keep "\a\n PROGRAM: -- ERROR: at "
    bool unit = false;            // keep the unit's name
    const char* line = nullptr;   // the line number's stand-in ("#"); nullptr drops it
    bool lastSpace = true;        // keep the space printed last
    bool anywhere = false;        // the stop may follow other output
    const char* from = nullptr;   // the stop must come from this unit
};

// The parts of printed the view keeps, joined as printed ("UNIT : MESSAGE",
// "MESSAGE ", ...); a text that is no such stop comes back marked.
inline std::string fatal_part(const std::string& printed, const FatalView& view)
{
    static const std::string kHead = "\a\n PROGRAM: -- ERROR: at ";
    const std::string notStop = "not a fatal stop: [" + printed + "]";
    size_t at = view.anywhere ? printed.find(kHead) : (printed.compare(0, kHead.size(), kHead) ? std::string::npos : 0);
    if (at == std::string::npos)
        return notStop;
    std::string rest = printed.substr(at + kHead.size());
    size_t space = rest.find(' ');
    size_t colon = rest.find(" : ");
    if (space == std::string::npos || colon == std::string::npos || space > colon || rest.back() != ' ')
        return notStop;
    std::string unit = rest.substr(0, space);
    if (view.from && unit != view.from)
        return notStop;
    std::string message = rest.substr(colon + 3, rest.size() - colon - 4);
    std::string out = view.head ? kHead : "";
    if (view.unit)
        out += unit + " ";
    if (view.line)
        out += std::string(view.line) + " ";
    if (!out.empty())
        out += ": ";
    return out + message + (view.lastSpace ? " " : "");
}

// "UNIT : MESSAGE" of a printed stop: its line number and last space dropped.
inline std::string fatal_unit_and_message(const std::string& printed)
{
    FatalView view;
    view.unit = true;
    view.lastSpace = false;
    return fatal_part(printed, view);
}

// The whole printed stop with its line number replaced by "#", so a case
// names the exact message without pinning a source line.
inline std::string fatal_without_line(const std::string& printed)
{
    FatalView view;
    view.head = true;
    view.unit = true;
    view.line = "#";
    return fatal_part(printed, view);
}

// What fatal_without_line gives for unit's stop with message.
inline std::string fatal_stop_text(const std::string& unit, const std::string& message)
{
    return "\a\n PROGRAM: -- ERROR: at " + unit + " # : " + message + " ";
}

// "MESSAGE" of a stop printed anywhere in printed (after other output too).
inline std::string fatal_message_of(const std::string& printed)
{
    FatalView view;
    view.lastSpace = false;
    view.anywhere = true;
    return fatal_part(printed, view);
}

// The unit a printed stop names ("" when there is none).
inline std::string fatal_unit_of(const std::string& printed)
{
    size_t at = printed.find("at ");
    if (at == std::string::npos)
        return "";
    size_t end = printed.find(' ', at + 3);
    return printed.substr(at + 3, end - at - 3);
}

// Runs body with fatal stops trapped; the stop's message alone, "" if none.
template <typename Body>
std::string trapped_fatal_message(Body body)
{
    std::string printed = trapped_fatal_text(body);
    return printed.empty() ? "" : fatal_message_of(printed);
}

}  // namespace support
