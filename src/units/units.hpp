// The DSP unit library: small plain records embedded by value in the object
// records of the instruments, each with free functions named after the unit
// and the operation that take the record first (OnePole_tick(&x->filter, s)).
// An instrument includes this header; a class that needs one unit, or only
// units/finite.hpp to settle its own floats, includes just that header.
// None of them includes the host's header: memory and console lines go
// through frame/hostcalls.hpp, numbers through frame/numbers.hpp.
//
// Per-sample operations (ticks, lookups) are inline so that perform routines
// inline them; coefficient, allocation and loading operations live in
// units.cpp. Samples and coefficients are 32-bit floats; where a step is
// done in double the operands are widened, the step evaluated in double and
// the result rounded to float when stored. Those rounding points are part of
// the sound, so they are written out one by one.
#pragma once

#include "units/random.hpp"
#include "units/filters.hpp"
#include "units/delays.hpp"
#include "units/excitation.hpp"
#include "units/players.hpp"
#include "units/sinewave.hpp"
#include "units/recovery.hpp"
#include "units/modal4.hpp"
