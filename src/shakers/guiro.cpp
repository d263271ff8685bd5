// guiro~: a stick scraped along a ridged gourd. A scrape runs its position
// from its start up to 1; while it runs a ratchet falls and jumps back at
// each ridge, and collisions, loudest right after a ridge, excite two
// resonances. Silent between scrapes. Output s[n] - s[n-2] of the two.
#include "frame/multichannel.hpp"
#include "shakers/models.hpp"

namespace {

t_class* guiro_class;

struct t_guiro {
    t_object x_obj;
    Scrape x_scrape;  // position, speed, energy, ratchet (no fixed ratchet step)
    Resonator x_res[2];
    float x_level;  // sound level
    float x_soundDecay;
    std::int64_t x_count;
    float x_shake_damp;  // scrape speed, when it changes
    float x_shake_max;   // scrape start position, when it changes
    float x_res_freq;
    float x_res_freq2;
    std::int64_t x_countCopy;
    float x_shakeDampCopy;
    float x_shakeMaxCopy;
    float x_resFreqCopy;
    float x_resFreq2Copy;
    OutputDelay x_delay;
    float x_sr;  // the rate at creation: the dsp method does not store it
};

void* guiro_new() {
    auto* x = reinterpret_cast<t_guiro*>(pd_new(guiro_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"res_freq", "shake_damp", "shake_max", "res_freq2"});
    x->x_sr = quavelet::single(sys_getsr());
    // a scrape starts as soon as audio runs
    x->x_scrape = {0.0f, 0.00015f, 0.9f, 0.0f, 0.0f};
    for (auto& r : x->x_res) {
        Resonator_clear(&r);
        r.a2 = 0.9409f;
    }
    // the copies equal their parameters: 2500 and 4000 Hz and the speed
    // 0.00015 hold until the parameters change
    x->x_res[0].a1 = Resonator_coefficient(2500.0f, x->x_sr, -1.94);
    x->x_res[1].a1 = Resonator_coefficient(4000.0f, x->x_sr, -1.94);
    x->x_level = 0.0f;
    x->x_soundDecay = 0.95f;
    x->x_count = x->x_countCopy = 128;
    x->x_shake_damp = x->x_shakeDampCopy = 0.9f;
    x->x_shake_max = x->x_shakeMaxCopy = 0.9f;
    x->x_res_freq = x->x_resFreqCopy = 2000.0f;
    x->x_res_freq2 = x->x_resFreq2Copy = 3500.0f;
    OutputDelay_clear(&x->x_delay);
    Random_seed(0);
    return x;
}

void guiro_float(t_guiro* x, t_floatarg f) { x->x_count = Shaker_count(f); }

// A new scrape from the next sample on; the ratchet keeps its value.
void guiro_bang(t_guiro* x) {
    post("guiro: scraping");
    x->x_scrape.position = 0.0f;
}

t_int* guiro_perform(t_int* w) {
    auto* x = quavelet::arg<t_guiro>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);
    Scrape scrape = x->x_scrape;
    Resonator res[2] = {x->x_res[0], x->x_res[1]};
    OutputDelay delay = x->x_delay;
    float level = x->x_level;

    Shaker_noticeCount(&x->x_count, &x->x_countCopy);
    if (Shaker_notice(x->x_res_freq, &x->x_resFreqCopy))
        res[0].a1 = Resonator_coefficient(x->x_res_freq, x->x_sr, -1.94);
    if (Shaker_notice(x->x_shake_damp, &x->x_shakeDampCopy)) scrape.speed = Scrape_speed(x->x_shake_damp);
    if (Shaker_notice(x->x_shake_max, &x->x_shakeMaxCopy)) scrape.position = Scrape_start(x->x_shake_max);
    if (Shaker_notice(x->x_res_freq2, &x->x_resFreq2Copy))
        res[1].a1 = Resonator_coefficient(x->x_res_freq2, x->x_sr, -1.94);

    const std::int64_t count = x->x_count;
    const float soundDecay = x->x_soundDecay;
    for (int i = 0; i < n; i++) out[i] = Guiro_tick(&scrape, &level, soundDecay, res, count, &delay);
    Scrape_recover(&scrape, &level);
    Resonator_recover(&res[0]);
    Resonator_recover(&res[1]);
    OutputDelay_recover(&delay);
    x->x_scrape = scrape;
    x->x_res[0] = res[0];
    x->x_res[1] = res[1];
    x->x_delay = delay;
    x->x_level = level;
    return w + 4;
}

void guiro_dsp(t_guiro* x, t_signal** sp) {
    quavelet::addSingleOutputPerform(guiro_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void guiro_tilde_setup() {
    guiro_class = quavelet::newMultichannelClass<t_guiro>("guiro~", guiro_new, nullptr);
    quavelet::addMainSignalInlet(guiro_class);
    quavelet::addMethod(guiro_class, "dsp", guiro_dsp);
    quavelet::addMethod(guiro_class, "float", guiro_float);
    quavelet::addMethod(guiro_class, "bang", guiro_bang);
    quavelet::addSetter<&t_guiro::x_res_freq>(guiro_class, "res_freq");
    quavelet::addSetter<&t_guiro::x_shake_damp>(guiro_class, "shake_damp");
    quavelet::addSetter<&t_guiro::x_shake_max>(guiro_class, "shake_max");
    quavelet::addSetter<&t_guiro::x_res_freq2>(guiro_class, "res_freq2");
}
