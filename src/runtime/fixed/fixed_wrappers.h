// The wrappers of the managed framework interfaces IDisposable, IEnumerator and
// IEnumerable (non-generic): their binding tables on the fixed shims, validity
// records, Python types and converters, and the context-manager methods that every
// wrapper of a managed disposable type shares.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/bindings/named_table.h"
#include "runtime/bindings/type_members.h"
#include "runtime/names/interned_names.h"
#include "runtime/py_compat.h"
#include "runtime/values/records.h"

// ---- binding tables (members reached by name)

class PyHost_ph_Disposable : public bindings::NamedTable<PyHost_ph_Disposable>,
                             public InterfaceTypeMembers<PyHost_ph_Disposable> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Interop.SiApiDisposable";
    static constexpr const char* kMembers[] = {"btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs"};
};

class PyHost_ph_Iter : public bindings::NamedTable<PyHost_ph_Iter>, public InterfaceTypeMembers<PyHost_ph_Iter> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Interop.SiApiEnumerator";
    static constexpr const char* kMembers[] = {"MoveNext", "btp_IsAssignable", "btp_TypeOf", "btp_CastTo",
                                               "btp_CastAs"};

    // 0: the next item in `*item` (new reference); 1: end; other: failure, error set.
    static int32_t move_next(void* enumerator, PyObject** item) { return forward<"MoveNext">(enumerator, item); }
};

class PyHost_ph_Iterable : public bindings::NamedTable<PyHost_ph_Iterable>,
                           public InterfaceTypeMembers<PyHost_ph_Iterable> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Interop.SiApiEnumerable";
    static constexpr const char* kMembers[] = {"GetEnumerator", "btp_IsAssignable", "btp_TypeOf", "btp_CastTo",
                                               "btp_CastAs"};

    // Negative: failure, error set; otherwise `*out` holds the enumerator in the
    // managed-to-Python sense.
    static int32_t get_enumerator(void* enumerable, VariantArg* out) { return forward<"GetEnumerator">(enumerable, out); }
};

// ---- validity queries (consulted by the records of other wrapper types)
bool wrpPye_bltp_idisposable_is_not_valid(std::string& message);
bool wrpPye_bltp_iter_is_not_valid(std::string& message);
bool wrpPye_bltp_iterable_is_not_valid(std::string& message);

// Test-and-raise: computes the type's record on first use; true, with TypeError
// raised, when the type is not valid.
bool wrpPye_uafn_idisposable_invalidate();
bool wrpPye_uafn_iter_invalidate();
bool wrpPye_uafn_iterable_invalidate();

extern "C" {

// The types of the private module _interop, in their order there.
extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_idisposable;  // _IDisposableWrapper
extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_iter;         // _IterWrapper
extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_iterable;     // _IterableWrapper

// Readies the three types and adds them to the wrapper types whose instances
// handle extraction reads: 0, or -1 with the error set. Repeating it is harmless.
// The markers and the module entries are the module start's.
__attribute__((visibility("default"))) int fixed_wrappers_register_types();

// `__enter__` and `__exit__` of every wrapper type of a managed disposable type.
PyObject* wrpPye_bltp_idisposable_enter(PyObject* self, PyObject* ignored);
PyObject* wrpPye_bltp_idisposable_exit(PyObject* self, PyObject* args);

// Argument converters ("O&"): 1, or 0 with an error set.
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_idisposable(PyObject* obj, VariantArg* out);
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_iter(PyObject* obj, VariantArg* out);
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_iterable(PyObject* obj, VariantArg* out);

// Result converters: a new reference, or null with an error set.
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_idisposable(const VariantArg& value);
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_iter(const VariantArg& value);
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_iterable(const VariantArg& value);
}
