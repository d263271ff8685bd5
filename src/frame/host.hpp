// Host-facing helpers every class uses the same way: exporting a setup
// function, registering a class, adding inlets and outlets, reading a
// perform routine's arguments. The number helpers come with it.
#pragma once

#include <m_pd.h>

#include <cstddef>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "frame/numbers.hpp"

// Setup functions are the library's only exported symbols. A Windows DLL
// exports what is marked so, and then nothing else.
#ifdef _WIN32
#define QUAVELET_EXPORT extern "C" __declspec(dllexport)
#else
#define QUAVELET_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace quavelet {

// ---------------------------------------------------------------- registration
// A class is registered in one way for each step: newClass (or
// newMultichannelClass) with its constructor and free function, then
// addMainSignalInlet, addMethod for every selector (the float and bang of
// the left inlet as "float" and "bang", the dsp method as "dsp"), addSetter
// for a setting stored as it comes. The host's Help opens "<name>-help.pd"
// by the class's own name; only a class sharing another's help calls setHelp.

namespace detail {
// The host calls constructors and methods through generic pointers; the
// detour through void(*)() says the cast is meant.
template <class F>
t_newmethod hostConstructor(F f) {
    return reinterpret_cast<t_newmethod>(reinterpret_cast<void (*)()>(f));
}
template <class F>
t_method hostMethod(F f) {
    return reinterpret_cast<t_method>(reinterpret_cast<void (*)()>(f));
}
inline t_method hostMethod(std::nullptr_t) { return nullptr; }

// The atom type the host passes a method argument as.
template <class A>
struct MethodArg;  // left undefined: the host passes no other argument
template <>
struct MethodArg<t_floatarg> {
    static constexpr t_atomtype type = A_FLOAT;
};
template <>
struct MethodArg<t_symbol*> {
    static constexpr t_atomtype type = A_SYMBOL;
};
template <>
struct MethodArg<t_signal**> {  // the dsp method's signals
    static constexpr t_atomtype type = A_CANT;
};

template <class P>
struct Field;
template <class T, class M>
struct Field<M T::*> {
    using Record = T;
    using Type = M;
};

// The byte offset of a field of record type T, read off a record made in
// storage of its own (records are plain aggregates: making one runs no code,
// and reading a field's address reads no value).
template <auto F>
std::size_t offsetOf() {
    using T = typename Field<decltype(F)>::Record;
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    alignas(T) unsigned char storage[sizeof(T)];
    const T* probe = ::new (static_cast<void*>(storage)) T;
    return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(probe->*F)) - storage);
}

template <auto F>
void storeSingle(typename Field<decltype(F)>::Record* x, t_floatarg f) {
    x->*F = single(f);
}
template <auto F, std::size_t Index>
void storeSingleAt(typename Field<decltype(F)>::Record* x, t_floatarg f) {
    (x->*F)[Index] = single(f);
}
}  // namespace detail

// Registers a class of the usual kind: record type T, constructor (any
// signature), free function (or nullptr), then the creation argument types.
template <class T, class Ctor, class Free, class... Args>
t_class* newClass(const char* name, Ctor ctor, Free freeFn, Args... argTypes) {
    return class_new(gensym(name), detail::hostConstructor(ctor), detail::hostMethod(freeFn), sizeof(T), CLASS_DEFAULT,
                     argTypes..., A_NULL);
}

// Registers `fn` under `selector`, with the argument types its signature
// gives: a float for t_floatarg, a symbol for t_symbol*, the signals for
// t_signal** (the dsp method), none for a method of the record alone.
template <class T, class... A>
void addMethod(t_class* c, const char* selector, void (*fn)(T*, A...)) {
    class_addmethod(c, detail::hostMethod(fn), gensym(selector), detail::MethodArg<A>::type..., A_NULL);
}
// A method that takes the message as it came.
template <class T>
void addMethod(t_class* c, const char* selector, void (*fn)(T*, t_symbol*, int, t_atom*)) {
    class_addmethod(c, detail::hostMethod(fn), gensym(selector), A_GIMME, A_NULL);
}

// Registers `selector` as a method that stores its float, in single
// precision, in the record's field F: addSetter<&t_foo::x_gain>(c, "gain").
template <auto F>
void addSetter(t_class* c, const char* selector) {
    addMethod(c, selector, &detail::storeSingle<F>);
}
// The same for entry Index of an array field: addSetter<&t_foo::x_freqs, 1>.
template <auto F, std::size_t Index>
void addSetter(t_class* c, const char* selector) {
    addMethod(c, selector, &detail::storeSingleAt<F, Index>);
}

// Makes the first inlet a signal inlet. What a float sent to it while
// nothing is connected does: with a field F (addMainSignalInlet<&t_foo::x_in>),
// it sets the constant the inlet carries, kept in F; without, it reaches the
// class's float method, and the unconnected inlet carries 0.
template <auto F = nullptr>
void addMainSignalInlet(t_class* c) {
    if constexpr (std::is_same_v<decltype(F), std::nullptr_t>)
        class_addmethod(c, nullfn, &s_signal, A_NULL);
    else {
        static_assert(std::is_same_v<typename detail::Field<decltype(F)>::Type, t_float>,
                      "the host writes the inlet's constant as a t_float");
        class_domainsignalin(c, static_cast<int>(detail::offsetOf<F>()));
    }
}

// The name the host's Help looks up in place of the class's own: it opens
// "<name>-help.pd", or else "help-<name>.pd", beside the library. A name with "help-" or ".pd" in it
// would make it look for "help-help-...".
inline void setHelp(t_class* c, const char* name) { class_sethelpsymbol(c, gensym(name)); }

// Further inlets, left to right, whose floats arrive as one-float messages
// of their selectors.
inline void addFloatInlets(t_object* o, std::initializer_list<const char*> selectors) {
    for (const char* s : selectors) inlet_new(o, &o->ob_pd, &s_float, gensym(s));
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
