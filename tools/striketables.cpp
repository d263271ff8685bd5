// Writes the strike tables of the modal percussion: marmstk1 (marimba~, and
// the same values as vibrastk1 for vibraphone~) and britestk (agogo~), in
// 16-bit recording units of 1,000,000 / 32768.
//
// Usage: striketables <output.cpp>
//
// The physical picture. Each table is a close recording of one blow: what a
// microphone hears right at the point of contact while stick and object
// touch and in the few milliseconds after, before the object's own long ring
// (which the voice's resonators supply) takes over.
//
// marmstk1: a stick with a small hard head on a rosewood bar, taken at
// 22,050 samples a second (marimba~ plays it at half speed at 44.1 kHz, that
// is in real time). The head stays on the bar for about 0.3 ms; the contact
// force rises and falls as the head is compressed and released (the Hertz
// law of contact: the half sine of the contact to the power 1.5). The force
// pushes the bar's surface under the stick, which answers with its local
// motion: the first few bending modes of a free bar (frequency ratios 1 :
// 2.76 : 5.40 : 8.93) and the high, quickly damped ring of the stick's cane
// shaft, all gone within some 10 ms in wood. The microphone hears the
// pressure, which follows the surface's acceleration, through a low cut. The
// take is cut after 223 samples (about 10 ms): the last 50 fade to a tenth,
// and the rest of the 256 is silence.
//
// britestk: a steel beater on a small cast bell, taken at 308,700 samples a
// second (agogo~ plays it seven times faster at 44.1 kHz: the 2048 samples
// last 6.6 ms). The hard beater touches for only 0.08 ms, so the blow is
// bright: it sets dozens of dense high partials of the bell's wall ringing
// (1.5 to 14 kHz), each damped within about a millisecond near the contact
// point as its energy spreads into the bell. Under the blow the wall is also
// pushed in and springs back slowly: a broad pressure swell that rises in
// 0.1 ms and relaxes over several milliseconds, still about 1.2 % of the peak
// when the take ends. The recorder closes the take by holding its final value
// one more sample, so the last two samples are equal.
//
// Everything is computed with additions, multiplications and divisions of
// doubles only (sine and exponential are series below), and the partials come
// from a fixed-seed generator of our own, so the output is the same byte for
// byte on every machine and compiler.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// xorshift64*: a fixed sequence of 64-bit values, whatever the C library.
struct Draws {
    std::uint64_t s = 0x51c4e7ab1e0dd5ull;
    double between(double lo, double hi) {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        const std::uint64_t r = s * 0x2545f4914f6cdd1dull;
        return lo + (hi - lo) * static_cast<double>(r >> 11) / 9007199254740992.0;
    }
};

// sin x for |x| <= 2 pi, folded onto [-pi/2, pi/2] first.
double sine(double x) {
    if (x > kPi) x -= 2 * kPi;
    if (x < -kPi) x += 2 * kPi;
    if (x > kPi / 2) x = kPi - x;
    if (x < -kPi / 2) x = -kPi - x;
    double term = x, sum = x;
    for (int k = 1; k < 14; k++) {
        term *= -x * x / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

// e^x for x <= 0: the series of e^(x / 2^m), then squared m times.
double expo(double x) {
    int m = 0;
    for (; x < -0.25; m++) x *= 0.5;
    double term = 1, sum = 1;
    for (int k = 1; k < 16; k++) {
        term *= x / static_cast<double>(k);
        sum += term;
    }
    for (; m > 0; m--) sum *= sum;
    return sum;
}

// Contact force of a blow lasting `samples`: a half sine to the power 1.5.
std::vector<double> contactForce(int samples) {
    std::vector<double> f;
    for (int n = 0; n < samples; n++) {
        const double s = sine(kPi * (n + 0.5) / samples);
        double root = s;  // sqrt(s) by Newton steps
        for (int k = 0; k < 30; k++) root = 0.5 * (root + s / root);
        f.push_back(s * root);
    }
    return f;
}

// A damped partial: amplitude, cycles per sample, decay time in samples, phase.
struct Partial {
    double amp, cycles, decay, phase;
};

// The force pushed through the partials (and straight through with weight
// `direct`), over `length` samples.
std::vector<double> respond(const std::vector<double>& force, const std::vector<Partial>& partials, double direct,
                            int length) {
    std::vector<double> h(static_cast<size_t>(length), 0.0);
    h[0] = direct;
    for (const Partial& p : partials)
        for (int n = 0; n < length; n++) {
            const double turns = p.cycles * n;
            const double angle = 2 * kPi * (turns - static_cast<double>(static_cast<long>(turns))) + p.phase;
            h[n] += p.amp * expo(-n / p.decay) * sine(angle);
        }
    std::vector<double> out(static_cast<size_t>(length), 0.0);
    for (int n = 0; n < length; n++)
        for (size_t k = 0; k < force.size() && k <= static_cast<size_t>(n); k++) out[n] += force[k] * h[n - k];
    return out;
}

double peakOf(const std::vector<double>& x) {
    double p = 0;
    for (double v : x) p = v > p ? v : (-v > p ? -v : p);
    return p;
}

// The 16-bit count nearest v whose value in recording units is exactly a
// float: 15625 / 512 per count, so at most 1073 significant counts times a
// power of two. `keepSign`: a count that rounds to 0 becomes +-1.
long toCount(double v, bool keepSign) {
    long k = static_cast<long>(v < 0 ? v - 0.5 : v + 0.5);
    long step = 1;
    while ((k < 0 ? -k : k) > 1073 * step) step *= 2;
    if (step > 1) k = (k < 0 ? k - step / 2 : k + step / 2) / step * step;
    if (k > 32767) k -= step;
    if (k < -32767) k += step;
    if (k == 0 && keepSign) k = v < 0 ? -1 : 1;
    return k;
}

// The free-bar modes under the mallet and the shaft's ring, at 22,050 Hz.
std::vector<long> marimbaStrike() {
    constexpr int kLength = 256, kSounding = 223, kFade = 50;
    constexpr double kRate = 22050;
    const double barRatios[4] = {1.0, 2.76, 5.40, 8.93};
    std::vector<Partial> partials;
    for (int k = 0; k < 4; k++)
        partials.push_back({0.3 / (k + 1), 620.0 * barRatios[k] / kRate, 0.0025 * kRate / (1 + 0.6 * k), 0.0});
    partials.push_back({0.35, 3900.0 / kRate, 0.0012 * kRate, 0.3});  // the cane shaft
    const auto motion = respond(contactForce(7), partials, 0.25, kLength);
    // the microphone hears the pressure, which follows the surface's
    // acceleration: the change of its motion from sample to sample
    std::vector<double> x(kLength);
    for (int n = 0; n < kLength; n++) x[n] = motion[n] - (n > 0 ? motion[n - 1] : 0.0);
    const double scale = 30000.0 / peakOf(x);
    std::vector<long> counts;
    for (int n = 0; n < kLength; n++) {
        double v = x[n] * scale;
        const int intoFade = n - (kSounding - kFade);
        if (intoFade >= 0) v *= 0.55 + 0.45 * sine(kPi / 2 + kPi * intoFade / kFade);  // 1 down to 0.1
        counts.push_back(n < kSounding ? toCount(v, true) : 0);
    }
    return counts;
}

// Dense damped partials of the bell wall and its slow swell, at 308,700 Hz.
std::vector<long> bellStrike() {
    constexpr int kLength = 2048;
    constexpr double kRate = 308700;
    Draws draws;
    std::vector<Partial> partials;
    for (int k = 0; k < 40; k++) {
        // spread evenly on a log scale from 1.5 to 14 kHz: 1.5 kHz * (14 / 1.5)^t
        const double t = (k + draws.between(0.1, 0.9)) / 40.0;
        const double f = 1500.0 / expo(-2.2335922215 * t);
        const double amp = draws.between(0.4, 1.0) * (f < 4000 ? 0.6 : 1.0);
        const double decay = draws.between(0.4, 1.1) * 0.001 * kRate / (1 + f / 8000.0);
        partials.push_back({amp, f / kRate, decay, draws.between(-kPi, kPi)});
    }
    const auto ring = respond(contactForce(25), partials, 3.0, kLength);
    std::vector<double> swell(kLength);
    for (int n = 0; n < kLength; n++) swell[n] = (1 - expo(-n / 31.0)) * expo(-n / 1500.0);
    // the swell's weight: its end 1.2 % of the whole take's peak
    double weight = 0.012 * peakOf(ring) / swell[kLength - 1];
    std::vector<double> x(kLength);
    for (int pass = 0; pass < 4; pass++) {
        for (int n = 0; n < kLength; n++) x[n] = ring[n] + weight * swell[n];
        weight *= 0.012 * peakOf(x) / x[kLength - 1];
    }
    const double scale = 30000.0 / peakOf(x);
    std::vector<long> counts;
    for (int n = 0; n < kLength; n++) counts.push_back(toCount(x[n] * scale, true));
    counts[kLength - 1] = counts[kLength - 2];
    return counts;
}

void writeTable(FILE* f, const char* name, const std::vector<long>& counts) {
    std::fprintf(f, "constexpr std::int16_t %s[%zu] = {", name, counts.size());
    for (size_t i = 0; i < counts.size(); i++) std::fprintf(f, "%s %ld,", i % 12 ? "" : "\n   ", counts[i]);
    std::fprintf(f, "\n};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: striketables <output.cpp>\n");
        return 2;
    }
    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f,
                 "// Written by tools/striketables.cpp; edit that program, not this file.\n"
                 "#include \"modal/strike_tables.hpp\"\n\n"
                 "#include <cstdint>\n\n"
                 "namespace quavelet::strike {\n\n"
                 "namespace {\n\n");
    writeTable(f, "kMarimbaCounts", marimbaStrike());
    writeTable(f, "kBellCounts", bellStrike());
    std::fprintf(f,
                 "template <std::size_t N>\n"
                 "constexpr std::array<float, N> inUnits(const std::int16_t (&counts)[N]) {\n"
                 "    std::array<float, N> t{};\n"
                 "    for (std::size_t i = 0; i < N; i++) t[i] = static_cast<float>(counts[i] * kUnit);\n"
                 "    return t;\n"
                 "}\n\n"
                 "}  // namespace\n\n"
                 "constinit const std::array<float, kMarimbaLength> marmstk1 = inUnits(kMarimbaCounts);\n"
                 "constinit const std::array<float, kBellLength> britestk = inUnits(kBellCounts);\n\n"
                 "}  // namespace quavelet::strike\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
