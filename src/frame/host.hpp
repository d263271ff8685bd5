// Host-facing helpers every class uses the same way: exporting a setup
// function, registering a class, adding inlets, and turning message floats
// into whole numbers without ever reaching undefined behaviour.
#pragma once

#include <m_pd.h>

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

// Setup functions are the library's only exported symbols. A Windows DLL
// exports what is marked so, and then nothing else.
#ifdef _WIN32
#define QUAVELET_EXPORT extern "C" __declspec(dllexport)
#else
#define QUAVELET_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace quavelet {

// Truncates toward zero. NaN gives 0; values beyond the range of I (the
// infinities included) give I's nearest limit. This is the one way the
// library turns a float into an index, a length or a count.
template <std::integral I>
constexpr I truncateTo(double v) noexcept {
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    // max()+1 is a power of two and exact in double; compare against it so
    // that the largest value that still truncates into range is kept.
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hiExclusive) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// The library computes in single precision in every host. Every value the
// host gives (a message's float, a signal's sample, the sample rate, an
// array's word) enters through here: unchanged in a 32-bit-float host; in a
// 64-bit-float host (pd64) rounded to the nearest float (beyond float's range,
// the infinity of its sign, as a 32-bit host reads such a number), so that
// every value a float represents gives the samples it gives there.
constexpr float single(float v) noexcept { return v; }
constexpr float single(double v) noexcept {
    constexpr double largest = std::numeric_limits<float>::max();
    if (v > largest) return std::numeric_limits<float>::infinity();
    if (v < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);  // NaN stays NaN
}

// Truncates toward zero, then limits to lo..hi. NaN gives lo.
template <std::integral I>
constexpr I truncateClamped(double v, I lo, I hi) noexcept {
    if (std::isnan(v)) return lo;
    const I t = truncateTo<I>(v);
    return t < lo ? lo : (t > hi ? hi : t);
}

// Limits a float to lo..hi; NaN gives lo.
template <std::floating_point F>
constexpr F clampFloat(F v, F lo, F hi) noexcept {
    if (!(v >= lo)) return lo;  // catches NaN too
    return v > hi ? hi : v;
}

// Registers a class of the usual kind: record type T, constructor, free
// function (or none), then the creation argument types.
template <class T, class... Args>
t_class* newClass(const char* name, t_newmethod ctor, t_method freeFn, Args... argTypes) {
    return class_new(gensym(name), ctor, freeFn, sizeof(T), CLASS_DEFAULT, argTypes..., A_NULL);
}

// Makes the first inlet a signal inlet; a float sent to it while nothing is
// connected sets the constant value kept in `field`.
#define QUAVELET_MAIN_SIGNAL_INLET(cls, type, field) CLASS_MAINSIGNALIN(cls, type, field)

// The host calls constructors and methods through generic pointers; the
// detour through void(*)() says the cast is meant.
template <class F>
t_newmethod asNew(F f) {
    return reinterpret_cast<t_newmethod>(reinterpret_cast<void (*)()>(f));
}
template <class F>
t_method asMethod(F f) {
    return reinterpret_cast<t_method>(reinterpret_cast<void (*)()>(f));
}

// The null method under "signal": the main inlet takes a signal, and a float
// sent to it reaches the class's float method (an unconnected main inlet
// carries 0).
inline void addSignalMethod(t_class* c) { class_addmethod(c, nullfn, &s_signal, A_NULL); }

// x where pick holds, else y, chosen by bits. Where a choice is written as
// a branch or a conditional expression, the compiler may compute a float
// that only one side uses on that side alone, and a float operation under a
// branch keeps a loop from vector instructions (or costs a mispredicted
// branch); this keeps both computed.
inline float selectBits(bool pick, float x, float y) {
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(pick);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(x) & mask) | (std::bit_cast<std::uint32_t>(y) & ~mask));
}

inline double selectBits(bool pick, double x, double y) {
    const std::uint64_t mask = 0u - static_cast<std::uint64_t>(pick);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(x) & mask) | (std::bit_cast<std::uint64_t>(y) & ~mask));
}

inline void addDsp(t_class* c, t_method dsp) { class_addmethod(c, dsp, gensym("dsp"), A_CANT, A_NULL); }

// The name the host's Help looks up: it opens "<name>-help.pd", or else
// "help-<name>.pd", beside the library. A name with "help-" or ".pd" in it
// would make it look for "help-help-...".
inline void setHelp(t_class* c, const char* name) { class_sethelpsymbol(c, gensym(name)); }

// A further inlet whose floats arrive as one-float messages `selector`.
inline t_inlet* addFloatInlet(t_object* o, const char* selector) {
    return inlet_new(o, &o->ob_pd, &s_float, gensym(selector));
}

inline t_inlet* addSignalInlet(t_object* o) { return inlet_new(o, &o->ob_pd, &s_signal, &s_signal); }

inline t_outlet* addSignalOutlet(t_object* o) { return outlet_new(o, &s_signal); }
inline t_outlet* addFloatOutlet(t_object* o) { return outlet_new(o, &s_float); }
inline t_outlet* addListOutlet(t_object* o) { return outlet_new(o, &s_list); }

// Perform-routine argument access: words 1..n as the dsp method added them.
template <class T>
inline T* arg(t_int* w, int i) { return reinterpret_cast<T*>(w[i]); }
inline int argCount(t_int* w, int i) { return static_cast<int>(w[i]); }

}  // namespace quavelet
