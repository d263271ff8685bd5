// Writes the body-response tables that mandolin~ and blotar~ pluck through:
// twelve impulse responses of a small plucked-instrument body, 720 samples
// (at 44.1 kHz) plus one closing 0 each, in 16-bit recording units of
// 1,000,000 / 32768.
//
// Usage: bodytables <output.cpp>
//
// The physical picture. A short, sharp tap on the bridge of a small body (a
// bowl or flat-backed box of about mandolin size) sets its resonances ringing:
// the air mode of the cavity breathing through the sound hole (about 140 Hz),
// the first top-plate modes coupled to it (about 230 and 390 Hz), and a few
// dozen plate and back modes up to about 6 kHz, each a damped sinusoid. The
// low ones are monopoles that push air the same way all round; the higher a
// mode, the more nodal lines cross its plate and the more lobes of alternating
// sign its radiation has, and the faster wood and air damp it. The tap itself
// excites the high modes strongly with start phases near a cosine, so each
// response opens with a bright click that is gone within a millisecond or two,
// leaving the body's lower ring.
//
// Twelve microphones stand around the instrument on a circle, every 30
// degrees, at distances between 5 and 30 cm. Each hears every mode through that
// mode's radiation lobes at its angle (weight and sign), falling off with
// distance, a little darker or brighter with its height over the top, and
// delayed by the travel time of sound. The recording is gated over its last 2
// milliseconds, so every response dies to 0 within its 720 samples.
//
// Everything is computed with additions, multiplications and divisions of
// doubles only (the sine, cosine and exponential are our own series below),
// and the mode data come from a fixed-seed generator of our own, so the output
// is the same byte for byte on every machine and compiler.
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kResponses = 12;
constexpr int kLength = 720;  // samples per response, before the closing 0
constexpr int kModes = 36;
constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kUnit = 1000000.0 / 32768.0;  // one step of a 16-bit recording

// splitmix64: a fixed sequence of 64-bit values, whatever the C library.
struct Sequence {
    std::uint64_t state = 0x5eed0b0d7ab1e5ull;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // uniform in [lo, hi)
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
    }
};

// sin and cos by range reduction to [-pi/4, pi/4] and Taylor series.
void sinCos(double x, double& s, double& c) {
    const double quarter = kPi / 2;
    double k = x / quarter;
    long q = static_cast<long>(k >= 0 ? k + 0.5 : k - 0.5);
    const double r = x - static_cast<double>(q) * quarter;
    const double r2 = r * r;
    double ts = r, tc = 1.0, term_s = r, term_c = 1.0;
    for (int n = 1; n < 12; n++) {
        term_s = -term_s * r2 / static_cast<double>((2 * n) * (2 * n + 1));
        term_c = -term_c * r2 / static_cast<double>((2 * n - 1) * (2 * n));
        ts += term_s;
        tc += term_c;
    }
    switch (((q % 4) + 4) % 4) {
        case 0: s = ts, c = tc; break;
        case 1: s = tc, c = -ts; break;
        case 2: s = -ts, c = -tc; break;
        default: s = -tc, c = ts; break;
    }
}

// e^-x for x >= 0: halve until small, series, square back.
double expNeg(double x) {
    int halvings = 0;
    while (x > 0.125) x *= 0.5, halvings++;
    double sum = 1.0, term = 1.0;
    for (int n = 1; n < 14; n++) {
        term = -term * x / static_cast<double>(n);
        sum += term;
    }
    while (halvings--) sum *= sum;
    return sum;
}

// Natural logarithm of x > 0: scale into [0.75, 1.5] by twos, then the
// series of atanh.
double ln(double x) {
    int twos = 0;
    while (x > 1.5) x *= 0.5, twos++;
    while (x < 0.75) x *= 2.0, twos--;
    const double y = (x - 1) / (x + 1), y2 = y * y;
    double sum = 0, term = y;
    for (int n = 0; n < 30; n++) sum += term / (2 * n + 1), term *= y2;
    return 2 * sum + static_cast<double>(twos) * 0.69314718055994530942;
}

// x^e for x > 0.
double power(double x, double e) {
    const double l = e * ln(x);
    return l >= 0 ? 1.0 / expNeg(l) : expNeg(-l);
}

struct Mode {
    double freq;   // Hz
    double decay;  // time constant, seconds
    double amp;
    double phase;  // start phase; near pi/2 (a cosine) for the tap's click
    int lobes;     // angular order of the radiation pattern around the body
    double lobeTurn;
    int rings;     // its order over the height above the top
    double ringTurn;
};

struct Mic {
    double angle;      // radians around the body
    double elevation;  // radians above the plane of the top
    double distance;   // metres
    double tilt;       // spectral tilt: closer to the top or to the rim
};

std::vector<Mode> makeModes(Sequence& seq) {
    std::vector<Mode> modes;
    // the air mode and the two top-plate modes it couples to
    const double low[3][3] = {{140.0, 0.0060, 0.45}, {232.0, 0.0050, 0.4}, {389.0, 0.0045, 0.35}};
    for (auto& m : low) modes.push_back({m[0], m[1], m[2], seq.uniform(0.0, 0.6), 0, 0.0, 0, 0.0});
    // plate and back modes, spread out roughly evenly on a log scale up to 6 kHz
    const int rest = kModes - 3;
    for (int j = 0; j < rest; j++) {
        const double t = (static_cast<double>(j) + seq.uniform(0.15, 0.85)) / rest;
        const double f = 450.0 * power(6000.0 / 450.0, t);
        const double q = seq.uniform(6.0, 22.0);
        double decay = q / (kPi * f);
        if (decay > 0.004) decay = 0.004;
        if (decay < 0.0002) decay = 0.0002;
        const bool click = f > 2000.0;
        // the tap drives the highest modes hard: they make the click
        const double amp = seq.uniform(0.35, 1.0) / (1.0 + f / 1500.0) * (click ? 3.5 : 1.0);
        const double phase = click ? kPi / 2 + seq.uniform(-0.5, 0.5) : seq.uniform(-kPi, kPi);
        const int lobes = 1 + static_cast<int>(t * 6.0 + seq.uniform(0.0, 1.0));
        const int rings = static_cast<int>(t * 4.0 + seq.uniform(0.0, 1.0));
        modes.push_back({f, decay, amp, phase, lobes, seq.uniform(0.0, 2 * kPi), rings, seq.uniform(0.0, 2 * kPi)});
    }
    return modes;
}

std::vector<Mic> makeMics(Sequence& seq) {
    std::vector<Mic> mics;
    for (int k = 0; k < kResponses; k++) {
        const double angle = -kPi + (static_cast<double>(k) + 0.5) * (2 * kPi / kResponses);
        mics.push_back({angle, seq.uniform(-1.0, 1.0), seq.uniform(0.05, 0.30), seq.uniform(-0.45, 0.45)});
    }
    return mics;
}

// The count nearest to v whose value in recording units is exactly a single
// float (at most 1073 significant steps times a power of two), so that every
// stored float is a whole multiple of the unit.
std::int16_t exactCount(double v) {
    long k = static_cast<long>(v >= 0 ? v + 0.5 : v - 0.5);
    if (k > 32767) k = 32767;
    if (k < -32767) k = -32767;
    long scale = 1;
    while ((k < 0 ? -k : k) / scale > 1073) scale *= 2;
    if (scale > 1) {
        const long m = (k >= 0 ? k + scale / 2 : k - scale / 2) / scale;
        k = m * scale;
        if (k > 32767) k -= scale;
        if (k < -32767) k += scale;
    }
    return static_cast<std::int16_t>(k);
}

std::array<double, kLength> response(const std::vector<Mode>& modes, const Mic& mic) {
    std::array<double, kLength> out{};
    const double arrival = mic.distance / 343.0 * kRate;  // samples of travel
    for (const Mode& m : modes) {
        double ls, lc;
        sinCos(static_cast<double>(m.lobes) * mic.angle + m.lobeTurn, ls, lc);
        double rs, rc;
        sinCos(static_cast<double>(m.rings) * mic.elevation + m.ringTurn, rs, rc);
        const double lobe = m.lobes == 0 ? 1.0 : lc * (0.4 + 0.6 * rc);
        const double w = m.amp * lobe * power(m.freq / 1000.0, mic.tilt) * (0.05 / mic.distance);
        const double omega = 2 * kPi * m.freq / kRate;
        for (int n = 0; n < kLength; n++) {
            const double t = static_cast<double>(n) - arrival;
            if (t < 0) continue;
            double s, c;
            sinCos(omega * t + m.phase, s, c);
            out[n] += w * expNeg(t / (m.decay * kRate)) * s;
        }
    }
    // The microphone's low cut (first order, 40 Hz): radiated pressure has no
    // steady push, and the broad low modes would otherwise leave one.
    const double pole = expNeg(2 * kPi * 40.0 / kRate);
    double xm1 = 0, ym1 = 0;
    for (double& v : out) {
        const double y = pole * (ym1 + v - xm1);
        xm1 = v;
        v = ym1 = y;
    }
    // the gate over the last 2 ms: a half cosine from 1 down to 0 at the last sample
    const int fade = 88;
    for (int i = 0; i < fade; i++) {
        double s, c;
        sinCos(kPi * static_cast<double>(i) / (fade - 1), s, c);
        out[kLength - fade + i] *= 0.5 * (1.0 + c);
    }
    out[0] = 0;  // nothing has arrived yet at the first sample
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bodytables <output.cpp>\n");
        return 2;
    }
    Sequence seq;
    const auto modes = makeModes(seq);
    const auto mics = makeMics(seq);

    std::vector<std::int16_t> counts;
    for (const Mic& mic : mics) {
        const auto r = response(modes, mic);
        double peak = 0;
        for (double v : r) peak = v > peak ? v : (-v > peak ? -v : peak);
        for (double v : r) counts.push_back(exactCount(v * (30000.0 / peak)));
        counts.push_back(0);
    }

    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f,
                 "// Written by tools/bodytables.cpp; edit that program, not this file.\n"
                 "#include \"physical/body_tables.hpp\"\n\n"
                 "#include <cstdint>\n\n"
                 "namespace quavelet::body {\n\n"
                 "namespace {\n\n"
                 "// 16-bit recording values, %d responses of %d.\n"
                 "constexpr std::int16_t kCounts[kTableSize] = {",
                 kResponses, kLength + 1);
    for (size_t i = 0; i < counts.size(); i++) {
        if (i % (kLength + 1) == 0) std::fprintf(f, "\n    // response %zu", i / (kLength + 1));
        if (i % (kLength + 1) % 12 == 0) std::fprintf(f, "\n   ");
        std::fprintf(f, " %d,", counts[i]);
    }
    std::fprintf(f,
                 "\n};\n\n"
                 "constexpr std::array<float, kTableSize> inUnits() {\n"
                 "    std::array<float, kTableSize> t{};\n"
                 "    for (int i = 0; i < kTableSize; i++) t[i] = static_cast<float>(kCounts[i] * kUnit);\n"
                 "    return t;\n"
                 "}\n\n"
                 "}  // namespace\n\n"
                 "constinit const std::array<float, kTableSize> mand = inUnits();\n\n"
                 "}  // namespace quavelet::body\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
