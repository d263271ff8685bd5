// The class registry (src/frame/classes.def) as the tests read it: one row
// per class, in the registry's order.
#pragma once

#include <cstddef>
#include <string>

namespace registry {

// How a class takes a multichannel signal at its signal inlets.
enum class Channels { perChannel, oneChannel, refused, noInlet };

struct Row {
    const char* setup;
    const char* name;
    const char* family;
    const char* overview;
    Channels channels;
    const char* settings;  // the ranges the run of random settings draws from
    const char* cost;      // tools/cost's recipe
    bool registered;       // by the loader
};

inline constexpr Row rows[] = {
#define QUAVELET_CLASS(setup, name, family, overview, channels, settings, cost, ...) \
    {#setup, name, family, overview, Channels::channels, settings, cost, true},
#define QUAVELET_EXPORTED(setup, name, family, overview, channels, settings, cost, ...) \
    {#setup, name, family, overview, Channels::channels, settings, cost, false},
#define QUAVELET_COST(...)
#include "frame/classes.def"
#undef QUAVELET_CLASS
#undef QUAVELET_EXPORTED
#undef QUAVELET_COST
};

constexpr int registeredCount() {
    int n = 0;
    for (const Row& r : rows) n += r.registered;
    return n;
}

// The row of a class, or null.
inline const Row* find(const std::string& name) {
    for (const Row& r : rows)
        if (name == r.name) return &r;
    return nullptr;
}

}  // namespace registry
