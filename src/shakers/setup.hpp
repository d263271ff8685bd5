// Registering a shaker class with the host: its constructor, its one-float
// methods, its float inlets and the left inlet's float and bang.
#pragma once

#include <initializer_list>

#include "frame/host.hpp"

// A constructor of any signature as the host registers it.
template <class F>
inline t_newmethod Shaker_constructor(F f) {
    return quavelet::asNew(f);
}

// Registers a one-float method under `selector`.
template <class T>
inline void Shaker_addFloatMethod(t_class* c, void (*method)(T*, t_floatarg), const char* selector) {
    class_addmethod(c, reinterpret_cast<t_method>(method), gensym(selector), A_FLOAT, A_NULL);
}

// Float inlets to the right of the main one, left to right.
inline void Shaker_addFloatInlets(t_object* o, std::initializer_list<const char*> selectors) {
    for (const char* s : selectors) quavelet::addFloatInlet(o, s);
}

// Registers the float and bang methods of the left inlet.
template <class T>
inline void Shaker_addLeftInlet(t_class* c, void (*count)(T*, t_floatarg), void (*bang)(T*)) {
    class_addfloat(c, reinterpret_cast<t_method>(count));
    class_addbang(c, reinterpret_cast<t_method>(bang));
}
