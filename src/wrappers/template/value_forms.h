// Argument and result kinds of the less common declared forms: streams, byte-array
// results and optional (nullable) scalar and enumeration values. Same contract as
// the kinds of arguments.h and results.h.
#pragma once

#include <cstdint>

#include "arguments.h"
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

// An optional value on its way to the managed side, passed by value: the has-value
// flag, then the value (zeroed when there is none).
template <class T>
struct Nullable {
    int32_t has_value;
    T value;
};

// None for "no value", else what the element's own kind `A` accepts.
template <class A>
struct OptionalArg {
    using value_t = decltype(A::pass(std::declval<typename A::storage&>()));
    struct storage {
        typename A::storage element{};
        bool has_value = false;
    };
    static int convert(PyObject* obj, void* out) {
        auto* s = static_cast<storage*>(out);
        if (obj == Py_None) {
            s->has_value = false;
            return 1;
        }
        if (!A::convert(obj, &s->element)) return 0;
        s->has_value = true;
        return 1;
    }
    static Nullable<value_t> pass(storage& s) {
        if (!s.has_value) return Nullable<value_t>{0, value_t{}};
        return Nullable<value_t>{1, A::pass(s.element)};
    }
    static void release(storage& s) { A::release(s.element); }
};

// An optional result: None without a value, else the element's own conversion.
template <class R>
struct OptionalResult {
    using native = Nullable<typename R::native>;
    static void discard(native value) {
        if (value.has_value != 0) R::discard(value.value);
    }
    static PyObject* to_py(native value) {
        if (value.has_value == 0) Py_RETURN_NONE;
        return R::to_py(value.value);
    }
};

}  // namespace wrapper_template
