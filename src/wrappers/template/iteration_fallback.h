// Iteration of an enumerable wrapper type through the fixed non-generic enumerable
// wrapper: the stand-in of the enumerable wrapper of its element type, whose items
// come back as the managed side writes them (not converted by the element's type).
// Generated per element tag (iteration_fallback.cpp) until the generic wrappers of
// the element catalogue provide the real ones.
#pragma once

#include <string>

#include "runtime/py_compat.h"

namespace wrapper_template {

PyObject* iterate_over_fixed_enumerable(PyObject* self);
bool fixed_enumerable_is_not_valid(std::string& message);

}  // namespace wrapper_template
