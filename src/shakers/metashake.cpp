// metashake~: one object that plays any of seven shaken instruments, chosen
// by a message: sleigh bells, bamboo chimes, guiro, tambourine, sekere,
// cabasa and maraca, or nothing. It owns five resonators, one shake energy,
// one sound level and one set of controls; each instrument runs the model of
// its stand-alone class on them with its own output scale. Choosing an
// instrument loads its preset and clears the filters; the energy stays.
#include <algorithm>

#include "frame/multichannel.hpp"
#include "shakers/models.hpp"

namespace {

t_class* metashake_class;

// An instrument added here needs its own case in metashake_perform, whose default branch plays
// every value it does not name as one of the bead instruments, the maraca if it is neither sekere
// nor cabasa. kOff never gets that far because perform returns silence for it first.
enum Instrument : std::int64_t {
    kSleigh = 10,
    kBamboo = 11,
    kGuiro = 12,
    kTambourine = 13,
    kSekere = 14,
    kCabasa = 15,
    kMaraca = 16,
    kOff = 17,
};

struct t_metashake {
    t_object x_obj;
    Scrape x_scrape;  // the guiro's position, scrape energy and ratchet
    // Shared by all the instruments: the guiro uses only the sound level and sound decay from it,
    // and keeps its energy in x_scrape.
    Particles x_shake;  // energy, sound level, gain, sound and system decay
    Resonator x_res[5];
    std::int64_t x_instrument;
    float x_count;  // objects; kept fractional
    float x_shake_damp;
    float x_shake_max;  // the guiro: scrape start position
    float x_res_freq[5];  // res_freq, res_freq1 .. res_freq4, Hz
    // The copies hold the values last acted on. Setters only store a parameter, and the next block
    // that plays compares it with its copy, so a message sent while the object is muted takes
    // effect once it sounds again.
    float x_countCopy;
    float x_resFreqCopy[5];
    float x_shakeDampCopy;
    float x_shakeMaxCopy;
    float x_res_spread;  // used limited to 0 .. 0.4
    float x_res_random;  // used limited to 0 .. 0.4
    float x_resSpreadCopy;
    float x_resRandomCopy;
    float x_scrapeVelCopy;
    float x_scrapeVel;  // the guiro's speed, read at every sample
    OutputDelay x_delay;
    float x_sr;
    // 1 / x_sr, kept because the sleigh bells form their angle from the sample period; the other
    // models take the rate.
    float x_period;
    std::int64_t x_power;  // 0 mutes
};

void* metashake_new() {
    auto* x = reinterpret_cast<t_metashake*>(pd_new(metashake_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"shake_damp", "shake_max", "res_freq", "res_freq1", "res_freq2", "res_freq3",
                                      "res_freq4", "scrapeVel", "res_spread", "res_random"});
    x->x_sr = quavelet::single(sys_getsr());
    x->x_period = 1.0f / x->x_sr;
    x->x_power = 1;
    for (int k = 0; k < 5; k++) {
        x->x_res_freq[k] = 2220.0f;
        // The fifth copy differs from its parameter, so the first sleigh bell block notices a
        // change there. That only updates the copy, since the bells pass no resonator to
        // metashake_resonance.
        x->x_resFreqCopy[k] = k < 4 ? 2220.0f : 0.0f;
    }
    x->x_scrapeVel = x->x_scrapeVelCopy = 0.00015f;
    // The last value, the ratchet's fixed fall of 0.0005 per sample, is set only here and holds
    // for every later scrape.
    x->x_scrape = {0.0f, 0.00015f, 0.0f, 0.0f, 0.0005f};
    x->x_shake_damp = x->x_shakeDampCopy = 0.9f;
    x->x_shake_max = x->x_shakeMaxCopy = 0.9f;
    x->x_res_spread = x->x_resSpreadCopy = 0.0f;
    x->x_res_random = x->x_resRandomCopy = 0.0f;
    // the sleigh bells, untuned until the first collision tunes them
    x->x_instrument = kSleigh;
    x->x_count = x->x_countCopy = 32.0f;
    // the gain is the sleigh bells' for their 32 objects, ln 32 * 30 / 32 (as Shaker_gainLn gives it)
    x->x_shake = {0.0f, 0.0f, 3.2491274f, 0.97f, 0.9994f};
    // With a1 at 0 the bells have no pitch yet; 0.9801 is 0.99 squared, the partner of the -1.98
    // that SleighBells_retune uses.
    for (auto& r : x->x_res) r = {0.0f, 0.0f, 0.0f, 0.0f, 0.9801f};
    OutputDelay_clear(&x->x_delay);
    Random_seed(0);
    return x;
}

// Empties only what is ringing. Shake energy, sound level and tunings stay, so a shake under way
// goes on exciting the filters after a bang.
void metashake_clear(t_metashake* x) {
    post("metashake: zeroing delay lines");
    OutputDelay_clear(&x->x_delay);
    for (auto& r : x->x_res) Resonator_clear(&r);
}

void metashake_bang(t_metashake* x) { metashake_clear(x); }

// An instrument's preset: count (its copy too, so the preset gain holds
// until the count changes), gain, decays and the resonators it tunes.
struct Tuning {
    float f;
    // -2R for the pole radius R, whose square is a2: -1.92 gives R = 0.96 and a2 = 0.9216. The two
    // must change together, and so must the same constant in metashake_perform, which retunes a1
    // alone when a frequency changes.
    double minusTwoR;
    float a2;
};
struct Preset {
    Instrument instrument;
    float count, gain, soundDecay, systemDecay;
    // How many entries of `tunings` are loaded, from resonator 0 up; the entries after them are
    // zero and must not reach a resonator.
    int resonators;
    Tuning tunings[3];
};
// Sleigh bells and guiro are absent because metashake_switch sets them by hand: each keeps some
// values that a preset would overwrite.
constexpr Preset kPresets[] = {
    {kBamboo, 5.0f, 0.8f, 0.95f, 0.99995f, 3,
     {{2800.0f, -1.99, 0.990025f}, {2240.0f, -1.99, 0.990025f}, {3360.0f, -1.99, 0.990025f}}},
    {kTambourine, 32.0f, 0.75f, 0.95f, 0.9985f, 3,
     {{2300.0f, -1.92, 0.9216f}, {5600.0f, -1.98, 0.9801f}, {8100.0f, -1.98, 0.9801f}}},
    {kSekere, 64.0f, 1.875f, 0.96f, 0.999f, 1, {{5500.0f, -1.2, 0.36f}}},
    {kCabasa, 512.0f, 1.0546875f, 0.95f, 0.997f, 1, {{3000.0f, -1.4, 0.49f}}},
    {kMaraca, 25.0f, 3.715085f, 0.95f, 0.999f, 1, {{3200.0f, -1.92, 0.9216f}}},
};

void metashake_tune(t_metashake* x, int k, const Tuning& t) {
    x->x_res[k].a1 = Resonator_coefficient(t.f, x->x_sr, t.minusTwoR);
    x->x_res[k].a2 = t.a2;
}

// The frequency parameters and their copies are left alone, so the preset's pitch holds until a
// parameter changes: a maraca rings at 3200 Hz while res_freq still reads 2220. Likewise the
// preset's system decay replaces an earlier shake_damp that was already noticed, while one sent
// but not yet noticed is applied in the next block.
void metashake_load(t_metashake* x, const Preset& p) {
    x->x_count = x->x_countCopy = p.count;
    x->x_shake.gain = p.gain;
    x->x_shake.soundDecay = p.soundDecay;
    x->x_shake.systemDecay = p.systemDecay;
    for (int k = 0; k < p.resonators; k++) metashake_tune(x, k, p.tunings[k]);
}

void metashake_switch(t_metashake* x, Instrument instrument, const char* text) {
    post("%s", text);
    metashake_clear(x);
    // Position 1 is the end of a scrape, so none is left half run for a later return to the guiro.
    // Going to the guiro the sound level is not zeroed, and its first samples start from the level
    // the last instrument left.
    if (instrument != kGuiro) {
        x->x_scrape.position = 1.0f;
        x->x_scrape.energy = 0.0f;
        x->x_shake.level = 0.0f;
    }
    x->x_instrument = instrument;
    if (instrument == kSleigh) {  // the bells keep their tuning
        x->x_count = x->x_countCopy = 32.0f;
        x->x_shake = {x->x_shake.energy, x->x_shake.level, 3.2491274f, 0.97f, 0.9994f};
        // Only a2 is set: a1 keeps whatever the last instrument left until the first collision
        // retunes all five bells.
        for (auto& r : x->x_res) r.a2 = 0.9801f;
    } else if (instrument == kGuiro) {  // gain and system decay unchanged; a scrape starts at once
        x->x_count = x->x_countCopy = 128.0f;
        x->x_shake.soundDecay = 0.95f;
        metashake_tune(x, 0, {2500.0f, -1.94, 0.9409f});
        metashake_tune(x, 1, {4000.0f, -1.94, 0.9409f});
        x->x_scrapeVel = 0.00015f;
        // From 0 the first sample's fall takes the ratchet below 0 and it jumps to 1, so the
        // scrape opens on a ridge. At 0.00015 per sample it then lasts about 6667 samples.
        x->x_scrape.ratchet = 0.0f;
        x->x_scrape.position = 0.0f;
    }
    // No entry matches for the bells, the guiro or off, and the loop then does nothing.
    for (const auto& p : kPresets)
        if (p.instrument == instrument) metashake_load(x, p);
}

void metashake_setsleigh(t_metashake* x) { metashake_switch(x, kSleigh, "metashaker: sleigh bells"); }
void metashake_setbamboo(t_metashake* x) { metashake_switch(x, kBamboo, "metashaker: bamboo chimes"); }
void metashake_setguiro(t_metashake* x) { metashake_switch(x, kGuiro, "metashaker: guiro"); }
void metashake_settamb(t_metashake* x) { metashake_switch(x, kTambourine, "metashaker: tambourine"); }
void metashake_setseke(t_metashake* x) { metashake_switch(x, kSekere, "metashaker: sekere"); }
void metashake_setcabasa(t_metashake* x) { metashake_switch(x, kCabasa, "metashaker: cabasa"); }
void metashake_setmaraca(t_metashake* x) { metashake_switch(x, kMaraca, "metashaker: maraca"); }
void metashake_setoff(t_metashake* x) { metashake_switch(x, kOff, "metashaker: turning off"); }

// Each float atom in turn sets the power; other atoms are skipped.
void setpower(t_metashake* x, t_symbol*, int argc, t_atom* argv) {
    for (int i = 0; i < argc; i++) {
        if (argv[i].a_type != A_FLOAT) continue;
        // Truncation means 0.5 becomes 0 and mutes, while any value that truncates to something
        // else, negative ones included, leaves the sound on. With several floats the last one
        // wins.
        const int power = quavelet::truncateTo<int>(argv[i].a_w.w_float);
        x->x_power = power;
        post("shake: setting power: %d", power);
    }
}

// ---------------------------------------------------------------- control
// The count, at least 1.0 (a NaN too), and the instrument's gain for it.
void metashake_count(t_metashake* x, Particles* shake) {
    if (x->x_count == x->x_countCopy) return;
    // Written so that a NaN fails the comparison and gives 1. Storing the result in both fields
    // keeps the limited count from being noticed again, and keeps the divisions below away from 0.
    const float n = x->x_count > 1.0f ? x->x_count : 1.0f;
    x->x_count = x->x_countCopy = n;
    switch (x->x_instrument) {
        // At the preset's 32 objects this is 24 / 32 = 0.75, the gain kPresets loads.
        case kTambourine: shake->gain = 24.0f / n; break;
        case kSekere: shake->gain = Shaker_gainLog4(n, 40.0); break;
        case kCabasa:
        case kMaraca: shake->gain = Shaker_gainLog4(n, 120.0); break;
        default: shake->gain = Shaker_gainLn(n, 30.0); break;  // the guiro never reads it
    }
}

void metashake_damping(t_metashake* x, Particles* shake) {
    if (Shaker_notice(x->x_shake_damp, &x->x_shakeDampCopy)) shake->systemDecay = Shaker_systemDecay(x->x_shake_damp);
}

void metashake_shake(t_metashake* x, Particles* shake) {
    if (Shaker_notice(x->x_shake_max, &x->x_shakeMaxCopy)) Particles_shake(shake, x->x_shake_max);
}

// res_freq (k = 0) to res_freq4: the copy, and when `minusTwoR` is given
// the resonator k tuned to it.
void metashake_resonance(t_metashake* x, int k, Resonator* res = nullptr, double minusTwoR = 0.0) {
    // The notice comes first in the condition so that the copy is updated even without a
    // resonator. Instruments that pass none read x_res_freq directly at their next collision.
    if (Shaker_notice(x->x_res_freq[k], &x->x_resFreqCopy[k]) && res)
        res->a1 = Resonator_coefficient(x->x_res_freq[k], x->x_sr, minusTwoR);
}

// res_spread and res_random: the copy takes the value as sent, the
// parameter is limited to 0 .. 0.4.
void metashake_limited(float* value, float* copy) {
    // A value of 0.7 leaves 0.7 in the copy and 0.4 in the parameter, so the next block notices
    // once more, copies 0.4 and settles.
    if (!Shaker_notice(*value, copy)) return;
    if (static_cast<double>(*value) > 0.4) *value = 0.4f;
    else if (*value < 0.0f) *value = 0.0f;
}

// ---------------------------------------------------------------- perform
t_int* metashake_perform(t_int* w) {
    auto* x = quavelet::arg<t_metashake>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);
    // Returns before any state is touched: energy, filters and scrape stand still while muted, and
    // with the power back on the sound resumes where it stopped.
    if (x->x_power == 0 || x->x_instrument == kOff) {
        for (int i = 0; i < n; i++) out[i] = 0.0f;
        return w + 4;
    }
    // The models work on these locals, which are written back at the end of the block; a path that
    // returned in between would lose the block's changes.
    Particles shake = x->x_shake;
    Scrape scrape = x->x_scrape;
    Resonator res[5];
    for (int k = 0; k < 5; k++) res[k] = x->x_res[k];
    OutputDelay delay = x->x_delay;
    // A view of `res`, not a copy: first<2>() and first<3>() hand a model the leading resonators
    // of the same array.
    const std::span<Resonator, 5> all(res);

    // Runs before the switch because it sets the gain in the local `shake`, which the collisions
    // of this block already use.
    metashake_count(x, &shake);
    switch (x->x_instrument) {
        case kSleigh: {
            metashake_resonance(x, 0);
            metashake_damping(x, &shake);
            metashake_shake(x, &shake);
            for (int k = 1; k < 5; k++) metashake_resonance(x, k);
            const float count = x->x_count;
            // Sized to match the 64 sample steps of the loop below: a block of 100 runs as 64 and
            // then 36.
            float bells[64];  // the bells' own output, scaled in single precision
            for (int start = 0; start < n; start += 64) {
                const int len = std::min(64, n - start);
                SleighBells_run(&shake, all, x->x_res_freq, x->x_period, count, &delay, bells, len);
                for (int i = 0; i < len; i++) out[start + i] = bells[i] * 5.0f;
            }
            break;
        }
        case kBamboo: {
            metashake_resonance(x, 0);
            metashake_damping(x, &shake);
            metashake_shake(x, &shake);
            metashake_limited(&x->x_res_spread, &x->x_resSpreadCopy);
            metashake_limited(&x->x_res_random, &x->x_resRandomCopy);
            // The centre is used only when a collision retunes the chimes; until the first one
            // they ring at the preset's 2800, 2240 and 3360 Hz.
            const float count = x->x_count, centre = x->x_res_freq[0];
            const float spread = x->x_res_spread, randomness = x->x_res_random;
            for (int i = 0; i < n; i++)
                out[i] = BambooChimes_tick(&shake, all.first<3>(), centre, spread, randomness, x->x_sr, count) * 5.0f;
            break;
        }
        // A shake_damp sent now stays unnoticed, and the next instrument that examines it applies
        // it over its preset's decay.
        case kGuiro: {  // shake_damp is not examined
            metashake_resonance(x, 0, &res[0], -1.94);
            Shaker_notice(x->x_scrapeVel, &x->x_scrapeVelCopy);  // read at every sample
            if (Shaker_notice(x->x_shake_max, &x->x_shakeMaxCopy)) scrape.position = Scrape_start(x->x_shake_max);
            metashake_resonance(x, 1, &res[1], -1.94);
            // Set afresh in every block rather than on a change, and limited to 0 .. 1, so the
            // speed stored in x_scrape carries nothing over. The notice above only keeps the copy
            // current.
            scrape.speed = Scrape_speed(x->x_scrapeVel);
            const float count = x->x_count;
            for (int i = 0; i < n; i++) {
                const float d = Guiro_tick(&scrape, &shake.level, shake.soundDecay, all.first<2>(), count, &delay);
                // The product is formed in double and rounded once to float.
                out[i] = static_cast<float>(static_cast<double>(d) * 0.05);
            }
            break;
        }
        case kTambourine: {
            metashake_resonance(x, 0, &res[0], -1.92);
            metashake_damping(x, &shake);
            metashake_shake(x, &shake);
            // The two jingles take no resonator here, as their frequencies are read at each
            // collision; only the frame, resonator 0, is retuned directly.
            metashake_resonance(x, 1);
            metashake_resonance(x, 2);
            metashake_limited(&x->x_res_random, &x->x_resRandomCopy);
            const float count = x->x_count, randomness = x->x_res_random;
            // a jingle's new centre at a collision: (N f) q + f
            const auto wander = [randomness](float noise, float f) { return (noise * f) * randomness + f; };
            for (int i = 0; i < n; i++)
                out[i] = Tambourine_tick(&shake, all.first<3>(), x->x_res_freq[1], x->x_res_freq[2], x->x_sr, count,
                                         wander, &delay) *
                         100.0f;
            break;
        }
        default: {  // sekere, cabasa, maraca: one resonator
            const Instrument kind = static_cast<Instrument>(x->x_instrument);
            // These must stay the minusTwoR values of the three presets, since a2 is not touched
            // here.
            metashake_resonance(x, 0, &res[0], kind == kSekere ? -1.2 : kind == kCabasa ? -1.4 : -1.92);
            metashake_damping(x, &shake);
            metashake_shake(x, &shake);
            const float count = x->x_count;
            for (int i = 0; i < n; i++) {
                float before;
                const float y = Beads_tick(&shake, &res[0], count, &before);
                // The sekere differences outputs two samples apart, y[n-1] - y[n-3], and alone of
                // the three needs the delay; the other two take y[n] - y[n-1]. Multiplying by 10
                // twice rounds twice, so a single factor of 100 could change the last bit.
                if (kind == kSekere) out[i] = ((before - OutputDelay_push(&delay, before)) * 10.0f) * 10.0f;
                else if (kind == kCabasa) out[i] = ((y - before) * 10.0f) * 10.0f;
                else out[i] = (y - before) * 40.0f;
            }
            break;
        }
    }
    // The instrument is tested first in each pair, so only the playing one's filters are held to
    // its rest level. The chimes pass no delay because their model has none. Guiro and bead
    // instruments are not retuned at random and have no such check.
    const bool rested = (x->x_instrument == kSleigh && Voice_restAbove(all, &delay, kSleighBellsRest)) ||
                        (x->x_instrument == kBamboo && Voice_restAbove(all.first<3>(), nullptr, kBambooChimesRest)) ||
                        (x->x_instrument == kTambourine && Voice_restAbove(all.first<3>(), &delay, kTambourineRest));
    // Without this the remaining energy and level would drive the filters up again in the next
    // block.
    if (rested) shake.energy = shake.level = 0.0f;
    // Goes first, while shake.level still holds the block's own result: a level that is not finite
    // ends the scrape as well, whichever instrument produced it.
    Scrape_recover(&scrape, &shake.level);
    Particles_recover(&shake);
    OutputDelay_recover(&delay);
    // All five are recovered and stored, also those the instrument did not use, because the next
    // one shares them.
    for (int k = 0; k < 5; k++) {
        Resonator_recover(&res[k]);
        x->x_res[k] = res[k];
    }
    x->x_shake = shake;
    x->x_scrape = scrape;
    x->x_delay = delay;
    return w + 4;
}

void metashake_dsp(t_metashake* x, t_signal** sp) {
    // Replaces the rate taken at creation with that of the signal, and the period has to follow
    // it.
    x->x_sr = quavelet::single(sp[0]->s_sr);
    x->x_period = 1.0f / x->x_sr;
    quavelet::addSingleOutputPerform(metashake_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void metashake_tilde_setup() {
    metashake_class = quavelet::newMultichannelClass<t_metashake>("metashake~", metashake_new, nullptr);
    quavelet::addMainSignalInlet(metashake_class);
    quavelet::addMethod(metashake_class, "dsp", metashake_dsp);
    // The count is stored as sent, fraction included, and limited to at least 1 by metashake_count
    // in the next playing block.
    quavelet::addSetter<&t_metashake::x_count>(metashake_class, "float");
    quavelet::addMethod(metashake_class, "bang", metashake_bang);
    quavelet::addMethod(metashake_class, "sleigh", metashake_setsleigh);
    quavelet::addMethod(metashake_class, "tambourine", metashake_settamb);
    quavelet::addMethod(metashake_class, "bamboo", metashake_setbamboo);
    quavelet::addMethod(metashake_class, "guiro", metashake_setguiro);
    quavelet::addMethod(metashake_class, "sekere", metashake_setseke);
    quavelet::addMethod(metashake_class, "cabasa", metashake_setcabasa);
    quavelet::addMethod(metashake_class, "maraca", metashake_setmaraca);
    quavelet::addMethod(metashake_class, "off", metashake_setoff);
    quavelet::addMethod(metashake_class, "power", setpower);
    quavelet::addSetter<&t_metashake::x_shake_damp>(metashake_class, "shake_damp");
    quavelet::addSetter<&t_metashake::x_shake_max>(metashake_class, "shake_max");
    // The second argument picks the element of x_res_freq, so the plain name res_freq is index 0
    // and the numbered names follow from 1.
    quavelet::addSetter<&t_metashake::x_res_freq, 0>(metashake_class, "res_freq");
    quavelet::addSetter<&t_metashake::x_res_freq, 1>(metashake_class, "res_freq1");
    quavelet::addSetter<&t_metashake::x_res_freq, 2>(metashake_class, "res_freq2");
    quavelet::addSetter<&t_metashake::x_res_freq, 3>(metashake_class, "res_freq3");
    quavelet::addSetter<&t_metashake::x_res_freq, 4>(metashake_class, "res_freq4");
    quavelet::addSetter<&t_metashake::x_scrapeVel>(metashake_class, "scrapeVel");
    quavelet::addSetter<&t_metashake::x_res_spread>(metashake_class, "res_spread");
    quavelet::addSetter<&t_metashake::x_res_random>(metashake_class, "res_random");
}
