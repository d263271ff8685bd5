// The library's sine table: one period in 2048 points, starting one step
// after phase 0, entry i = 1e6 * sin(6.28318 * (i + 1) / 2048) rounded to
// float (6.28318 standing in for 2 pi, as the table always had it).
// Generated at compile time; players normalise it to a peak of 1.
#pragma once

#include <array>
#include <cstddef>

namespace quavelet {

inline constexpr std::size_t kSinewaveLength = 2048;

namespace detail {

// Sine for compile-time tables: reduced to -pi/2 .. pi/2, then a Taylor
// series run until its terms vanish, accurate to a few units in the last
// place of a double over the table's range.
constexpr double constexprSin(double x) {
    constexpr double pi = 3.14159265358979323846;
    while (x > pi) x -= 2.0 * pi;
    while (x < -pi) x += 2.0 * pi;
    if (x > pi / 2) x = pi - x;
    if (x < -pi / 2) x = -pi - x;
    const double xx = x * x;
    double term = x, sum = x;
    for (int k = 1; k < 30; k++) {
        term *= -xx / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

constexpr std::array<float, kSinewaveLength> makeSinewave() {
    std::array<float, kSinewaveLength> t{};
    for (std::size_t i = 0; i < kSinewaveLength; i++) {
        const double phase = 6.28318 * static_cast<double>(i + 1) / 2048.0;
        t[i] = static_cast<float>(1000000.0 * constexprSin(phase));
    }
    return t;
}

}  // namespace detail

inline constexpr std::array<float, kSinewaveLength> kSinewaveTable = detail::makeSinewave();

}  // namespace quavelet

// The table by its own name, as players take it: HeaderSnd_alloc(&p, sinewave, 2048, "looping").
inline constexpr const float* sinewave = quavelet::kSinewaveTable.data();
