// shaker~: a maraca-like shaker driven by an envelope. Each shake starts an
// envelope that rises linearly to 1 and falls back to 0; a peak follower
// turns it into the shake energy; collisions, whose probability and size
// depend on the object count, add that energy to the sound level, which
// scales noise through one resonance. Output y[n] - y[n-2].
//
// The control part writes transformed values back into the parameter
// fields (129 - n, 0.02 d + 0.98, 0.002 s, 2 m), which later messages are
// compared with; the block that notices a change still plays the value sent.
#include "shakers/models.hpp"

namespace {

t_class* shaker_class;

// Attack to the target, decay to the sustain level, then sustain.
struct ShakeEnvelope {
    float target, value, rate;
    float attackRate, decayRate;
    float sustain;
    float state;  // 0 attack, 1 decay, 2 sustain
};

constexpr float kAttack = 0.0f, kDecay = 1.0f, kSustain = 2.0f;

inline float ShakeEnvelope_tick(ShakeEnvelope* e) {
    if (e->state == kAttack) {
        e->value = e->rate + e->value;
        if (e->value > e->target) {
            e->value = e->target;
            e->rate = e->decayRate;
            e->target = e->sustain;
            e->state = kDecay;
        }
    } else if (e->state == kDecay) {
        e->value = e->value - e->decayRate;
        if (!(e->value > e->sustain)) {
            e->value = e->sustain;
            e->rate = 0.0f;
            e->state = kSustain;
        }
    }
    return e->value;
}

// Rates from a speed v: the attack rises by v * 22050 / sr per sample, the
// decay falls by v.
inline void ShakeEnvelope_setSpeed(ShakeEnvelope* e, float speed, float sampleRate) {
    e->attackRate = static_cast<float>(static_cast<double>(speed) * 22050.0 / static_cast<double>(sampleRate));
    e->decayRate = speed;
    e->sustain = 0.0f;
}

// An envelope that is no longer finite rests in sustain at 0.
inline void ShakeEnvelope_recover(ShakeEnvelope* e) {
    if (!quavelet::allFinite(e->target, e->value, e->rate)) {
        e->target = e->value = e->rate = 0.0f;
        e->state = kSustain;
    }
}

struct t_shaker {
    t_object x_obj;
    std::int64_t x_count;  // after a change: 129 - n
    float x_res_freq;
    float x_shake_dump;   // after a change: the follower decay 0.02 d + 0.98
    float x_shake_speed;  // after a change: 0.002 s
    float x_shake_max;    // after a change: twice the value sent
    std::int64_t x_countCopy;
    float x_resFreqCopy;
    float x_shakeDumpCopy;
    float x_shakeSpeedCopy;
    float x_shakeMaxCopy;
    std::int64_t x_threshold;  // a draw below it collides
    float x_soundDecay;
    float x_energy;  // peak follower of the envelope
    float x_level;   // sound level
    float x_gain;
    Resonator x_res;  // the one resonance (see shaker_tune)
    ShakeEnvelope x_env;
    float x_sr;
};

// The resonance y = b2 y2 + (b1 y1 + x) with b1 = 1.92 cos(2 pi f / sr)
// (the single-precision 1.92 widened) and b2 = -0.9216. The engine's step
// (x - a1 y1) - a2 y2 with a1 = -b1 and a2 = -b2 is the same sum with every
// sign turned, so it rounds to the same value.
void shaker_tune(Resonator* r, float f, float sampleRate) {
    r->a1 = Resonator_coefficient(f, sampleRate, -1.9199999570846558);
    r->a2 = 0.9216f;
}

// The creation argument is taken and ignored.
void* shaker_new(t_floatarg) {
    auto* x = reinterpret_cast<t_shaker*>(pd_new(shaker_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"res_freq", "shake_dump", "shake_speed", "shake_max"});
    x->x_sr = quavelet::single(sys_getsr());
    x->x_count = 8;
    x->x_res_freq = 3200.0f;
    x->x_shake_dump = 0.999f;
    x->x_shake_speed = 0.001f;
    x->x_shake_max = 0.0f;
    // every copy differs: the first block acts on every parameter
    x->x_countCopy = -1;
    x->x_resFreqCopy = x->x_shakeDumpCopy = x->x_shakeSpeedCopy = x->x_shakeMaxCopy = -1.0f;
    x->x_threshold = 4096;
    x->x_soundDecay = 0.95f;
    x->x_energy = x->x_level = 0.0f;
    x->x_gain = 0.0005f;
    Resonator_clear(&x->x_res);
    shaker_tune(&x->x_res, 3200.0f, x->x_sr);
    x->x_env = {0.0f, 0.0f, 0.0f, 0.0f, 0.001f, 0.0f, kAttack};
    x->x_env.attackRate = static_cast<float>(22.050001047318801 / static_cast<double>(x->x_sr));
    Random_seed(0);
    return x;
}

void shaker_float(t_shaker* x, t_floatarg f) { x->x_count = Shaker_count(f); }

void shaker_bang(t_shaker* x) {
    post("shaker: zeroing delay lines");
    Resonator_clear(&x->x_res);
}

// The block that notices a new damping plays it as the follower's decay
// (see above), the blocks after it 0.02 d + 0.98: past -1 .. 1 the first
// grows the energy at every sample, which the second then keeps for good.
void shaker_shake_dump(t_shaker* x, t_floatarg f) { x->x_shake_dump = quavelet::within(quavelet::single(f), -1.0f, 1.0f); }
// A gain on the whole shake: held within ten times its range.
void shaker_shake_max(t_shaker* x, t_floatarg f) { x->x_shake_max = quavelet::within(quavelet::single(f), -10.0f, 10.0f); }

// The collision threshold for m = 129 - n objects' worth: 32768 / m. With
// 129 objects or more (m of 0 or less) no draw collides.
std::int64_t shaker_threshold(float m) { return m > 0.0f ? quavelet::truncateTo<std::int64_t>(32768.0f / m) : 0; }

t_int* shaker_perform(t_int* w) {
    auto* x = quavelet::arg<t_shaker>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);
    const float count = static_cast<float>(x->x_count);
    const float damp = x->x_shake_dump, speed = x->x_shake_speed, shakeMax = x->x_shake_max;
    const float gain = x->x_gain, soundDecay = x->x_soundDecay;
    ShakeEnvelope env = x->x_env;
    Resonator res = x->x_res;

    float factor = count;
    if (count != static_cast<float>(x->x_countCopy)) {
        const float m = 129.0f - count;
        x->x_count = x->x_countCopy = quavelet::truncateTo<std::int64_t>(m);
        x->x_threshold = shaker_threshold(m);
        factor = m;
    }
    if (Shaker_notice(x->x_res_freq, &x->x_resFreqCopy)) shaker_tune(&res, x->x_res_freq, x->x_sr);
    if (damp != x->x_shakeDumpCopy)
        x->x_shake_dump = x->x_shakeDumpCopy = static_cast<float>(static_cast<double>(damp) * 0.02 + 0.98);
    if (speed != x->x_shakeSpeedCopy) {
        x->x_shake_speed = x->x_shakeSpeedCopy = static_cast<float>(static_cast<double>(speed) * 0.002);
        ShakeEnvelope_setSpeed(&env, std::fabs(speed), x->x_sr);
    }
    if (shakeMax != x->x_shakeMaxCopy) {  // a shake
        x->x_shake_max = x->x_shakeMaxCopy = shakeMax + shakeMax;
        const float toward =
            static_cast<float>((static_cast<double>(shakeMax) * 0.5 - 0.5) * 0.0002);
        ShakeEnvelope_setSpeed(&env, std::fabs(speed + toward), x->x_sr);
        env.target = 1.0f;
        env.rate = env.attackRate;
        env.state = kAttack;
    }

    const std::int64_t threshold = x->x_threshold;
    float energy = x->x_energy, level = x->x_level;
    for (int i = 0; i < n; i++) {
        const float e = ShakeEnvelope_tick(&env) * shakeMax;
        if (e > energy) energy = e;
        energy = energy * damp;
        // the increment chosen by bits, -0 where nothing collides (see Particles_collideWhere)
        level = quavelet::selectBits(Random_draw15() < threshold, (energy * gain) * factor, -0.0f) + level;
        const float in = Noise_tick() * level;
        level = level * soundDecay;
        const float older = res.y2;
        out[i] = Resonator_tick(&res, in) - older;
    }
    ShakeEnvelope_recover(&env);
    Resonator_recover(&res);
    quavelet::settle(energy, level);
    x->x_env = env;
    x->x_res = res;
    x->x_energy = energy;
    x->x_level = level;
    return w + 4;
}

void shaker_dsp(t_shaker* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    dsp_add(shaker_perform, 3, x, sp[0]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void shaker_tilde_setup() {
    shaker_class = quavelet::newClass<t_shaker>("shaker~", shaker_new, nullptr, A_DEFFLOAT);
    quavelet::addMethod(shaker_class, "dsp", shaker_dsp);
    quavelet::addMethod(shaker_class, "float", shaker_float);
    quavelet::addMethod(shaker_class, "bang", shaker_bang);
    quavelet::addSetter<&t_shaker::x_res_freq>(shaker_class, "res_freq");
    quavelet::addMethod(shaker_class, "shake_dump", shaker_shake_dump);
    quavelet::addSetter<&t_shaker::x_shake_speed>(shaker_class, "shake_speed");
    quavelet::addMethod(shaker_class, "shake_max", shaker_shake_max);
}
