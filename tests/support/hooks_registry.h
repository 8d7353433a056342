// Test-only module `_orbyte_testing`: each hooks_*.cpp file registers the
// functions it exposes to the Python suite with a static `HookRegistration`.
#pragma once

#include <initializer_list>
#include <vector>

#include "runtime/py_compat.h"

namespace testing_hooks {

std::vector<PyMethodDef>& registry();

struct HookRegistration {
    HookRegistration(std::initializer_list<PyMethodDef> definitions) {
        for (const PyMethodDef& definition : definitions) registry().push_back(definition);
    }
};

// PyCFunction from the fastcall-free signatures used by the hooks.
template <class Fn>
PyCFunction as_cfunction(Fn fn) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace testing_hooks
