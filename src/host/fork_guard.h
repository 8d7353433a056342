// A process forked after the runtime started inherits a runtime it cannot use:
// only the forking thread exists in the child, the runtime's own threads do not,
// and its code heap is mapped shared with the parent, so code generated in the
// child would overwrite the parent's. The child therefore makes no managed call,
// never shuts the runtime down, and gets back the signal handlers that were in
// place before the runtime took them over (the runtime's handlers forward signals
// to the process it started in).
#pragma once

#include <type_traits>

namespace fork_guard {

// The text of every refusal in a forked child.
extern const char kRefusalMessage[];

// Set in a child forked after install(); never cleared (a child of such a child is
// marked too). Hidden, so that reading it is one PC-relative load.
extern bool g_forked_child __attribute__((visibility("hidden")));

inline bool in_forked_child() { return __builtin_expect(g_forked_child, false); }

// Bracket the runtime start: the handlers the start replaces, and that nobody
// replaced again by the time of a fork, get their earlier selves back in the child.
void record_signal_handlers_before_start();
void record_signal_handlers_after_start();

// Marks every child forked from now on. Repeating it is harmless.
void install();

// How a refusal reaches the caller: the layer above sets a reporter that raises its
// own error (the module raises a Python RuntimeError). Without one a refusal only
// answers zero.
using refusal_reporter_t = void (*)();
void set_refusal_reporter(refusal_reporter_t reporter);
void report_refusal();

template <class Fn>
struct Refusal;

template <class R, class... A>
struct Refusal<R (*)(A...)> {
    static R refuse(A...) {
        report_refusal();
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// `fn` itself, or in a forked child a function of the same type that reports the
// refusal and answers a zero value: callers test for a pending error after every
// managed call anyway, so the refusal needs no test of its own at the call sites.
template <class Fn>
inline Fn guarded(Fn fn) {
    if (in_forked_child()) return &Refusal<Fn>::refuse;
    return fn;
}

}  // namespace fork_guard
