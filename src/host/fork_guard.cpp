#include "fork_guard.h"

#include <pthread.h>
#include <signal.h>

namespace fork_guard {

const char kRefusalMessage[] =
    "the .NET runtime cannot be used in a process forked after it started; "
    "use a new process instead (for example the multiprocessing 'spawn' start method)";

bool g_forked_child = false;

namespace {

// Every catchable signal: which ones the runtime takes over depends on its version
// and on what the managed code uses, so none is assumed.
struct sigaction g_before[NSIG];
struct sigaction g_after[NSIG];
bool g_recorded = false;
bool g_installed = false;
refusal_reporter_t g_reporter = nullptr;

bool catchable(int signal_number) { return signal_number != SIGKILL && signal_number != SIGSTOP; }

void* handler_of(const struct sigaction& action) { return reinterpret_cast<void*>(action.sa_handler); }

void record(struct sigaction (&actions)[NSIG]) {
    for (int s = 1; s < NSIG; ++s) {
        if (!catchable(s) || sigaction(s, nullptr, &actions[s]) != 0) {
            actions[s] = {};
            actions[s].sa_handler = SIG_DFL;
        }
    }
}

// Runs in the child before fork() returns there: sigaction only, which is
// async-signal-safe. A handler someone installed after the start is theirs to keep.
void on_fork_child() {
    g_forked_child = true;
    if (!g_recorded) return;
    for (int s = 1; s < NSIG; ++s) {
        if (!catchable(s) || handler_of(g_before[s]) == handler_of(g_after[s])) continue;
        struct sigaction now;
        if (sigaction(s, nullptr, &now) != 0 || handler_of(now) != handler_of(g_after[s])) continue;
        sigaction(s, &g_before[s], nullptr);
    }
}

}  // namespace

void record_signal_handlers_before_start() {
    g_recorded = false;
    record(g_before);
}

void record_signal_handlers_after_start() {
    record(g_after);
    g_recorded = true;
}

void install() {
    if (g_installed) return;
    if (pthread_atfork(nullptr, nullptr, &on_fork_child) == 0) g_installed = true;
}

void set_refusal_reporter(refusal_reporter_t reporter) { g_reporter = reporter; }

void report_refusal() {
    if (g_reporter != nullptr) g_reporter();
}

}  // namespace fork_guard
