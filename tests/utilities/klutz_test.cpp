// klutz~ in the in-process host.
#include <gtest/gtest.h>

#include <algorithm>

#include "utilities/support.hpp"

using namespace testhost;
using utilities_test::bothLayouts;

TEST(Klutz, ReversesEveryBlockWithSeparateOrSharedVectors) {
    // Block 1 must come out unchanged, and the odd size 7 has a middle sample that stays in place.
    for (int block : {64, 1, 2, 7}) {
        Host host(44100, block);
        std::vector<float> ramp;
        for (int i = 0; i < block * 3; i++) ramp.push_back(static_cast<float>(i));
        std::vector<float> expect;
        // Reversal stays within a block: at block 2 the ramp 0 1 2 3 4 5 becomes 1 0 3 2 5 4.
        for (int b = 0; b < 3; b++)
            for (int k = block - 1; k >= 0; k--) expect.push_back(static_cast<float>(b * block + k));
        EXPECT_EQ(bothLayouts("klutz~", {5.0f}, {ramp}, 3), utilities_test::Signals{expect}) << "block " << block;
        EXPECT_EQ(host.console().size(), 2u);  // a credit at each creation
    }
}

TEST(Klutz, FloatAtTheInletIsAConstantSignal) {
    Host host;
    Object o("klutz~");
    o.sendFloat(0.25f);
    // A constant block reads the same reversed.
    EXPECT_EQ(o.run1(1), std::vector<float>(64, 0.25f));
}
