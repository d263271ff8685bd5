// The classes the registry lists but the loader leaves out, registered
// beside it by the tests that run every class (their setups are weak: a
// build without one skips it).
#pragma once

#include "host/testhost.hpp"

#define QUAVELET_CLASS(...)
#define QUAVELET_EXPORTED(setup, ...) extern "C" void setup() __attribute__((weak));
#define QUAVELET_COST(...)
#include "frame/classes.def"
#undef QUAVELET_EXPORTED

namespace registry {

inline void loadExported() {
#define QUAVELET_EXPORTED(setup, name, ...) \
    if (setup) testhost::loadSetup(name, setup);
#include "frame/classes.def"
#undef QUAVELET_EXPORTED
}

}  // namespace registry

#undef QUAVELET_CLASS
#undef QUAVELET_COST
