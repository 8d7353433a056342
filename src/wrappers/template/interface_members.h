// Members of interfaces beyond plain properties: the methods and property setters of
// Python-implementable interfaces (which work only on bound instances), the members a
// derived interface serves for the interfaces it extends, and the upcalls through
// which the managed side runs the members of Python implementations.
#pragma once

#include <cstddef>
#include <utility>

#include "calls.h"
#include "pyinterfaces.h"
#include "value_forms.h"

namespace wrapper_template {

// ------------------------------------------------- implementable interfaces

// An overload of a member of a Python-implementable interface: the instance is bound
// (the dispatcher tested it), and its managed object is the one the attribute holds.
template <class P, size_t Slot, class R, const char* const* Keywords, class... A>
struct BoundOverload {
    static bool refused(PyObject* args, PyObject* kwargs) { return Arguments<A...>::certainly_refused(args, kwargs); }
    static int attempt(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** result) {
        Arguments<A...> arguments;
        if (!arguments.parse(args, kwargs, Keywords)) return -1;
        void* handle = nullptr;
        fn_get_clr_obj_handle_from_attr(self, &handle);
        *result = invoke<R>(instance_entry_point<P, Slot, R, A...>(), arguments, handle);
        return 0;
    }
};

// An unbound instance raises the not-bound text of its kind before any argument is read.
template <class P, class... Overloads>
PyObject* interface_dispatch(PyObject* self, PyObject* args, PyObject* kwargs, const char* python_name) {
    if (bound_handle_or_raise(self, P::slot(), python_name, false) == nullptr) return nullptr;
    if (type_is_invalid<P>()) return nullptr;
    if constexpr (sizeof...(Overloads) == 1) {
        PyObject* result = nullptr;
        if ((Overloads::attempt(self, args, kwargs, &result), ...) < 0) return nullptr;
        return result;
    } else {
        return dispatch<Overloads...>(self, args, kwargs);
    }
}

template <class P, size_t Slot, class R, const char* const* Keywords, class... A>
PyObject* interface_method(PyObject* self, PyObject* args, PyObject* kwargs, const char* python_name) {
    void* handle = bound_handle_or_raise(self, P::slot(), python_name, false);
    if (handle == nullptr) return nullptr;
    if (type_is_invalid<P>()) return nullptr;
    Arguments<A...> arguments;
    if (!arguments.parse(args, kwargs, Keywords)) return nullptr;
    return invoke<R>(instance_entry_point<P, Slot, R, A...>(), arguments, handle);
}

template <class P, size_t Slot, class R>
PyObject* interface_method_noargs(PyObject* self, const char* python_name) {
    void* handle = bound_handle_or_raise(self, P::slot(), python_name, false);
    if (handle == nullptr) return nullptr;
    if (type_is_invalid<P>()) return nullptr;
    Arguments<> none;
    return invoke<R>(P::table().template fn<entry_point_t<R, void*>>(Slot), none, handle);
}

// Deletion is refused first, then an unbound instance, then the value's conversion.
template <class P, size_t Slot, class A>
int interface_property_set(PyObject* self, PyObject* value, const char* python_name) {
    if (value == nullptr) return refuse_property_deletion(self, python_name);
    void* handle = bound_handle_or_raise(self, P::slot(), python_name, true);
    if (handle == nullptr) return -1;
    if (type_is_invalid<P>()) return -1;
    typename A::storage storage{};
    if (!A::convert(value, &storage)) {
        A::release(storage);
        return -1;
    }
    using fn_t = void (*)(void*, decltype(A::pass(storage)));
    P::table().template fn<fn_t>(Slot)(handle, A::pass(storage));
    A::release(storage);
    return PyErr_Occurred() ? -1 : 0;
}

// ------------------------------------------ members of extended interfaces

// The overloads of one base-interface method as a single overload of a derived
// dispatcher: the first that parses decides; when none does, the last parse error
// stays pending, as does one that ends the matching (PyShlErr_IsInterruption).
template <class... Overloads>
int first_attempt(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** result) {
    int (*const attempts[])(PyObject*, PyObject*, PyObject*, PyObject**) = {&Overloads::attempt...};
    for (size_t i = 0; i < sizeof...(Overloads); ++i) {
        if (i > 0) PyErr_Clear();  // the previous overload's parse error
        if (attempts[i](self, args, kwargs, result) == 0) return 0;
        if (PyShlErr_IsInterruption()) return -1;
    }
    return -1;
}

// An overload served by another unit (a base interface's thunk): the attempt of calls.h.
template <int (*Thunk)(PyObject*, PyObject*, PyObject*, PyObject**)>
struct ExternalOverload {
    // The base's own dispatcher decides; never passed over unseen.
    static bool refused(PyObject*, PyObject*) { return false; }
    static int attempt(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** result) {
        return Thunk(self, args, kwargs, result);
    }
};

// ------------------------------------------------------------------ upcalls
// The managed side runs a member of a Python implementation; every object the upcall
// reads or makes lands in the caller's out-array, which the caller releases after
// reading the managed record (after a failure too).

// How a Python value an implementation answered fills the caller's managed record.
template <class T, int (*Converter)(PyObject*, T*)>
struct Into {
    using record = T;
    static int convert(PyObject* obj, record* out) { return Converter(obj, out); }
};

int bool_into(PyObject* obj, uint8_t* out);

using StrInto = Into<PyStringArg, fn_conv_py_string_to_clr_string>;
using BoolInto = Into<uint8_t, bool_into>;
using Int32Into = Into<int32_t, fn_conv_py_long_to_clr_int32>;
using DoubleInto = Into<double, fn_conv_py_float_to_clr_double>;
using AnyInto = Into<VariantArg, fn_conv_py_variant_to_clr_variant>;

// No result: the method's answer is only kept in the out-array.
struct NoInto {
    using record = void;
};

// Reads the attribute `name` and converts it into the caller's record.
template <class I>
int upcall_get(PyObject* implementation, PyObject* name, typename I::record* out, PyObject** made) {
    PyObject* value = PyObject_GetAttr(implementation, name);
    if (value == nullptr) return 0;
    made[0] = value;
    return I::convert(value, out) ? 1 : 0;
}

// Converts the managed value (the converter takes over what it owns) and assigns it.
template <class R>
int upcall_set(PyObject* implementation, PyObject* name, typename R::native value, PyObject** made) {
    PyObject* converted = R::to_py(value);
    if (converted == nullptr) return 0;
    made[0] = converted;
    return PyObject_SetAttr(implementation, name, converted) == 0 ? 1 : 0;
}

namespace detail {

// Converts one argument into its out slot; after a failure the rest are only given back.
template <class R>
void upcall_argument(bool& ok, PyObject*& slot, typename R::native value) {
    if (!ok) {
        R::discard(value);
        return;
    }
    slot = R::to_py(value);
    ok = slot != nullptr;
}

template <class... R, size_t... I>
bool upcall_arguments(PyObject** out, std::index_sequence<I...>, typename R::native... values) {
    bool ok = true;
    (upcall_argument<R>(ok, out[I], values), ...);
    return ok;
}

PyObject* call_with_slots(PyObject* implementation, PyObject* name, PyObject** arguments, size_t count);

}  // namespace detail

// Converts the arguments into out[0..n), calls the method `name` with them, keeps its
// answer in out[n] and converts it into the caller's record.
template <class I, class... R>
int upcall_method(PyObject* implementation, PyObject* name, typename I::record* result, PyObject** out,
                  typename R::native... values) {
    constexpr size_t count = sizeof...(R);
    if (!detail::upcall_arguments<R...>(out, std::index_sequence_for<R...>{}, values...)) return 0;
    PyObject* answer = detail::call_with_slots(implementation, name, out, count);
    if (answer == nullptr) return 0;
    out[count] = answer;
    if constexpr (std::is_void_v<typename I::record>) {
        (void)result;
        return 1;
    } else {
        return I::convert(answer, result) ? 1 : 0;
    }
}

}  // namespace wrapper_template
