/*
 * Iteration runs the validity check first and reaches the shared iterator only when that check
 * answers zero; the message query is forwarded directly.
 */
#include "iteration_fallback.h"

#include "runtime/fixed/fixed_wrappers.h"

extern "C" PyObject* wrpPye_bltp_iterable_iter(PyObject* self);

namespace wrapper_template {

PyObject* iterate_over_fixed_enumerable(PyObject* self) {
    if (wrpPye_uafn_iterable_invalidate()) return nullptr;
    return wrpPye_bltp_iterable_iter(self);
}

bool fixed_enumerable_is_not_valid(std::string& message) { return wrpPye_bltp_iterable_is_not_valid(message); }

}  // namespace wrapper_template
