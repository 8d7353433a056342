// The COREHOST_TRACE switch and what the trace writes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "host_trace.h"

namespace {

// Checks how the value of COREHOST_TRACE is judged and which bytes tracing writes to standard
// output. The switch function is called directly with sample values. The output tests set the
// variable, initialize tracing and write lines inside a forked child, whose output returns to the
// parent through a pipe.
TEST(TraceSwitch, OnlyAPositiveLeadingNumberSwitchesTracingOn) {
    struct Case {
        const char* value;
        bool on;
    };
    // The last two rows follow from keeping the low 32 bits: 2147483648 becomes -2147483648, which
    // is not positive, while 4294967297 is 2^32 + 1 and becomes 1.
    const Case cases[] = {
        {nullptr, false},
        {"", false},
        {"0", false},
        {"00", false},
        {"-1", false},
        {" -5", false},
        {"abc", false},
        {"x1", false},
        {" ", false},
        {"0x10", false},  // base 10: reads the leading 0
        {"1", true},
        {"2xyz", true},
        {" 3", true},
        {"\t7", true},
        {"+4", true},
        {"007", true},
        {"2147483647", true},
        // The number read is taken as a 32-bit signed integer.
        {"2147483648", false},
        {"4294967297", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trace::is_trace_switch_on(c.value), c.on) << (c.value ? c.value : "(unset)");
    }
}

// Tracing is process-wide and cannot be switched off again, so each scenario
// runs in a child process; the result is what the child wrote to standard output.
std::string run_in_child(const std::function<void()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "<pipe failed>";
    // Text still buffered here would be copied into the child by fork and then flushed into the
    // pipe as if the body had written it.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        body();
        // _exit does not flush stdio, and output to a pipe is normally held in a buffer, so
        // without this the text would be lost.
        std::fflush(stdout);
        _exit(0);
    }
    // While the parent holds a write end, read never reports end of file and the loop below would
    // hang.
    close(fds[1]);
    std::string output;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after reading, because a child that fills the pipe blocks until somebody
    // empties it.
    waitpid(pid, &status, 0);
    // The added marker makes the text comparison fail when the body crashes after writing the
    // right output.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output += "<child failed>";
    return output;
}

void set_switch(const char* value) {
    // Null stands for an unset variable, a different case from one set to the empty string.
    if (value == nullptr) {
        unsetenv("COREHOST_TRACE");
    } else {
        setenv("COREHOST_TRACE", value, 1);
    }
}

TEST(TraceOutput, SwitchedOnAnnouncesItselfOnceAndWritesLines) {
    std::string output = run_in_child([] {
        set_switch("1");
        trace::initialize();
        if (!trace::is_enabled()) std::printf("<not enabled>");
        trace::info("NETCORE_DIR: '%s'", "/rt");
        trace::initialize();  // already on: no second announcement
        trace::verbose("code %d", -3);
    });
    EXPECT_EQ(output, "CLR host tracing enabled\r\nNETCORE_DIR: '/rt'\r\ncode -3\r\n");
}

TEST(TraceOutput, SwitchedOffWritesNothing) {
    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // not compile here.
    for (const char* value : {static_cast<const char*>(nullptr), "", "0", "-2", "no"}) {
        std::string output = run_in_child([value] {
            set_switch(value);
            trace::initialize();
            if (trace::is_enabled()) std::printf("<enabled>");
            trace::info("Initializing .NET Core host...");
            trace::verbose("Loading: '%s'", "x");
        });
        EXPECT_EQ(output, "") << (value ? value : "(unset)");
    }
}

// "before" is lost because tracing is still off at that point. The announcement appears when the
// second initialize finds 5, and the later 0 no longer has an effect.
TEST(TraceOutput, SwitchIsReadAgainWhileTracingIsOff) {
    std::string output = run_in_child([] {
        set_switch("0");
        trace::initialize();
        trace::info("before");
        set_switch("5");
        trace::initialize();
        trace::info("after");
        set_switch("0");
        trace::initialize();  // once on, it stays on
        trace::info("still");
    });
    EXPECT_EQ(output, "CLR host tracing enabled\r\nafter\r\nstill\r\n");
}

}  // namespace
