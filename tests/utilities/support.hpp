// Shared by the signal-utility tests: running an object with separate and
// with shared input and output vectors, and comparing a class in the real
// host with the in-process host on the captured input.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/testhost.hpp"
#include "units/random.hpp"

namespace utilities_test {

using Signals = std::vector<std::vector<float>>;

// Equal sample for sample, bit for bit (so NaN equals NaN).
inline bool sameBits(const Signals& a, const Signals& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); k++)
        if (a[k].size() != b[k].size() || std::memcmp(a[k].data(), b[k].data(), a[k].size() * sizeof(float)))
            return false;
    return true;
}

// Runs a fresh object of `cls` twice over `blocks` blocks, with the given
// input per signal inlet, once with separate vectors and once with each
// outlet sharing the vector of the inlet of its number; both runs start from
// the same random source. Expects both to give the same output and returns it.
inline Signals bothLayouts(const std::string& cls, const std::vector<testhost::Atom>& args, const Signals& inputs,
                           int blocks, const std::function<void(testhost::Object&)>& setup = {}) {
    Signals result[2];
    for (bool shared : {false, true}) {
        testhost::Object o(cls, args);
        if (!o) {
            ADD_FAILURE() << cls << " does not create";
            return {};
        }
        o.shareBuffers(shared);
        if (setup) setup(o);
        for (size_t k = 0; k < inputs.size(); k++) o.setInput(static_cast<int>(k), inputs[k]);
        Random_seed(7);
        result[shared] = o.run(blocks);
    }
    EXPECT_TRUE(sameBits(result[0], result[1])) << cls << ": shared vectors change the output";
    return result[0];
}

// One block (or more) of a constant value.
inline std::vector<float> constant(float v, int n = 64) { return std::vector<float>(n, v); }

}  // namespace utilities_test
