// scrub~: a variable-speed delay for scrubbing through recent input. The
// input is recorded in turn into three buffers, one cycle each; the two not
// being recorded play back through read positions that move at the scrub
// speed (backwards when it is negative). At each cycle start the roles
// rotate: the buffer just completed fades in, the oldest fades out and is
// recorded over next, and the input is ramped at the edges of each cycle so
// that the joins do not click.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "frame/host.hpp"
#include "processors/wrap.hpp"
#include "units/finite.hpp"

namespace {

t_class* scrub_class;

constexpr int kBuffers = 3;
constexpr std::int64_t kBufferLength = 132300;  // three seconds at 44.1 kHz, whatever the rate
constexpr float kMaxDelay = 132300.0f;
constexpr float kDefaultOverlap = 4410.0f;
constexpr size_t kBufferBytes = static_cast<size_t>(kBufferLength) * sizeof(float);

struct t_scrub {
    t_object x_obj;
    float* x_buffer[kBuffers];
    float x_speed;                 // samples of buffer per output sample
    float x_readPos[kBuffers];     // samples
    std::int64_t x_writeIndex;
    float x_gain[kBuffers];
    std::int32_t x_recording;        // the buffer being recorded
    float x_overlap;               // in use, samples
    float x_overlapSetting;        // samples, taken up at the next cycle start
    float x_ramp;                  // input ramp, samples
    float x_oneOverOverlap;
    float x_oneOverRamp;
    float x_cycleLength;           // of the current cycle
    float x_length[kBuffers];      // the cycle length each buffer was last recorded with
    float x_delaySetting;          // samples, taken up at the next cycle start
    float x_delay;                 // in use: the current cycle length
    std::int32_t x_power;
    float x_sr;
    float x_spms;                  // samples per ms
};

bool scrub_hasBuffers(const t_scrub* x) { return x->x_buffer[0] != nullptr; }

void scrub_clearBuffers(t_scrub* x) {
    for (float* b : x->x_buffer)
        if (b) std::memset(b, 0, kBufferBytes);
}

void* scrub_new() {
    auto* x = reinterpret_cast<t_scrub*>(pd_new(scrub_class));
    quavelet::addFloatInlets(&x->x_obj, {"scrub"});
    quavelet::addSignalOutlet(&x->x_obj);
    x->x_sr = quavelet::single(sys_getsr());
    x->x_spms = static_cast<float>(static_cast<double>(x->x_sr) * 0.001);

    bool refused = false;
    for (auto& b : x->x_buffer) {
        b = static_cast<float*>(getbytes(kBufferBytes));
        refused = refused || !b;
    }
    if (refused) {
        // without all three it cannot record or play: it stays silent
        pd_error(x, "scrub: out of memory");
        for (auto& b : x->x_buffer) {
            if (b) freebytes(b, kBufferBytes);
            b = nullptr;
        }
    }

    x->x_speed = 1.0f;
    for (int b = 0; b < kBuffers; b++) {
        x->x_readPos[b] = 0.0f;
        x->x_gain[b] = 0.0f;
        x->x_length[b] = static_cast<float>(kBufferLength);
    }
    x->x_writeIndex = 0;
    x->x_recording = 0;
    x->x_overlap = x->x_overlapSetting = x->x_ramp = kDefaultOverlap;
    x->x_oneOverOverlap = x->x_oneOverRamp = 1.0f / kDefaultOverlap;
    x->x_cycleLength = x->x_delaySetting = x->x_delay = kMaxDelay;
    x->x_power = 1;
    scrub_clearBuffers(x);
    return x;
}

void scrub_free(t_scrub* x) {
    for (float* b : x->x_buffer)
        if (b) freebytes(b, kBufferBytes);
}

// ------------------------------------------------------------ messages
// At least 10 ms, in samples; a NaN counts as the minimum.
float scrub_samples(const t_scrub* x, float ms) { return (ms > 10.0f ? ms : 10.0f) * x->x_spms; }

void scrub_overlap(t_scrub* x, t_floatarg ms) { x->x_overlapSetting = scrub_samples(x, quavelet::single(ms)); }

void scrub_setramp(t_scrub* x, t_floatarg ms) {
    float r = scrub_samples(x, quavelet::single(ms));
    const double half = static_cast<double>(x->x_cycleLength) * 0.5;
    if (static_cast<double>(r) > half) r = static_cast<float>(half);
    x->x_ramp = r;
    x->x_oneOverRamp = 1.0f / r;
}

void scrub_setdelay(t_scrub* x, t_floatarg ms) {
    const float d = scrub_samples(x, quavelet::single(ms));
    x->x_delaySetting = d < kMaxDelay ? d : kMaxDelay;
}

void scrub_power(t_scrub* x, t_floatarg f) {
    x->x_power = quavelet::truncateTo<std::int32_t>(f);
    post("scrub: setting power: %d", x->x_power);
}

void scrub_zero(t_scrub* x) {
    post("scrub: zeroing delay lines");
    scrub_clearBuffers(x);
}

// ------------------------------------------------------------ audio
// A position that is not finite goes to the buffer's start.
float scrub_wrap(float pos, float length) {
    const float p = quavelet::wrapPosition(pos, length);
    return p < 0.0f ? 0.0f : p;
}

// The sample of a playing buffer at its (wrapped) position, interpolated
// between the point before and the one after, which is the buffer's first
// past its length.
float scrub_read(const float* buffer, float pos, float length) {
    const auto i = quavelet::truncateTo<std::int64_t>(pos);
    const float f = pos - static_cast<float>(i);
    const float next = static_cast<float>(i + 1) >= length ? buffer[0] : buffer[i + 1];
    return f * next + (1.0f - f) * buffer[i];
}

t_int* scrub_perform(t_int* w) {
    auto* x = quavelet::arg<t_scrub>(w, 1);
    const t_sample* in = quavelet::arg<t_sample>(w, 2);
    t_sample* out = quavelet::arg<t_sample>(w, 3);
    const int n = quavelet::argCount(w, 4);

    if (!x->x_power || !scrub_hasBuffers(x)) {
        for (int i = 0; i < n; i++) out[i] = 0.0f;
        return w + 5;
    }
    // what this block records; checked before the output, which may share its vector
    const bool recordsNonFinite = !quavelet::allFiniteSpan(in, n);

    const float speed = x->x_speed;
    std::int64_t writeIndex = x->x_writeIndex;
    int k = x->x_recording;
    float delay = x->x_delay;
    float overlap = x->x_overlap, oneOverOverlap = x->x_oneOverOverlap;
    float ramp = x->x_ramp, oneOverRamp = x->x_oneOverRamp;
    float cycleLength = x->x_cycleLength;
    float* pos = x->x_readPos;
    float* gain = x->x_gain;
    float* length = x->x_length;
    int p = (k + 2) % kBuffers;  // completed last: fades in
    int o = (k + 1) % kBuffers;  // completed before it: fades out

    for (int i = 0; i < n; i++) {
        for (int b = 0; b < kBuffers; b++) pos[b] += speed;

        if (writeIndex == 0) {  // a cycle starts: the roles rotate
            k = (k + 1) % kBuffers;
            p = (k + 2) % kBuffers;
            o = (k + 1) % kBuffers;
            delay = x->x_delaySetting;
            const double half = static_cast<double>(delay) * 0.5;
            if (static_cast<double>(ramp) > half) ramp = static_cast<float>(half);
            oneOverRamp = 1.0f / ramp;
            overlap = static_cast<double>(x->x_overlapSetting) > half ? static_cast<float>(half) : x->x_overlapSetting;
            oneOverOverlap = 1.0f / overlap;
            cycleLength = delay;
        }
        const float wf = static_cast<float>(writeIndex);
        const float e = static_cast<float>(quavelet::truncateTo<std::int64_t>(delay - wf));
        gain[k] = 0.0f;
        gain[o] = overlap > e ? e * oneOverOverlap : 1.0f;
        gain[p] = overlap > wf ? wf * oneOverOverlap : 1.0f;

        float s = quavelet::single(in[i]);
        if (ramp > wf) s *= wf * oneOverRamp;
        else if (ramp > e) s *= e * oneOverRamp;
        x->x_buffer[k][writeIndex++] = s;
        if (static_cast<float>(writeIndex) >= delay) writeIndex = 0;

        length[k] = cycleLength;
        pos[k] = pos[p];

        pos[o] = scrub_wrap(pos[o], length[o]);
        pos[p] = scrub_wrap(pos[p], length[p]);
        const float so = scrub_read(x->x_buffer[o], pos[o], length[o]);
        const float sp = scrub_read(x->x_buffer[p], pos[p], length[p]);
        out[i] = gain[p] * sp + gain[o] * so;
    }

    if (recordsNonFinite) scrub_clearBuffers(x);
    for (int b = 0; b < kBuffers; b++) quavelet::settle(pos[b], gain[b]);
    x->x_writeIndex = writeIndex;
    x->x_recording = k;
    x->x_delay = delay;
    x->x_overlap = overlap;
    x->x_oneOverOverlap = oneOverOverlap;
    x->x_ramp = ramp;
    x->x_oneOverRamp = oneOverRamp;
    x->x_cycleLength = cycleLength;
    return w + 5;
}

void scrub_dsp(t_scrub* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    x->x_spms = static_cast<float>(static_cast<double>(x->x_sr) * 0.001);
    dsp_add(scrub_perform, 4, x, sp[0]->s_vec, sp[1]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void scrub_tilde_setup() {
    scrub_class = quavelet::newClass<t_scrub>("scrub~", scrub_new, scrub_free);
    quavelet::addMainSignalInlet(scrub_class);
    quavelet::addSetter<&t_scrub::x_speed>(scrub_class, "float");
    quavelet::addSetter<&t_scrub::x_speed>(scrub_class, "scrub");
    quavelet::addMethod(scrub_class, "overlap", scrub_overlap);
    quavelet::addMethod(scrub_class, "ramp", scrub_setramp);
    quavelet::addMethod(scrub_class, "delay", scrub_setdelay);
    quavelet::addMethod(scrub_class, "power", scrub_power);
    quavelet::addMethod(scrub_class, "zero", scrub_zero);
    quavelet::addMethod(scrub_class, "dsp", scrub_dsp);
}
