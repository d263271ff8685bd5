// escalator~ in the in-process host, and its second entry.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/host.hpp"
#include "utilities/support.hpp"

extern "C" void escal_tilde_setup();
extern "C" void escalator_tilde_setup();

using namespace testhost;
using utilities_test::bothLayouts;
using utilities_test::constant;

namespace {
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kLimit = 9223372036854775808.0f;  // 2^63: the 64-bit limit, in single precision

struct Case {
    float mode, in, out;
};

// The output for one input, with the mode given as a creation argument.
float quantised(float mode, float in) {
    const auto y = bothLayouts("escalator~", {mode}, {constant(in), constant(0.0f)}, 1);
    return y.at(0).at(0);
}
}  // namespace

TEST(Escalator, Shape) {
    Host host;
    Object o("escalator~");
    EXPECT_EQ(o.inlets(), 2);
    EXPECT_EQ(o.signalInlets(), 2);
    EXPECT_EQ(o.signalOutlets(), 1);
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"escalator~: whole numbers, step by step"});
}

TEST(Escalator, ModesRoundAsDocumented) {
    // mode arguments: 0 (the default, mode 1), 0.5 (mode 0), -1
    const Case cases[] = {
        {0, 2.0f, 2},      {0, 2.1f, 3},      {0, 2.9f, 3},       {0, -2.3f, -1},   {0, -2.0f, -2},
        {0.5f, 2.5f, 3},   {0.5f, 2.49f, 2},  {0.5f, -2.5f, -2},  {0.5f, -2.7f, -2}, {-1, 2.9f, 2},
        {-1, -2.9f, -2},   {-7, 2.9f, 2},     {5, 2.1f, 3},       {1, 0.25f, 1},    {0.5f, 0.0f, 0},
        {0, 16777215.5f, 16777216}, {0.5f, 8388607.5f, 8388608},
    };
    Host host;
    for (auto& c : cases) EXPECT_EQ(quantised(c.mode, c.in), c.out) << "argument " << c.mode << " input " << c.in;
}

// Values a 64-bit integer cannot hold are limited to it; NaN truncates to 0,
// and mode 1 raises it to 1 (its remainder is not 0).
TEST(Escalator, NonFiniteAndHugeInputsAreDefined) {
    const Case cases[] = {
        {-1, kNaN, 0},     {0.5f, kNaN, 0},    {1, kNaN, 1},      {-1, kInf, kLimit},  {1, kInf, kLimit},
        {0.5f, -kInf, -kLimit}, {1, 1e30f, kLimit}, {1, -1e30f, -kLimit}, {1, 4.0e18f, 4.0e18f},
        {-1, -9.2e18f, -9.2e18f},
    };
    Host host;
    for (auto& c : cases) EXPECT_EQ(quantised(c.mode, c.in), c.out) << "argument " << c.mode << " input " << c.in;
}

// The definition: truncation to a 64-bit integer and the remainder by fmod.
// The host runs DSP with subnormal floats read as zero.
float definition(float in, std::int64_t mode) {
    const double v = std::fpclassify(in) == FP_SUBNORMAL ? 0.0 : in;
    const auto t = quavelet::truncateTo<std::int64_t>(v);
    const double phi = std::fmod(v, 1.0);
    const bool up = mode == 0 ? phi >= 0.5 : (mode == 1 && phi != 0.0);
    return up ? static_cast<float>(static_cast<double>(t) + 1.0) : static_cast<float>(t);
}

// Every mode over floats of every exponent, both signs, NaN and the
// infinities, a block at a time and in both layouts, bit for bit.
TEST(Escalator, EqualsTheDefinitionForEveryKindOfFloat) {
    std::vector<float> in;
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 65521) in.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    for (float v : {kNaN, kInf, -kInf, 0.5f, -0.5f, 2.5f, -2.5f, 8388607.5f, -8388607.5f, 9.2233715e18f, 9.223373e18f})
        in.push_back(v);
    while (in.size() % 64) in.push_back(0.0f);
    Host host;
    for (float mode : {-1.0f, 0.5f, 1.0f}) {
        const auto y = bothLayouts("escalator~", {mode}, {in, {}}, static_cast<int>(in.size() / 64)).at(0);
        const std::int64_t m = mode == 0.5f ? 0 : static_cast<std::int64_t>(mode);
        for (size_t i = 0; i < in.size(); i++)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(y[i]), std::bit_cast<std::uint32_t>(definition(in[i], m)))
                << "mode " << m << " input " << in[i];
    }
}

TEST(Escalator, FloatAtTheLeftInletSetsTheMode) {
    Host host;
    Object o("escalator~");
    o.setInput(0, constant(2.5f, 64 * 4));
    EXPECT_EQ(o.run1(1), constant(3.0f));  // mode 1
    o.sendFloat(0.0f);                     // here 0 means mode 0
    EXPECT_EQ(o.run1(1), constant(3.0f));
    o.sendFloat(-7.0f);
    EXPECT_EQ(o.run1(1), constant(2.0f));
    o.sendFloat(kNaN);  // truncates and limits to the lowest mode
    EXPECT_EQ(o.run1(1), constant(2.0f));
    o.sendFloat(0.5f, 1);  // the right inlet takes a signal and plays no part
    o.setInput(0, constant(2.5f));
    EXPECT_EQ(o.run1(1), constant(2.0f));
}

// The loader does not call the second entry. A host that calls it after the
// library has loaded (once or again) gets the class the loader registered:
// no second class of the same name, nothing left unreachable.
TEST(Escalator, SecondEntryAfterLoadKeepsTheOneClass) {
    loadLibrary();
    loadSetup("escal~", escal_tilde_setup);  // once per process (the sweep may have called it)
    const size_t before = classes().size();
    escal_tilde_setup();
    escalator_tilde_setup();
    EXPECT_EQ(classes().size(), before);
    int registered = 0;
    for (auto& c : classes()) registered += c.name == "escalator~";
    EXPECT_EQ(registered, 1);
    Host host;
    Object o("escalator~", {-1.0f});
    o.setInput(0, constant(-2.9f));
    EXPECT_EQ(o.run1(1), constant(-2.0f));
}
