/*
 * Finds types and functions by module and attribute name and returns new references. A lookup
 * imports the module, reads the attribute and then checks its kind. A failed import or read is
 * reported as an ImportError chained to the original error, while an attribute of the wrong kind
 * gives a TypeError.
 */
#include "runtime/errors/import_helpers.h"

#include "runtime/errors/errors.h"

namespace {

PyObject* import_module(PyObject* module_name) {
    PyObject* module = PyImport_Import(module_name);
    if (module == nullptr) PyShlErr_UnableToImportModule(module_name);
    return module;
}

// Consumes `attribute`; returns it when it is a type, else raises.
PyObject* require_type(PyObject* attribute) {
    if (PyType_Check(attribute)) return attribute;
    PyErr_Format(PyExc_TypeError, "Attribute must be %.200s object, not '%.200s'", PyType_Type.tp_name,
                 Py_TYPE(attribute)->tp_name);
    Py_DECREF(attribute);
    return nullptr;
}

}  // namespace

PyObject* PyShImport_ImportType(PyObject* module_name, PyObject* type_name) {
    PyObject* module = import_module(module_name);
    if (module == nullptr) return nullptr;
    PyObject* attribute = PyObject_GetAttr(module, type_name);
    // The attribute holds a reference of its own, so the module can be let go before the checks.
    Py_DECREF(module);
    if (attribute == nullptr) {
        PyShlErr_UnableToImportType(type_name, module_name);
        return nullptr;
    }
    return require_type(attribute);
}

PyObject* PyShImport_ImportTypeEx(PyObject* const* names) {
    PyObject* current = PyShImport_ImportType(names[0], names[1]);
    // For {"m", "Outer", "Inner", null} the call above yields Outer and this loop reads Inner from
    // it. With no name after the second, Outer itself is returned.
    for (PyObject* const* name = names + 2; current != nullptr && *name != nullptr; ++name) {
        PyObject* nested = PyObject_GetAttr(current, *name);
        if (nested == nullptr) {
            PyShlErr_UnableToImportNestedType(reinterpret_cast<PyTypeObject*>(current)->tp_name, *name);
        } else {
            nested = require_type(nested);
        }
        // Released only now, because the error text above reads the outer type's tp_name. A null
        // nested ends the loop and is returned with the error set.
        Py_DECREF(current);
        current = nested;
    }
    return current;
}

PyObject* PyShImport_ImportFunction(PyObject* module_name, PyObject* function_name) {
    PyObject* module = import_module(module_name);
    if (module == nullptr) return nullptr;
    PyObject* attribute = PyObject_GetAttr(module, function_name);
    Py_DECREF(module);
    if (attribute == nullptr) {
        PyShlErr_UnableToImportFunction(function_name, module_name);
        return nullptr;
    }
    if (!PyCallable_Check(attribute)) {
        PyErr_Format(PyExc_TypeError, "Attribute must be a callable object, not '%.200s'", Py_TYPE(attribute)->tp_name);
        Py_DECREF(attribute);
        return nullptr;
    }
    return attribute;
}
