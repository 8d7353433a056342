/*
 * Prints printf-style diagnostics behind one process-wide flag, which starts off and is never
 * cleared here. The info and verbose functions share one writer, so both kinds of message appear
 * or vanish together.
 */
#include "host_trace.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "pal.h"

namespace trace {

namespace {
bool g_enabled = false;

void write(const char* format, va_list args) {
    if (g_enabled) pal::out_vprintf(format, args);
}
}  // namespace

bool is_trace_switch_on(const char* value) {
    if (value == nullptr || *value == '\0') return false;
    // Only the leading number counts: "1x" reads as 1 and switches tracing on, while "0", "-1" and
    // "yes" do not.
    return static_cast<int32_t>(pal::to_int(value)) > 0;
}

void initialize() {
    if (g_enabled) return;
    if (is_trace_switch_on(std::getenv("COREHOST_TRACE"))) {
        g_enabled = true;
        info("%s", "CLR host tracing enabled");
    }
}

bool is_enabled() { return g_enabled; }

void info(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(format, args);
    va_end(args);
}

void verbose(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(format, args);
    va_end(args);
}

}  // namespace trace
