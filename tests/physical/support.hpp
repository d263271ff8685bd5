// Helpers of the instrument tests: messages played into an object block by
// block, the pitch of a rendered note, and the floating-point mode the host
// runs DSP in, for reference models.
#pragma once


#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/testhost.hpp"

namespace physical_test {

// A message sent before the block of the given number: "bang", "float" or a
// method name with one float.
struct Event {
    int block;
    std::string selector;
    float value = 0;
};

inline void deliver(testhost::Object& o, const Event& e) {
    if (e.selector == "bang") o.bang();
    else if (e.selector == "float") o.sendFloat(e.value);
    else o.send(e.selector, {e.value});
}

// A new object of the class, given the events before their blocks, over
// `blocks` blocks. Creating an object draws no random numbers, so a caller
// may seed the random source before this.
inline std::vector<float> playObject(const std::string& className, const std::vector<Event>& events, int blocks) {
    testhost::Object o(className);
    std::vector<float> out;
    for (int b = 0; b < blocks; b++) {
        for (auto& e : events)
            if (e.block == b) deliver(o, e);
        auto y = o.run1(1);
        out.insert(out.end(), y.begin(), y.end());
    }
    return out;
}

// A recording of a rendered signal, compared exactly: the bits of every
// sample folded in turn (FNV-1a, 64 bits). Recorded once, it checks a class
// against values that come from outside the units it is built on.
inline std::uint64_t fingerprint(const std::vector<float>& signal) {
    std::uint64_t h = 14695981039346656037ull;
    for (float v : signal) {
        const auto bits = std::bit_cast<std::uint32_t>(v);
        for (int k = 0; k < 32; k += 8) {
            h ^= (bits >> k) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// The fingerprint of a signal as text (0x and 16 hex digits), to copy into
// the recording when a change alters the samples on purpose.
inline std::string fingerprintText(const std::vector<float>& signal) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(fingerprint(signal)));
    return hex;
}

// Flush-to-zero and denormals-are-zero while it lives, as the host runs
// perform routines: a reference model computed under it rounds the same.
class HostFloatMode {
public:
    HostFloatMode() : saved_(testhost::floatControl()) { testhost::setFloatControl(testhost::flushingDenormals(saved_)); }
    ~HostFloatMode() { testhost::setFloatControl(saved_); }
    HostFloatMode(const HostFloatMode&) = delete;
    HostFloatMode& operator=(const HostFloatMode&) = delete;

private:
    std::uint64_t saved_;
};

// Pitch: the strongest spectral peak, found on a 1 Hz grid of a
// Hann-windowed spectrum, then refined on a 0.01 Hz grid with a parabola
// through the three best points.
inline double goertzelPower(const std::vector<double>& x, double freq, double sr) {
    const double c = 2.0 * std::cos(2.0 * M_PI * freq / sr);
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

inline double strongestPeak(const std::vector<float>& signal, double sr, double lo = 50, double hi = 4000) {
    std::vector<double> x(signal.size());
    const double n = static_cast<double>(signal.size());
    for (size_t i = 0; i < signal.size(); i++)
        x[i] = signal[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / (n - 1)));
    double best = lo, bestPower = -1;
    for (double f = lo; f <= hi; f += 1.0) {
        const double p = goertzelPower(x, f, sr);
        if (p > bestPower) bestPower = p, best = f;
    }
    const double step = 0.01;
    std::vector<double> p;
    for (int k = -150; k <= 150; k++) p.push_back(goertzelPower(x, best + k * step, sr));
    size_t m = 1;
    for (size_t k = 1; k + 1 < p.size(); k++)
        if (p[k] > p[m]) m = k;
    const double a = p[m - 1], b = p[m], c = p[m + 1];
    const double shift = 0.5 * (a - c) / (a - 2 * b + c);
    return best + (static_cast<double>(m) - 150 + shift) * step;
}

inline double cents(double measured, double wanted) { return 1200.0 * std::log2(measured / wanted); }

}  // namespace physical_test
