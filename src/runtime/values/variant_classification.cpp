/*
 * Sorts a Python value into a numbered kind by a fixed chain of type tests in which the first
 * match wins, so the order of the tests is part of the result. Values that no test claims are
 * tried as wrapped managed objects, and a TypeError follows if that fails too. The two slot tests
 * at the end stand apart from the chain.
 */
#include "runtime/values/variant_classification.h"

#include <datetime.h>

#include "runtime/objects/handles.h"
#include "runtime/errors/import_helpers.h"
#include "runtime/names/interned_names.h"
#include "runtime/values/scalar_converters.h"

namespace {

// 1 when `obj` is an instance of the named type, 0 when not, -1 on error. The type
// is imported at each test: the classification holds no type object of its own.
int is_instance_of(PyObject* obj, PyObject*& module_slot, PyObject*& type_slot) {
    PyObject* module_name = PyShValue_Name(module_slot);
    PyObject* type_name = PyShValue_Name(type_slot);
    if (module_name == nullptr || type_name == nullptr) return -1;
    PyObject* type = PyShImport_ImportType(module_name, type_name);
    if (type == nullptr) return -1;
    int result = PyObject_IsInstance(obj, type);
    Py_DECREF(type);
    return result;
}

// Stores `obj` without taking a reference; the constant 1 lets the tests return this call
// directly.
int set_kind(VariantArg* out, int32_t kind, PyObject* obj) {
    out->kind = kind;
    out->value = obj;
    return 1;
}

}  // namespace

extern "C" {

int fn_conv_py_variant_to_clr_variant(PyObject* obj, VariantArg* out) {
    if (obj == Py_None) return set_kind(out, 0, nullptr);
    // bool is tested first: it would otherwise pass as an integer
    if (Py_TYPE(obj) == &PyBool_Type) return set_kind(out, 4, obj);
    int test = PyShLong_Check(obj);
    if (test < 0) return 0;
    if (test > 0) return set_kind(out, 5, obj);
    if (PyFloat_Check(obj)) return set_kind(out, 6, obj);

    // DecimalTuple before Decimal; both before anything a subclass might also be
    struct Named {
        PyObject** module;
        PyObject** type;
        int32_t kind;
    };
    // Holds the addresses of the name slots, because PyShValue_Name may fill them only when the
    // test runs.
    const Named named[] = {
        {&PyWrpIdModuleName_Decimal, &PyWrpIdTypeName_DecimalTuple, 8},
        {&PyWrpIdModuleName_Decimal, &PyWrpIdTypeName_Decimal, 7},
        {&PyWrpIdModuleName_Uuid, &PyWrpIdTypeName_Uuid, 13},
    };
    for (const Named& entry : named) {
        test = is_instance_of(obj, *entry.module, *entry.type);
        if (test < 0) return 0;
        if (test > 0) return set_kind(out, entry.kind, obj);
    }

    // Fills the PyDateTimeAPI pointer that the date and time checks below dereference.
    PyDateTime_IMPORT;
    if (PyDateTimeAPI == nullptr) return 0;
    if (PyDelta_Check(obj)) return set_kind(out, 12, obj);
    // datetime is a subclass of date, so testing date first would give every datetime kind 10.
    if (PyDateTime_Check(obj)) return set_kind(out, 9, obj);
    if (PyDate_Check(obj)) return set_kind(out, 10, obj);
    if (PyTime_Check(obj)) return set_kind(out, 11, obj);

    if (PyUnicode_Check(obj)) return set_kind(out, 2, obj);
    if ((PyBytes_Check(obj) || PyByteArray_Check(obj) || Py_TYPE(obj) == &PyMemoryView_Type) &&
        PyObject_CheckBuffer(obj)) {
        return set_kind(out, 3, obj);
    }
    // Exact types only: a list subclass or a named tuple moves on to the handle test.
    if (PyList_CheckExact(obj)) return set_kind(out, 14, obj);
    if (PyTuple_CheckExact(obj)) return set_kind(out, 15, obj);

    if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, out)) return 1;
    PyErr_SetString(PyExc_TypeError, "unknown variant type");
    return 0;
}

// Looks at type slots only, so no Python code runs.
bool PyShlObject_HasLength(PyObject* obj) {
    PyTypeObject* type = Py_TYPE(obj);
    return (type->tp_as_sequence != nullptr && type->tp_as_sequence->sq_length != nullptr) ||
           (type->tp_as_mapping != nullptr && type->tp_as_mapping->mp_length != nullptr);
}

// PySequence_Check admits classes that define only `__getitem__`, which Python can also iterate.
bool PyShlObject_HasIter(PyObject* obj) { return Py_TYPE(obj)->tp_iter != nullptr || PySequence_Check(obj); }

}  // extern "C"
