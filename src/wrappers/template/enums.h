// Enumerations of the class-wrapper template: an `IntEnum` or `IntFlag` subclass made
// at import, its converters and its helper members (class methods on the
// enumeration, `get_type` and `_as_uni_enum` on members).
//
// Traits `E` add to those of helpers.h: value_t (int32_t, or uint8_t for byte-based
// enumerations), slot() (the owned reference to the enumeration type), and the
// helper slots slot_as_uni_enum and slot_get_type.
#pragma once

#include <cstdint>
#include <type_traits>

#include "helpers.h"

namespace wrapper_template {

struct EnumMember {
    const char* name;
    long value;
};

// Makes the enumeration class of module "zorvik.orbyte" with the qualified name
// that reaches it from there ("PropertyFlags", "animation.Interpolation") and
// installs `helpers` (a null-terminated method table, class methods flagged
// METH_CLASS) into its own dictionary.
PyObject* create_enumeration(const char* short_name, const char* qualified_name, const char* base_name,
                             const EnumMember* members, size_t count, bool byte_based, PyMethodDef* helpers);

// A member's value in the underlying type: the low byte of a byte-based enumeration's
// value, the low 32 bits of another's, as a narrowing conversion on the managed side
// keeps them, so that every flag combination an `IntFlag` makes can be passed. Only
// what the integer read itself refuses fails: a negative value of a byte-based
// enumeration (read unsigned), a value beyond the machine's long.
template <class E>
bool read_member(PyObject* member, typename E::value_t* out) {
    if constexpr (std::is_same_v<typename E::value_t, uint8_t>) {
        unsigned long raw = PyLong_AsUnsignedLong(member);
        if (raw == static_cast<unsigned long>(-1) && PyErr_Occurred()) return false;
        *out = static_cast<uint8_t>(raw & 0xFFu);
    } else {
        long value = PyLong_AsLong(member);
        if (value == -1 && PyErr_Occurred()) return false;
        *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(value) & 0xFFFFFFFFu));
    }
    return true;
}

// The member of `enumeration` whose value is `number` (a new reference): looked up
// in the enumeration's member map, which is what calling the enumeration consults
// first; only a value missing there (a flag combination not made yet, a value the
// enumeration does not know) goes through the call and its refusal.
PyObject* enum_member_of(PyObject* enumeration, PyObject* number);

// The members of one enumeration class by value, read from its member map at the first
// conversion, so that a managed value's member is found without making an int and asking two
// dictionaries. It holds the class and the members it read: a class made anew (an import tried
// again after a failure) is told apart from the one they came from.
struct EnumValueCache {
    PyObject* enumeration = nullptr;
    long* values = nullptr;  // ascending
    PyObject** members = nullptr;
    Py_ssize_t count = 0;
};

// The member of `enumeration` whose value is `value` (a new reference): from the cache, or,
// for a value the cache lacks, as enum_member_of finds it.
PyObject* enum_member_by_value(EnumValueCache& cache, PyObject* enumeration, long value);

template <class E>
EnumValueCache& enum_value_cache() {
    static EnumValueCache cache;
    return cache;
}

// A member of the enumeration from a managed value (the enum machinery refuses
// values it does not know).
template <class E>
PyObject* enum_to_py(typename E::value_t value) {
    return enum_member_by_value(enum_value_cache<E>(), E::slot(), static_cast<long>(value));
}

template <class E>
int enum_to_clr(PyObject* obj, typename E::value_t* out) {
    if (!PyObject_TypeCheck(obj, E::type())) {
        refuse_build(E::short_name, obj);
        return 0;
    }
    return read_member<E>(obj, out) ? 1 : 0;
}

template <class E>
PyObject* enum_cast_to(PyObject* obj) {
    if (type_is_invalid<E>()) return nullptr;
    VariantArg value{0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_handle(obj, &value)) return cast_result(0, nullptr);
    typename E::value_t out{};
    int32_t status =
        E::table().template fn<int32_t (*)(VariantArg*, typename E::value_t*)>(E::slot_cast_to)(&value, &out);
    if (PyErr_Occurred()) return nullptr;
    return finish_cast(status, [&] { return enum_to_py<E>(out); });
}

template <class E>
PyObject* enum_cast_as(PyObject* obj) {
    if (type_is_invalid<E>()) return nullptr;
    void* handle = nullptr;
    if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) return cast_result(0, nullptr);
    typename E::value_t out{};
    int32_t status =
        E::table().template fn<int32_t (*)(void*, typename E::value_t*)>(E::slot_cast_as)(handle, &out);
    if (PyErr_Occurred()) return nullptr;
    return finish_cast(status, [&] { return enum_to_py<E>(out); });
}

template <class E>
PyObject* enum_reinterpret_obj(PyObject* obj) {
    if (type_is_invalid<E>()) return nullptr;
    void* handle = nullptr;
    if (!reinterpret_argument(obj, &handle)) return nullptr;
    typename E::value_t out{};
    int32_t status =
        E::table().template fn<int32_t (*)(void*, typename E::value_t*)>(E::slot_reinterpret)(handle, &out);
    if (PyErr_Occurred()) return nullptr;
    if (status == 0) return raise_helper_failure(E::short_name, "btp_ReInterpretObj");
    return enum_to_py<E>(out);
}

// A managed handle answered for the member's value by `Slot` ("btp_GetType",
// "btp_AsUniEnum"), translated by `Translate`.
template <class E, size_t Slot, PyObject* (*Translate)(void*)>
PyObject* enum_member_handle(PyObject* self, const char* helper) {
    if (Py_TYPE(self) != E::type()) return get_type_of_subclass();
    if (type_is_invalid<E>()) return nullptr;
    typename E::value_t value{};
    if (!read_member<E>(self, &value)) return nullptr;
    void* handle = nullptr;
    int32_t status = E::table().template fn<int32_t (*)(typename E::value_t, void**)>(Slot)(value, &handle);
    if (PyErr_Occurred()) {
        PyShWrp_FreeGcHandlePtr(handle);
        return nullptr;
    }
    if (status == 0) return raise_helper_failure(E::short_name, helper);
    return Translate(handle);
}

template <class E>
PyObject* enum_get_type(PyObject* self) {
    return enum_member_handle<E, E::slot_get_type, wrpPye_tran_clr_to_py_FFFFFFF_Type>(self, "btp_GetType");
}

template <class E>
PyObject* enum_as_uni_enum(PyObject* self) {
    return enum_member_handle<E, E::slot_as_uni_enum, wrpPye_tran_clr_to_py_FFFFFFF_Enum>(self, "btp_AsUniEnum");
}

template <class E>
PyObject* enum_asserttp(PyObject* cls) {
    if (cls == E::slot()) {
        Py_INCREF(Py_Ellipsis);
        return Py_Ellipsis;
    }
    Py_RETURN_FALSE;
}

template <class E>
PyObject* enum_is_assignable(PyObject* obj) {
    return is_assignable<E>(obj);
}

}  // namespace wrapper_template
