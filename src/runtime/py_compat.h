// The one place where differences between the supported CPython versions live.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#if PY_VERSION_HEX < 0x030A0000
static inline PyObject* Py_NewRef(PyObject* obj) {
    Py_INCREF(obj);
    return obj;
}
static inline PyObject* Py_XNewRef(PyObject* obj) {
    Py_XINCREF(obj);
    return obj;
}
#endif

#if PY_VERSION_HEX < 0x03070000
#define PyDict_GET_SIZE(mp) (((PyDictObject*)(mp))->ma_used)
#endif

// A built-in function (or bound built-in method when `self` is given) for a static
// method definition, with no module. Definitions that ask for their defining class
// (METH_METHOD, 3.9 and later) get `defining_class`; earlier versions have no such flag.
static inline PyObject* PyShCompat_NewCFunction(PyMethodDef* def, PyObject* self, PyTypeObject* defining_class) {
#if PY_VERSION_HEX >= 0x03090000
    return PyCMethod_New(def, self, NULL, (def->ml_flags & METH_METHOD) ? defining_class : NULL);
#else
    (void)defining_class;
    return PyCFunction_NewEx(def, self, NULL);
#endif
}

// PyState_FindModule of 3.12 bounds its table lookup one slot too far: for a
// definition whose module was never registered it can return whatever lies just
// past the end of the interpreter's table instead of null.
#define PYSH_STATE_FIND_MODULE_IS_BOUNDED (PY_VERSION_HEX < 0x030C0000 || PY_VERSION_HEX >= 0x030D0000)

// Strings are always in canonical form from 3.12 on; before, a str made by the
// legacy API may need readying before its storage can be read.
#if PY_VERSION_HEX < 0x030C0000
#define PyShUnicode_Ready(op) PyUnicode_READY(op)
#else
#define PyShUnicode_Ready(op) 0
#endif

// Heap types made with PyType_FromSpec: from 3.8 on the base deallocation slot
// releases the instance's reference to its type (subtype_dealloc leaves it alone);
// from 3.9 on the traversal must visit that type, and the PyType_Spec member
// table may carry __dictoffset__ and __weaklistoffset__.
#define PYSH_HEAPTYPE_DEALLOC_RELEASES_TYPE (PY_VERSION_HEX >= 0x03080000)
#define PYSH_HEAPTYPE_TRAVERSE_VISITS_TYPE (PY_VERSION_HEX >= 0x03090000)
#define PYSH_TYPESPEC_HAS_OFFSET_MEMBERS (PY_VERSION_HEX >= 0x03090000)

// The metaclass of enumerations is named EnumType from 3.11 on (EnumMeta before).
#if PY_VERSION_HEX >= 0x030B0000
#define PYSH_ENUM_METACLASS_NAME "EnumType"
#else
#define PYSH_ENUM_METACLASS_NAME "EnumMeta"
#endif

// os.PathLike and its decoding by PyUnicode_FSDecoder exist from 3.6 on.
#define PYSH_HAS_FSPATH_PROTOCOL (PY_VERSION_HEX >= 0x03060000)

// PySlice_Unpack and PySlice_AdjustIndices are relied on from 3.7 on; the 3.5 and
// 3.6 builds carry their own copies of the two (slice_indices.h).
#define PYSH_HAS_SLICE_UNPACK (PY_VERSION_HEX >= 0x03070000)

// PyObject_VectorcallMethod: a method called without a bound method or an argument tuple.
#define PYSH_HAS_VECTORCALL_METHOD (PY_VERSION_HEX >= 0x03090000)

// A process-wide list of released instances is safe where the interpreter lock serialises
// every use (a single-phase module never shares a process with a second object allocator).
// The sanitized build frees every instance, so that AddressSanitizer sees a use after release.
#if defined(Py_GIL_DISABLED) || defined(__SANITIZE_ADDRESS__)
#define PYSH_HAS_INSTANCE_FREE_LIST 0
#else
#define PYSH_HAS_INSTANCE_FREE_LIST 1
#endif

// A heap type from a specification, bound to its module where the interpreter offers it.
static inline PyObject* PyShCompat_TypeFromSpec(PyObject* module, PyType_Spec* spec) {
#if PY_VERSION_HEX >= 0x03090000
    return PyType_FromModuleAndSpec(module, spec, nullptr);
#else
    (void)module;
    return PyType_FromSpecWithBases(spec, nullptr);
#endif
}

// An attribute lookup that does not raise AttributeError: 1 with a new reference in
// `*result`, 0 with a null result when the attribute is absent, -1 with the error set
// (anything but AttributeError). 3.7 to 3.12 have it under a private name; 3.6 goes
// through the raising lookup.
static inline int PyShCompat_LookupAttr(PyObject* obj, PyObject* name, PyObject** result) {
#if PY_VERSION_HEX >= 0x030D0000
    return PyObject_GetOptionalAttr(obj, name, result);
#elif PY_VERSION_HEX >= 0x03070000
    return _PyObject_LookupAttr(obj, name, result);
#else
    *result = PyObject_GetAttr(obj, name);
    if (*result != NULL) return 1;
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    return 0;
#endif
}
