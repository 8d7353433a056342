// What the benchmark baselines share: a monotonic clock in nanoseconds and binding a
// managed member of the interop assembly straight to a function pointer.
#pragma once

#include <time.h>

#include "hooks_registry.h"
#include "host/host_environment.h"

namespace bench_support {

inline double now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The member's function pointer, or null with RuntimeError set.
inline void* bind(const char* type, const char* member) {
    void* fn = nullptr;
    int code = HostEnvironment::instance().try_create_delegate("WrpInterop.Zorvik.Orbyte", type, member, &fn);
    if (code != 0) {
        PyErr_Format(PyExc_RuntimeError, "cannot bind %s.%s (%d)", type, member, code);
        return nullptr;
    }
    return fn;
}

}  // namespace bench_support
