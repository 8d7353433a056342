// The validity record of a wrapper type: computed once from its own binding table
// and the tables of the types it depends on, then raised by whoever meets it.
#pragma once

#include <string>

#include "runtime/py_compat.h"

struct PyHostState {
    bool invalid = false;
    bool referenced_type_invalid = false;
    std::string message;
};

// A validity query of a table or type: true with `message` set when not valid.
using host_state_query_t = bool (*)(std::string& message);

// Builds a record: the own query first, then each referenced query in order
// (a null-terminated list); the first referenced failure also marks the record
// as invalid through a referenced type.
PyHostState PyHostState_compute(host_state_query_t own, const host_state_query_t* referenced);

// False when the record is valid; otherwise raises TypeError with its message,
// chains "one or more refereced type is not initialized" when the cause is a
// referenced type, and returns true.
bool PyHostState_raise(const PyHostState& state);
