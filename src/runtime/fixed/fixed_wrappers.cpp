#include "runtime/fixed/fixed_wrappers.h"

#include "host/object_host.h"
#include "runtime/objects/handles.h"
#include "runtime/bindings/host_state.h"
#include "runtime/objects/reflection_bridges.h"
#include "runtime/objects/tethra_capsule.h"
#include "runtime/values/variant_classification.h"
#include "runtime/objects/wrapper_base.h"

namespace {

void* handle_of(PyObject* self) { return reinterpret_cast<PySealTpObject*>(self)->handle; }

PyObject* cast_result(int status, PyObject* obj) {
    if (!fn_tethra_capsule_ready()) return nullptr;
    return PyShCastOpResult_New(status, obj);
}

// The type methods, creation slot and argument converter, written once for the
// three types: each differs only in its binding table, its test-and-raise step
// and its Python type.
template <class Table, bool (*Invalidate)(), PyTypeObject* Type>
struct FixedOps {
    static PyObject* tp_new(PyTypeObject* type, PyObject*, PyObject*) {
        if (Invalidate()) return nullptr;
        PyObject* obj = type->tp_alloc(type, 0);
        if (obj == nullptr) return nullptr;
        auto* record = reinterpret_cast<PySealTpObject*>(obj);
        record->handle = nullptr;
        record->struct_flag = 0;
        return obj;
    }

    static PyObject* type_of() {
        if (Invalidate()) return nullptr;
        void* type_handle = nullptr;
        Table::btp_TypeOf(&type_handle);
        if (PyErr_Occurred()) {
            // a handle delivered together with a failure is still ours to release
            PyShWrp_FreeGcHandlePtr(type_handle);
            return nullptr;
        }
        return wrpPye_tran_clr_to_py_FFFFFFF_Type(type_handle);
    }

    // `_cast_to` (None stands for a null reference) and `_cast_as` (None is refused).
    static PyObject* cast(PyObject* obj, bool is_cast_to) {
        if (Invalidate()) return nullptr;
        // the capsule is made ready before the managed call, so that a converted
        // object can always be handed on
        if (!fn_tethra_capsule_ready()) return nullptr;
        VariantArg record{0, nullptr};
        int found = is_cast_to ? fn_conv_py_obj_to_clr_gen_handle(obj, &record)
                               : fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &record);
        if (!found) return PyShCastOpResult_New(0, nullptr);

        void* converted = nullptr;
        int32_t status = is_cast_to ? Table::btp_CastTo(&record, &converted) : Table::btp_CastAs(&record, &converted);
        if (PyErr_Occurred()) {
            PyShWrp_FreeGcHandlePtr(converted);
            return nullptr;
        }
        if (status == 0) {
            PyShWrp_FreeGcHandlePtr(converted);
            return PyShCastOpResult_New(0, nullptr);
        }
        PyObject* wrapper = fn_conv_clr_sealtp_to_py_sealtp(converted, Type);
        if (wrapper == nullptr) {
            if (PyErr_Occurred()) return nullptr;
            return PyShCastOpResult_New(status, nullptr);
        }
        PyObject* result = PyShCastOpResult_New(status, wrapper);
        Py_DECREF(wrapper);
        return result;
    }

    static PyObject* is_assignable(PyObject* obj) {
        if (Invalidate()) return nullptr;
        VariantArg record{0, nullptr};
        if (!fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &record)) Py_RETURN_FALSE;
        int32_t answer = Table::btp_IsAssignable(&record);
        // a managed failure must not come back as an answer with an error pending
        if (PyErr_Occurred()) return nullptr;
        return PyBool_FromLong(answer != 0);
    }

    static PyObject* reinterpret_obj(PyObject* obj) {
        PyErr_Format(PyExc_TypeError, "cannot convert from  '%.100s' to '%.100s'", Py_TYPE(obj)->tp_name,
                     Type->tp_name);
        return nullptr;
    }

    // `fallback`: whether an object with no managed object behind it may travel as
    // the Python object itself (kind 2); null when it may not.
    static int convert(PyObject* obj, VariantArg* out, const char* interface_name, int (*fallback)(PyObject*)) {
        if (obj == Py_None) {
            out->kind = 0;
            out->value = nullptr;
            return 1;
        }
        if (Py_TYPE(obj) == Type) {
            out->kind = 0;
            out->value = handle_of(obj);
            return 1;
        }
        VariantArg found{0, nullptr};
        if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &found)) {
            if (Invalidate()) return 0;
            int32_t assignable = Table::btp_IsAssignable(&found);
            if (PyErr_Occurred()) return 0;
            if (assignable != 0) {
                *out = found;
                return 1;
            }
        } else if (fallback != nullptr && fallback(obj)) {
            out->kind = 2;
            out->value = obj;
            return 1;
        }
        PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", interface_name, Py_TYPE(obj)->tp_name);
        return 0;
    }
};

using DisposableOps = FixedOps<PyHost_ph_Disposable, wrpPye_uafn_idisposable_invalidate, &wrpPye_tyds_idisposable>;
using IterOps = FixedOps<PyHost_ph_Iter, wrpPye_uafn_iter_invalidate, &wrpPye_tyds_iter>;
using IterableOps = FixedOps<PyHost_ph_Iterable, wrpPye_uafn_iterable_invalidate, &wrpPye_tyds_iterable>;

int is_python_iterator(PyObject* obj) { return PyIter_Check(obj); }
int is_python_iterable(PyObject* obj) { return PyShlObject_HasIter(obj) ? 1 : 0; }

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

PyObject* wrpPye_tpsb_idisposable_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return DisposableOps::tp_new(type, args, kwargs);
}
PyObject* wrpPye_tpsb_iter_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return IterOps::tp_new(type, args, kwargs);
}
PyObject* wrpPye_tpsb_iterable_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return IterableOps::tp_new(type, args, kwargs);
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

#define FIXED_TYPE_METHODS(kind, Ops)                                                                         \
    PyObject* wrpPye_bltp_##kind##_type_of(PyObject*, PyObject*) { return Ops::type_of(); }                \
    PyObject* wrpPye_bltp_##kind##_cast_to(PyObject*, PyObject* obj) { return Ops::cast(obj, true); }      \
    PyObject* wrpPye_bltp_##kind##_cast_from(PyObject*, PyObject*) { return cast_result(0, nullptr); }     \
    PyObject* wrpPygn_bltp_##kind##_is_assignable(PyObject*, PyObject* obj) { return Ops::is_assignable(obj); } \
    PyObject* wrpPye_bltp_##kind##_reinterpret_obj(PyObject*, PyObject* obj) { return Ops::reinterpret_obj(obj); } \
    PyObject* wrpPye_bltp_##kind##_cast_as(PyObject*, PyObject* obj) { return Ops::cast(obj, false); }

FIXED_TYPE_METHODS(idisposable, DisposableOps)
FIXED_TYPE_METHODS(iter, IterOps)
FIXED_TYPE_METHODS(iterable, IterableOps)

#undef FIXED_TYPE_METHODS

// ------------------------------------------------------------------- converters

int wrpPye_conv_py_to_clr_idisposable(PyObject* obj, VariantArg* out) {
    return DisposableOps::convert(obj, out, "IDisposable", nullptr);
}
int wrpPye_conv_py_to_clr_iter(PyObject* obj, VariantArg* out) {
    return IterOps::convert(obj, out, "IEnumerator", is_python_iterator);
}
int wrpPye_conv_py_to_clr_iterable(PyObject* obj, VariantArg* out) {
    return IterableOps::convert(obj, out, "IEnumerable", is_python_iterable);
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

#define FIXED_TYPE_COMMON_METHODS(kind)                                                                      \
    {"get_type", wrapClrObject_get_type, METH_NOARGS, nullptr},                                             \
        {"_type_of", wrpPye_bltp_##kind##_type_of, METH_STATIC | METH_NOARGS, nullptr},                     \
        {"_cast_to", wrpPye_bltp_##kind##_cast_to, METH_STATIC | METH_O, nullptr},                          \
        {"_cast_from", wrpPye_bltp_##kind##_cast_from, METH_O, nullptr},                                    \
        {"_is_assignable", wrpPygn_bltp_##kind##_is_assignable, METH_STATIC | METH_O, nullptr},             \
        {"_reinterpret_obj", wrpPye_bltp_##kind##_reinterpret_obj, METH_STATIC | METH_O, nullptr},          \
        {"_cast_as", wrpPye_bltp_##kind##_cast_as, METH_STATIC | METH_O, nullptr},                          \
        {"_zrvsc2p_asserttp", wrapPySealTp_zrvsc2p_asserttp, METH_CLASS | METH_NOARGS, nullptr},            \
        {nullptr, nullptr, 0, nullptr},

PyMethodDef g_idisposable_methods[] = {
    {"__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS, nullptr},
    {"__exit__", wrpPye_bltp_idisposable_exit, METH_VARARGS, nullptr},
    FIXED_TYPE_COMMON_METHODS(idisposable)};

PyMethodDef g_iter_methods[] = {FIXED_TYPE_COMMON_METHODS(iter)};

PyMethodDef g_iterable_methods[] = {FIXED_TYPE_COMMON_METHODS(iterable)};

#undef FIXED_TYPE_COMMON_METHODS

// The three types have the shape of sealed_wrapper_type (wrapper_base.h): no string
// slot, so the interpreter's default text shows.
PyTypeObject iter_type() {
    PyTypeObject type =
        sealed_wrapper_type("zorvik.orbyte._tesmar._interop._IterWrapper", wrpPye_tpsb_iter_tp_new, g_iter_methods);
    type.tp_iter = wrpPye_bltp_iter_iter;
    type.tp_iternext = wrpPye_bltp_iter_iternext;
    return type;
}

PyTypeObject iterable_type() {
    PyTypeObject type = sealed_wrapper_type("zorvik.orbyte._tesmar._interop._IterableWrapper",
                                            wrpPye_tpsb_iterable_tp_new, g_iterable_methods);
    type.tp_iter = wrpPye_bltp_iterable_iter;
    return type;
}

}  // namespace

extern "C" {

PyTypeObject wrpPye_tyds_idisposable = sealed_wrapper_type("zorvik.orbyte._tesmar._interop._IDisposableWrapper",
                                                           wrpPye_tpsb_idisposable_tp_new, g_idisposable_methods);
PyTypeObject wrpPye_tyds_iter = iter_type();
PyTypeObject wrpPye_tyds_iterable = iterable_type();

int fixed_wrappers_register_types() {
    for (PyTypeObject* type : {&wrpPye_tyds_idisposable, &wrpPye_tyds_iter, &wrpPye_tyds_iterable}) {
        if (PyType_Ready(type) < 0 || fn_register_sealed_wrapper_type(type) < 0) return -1;
    }
    return 0;
}

}  // extern "C"
