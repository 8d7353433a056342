/*
 * Two descriptor types serve members that plain Python descriptors do not cover: a static value
 * computed by a getter, and a method name that gives one function on the type and another on an
 * instance. The constructors ready the type, hold a strong reference to the owner and begin
 * collector tracking last; attribute access then lands in field_get or mixed_get. An owner whose
 * dictionary holds the descriptor forms a reference cycle with it, so both types support garbage
 * collection and tolerate a null owner after tp_clear. The definition records are kept by pointer
 * and must outlive the descriptors.
 */
#include "runtime/types/descriptors.h"

namespace {

PyShFieldDescrObject* as_field(PyObject* object) {
    return reinterpret_cast<PyShFieldDescrObject*>(object);
}

PyShMixMethodDescrObject* as_mixed(PyObject* object) {
    return reinterpret_cast<PyShMixMethodDescrObject*>(object);
}

// tp_clear may have run while the descriptor is still reachable (from a finalizer
// during collection); the messages must survive that.
const char* owner_name(PyTypeObject* owner) {
    return owner != nullptr ? owner->tp_name : "?";
}

// The interpreter passes no owner when __get__ is called with the instance alone;
// the instance's type is then the owner, as for the built-in descriptors.
int require_owner_type(PyObject* instance, PyObject** owner, const char* member_name) {
    // `owner` is read and also filled in, so the caller goes on with the completed value. If both
    // are missing, the message below names NoneType; with 5 as the owner it names int.
    if (*owner == nullptr && instance != nullptr) *owner = reinterpret_cast<PyObject*>(Py_TYPE(instance));
    if (*owner != nullptr && PyType_Check(*owner)) return 0;
    PyErr_Format(PyExc_TypeError, "descriptor '%s' needs a type, not '%s', as arg 2", member_name,
                 Py_TYPE(*owner != nullptr ? *owner : Py_None)->tp_name);
    return -1;
}

// A missing and an empty text both give None.
PyObject* doc_or_none(const char* doc) {
    if (doc == nullptr || *doc == '\0') Py_RETURN_NONE;
    return PyUnicode_FromString(doc);
}

// ---- _FieldDescrType

PyObject* field_get(PyObject* self, PyObject* instance, PyObject* owner) {
    // `def` is not touched by field_clear, so the name is still there for messages after the owner
    // is gone.
    PyGetSetDef* def = as_field(self)->def;
    if (require_owner_type(instance, &owner, def->name) < 0) return nullptr;
    if (def->get == nullptr) {
        PyErr_Format(PyExc_AttributeError, "attribute '%s' of '%s' objects is not readable", def->name,
                     owner_name(as_field(self)->owner));
        return nullptr;
    }
    // static: the value belongs to the type, whichever way it is reached
    return def->get(nullptr, def->closure);
}

PyObject* field_repr(PyObject* self) {
    return PyUnicode_FromFormat("<attribute '%s' of '%s' objects>", as_field(self)->def->name,
                                owner_name(as_field(self)->owner));
}

PyObject* field_doc(PyObject* self, void*) {
    return doc_or_none(as_field(self)->def->doc);
}

int field_traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(as_field(self)->owner);
    return 0;
}

int field_clear(PyObject* self) {
    Py_CLEAR(as_field(self)->owner);
    return 0;
}

void field_dealloc(PyObject* self) {
    // Leaving the collector comes first, so that it cannot traverse the object while its
    // references are being dropped.
    PyObject_GC_UnTrack(self);
    Py_CLEAR(as_field(self)->owner);
    Py_TYPE(self)->tp_free(self);
}

PyGetSetDef g_field_getset[] = {
    {const_cast<char*>("__doc__"), field_doc, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject make_field_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "zorvik.orbyte._FieldDescrType";
    type.tp_basicsize = sizeof(PyShFieldDescrObject);
    type.tp_dealloc = field_dealloc;
    type.tp_repr = field_repr;
    type.tp_getattro = PyObject_GenericGetAttr;
    // With the GC flag set, tp_traverse is required, and objects must come from PyObject_GC_New
    // and go through PyObject_GC_Del, as tp_free does below.
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    type.tp_traverse = field_traverse;
    type.tp_clear = field_clear;
    type.tp_getset = g_field_getset;
    // No tp_descr_set is filled in, which makes this a non-data descriptor: in the generic lookup
    // an entry of the same name in an instance's own dictionary comes first.
    type.tp_descr_get = field_get;
    type.tp_free = PyObject_GC_Del;
    return type;
}

// ---- _MixMethodDescrType

PyObject* mixed_get(PyObject* self, PyObject* instance, PyObject* owner) {
    PyShMixMethodDescrObject* descr = as_mixed(self);
    const char* name = descr->instance_def->ml_name;
    if (instance != nullptr) {
        // The instance function will treat `instance` as an object of the owner's layout, so a
        // foreign object must be refused here; subclasses pass. After tp_clear there is no owner
        // to compare with, and the access is refused as well.
        if (descr->owner == nullptr || !PyObject_TypeCheck(instance, descr->owner)) {
            PyErr_Format(PyExc_TypeError, "descriptor '%s' for '%.100s' objects doesn't apply to a '%.100s' object",
                         name, owner_name(descr->owner), Py_TYPE(instance)->tp_name);
            return nullptr;
        }
        // Every access through an instance builds a new function bound to it, whereas access
        // through the type shares the one made at construction.
        return PyShCompat_NewCFunction(descr->instance_def, instance, descr->owner);
    }
    if (require_owner_type(instance, &owner, name) < 0) return nullptr;
    // Null only once mixed_clear has run, for example when a finalizer reaches the descriptor
    // during a collection.
    if (descr->function == nullptr) {
        PyErr_Format(PyExc_AttributeError, "the static method '%s' of '%s' objects is gone", name,
                     owner_name(descr->owner));
        return nullptr;
    }
    return Py_NewRef(descr->function);
}

PyObject* mixed_repr(PyObject* self) {
    return PyUnicode_FromFormat("<method '%s' of '%s' objects>", as_mixed(self)->instance_def->ml_name,
                                owner_name(as_mixed(self)->owner));
}

PyObject* mixed_doc(PyObject* self, void*) {
    return doc_or_none(as_mixed(self)->instance_def->ml_doc);
}

int mixed_traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(as_mixed(self)->owner);
    // The function is visited besides the owner because it can lead back to the owner too; an
    // unvisited reference would keep the collector from recognizing the cycle.
    Py_VISIT(as_mixed(self)->function);
    return 0;
}

int mixed_clear(PyObject* self) {
    Py_CLEAR(as_mixed(self)->owner);
    Py_CLEAR(as_mixed(self)->function);
    return 0;
}

void mixed_dealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    Py_CLEAR(as_mixed(self)->owner);
    Py_CLEAR(as_mixed(self)->function);
    Py_TYPE(self)->tp_free(self);
}

PyGetSetDef g_mixed_getset[] = {
    {const_cast<char*>("__doc__"), mixed_doc, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject make_mixed_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "zorvik.orbyte._MixMethodDescrType";
    type.tp_basicsize = sizeof(PyShMixMethodDescrObject);
    type.tp_dealloc = mixed_dealloc;
    type.tp_repr = mixed_repr;
    type.tp_getattro = PyObject_GenericGetAttr;
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    type.tp_traverse = mixed_traverse;
    type.tp_clear = mixed_clear;
    type.tp_getset = g_mixed_getset;
    type.tp_descr_get = mixed_get;
    // Must match PyObject_GC_New, which places the collector's header in front of the object.
    type.tp_free = PyObject_GC_Del;
    return type;
}

}  // namespace

PyTypeObject PyShFieldDescr_Type = make_field_type();
PyTypeObject PyShMixMethodDescr_Type = make_mixed_type();

PyObject* PyShDescr_NewStaticField(PyTypeObject* owner, PyGetSetDef* def) {
    if (owner == nullptr || def == nullptr) {
        PyErr_BadInternalCall();
        return nullptr;
    }
    // wrapper types install their static members before the module adds this type
    if (PyType_Ready(&PyShFieldDescr_Type) < 0) return nullptr;
    // The memory behind the object header comes uninitialized, so every field has to be set before
    // tracking begins; a collection would otherwise visit a random pointer.
    PyShFieldDescrObject* descr = PyObject_GC_New(PyShFieldDescrObject, &PyShFieldDescr_Type);
    if (descr == nullptr) return nullptr;
    Py_INCREF(owner);
    descr->owner = owner;
    descr->def = def;
    PyObject_GC_Track(descr);
    return reinterpret_cast<PyObject*>(descr);
}

// Both definitions have the same type, so swapped arguments would compile: the static one comes
// first and is bound here without a self, the instance one is only stored and bound at each
// access.
PyObject* PyShDescr_NewMixedMethod(PyTypeObject* owner, PyMethodDef* static_def, PyMethodDef* instance_def) {
    if (owner == nullptr || static_def == nullptr || instance_def == nullptr) {
        PyErr_BadInternalCall();
        return nullptr;
    }
    if (PyType_Ready(&PyShMixMethodDescr_Type) < 0) return nullptr;
    // Made before the descriptor, so that a failure never leaves a descriptor with unset fields to
    // be deallocated; the reference then moves into it.
    PyObject* function = PyShCompat_NewCFunction(static_def, nullptr, owner);
    if (function == nullptr) return nullptr;
    PyShMixMethodDescrObject* descr = PyObject_GC_New(PyShMixMethodDescrObject, &PyShMixMethodDescr_Type);
    if (descr == nullptr) {
        Py_DECREF(function);
        return nullptr;
    }
    Py_INCREF(owner);
    descr->owner = owner;
    descr->function = function;
    descr->instance_def = instance_def;
    // Comes last, when all three fields are valid, because the collector may call mixed_traverse
    // from here on.
    PyObject_GC_Track(descr);
    return reinterpret_cast<PyObject*>(descr);
}
