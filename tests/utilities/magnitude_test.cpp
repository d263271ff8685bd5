// absmax~ and absmin~ in the in-process host.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "utilities/support.hpp"

using namespace testhost;
using utilities_test::bothLayouts;
using utilities_test::constant;

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct NumberCase {
    const char* cls;
    float value, in, out;
};
}  // namespace

TEST(Magnitude, Shape) {
    Host host;
    for (const char* cls : {"absmax~", "absmin~"}) {
        // A nonzero argument selects number mode, where the right inlet no longer takes a signal.
        Object number(cls, {0.5f});
        EXPECT_EQ(number.inlets(), 2);
        EXPECT_EQ(number.signalInlets(), 1);
        EXPECT_EQ(number.signalOutlets(), 1);
        Object signal(cls);
        EXPECT_EQ(signal.inlets(), 2);
        EXPECT_EQ(signal.signalInlets(), 2);
    }
    // only absmin~ posts a credit
    EXPECT_EQ(host.console().size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (auto& l : host.consoleText()) EXPECT_EQ(l.rfind("absmin~: ", 0), 0u) << l;
}

// The number counts by its magnitude: -0.5 against an input of -0.2 gives 0.5 from absmax~. On a
// tie the input passes with its own sign, so -0.5 against 0.5 stays -0.5. A NaN input loses to the
// number in both classes.
TEST(Magnitude, NumberModeKeepsTheInputOnTiesAndOutputsTheMagnitude) {
    const NumberCase cases[] = {
        {"absmax~", 0.5f, -0.2f, 0.5f}, {"absmax~", 0.5f, -0.7f, -0.7f}, {"absmax~", 0.5f, 0.5f, 0.5f},
        {"absmax~", 0.5f, -0.5f, -0.5f}, {"absmax~", -0.5f, -0.2f, 0.5f}, {"absmax~", -0.5f, -0.5f, -0.5f},
        {"absmin~", 0.5f, -0.7f, 0.5f},  {"absmin~", 0.5f, -0.2f, -0.2f}, {"absmin~", 0.5f, -0.5f, -0.5f},
        {"absmin~", -0.5f, 0.9f, 0.5f},  {"absmax~", 0.5f, kNaN, 0.5f},    {"absmin~", 0.5f, kNaN, 0.5f},
    };
    Host host;
    for (auto& c : cases) {
        auto y = bothLayouts(c.cls, {c.value}, {constant(c.in, 128)}, 2);
        ASSERT_EQ(y.size(), 1u);
        for (float v : y[0]) EXPECT_EQ(v, c.out) << c.cls << " " << c.value << " " << c.in;
    }
}

// Magnitudes decide, but the winning sample is passed on with its sign. A tie goes to the left
// input, so 0.3 against -0.3 gives 0.3 in both classes, and a NaN on the left yields the right
// input.
TEST(Magnitude, SignalModeKeepsTheSignOfTheWinner) {
    struct Case {
        const char* cls;
        float a, b, out;
    } cases[] = {
        {"absmax~", 0.3f, -0.4f, -0.4f}, {"absmin~", 0.3f, -0.4f, 0.3f}, {"absmax~", 0.3f, -0.3f, 0.3f},
        {"absmin~", 0.3f, -0.3f, 0.3f},  {"absmax~", kNaN, -0.3f, -0.3f}, {"absmin~", kNaN, 0.2f, 0.2f},
    };
    Host host;
    for (auto& c : cases) {
        auto y = bothLayouts(c.cls, {}, {constant(c.a), constant(c.b)}, 1);
        ASSERT_EQ(y.size(), 1u);
        for (float v : y[0]) EXPECT_EQ(v, c.out) << c.cls << " " << c.a << " " << c.b;
    }
}

// Every sample of a sine pair against the definition, in both layouts and
// at block sizes that do and do not fill whole groups.
TEST(Magnitude, EverySampleAsDefined) {
    std::vector<float> a, b;
    for (int i = 0; i < 640; i++) {
        a.push_back(std::sin(0.07f * static_cast<float>(i)));
        b.push_back(0.8f * std::cos(0.045f * static_cast<float>(i)));
    }
    a[17] = kNaN;
    b[40] = kNaN;
    // All three sizes divide 640, so the run counts below consume the whole input: 640, 128 and 10
    // blocks.
    for (int block : {1, 5, 64}) {
        Host host(44100, block);
        const auto maxed = bothLayouts("absmax~", {}, {a, b}, 640 / block);
        const auto mined = bothLayouts("absmin~", {}, {a, b}, 640 / block);
        const auto fixed = bothLayouts("absmax~", {-0.6f}, {a}, 640 / block);
        for (size_t i = 0; i < 640; i++) {
            const float pa = std::fabs(a[i]), pb = std::fabs(b[i]);
            // A comparison with NaN is false, so the right sample is taken whichever side holds
            // the NaN. At 17 that is the ordinary b; at 40 it is the NaN itself, which equals
            // nothing under a float comparison, hence the comparison of bits.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(maxed[0][i]), std::bit_cast<std::uint32_t>(pb <= pa ? a[i] : b[i]));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(mined[0][i]), std::bit_cast<std::uint32_t>(pa <= pb ? a[i] : b[i]));
            // A float comparison is enough here: the NaN at 17 fails the test and gives 0.6, so no
            // NaN is expected.
            EXPECT_EQ(fixed[0][i], 0.6f <= pa ? a[i] : 0.6f);
        }
    }
}

TEST(Magnitude, ValueTakesEffectAtTheNextBlock) {
    Host host;
    Object o("absmax~", {0.1f});
    // Two blocks of input: the first beats 0.1 and passes as 0.2, the second loses to the new
    // value 0.9.
    o.setInput(0, constant(0.2f, 128));
    auto first = o.run1(1);
    o.send("value", {0.9f});
    auto second = o.run1(1);
    EXPECT_EQ(first, constant(0.2f));
    EXPECT_EQ(second, constant(0.9f));
    o.sendFloat(-0.05f);  // a float at the left inlet sets the value too
    EXPECT_EQ(o.run1(1), constant(0.05f));  // input used up: 0 against 0.05
    o.sendFloat(0.3f, 1);                  // and a float at the right inlet
    EXPECT_EQ(o.run1(1), constant(0.3f));
}

// An argument of 0 acts like none. Had the value 0.5 taken part, it would have won over both
// inputs; the result is -0.2, the larger of the two signals by magnitude.
TEST(Magnitude, ArgumentZeroStaysInSignalMode) {
    Host host;
    Object o("absmax~", {0.0f});
    o.send("value", {0.5f});
    o.setInput(0, constant(0.1f));
    o.setInput(1, constant(-0.2f));
    EXPECT_EQ(o.run1(1), constant(-0.2f));
}
