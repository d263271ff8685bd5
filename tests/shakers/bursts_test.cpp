// Settings inside the documented ranges that once burst into infinity or NaN
// within seconds: dense shakers whose resonators are retuned at every
// collision, and centres past half a low rate. Each now stays finite and
// below the resonators' limit however long it sounds; the exact tests of
// every shaker hold as before.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/testhost.hpp"
#include "shakers/engine.hpp"

using namespace testhost;

namespace {

struct Burst {
    std::string name;
    float sampleRate;
    std::vector<std::pair<std::string, float>> settings;  // "float" for the count
    std::string mode;                                     // metashake~'s instrument
    float seconds;
};

// Far above anything these settings sound while stable, far below a runaway:
// the resonators' limit times the largest output scale (100, metashake~'s
// cabasa) and the five bells' sum.
constexpr float kBound = kResonatorLimit * 1000.0f;

}  // namespace

TEST(ShakerBursts, InRangeSettingsStayFinite) {
    loadLibrary();
    const std::vector<Burst> bursts = {
        {"bamboo~", 44100, {{"float", 1000}, {"res_spread", 0.9f}, {"res_random", 0.3f}, {"res_freq", 3000}}, "", 10},
        {"bamboo~", 96000, {{"float", 3639}, {"res_spread", 0.137f}, {"res_random", 0.42f}}, "", 5},
        {"wuter~", 44100, {{"float", 9050}, {"res_freq", 946}, {"shake_dump", 0.856f}, {"shake_max", 1}}, "", 10},
        {"wuter~", 48000, {{"float", 1000}, {"res_freq", 6000}, {"shake_dump", 0.5f}}, "", 20},
        {"metashake~", 44100, {{"float", 1000}, {"res_spread", 0.9f}, {"res_random", 0.3f}, {"res_freq", 3000}}, "bamboo", 10},
        {"metashake~", 44100, {{"float", 107}, {"res_freq1", 17760}, {"res_random", 0.4f}}, "tambourine", 20},
        {"sleigh~", 689.0625f, {{"float", 500}}, "", 60},
        {"tamb~", 689.0625f, {{"float", 500}}, "", 60},
    };
    for (const auto& b : bursts) {
        SCOPED_TRACE(b.name + " at " + std::to_string(b.sampleRate) + " Hz " + b.mode);
        Host host(b.sampleRate, 64);
        Object o(b.name);
        if (!b.mode.empty()) o.send(b.mode);
        for (const auto& [selector, value] : b.settings) {
            if (selector == "float") o.sendFloat(value);
            else o.send(selector, {value});
        }
        const int blocks = static_cast<int>(b.seconds * b.sampleRate / 64);
        const int shakeEvery = std::max(1, static_cast<int>(0.1f * b.sampleRate / 64));
        long faults = 0;
        float peak = 0;
        for (int k = 0; k < blocks; k++) {
            if (k % shakeEvery == 0) o.send("shake_max", {(k / shakeEvery) % 2 ? 0.9f : 1.0f});
            for (const auto& channel : o.run(1))
                for (float s : channel) {
                    if (!std::isfinite(s) || std::fabs(s) > kBound) faults++;
                    else peak = std::max(peak, std::fabs(s));
                }
        }
        EXPECT_EQ(faults, 0) << "peak " << peak;
        host.clearConsole();
    }
}
