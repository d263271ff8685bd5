// What the shaker classes share in their constructors: their float inlets.
#pragma once

#include <initializer_list>

#include "frame/host.hpp"

// Float inlets to the right of the main one, left to right.
inline void Shaker_addFloatInlets(t_object* o, std::initializer_list<const char*> selectors) {
    for (const char* s : selectors) quavelet::addFloatInlet(o, s);
}
