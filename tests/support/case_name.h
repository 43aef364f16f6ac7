// Names of parameterised cases: letters and digits of a text kept,
// everything else '_' (what test names may hold).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace support {

inline std::string test_name(const char* text)
{
    std::string name;
    for (const char* p = text; *p; p++)
        name += isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

// What a case record prints in gtest's listing and failure messages (its
// PrintTo calls this): the case's own text, never a dump of its bytes.
inline void print_case(const char* text, std::ostream* os)
{
    *os << text;
}

// The case's name from its `what` text.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info)
{
    return test_name(info.param.what);
}

}  // namespace support
