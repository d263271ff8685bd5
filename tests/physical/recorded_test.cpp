#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/testhost.hpp"
#include "physical/support.hpp"
#include "units/random.hpp"

using namespace testhost;
using physical_test::Event;

// Each instrument played once at ordinary settings, its samples recorded
// when its exact tests against the description passed, and compared bit
// for bit since. The exact tests build their references on the same delay
// lines, filters and noise as the instruments, so a fault in one of those
// units passes them; the recording catches it.
namespace {

struct Recording {
    const char* className;
    std::vector<Event> events;
    int blocks;
    std::uint64_t fingerprint;
    float sampleRate = 44100;
};

}  // namespace

TEST(PhysicalRecorded, SamplesAsRecorded) {
    const Recording recordings[] = {
        {"plucked~", {{0, "freq", 220}, {0, "bang"}, {40, "freq", 330}, {40, "float", 0.6f}, {40, "bang"}},
         80, 0x4bca5cf3ac7a7082},
        // a string whose delay has a fraction below 0.1: the allpass takes
        // one sample more and a fraction above 1
        {"plucked~", {{0, "freq", 219.9f}, {0, "bang"}}, 60, 0x0bf1b89397013fff},
        {"mandolin~",
         {{0, "stringDamping", 0.99f}, {0, "bodySize", 1}, {0, "freq", 294}, {0, "bang"}, {50, "pluckPos", 0.2f},
          {50, "detuning", 0.99f}, {50, "bang"}},
         100, 0x83e2fbb47c4f0eab},
        {"flute~", {{0, "freq", 523}, {0, "vf", 5}, {0, "va", 0.05f}, {60, "jd", 0.4f}}, 150, 0x00bfe0b5a8b25313},
        {"blotar~",
         {{0, "bp", 0.6f}, {0, "jr", 0.3f}, {0, "er", 0.5f}, {0, "jd", 300}, {0, "vf", 5}, {0, "va", 0.1f},
          {0, "ng", 0.1f}, {0, "bodySize", 1}, {0, "freq", 262}, {0, "bang"}, {80, "filterRatio", 0.5f}},
         150, 0xc8deb830c229ef79},
        {"bowed~", {{0, "freq", 196}, {0, "float", 3}, {60, "bpos", 0.3f}, {90, "va", 0.02f}}, 150, 0x74697195ff1d9dd7},
        {"bowedbar~", {{0, "freq", 441}, {100, "bpos", 0.3f}}, 200, 0xf2493763fff06b2c},
        {"clarinet~", {{0, "maxPressure", 0.7f}, {0, "float", -0.3f}, {0, "freq", 220}, {0, "vibrGain", 0.1f}},
         150, 0x7bfaa46df9182660},
        {"brass~", {{0, "maxPressure", 0.8f}, {0, "float", 2}, {0, "freq", 220}, {80, "slideTargetMult", 0.6f}},
         150, 0xbe584896d7d3523a},
        // below 22050 Hz the lips are tuned as at 22050 Hz
        {"brass~", {{0, "maxPressure", 0.8f}, {0, "float", 2}, {0, "freq", 220}}, 100, 0x9abb1b876633ebaf, 16000},
    };
    for (const auto& r : recordings) {
        Host host(r.sampleRate);
        Random_seed(1);
        const auto y = physical_test::playObject(r.className, r.events, r.blocks);
        float peak = 0;
        for (float v : y) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.01f) << r.className;
        EXPECT_EQ(physical_test::fingerprint(y), r.fingerprint)
            << r.className << " plays " << physical_test::fingerprintText(y);
    }
}
