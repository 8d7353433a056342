// The helper sets of the generated wrapper types: what the one builder of the
// type-helper methods (runtime/types/type_helpers.h) takes for each kind of type, so
// that a generated unit names its helpers with one reference,
// `type_helper_methods<wt::...Helpers<Traits>>()`.
#pragma once

#include "enums.h"
#include "helpers.h"
#include "pyinterfaces.h"
#include "runtime/types/type_helpers.h"
#include "value_types.h"

namespace wrapper_template {

// The refusals of a type whose objects cannot be reinterpreted, named by its Python type.
template <class T>
PyObject* refuse_reinterpret_to(PyObject*, PyObject* obj) {
    return refuse_reinterpret(obj, T::type()->tp_name);
}

// What every kind takes from its table alike: the type object, the type test, and no
// `_cast_from`.
template <class T>
struct TableHelpers {
    static PyObject* type_of(PyObject*, PyObject*) { return wrapper_template::type_of<T>(); }
    static PyObject* cast_from(PyObject* self, PyObject* obj) { return no_cast_from(self, obj); }
    static PyObject* is_assignable(PyObject*, PyObject* obj) { return wrapper_template::is_assignable<T>(obj); }
};

// A wrapped class: the managed helpers of its table; objects are reinterpreted.
template <class T>
struct ClassHelpers : SealedHelpers, TableHelpers<T> {
    static PyObject* cast_to(PyObject*, PyObject* obj) { return wrapper_template::cast_to<T>(obj); }
    static PyObject* reinterpret_obj(PyObject*, PyObject* obj) { return wrapper_template::reinterpret_obj<T>(obj); }
    static PyObject* cast_as(PyObject*, PyObject* obj) { return wrapper_template::cast_as<T>(obj); }
};

// A value type: its own `get_type`; `CastFrom` where its helper tail binds "btp_CastFrom".
template <class T, bool CastFrom>
struct ValueTypeHelpers : ClassHelpers<T> {
    static PyObject* cast_from(PyObject* self, PyObject* obj) {
        if constexpr (CastFrom) {
            return value_cast_from<T>(self, obj);
        } else {
            return no_cast_from(self, obj);
        }
    }
    static constexpr PyCFunction get_type = wrapClrStruct_get_type;
};

// A static interface wrapper: as a class, but nothing is reinterpreted as an interface.
template <class T>
struct InterfaceHelpers : ClassHelpers<T> {
    static constexpr PyCFunction reinterpret_obj = refuse_reinterpret_to<T>;
};

// A type with no managed helpers (bare): its type object, and nothing casts to it.
template <class T>
struct BareHelpers : SealedHelpers, TableHelpers<T> {
    static PyObject* cast_to(PyObject*, PyObject*) { return cast_result(0, nullptr); }
    static constexpr PyCFunction reinterpret_obj = refuse_reinterpret_to<T>;
    static PyObject* cast_as(PyObject*, PyObject*) { return cast_result(0, nullptr); }
    static PyObject* is_assignable(PyObject*, PyObject*) { Py_RETURN_FALSE; }
};

// An enumeration: class methods, which read their class.
template <class T>
struct EnumHelpers : TableHelpers<T> {
    static constexpr int kBinding = METH_CLASS;
    static PyObject* cast_to(PyObject*, PyObject* obj) { return enum_cast_to<T>(obj); }
    static PyObject* reinterpret_obj(PyObject*, PyObject* obj) { return enum_reinterpret_obj<T>(obj); }
    static PyObject* cast_as(PyObject*, PyObject* obj) { return enum_cast_as<T>(obj); }
    static PyObject* get_type(PyObject* self, PyObject*) { return enum_get_type<T>(self); }
    static PyObject* as_uni_enum(PyObject* self, PyObject*) { return enum_as_uni_enum<T>(self); }
    static PyObject* assert_type(PyObject* cls, PyObject*) { return enum_asserttp<T>(cls); }
};

// An implementable interface (a heap type Python classes derive from).
template <class T>
struct PyInterfaceHelpers : TableHelpers<T> {
    static constexpr int kBinding = METH_STATIC;
    static PyObject* cast_to(PyObject*, PyObject* obj) { return interface_cast_to<T>(obj); }
    static PyObject* reinterpret_obj(PyObject*, PyObject* obj) { return refuse_reinterpret(obj, T::spec_name); }
    static PyObject* cast_as(PyObject*, PyObject* obj) { return interface_cast_as<T>(obj); }
    static PyObject* get_type(PyObject* self, PyObject*) { return interface_get_type<T>(self); }
    static PyObject* assert_type(PyObject* cls, PyObject*) { return interface_asserttp<T>(cls); }
};

}  // namespace wrapper_template
