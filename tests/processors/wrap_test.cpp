#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "processors/wrap.hpp"

// Read positions come back inside the buffer: as repeated steps of the
// length would give, also from far out; never on the length itself; and -1
// when they are not finite.
TEST(WrapPosition, IntoTheBuffer) {
    const float L = 4410.0f;
    auto stepped = [&](float p) {
        while (p >= L) p -= L;
        while (p < 0) p += L;
        return p;
    };
    for (float p : {0.0f, 17.25f, 4409.75f, 4410.0f, 4410.5f, 9000.125f, -0.5f, -4410.0f, -20000.375f, 123456.7f,
                    -987654.3f})
        EXPECT_EQ(quavelet::wrapPosition(p, L), stepped(p)) << p;
    EXPECT_EQ(quavelet::wrapPosition(-1e-6f, 132300.0f), 0.0f);  // rounds onto the length
    const float far = quavelet::wrapPosition(1e30f, L);
    EXPECT_TRUE(far >= 0 && far < L);
    const double back = quavelet::wrapPosition(-1e300, 132300.0);
    EXPECT_TRUE(back >= 0 && back < 132300.0);
    EXPECT_EQ(quavelet::wrapPosition(std::numeric_limits<float>::quiet_NaN(), L), -1.0f);
    EXPECT_EQ(quavelet::wrapPosition(std::numeric_limits<double>::infinity(), 1280.0), -1.0);
    EXPECT_EQ(quavelet::wrapPosition(-std::numeric_limits<float>::infinity(), L), -1.0f);
}
