// Shared by the music tests: a scratch working directory, fatal stops caught
// in-process, and loudness of rendered samples.
#pragma once

#include "base/misc.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "fsys/mx_fsys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A fatal stop as an exception carrying the exact printed text.
using FatalStop = support::FatalStop;

using support::throwing_trap;

using support::fatal_unit_and_message;

// Runs the tests of a fixture in a fresh directory (restored afterwards), with
// an empty archive opened there so DATA/... names resolve to plain files in it.
class ScratchDir : public ::testing::Test {
protected:
    std::unique_ptr<support::TempDir> temp;
    std::string dir;
    std::string previous;

    void SetUp() override
    {
        temp = std::make_unique<support::TempDir>("orvane_music");
        dir = temp->path();
        previous = temp->previous();
        write_file("data.rs", "");   // an empty archive: every name is a plain file here
        resource_open();
        fatal_set_trap(throwing_trap);
    }

    void TearDown() override
    {
        fatal_set_trap(nullptr);
        resource_close();
        temp.reset();
    }

    void write_file(const std::string& name, const std::string& text) { support::put_file(name, text); }
};

inline double rms(const std::vector<short>& samples)
{
    double sum = 0;
    for (short s : samples)
        sum += (double)s * s;
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

inline bool all_zero(const std::vector<short>& samples)
{
    for (short s : samples)
        if (s)
            return false;
    return true;
}
