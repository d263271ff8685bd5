// terrain~ in the in-process host, over arrays of the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "utilities/support.hpp"

using namespace testhost;
using utilities_test::bothLayouts;
using utilities_test::constant;

namespace {
const std::vector<float> kTerrain{0, 1, 2, 3, 10, 11, 12, 13};  // size 4, two frames

// The first output sample for x and y, with the given creation arguments.
float readAt(std::vector<Atom> args, float x, float y) {
    const auto out = bothLayouts("terrain~", args, {constant(x), constant(y)}, 1);
    return out.at(0).at(0);
}
}  // namespace

TEST(Terrain, ShapeAndNoCredit) {
    Host host;
    Object o("terrain~", {std::string("t")});
    EXPECT_EQ(o.signalInlets(), 2);
    EXPECT_EQ(o.signalOutlets(), 1);
    EXPECT_TRUE(host.console().empty());  // not looked up before the dsp call
    EXPECT_FALSE(Object("terrain~").valid());  // the array name is required
}

TEST(Terrain, ColumnsAndFrames) {
    struct Case {
        float x, y, out;
    } cases[] = {
        {0.5f, 0, 2},     {0.5f, 1, 12},   {0.5f, 0.25f, 4.5f}, {0.99f, 0, 3}, {1, 0, 3},   {7, 1, 13},
        {-1, 0, 0},       {0.5f, -3, 2},   {0.5f, 3, 12},       {std::numeric_limits<float>::quiet_NaN(), 1, 10},
        {1e30f, 0.5f, 8}, {-1e30f, 0, 0},
    };
    Host host;
    host.makeArray("t", kTerrain);
    for (auto& c : cases) EXPECT_EQ(readAt({std::string("t"), 4.0f, 2.0f}, c.x, c.y), c.out) << c.x << " " << c.y;
}

// With more than two frames the frame is searched: a y on a frame's edge,
// the top one included, reads that frame itself (the terrain bends there,
// so reading across the wrong pair would show).
TEST(Terrain, FrameEdgesOfThreeFrames) {
    struct Case {
        float y, out;
    } cases[] = {{1, 5}, {0.5f, 12}, {0, 2}, {0.75f, 8.5f}, {0.25f, 7}, {2, 5}};
    Host host;
    host.makeArray("t", {0, 1, 2, 3, 10, 11, 12, 13, 5, 5, 5, 5});
    for (auto& c : cases) EXPECT_EQ(readAt({std::string("t"), 4.0f, 3.0f}, 0.5f, c.y), c.out) << c.y;
}

// The interpolation as written: the fraction's product in single precision,
// the other in double, the sum rounded once; the frame search in single,
// for y rising, falling, jumping, on the frames' edges, beyond 0 .. 1 and
// NaN (which keeps the frame of the sample before it in the block, the
// first frame at a block's start). Over a whole terrain and over one whose
// last frame lacks a column that is never read.
TEST(Terrain, InterpolatesAcrossFramesAsDefined) {
    for (int words : {15, 14}) {
        std::vector<float> table;
        for (int i = 0; i < words; i++) table.push_back(std::sin(static_cast<float>(i)) * 3.0f);
        std::vector<float> xs, ys;
        const float nan = std::numeric_limits<float>::quiet_NaN(), width = words == 15 ? 1.0f : 0.6f;
        for (int i = 0; i < 192; i++) {
            xs.push_back(static_cast<float>(i % 17) / 16.0f * width - (i % 23 == 0 ? 2.0f : 0.0f));
            const float rising = static_cast<float>(i) / 63.0f, falling = static_cast<float>(127 - i) / 63.0f;
            const float jumping = static_cast<float>((i * 7) % 9) / 8.0f + (i % 5 == 0 ? 0.3f : -0.2f);
            ys.push_back(i < 64 ? rising : i < 128 ? falling : (i % 11 == 3 || i == 128) ? nan : jumping);
        }
        Host host;
        host.makeArray("t", table);
        const auto y = bothLayouts("terrain~", {std::string("t"), 3.0f, 5.0f}, {xs, ys}, 3).at(0);
        const float step = 1.0f / 4.0f;
        long e = 0;
        for (size_t i = 0; i < xs.size(); i++) {
            long col = static_cast<long>(std::max(xs[i], 0.0f) * 3.0f);
            col = std::min(col, 2L);
            if (i % 64 == 0) e = 0;
            const float yc = std::isnan(ys[i]) ? ys[i] : std::clamp(ys[i], 0.0f, 1.0f);
            for (long k = 1; k < 5; k++)
                if (static_cast<float>(k) * step >= yc) {
                    e = k - 1;
                    break;
                }
            const float f = yc * 4.0f - static_cast<float>(e);
            const float a = table[e * 3 + col], b = table[(e + 1) * 3 + col];
            const auto expected = static_cast<float>(static_cast<double>(f * b) + static_cast<double>(a) * (1.0 - f));
            if (std::isnan(expected)) EXPECT_TRUE(std::isnan(y[i])) << words << " words, sample " << i;
            else EXPECT_EQ(y[i], expected) << words << " words, sample " << i;
        }
    }
}

TEST(Terrain, TooShortForTheLastFrameIsSilent) {
    Host host;
    host.makeArray("t", kTerrain);
    EXPECT_EQ(readAt({std::string("t"), 4.0f, 3.0f}, 0.5f, 0.5f), 0.0f);  // frame 2 would need 8..11
    // size beyond the array: silent however large, without overflow
    for (float size : {9.0f, 1e18f, 1e30f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(readAt({std::string("t"), size, 32.0f}, 0.5f, 0.5f), 0.0f) << size;
    // the rest of the block after the first sample whose column does not fit
    std::vector<float> xs(64, 0.0f);
    xs[10] = 0.9f;
    host.makeArray("u", {0, 1, 2, 3, 10, 11, 12});  // the last frame lacks column 3
    const auto y = bothLayouts("terrain~", {std::string("u"), 4.0f}, {xs, constant(1.0f)}, 1).at(0);
    for (int i = 0; i < 64; i++) EXPECT_EQ(y[i], i < 10 ? 10.0f : 0.0f) << i;
}

TEST(Terrain, SizeAndFramesAreLimited) {
    struct Case {
        const char* selector;
        float arg;
        float x, y, out;
    } cases[] = {
        {"frames", 40, 0, 1, 310}, {"frames", 1, 0, 1, 10}, {"frames", -1e30f, 0, 1, 10}, {"size", 0, 0.9f, 1, 1},
        {"size", -5, 0.9f, 1, 1},  {"size", 2.9f, 0.9f, 1, 3}, {"frames", 2.9f, 0, 1, 10},
    };
    Host host;
    std::vector<float> big;
    for (int i = 0; i < 32 * 10; i++) big.push_back(static_cast<float>(i));
    host.makeArray("t", big);
    for (auto& c : cases) {
        const auto y = bothLayouts("terrain~", {std::string("t"), 10.0f}, {constant(c.x), constant(c.y)}, 1,
                                   [&](Object& o) { o.send(c.selector, {c.arg}); });
        EXPECT_EQ(y.at(0).at(0), c.out) << c.selector << " " << c.arg;
    }
    // creation arguments: size 0 means 512, frames 0 means 2
    host.makeArray("t", std::vector<float>(1024, 1.0f));
    EXPECT_EQ(readAt({std::string("t"), 0.0f, 0.0f}, 0.5f, 0.5f), 1.0f);
    EXPECT_EQ(readAt({std::string("t"), 0.0f, 3.0f}, 0.5f, 0.5f), 0.0f);  // 3 frames of 512 do not fit
}

TEST(Terrain, MissingArrayReportsAndIsSilentUntilSet) {
    Host host;
    Object o("terrain~", {std::string("nowhere"), 4.0f});
    o.setInput(0, constant(0.5f, 64 * 3));
    EXPECT_EQ(o.run1(1), constant(0.0f));
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"terrain~: no buffer~ nowhere (error 0)"});
    EXPECT_TRUE(host.console()[0].error);
    host.clearConsole();
    o.send("set", {std::string("also-nowhere")});
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"terrain~: no buffer~ also-nowhere (error 0)"});
    host.makeArray("t", kTerrain);
    o.send("set", {std::string("t")});
    EXPECT_EQ(o.run1(1), constant(2.0f));
    EXPECT_EQ(host.console().size(), 1u);
}

// Arrays resized, deleted or defined again while DSP runs: the host rebuilds
// the chain, and the dsp method finds the array afresh; under the sanitizers
// a read through an old pointer would be reported.
TEST(Terrain, FollowsResizedAndDeletedArrays) {
    Host host;
    host.makeArray("t", kTerrain);
    Object o("terrain~", {std::string("t"), 4.0f});
    o.setInput(0, constant(0.5f, 64 * 8));
    EXPECT_EQ(o.run1(1), constant(2.0f));
    host.makeArray("t", {5, 6, 7, 8, 20, 21, 22, 23, 0, 0, 0, 0});  // resized: new samples
    EXPECT_EQ(o.run1(1), constant(7.0f));
    host.makeArray("t", {5, 6, 7});  // too short for the last frame
    EXPECT_EQ(o.run1(1), constant(0.0f));
    host.deleteArray("t");
    EXPECT_EQ(o.run1(1), constant(0.0f));
    host.makeArray("t", kTerrain);  // back under the same name
    EXPECT_EQ(o.run1(1), constant(2.0f));
    // the rebuild after the deletion reports the array missing, once
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"terrain~: no buffer~ t (error 0)"});
}
