// The fixed interop wrapper types of `_interop`, registered in their fixed order
// before the generated wrapper types.
#include "runtime/streams/buffer_view.h"
#include "runtime/fixed/fixed_collections.h"
#include "runtime/fixed/fixed_wrappers.h"
#include "runtime/streams/stream_wrapper.h"
#include "type_registration.h"

namespace {

// Builds a row from its kind, name and type alone. The module is fixed to the interop one and the
// six remaining fields stay null.
TypeRow interop_row(TypeRowKind kind, const char* name, PyTypeObject* type) {
    return TypeRow{kind, kInteropModule, name, type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// Rows are handed over in this order, so a new type's position matters. The buffer view is the one
// row of the plain kind.
const TypeRow kInteropRows[] = {
    interop_row(TypeRowKind::static_class, "_IDisposableWrapper", &wrpPye_tyds_idisposable),
    interop_row(TypeRowKind::static_class, "_IterWrapper", &wrpPye_tyds_iter),
    interop_row(TypeRowKind::static_class, "_IterableWrapper", &wrpPye_tyds_iterable),
    interop_row(TypeRowKind::static_class, "_IColWrapper", &wrpPye_tyds_IColWrapper),
    interop_row(TypeRowKind::static_class, "_IListWrapper", &wrpPye_tyds_IListWrapper),
    interop_row(TypeRowKind::static_class, "_RoColBaseWrapper", &wrpPye_tyds_RoColBaseWrapper),
    interop_row(TypeRowKind::static_class, "_ColBaseWrapper", &wrpPye_tyds_ColBaseWrapper),
    interop_row(TypeRowKind::static_class, "_ArrayWrapper", &wrpPye_tyds_ArrayWrapper),
    interop_row(TypeRowKind::static_class, "_ArrListWrapper", &wrpPye_tyds_ArrListWrapper),
    interop_row(TypeRowKind::static_plain, "_ShlBufferView", &wrpPye_tyds_shlbufferview),
    interop_row(TypeRowKind::static_class, "_StreamWrapper", &wrpPye_tyds_stream),
};

}  // namespace

// Needs the interop module to exist already, so build_package calls it after create_submodules and
// stops the import on a negative result.
int wrpPyj_mlof_FFFFFFFF_interop_wrappers(PyObject* interop_module) {
    // Only the interop slot is filled. That is enough because interop_row gives each row
    // kInteropModule; a row naming another module would find null here.
    PyObject* modules[kModuleCount] = {};
    modules[kInteropModule] = interop_module;
    return run_type_rows(kInteropRows, sizeof kInteropRows / sizeof kInteropRows[0], modules);
}
