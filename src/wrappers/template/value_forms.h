// Argument and result kinds of the less common declared forms: streams, byte-array
// results, optional (nullable) values and generic collection results. Same contract
// as the kinds of arguments.h and results.h.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "arguments.h"
#include "generic/optional_values.h"
#include "results.h"
#include "runtime/objects/handles.h"
#include "runtime/streams/stream_wrapper.h"

namespace wrapper_template {

// A System.IO.Stream: a managed stream by handle, or a Python file object (kind 2),
// which the managed side reads and writes through the I/O bridge during the call.
struct StreamArg {
    struct storage {
        VariantArg value{0, nullptr};
    };
    static int convert(PyObject* obj, void* out) {
        return wrpPye_conv_py_to_clr_stream(obj, &static_cast<storage*>(out)->value);
    }
    static VariantArg* pass(storage& s) { return &s.value; }
    static void release(storage&) {}
};

// A stream result: a managed stream handle (kind 0, wrapped as `_StreamWrapper`), or
// an owned Python object handed back as it came (kind 6).
struct StreamResult {
    using native = VariantArg;
    static void discard(native value) {
        if (value.kind == 6) {
            Py_XDECREF(static_cast<PyObject*>(value.value));
        } else if (value.kind == 0 && value.value != nullptr) {
            PyShWrp_FreeGcHandlePtr(value.value);
        }
    }
    static PyObject* to_py(native value) { return wrpPye_conv_clr_to_py_stream(value); }
};

// A byte-array result: the managed side builds the `bytes` through the bytes builder.
using BytesResult = ObjectResult;

// Optional values, one path for every element: the value crosses by value as a record
// {has-value flag, value}; the argument is filled through the converter-side view
// `PyNullableGenArg` by a converter that leaves the flag at 0 for None
// (generic/optional_values.h). A catalogued element (int32, bool, the catalogued
// enumerations and value types, DateTime) uses the catalogue's records and converters
// of its tag (NullBlittPyToCsArg_<TAG>, wrpPygn_conv_..._NullBlitt..._<TAG>); any other
// element (double, float, uint, other enumerations) the template's `Nullable<T>` filled
// by the element's own argument kind.

// The template's record of an element without a catalogue tag.
template <class T>
struct Nullable {
    int32_t has_value;
    T value;
};

// The record's value from the converter's slot: the slot itself, or for a value type
// (a VariantArg slot holding the boxed value) its address.
template <class Slot>
struct SlotValue {
    static Slot get(Slot& slot) { return slot; }
    static void release(Slot&) {}
};
template <>
struct SlotValue<VariantArg> {
    static VariantArg* get(VariantArg& slot) { return &slot; }
    static void release(VariantArg&) {}
};

// The record's value from an element kind's storage.
template <class A>
struct KindValue {
    static auto get(typename A::storage& s) { return A::pass(s); }
    static void release(typename A::storage& s) { A::release(s); }
};

template <class Record, class Slot, int (*Convert)(PyObject*, PyNullableGenArg*), class Value = SlotValue<Slot>>
struct OptionalArg {
    struct storage {
        Slot slot{};
        int32_t has_value = 0;
    };
    static int convert(PyObject* obj, void* out) {
        auto* s = static_cast<storage*>(out);
        s->slot = Slot{};
        PyNullableGenArg view{0, &s->slot};
        if (Convert(obj, &view) != 1) {
            s->has_value = 0;
            return 0;
        }
        s->has_value = view.has_value;
        return 1;
    }
    // Without a value the record goes zeroed.
    static Record pass(storage& s) {
        Record record{};
        if (s.has_value != 0) {
            record.has_value = 1;
            record.value = Value::get(s.slot);
        }
        return record;
    }
    static void release(storage& s) { Value::release(s.slot); }
};

// The view converter of an element kind: None for no value, else the kind's converter.
template <class A>
int optional_element_to_clr(PyObject* obj, PyNullableGenArg* out) {
    return gn::optional_to_clr<void, A::convert>(obj, out);
}

template <class A>
using ElementOptionalArg = OptionalArg<Nullable<decltype(A::pass(std::declval<typename A::storage&>()))>,
                                       typename A::storage, optional_element_to_clr<A>, KindValue<A>>;

// What an unconverted optional result owns: a boxed value's handle, or the finished
// Python object of a DateTime; nothing for numbers, bool and enumerations.
template <class Record>
void discard_optional(Record record) {
    if (record.has_value == 0) return;
    using Field = decltype(record.value);
    if constexpr (std::is_same_v<Field, PyObject*>) {
        Py_XDECREF(record.value);
    } else if constexpr (std::is_same_v<Field, void*>) {
        PyShWrp_FreeGcHandlePtr(record.value);
    }
}

template <class Record, PyObject* (*Convert)(Record), void (*Discard)(Record) = discard_optional<Record>>
struct OptionalResult {
    using native = Record;
    static void discard(native value) { Discard(value); }
    static PyObject* to_py(native value) { return Convert(value); }
};

// None without a value, else the element's own result kind.
template <class R>
PyObject* optional_element_to_py(Nullable<typename R::native> value) {
    if (value.has_value == 0) Py_RETURN_NONE;
    return R::to_py(value.value);
}

template <class R>
void discard_optional_element(Nullable<typename R::native> value) {
    if (value.has_value != 0) R::discard(value.value);
}

template <class R>
using ElementOptionalResult = OptionalResult<Nullable<typename R::native>, optional_element_to_py<R>,
                                             discard_optional_element<R>>;

// A list-interface or collection-interface result, returned by value as a tagged value
// and made into Python by the generic result converter of its kind and element tag:
// a managed collection (kind 0) becomes a new wrapper of exactly the declared generic
// type (None for a null handle); a Python object that a managed proxy stands for
// (kind 2, or an owned one, kind 6) comes back as itself. (List results are handles:
// `HandleResult` over the List result converter.)
template <PyObject* (*Converter)(const VariantArg&)>
struct CollectionResult {
    using native = VariantArg;
    static void discard(native value) { PyShWrp_FreeTwinOriginObj(&value); }
    static PyObject* to_py(native value) { return Converter(value); }
};

}  // namespace wrapper_template
