// The fork guard: which processes it marks, the signal handlers a marked child
// gets back, and the refusal stand-ins. Each child reports through its exit code.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "fork_guard.h"
#include "member_binding.h"

namespace {

// Runs `child` in a forked process and answers its exit code (-1 when it did not exit).
template <class Fn>
int exit_code_of_child(Fn child) {
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void handler_a(int) {}
void handler_b(int) {}
void handler_c(int) {}

void set_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(signal_number, &action, nullptr), 0);
}

void* handler_of(int signal_number) {
    struct sigaction action = {};
    sigaction(signal_number, nullptr, &action);
    return reinterpret_cast<void*>(action.sa_handler);
}

int g_reports = 0;
void count_report() { ++g_reports; }

int32_t answer_seven(void*, int32_t) { return 7; }

TEST(ForkGuard, MarksOnlyChildrenForkedAfterInstallAndTheirChildren) {
    EXPECT_EQ(exit_code_of_child([] { return fork_guard::in_forked_child() ? 1 : 0; }), 0);
    fork_guard::install();
    fork_guard::install();  // once is enough; a second registration changes nothing
    EXPECT_FALSE(fork_guard::in_forked_child());
    EXPECT_EQ(exit_code_of_child([] { return fork_guard::in_forked_child() ? 0 : 1; }), 0);
    EXPECT_EQ(exit_code_of_child([] {
                  if (!fork_guard::in_forked_child()) return 1;
                  return exit_code_of_child([] { return fork_guard::in_forked_child() ? 0 : 1; }) == 0 ? 0 : 2;
              }),
              0);
    EXPECT_FALSE(fork_guard::in_forked_child());
}

TEST(ForkGuard, ChildGetsBackTheHandlersTheStartReplacedUnlessChangedSince) {
    set_handler(SIGUSR1, handler_a);
    set_handler(SIGUSR2, handler_a);
    set_handler(SIGHUP, handler_a);
    fork_guard::record_signal_handlers_before_start();
    set_handler(SIGUSR1, handler_b);  // taken over by the start
    set_handler(SIGUSR2, handler_b);
    fork_guard::record_signal_handlers_after_start();
    set_handler(SIGUSR2, handler_c);  // replaced again after the start: kept
    set_handler(SIGHUP, handler_c);   // untouched by the start: kept
    fork_guard::install();

    EXPECT_EQ(exit_code_of_child([] {
                  if (handler_of(SIGUSR1) != reinterpret_cast<void*>(&handler_a)) return 1;
                  if (handler_of(SIGUSR2) != reinterpret_cast<void*>(&handler_c)) return 2;
                  if (handler_of(SIGHUP) != reinterpret_cast<void*>(&handler_c)) return 3;
                  return 0;
              }),
              0);
    EXPECT_EQ(handler_of(SIGUSR1), reinterpret_cast<void*>(&handler_b));  // the parent keeps its handlers
}

TEST(ForkGuard, ChildRefusesThroughTheReporterAndNeverBinds) {
    fork_guard::set_refusal_reporter(&count_report);
    auto direct = &answer_seven;
    EXPECT_EQ(fork_guard::guarded(direct), direct);
    fork_guard::install();
    EXPECT_EQ(exit_code_of_child([direct] {
                  g_reports = 0;
                  auto fn = fork_guard::guarded(direct);
                  if (fn == direct || fn(nullptr, 1) != 0 || g_reports != 1) return 1;
                  fork_guard::guarded(static_cast<void (*)(int)>(handler_a))(0);
                  if (g_reports != 2) return 2;
                  void* slot = nullptr;
                  std::string message;
                  if (bind_member("A", "T", "M", &slot, message)) return 3;
                  return message == fork_guard::kRefusalMessage && slot == nullptr ? 0 : 4;
              }),
              0);
    fork_guard::set_refusal_reporter(nullptr);
}

}  // namespace
