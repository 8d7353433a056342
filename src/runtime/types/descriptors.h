// Descriptors of static members: a static field read through the class or any
// instance, and one method name served by a static and an instance overload set.
#pragma once

#include "runtime/py_compat.h"

struct PyShFieldDescrObject {
    PyObject_HEAD
    PyTypeObject* owner;  // strong
    PyGetSetDef* def;     // static member definition of the owner, not owned
};

struct PyShMixMethodDescrObject {
    PyObject_HEAD
    PyTypeObject* owner;        // strong
    PyObject* function;         // built-in function of the static overload set, strong
    PyMethodDef* instance_def;  // static, not owned
};

// "zorvik.orbyte._FieldDescrType" and "zorvik.orbyte._MixMethodDescrType". A field
// descriptor and its owner's dictionary refer to each other, so both are collected.
extern PyTypeObject PyShFieldDescr_Type;
extern PyTypeObject PyShMixMethodDescr_Type;

// New descriptor whose every read calls def->get(NULL, def->closure); null with the error set.
PyObject* PyShDescr_NewStaticField(PyTypeObject* owner, PyGetSetDef* def);

// New descriptor: through the class it gives the static function of `static_def`,
// through an instance of `owner` a method of `instance_def` bound to the instance.
PyObject* PyShDescr_NewMixedMethod(PyTypeObject* owner, PyMethodDef* static_def, PyMethodDef* instance_def);
