// The instance records of every wrapper of a managed object, and the slots and
// methods all wrapper types share: release of the handle, string form, hash,
// equality, and the forwarding of Python subclasses of the derivable types.
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"
#include "runtime/values/records.h"

// Instances of the sealed wrapper types (classes, value types, interfaces and the
// fixed interop wrappers). The layout is shared with the Type, Object and Enum
// types of zorvik.vestrel.
struct PySealTpObject {
    PyObject_HEAD
    void* handle;         // owned; null until a constructor or a wrap function stores one
    int32_t struct_flag;  // 1: the handle is a boxed value type
};

// Instances of the interface types that Python classes may implement. The bound
// managed object, if any, is a safe target handle in the attribute `_zrvsc2p_handle`.
struct PyDerivlTpObject {
    PyObject_HEAD
    PyObject* dict;
    PyObject* weaklist;
};

// A new instance of a sealed wrapper type with no handle yet, as type->tp_alloc makes
// it; null with the error set. Instances of the plain static wrapper types (no GC, the
// object allocator's) reuse the memory of instances just released, kept on a short list.
PyObject* PySealTp_Alloc(PyTypeObject* type);

extern "C" {

// __dictoffset__ and __weaklistoffset__ for the Py_tp_members slot of a PyType_Spec
// (builds where PYSH_TYPESPEC_HAS_OFFSET_MEMBERS holds).
extern PyMemberDef wrapPyDerivlTp_tp_members[];

// ---- reference types
void wrapClrObject_tp_dealloc(PyObject* self);
PyObject* wrapClrObject_tp_str(PyObject* self);
Py_hash_t wrapClrObject_tp_hash(PyObject* self);
Py_hash_t wrapClrObject_get_hash(void* handle);
PyObject* wrapClrObject_tp_richcompare(PyObject* self, PyObject* other, int op);
// Equality from the managed handle alone: no same-object test.
PyObject* wrapClrObject_get_tp_richcompare(void* handle, PyObject* other, int op);
int wrapClrObject_tp_init_fault(PyObject* self, PyObject* args, PyObject* kwargs);
// Method `get_type` (METH_NOARGS).
PyObject* wrapClrObject_get_type(PyObject* self, PyObject* unused);
// Class method `_zrvsc2p_asserttp` (METH_CLASS | METH_NOARGS).
PyObject* wrapPySealTp_zrvsc2p_asserttp(PyObject* cls, PyObject* unused);

// ---- value types
void wrapClrStruct_tp_dealloc(PyObject* self);
PyObject* wrapClrStruct_tp_str(PyObject* self);
Py_hash_t wrapClrStruct_tp_hash(PyObject* self);
PyObject* wrapClrStruct_tp_richcompare(PyObject* self, PyObject* other, int op);
PyObject* wrapClrStruct_get_type(PyObject* self, PyObject* unused);

// ---- derivable interface types, for instances of exactly the interface type
#if PYSH_HEAPTYPE_DEALLOC_RELEASES_TYPE
void wrapPyDerivlTp_tp_dealloc(PyObject* self);
#endif
int wrapPyDerivlTp_tp_traverse(PyObject* self, visitproc visit, void* arg);
int wrapPyDerivlTp_tp_clear(PyObject* self);
Py_hash_t wrapPyDerivlTp_tp_hash(PyObject* self);
PyObject* wrapPyDerivlTp_tp_str(PyObject* self);
PyObject* wrapPyDerivlTp_tp_richcompare(PyObject* self, PyObject* other, int op);

// ---- forwarding for Python subclasses of a derivable type `type`
// builtins.super(start, obj), where start is the last class of the type's own base
// chain that the instance's order repeats right after the type.
PyObject* super_rightmost_of(PyTypeObject* type, PyObject* obj);
PyObject* PyShRightmostSuper_Repr(PyTypeObject* type, PyObject* obj);
Py_hash_t PyShRightmostSuper_Hash(PyTypeObject* type, PyObject* obj);
PyObject* PyShRightmostSuper_RichCompare(PyTypeObject* type, PyObject* obj, PyObject* other, int op);
int PyShRightmostSuper_Init(PyTypeObject* type, PyObject* obj, PyObject* args, PyObject* kwargs);
}

#if !PYSH_HEAPTYPE_DEALLOC_RELEASES_TYPE
// Called by each interface type's own deallocation slot with that type: the type
// reference is released only for instances of exactly that type (the interpreter
// releases it for Python subclasses).
void wrapPyDerivlTp_tp_dealloc(PyObject* self, PyTypeObject* interface_type);
#endif

// The shape every static wrapper type of the interop collections, enumerators and
// disposables shares: sealed records, the interpreter's default flags only (not
// subclassable from Python, not garbage-collected), managed hash and equality, no
// public constructor (`__init__` refuses), creation through `tp_new`. Without a string
// slot the interpreter's default text shows.
constexpr PyTypeObject sealed_wrapper_type(const char* name, newfunc tp_new, PyMethodDef* methods) {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = name;
    type.tp_basicsize = sizeof(PySealTpObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_dealloc = wrapClrObject_tp_dealloc;
    type.tp_hash = wrapClrObject_tp_hash;
    type.tp_richcompare = wrapClrObject_tp_richcompare;
    type.tp_init = wrapClrObject_tp_init_fault;
    type.tp_new = tp_new;
    type.tp_methods = methods;
    return type;
}
