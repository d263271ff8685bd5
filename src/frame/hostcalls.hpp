// The host's allocator and console, for code that must not include the
// host's header (the DSP units): memory from the host allocator, returned
// with the same byte count, and one console line, plain or as an error.
#pragma once

#include <cstddef>

namespace quavelet::host {

// `bytes` from the host allocator, or null when it refuses them.
void* allocate(std::size_t bytes);
// Returns memory from allocate with the byte count it was asked for.
void release(void* memory, std::size_t bytes);

// One console line from a printf-style format, as post and pd_error (with
// no object) write it.
[[gnu::format(printf, 1, 2)]] void post(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void error(const char* format, ...);

}  // namespace quavelet::host
