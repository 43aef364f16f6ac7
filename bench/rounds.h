// Times of two rivals taken round by round in one row: the medians of each
// and of the first's time over the second's, as the row's counters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rounds {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Pair {
    std::vector<double> first, second, ratios;

    void add(double a, double b)
    {
        first.push_back(a);
        second.push_back(b);
        ratios.push_back(a / b);
    }

    // Counters NAME_UNIT for each (seconds times scale) and A_over_B.
    void report(benchmark::State& state, const std::string& a, const std::string& b, double scale,
                const std::string& unit) const
    {
        state.counters[a + "_" + unit] = median(first) * scale;
        state.counters[b + "_" + unit] = median(second) * scale;
        state.counters[a + "_over_" + b] = median(ratios);
    }
};

}  // namespace rounds
