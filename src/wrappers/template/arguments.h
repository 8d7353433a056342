// Argument kinds of the class-wrapper template: how one declared parameter type is
// parsed ("O&" with its converter), stored during the call, handed to the managed
// entry point, and released afterwards. Every kind has:
//   storage            the converter's output record, zero-initialised
//   convert            the "O&" converter (converter convention)
//   pass(storage&)     the value the managed entry point takes
//   release(storage&)  what must be given back after the call (or a failed parse)
// and may have:
//   refuses_plainly(obj)  true only when `convert` certainly refuses `obj`, a plain
//                         value (handles.h), without running any code of the caller's
//                         (the overload dispatch passes over such an overload)
//   converts_quietly(obj) true when `convert` runs no code of the caller's for `obj`,
//                         whatever it answers (plain values always qualify)
#pragma once

#include <cstdint>

#include "runtime/values/records.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/reflection_bridges.h"
#include "runtime/values/scalar_converters.h"
#include "runtime/values/string_converters.h"
#include "runtime/values/value_converters.h"
#include "runtime/values/variant_classification.h"

namespace wrapper_template {

// A string, or None as the null string (length -1).
struct StrArg {
    struct storage {
        PyStringArg view{-1, 0, nullptr};
    };
    static int convert(PyObject* obj, void* out) {
        return fn_conv_py_string_to_clr_string(obj, &static_cast<storage*>(out)->view);
    }
    static bool refuses_plainly(PyObject* obj) { return obj != Py_None && !PyUnicode_CheckExact(obj); }
    static PyStringArg* pass(storage& s) { return &s.view; }
    static void release(storage&) {}
};

// `True` or `False` only, passed as one byte.
struct BoolArg {
    struct storage {
        bool value = false;
    };
    static int convert(PyObject* obj, void* out) { return fn_conv_py_bool_to_clr_bool(obj, &static_cast<storage*>(out)->value); }
    static bool refuses_plainly(PyObject* obj) { return !PyBool_Check(obj); }
    static uint8_t pass(storage& s) { return s.value ? 1 : 0; }
    static void release(storage&) {}
};

template <class T, int (*Converter)(PyObject*, T*)>
struct ScalarArg {
    struct storage {
        T value{};
    };
    static int convert(PyObject* obj, void* out) { return Converter(obj, &static_cast<storage*>(out)->value); }
    static T pass(storage& s) { return s.value; }
    static void release(storage&) {}
};

using Int32Arg = ScalarArg<int32_t, fn_conv_py_long_to_clr_int32>;
using UInt32Arg = ScalarArg<uint32_t, fn_conv_py_ulong_to_clr_uint32>;
using DoubleArg = ScalarArg<double, fn_conv_py_float_to_clr_double>;
using FloatArg = ScalarArg<float, fn_conv_py_float_to_clr_float>;

// Any Python value, classified for a System.Object parameter (borrowed for the call).
struct AnyArg {
    struct storage {
        VariantArg value{0, nullptr};
    };
    static int convert(PyObject* obj, void* out) {
        return fn_conv_py_variant_to_clr_variant(obj, &static_cast<storage*>(out)->value);
    }
    static VariantArg* pass(storage& s) { return &s.value; }
    static void release(storage&) {}
};

// A byte array: a buffer view held for the call.
struct BytesArg {
    struct storage {
        Py_buffer buffer{};
        PyBytesArg value{0, &buffer, nullptr, 0};
    };
    static int convert(PyObject* obj, void* out) {
        auto* s = static_cast<storage*>(out);
        s->value.view = &s->buffer;
        return fn_conv_py_bytes_to_clr_bytes(obj, &s->value);
    }
    static PyBytesArg* pass(storage& s) { return &s.value; }
    static void release(storage& s) {
        if (s.value.acquired == 1) PyBuffer_Release(&s.buffer);
        s.value.acquired = 0;
    }
};

// A System.Type: the handle, and possibly a temporary Type object that supplied it.
struct SysTypeArg {
    struct storage {
        PyEphObjArg value{nullptr, nullptr};
    };
    static int convert(PyObject* obj, void* out) {
        return wrpPye_conv_py_to_clr_FFFFFFF_Type(obj, &static_cast<storage*>(out)->value);
    }
    static void* pass(storage& s) { return s.value.handle; }
    static void release(storage& s) { Py_CLEAR(s.value.temporary); }
};

// A wrapped class: its managed handle (null for None), borrowed from the argument.
// An exact list or tuple can carry no handle attribute or type marker, and the class,
// value-type and collection converters look at nothing else of it (a collection
// argument hands the list or tuple itself to the managed side, which reads its items
// during the call): converting one runs no code of the caller's.
inline bool is_builtin_list_or_tuple(PyObject* obj) { return PyList_CheckExact(obj) || PyTuple_CheckExact(obj); }

// A class converter takes None, instances, or objects carrying a managed handle,
// which no other plain value can carry.
template <int (*Converter)(PyObject*, void**)>
struct HandleArg {
    struct storage {
        void* handle = nullptr;
    };
    static int convert(PyObject* obj, void* out) { return Converter(obj, &static_cast<storage*>(out)->handle); }
    static bool refuses_plainly(PyObject* obj) { return obj != Py_None; }
    static bool converts_quietly(PyObject* obj) { return is_builtin_list_or_tuple(obj); }
    static void* pass(storage& s) { return s.handle; }
    static void release(storage&) {}
};

// A wrapped value type or interface: a tagged value record.
template <int (*Converter)(PyObject*, VariantArg*)>
struct VariantRecordArg {
    struct storage {
        VariantArg value{0, nullptr};
    };
    static int convert(PyObject* obj, void* out) { return Converter(obj, &static_cast<storage*>(out)->value); }
    static bool converts_quietly(PyObject* obj) { return is_builtin_list_or_tuple(obj); }
    static VariantArg* pass(storage& s) { return &s.value; }
    static void release(storage&) {}
};

// An out parameter: the caller passes a list; the managed member fills one out
// slot of the value's native form, which is converted by its result kind `R` and
// stored into the list after the call.
template <class R>
struct OutArg {
    static constexpr bool is_out = true;
    struct storage {
        PyObject* list = nullptr;  // borrowed from the argument tuple
        typename R::native value{};
    };
    static int convert(PyObject* obj, void* out) {
        return fn_conv_py_orefpar_to_clr_orefpar(obj, &static_cast<storage*>(out)->list);
    }
    static typename R::native* pass(storage& s) { return &s.value; }
    static void release(storage&) {}
    // Converts the out value and stores it into the list: false with the error set.
    static bool deliver(storage& s) {
        PyObject* converted = R::to_py(s.value);
        s.value = typename R::native{};  // the conversion took over what the value owned
        if (converted == nullptr) return false;
        return fn_push_parbyref_outvalue(s.list, converted) == 0;
    }
    static void discard(storage& s) {
        R::discard(s.value);
        s.value = typename R::native{};
    }
};

template <class A>
constexpr bool is_out_v = requires { A::is_out; };

// Whether converting `obj` by the kind certainly runs no code of the caller's.
template <class A>
bool converts_quietly(PyObject* obj) {
    if (fn_is_plain_value(obj)) return true;
    if constexpr (requires(PyObject* o) { A::converts_quietly(o); }) {
        return A::converts_quietly(obj);
    } else {
        return false;
    }
}

// Whether the kind certainly refuses `obj`, a plain value (false when the kind does not tell).
template <class A>
bool refuses_plainly(PyObject* obj) {
    if constexpr (requires(PyObject* o) { A::refuses_plainly(o); }) {
        return A::refuses_plainly(obj);
    } else {
        return false;
    }
}

// An enumeration member, passed by value in the underlying integer type.
template <class T, int (*Converter)(PyObject*, T*)>
using EnumArg = ScalarArg<T, Converter>;

}  // namespace wrapper_template
