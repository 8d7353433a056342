// Bridges between managed System.Type, System.Object and System.Enum values and
// the Type, Object and Enum types of zorvik.vestrel, and the converter of
// System.Type parameters.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/bindings/named_table.h"
#include "runtime/py_compat.h"
#include "runtime/values/records.h"

// The managed type test behind the System.Type converter.
class PyHost_cs_1DFEF1EF_Type : public bindings::NamedTable<PyHost_cs_1DFEF1EF_Type> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Generic.WrpQr_Type_1DFEF1EF";
    static constexpr const char* kMembers[] = {"btp_IsAssignable"};

    // Non-zero when the object is a System.Type.
    static int32_t btp_IsAssignable(void* handle) { return forward<"btp_IsAssignable">(handle); }
};

bool wrpPye_cs_1DFEF1EF_type_is_not_valid(std::string& message);

extern "C" {

// Managed to Python: each consumes the handle (released also when no object
// results); a new reference, None for a null handle, or null with an error set.
__attribute__((visibility("default"))) PyObject* wrpPye_tran_clr_to_py_FFFFFFF_Type(void* handle);
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_FFFFFFF_Type(void* handle);
__attribute__((visibility("default"))) PyObject* wrpPye_tran_clr_to_py_FFFFFFF_Object(void* handle);
__attribute__((visibility("default"))) PyObject* wrpPye_tran_clr_to_py_FFFFFFF_Enum(void* handle);

// Python to managed: the handle is borrowed from `obj`; 1, or 0 with an error set.
__attribute__((visibility("default"))) int wrpPye_tran_py_to_clr_FFFFFFF_Type(PyObject* obj, void** handle);
__attribute__((visibility("default"))) int wrpPye_tran_py_to_clr_FFFFFFF_Object(PyObject* obj, void** handle);

// "O&" converter of System.Type parameters; the caller releases `out->temporary`.
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_FFFFFFF_Type(PyObject* obj, PyEphObjArg* out);

// Write callback 0: a managed object (handle consumed) as a Python Object.
PyObject* fn_write_py_sysobj(void* handle);
}
