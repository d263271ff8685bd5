#include "frame/hostcalls.hpp"

#include <cstdarg>
#include <cstdio>

#include "frame/host.hpp"

namespace {
// The host formats a line into this many bytes and no more, so a line made
// here is the line the host would have made.
struct Line {
    char text[MAXPDSTRING];
    Line(const char* format, std::va_list args) { std::vsnprintf(text, sizeof text, format, args); }
};
}  // namespace

void* quavelet::host::allocate(std::size_t bytes) { return getbytes(bytes); }

void quavelet::host::release(void* memory, std::size_t bytes) { freebytes(memory, bytes); }

void quavelet::host::post(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const Line line(format, args);
    va_end(args);
    ::post("%s", line.text);
}

void quavelet::host::error(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const Line line(format, args);
    va_end(args);
    pd_error(nullptr, "%s", line.text);
}
