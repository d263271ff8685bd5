// The DSP unit library's operations that are not per-sample: coefficient
// setters, delay-line allocation and delay setting, wave-table loading.
#include "units/units.hpp"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "frame/hostcalls.hpp"
#include "frame/math.hpp"
#include "frame/numbers.hpp"

using quavelet::truncateTo;
using quavelet::detail::wrapIndex;
using quavelet::detail::wrapPosition;
using std::int64_t;

// ======================================================== random source

constinit RandomState quavelet::detail::randomState = quavelet::detail::seededRandomState(1);

// ======================================================== basic filters

namespace {
// Peak gain `gain` for a one-pole at `pole`, in double.
float onePoleScaledGain(float gain, float pole) {
    // Either branch multiplies by 1 - |pole|, which cancels the peak a one-pole reaches at the
    // bottom of the spectrum for a positive pole and at the top for a negative one. Gain 1 gives
    // 0.1 for a pole of 0.9 and also for -0.9.
    const double g = static_cast<double>(gain), a = static_cast<double>(pole);
    return static_cast<float>(pole > 0.0f ? g * (1.0 - a) : g * (1.0 + a));
}
float oneZeroScaledGain(float gain, float zero) {
    // The divisor is 1 + |zero| in both branches, so it never drops below 1: gain 1 with a zero of
    // 1 or of -1 gives 0.5.
    const double g = static_cast<double>(gain), b = static_cast<double>(zero);
    return static_cast<float>(zero > 0.0f ? g / (1.0 + b) : g / (1.0 - b));
}
}  // namespace

// sgain depends on both gain and poleCoeff. Each setter stores its own value and recomputes sgain
// with the other one already in the record, so the two may be called in either order.
void OnePole_setPole(OnePole* p, float pole) {
    p->poleCoeff = pole;
    p->sgain = onePoleScaledGain(p->gain, pole);
}

void OnePole_setGain(OnePole* p, float gain) {
    p->gain = gain;
    p->sgain = onePoleScaledGain(gain, p->poleCoeff);
}

void OneZero_setGain(OneZero* p, float gain) {
    p->gain = gain;
    p->sgain = oneZeroScaledGain(gain, p->zeroCoeff);
}

void OneZero_setCoeff(OneZero* p, float zero) {
    p->zeroCoeff = zero;
    p->sgain = oneZeroScaledGain(p->gain, zero);
}

// Places a pole pair at radius reson and angle 2 pi freq / sampleRate. The coefficients carry the
// sign with which they are added in the recursion, hence the minus on the square. At freq 11025
// and rate 44100 the angle is a quarter turn, so reson 0.99 gives about 0 and -0.9801.
void BiQuad_setFreqAndReson(BiQuad* p, float freq, float reson, float sampleRate) {
    if (sampleRate <= 0.0f) sampleRate = 44100.0f;
    p->poleCoeffs[1] = -(reson * reson);
    const double angle = static_cast<double>(freq) * 6.283185307 / static_cast<double>(sampleRate);
    p->poleCoeffs[0] = static_cast<float>(2.0 * static_cast<double>(reson) * quavelet::math::cos(angle));
}

// ======================================================== delay lines

namespace {

// A buffer of `length` floats, or null after reporting `failure`.
float* allocLine(int64_t length, const char* failure) {
    float* buf = nullptr;
    // The range is tested before the cast to size_t, so a negative length cannot turn into a huge
    // byte count. A refused length is reported just like a failed allocation.
    if (length >= 1 && length <= quavelet::kMaxUnitSamples)
        buf = static_cast<float*>(quavelet::host::allocate(static_cast<size_t>(length) * sizeof(float)));
    if (!buf) {
        quavelet::host::error("%s", failure);
        return nullptr;
    }
    for (int64_t i = 0; i < length; i++) buf[i] = 0.0f;
    return buf;
}

// The byte count is rebuilt from the length, so a record's length must not change between its
// alloc and its free. After a failed alloc the null buffer makes this a no-op.
void freeLine(float* buf, int64_t length) {
    if (buf) quavelet::host::release(buf, static_cast<size_t>(length) * sizeof(float));
}

void zeroLine(float* buf, int64_t length) {
    if (!buf) return;
    for (int64_t i = 0; i < length; i++) buf[i] = 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- DLineN

void DLineN_alloc(DLineN* p, int64_t maxLength) {
    // One slot more than the longest delay, because read and write index can lie at most length -
    // 1 apart: maxLength 10 gives 11 slots. The test keeps the + 1 from overflowing.
    p->length = maxLength < INT64_MAX ? maxLength + 1 : INT64_MAX;
    p->buffer = allocLine(p->length, "DlineN: out of memory");
    if (!p->buffer) return;
    p->lastOutput = 0.0f;
    p->writeIndex = 0;
    // Until a delay is set the line has a lag of about half its length: with 11 slots, read index
    // 5 and write index 0 are 6 samples apart modulo 11.
    p->readIndex = p->length / 2;
}

// The indices stay where they are, so the delay that was set survives a clear.
void DLineN_clear(DLineN* p) {
    zeroLine(p->buffer, p->length);
    p->lastOutput = 0.0f;
}

void DLineN_setDelay(DLineN* p, float lag) {
    if (!p->buffer) return;
    const int64_t len = p->length;
    // A NaN lag reads as the largest delay.
    if (!(lag <= static_cast<float>(len) - 1.0f)) {
        // One slot ahead of the write index is the same slot as length - 1 behind it, modulo the
        // length.
        p->readIndex = wrapIndex(p->writeIndex + 1, len);
        return;
    }
    // write - lag, taken modulo the length first so that no lag overflows.
    const int64_t whole = truncateTo<int64_t>(lag) % len;
    // With 11 slots and write index 3, a lag of 5.7 truncates to 5 and the index -2 wraps to 9. A
    // lag of -3 gives index 6, the same as a lag of 8.
    p->readIndex = wrapIndex(p->writeIndex - whole, len);
}

void DLineN_free(DLineN* p) { freeLine(p->buffer, p->length); }

// ---------------------------------------------------------------- DLineL

void DLineL_alloc(DLineL* p, int64_t maxLength) {
    // maxLength is the slot count itself here, without the extra slot of DLineN_alloc, so a
    // maxLength of 0 is refused and reported.
    p->length = maxLength;
    p->buffer = allocLine(p->length, "DlineL: out of memory");
    if (!p->buffer) return;
    p->lastOutput = 0.0f;
    p->writeIndex = 0;
    p->readIndex = p->length / 2;
}

void DLineL_clear(DLineL* p) {
    zeroLine(p->buffer, p->length);
    p->lastOutput = 0.0f;
}

void DLineL_free(DLineL* p) { freeLine(p->buffer, p->length); }

// ---------------------------------------------------------------- DLineA

void DLineA_alloc(DLineA* p, int64_t maxLength) {
    p->length = maxLength;
    p->buffer = allocLine(p->length, "DlineA: out of memory");
    if (!p->buffer) return;
    p->lastIn = 0.0f;
    p->lastOutput = 0.0f;
    p->writeIndex = 0;
    p->readIndex = p->length / 2;
}

void DLineA_clear(DLineA* p) {
    zeroLine(p->buffer, p->length);
    p->lastIn = 0.0f;
    p->lastOutput = 0.0f;
}

// Splits the lag into a whole read index and a fraction alpha for the allpass, so that write -
// read (modulo the length) plus alpha equals the lag. With 100 slots, write index 10 and lag 4.3,
// pos is 6.7, read is 6, alpha is 0.3 and coeff is 0.7 / 1.3, about 0.54.
void DLineA_setDelay(DLineA* p, float lag) {
    if (!p->buffer) return;
    const int64_t len = p->length;
    const float lenf = static_cast<float>(len);
    const double write = static_cast<double>(p->writeIndex);
    float pos;
    if (!(lag <= lenf - 1.0f))  // NaN too: the largest delay
        pos = static_cast<float>(write + 1.0);
    else if (static_cast<double>(lag) < 0.1)  // negative lags too
        pos = static_cast<float>(write + 0.8999999999);
    else
        pos = static_cast<float>(p->writeIndex) - lag + 1.0f;
    // One addition is enough, since lag is at most length - 1 at this point: with 100 slots, write
    // index 10 and lag 50, pos goes from -39 to 61.
    if (pos < 0.0f) pos += lenf;
    int64_t read = truncateTo<int64_t>(pos);
    float alpha = static_cast<float>(static_cast<double>(read + 1) - static_cast<double>(pos));
    if (alpha == 0.0f) {
        read -= 1;
        if (read < 0) read = len - 1;
    }
    // A tiny alpha would put coeff close to 1 and make the allpass ring for long. Moving one whole
    // sample from the index into the fraction keeps the total: for lag 4.05 in the example above,
    // read 6 and alpha 0.05 become read 7 and alpha 1.05, and coeff is about -0.024.
    if (static_cast<double>(alpha) < 0.1) {
        read += 1;
        if (read >= len) read = 0;
        alpha = alpha + 1.0f;
    }
    p->alpha = alpha;
    p->coeff = static_cast<float>((1.0 - static_cast<double>(alpha)) / (1.0 + static_cast<double>(alpha)));
    // read can equal the length here, as when the largest delay is asked for while the write index
    // is on the last slot; it then wraps to 0.
    p->readIndex = wrapIndex(read, len);
}

void DLineA_free(DLineA* p) { freeLine(p->buffer, p->length); }

// ======================================================== excitation

void LipFilt_setFreq(LipFilt* p, float freq, float sampleRate) {
    float r = sampleRate;
    // Lower rates, zero and negative ones included, are computed as if they were 22050, which also
    // keeps the divisor positive.
    if (r < 22050.0f) r = 22050.0f;
    const double angle = static_cast<double>(freq) * 6.283185307 / static_cast<double>(r);
    p->poleCoeffs[0] = static_cast<float>(quavelet::math::cos(angle) * 1.994);
    p->poleCoeffs[1] = static_cast<float>(-0.994009);
    p->filterGain = 0.03f;
}

// The rate is n / |time|, so a negative time acts as its magnitude: n 1 and time 100 give 0.01. A
// time of zero or NaN leaves the previous rate in force.
void Envelope_setTime(Envelope* p, float time, int n) {
    if (time == 0.0f || std::isnan(time)) return;
    p->rate = static_cast<float>(static_cast<double>(n) / std::fabs(static_cast<double>(time)));
}

// ======================================================== wave players

namespace {

// The mode flags, state reset and guard point shared by both loaders.
template <class P>
void setupPlayer(P* p, const char* mode, const char* unsupported) {
    // Must run after the table is filled, because the guard point is copied from it, and before
    // scaling, which covers the guard point too. A null mode is reported like an unknown one and
    // plays one-shot.
    if (mode && !std::strcmp(mode, "looping")) {
        p->looping = 1;
    } else {
        if (!mode || std::strcmp(mode, "oneshot")) quavelet::host::post("%s", unsupported);
        p->looping = 0;
    }
    // The guard point is the entry just past the last sample. For samples 1, 2, 3, 4 it is 1 when
    // looping, so the end leads into the start, and 4 in one-shot mode, so the last value holds.
    const int64_t len = p->length;
    // A table of no samples has nothing to copy: its guard point is 0.
    if (len <= 0)
        p->buffer[0] = 0.0f;
    else
        p->buffer[len] = p->looping ? p->buffer[0] : p->buffer[len - 1];
    p->finished = 0;
    p->interpolate = 0;
    p->time = 0.0f;
    p->rate = 1.0f;
    p->lastOutput = 0.0f;
}

// Largest magnitude among samples 0 .. length - 1, in double and in float.
template <class P>
double peakDouble(const P* p) {
    // A NaN sample fails the comparison and is passed over, and an empty table yields 0, which is
    // why callers test for a positive peak before dividing by it.
    double peak = 0.0;
    for (int64_t i = 0; i < p->length; i++) {
        const double v = std::fabs(static_cast<double>(p->buffer[i]));
        if (v > peak) peak = v;
    }
    return peak;
}

template <class P>
float peakFloat(const P* p) {
    // Kept apart from peakDouble because RawWvIn scales in float and HeaderSnd in double, and the
    // two can round differently.
    float peak = 0.0f;
    for (int64_t i = 0; i < p->length; i++) {
        const float v = std::fabs(p->buffer[i]);
        if (v > peak) peak = v;
    }
    return peak;
}

// Every entry, the guard point included, times `factor`.
template <class P>
void scaleDouble(P* p, double factor) {
    for (int64_t i = 0; i <= p->length; i++)
        p->buffer[i] = static_cast<float>(static_cast<double>(p->buffer[i]) * factor);
}

template <class P>
void scaleFloat(P* p, float factor) {
    for (int64_t i = 0; i <= p->length; i++) p->buffer[i] = p->buffer[i] * factor;
}

template <class P>
void setRate(P* p, float rate) {
    p->rate = rate;
    // The flag is set only when the rate has a positive fractional part: 1.5 sets it, while 2.0
    // and NaN clear it.
    p->interpolate = std::fmod(static_cast<double>(rate), 1.0) > 0.0 ? 1 : 0;
}

template <class P>
void setFreq(P* p, float freq, float sampleRate) {
    // The rate counts table samples per output sample, so that one pass through the table makes
    // one cycle: 2047 samples at 100 Hz and a sample rate of 44100 give about 4.64.
    const double perSecond = static_cast<double>(p->length) / static_cast<double>(sampleRate);
    setRate(p, static_cast<float>(static_cast<double>(freq) * perSecond));
}

template <class P>
void reset(P* p) {
    // rate and interpolate are kept, so the player starts over at the speed it had.
    p->finished = 0;
    p->time = 0.0f;
    p->lastOutput = 0.0f;
}

template <class P>
void freePlayer(P* p) {
    if (p->buffer) quavelet::host::release(p->buffer, static_cast<size_t>(p->length + 1) * sizeof(float));
}

// A buffer of length + 1 floats, or null when the table cannot be had.
float* allocTable(int64_t length) {
    // The upper bound is strict because one more float is allocated for the guard point. Length 0
    // is allowed and gives a buffer holding that point alone.
    if (length < 0 || length >= quavelet::kMaxUnitSamples) return nullptr;
    return static_cast<float*>(quavelet::host::allocate(static_cast<size_t>(length + 1) * sizeof(float)));
}

}  // namespace

// ---------------------------------------------------------------- HeaderSnd

void HeaderSnd_alloc(HeaderSnd* p, const float* table, int64_t tableLength, const char* mode) {
    // The last table entry is not copied; its slot holds the guard point. A table of 2048 entries
    // therefore plays 2047 samples, and a tableLength of 0 becomes -1, which allocTable refuses.
    p->length = tableLength > INT64_MIN ? tableLength - 1 : INT64_MIN;
    p->buffer = allocTable(p->length);
    if (!p->buffer) {
        quavelet::host::post("HeaderSnd: out of memory!");
        return;
    }
    // The player works on its own copy, so the scaling below never touches the caller's table.
    for (int64_t i = 0; i < p->length; i++) p->buffer[i] = table[i];
    setupPlayer(p, mode, "HeaderSnd: Unsupported mode, defaulting to one-shot");
    const double peak = peakDouble(p);
    if (peak > 0.0) scaleDouble(p, 1.0 / peak);
}

void HeaderSnd_free(HeaderSnd* p) { freePlayer(p); }
void HeaderSnd_setRate(HeaderSnd* p, float rate) { setRate(p, rate); }
void HeaderSnd_setFreq(HeaderSnd* p, float freq, float sampleRate) { setFreq(p, freq, sampleRate); }
void HeaderSnd_reset(HeaderSnd* p) { reset(p); }

// An all-zero table has no peak to scale to, and a peak that is not a
// number would turn the table into NaN: both leave the table as it is.
void HeaderSnd_normalize(HeaderSnd* p, float peak) {
    if (!p->buffer || !std::isfinite(peak)) return;
    const double largest = peakDouble(p);
    // Scaling is relative to the present peak, so repeated calls do not compound. A negative peak
    // flips the polarity, and a peak of 0 leaves silence that later calls cannot scale up again.
    if (largest > 0.0) scaleDouble(p, static_cast<double>(peak) * (1.0 / largest));
}

// ---------------------------------------------------------------- RawWvIn

void RawWvIn_alloc(RawWvIn* p, const char* path, const char* mode) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        quavelet::host::post("RawWvIn: Couldn't find soundfile %s  !!!!!!!!\n", path ? path : "");
        // The null buffer lets RawWvIn_free and RawWvIn_normalize be called after a failed load.
        p->buffer = nullptr;
        p->length = 0;
        return;
    }
    struct stat st;
    const int64_t bytes = stat(path, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    // Two bytes make one sample and an odd last byte is dropped: 5 bytes give 2 samples. If stat
    // fails the size counts as 0 and the table is empty.
    p->length = bytes / 2;
    p->buffer = allocTable(p->length);
    if (!p->buffer) {
        quavelet::host::post("RawWvIn: out of memory!");
        std::fclose(f);
        return;
    }
    for (int64_t i = 0; i < p->length; i++) {
        unsigned char b[2];
        if (std::fread(b, 1, 2, f) != 2) break;
        // Assembled low byte first, whatever the byte order of the machine, then reinterpreted as
        // signed: bytes 0x00 0x80 give 0x8000, which is -32768.
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
        p->buffer[i] = static_cast<float>(sample);
    }
    quavelet::host::post("loaded file %s, length %ld samples", path, static_cast<long>(p->length));
    std::fseek(f, 0, SEEK_SET);
    std::fclose(f);
    setupPlayer(p, mode, "RawWvIn: Unsupported mode, defaulting to one-shot");
    const float peak = peakFloat(p);
    // Brings the loudest sample to magnitude 1: with a peak of 16384, a sample of -8192 becomes
    // -0.5. A silent or empty file is left unscaled.
    if (peak > 0.0f) scaleFloat(p, 1.0f / peak);
}

void RawWvIn_free(RawWvIn* p) { freePlayer(p); }
void RawWvIn_setRate(RawWvIn* p, float rate) { setRate(p, rate); }
void RawWvIn_setFreq(RawWvIn* p, float freq, float sampleRate) { setFreq(p, freq, sampleRate); }
void RawWvIn_reset(RawWvIn* p) { reset(p); }

void RawWvIn_normalize(RawWvIn* p, float peak) {
    if (!p->buffer || !std::isfinite(peak)) return;
    const float largest = peakFloat(p);
    if (largest > 0.0f) scaleFloat(p, peak * (1.0f / largest));
}
