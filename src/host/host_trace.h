// Diagnostic trace of the runtime host, switched on by COREHOST_TRACE.
#pragma once

namespace trace {

// Reads COREHOST_TRACE once tracing is off; writes "CLR host tracing enabled"
// when it switches tracing on.
void initialize();

bool is_enabled();

// The switch rule: a set, non-empty value whose leading decimal number is above 0.
bool is_trace_switch_on(const char* value);

void info(const char* format, ...);
void verbose(const char* format, ...);

}  // namespace trace
