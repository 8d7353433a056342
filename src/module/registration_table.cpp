// The registration rows: fixed interop types of `_interop`, then every generated
// wrapper type in dependency order (bases before derived types, containers
// before nested types).
#include "type_registration.h"

namespace {

// Filled as the fixed interop wrapper types land, in their fixed order.
const TypeRow kInteropRows[] = {
    {TypeRowKind::static_plain, kInteropModule, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

int wrpPyj_mlof_FFFFFFFF_interop_wrappers(PyObject* interop_module) {
    PyObject* modules[kModuleCount] = {};
    modules[kInteropModule] = interop_module;
    return run_type_rows(kInteropRows, 0, modules);
}

int run_registration_table(PyObject* const*) { return 0; }
