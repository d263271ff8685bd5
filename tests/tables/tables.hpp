// What the table tests share: reading a generator's output back as the
// table it sent.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/testhost.hpp"

namespace tables_test {

struct Sent {
    std::vector<float> positions;
    std::vector<float> values;
    bool wellFormed = true;  // every message a two-float list
};

inline Sent take(testhost::Object& o) {
    Sent s;
    for (auto& m : o.take(0)) {
        if (m.selector != "list" || m.args.size() != 2 || !std::holds_alternative<float>(m.args[0]) ||
            !std::holds_alternative<float>(m.args[1])) {
            s.wellFormed = false;
            continue;
        }
        s.positions.push_back(std::get<float>(m.args[0]));
        s.values.push_back(std::get<float>(m.args[1]));
    }
    return s;
}

// The values sent, after checking that positions run 0, 1, 2, ...
inline std::vector<float> values(testhost::Object& o) {
    Sent s = take(o);
    EXPECT_TRUE(s.wellFormed);
    for (size_t i = 0; i < s.positions.size(); i++)
        if (s.positions[i] != static_cast<float>(i)) {
            ADD_FAILURE() << "position " << s.positions[i] << " at entry " << i;
            break;
        }
    return s.values;
}

inline std::vector<testhost::Atom> atoms(const std::vector<float>& v) { return {v.begin(), v.end()}; }

// Divides by the largest magnitude, the way the generators normalise.
inline std::vector<float> normalised(std::vector<float> t) {
    float m = 0;
    for (float v : t) m = std::fabs(v) > m ? std::fabs(v) : m;
    if (m != 0)
        for (float& v : t) v = v / m;
    return t;
}

}  // namespace tables_test
