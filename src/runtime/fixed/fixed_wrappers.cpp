#include "runtime/fixed/fixed_wrappers.h"

#include "host/object_host.h"
#include "runtime/objects/handles.h"
#include "runtime/bindings/host_state.h"
#include "runtime/objects/reflection_bridges.h"
#include "runtime/objects/tethra_capsule.h"
#include "runtime/values/variant_classification.h"
#include "runtime/objects/wrapper_base.h"
#include "runtime/sequences/type_methods.h"
#include "runtime/types/type_helpers.h"

namespace {

void* handle_of(PyObject* self) { return reinterpret_cast<PySealTpObject*>(self)->handle; }

// The type helpers, creation slot and argument converter of the three types are
// typemeth's interface form: each differs only in its binding table, its
// test-and-raise step, its Python type and what it accepts of plain Python objects.
constexpr char kDisposableName[] = "IDisposable";
constexpr char kIterName[] = "IEnumerator";
constexpr char kIterableName[] = "IEnumerable";

bool nothing_python(PyObject*, VariantArg*) { return false; }

// An object that is not managed travels as the Python object itself (kind 2) when `accepts` it.
template <bool (*Accepts)(PyObject*)>
bool python_itself(PyObject* obj, VariantArg* out) {
    if (!Accepts(obj)) return false;
    out->kind = 2;
    out->value = obj;
    return true;
}

bool is_python_iterator(PyObject* obj) { return PyIter_Check(obj); }
bool is_python_iterable(PyObject* obj) { return PyShlObject_HasIter(obj); }

using DisposableType = typemeth::InterfaceBinding<PyHost_ph_Disposable, &wrpPye_tyds_idisposable,
                                                  wrpPye_uafn_idisposable_invalidate, kDisposableName, nothing_python>;
using IterType = typemeth::InterfaceBinding<PyHost_ph_Iter, &wrpPye_tyds_iter, wrpPye_uafn_iter_invalidate, kIterName,
                                            python_itself<is_python_iterator>>;
using IterableType = typemeth::InterfaceBinding<PyHost_ph_Iterable, &wrpPye_tyds_iterable,
                                                wrpPye_uafn_iterable_invalidate, kIterableName,
                                                python_itself<is_python_iterable>>;

}  // namespace

// ------------------------------------------------------- validity and its raising

bool wrpPye_bltp_idisposable_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_ph_Disposable::get_instance(), message);
}
bool wrpPye_bltp_iter_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_ph_Iter::get_instance(), message);
}
bool wrpPye_bltp_iterable_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_ph_Iterable::get_instance(), message);
}

// The records of the fixed types consult their own table alone, so no referenced
// type is ever chained to the raised error.
bool wrpPye_uafn_idisposable_invalidate() {
    static const PyHostState state = PyHostState_compute(wrpPye_bltp_idisposable_is_not_valid, nullptr);
    return PyHostState_raise(state);
}
bool wrpPye_uafn_iter_invalidate() {
    static const PyHostState state = PyHostState_compute(wrpPye_bltp_iter_is_not_valid, nullptr);
    return PyHostState_raise(state);
}
bool wrpPye_uafn_iterable_invalidate() {
    static const PyHostState state = PyHostState_compute(wrpPye_bltp_iterable_is_not_valid, nullptr);
    return PyHostState_raise(state);
}

// ------------------------------------------------------------ slots and methods

extern "C" {

PyObject* wrpPye_bltp_idisposable_enter(PyObject* self, PyObject*) { return Py_NewRef(self); }

// The handle stays: disposing ends the managed object's use, not the wrapper,
// which releases the handle when it dies.
PyObject* wrpPye_bltp_idisposable_exit(PyObject* self, PyObject*) {
    ObjectHost::get_instance().dispose(handle_of(self));
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
}

PyObject* wrpPye_bltp_iter_iter(PyObject* self) { return Py_NewRef(self); }

PyObject* wrpPye_bltp_iter_iternext(PyObject* self) {
    PyObject* item = nullptr;
    int32_t code = PyHost_ph_Iter::move_next(handle_of(self), &item);
    if (PyErr_Occurred()) {
        Py_XDECREF(item);
        return nullptr;
    }
    if (code == 0 && item != nullptr) return item;
    Py_XDECREF(item);
    if (code == 1) {
        PyErr_SetNone(PyExc_StopIteration);
        return nullptr;
    }
    // Returning null with nothing set would read as the end of the sequence and
    // silently cut the iteration short.
    PyErr_Format(PyExc_SystemError, "the managed enumerator answered %d without an item or an error",
                 static_cast<int>(code));
    return nullptr;
}

PyObject* wrpPye_bltp_iterable_iter(PyObject* self) {
    VariantArg record{0, nullptr};
    int32_t status = PyHost_ph_Iterable::get_enumerator(handle_of(self), &record);
    if (PyErr_Occurred() || status < 0) {
        PyShWrp_FreeTwinOriginObj(&record);
        if (!PyErr_Occurred()) {
            PyErr_Format(PyExc_SystemError, "the managed enumerable failed (%d) without reporting an error",
                         static_cast<int>(status));
        }
        return nullptr;
    }
    return fn_conv_clr_icnpt_to_py_icnpt(record, &wrpPye_tyds_iter);
}

// ------------------------------------------------------------------- converters

int wrpPye_conv_py_to_clr_idisposable(PyObject* obj, VariantArg* out) {
    return typemeth::arg_variant<DisposableType>(obj, out);
}
int wrpPye_conv_py_to_clr_iter(PyObject* obj, VariantArg* out) { return typemeth::arg_variant<IterType>(obj, out); }
int wrpPye_conv_py_to_clr_iterable(PyObject* obj, VariantArg* out) {
    return typemeth::arg_variant<IterableType>(obj, out);
}

// Kind 6 (an owned Python object) comes back as it is, kind 2 as a new reference
// to the object the managed side stands for; a handle becomes a new wrapper.
PyObject* wrpPye_conv_clr_to_py_idisposable(const VariantArg& value) {
    return fn_conv_clr_icnpt_to_py_icnpt(value, &wrpPye_tyds_idisposable);
}
PyObject* wrpPye_conv_clr_to_py_iter(const VariantArg& value) {
    return fn_conv_clr_icnpt_to_py_icnpt(value, &wrpPye_tyds_iter);
}
PyObject* wrpPye_conv_clr_to_py_iterable(const VariantArg& value) {
    return fn_conv_clr_icnpt_to_py_icnpt(value, &wrpPye_tyds_iterable);
}

}  // extern "C"

// ------------------------------------------------------------------------ types

namespace {

template <class T>
constexpr auto type_helpers() {
    return type_helper_methods<typemeth::InterfaceHelpers<T>, HelperOrder::interop>();
}

auto g_idisposable_methods = method_table(methods({
                                              {"__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS, nullptr},
                                              {"__exit__", wrpPye_bltp_idisposable_exit, METH_VARARGS, nullptr},
                                          }),
                                          type_helpers<DisposableType>());
auto g_iter_methods = method_table(type_helpers<IterType>());
auto g_iterable_methods = method_table(type_helpers<IterableType>());

// The three types have the shape of sealed_wrapper_type (wrapper_base.h): no string
// slot, so the interpreter's default text shows.
PyTypeObject iter_type() {
    PyTypeObject type = sealed_wrapper_type("zorvik.orbyte._tesmar._interop._IterWrapper", typemeth::tp_new<IterType>,
                                            g_iter_methods.data());
    type.tp_iter = wrpPye_bltp_iter_iter;
    type.tp_iternext = wrpPye_bltp_iter_iternext;
    return type;
}

PyTypeObject iterable_type() {
    PyTypeObject type = sealed_wrapper_type("zorvik.orbyte._tesmar._interop._IterableWrapper",
                                            typemeth::tp_new<IterableType>, g_iterable_methods.data());
    type.tp_iter = wrpPye_bltp_iterable_iter;
    return type;
}

}  // namespace

extern "C" {

PyTypeObject wrpPye_tyds_idisposable =
    sealed_wrapper_type("zorvik.orbyte._tesmar._interop._IDisposableWrapper", typemeth::tp_new<DisposableType>,
                        g_idisposable_methods.data());
PyTypeObject wrpPye_tyds_iter = iter_type();
PyTypeObject wrpPye_tyds_iterable = iterable_type();

int fixed_wrappers_register_types() {
    for (PyTypeObject* type : {&wrpPye_tyds_idisposable, &wrpPye_tyds_iter, &wrpPye_tyds_iterable}) {
        if (PyType_Ready(type) < 0 || fn_register_sealed_wrapper_type(type) < 0) return -1;
    }
    return 0;
}

}  // extern "C"
