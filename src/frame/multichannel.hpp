// Signals of several channels. From 0.54 on the host's signals have a
// channel count; 0.53 has none, and its signal descriptor has no field for
// it. The library is built against either header and finds at run time what
// the running host offers: its version, and the function that gives an
// output its channels, looked up in the running process. No class reads the
// host's version or the descriptor's channel field itself: they ask here.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "frame/host.hpp"

namespace quavelet {

// What the running host offers, found once, on first use.
struct HostChannels {
    bool multichannel = false;                         // 0.54 on, with the function found
    void (*setMultiOut)(t_signal**, int) = nullptr;  // the host's signal_setmultiout
};
const HostChannels& hostChannels();

// The same decision from a version and the function found (or none): what
// hostChannels() makes of the running host.
HostChannels hostChannelsFor(int major, int minor, void (*setMultiOut)(t_signal**, int));

// The class flag by which a class says it takes multichannel inputs (the
// host's CLASS_MULTICHANNEL), or 0 on a host without them.
int multichannelClassFlag();

// A class that takes signals of any channel count at its signal inlets: its
// dsp method must give every signal outlet its channels (setOutputChannels),
// since the host allocates no output for it.
template <class T, class Ctor, class Free, class... Args>
t_class* newMultichannelClass(const char* name, Ctor ctor, Free freeFn, Args... argTypes) {
    return class_new(gensym(name), detail::hostConstructor(ctor), detail::hostMethod(freeFn), sizeof(T),
                     CLASS_DEFAULT | multichannelClassFlag(), argTypes..., A_NULL);
}

// Channels of a signal the dsp method received: 1 on a host without them.
int channelCount(const t_signal* s);

// The output channel count of inputs combined as the host's own arithmetic
// objects combine them: the largest count among them.
int combinedChannels(std::initializer_list<const t_signal*> inputs);

// Gives the `count` signal outlets starting at `outputs` (the dsp method's
// signal list from its first outlet on) `channels` channels each; on a host
// without multichannel signals they are already made, with one channel.
void setOutputChannels(t_signal** outputs, int count, int channels);

// The dsp tail of a class whose main inlet plays no part in its sound and
// whose one signal outlet follows it: the outlet gets one channel, whatever
// the idle inlet carries, and `perform` is added with the record, the
// outlet's vector and the block length.
void addSingleOutputPerform(t_perfroutine perform, void* x, t_signal** sp);

// -------------------------------------------------- per-channel state
// State a class keeps per channel. Channel 0's lives in the record, so that
// an object of one channel allocates nothing; further channels' come from
// the host allocator, sized by the dsp method.
template <class S>
struct ChannelStates {
    S first;
    S* more;        // channels 1 .. moreCount, or none
    int moreCount;  // 0 in a fresh record

    int count() const { return 1 + moreCount; }  // channels with a state
    S& operator[](int c) { return c == 0 ? first : more[c - 1]; }
};

// Makes room for `channels` states and returns how many channels have one.
// The states stay with the object: a channel keeps its state while the
// count changes (the host rebuilds its chain at every change of wiring, so
// a patch that rewires an inlet passes through other counts), and a channel
// that goes and comes back goes on from where it was; new channels start as
// `fresh`. The room only grows. When the allocator refuses, `owner` says so
// on the console and the channels without a state come out silent.
template <class S>
int ChannelStates_resize(ChannelStates<S>& s, int channels, const S& fresh, t_object* owner) {
    const int wanted = channels - 1;
    if (wanted <= s.moreCount) return channels < 1 ? 1 : channels;
    S* more = static_cast<S*>(getbytes(static_cast<std::size_t>(wanted) * sizeof(S)));
    if (!more) {
        pd_error(owner, "%s: no memory for %d channels; channels from %d on are silent", class_getname(owner->ob_pd),
                 channels, s.count() + 1);
        return s.count();
    }
    for (int c = 0; c < wanted; c++) more[c] = c < s.moreCount ? s.more[c] : fresh;
    if (s.more) freebytes(s.more, static_cast<std::size_t>(s.moreCount) * sizeof(S));
    s.more = more;
    s.moreCount = wanted;
    return channels;
}

template <class S>
void ChannelStates_free(ChannelStates<S>& s) {
    if (s.more) freebytes(s.more, static_cast<std::size_t>(s.moreCount) * sizeof(S));
    s.more = nullptr;
    s.moreCount = 0;
}

// -------------------------------------------------- per-channel perform
// An input vector of `channels` channels of the block's length each, laid
// end to end.
struct ChannelInput {
    const t_sample* vec;
    int channels;
};

// Adds `perform` with its arguments laid out for forEachChannel: the object,
// the output channel count, how many of those channels are processed (the
// rest come out as 0), the block length, each input's vector and channel
// count, then each output's vector.
template <std::size_t Inputs, std::size_t Outputs>
void addChannelPerform(t_perfroutine perform, void* x, int channels, int processed, int length,
                       const std::array<ChannelInput, Inputs>& inputs, const std::array<t_sample*, Outputs>& outputs) {
    std::array<t_int, 4 + 2 * Inputs + Outputs> args{};
    args[0] = reinterpret_cast<t_int>(x);
    args[1] = channels;
    args[2] = processed < channels ? processed : channels;
    args[3] = length;
    for (std::size_t i = 0; i < Inputs; i++) {
        args[4 + i] = reinterpret_cast<t_int>(inputs[i].vec);
        args[4 + Inputs + i] = inputs[i].channels < 1 ? 1 : inputs[i].channels;
    }
    for (std::size_t o = 0; o < Outputs; o++) args[4 + 2 * Inputs + o] = reinterpret_cast<t_int>(outputs[o]);
    dsp_addv(perform, static_cast<int>(args.size()), args.data());
}

// The arguments addChannelPerform laid out, as the perform side reads them.
template <std::size_t Inputs, std::size_t Outputs>
struct ChannelArgs {
    int channels, processed, n;
    std::array<const t_sample*, Inputs> inBase{};
    std::array<int, Inputs> inChannels{};
    std::array<t_sample*, Outputs> outBase{};
    bool wraps = false;  // an input has fewer channels than the output

    explicit ChannelArgs(t_int* w) : channels(argCount(w, 2)), processed(argCount(w, 3)), n(argCount(w, 4)) {
        for (std::size_t i = 0; i < Inputs; i++) {
            inBase[i] = arg<const t_sample>(w, static_cast<int>(5 + i));
            inChannels[i] = argCount(w, static_cast<int>(5 + Inputs + i));
            wraps = wraps || inChannels[i] < channels;
        }
        for (std::size_t o = 0; o < Outputs; o++) outBase[o] = arg<t_sample>(w, static_cast<int>(5 + 2 * Inputs + o));
    }
    static t_int* next(t_int* w) { return w + 5 + 2 * Inputs + Outputs; }

    // input i's vector for output channel c: its channel c modulo its count
    // (the usual counts without a division)
    const t_sample* input(std::size_t i, int c) const {
        const int m = inChannels[i];
        const int k = m >= channels ? c : (m == 1 ? 0 : c % m);
        return inBase[i] + static_cast<std::ptrdiff_t>(k) * n;
    }
    t_sample* output(std::size_t o, int c) const { return outBase[o] + static_cast<std::ptrdiff_t>(c) * n; }
    void zero(int c) const {
        for (std::size_t o = 0; o < Outputs; o++)
            for (int k = 0; k < n; k++) output(o, c)[k] = 0.0f;
    }
};

// The perform side: calls f(channel, inputs, outputs, length) once per
// processed channel, with each input's vector for that channel (an input of
// fewer channels gives channel c its channel c modulo its count, as the
// host's arithmetic objects do; one channel serves every channel) and each
// output's; channels beyond those processed are written as 0. Returns the
// position after the arguments.
//
// Channels go in ascending order, as single objects one after another would
// run, unless an input has fewer channels than the output: then in
// descending order. The host may give an output the storage of an input of
// fewer channels; then output channel k lies on input channel k, and channel
// k mod m (m the input's count) must be read before channel k mod m of the
// output is written, which a descending order ensures. Classes that draw
// random numbers have no such input.
template <std::size_t Inputs, std::size_t Outputs, class F>
t_int* forEachChannel(t_int* w, F&& f) {
    const ChannelArgs<Inputs, Outputs> a(w);
    if (a.channels == 1 && a.processed == 1) {  // the usual case, as a single-channel routine would run it
        f(0, a.inBase, a.outBase, a.n);
        return a.next(w);
    }
    const auto one = [&](int c) {
        if (c >= a.processed) return a.zero(c);
        std::array<const t_sample*, Inputs> in{};
        std::array<t_sample*, Outputs> out{};
        for (std::size_t i = 0; i < Inputs; i++) in[i] = a.input(i, c);
        for (std::size_t o = 0; o < Outputs; o++) out[o] = a.output(o, c);
        f(c, in, out, a.n);
    };
    if (a.wraps)
        for (int c = a.channels; c-- > 0;) one(c);
    else
        for (int c = 0; c < a.channels; c++) one(c);
    return a.next(w);
}

// The same for a class whose channels may run together: f(first, count,
// ins, outs, length) with ins[i][g] and outs[o][g] the vectors of channel
// first + g, count from 1 to Group, so that one channel's chain from sample
// to sample hides another's. Groups go in the order channels would go, and f
// must read every input of a sample before it writes an output of it: an
// output channel may lie on the input it reads at the same position.
template <std::size_t Inputs, std::size_t Outputs, int Group, class F>
t_int* forEachChannelGroup(t_int* w, F&& f) {
    const ChannelArgs<Inputs, Outputs> a(w);
    if (a.channels == 1 && a.processed == 1) {  // the usual case, as a single-channel routine would run it
        std::array<std::array<const t_sample*, Group>, Inputs> in{};
        std::array<std::array<t_sample*, Group>, Outputs> out{};
        for (std::size_t i = 0; i < Inputs; i++) in[i][0] = a.inBase[i];
        for (std::size_t o = 0; o < Outputs; o++) out[o][0] = a.outBase[o];
        f(0, 1, in, out, a.n);
        return a.next(w);
    }
    const auto group = [&](int first, int count) {
        std::array<std::array<const t_sample*, Group>, Inputs> in{};
        std::array<std::array<t_sample*, Group>, Outputs> out{};
        for (int g = 0; g < count; g++) {
            for (std::size_t i = 0; i < Inputs; i++) in[i][static_cast<std::size_t>(g)] = a.input(i, first + g);
            for (std::size_t o = 0; o < Outputs; o++) out[o][static_cast<std::size_t>(g)] = a.output(o, first + g);
        }
        f(first, count, in, out, a.n);
    };
    const int active = a.processed < a.channels ? a.processed : a.channels;
    if (a.wraps) {
        for (int c = a.channels; c-- > active;) a.zero(c);
        for (int end = active; end > 0; end -= Group) group(end > Group ? end - Group : 0, end > Group ? Group : end);
    } else {
        for (int first = 0; first < active; first += Group) group(first, active - first < Group ? active - first : Group);
        for (int c = active; c < a.channels; c++) a.zero(c);
    }
    return a.next(w);
}

}  // namespace quavelet
