// munger~: a granulator of live input. The input is recorded into a circular
// buffer; up to 100 voices play overlapping grains out of it, each with its
// own onset, length, pitch, direction, stereo place and gain drawn at random
// around the centre values, shaped by linear fade-in and fade-out ramps.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "frame/host.hpp"
#include "frame/text.hpp"
#include "frame/math.hpp"
#include "processors/wrap.hpp"
#include "units/random.hpp"
#include "units/finite.hpp"
#include "units/limits.hpp"

namespace {

// Each onset claims a free voice and draws a complete grain for it, and from then on the voice
// plays from its stored values alone, so messages that change a centre value affect later grains.
// Messages and the audio callback meet in the object record: handlers write parameters there, and
// the perform routine reads them at the next block. Recording, grain onset and mixing run in that
// order for every sample, sharing one circular buffer and its write position. Lengths inside are
// mostly in samples, converted from milliseconds when a message arrives or a grain starts. The
// setup routine must run first, because it creates the class that the constructor instantiates.
t_class* munger_class;

constexpr int kVoices = 100;
constexpr int kScaleSize = 100;
// The buffer holds 44.1 samples per ms of the maximum delay whatever the
// rate. Five minutes keeps it within memory and every sample index exact in
// a float.
constexpr float kMaxDelayMs = 300000.0f;
constexpr float kDefaultDelayMs = 3000.0f;
constexpr float kRandomPosition = -1.0f;

struct t_munger {
    t_object x_obj;
    float x_grate;        // grain separation, ms
    float x_grate_var;    // its variation, ms
    float x_glen;         // grain length, ms
    float x_glen_var;     // its variation, ms
    float x_gpitch;       // playback speed
    float x_gpitch_var;   // its variation (in scale mode: how far into the scale)
    float x_gpan_spread;  // 0 = centre, 1 = full width
    float x_scale[kScaleSize];  // semitone steps
    float x_semitone;           // 2^(1/12)
    std::int16_t x_smooth;        // 1: continuous pitches, 0: from the scale
    float x_gain;
    float x_randgain;
    float x_position;        // -1: random start points, otherwise 0..1
    float x_delayLength;     // samples over which recording and playback wrap
    float x_maxSize;         // largest grain, samples
    float x_minSize;         // smallest grain, samples
    float x_positionRange;   // samples
    float x_allocatedLength; // samples
    // Perform plays the voices below this limit, while new grains go only to those below x_voices.
    std::int64_t x_maxVoices;
    float x_rampLength;      // samples
    // per voice
    std::int64_t x_gsize[kVoices];
    double x_pitch[kVoices];
    double x_readPos[kVoices];
    std::int32_t x_direction[kVoices];
    std::int32_t x_on[kVoices];
    // Samples of the grain already played; together with x_gsize it drives both fades and the end
    // of the grain.
    std::int64_t x_gtime[kVoices];
    float x_lgain[kVoices];
    float x_rgain[kVoices];
    float x_ramp[kVoices];
    float x_oneOverRamp[kVoices];
    float x_ggain[kVoices];
    std::int32_t x_voices;     // active voices
    float x_nextOnset;       // samples
    // Owned by the object and null if allocation failed, in which case perform outputs silence.
    float* x_buffer;
    std::int32_t x_record;
    // Index of the next sample to record. It may stand at or past the wrap length until the next
    // recorded sample brings it back to 0.
    std::int64_t x_writePos;
    std::int64_t x_sinceOnset;
    std::int32_t x_power;
    std::int16_t x_ambi;
    float x_sr;
    float x_spms;            // samples per ms
    std::int64_t x_bufferFloats;  // what was allocated, in floats
};

// ------------------------------------------------------------ random draws
float munger_draw() { return static_cast<float>(Random_draw15()); }
double munger_noise() { return (static_cast<double>(munger_draw()) - 16384.0) * 6.103516e-05; }      // [-1, 1)
double munger_halfNoise() { return (static_cast<double>(munger_draw()) - 16384.0) * 3.0517578e-05; }  // [-0.5, 0.5)
double munger_unit() { return static_cast<double>(munger_draw()) * 3.0517578e-05; }                  // [0, 1)

// The next onset interval in samples, and its whole part, which the per-sample
// count is compared with.
void munger_drawOnset(t_munger* x, std::int64_t* threshold) {
    // With a separation of 10 ms and a variation of 5, the interval lies between 5 and 15 ms,
    // about 220 to 661 samples at 44.1 kHz. A variation larger than the separation can give a
    // negative interval, which makes the next sample an onset.
    const float sep = static_cast<float>(static_cast<double>(x->x_grate) +
                                         static_cast<double>(x->x_grate_var) * munger_noise());
    x->x_nextOnset = sep * x->x_spms;
    *threshold = quavelet::truncateTo<std::int64_t>(x->x_nextOnset);
}

// ------------------------------------------------------------ grains
double munger_startPosition(const t_munger* x, int v, std::int64_t writePos) {
    // The result may be negative or beyond the buffer; perform wraps positions when it reads. The
    // voice's direction, pitch and size must already be set.
    const float w = static_cast<float>(writePos);
    const double wd = static_cast<double>(writePos);
    const float range = x->x_positionRange;
    const float p = x->x_position;
    const bool forward = x->x_direction[v] > 0;
    // An exact comparison works here because munger_setposition stores either this constant or a
    // value in 0..1.
    const bool random = p == kRandomPosition;
    // R x u + base, u in (-1, 0], in double, rounded to float
    auto randomFrom = [&](double base) {
        const double u = -munger_unit();
        return static_cast<double>(static_cast<float>(static_cast<double>(range) * u + base));
    };
    if (x->x_record == 1) {
        // A forward grain faster than normal speed gains on the write head, so it needs a head
        // start. Slower or backward grains never catch up with it from behind and may start right
        // at the head.
        const bool fastForward = forward && x->x_pitch[v] > 1.0;
        // A fast forward grain starts between one and two ranges behind the head. Its travel, size
        // times pitch, is normally capped at one range, so it ends no later than where the head
        // stood at its onset.
        if (random) return fastForward ? randomFrom(static_cast<double>(w - range)) : randomFrom(wd);
        // At position 0 the grain ends where the write head stood at its onset: with the head at
        // 50000, pitch 2 and size 1000, it starts at 48000. Position 1 moves this back by a whole
        // range.
        if (fastForward)
            return wd - x->x_pitch[v] * static_cast<double>(x->x_gsize[v]) -
                   static_cast<double>(p) * static_cast<double>(range);
        return static_cast<double>(w - p * range);
    }
    if (x->x_record == 0) {
        // The head stands still while recording is off, so every forward grain, whatever its
        // pitch, starts at least a range behind it; otherwise it would run over the head into the
        // oldest material. Backward grains move away from the head and need no such margin.
        if (random) return forward ? randomFrom(static_cast<double>(w - range)) : randomFrom(wd);
        return static_cast<double>(forward ? w - range - p * range : w - p * range);
    }
    // Reached for record values other than 0 and 1: the grain starts at index 0 whatever its
    // direction and the position setting.
    return 0.0;
}

void munger_startGrain(t_munger* x, int v, std::int64_t writePos) {
    // pitch
    double pitch;
    if (x->x_smooth) {
        // A pitch of 1 with a variation of 0.5 gives speeds from 0.5 up to just below 1.5.
        pitch = static_cast<double>(x->x_gpitch) + static_cast<double>(x->x_gpitch_var) * munger_noise();
    } else {
        // The variation times ten is the number of scale entries in play: 1 reaches indices 0 to
        // 9, and 10 reaches all hundred. A negative variation is clamped to entry 0.
        const float reach =
            static_cast<float>(static_cast<double>(x->x_gpitch_var) * munger_unit() * 100.0 * 0.1);
        const int i = quavelet::truncateClamped<int>(reach, 0, kScaleSize - 1);
        // Steps are cut to whole semitones, so an entry of 1.9 transposes by 1. Twelve steps
        // double the speed.
        const int steps = quavelet::truncateTo<int>(x->x_scale[i]);
        pitch = quavelet::math::pow(static_cast<double>(x->x_semitone), static_cast<double>(steps)) *
                static_cast<double>(x->x_gpitch);
    }
    // Direction is kept apart from pitch, so the speed must stay positive; it is also a divisor in
    // the size limit below.
    if (pitch < 0.001) pitch = 0.001;
    x->x_pitch[v] = pitch;

    // size: no longer than the largest grain, also once played at its pitch
    const float t = static_cast<float>(
        (static_cast<double>(x->x_glen) + static_cast<double>(x->x_glen_var) * munger_noise()) *
        static_cast<double>(x->x_spms));
    float s = t < x->x_maxSize ? t : x->x_maxSize;  // a NaN length takes the largest
    // With a largest grain of 44100 samples, a request for 66150 is first cut to 44100; at pitch 2
    // that would cover 88200 samples of the buffer, so the size becomes 22050.
    if (static_cast<double>(s) * pitch > static_cast<double>(x->x_maxSize))
        s = static_cast<float>(static_cast<double>(x->x_maxSize) / pitch);
    // Applied last, so the minimum wins over the pitch limit and also catches negative lengths.
    if (!(s >= x->x_minSize)) s = x->x_minSize;
    x->x_gsize[v] = quavelet::truncateTo<std::int64_t>(s);

    // direction
    if (x->x_ambi == -1) {
        x->x_direction[v] = -1;
    } else if (x->x_ambi == 0) {
        // The 32768 possible draws split evenly, 16384 to each direction.
        x->x_direction[v] = Random_draw15() > 16383 ? 1 : -1;
    } else {
        x->x_direction[v] = 1;
    }

    // stereo place
    const float place =
        static_cast<float>(static_cast<double>(x->x_gpan_spread) * munger_halfNoise() + 0.5);
    // The two gains add up to 1. A spread of 1 places grains anywhere from one side to the other;
    // above 1 a gain can go below 0, which inverts that channel.
    x->x_lgain[v] = place;
    x->x_rgain[v] = 1.0f - place;

    x->x_on[v] = 1;
    x->x_gtime[v] = 0;
    // Drawn once per grain. A random gain larger than the centre gain can make the level negative,
    // which inverts the grain.
    x->x_ggain[v] =
        static_cast<float>(static_cast<double>(x->x_gain) + static_cast<double>(x->x_randgain) * munger_noise());

    // ramps: at most half the grain, at least one sample
    float q = x->x_rampLength;
    // Keeps the fades from overlapping: a 300-sample grain with a ramp of 256 gets two ramps of
    // 150.
    if (2.0 * static_cast<double>(q) > static_cast<double>(x->x_gsize[v]))
        q = static_cast<float>(static_cast<double>(x->x_gsize[v]) * 0.5);
    // Catches zero and NaN, so that the reciprocal below stays finite.
    if (!(q > 0.0f)) q = 1.0f;
    x->x_ramp[v] = q;
    x->x_oneOverRamp[v] = 1.0f / q;

    // Must follow the steps above, since the start depends on the pitch, size and direction just
    // stored.
    x->x_readPos[v] = munger_startPosition(x, v, writePos);
}

// ------------------------------------------------------------ the object
void* munger_new(t_floatarg maxDelay) {
    auto* x = reinterpret_cast<t_munger*>(pd_new(munger_class));
    float delayMs = quavelet::single(maxDelay);
    // A creation argument left out arrives as 0 and so takes the default as well.
    if (!(delayMs >= 100.0f)) delayMs = kDefaultDelayMs;  // a NaN too
    if (delayMs > kMaxDelayMs) {
        post("munger: maxdelay is limited to %s milliseconds", quavelet::fixedText(kMaxDelayMs).text);
        delayMs = kMaxDelayMs;
    }
    post("munger: maxdelay = %s milliseconds", quavelet::fixedText(delayMs).text);

    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addSignalOutlet(&x->x_obj);
    // Each name must match a message registered in the setup routine. The separation is not listed
    // because a float to the main inlet sets it.
    quavelet::addFloatInlets(&x->x_obj, {"grate_var", "glen", "glen_var", "gpitch", "gpitch_var", "gpan_spread"});

    x->x_sr = quavelet::single(sys_getsr());
    x->x_spms = x->x_sr / 1000.0f;

    // The default 3000 ms gives 132300 samples; the five-minute limit gives 13230000, below the
    // 2^24 up to which a float holds every whole number.
    const float length = static_cast<float>(static_cast<double>(delayMs) * 44.1);
    x->x_allocatedLength = x->x_delayLength = length;
    // A third each, because three distances can add up: a backward grain may start one range
    // behind the head and travel another range back while recording moves the head on by a third.
    x->x_maxSize = x->x_positionRange = length / 3.0f;
    x->x_minSize = 64.0f;
    x->x_voices = 10;
    x->x_gain = 1.0f;
    x->x_randgain = 0.0f;

    // Room for every index a write or a read can reach: below the length,
    // which need not be a whole number.
    x->x_bufferFloats = quavelet::truncateTo<std::int64_t>(std::ceil(length));
    x->x_buffer = static_cast<float*>(getbytes(static_cast<size_t>(x->x_bufferFloats) * sizeof(float)));
    // The object is still created without a buffer; the size of 0 matches the null pointer, and
    // perform checks for it.
    if (!x->x_buffer) {
        pd_error(x, "munger: out of memory");
        x->x_bufferFloats = 0;
    }

    x->x_semitone = 1.0594631f;
    x->x_smooth = 1;
    x->x_grate = 1.0f;
    x->x_grate_var = 0.0f;
    x->x_glen = 1.0f;
    x->x_glen_var = 0.0f;
    x->x_gpitch = 1.0f;
    x->x_gpitch_var = 0.0f;
    x->x_gpan_spread = 0.0f;
    x->x_position = kRandomPosition;
    x->x_record = 1;
    x->x_power = 1;
    x->x_ambi = 0;
    x->x_maxVoices = 20;
    // Only the off state matters here, as munger_startGrain overwrites the other values before a
    // voice sounds.
    for (int v = 0; v < kVoices; v++) {
        x->x_gsize[v] = 1000;
        x->x_pitch[v] = 1.0;
        x->x_readPos[v] = 0.0;
        x->x_direction[v] = 1;
        x->x_on[v] = 0;
        x->x_gtime[v] = 0;
        x->x_lgain[v] = x->x_rgain[v] = 0.5f;
        x->x_ggain[v] = 1.0f;
    }
    for (float& s : x->x_scale) s = 0.0f;
    x->x_rampLength = 256.0f;
    // A threshold of 0 lets the first processed sample start a grain.
    x->x_nextOnset = 0.0f;

    if (x->x_buffer) std::memset(x->x_buffer, 0, static_cast<size_t>(x->x_bufferFloats) * sizeof(float));
    x->x_writePos = 0;
    Random_seed(0);
    return x;
}

void munger_free(t_munger* x) {
    if (x->x_buffer) freebytes(x->x_buffer, static_cast<size_t>(x->x_bufferFloats) * sizeof(float));
}

// ------------------------------------------------------------ messages
// The spread scales the two pan gains around 0.5, the gains a grain's level:
// each is held within ten times its range (posted as sent).
void munger_gpan_spread(t_munger* x, t_floatarg f) { x->x_gpan_spread = quavelet::within(quavelet::single(f), -10.0f, 10.0f); }

// The ramp is stored in samples at the current rate, 10 ms becoming 441 at 44.1 kHz, and is used
// by grains started later. Zero, negative and NaN times give one sample.
void munger_ramptime(t_munger* x, t_floatarg ms) {
    const float r = quavelet::single(ms) * x->x_spms;
    x->x_rampLength = r > 0.0f ? r : 1.0f;
    // as a 64-bit long, which is Linux's long
    post("munger: setting ramp to: %s ms", quavelet::integerText(quavelet::truncateTo<std::int64_t>(ms)).text);
}

void munger_hanning(t_munger*) { post("munger: hanning window is busted"); }

// Fills the scale as 0, 0, 1, -1, 2, -2 up to 49, -49, so a growing pitch variation opens the
// range evenly up and down from the untransposed pitch.
void munger_tempered(t_munger* x) {
    x->x_smooth = 0;
    for (int k = 0; k < kScaleSize / 2; k++) {
        x->x_scale[2 * k] = static_cast<float>(k);
        x->x_scale[2 * k + 1] = static_cast<float>(-k);
    }
}

void munger_smooth(t_munger* x) { x->x_smooth = 1; }

// All entries get the same step, so the pitch variation no longer matters: a step of 7 plays every
// new grain at about 1.498 times the centre pitch.
void munger_setscale(t_munger* x, t_floatarg step) {
    x->x_smooth = 0;
    for (float& s : x->x_scale) s = quavelet::single(step);
}

void munger_setDelaySamples(t_munger* x, float samples) {
    float d = samples > 1280.0f ? samples : 1280.0f;  // a NaN too
    // The allocation is at least 4410 samples, from the 100 ms minimum, so this limit never
    // undercuts the floor of 1280. It keeps every index inside the buffer.
    if (d > x->x_allocatedLength) d = x->x_allocatedLength;
    x->x_delayLength = d;
    // Must change together with the wrap length. Grains already playing keep their size but wrap
    // at the new length from the next block.
    x->x_maxSize = x->x_positionRange = d / 3.0f;
    post("munger: setting delaylength to: %s seconds", quavelet::fixedText(d / x->x_sr).text);
}

// Converted at the running rate, whereas the buffer was sized at 44.1 samples per ms: one created
// for 1000 ms holds about 0.46 s at 96 kHz, and longer requests are cut to that.
void munger_delaylength(t_munger* x, t_floatarg seconds) { munger_setDelaySamples(x, quavelet::single(seconds) * x->x_sr); }
void munger_delaylength_ms(t_munger* x, t_floatarg ms) { munger_setDelaySamples(x, quavelet::single(ms) * x->x_spms); }

// Lowering the count cuts nothing off: voices above it finish their grains but get no new ones.
void munger_setvoices(t_munger* x, t_floatarg f) {
    x->x_voices = static_cast<std::int32_t>(quavelet::truncateClamped<std::int64_t>(f, 0, x->x_maxVoices));
}

// The cap at kVoices keeps perform inside the per-voice arrays.
void munger_maxvoices(t_munger* x, t_floatarg f) {
    x->x_maxVoices = quavelet::truncateClamped<std::int64_t>(f, 0, kVoices);
}

// The argument is in samples, though the console reports milliseconds. A size that does not fit
// the allocation resets the minimum to 64 rather than keeping the previous one.
void munger_minsize(t_munger* x, t_floatarg f) {
    const float v = quavelet::single(f);
    float m = v > 64.0f ? v : 64.0f;  // a NaN too
    if (m >= x->x_allocatedLength) {
        post("munger error: minsize too large!");
        m = 64.0f;
    }
    x->x_minSize = m;
    post("munger: setting min grain size to: %s ms", quavelet::fixedText(m / x->x_spms).text);
}

// At 0 perform returns early, so recording, onsets and grains all pause and later resume where
// they stopped.
void munger_power(t_munger* x, t_floatarg f) {
    x->x_power = quavelet::truncateTo<std::int32_t>(f);
    post("munger: setting power: %d", x->x_power);
}

// -1 plays new grains backward, 0 picks a direction at random, and any other value plays them
// forward.
void munger_ambidirectional(t_munger* x, t_floatarg f) {
    x->x_ambi = quavelet::truncateTo<std::int16_t>(f);
    post("munger: setting ambidirectional: %d", x->x_ambi);
}

// 0 freezes the buffer, while grains go on playing from it.
void munger_record(t_munger* x, t_floatarg f) {
    x->x_record = quavelet::truncateTo<std::int32_t>(f);
    post("munger: setting record: %d", x->x_record);
}

void munger_setgain(t_munger* x, t_floatarg f) {
    post("munger: setting gain to: %s ", quavelet::fixedText(f).text);
    x->x_gain = quavelet::within(quavelet::single(f), -20.0f, 20.0f);
}

void munger_setrandgain(t_munger* x, t_floatarg f) {
    post("munger: setting rand_gain to: %s ", quavelet::fixedText(f).text);
    x->x_randgain = quavelet::within(quavelet::single(f), -10.0f, 10.0f);
}

void munger_setposition(t_munger* x, t_floatarg f) {
    // Only exactly -1 selects random starts; other negative values are clamped to 0.
    if (f == kRandomPosition) {
        post("munger: random positioning");
        x->x_position = kRandomPosition;
        return;
    }
    x->x_position = quavelet::clampFloat(quavelet::single(f), 0.0f, 1.0f);  // a NaN gives 0
}

// ------------------------------------------------------------ audio
// A voice whose state is no longer finite stops; its next grain starts clean.
void munger_recoverVoices(t_munger* x) {
    for (int v = 0; v < kVoices; v++) {
        if (!x->x_on[v]) continue;
        if (!std::isfinite(x->x_readPos[v]) || !std::isfinite(x->x_pitch[v]) ||
            !quavelet::allFinite(x->x_lgain[v], x->x_rgain[v], x->x_ggain[v], x->x_ramp[v], x->x_oneOverRamp[v]))
            x->x_on[v] = 0;
    }
}

t_int* munger_perform(t_int* w) {
    auto* x = quavelet::arg<t_munger>(w, 1);
    const t_sample* in = quavelet::arg<t_sample>(w, 2);
    t_sample* outL = quavelet::arg<t_sample>(w, 3);
    t_sample* outR = quavelet::arg<t_sample>(w, 4);
    const int n = quavelet::argCount(w, 5);

    float* buffer = x->x_buffer;
    if (!x->x_power || !buffer) {
        // Both outputs must be written even when idle, since Pd reuses its signal vectors.
        for (int i = 0; i < n; i++) outL[i] = outR[i] = 0.0f;
        return w + 6;
    }
    const bool recording = x->x_record != 0;
    // what this block records; checked before the outputs, which may share its vector
    const bool recordsNonFinite = recording && !quavelet::allFiniteSpan(in, n);

    const float delayLength = x->x_delayLength;
    const double length = static_cast<double>(delayLength);
    const std::int64_t maxVoices = x->x_maxVoices;
    const std::int32_t activeVoices = x->x_voices;
    // A local copy runs ahead of the record during the block, which is why munger_startGrain takes
    // the write position as an argument.
    std::int64_t writePos = x->x_writePos;
    std::int64_t sinceOnset = x->x_sinceOnset;
    std::int64_t onsetAt = quavelet::truncateTo<std::int64_t>(x->x_nextOnset);
    // an index from which the next point is the first: k + 1 >= length
    // holds for whole numbers k exactly when k + 1 >= this
    const auto wrapIndex = quavelet::truncateTo<std::int64_t>(std::ceil(length));
    // These point into the record rather than copy it, so a grain started inside the loop is mixed
    // from that same sample.
    std::int32_t* on = x->x_on;
    double* readPos = x->x_readPos;
    std::int64_t* gtime = x->x_gtime;
    const std::int64_t* gsize = x->x_gsize;
    const double* pitch = x->x_pitch;
    const std::int32_t* direction = x->x_direction;
    const float *rampOf = x->x_ramp, *oneOverRamp = x->x_oneOverRamp, *ggain = x->x_ggain;
    const float *lgain = x->x_lgain, *rgain = x->x_rgain;

    for (int i = 0; i < n; i++) {
        if (recording) {
            // Checked before the write because the length may have shrunk since the last block.
            // With a length of 4410.5, index 4410 is still written, which is why the allocation is
            // rounded up.
            if (static_cast<float>(writePos) >= delayLength) writePos = 0;
            buffer[writePos++] = quavelet::single(in[i]);
        }
        // The count is compared before it is incremented and restarts at 0, so a threshold of 441
        // puts onsets 442 samples apart.
        if (sinceOnset++ >= onsetAt) {
            sinceOnset = 0;
            // The first idle voice takes the grain. If all are busy, the onset passes without one
            // and the next interval is drawn anyway.
            for (int v = 0; v < activeVoices; v++) {
                if (!x->x_on[v]) {
                    munger_startGrain(x, v, writePos);
                    break;
                }
            }
            munger_drawOnset(x, &onsetAt);
        }
        float left = 0.0f, right = 0.0f;
        for (std::int64_t v = 0; v < maxVoices; v++) {
            if (!on[v]) continue;
            float s = 0.0f;
            double g = readPos[v];
            // Only the local copy is wrapped; the stored position runs on past either end of the
            // buffer.
            if (!(g >= 0.0 && g < length)) g = quavelet::wrapPosition(g, length);  // -1: not finite, silent
            if (g >= 0.0) {
                const auto k = quavelet::truncateTo<std::int64_t>(g);
                const double f = g - static_cast<double>(k);
                const float s0 = buffer[k];
                const float s1 = k + 1 >= wrapIndex ? buffer[0] : buffer[k + 1];
                // Linear interpolation: position 10.25 gives three quarters of sample 10 and one
                // quarter of sample 11.
                s = static_cast<float>(static_cast<double>(s1) * f + static_cast<double>(s0) * (1.0 - f));
            }
            const std::int64_t t = gtime[v];
            const float ramp = rampOf[v];
            // For size 1000 and ramp 256 the gain is 0 at the first sample, one half at sample 128
            // and full from 256; it falls from sample 745 and ends at 1/256 on sample 999.
            if (ramp > static_cast<float>(t)) {
                s *= static_cast<float>(t) * oneOverRamp[v];
            } else if (ramp > static_cast<float>(gsize[v] - t)) {
                s *= static_cast<float>(gsize[v] - t) * oneOverRamp[v];
            }
            s *= ggain[v];
            left += lgain[v] * s;
            right += rgain[v] * s;
            readPos[v] += static_cast<double>(direction[v]) * pitch[v];
            if (++gtime[v] >= gsize[v]) on[v] = 0;
        }
        outL[i] = left;
        outR[i] = right;
    }

    // A single NaN or infinity would return in every grain that reads it. The whole allocation is
    // cleared, not just the current length, because a longer delay set later brings the rest back
    // into use.
    if (recordsNonFinite) std::memset(buffer, 0, static_cast<size_t>(x->x_bufferFloats) * sizeof(float));
    munger_recoverVoices(x);
    quavelet::settle(x->x_nextOnset);
    x->x_writePos = writePos;
    x->x_sinceOnset = sinceOnset;
    return w + 6;
}

void munger_dsp(t_munger* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    x->x_spms = static_cast<float>(static_cast<double>(x->x_sr) * 0.001);
    // The count of 5 must agree with the arguments listed and with the w + 6 that perform returns.
    dsp_add(munger_perform, 5, x, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void munger_tilde_setup() {
    munger_class = quavelet::newClass<t_munger>("munger~", munger_new, munger_free, A_DEFFLOAT);
    quavelet::addMainSignalInlet(munger_class);
    // A plain float to the main inlet sets the grain separation.
    quavelet::addSetter<&t_munger::x_grate>(munger_class, "float");
    quavelet::addSetter<&t_munger::x_grate_var>(munger_class, "grate_var");
    quavelet::addSetter<&t_munger::x_glen>(munger_class, "glen");
    quavelet::addSetter<&t_munger::x_glen_var>(munger_class, "glen_var");
    quavelet::addSetter<&t_munger::x_gpitch>(munger_class, "gpitch");
    quavelet::addSetter<&t_munger::x_gpitch_var>(munger_class, "gpitch_var");
    quavelet::addMethod(munger_class, "gpan_spread", munger_gpan_spread);
    quavelet::addMethod(munger_class, "ramptime", munger_ramptime);
    quavelet::addMethod(munger_class, "hanning", munger_hanning);
    quavelet::addMethod(munger_class, "tempered", munger_tempered);
    quavelet::addMethod(munger_class, "smooth", munger_smooth);
    quavelet::addMethod(munger_class, "scale", munger_setscale);
    quavelet::addMethod(munger_class, "delaylength", munger_delaylength);
    quavelet::addMethod(munger_class, "delaylength_ms", munger_delaylength_ms);
    quavelet::addMethod(munger_class, "voices", munger_setvoices);
    quavelet::addMethod(munger_class, "maxvoices", munger_maxvoices);
    quavelet::addMethod(munger_class, "minsize", munger_minsize);
    quavelet::addMethod(munger_class, "power", munger_power);
    quavelet::addMethod(munger_class, "ambidirectional", munger_ambidirectional);
    quavelet::addMethod(munger_class, "record", munger_record);
    quavelet::addMethod(munger_class, "gain", munger_setgain);
    quavelet::addMethod(munger_class, "rand_gain", munger_setrandgain);
    quavelet::addMethod(munger_class, "position", munger_setposition);
    quavelet::addMethod(munger_class, "dsp", munger_dsp);
}
