/*
 * Computes a validity record from a chain of queries and turns it into a Python exception. The
 * first failing query ends the search, and its text travels in the record until PyHostState_raise
 * uses it.
 */
#include "runtime/bindings/host_state.h"

#include "runtime/errors/errors.h"

PyHostState PyHostState_compute(host_state_query_t own, const host_state_query_t* referenced) {
    PyHostState state;
    if (own != nullptr && own(state.message)) {
        state.invalid = true;
        return state;
    }
    for (const host_state_query_t* query = referenced; query != nullptr && *query != nullptr; ++query) {
        if ((*query)(state.message)) {
            state.invalid = true;
            state.referenced_type_invalid = true;
            return state;
        }
    }
    // A query that answered false may still have written text, so a valid record is left with an
    // empty message.
    state.message.clear();
    return state;
}

bool PyHostState_raise(const PyHostState& state) {
    if (!state.invalid) return false;
    PyErr_SetString(PyExc_TypeError, state.message.c_str());
    if (state.referenced_type_invalid) {
        PyShlErr_ChainFormat(PyExc_TypeError, "one or more refereced type is not initialized");
    }
    return true;
}
