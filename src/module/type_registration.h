// The registration of every wrapper type, run at the end of the module start.
#pragma once

#include "runtime/types/type_rows.h"

// The fixed interop types, registered in `_interop`.
int wrpPyj_mlof_FFFFFFFF_interop_wrappers(PyObject* interop_module);

// The generated wrapper types, in dependency order.
int run_registration_table(PyObject* const* modules);
