// The library's double-precision sine, cosine, tangent, base-2 exponential,
// natural logarithm and power. The C library's own differ in their last bits
// from processor to processor (arm64's exp2, armv7's sin, cos, tan, log and
// pow are not amd64's), and a last bit of a coefficient is, often enough, a
// different float sample. These use only additions, multiplications and
// divisions of doubles, without contraction, and exact steps (frexp, ldexp,
// fmod, rounding to a whole number), so they give the same bits on every
// processor with IEEE doubles. They lie within about an ulp of the exact
// value for the arguments the library meets (angles up to 2^20, powers whose
// result is a double).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <limits>

namespace quavelet::math {

namespace detail {

constexpr double inverseFactorial(int n) {
    double f = 1;
    for (int k = 2; k <= n; k++) f *= k;
    return 1.0 / f;
}

// pi/2 in three parts of 33 bits, so that k * part is exact for k < 2^20.
constexpr double halfPi1 = 0x1.921fb544p+0;
constexpr double halfPi2 = 0x1.0b4611a6p-34;
constexpr double halfPi3 = 0x1.3198a2e037073p-69;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
constexpr double twoPi = 0x1.921fb54442d18p+2;
// ln 2 in two parts, the first of 32 bits: e * ln2Hi is exact for every exponent
constexpr double ln2Hi = 0x1.62e42ffp-1;
constexpr double ln2Lo = -0x1.718432a1b0e26p-35;
constexpr double ln2 = 0x1.62e42fefa39efp-1;
constexpr double inverseLn2 = 0x1.71547652b82fep+0;
constexpr double sqrtHalf = 0x1.6a09e667f3bcdp-1;

// sin r and cos r for |r| <= pi/4: Taylor series to r^17 and r^18, whose
// next terms lie below 1e-19.
inline double sinKernel(double r) {
    const double r2 = r * r;
    double p = inverseFactorial(17);
    p = p * r2 - inverseFactorial(15);
    p = p * r2 + inverseFactorial(13);
    p = p * r2 - inverseFactorial(11);
    p = p * r2 + inverseFactorial(9);
    p = p * r2 - inverseFactorial(7);
    p = p * r2 + inverseFactorial(5);
    p = p * r2 - inverseFactorial(3);
    return r + r * r2 * p;
}

// For a double or a vector of doubles (each lane the scalar arithmetic).
template <class Real>
inline Real cosKernel(Real r) {
    const Real r2 = r * r;
    Real p = r2 * -inverseFactorial(18);
    p = p + inverseFactorial(16);
    p = p * r2 - inverseFactorial(14);
    p = p * r2 + inverseFactorial(12);
    p = p * r2 - inverseFactorial(10);
    p = p * r2 + inverseFactorial(8);
    p = p * r2 - inverseFactorial(6);
    p = p * r2 + inverseFactorial(4);
    return 1.0 + r2 * (p * r2 - 0.5);
}

// The whole number nearest v, ties to even, as nearbyint gives it in the
// rounding the host runs with (to nearest), signed zeros, NaN and the
// infinities alike; without the call, which costs more than the kernels.
// Below 2^52, adding 2^52 leaves a spacing of 1 and rounds; from 2^52 on
// every double is whole.
inline double nearestWhole(double v) {
    constexpr double spacingOne = 0x1p52;
    const double a = std::fabs(v);
    return a < spacingOne ? std::copysign((a + spacingOne) - spacingOne, v) : v;
}

// x = r + quadrant * pi/2 (modulo 2 pi), |r| <= about pi/4. Beyond 2^20 the
// angle is first taken modulo the double nearest 2 pi (exactly): a phase
// that far out has lost its meaning, but not its sameness.
inline double reduce(double x, int& quadrant) {
    if (!(std::fabs(x) <= 0x1p20)) x = std::fmod(x, twoPi);  // NaN and the infinities give NaN
    const double k = nearestWhole(x * twoOverPi);
    quadrant = std::isnan(k) ? 0 : static_cast<int>(static_cast<long long>(k) & 3);  // |k| < 2^20
    return ((x - k * halfPi1) - k * halfPi2) - k * halfPi3;
}

// ln m for sqrt(1/2) <= m < sqrt(2): 2 atanh s with s = (m - 1) / (m + 1),
// |s| <= 0.172, to s^21.
constexpr std::array<double, 11> logCoefficients = [] {
    std::array<double, 11> c{};
    for (int k = 0; k < 11; k++) c[static_cast<std::size_t>(k)] = 2.0 / (2 * k + 1);
    return c;
}();

inline double logKernel(double m) {
    const double s = (m - 1.0) / (m + 1.0);  // m - 1 is exact
    const double s2 = s * s;
    double p = logCoefficients[10];
    for (std::size_t k = 10; k-- > 0;) p = p * s2 + logCoefficients[k];
    return s * p;
}

// m in [sqrt(1/2), sqrt(2)) and e with x = m * 2^e, for finite x > 0
inline double split(double x, int& e) {
    double m = std::frexp(x, &e);
    if (m < sqrtHalf) {
        m *= 2.0;
        e--;
    }
    return m;
}

// 2^f for |f| <= 1/2: the series of e^(f ln 2) to the 14th power, whose next
// term lies below 1e-19.
constexpr std::array<double, 15> exp2Coefficients = [] {
    std::array<double, 15> c{};  // (ln 2)^k / k!
    c[0] = 1;
    for (std::size_t k = 1; k < c.size(); k++) c[k] = c[k - 1] * ln2 / static_cast<double>(k);
    return c;
}();

inline double exp2Kernel(double f) {
    double p = 0;
    for (std::size_t k = 14; k >= 1; k--) p = (p + exp2Coefficients[k]) * f;
    return 1.0 + p;
}

// The sine of r + q * pi/2 from the kernels of r: sin r, cos r, -sin r,
// -cos r for q = 0, 1, 2, 3. Both kernels are computed and the quadrant
// picked by bits (a quadrant changes at random from call to call, and a
// branch on it would be mispredicted half the time); negation is the sign
// bit, as the minus sign is.
inline double inQuadrant(double r, int q) {
    const auto s = std::bit_cast<std::uint64_t>(sinKernel(r));
    const auto c = std::bit_cast<std::uint64_t>(cosKernel(r));
    const std::uint64_t odd = 0u - static_cast<std::uint64_t>(q & 1);
    const std::uint64_t sign = static_cast<std::uint64_t>(q & 2) << 62;
    return std::bit_cast<double>(((c & odd) | (s & ~odd)) ^ sign);
}

}  // namespace detail

inline double sin(double x) {
    if (x == 0.0) return x;  // -0 keeps its sign
    int q;
    const double r = detail::reduce(x, q);
    return detail::inQuadrant(r, q);
}

inline double cos(double x) {
    int q;
    const double r = detail::reduce(x, q);
    return detail::inQuadrant(r, q + 1);
}

inline double tan(double x) {
    if (x == 0.0) return x;
    int q;
    const double r = detail::reduce(x, q);
    const double s = detail::sinKernel(r), c = detail::cosKernel(r);
    return (q & 1) ? -c / s : s / c;
}

inline double exp2(double x) {
    if (std::isnan(x)) return x;
    if (x >= 1024.0) return std::numeric_limits<double>::infinity();
    if (x < -1080.0) return 0.0;
    const double n = detail::nearestWhole(x);
    return std::ldexp(detail::exp2Kernel(x - n), static_cast<int>(n));  // x - n is exact
}

inline double log(double x) {
    if (!(x > 0.0)) return x == 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    if (std::isinf(x)) return x;
    int e;
    const double m = detail::split(x, e);
    const double de = e;
    return de * detail::ln2Hi + (detail::logKernel(m) + de * detail::ln2Lo);
}

// b^y as 2^(y log2 b): y * (exponent of b) is carried exactly, in whole and
// fractional parts, so that only the small remainder is rounded.
inline double pow(double b, double y) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (y == 0.0 || b == 1.0) return 1.0;
    if (std::isnan(b) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    if (b < 0.0) {
        if (detail::nearestWhole(y) != y) return std::numeric_limits<double>::quiet_NaN();
        const double r = pow(-b, y);
        return std::fmod(y, 2.0) != 0.0 ? -r : r;
    }
    if (b == 0.0) return y > 0.0 ? 0.0 : inf;
    if (std::isinf(b)) return y > 0.0 ? inf : 0.0;
    if (std::fabs(y) > 0x1p60) return (b > 1.0) == (y > 0.0) ? inf : 0.0;  // also y = +-inf
    int e;
    const double m = detail::split(b, e);
    // y = yHi + yLo with yHi of 26 bits: yHi * e and yLo * e are exact
    const double c = y * 134217729.0;
    const double yHi = c - (c - y), yLo = y - yHi;
    const double de = e;
    const double whole = detail::nearestWhole(yHi * de);
    const double rest = (yHi * de - whole) + yLo * de + y * (detail::logKernel(m) * detail::inverseLn2);
    if (whole + rest > 1100.0) return inf;
    if (whole + rest < -1200.0) return 0.0;
    return std::ldexp(exp2(rest), static_cast<int>(whole));
}

}  // namespace quavelet::math
