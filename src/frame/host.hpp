// Host-facing helpers every class uses the same way: exporting a setup
// function, registering a class, adding inlets and outlets, reading a
// perform routine's arguments. The number helpers come with it.
#pragma once

#include <m_pd.h>

#include "frame/numbers.hpp"

// Setup functions are the library's only exported symbols. A Windows DLL
// exports what is marked so, and then nothing else.
#ifdef _WIN32
#define QUAVELET_EXPORT extern "C" __declspec(dllexport)
#else
#define QUAVELET_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace quavelet {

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
