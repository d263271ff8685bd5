// terrain~: wave-terrain synthesis from a named host array read as a stack
// of equal frames laid end to end. The left signal (0 to 1) picks a column
// within a frame, the right signal (0 to 1) moves across the frames,
// interpolating linearly between the two frames around it. Multichannel
// signals read the terrain channel by channel; a signal of fewer channels
// serves the other's channels in turn (one channel serves them all), as
// the host's arithmetic objects combine channel counts.
#include <cstdint>

#include "frame/multichannel.hpp"
#include "utilities/utilities.hpp"

namespace {

t_class* terrain_class;

struct t_terrain {
    t_object x_obj;
    t_float x_in;          // constant of the main inlet while nothing is connected
    t_symbol* x_arrayname;
    // The array's samples and length as the last lookup (at dsp or `set`)
    // found them; none when it found no array. The lookup tells the host the
    // array is read by DSP, so the host rebuilds the DSP chain (and so looks
    // again) whenever it resizes, deletes or defines an array: the samples
    // are never read through a pointer the host has let go.
    t_word* x_words;
    int x_length;
    std::int64_t x_size;    // frame length in array positions; at least 1
    std::int64_t x_frames;  // 2 .. 32
    float x_framestep;    // 1 / (frames - 1)
};

constexpr std::int64_t kMinFrames = 2, kMaxFrames = 32;

void terrain_lookup(t_terrain* x) {
    x->x_words = nullptr;
    x->x_length = 0;
    auto* a = reinterpret_cast<t_garray*>(pd_findbyclass(x->x_arrayname, garray_class));
    if (!a) {
        pd_error(x, "terrain~: no buffer~ %s (error %d)", x->x_arrayname->s_name, 0);
        return;
    }
    int length = 0;
    t_word* words = nullptr;
    if (!garray_getfloatwords(a, &length, &words) || !words) return;  // the host has said why
    garray_usedindsp(a);
    x->x_words = words;
    x->x_length = length;
}

void terrain_set(t_terrain* x, t_symbol* s) {
    x->x_arrayname = s;
    terrain_lookup(x);
}

void terrain_size(t_terrain* x, t_floatarg f) {
    const auto n = quavelet::truncateTo<std::int64_t>(f);
    x->x_size = n < 1 ? 1 : n;
}

void terrain_frames(t_terrain* x, t_floatarg f) {
    x->x_frames = quavelet::truncateClamped<std::int64_t>(f, kMinFrames, kMaxFrames);
    x->x_framestep = 1.0f / static_cast<float>(x->x_frames - 1);
}

void* terrain_new(t_symbol* name, t_floatarg size, t_floatarg frames) {
    auto* x = reinterpret_cast<t_terrain*>(pd_new(terrain_class));
    quavelet::addSignalInlet(&x->x_obj);
    quavelet::addSignalOutlet(&x->x_obj);
    x->x_arrayname = name;
    x->x_words = nullptr;  // looked up at the first dsp call or `set`
    x->x_length = 0;
    x->x_size = 512;
    if (size != 0.0f) terrain_size(x, size);
    x->x_frames = kMinFrames;
    x->x_framestep = 1.0f;
    if (frames != 0.0f) terrain_frames(x, frames);
    return x;
}

// One block over an array of `length` words that holds every frame of the
// columns read up to sample `i`; returns the sample at which it stopped (the
// first whose column lacks a last frame, or n). With two frames the frame
// search always yields frame 0, so it is left out.
template <bool twoFrames>
int terrain_block(const t_terrain* x, const t_sample* xin, const t_sample* yin, t_sample* out, int n,
                  const t_word* table, std::int64_t length) {
    const std::int64_t size = x->x_size, frames = x->x_frames;
    const float step = x->x_framestep, sizeF = static_cast<float>(size);
    const float lastFrame = static_cast<float>(frames - 1);
    // col + (frames - 1) * size >= length for any col >= 0 once size
    // reaches the length; below it the product cannot overflow.
    if (size >= length) return 0;
    const std::int64_t lastOffset = (frames - 1) * size;
    // The frame is the first k from 1 on whose edge k * step reaches y, less
    // one; where none does (a NaN), the last sample's. The edges rise with k,
    // so while y stays above the frame's lower edge and within its upper one
    // the search would find that frame again, and is left out.
    float edges[kMaxFrames];
    if constexpr (!twoFrames)
        for (std::int64_t k = 1; k < frames; k++) edges[k] = static_cast<float>(k) * step;
    // Up to 2^24 every whole number is a float: x * size limited to 0 .. size
    // - 1 (NaN to 0) before it is truncated gives the very column that its
    // 64-bit truncation limited afterwards gives.
    const bool floatColumns = size <= (std::int64_t{1} << 24);
    const float lastColumn = static_cast<float>(size - 1);
    std::int64_t e = 0;  // the frame index, carried from sample to sample
    const t_word* rowLo = table;  // frame e and the one above it
    const t_word* rowHi = table + size;
    for (int i = 0; i < n; i++) {
        const float xv = quavelet::single(xin[i]), yv = quavelet::single(yin[i]);
        std::int64_t col;
        if (floatColumns) {
            const float p = xv * sizeF;
            col = static_cast<std::int32_t>(p >= 0.0f ? (p <= lastColumn ? p : lastColumn) : 0.0f);
        } else {
            col = quavelet::truncateTo<std::int64_t>(xv * sizeF);
            if (col < 0) col = 0;
            if (col >= size) col = size - 1;  // below the length, as size is
        }
        if (col + lastOffset >= length) return i;
        const float y = yv < 0.0f ? 0.0f : (yv > 1.0f ? 1.0f : yv);
        if constexpr (!twoFrames)
            if (!(edges[e + 1] >= y && (e == 0 || edges[e] < y)))
                for (std::int64_t k = 1; k < frames; k++)
                    if (edges[k] >= y) {
                        e = k - 1;
                        rowLo = table + e * size;
                        rowHi = rowLo + size;
                        break;
                    }
        const float f = y * lastFrame - static_cast<float>(e);
        const float lo = quavelet::single(rowLo[col].w_float), hi = quavelet::single(rowHi[col].w_float);
        out[i] = static_cast<float>(static_cast<double>(f * hi) + static_cast<double>(lo) * (1.0 - static_cast<double>(f)));
    }
    return n;
}

// Arguments as quavelet::addChannelPerform lays them out: x and y inputs,
// one output.
t_int* terrain_perform(t_int* w) {
    const auto* x = quavelet::arg<t_terrain>(w, 1);
    return quavelet::forEachChannel<2, 1>(w, [x](int, const auto& ins, const auto& outs, int n) {
        const t_sample* xin = ins[0];
        const t_sample* yin = ins[1];
        t_sample* out = outs[0];
        const t_word* table = x->x_words;
        const int length = x->x_length;
        int i = 0;
        if (table)
            i = x->x_frames == 2 ? terrain_block<true>(x, xin, yin, out, n, table, length)
                                 : terrain_block<false>(x, xin, yin, out, n, table, length);
        for (; i < n; i++) out[i] = 0.0f;  // no array, or one too short: the rest of the block is silent
    });
}

void terrain_dsp(t_terrain* x, t_signal** sp) {
    terrain_lookup(x);
    const int channels = quavelet::combinedChannels({sp[0], sp[1]});
    quavelet::setOutputChannels(sp + 2, 1, channels);
    quavelet::addChannelPerform<2, 1>(
        terrain_perform, x, channels, channels, sp[0]->s_n,
        {{{sp[0]->s_vec, quavelet::channelCount(sp[0])}, {sp[1]->s_vec, quavelet::channelCount(sp[1])}}}, {sp[2]->s_vec});
}

}  // namespace

QUAVELET_EXPORT void terrain_tilde_setup() {
    terrain_class = quavelet::newMultichannelClass<t_terrain>("terrain~", terrain_new, nullptr, A_SYMBOL, A_DEFFLOAT,
                                                              A_DEFFLOAT);
    quavelet::addMainSignalInlet<&t_terrain::x_in>(terrain_class);
    quavelet::addMethod(terrain_class, "dsp", terrain_dsp);
    quavelet::addMethod(terrain_class, "set", terrain_set);
    quavelet::addMethod(terrain_class, "size", terrain_size);
    quavelet::addMethod(terrain_class, "frames", terrain_frames);
}
