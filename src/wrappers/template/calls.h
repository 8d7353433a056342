// Calls of the class-wrapper template: argument parsing with one "O&" converter per
// parameter, the call of one bound managed entry point, the error test, and the
// conversion of the result by its declared type. Generated units instantiate these
// with a type's traits, a binding slot, a result kind and the argument kinds.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

#include "arguments.h"
#include "results.h"
#include "runtime/errors/errors.h"
#include "runtime/objects/handles.h"
#include "runtime/bindings/host_state.h"
#include "runtime/objects/wrapper_base.h"

namespace wrapper_template {

// "O&" once per parameter.
template <size_t N>
struct Format {
    char text[2 * N + 1] = {};
    constexpr Format() {
        for (size_t i = 0; i < N; ++i) {
            text[2 * i] = 'O';
            text[2 * i + 1] = '&';
        }
    }
};

// The parsed arguments of one overload; gives back what the converters took
// (buffer views, temporaries) on every path.
template <class... A>
class Arguments {
public:
    Arguments() = default;
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    ~Arguments() { release(std::index_sequence_for<A...>{}); }

    // Arguments given exactly by position, which is how most calls come, are
    // converted here at once: the interpreter's parser would do no more than run
    // the same converters in the same order. It still words what a converter
    // refused without an error, and parses everything else.
    bool parse(PyObject* args, PyObject* kwargs, const char* const* keywords) {
        if (exactly_positional(args, kwargs)) {
            int outcome = convert_positional(args, std::index_sequence_for<A...>{});
            if (outcome >= 0) return outcome == 1;
            release(std::index_sequence_for<A...>{});
            storage_ = std::tuple<typename A::storage...>{};
        }
        return parse(args, kwargs, keywords, std::index_sequence_for<A...>{});
    }

    // True only when parsing certainly fails with no code of the caller's run on the
    // way: more positional arguments than parameters, or, before any argument whose
    // conversion could run the caller's code, a plain value a parameter's kind
    // refuses or too few of them.
    static bool certainly_refused(PyObject* args, PyObject* kwargs) {
        if (!PyTuple_Check(args) || !no_keywords(kwargs)) return false;
        Py_ssize_t given = PyTuple_GET_SIZE(args);
        if (given > static_cast<Py_ssize_t>(sizeof...(A))) return true;
        return plainly_refused(args, given, std::index_sequence_for<A...>{});
    }

    template <class Fn, class... Leading>
    decltype(auto) apply(Fn fn, Leading... leading) {
        return apply(fn, std::index_sequence_for<A...>{}, leading...);
    }

    static constexpr bool has_outs = (is_out_v<A> || ...);

    // Stores the out values into their lists in parameter order; after a failure the
    // values not yet delivered are given back. False with the error set.
    bool deliver_outs() {
        bool ok = true;
        deliver_each(ok, std::index_sequence_for<A...>{});
        return ok;
    }

    void discard_outs() {
        bool ok = false;
        deliver_each(ok, std::index_sequence_for<A...>{});
    }

private:
    static bool no_keywords(PyObject* kwargs) {
        return kwargs == nullptr || (PyDict_Check(kwargs) && PyDict_GET_SIZE(kwargs) == 0);
    }

    static bool exactly_positional(PyObject* args, PyObject* kwargs) {
        return PyTuple_Check(args) && PyTuple_GET_SIZE(args) == static_cast<Py_ssize_t>(sizeof...(A)) &&
               no_keywords(kwargs);
    }

    // 1 when every argument converted, 0 when one was refused with an error set,
    // -1 when one was refused without an error.
    template <size_t... I>
    int convert_positional([[maybe_unused]] PyObject* args, std::index_sequence<I...>) {
        int outcome = 1;
        ((outcome = outcome == 1 ? convert_one<A>(PyTuple_GET_ITEM(args, I), &std::get<I>(storage_)) : outcome),
         ...);
        return outcome;
    }

    template <class Kind>
    static int convert_one(PyObject* obj, typename Kind::storage* s) {
        if (Kind::convert(obj, s)) return 1;
        return PyErr_Occurred() ? 0 : -1;
    }

    template <size_t... I>
    static bool plainly_refused([[maybe_unused]] PyObject* args, Py_ssize_t given, std::index_sequence<I...>) {
        int answer = -1;  // -1: undecided, 0: not certain, 1: refused
        ((answer = answer >= 0 ? answer : plainly_refused_at<A>(args, given, I)), ...);
        return answer == 1 || (answer == -1 && given < static_cast<Py_ssize_t>(sizeof...(A)));
    }

    template <class Kind>
    static int plainly_refused_at(PyObject* args, Py_ssize_t given, size_t index) {
        if (static_cast<Py_ssize_t>(index) >= given) return 1;  // a parameter without its argument
        PyObject* obj = PyTuple_GET_ITEM(args, static_cast<Py_ssize_t>(index));
        if (!fn_is_plain_value(obj)) return converts_quietly<Kind>(obj) ? -1 : 0;
        return refuses_plainly<Kind>(obj) ? 1 : -1;
    }

    template <size_t... I>
    bool parse(PyObject* args, PyObject* kwargs, const char* const* keywords, std::index_sequence<I...>) {
        static constexpr Format<sizeof...(A)> format{};
        auto pieces = std::tuple_cat(std::make_tuple(&A::convert, static_cast<void*>(&std::get<I>(storage_)))...);
        return std::apply(
                   [&](auto... piece) {
                       return PyArg_ParseTupleAndKeywords(args, kwargs, format.text, const_cast<char**>(keywords),
                                                          piece...);
                   },
                   pieces) != 0;
    }

    template <class Fn, size_t... I, class... Leading>
    decltype(auto) apply(Fn fn, std::index_sequence<I...>, Leading... leading) {
        return fn(leading..., A::pass(std::get<I>(storage_))...);
    }

    template <size_t... I>
    void deliver_each(bool& ok, std::index_sequence<I...>) {
        (deliver_one<A>(ok, std::get<I>(storage_)), ...);
    }

    template <class Kind>
    static void deliver_one(bool& ok, typename Kind::storage& s) {
        if constexpr (is_out_v<Kind>) {
            if (ok) {
                ok = Kind::deliver(s);
            } else {
                Kind::discard(s);
            }
        }
    }

    template <size_t... I>
    void release(std::index_sequence<I...>) {
        (A::release(std::get<I>(storage_)), ...);
    }

    std::tuple<typename A::storage...> storage_;
};

template <class R, class... Native>
using entry_point_t = typename R::native (*)(Native...);

// Calls `fn` with the arguments, tests the Python error indicator, converts the result.
// With out parameters, the result is converted first and the out values delivered
// after it, so a failed conversion leaves the caller's lists unchanged; when an out
// value cannot be delivered, the values not yet delivered are given back and the
// converted result is dropped.
template <class R, class Fn, class... Leading, class... A>
PyObject* invoke(Fn fn, Arguments<A...>& arguments, Leading... leading) {
    if constexpr (std::is_void_v<typename R::native>) {
        arguments.apply(fn, leading...);
        if (PyErr_Occurred()) {
            if constexpr (Arguments<A...>::has_outs) arguments.discard_outs();
            return nullptr;
        }
        if constexpr (Arguments<A...>::has_outs) {
            if (!arguments.deliver_outs()) return nullptr;
        }
        Py_RETURN_NONE;
    } else {
        typename R::native result = arguments.apply(fn, leading...);
        if (PyErr_Occurred()) {  // a managed exception was reported during the call
            if constexpr (Arguments<A...>::has_outs) arguments.discard_outs();
            R::discard(result);
            return nullptr;
        }
        PyObject* converted = R::to_py(result);
        if constexpr (Arguments<A...>::has_outs) {
            // the caller's lists change only once the whole call has succeeded
            if (converted == nullptr) {
                arguments.discard_outs();
                return nullptr;
            }
            if (!arguments.deliver_outs()) {
                Py_DECREF(converted);
                return nullptr;
            }
        }
        return converted;
    }
}

template <class T, size_t Slot, class R, class... A>
auto instance_entry_point() {
    return T::table().template fn<entry_point_t<R, void*, decltype(A::pass(std::declval<typename A::storage&>()))...>>(
        Slot);
}

template <class T, size_t Slot, class R, class... A>
auto static_entry_point() {
    return T::table().template fn<entry_point_t<R, decltype(A::pass(std::declval<typename A::storage&>()))...>>(Slot);
}

inline void* handle_of(PyObject* self) { return reinterpret_cast<PySealTpObject*>(self)->handle; }

// Raises the type's validity record when it is invalid.
template <class T>
bool type_is_invalid() {
    const PyHostState& state = T::state();
    return state.invalid && PyHostState_raise(state);
}

// ------------------------------------------------------------------ overloads
// An overload answers `attempt`: -1 when its arguments do not parse (the parse
// error pending), otherwise 0 with `*result` the call's outcome (null on failure);
// and `refused`: true only when its arguments certainly do not parse (see
// Arguments::certainly_refused), so that `attempt` can wait for the error list.

template <class T, size_t Slot, class R, const char* const* Keywords, class... A>
struct InstanceOverload {
    static bool refused(PyObject* args, PyObject* kwargs) { return Arguments<A...>::certainly_refused(args, kwargs); }
    static int attempt(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** result) {
        Arguments<A...> arguments;
        if (!arguments.parse(args, kwargs, Keywords)) return -1;
        *result = invoke<R>(instance_entry_point<T, Slot, R, A...>(), arguments, handle_of(self));
        return 0;
    }
};

template <class T, size_t Slot, class R, const char* const* Keywords, class... A>
struct StaticOverload {
    static bool refused(PyObject* args, PyObject* kwargs) { return Arguments<A...>::certainly_refused(args, kwargs); }
    static int attempt(PyObject*, PyObject* args, PyObject* kwargs, PyObject** result) {
        Arguments<A...> arguments;
        if (!arguments.parse(args, kwargs, Keywords)) return -1;
        *result = invoke<R>(static_entry_point<T, Slot, R, A...>(), arguments);
        return 0;
    }
};

// The handle a constructor returns replaces the one the instance holds; a replaced
// handle is released, so every handle is released exactly once.
template <class T, size_t Slot, const char* const* Keywords, class... A>
struct ConstructorOverload {
    using traits = T;

    static bool refused(PyObject* args, PyObject* kwargs) { return Arguments<A...>::certainly_refused(args, kwargs); }
    static int attempt(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** result) {
        Arguments<A...> arguments;
        if (!arguments.parse(args, kwargs, Keywords)) return -1;
        using fn_t = void* (*)(decltype(A::pass(std::declval<typename A::storage&>()))...);
        void* handle = arguments.apply(T::table().template fn<fn_t>(Slot));
        auto* record = reinterpret_cast<PySealTpObject*>(self);
        void* previous = record->handle;
        record->handle = handle;
        if (previous != nullptr) fn_release_handle_keeping_error(previous, record->struct_flag != 0, self);
        if (PyErr_Occurred()) {
            *result = nullptr;
        } else {
            Py_INCREF(Py_None);
            *result = Py_None;
        }
        return 0;
    }
};

// The parse errors of the overloads tried, kept as fetched; they are normalised
// and worded only when every overload failed.
template <size_t Count>
class ParseErrors {
public:
    ParseErrors() = default;
    ParseErrors(const ParseErrors&) = delete;
    ParseErrors& operator=(const ParseErrors&) = delete;
    ~ParseErrors() {
        for (Error& error : errors_) {
            Py_XDECREF(error.type);
            Py_XDECREF(error.value);
            Py_XDECREF(error.traceback);
        }
    }

    // Takes over the pending error as the one of overload `index`.
    void keep(size_t index) {
        Error& error = errors_[index];
        PyErr_Fetch(&error.type, &error.value, &error.traceback);
    }

    // Raises TypeError with the list of the errors' texts ("" for an overload
    // that left none).
    void raise() {
        PyObject* texts = PyList_New(static_cast<Py_ssize_t>(Count));
        for (size_t i = 0; texts != nullptr && i < Count; ++i) {
            Error& error = errors_[i];
            if (error.type != nullptr) PyErr_NormalizeException(&error.type, &error.value, &error.traceback);
            PyObject* text = error.value != nullptr ? PyObject_Str(error.value) : PyUnicode_FromString("");
            if (text == nullptr) {
                Py_CLEAR(texts);
                break;
            }
            PyList_SET_ITEM(texts, static_cast<Py_ssize_t>(i), text);
        }
        if (texts != nullptr) {
            PyErr_SetObject(PyExc_TypeError, texts);
            Py_DECREF(texts);
        }
    }

private:
    struct Error {
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* traceback = nullptr;
    };
    Error errors_[Count];
};

// Tries the overloads in order; the first whose arguments parse decides. When none
// parses, TypeError carries the list of the overloads' error texts. An overload
// certain to refuse the arguments is passed over, and asked for its error only
// when that list is made. A parse that fails with an error that says nothing of the
// arguments (Ctrl-C heard while a conversion ran Python code, PyShlErr_IsInterruption)
// ends the call with it at once: it is no overload's refusal.
template <class... Overloads>
PyObject* dispatch(PyObject* self, PyObject* args, PyObject* kwargs) {
    constexpr size_t count = sizeof...(Overloads);
    using attempt_t = int (*)(PyObject*, PyObject*, PyObject*, PyObject**);
    using refused_t = bool (*)(PyObject*, PyObject*);
    static constexpr attempt_t attempts[count] = {&Overloads::attempt...};
    static constexpr refused_t refusals[count] = {&Overloads::refused...};
    ParseErrors<count> errors;
    bool passed_over[count] = {};
    PyObject* outcome = nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (refusals[i](args, kwargs)) {
            passed_over[i] = true;
            continue;
        }
        if (attempts[i](self, args, kwargs, &outcome) == 0) return outcome;
        if (PyShlErr_IsInterruption()) return nullptr;
        errors.keep(i);
    }
    for (size_t i = 0; i < count; ++i) {
        if (!passed_over[i]) continue;
        if (attempts[i](self, args, kwargs, &outcome) == 0) return outcome;  // never: it was certain to refuse
        if (PyShlErr_IsInterruption()) return nullptr;
        errors.keep(i);
    }
    errors.raise();
    return nullptr;
}

// ------------------------------------------------------------------- methods

template <class T, size_t Slot, class R, const char* const* Keywords, class... A>
PyObject* instance_method(PyObject* self, PyObject* args, PyObject* kwargs) {
    PyObject* result = nullptr;
    if (InstanceOverload<T, Slot, R, Keywords, A...>::attempt(self, args, kwargs, &result) < 0) return nullptr;
    return result;
}

template <class T, size_t Slot, class R>
PyObject* instance_method_noargs(PyObject* self) {
    auto fn = T::table().template fn<entry_point_t<R, void*>>(Slot);
    Arguments<> none;
    return invoke<R>(fn, none, handle_of(self));
}

template <class T, size_t Slot, class R, const char* const* Keywords, class... A>
PyObject* static_method(PyObject* args, PyObject* kwargs) {
    if (type_is_invalid<T>()) return nullptr;
    PyObject* result = nullptr;
    if (StaticOverload<T, Slot, R, Keywords, A...>::attempt(nullptr, args, kwargs, &result) < 0) return nullptr;
    return result;
}

template <class T, size_t Slot, class R>
PyObject* static_method_noargs() {
    if (type_is_invalid<T>()) return nullptr;
    auto fn = T::table().template fn<entry_point_t<R>>(Slot);
    Arguments<> none;
    return invoke<R>(fn, none);
}

template <class T, class... Overloads>
PyObject* static_dispatch(PyObject* args, PyObject* kwargs) {
    if (type_is_invalid<T>()) return nullptr;
    return dispatch<Overloads...>(nullptr, args, kwargs);
}

// -------------------------------------------------------------- construction

template <class T>
PyObject* tp_new(PyTypeObject* type) {
    if (type_is_invalid<T>()) return nullptr;
    PyObject* self = PySealTp_Alloc(type);
    if (self == nullptr) return nullptr;
    auto* record = reinterpret_cast<PySealTpObject*>(self);
    record->handle = nullptr;
    record->struct_flag = T::value_type ? 1 : 0;
    return self;
}

// A constructor puts a managed object of its own type into the instance. Called as
// a base type's `__init__` on an instance of a derived wrapper type, it would swap
// in a managed object of the wrong type, so the instance's own wrapper type must be
// the constructor's. Python subclasses (heap types) are skipped on the way up: a
// Python class deriving from a wrapper type may call that type's `__init__`.
template <class T>
bool refuse_foreign_instance(PyObject* self) {
    PyTypeObject* own = Py_TYPE(self);
    while (own != nullptr && (own->tp_flags & Py_TPFLAGS_HEAPTYPE) != 0) own = own->tp_base;
    if (own == T::type()) return false;
    PyErr_Format(PyExc_TypeError, "the constructor of '%.200s' cannot initialise a '%.200s' object",
                 T::type()->tp_name, Py_TYPE(self)->tp_name);
    return true;
}

template <class Overload>
int construct(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (refuse_foreign_instance<typename Overload::traits>(self)) return -1;
    PyObject* result = nullptr;
    if (Overload::attempt(self, args, kwargs, &result) < 0) return -1;
    if (result == nullptr) return -1;
    Py_DECREF(result);
    return 0;
}

template <class First, class... Overloads>
int construct_dispatch(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (refuse_foreign_instance<typename First::traits>(self)) return -1;
    PyObject* result = dispatch<First, Overloads...>(self, args, kwargs);
    if (result == nullptr) return -1;
    Py_DECREF(result);
    return 0;
}

// ---------------------------------------------------------------- properties

// A value the getter returned together with an error is given back unconverted.
template <class T, size_t Slot, class R>
PyObject* property_get(PyObject* self) {
    auto fn = T::table().template fn<entry_point_t<R, void*>>(Slot);
    typename R::native value = fn(handle_of(self));
    if (PyErr_Occurred()) {
        R::discard(value);
        return nullptr;
    }
    return R::to_py(value);
}

// Deletion is refused with the property's name written into the text.
int refuse_property_deletion(PyObject* self, const char* property);

template <class T, size_t Slot, class A>
int property_set(PyObject* self, PyObject* value, const char* property) {
    if (value == nullptr) return refuse_property_deletion(self, property);
    typename A::storage storage{};
    if (!A::convert(value, &storage)) {
        A::release(storage);
        return -1;
    }
    using fn_t = void (*)(void*, decltype(A::pass(storage)));
    T::table().template fn<fn_t>(Slot)(handle_of(self), A::pass(storage));
    A::release(storage);
    return PyErr_Occurred() ? -1 : 0;
}

// A static property or field: every read calls the managed getter anew; a value
// returned together with an error is given back unconverted.
template <class T, size_t Slot, class R>
PyObject* static_get() {
    if (type_is_invalid<T>()) return nullptr;
    typename R::native value = T::table().template fn<entry_point_t<R>>(Slot)();
    if (PyErr_Occurred()) {
        R::discard(value);
        return nullptr;
    }
    return R::to_py(value);
}

// ------------------------------------------------------------------ indexers

bool index_out_of_int32(Py_ssize_t index);

// The managed indexer answered a failure status without reporting an error.
void indexer_failed_silently(int32_t status);

template <class T, size_t Slot, class Element>
PyObject* sq_item(PyObject* self, Py_ssize_t index) {
    if (index_out_of_int32(index)) return nullptr;
    typename Element::native element{};
    using fn_t = int32_t (*)(void*, int32_t, typename Element::native*);
    int32_t status = T::table().template fn<fn_t>(Slot)(handle_of(self), static_cast<int32_t>(index), &element);
    if (status == 0 && !PyErr_Occurred()) return Element::to_py(element);
    Element::discard(element);
    if (status == 2) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
    } else if (!PyErr_Occurred()) {
        indexer_failed_silently(status);
    }
    return nullptr;
}

int refuse_item_deletion(PyObject* self);

template <class T, size_t Slot, class A>
int sq_ass_item(PyObject* self, Py_ssize_t index, PyObject* value) {
    if (value == nullptr) return refuse_item_deletion(self);
    if (index_out_of_int32(index)) return -1;
    typename A::storage storage{};
    if (!A::convert(value, &storage)) {
        A::release(storage);
        return -1;
    }
    using fn_t = int32_t (*)(void*, int32_t, decltype(A::pass(storage)));
    int32_t status = T::table().template fn<fn_t>(Slot)(handle_of(self), static_cast<int32_t>(index), A::pass(storage));
    A::release(storage);
    if (status == 0 && !PyErr_Occurred()) return 0;
    if (status == 2) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
    } else if (!PyErr_Occurred()) {
        indexer_failed_silently(status);
    }
    return -1;
}

}  // namespace wrapper_template
