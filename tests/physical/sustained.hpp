// Checks shared by the tests of the sustained instruments (the blown and
// bowed ones: flute~, bowed~, bowedbar~, clarinet~, brass~), which all have a
// signal main inlet that takes one float control, five float inlets, one
// signal outlet, a reference model to compare with exactly, and no notes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/testhost.hpp"
#include "physical/support.hpp"
#include "units/random.hpp"

namespace physical_test {

// A reference model (constructed with the sample rate; send(selector, value)
// and block(out, n)) given the events before their blocks, from a random
// source seeded with `seed` after the model is made.
template <class Model>
std::vector<float> playModel(const std::vector<Event>& events, int blocks, float sr, int blockSize,
                             unsigned seed = 1) {
    Model m(sr);
    Random_seed(seed);
    std::vector<float> out;
    for (int b = 0; b < blocks; b++) {
        for (auto& e : events)
            if (e.block == b) m.send(e.selector, e.value);
        m.block(out, blockSize);
    }
    return out;
}

inline float peak(const std::vector<float>& y, size_t from = 0) {
    float m = 0;
    for (size_t i = from; i < y.size(); i++) m = std::max(m, std::fabs(y[i]));
    return m;
}

// One exact comparison: events played into a new object and into the model,
// at a sample rate and block size, from the same random seed.
struct ExactCase {
    const char* name;
    float sr;
    int blockSize, blocks;
    std::vector<Event> events;
};

template <class Model>
void expectExact(const std::string& className, const std::vector<ExactCase>& cases, float minPeak,
                 unsigned seed = 1) {
    for (auto& c : cases) {
        testhost::Host host(c.sr, c.blockSize);
        Random_seed(seed);
        const auto got = playObject(className, c.events, c.blocks);
        EXPECT_GT(peak(got), minPeak) << c.name;
        EXPECT_EQ(got, playModel<Model>(c.events, c.blocks, c.sr, c.blockSize, seed)) << c.name;
        EXPECT_EQ(host.liveBytes(), 0);
        EXPECT_TRUE(host.violations().empty());
    }
}

// A new object at 44.1 kHz given the events, whose DSP is restarted at
// 22.05 kHz before block 40, over `blocks` blocks; the model hears the
// restart as the event {40, "dsp", 22050}.
template <class Model>
void expectDspRestart(const std::string& className, std::vector<Event> events, int blocks, unsigned seed = 1) {
    testhost::Host host(44100, 64);
    testhost::Object o(className);
    Random_seed(seed);
    std::vector<float> got;
    for (int b = 0; b < blocks; b++) {
        if (b == 40) {
            host.setSampleRate(22050);
            o.startDsp();
        }
        for (auto& e : events)
            if (e.block == b) deliver(o, e);
        auto y = o.run1(1);
        got.insert(got.end(), y.begin(), y.end());
    }
    events.push_back({40, "dsp", 22050});
    EXPECT_EQ(got, playModel<Model>(events, blocks, 44100, 64, seed));
}

// A signal main inlet and five float inlets, one signal outlet, one line
// posted at creation, and every byte given back when freed.
inline void expectShape(const std::string& className, const std::string& creationMessage) {
    testhost::Host host;
    {
        testhost::Object o(className);
        ASSERT_TRUE(o.valid());
        EXPECT_EQ(o.inlets(), 6);
        EXPECT_TRUE(o.inletIsSignal(0));
        for (int i = 1; i < 6; i++) EXPECT_FALSE(o.inletIsSignal(i));
        EXPECT_EQ(o.signalOutlets(), 1);
        EXPECT_EQ(host.consoleText(), std::vector<std::string>{creationMessage});
    }
    EXPECT_EQ(host.liveBytes(), 0);
}

// Floats at inlets 2 to 6 act as the selectors they send, in order: the
// object fed through its inlets plays as the model given the messages.
template <class Model>
void expectInletsSend(const std::string& className, const std::vector<std::string>& selectors,
                      const std::vector<float>& values, int blocks, unsigned seed = 1) {
    testhost::Host host;
    std::vector<Event> events;
    testhost::Object o(className);
    Random_seed(seed);
    for (size_t i = 0; i < selectors.size(); i++) {
        o.sendFloat(values[i], static_cast<int>(i) + 1);
        events.push_back({0, selectors[i], values[i]});
    }
    const auto got = o.run1(blocks);  // before the model reseeds the source
    EXPECT_GT(peak(got), 0.001f);
    EXPECT_EQ(got, playModel<Model>(events, blocks, 44100, 64, seed));
}

// A NaN or infinite value at any control, after `start`, leaves the output
// finite again from the block at which an ordinary value (0.5) follows.
inline void expectRecovers(const std::string& className, const std::vector<Event>& start,
                           const std::vector<std::string>& selectors) {
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (auto& sel : selectors) {
        for (float bad : hostile) {
            testhost::Host host;
            auto events = start;
            events.push_back({20, sel, bad});
            events.push_back({40, sel, 0.5f});
            const auto y = playObject(className, events, 80);
            for (size_t i = 40 * 64; i < y.size(); i++) ASSERT_TRUE(std::isfinite(y[i])) << sel << " " << bad;
            EXPECT_TRUE(host.violations().empty());
        }
    }
}

}  // namespace physical_test
