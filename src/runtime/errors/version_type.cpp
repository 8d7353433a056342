/*
 * Implements version objects, which hold four numbers and a display text and are read-only from
 * Python. Comparison, hashing and the check against a referenced version all copy the numbers into
 * an array, most significant first, so they agree on the order. The text plays no part in equality
 * or hash. Creation readies the static type itself, so it does not depend on an earlier
 * registration.
 */
#include "runtime/errors/version_type.h"

#include <structmember.h>

namespace {

// An unchecked cast: the caller must know that the object has the record layout.
PyShVersionObject* as_version(PyObject* object) {
    return reinterpret_cast<PyShVersionObject*>(object);
}

// The first differing part decides: {1,2,9,0} against {1,3,0,0} gives -1 at index 1, and the 9 is
// not looked at.
int compare_parts(const int32_t left[4], const int32_t right[4]) {
    for (int i = 0; i < 4; ++i) {
        if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

void parts_of(PyObject* version, int32_t parts[4]) {
    const PyShVersionObject* self = as_version(version);
    parts[0] = self->major;
    parts[1] = self->minor;
    parts[2] = self->patch;
    parts[3] = self->sub;
}

void version_dealloc(PyObject* self) {
    Py_CLEAR(as_version(self)->view);
    Py_TYPE(self)->tp_free(self);
}

PyObject* version_repr(PyObject* self) {
    return PyUnicode_FromFormat("<%s: %U>", Py_TYPE(self)->tp_name, as_version(self)->view);
}

PyObject* version_str(PyObject* self) {
    return Py_NewRef(as_version(self)->view);
}

// 32-bit FNV-1a over the four numbers as little-endian words, written out byte by
// byte so that the value does not depend on the host's byte order.
Py_hash_t version_hash(PyObject* self) {
    int32_t parts[4];
    parts_of(self, parts);
    uint32_t hash = 2166136261u;
    for (int32_t part : parts) {
        // Shifting an unsigned word keeps the byte extraction free of sign extension for negative
        // parts.
        const uint32_t word = static_cast<uint32_t>(part);
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (word >> shift) & 0xFFu;
            hash *= 16777619u;
        }
    }
    // The narrowing makes the upper half of the range negative; 0xFFFFFFFF becomes -1, which the
    // next step turns into -2.
    const Py_hash_t result = static_cast<int32_t>(hash);
    // -1 would tell the interpreter that hashing failed
    return result == -1 ? -2 : result;
}

PyObject* version_richcompare(PyObject* left, PyObject* right, int op) {
    // The test is for the exact type, so a version object of another type is not compared by its
    // numbers, even with the same layout. If the other operand declines too, == falls back to
    // identity and < raises TypeError.
    if (Py_TYPE(left) != &PyShModuleVersion_Type || Py_TYPE(right) != &PyShModuleVersion_Type) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    int32_t a[4], b[4];
    parts_of(left, a);
    parts_of(right, b);
    const int c = compare_parts(a, b);
    bool result;
    switch (op) {
    case Py_LT: result = c < 0; break;
    case Py_LE: result = c <= 0; break;
    case Py_EQ: result = c == 0; break;
    case Py_NE: result = c != 0; break;
    case Py_GT: result = c > 0; break;
    case Py_GE: result = c >= 0; break;
    default: Py_RETURN_NOTIMPLEMENTED;
    }
    return PyBool_FromLong(result);
}

PyMemberDef g_version_members[] = {
    {const_cast<char*>("major"), T_INT, offsetof(PyShVersionObject, major), READONLY, nullptr},
    {const_cast<char*>("minor"), T_INT, offsetof(PyShVersionObject, minor), READONLY, nullptr},
    {const_cast<char*>("patch"), T_INT, offsetof(PyShVersionObject, patch), READONLY, nullptr},
    {const_cast<char*>("sub"), T_INT, offsetof(PyShVersionObject, sub), READONLY, nullptr},
    {const_cast<char*>("view"), T_OBJECT, offsetof(PyShVersionObject, view), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

static_assert(sizeof(int) == sizeof(int32_t), "T_INT members read a C int");

// tp_new is left unset, so Python code cannot call the type to make an instance; version objects
// come from PyShVersionAttr_Create.
PyTypeObject make_version_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "zorvik.orbyte._ModuleVersionType";
    type.tp_basicsize = sizeof(PyShVersionObject);
    type.tp_dealloc = version_dealloc;
    type.tp_repr = version_repr;
    type.tp_hash = version_hash;
    type.tp_str = version_str;
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_doc = "Version of a module (major.minor.patch.sub).";
    type.tp_richcompare = version_richcompare;
    type.tp_members = g_version_members;
    type.tp_alloc = PyType_GenericAlloc;
    type.tp_free = PyObject_Del;
    return type;
}

}  // namespace

PyTypeObject PyShModuleVersion_Type = make_version_type();

PyObject* PyShVersionAttr_Create(int major, int minor, int patch, int sub, const char* text) {
    // a version object can be asked for before the module adds the type
    if (PyType_Ready(&PyShModuleVersion_Type) < 0) return nullptr;
    // The text is made before the object, because str() and repr() use view without a null check
    // and no object may leave here without one.
    PyObject* view = text != nullptr ? PyUnicode_FromString(text)
                                     : PyUnicode_FromFormat("%d.%d.%d.%d", major, minor, patch, sub);
    if (view == nullptr) return nullptr;
    PyObject* object = PyShModuleVersion_Type.tp_alloc(&PyShModuleVersion_Type, 0);
    if (object == nullptr) {
        Py_DECREF(view);
        return nullptr;
    }
    PyShVersionObject* self = as_version(object);
    self->major = major;
    self->minor = minor;
    self->patch = patch;
    self->sub = sub;
    self->view = view;
    return object;
}

int PyShVersionAttr_Compare(const int32_t referenced[4], PyObject* version) {
    int32_t parts[4];
    parts_of(version, parts);
    return compare_parts(referenced, parts);
}

// No reference is added, so the text may be used only while the version object is alive.
PyObject* PyShVersionAttr_GetView(PyObject* version) {
    return as_version(version)->view;
}
