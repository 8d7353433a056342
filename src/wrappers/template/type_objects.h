// Static type objects of wrapped classes, value types and interfaces, and the
// installer of static members.
#pragma once

#include "runtime/py_compat.h"

namespace wrapper_template {

struct StaticTypeSettings {
    const char* name;           // "zorvik.orbyte.<submodule>.<Class>"
    PyTypeObject* base;         // the direct base wrapper type, or null
    bool value_type;            // value-type slots and struct flag
    newfunc tp_new;
    initproc tp_init;           // own constructor, or the "no constructor" fault
    PyMethodDef* methods;
    PyGetSetDef* properties;    // or null
    getiterfunc iter;           // enumerable types, or null
    PySequenceMethods* sequence;  // indexer slots, or null
};

// A type object complete for PyType_Ready: sealed instances, not subclassable.
PyTypeObject make_static_type(const StaticTypeSettings& settings);

// Puts one static-field descriptor per definition into the type's own dictionary:
// 0, or -1 with the -1020 import error naming the type and the member.
int install_static_fields(PyTypeObject* type, PyGetSetDef* fields);

}  // namespace wrapper_template
