// What marimba~, vibraphone~ and agogo~ share: the record, the methods, the
// dsp method and the perform routine (see percussion.hpp).
#include "frame/multichannel.hpp"
#include "modal/percussion.hpp"
#include "units/limits.hpp"

#include <cmath>

namespace quavelet::modal {

namespace {

// Lets go of the two players the voice holds; the record itself is the host's to release after
// this returns.
void modal_free(t_modal* x) {
    HeaderSnd_free(&x->x_voice.strikePlayer);
    HeaderSnd_free(&x->x_voice.vibrato);
}

// The stored controls only store; the perform routine applies them.
// The hardness sets the master gain (and the marimba's strike rate, as a
// power of 2) and the vibrato depth scales the output, in proportion: the
// hardness is held within 0 .. 2 (below 0 the vibraphone's strike rate turns
// negative), the depth within ten times its range.
void modal_float(t_modal* x, t_floatarg f) { x->x_hardness = quavelet::within(quavelet::single(f), 0.0f, 2.0f); }
// The strike filter's pole is 1 - sa: outside 0 .. 2 it leaves the unit
// circle (and a note-off's damping 1 - 0.03 sa lifts the modes' poles past
// it), so the amplitude is held there. A NaN passes, to be recovered.
void modal_sa(t_modal* x, t_floatarg f) {
    x->x_amplitude = quavelet::within(quavelet::single(f), 0.0f, 2.0f);
}
void modal_va(t_modal* x, t_floatarg f) { x->x_vibratoGain = quavelet::within(quavelet::single(f), -10.0f, 10.0f); }
// A frequency's size is held within 20 Hz .. half the voice's rate. Modes
// tuned near 0 Hz gain by up to 1 / (1 - 0.9999)^2 and keep that ringing
// when retuned; past half the rate the stored ratios are halved for good
// (folded), towards 0 Hz for a frequency without bound. (Before any
// frequency the voice stays at 0 Hz, as it is made.)
void modal_freq(t_modal* x, t_floatarg f) {
    const float v = quavelet::single(f), half = x->x_voice.sampleRate * 0.5f;
    x->x_freq = v < 0.0f ? -quavelet::within(-v, 20.0f, half) : quavelet::within(v, 20.0f, half);
}

// At once, with the stored values, leaving the applied ones alone.
void modal_noteon(t_modal* x) { Modal4_noteOn(&x->x_voice, x->x_freq, x->x_amplitude); }
// The applied amplitude stays as it was, so an amplitude stored just before either message still
// differs at the next block and strikes there.
void modal_noteoff(t_modal* x) { Modal4_noteOff(&x->x_voice, x->x_amplitude); }

// coefficient * sin(multiplier * angle + offset), with the sine rounded to float before the
// product. Coefficient 0.08, multiplier 0.7, offset 0 at position 0.5: the angle is pi/2, the sine
// of 0.35 pi is 0.891 and the gain 0.0713. A negative coefficient turns the mode's phase over.
float positionGain(const PositionGain& g, float angle) {
    const float s = static_cast<float>(quavelet::math::sin(g.multiplier * static_cast<double>(angle) + g.offset));
    return static_cast<float>(g.coefficient * static_cast<double>(s));
}

// The level a mode rings at, from its two states and its poles: for
// w[n] = p0 w[n-1] + p1 w[n-2] the quantity w1^2 - p0 w1 w2 - p1 w2^2 only
// decays with the radius squared, and the mode's output w - w2 swings by
// twice its root. Retuned, the same states ring at the level of the new
// poles: at a mode near 0 Hz or half the rate, which holds up to 1e8 times
// its input, a higher note sets free hundreds of times the ordinary level.
double modeLevel(const BiQuad& f) {
    const double w1 = f.states[0], w2 = f.states[1], p0 = f.poleCoeffs[0], p1 = f.poleCoeffs[1];
    return 2.0 * std::sqrt(std::fabs(w1 * w1 - p0 * w1 * w2 - p1 * w2 * w2));
}

// No tuning set once can tell such a release from ordinary ringing; its
// level can. A voice whose modes would ring above the instrument's rest
// (after a retune, before it sounds) comes back to rest, as a hand damps a
// bar; the strike plays on. NaN states are left to the recovery.
void restAbove(Modal4* v, float rest) {
    for (const BiQuad& f : v->filters)
        if (modeLevel(f) > rest) {
            for (BiQuad& g : v->filters) BiQuad_clear(&g);
            return;
        }
}

t_int* modal_perform(t_int* w) {
    auto* x = quavelet::arg<t_modal>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);
    const Instrument& instrument = *x->x_instrument;

    const float hardness = x->x_hardness, position = x->x_position, amplitude = x->x_amplitude;
    const float vibratoFreq = x->x_vibratoFreq, vibratoGain = x->x_vibratoGain, freq = x->x_freq;
    Modal4 voice = x->x_voice;
    std::int32_t extraStrikes = x->x_multiStrikes;

    if (freq != x->x_appliedFreq) {
        Modal4_setFreq(&voice, freq);
        x->x_appliedFreq = freq;
    }
    if (hardness != x->x_appliedHardness) {
        const double h = static_cast<double>(hardness);
        HeaderSnd_setRate(&voice.strikePlayer, static_cast<float>(instrument.rateFromHardness(h)));
        Modal4_setMasterGain(&voice, static_cast<float>(instrument.masterFromHardness(h)));
        x->x_appliedHardness = hardness;
    }
    if (position != x->x_appliedPosition) {
        const float angle = static_cast<float>(static_cast<double>(position) * 3.141592653589793);
        for (int i = 0; i < 3; i++) Modal4_setFiltGain(&voice, i, positionGain(instrument.positionGains[i], angle));
        x->x_appliedPosition = position;
    }
    if (amplitude != x->x_appliedAmplitude) {
        // one strike in sixteen is followed by another
        if (instrument.multiStrike) extraStrikes = Random_draw15() < 2048 ? 1 : 0;
        Modal4_strike(&voice, amplitude);
        x->x_appliedAmplitude = amplitude;
    }
    HeaderSnd_setFreq(&voice.vibrato, vibratoFreq, x->x_sr);
    voice.vibratoGain = vibratoGain;
    restAbove(&voice, instrument.modeRest);

    for (int i = 0; i < n; i++) {
        // the strike plays once more while the modes still ring
        if (extraStrikes > 0 && voice.strikePlayer.finished) {
            HeaderSnd_reset(&voice.strikePlayer);
            extraStrikes--;
        }
        out[i] = Modal4_tick(&voice);
    }
    Modal4_recover(&voice);
    x->x_voice = voice;
    x->x_multiStrikes = extraStrikes;
    return w + 4;
}

// The voice keeps the rate it was made with for its tuning; only the
// vibrato follows the rate of the signal.
void modal_dsp(t_modal* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    quavelet::addSingleOutputPerform(modal_perform, x, sp);
}

}  // namespace

void* modal_new(t_class* c, const Instrument& instrument) {
    auto* x = reinterpret_cast<t_modal*>(pd_new(c));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"spos", "sa", "vf", "va", "freq"});
    x->x_instrument = &instrument;
    x->x_sr = quavelet::single(sys_getsr());
    Modal4* voice = &x->x_voice;
    Modal4_init(voice, x->x_sr);
    // Without its strike (the table could not be copied) the voice stays silent.
    HeaderSnd_alloc(&voice->strikePlayer, instrument.strikeTable, instrument.strikeLength, "oneshot");
    HeaderSnd_setRate(&voice->strikePlayer, instrument.strikeRate);
    for (int i = 0; i < 4; i++) Modal4_setRatioAndReson(voice, i, instrument.ratios[i], instrument.resonances[i]);
    for (int i = 0; i < 4; i++) Modal4_setFiltGain(voice, i, instrument.gains[i]);
    Modal4_setDirectGain(voice, instrument.directGain);
    Modal4_setMasterGain(voice, instrument.masterGain);
    x->x_multiStrikes = 0;
    x->x_appliedFreq = x->x_freq;
    post("%s", instrument.creation);
    return x;
}

t_class* modal_setup(const Instrument& instrument, void* (*constructor)()) {
    t_class* c = quavelet::newMultichannelClass<t_modal>(instrument.name, constructor, modal_free);
    quavelet::addMainSignalInlet(c);
    quavelet::addMethod(c, "float", modal_float);
    quavelet::addSetter<&t_modal::x_position>(c, "spos");
    quavelet::addMethod(c, "sa", modal_sa);
    quavelet::addSetter<&t_modal::x_vibratoFreq>(c, "vf");
    quavelet::addMethod(c, "va", modal_va);
    quavelet::addMethod(c, "freq", modal_freq);
    quavelet::addMethod(c, "noteon", modal_noteon);
    quavelet::addMethod(c, "noteoff", modal_noteoff);
    quavelet::addMethod(c, "dsp", modal_dsp);
    return c;
}

}  // namespace quavelet::modal
