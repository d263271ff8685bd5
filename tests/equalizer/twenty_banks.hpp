// Twenty banks of gQ~ set by number, and frequencies to ask their response
// at: frequencies whose text, read as a double (as pd64 reads a message),
// gives another float angle than the float it stands for.
#pragma once

#include <cmath>
#include <vector>

#include "host/testhost.hpp"

namespace equalizer_test {

inline std::vector<testhost::Message> twentyBanks() {
    std::vector<testhost::Message> settings;
    for (int k = 0; k < 20; k++)
        settings.push_back({"updatebank",
                            {float(k), 37.3f * std::pow(1.37f, float(k)), 0.31f + 0.013f * k, k % 3 ? 1.7f : 0.45f}});
    return settings;
}

inline const std::vector<float> responseFrequencies = {163.897125f, 1234.5678f, 10119.1729f, 17406.7031f, 19668.3652f};

}  // namespace equalizer_test
