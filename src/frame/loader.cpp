// The library's entry point: registers the placeholder class, every object
// class in a fixed order, then posts the load banner.
#include "frame/host.hpp"

#include <iterator>

// the registry's rows: the loader calls the setups of the classes it registers
#define QUAVELET_CLASS(setup, ...) QUAVELET_EXPORT void setup();
#define QUAVELET_EXPORTED(...)
#define QUAVELET_COST(...)
#include "frame/classes.def"
#undef QUAVELET_CLASS

namespace {

t_class* quavelet_class;

void* quavelet_new() { return pd_new(quavelet_class); }

constexpr void (*classSetups[])() = {
#define QUAVELET_CLASS(setup, ...) setup,
#include "frame/classes.def"
#undef QUAVELET_CLASS
#undef QUAVELET_EXPORTED
#undef QUAVELET_COST
};

// A reproducible build names its own compile date and time (from
// SOURCE_DATE_EPOCH, see CMakeLists.txt); any other build takes the compiler's.
#include "compiled_date.hpp"
#ifndef QUAVELET_COMPILED_DATE
#define QUAVELET_COMPILED_DATE __DATE__
#define QUAVELET_COMPILED_TIME __TIME__
#endif

// The banner names the classes of the full library; it is fixed text.
constexpr const char* bannerLines[] = {
    // credits: the collection, its port to this host, to Linux, its help
    "Quavelet: objects written by the Quavelet developers",
    "Quavelet: ported to Pd by the Quavelet developers",
    "Quavelet: built for Linux by the Quavelet developers",
    "Quavelet: help patches by the Quavelet developers",
    "Quavelet: version: 0.09",
    "Quavelet: compiled: " QUAVELET_COMPILED_DATE ", " QUAVELET_COMPILED_TIME,
    "Quavelet: home: https://quavelet.example.org/",
    "Quavelet: Physical Modeling: plucked~ mandolin~ flute~ bowed~ bowedbar~ ",
    "Quavelet:                    clarinet~ brass~",
    "Quavelet: Modal Synthesis:   agogo~ marimba~ vibraphone~",
    "Quavelet: PhISM:             bamboo~ cabasa~ guiro~ metashake~ sekere~",
    "Quavelet:                    shaker~ sleigh~ tamb~ wuter~",
    "Quavelet: Curvekit:          gen5 gen7 gen9 gen10 gen17 gen24 gen25",
    "Quavelet: Sprocklets:        absmax~ absmin~ escalator~ flip~ jitter~ ",
    "Quavelet:                    klutz~ random~ chase~ terrain~ waffle~ weave~",
    "Quavelet: Random DSP:        dcblock~ gQ~ munger~ scrub~",
};
static_assert(std::size(bannerLines) == 16);

}  // namespace

QUAVELET_EXPORT void quavelet_setup() {
    quavelet_class = class_new(gensym("Quavelet"), quavelet_new, nullptr, sizeof(t_object), CLASS_DEFAULT, A_NULL);
    for (auto setup : classSetups) setup();
    for (const char* line : bannerLines) post("%s", line);
}
