// How one element of a generic collection crosses the boundary: one small policy
// type per element form, shaped as the element conversions of seqops (sequence_ops.h)
// so that every generic kind is written once over them:
//   using Arg;  static int from_python(PyObject*, Arg*);  static void release(Arg*);
//   using Out;  static PyObject* to_python(Out);           static void discard(Out);
//   kBorrowsItem: whether a converted Arg points into the Python element (its
//   characters, the element itself, or a handle the element owns), so that the
//   element must outlive the value's use.
// The converters of the element types that are wrapped classes or value types come
// in as template arguments; a form built without one of its directions refuses to be
// used in that direction at compile time.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/objects/handles.h"
#include "runtime/py_compat.h"
#include "runtime/values/datetime_converters.h"
#include "runtime/values/records.h"
#include "runtime/values/scalar_converters.h"
#include "runtime/values/string_converters.h"
#include "runtime/values/variant_classification.h"

namespace gn {

using to_clr_handle_t = int (*)(PyObject*, void**);
using to_clr_variant_t = int (*)(PyObject*, VariantArg*);
using to_clr_int32_t = int (*)(PyObject*, int32_t*);
using to_py_handle_t = PyObject* (*)(void*);
using to_py_variant_t = PyObject* (*)(const VariantArg&);
using to_py_int32_t = PyObject* (*)(int32_t);

// Whether a form was given a converter, decided by template-argument identity:
// `F != nullptr` on the address of a function defined in another unit stops being
// a constant expression once -fsanitize=null instruments the comparison.
template <auto>
struct ConverterTag {};
template <auto F>
inline constexpr bool has_converter = !std::is_same_v<ConverterTag<F>, ConverterTag<decltype(F){}>>;

template <class Value, int (*Convert)(PyObject*, Value*)>
struct ScalarIn {
    static constexpr bool kBorrowsItem = false;
    using Arg = Value;
    static int from_python(PyObject* obj, Arg* out) { return Convert(obj, out); }
    static void release(Arg*) {}
};

template <class Value>
struct ScalarOut {
    using Out = Value;
    static void discard(Out) {}
};

struct Int32Form : ScalarIn<int32_t, fn_conv_py_long_to_clr_int32>, ScalarOut<int32_t> {
    static PyObject* to_python(Out value) { return PyLong_FromLong(value); }
};

struct UInt16Form : ScalarIn<uint16_t, fn_conv_py_ulong_to_clr_uint16>, ScalarOut<uint16_t> {
    static PyObject* to_python(Out value) { return PyLong_FromUnsignedLong(value); }
};

struct Int16Form : ScalarIn<int16_t, fn_conv_py_long_to_clr_int16>, ScalarOut<int16_t> {
    static PyObject* to_python(Out value) { return PyLong_FromLong(value); }
};

struct UInt32Form : ScalarIn<uint32_t, fn_conv_py_ulong_to_clr_uint32>, ScalarOut<uint32_t> {
    static PyObject* to_python(Out value) { return PyLong_FromUnsignedLong(value); }
};

struct DoubleForm : ScalarIn<double, fn_conv_py_float_to_clr_double>, ScalarOut<double> {
    static PyObject* to_python(Out value) { return PyFloat_FromDouble(value); }
};

// One byte on the managed side; only bool instances convert.
struct BoolForm : ScalarIn<bool, fn_conv_py_bool_to_clr_bool>, ScalarOut<uint8_t> {
    static PyObject* to_python(Out value) { return PyBool_FromLong(value != 0); }
};

// Elements the managed side hands over as finished Python objects (new references).
// A null object with no error stands for a null element: it becomes None, where
// handing the null on would end the caller's iteration without a word.
struct ReadyObjectOut {
    using Out = PyObject*;
    static PyObject* to_python(Out raw) {
        if (raw != nullptr || PyErr_Occurred()) return raw;
        Py_RETURN_NONE;
    }
    static void discard(Out raw) { Py_XDECREF(raw); }
};

struct StringForm : ScalarIn<PyStringArg, fn_conv_py_string_to_clr_string>, ReadyObjectOut {
    static constexpr bool kBorrowsItem = true;
};

struct ObjectForm : ScalarIn<VariantArg, fn_conv_py_variant_to_clr_variant>, ReadyObjectOut {
    static constexpr bool kBorrowsItem = true;
};

// The view is held in the record's own storage; the caller's release drops it, also
// after a failed conversion.
struct BytesArg {
    PyBytesArg record;
    Py_buffer storage;
};

struct BytesForm : ReadyObjectOut {
    static constexpr bool kBorrowsItem = false;  // the view holds its own reference
    using Arg = BytesArg;
    static int from_python(PyObject* obj, Arg* out) {
        out->record.view = &out->storage;
        return fn_conv_py_bytes_to_clr_bytes(obj, &out->record);
    }
    static void release(Arg* arg) {
        if (arg->record.acquired == 1) {
            PyBuffer_Release(&arg->storage);
            arg->record.acquired = 0;
        }
    }
};

// int64 ticks to the managed side; a finished datetime back.
struct DateTimeForm : ScalarIn<int64_t, fn_conv_py_datetime_to_clr_datetime>, ReadyObjectOut {};

// A handle the caller owns and hands to the converter at once.
struct HandleOut {
    using Out = void*;
    static void discard(Out handle) { fn_release_handle_keeping_error(handle, false, nullptr); }
};

// Wrapped classes: a bare handle both ways (None is a null handle).
template <to_py_handle_t ToPy, to_clr_handle_t ToClr>
struct ReferenceForm : HandleOut {
    static constexpr bool kBorrowsItem = true;
    using Arg = void*;
    static int from_python(PyObject* obj, Arg* out) {
        static_assert(has_converter<ToClr>, "no element converter from Python for this element type");
        return ToClr(obj, out);
    }
    static void release(Arg*) {}
    static PyObject* to_python(Out handle) {
        static_assert(has_converter<ToPy>, "no element converter to Python for this element type");
        return ToPy(handle);
    }
};

// Value types, the interface ITextureUnit and int32 arrays: a VariantArg to the
// managed side, a handle back.
template <to_py_handle_t ToPy, to_clr_variant_t ToClr>
struct VariantHandleForm : HandleOut {
    static constexpr bool kBorrowsItem = true;
    using Arg = VariantArg;
    static int from_python(PyObject* obj, Arg* out) {
        static_assert(has_converter<ToClr>, "no element converter from Python for this element type");
        return ToClr(obj, out);
    }
    static void release(Arg*) {}
    static PyObject* to_python(Out handle) {
        static_assert(has_converter<ToPy>, "no element converter to Python for this element type");
        return ToPy(handle);
    }
};

// Python-implementable interfaces: a VariantArg both ways (kind 2 is the Python
// implementation itself).
template <to_py_variant_t ToPy, to_clr_variant_t ToClr>
struct TaggedForm {
    static constexpr bool kBorrowsItem = true;
    using Arg = VariantArg;
    using Out = VariantArg;
    static int from_python(PyObject* obj, Arg* out) {
        static_assert(has_converter<ToClr>, "no element converter from Python for this element type");
        return ToClr(obj, out);
    }
    static void release(Arg*) {}
    static PyObject* to_python(const Out& value) {
        static_assert(has_converter<ToPy>, "no element converter to Python for this element type");
        return ToPy(value);
    }
    static void discard(const Out& value) { PyShWrp_FreeTwinOriginObj(&value); }
};

// Enumerations: the int32 member value both ways.
template <to_py_int32_t ToPy, to_clr_int32_t ToClr>
struct EnumForm : ScalarOut<int32_t> {
    static constexpr bool kBorrowsItem = false;
    using Arg = int32_t;
    static int from_python(PyObject* obj, Arg* out) { return ToClr(obj, out); }
    static void release(Arg*) {}
    static PyObject* to_python(Out value) { return ToPy(value); }
};

}  // namespace gn
