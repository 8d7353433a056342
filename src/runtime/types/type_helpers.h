// The type-helper methods every wrapper type carries (`_type_of`, `_cast_to`,
// `_cast_from`, `_reinterpret_obj`, `_cast_as`, `_is_assignable`, `get_type`,
// `_zrvsc2p_asserttp`), built in one place from a helper set H:
//   static PyObject* type_of(PyObject*, PyObject*);  and likewise cast_to, cast_from,
//       reinterpret_obj, cast_as, is_assignable, get_type and assert_type;
//   static constexpr int kBinding;  METH_STATIC, or METH_CLASS where the helpers read
//       their class (the enumerations)
//   static PyObject* as_uni_enum(PyObject*, PyObject*);  the enumerations only: their
//       ninth helper, `_as_uni_enum`, which stands between `_reinterpret_obj` and
//       `_cast_as`
// SealedHelpers gives what most types share. A method table is put together from
// parts by method_table, which closes it with the sentinel.
#pragma once

#include <array>
#include <cstddef>

#include "runtime/objects/wrapper_base.h"
#include "runtime/py_compat.h"

// The interop types of `_interop` list their helpers in an order of their own:
// `get_type` first, `_is_assignable` before `_reinterpret_obj`.
enum class HelperOrder { wrapper, interop };

struct SealedHelpers {
    static constexpr int kBinding = METH_STATIC;
    static constexpr PyCFunction get_type = wrapClrObject_get_type;
    static constexpr PyCFunction assert_type = wrapPySealTp_zrvsc2p_asserttp;
};

template <class H>
concept HasAsUniEnum = requires { H::as_uni_enum; };

template <class H, HelperOrder Order = HelperOrder::wrapper>
constexpr auto type_helper_methods() {
    constexpr int b = H::kBinding;
    const PyMethodDef type_of{"_type_of", H::type_of, b | METH_NOARGS, nullptr};
    const PyMethodDef cast_to{"_cast_to", H::cast_to, b | METH_O, nullptr};
    const PyMethodDef cast_from{"_cast_from", H::cast_from, METH_O, nullptr};
    const PyMethodDef reinterpret_obj{"_reinterpret_obj", H::reinterpret_obj, b | METH_O, nullptr};
    const PyMethodDef cast_as{"_cast_as", H::cast_as, b | METH_O, nullptr};
    const PyMethodDef is_assignable{"_is_assignable", H::is_assignable, b | METH_O, nullptr};
    const PyMethodDef get_type{"get_type", H::get_type, METH_NOARGS, nullptr};
    const PyMethodDef assert_type{"_zrvsc2p_asserttp", H::assert_type, METH_CLASS | METH_NOARGS, nullptr};
    if constexpr (Order == HelperOrder::interop) {
        return std::array{get_type, type_of, cast_to, cast_from, is_assignable, reinterpret_obj, cast_as, assert_type};
    } else if constexpr (HasAsUniEnum<H>) {
        const PyMethodDef as_uni_enum{"_as_uni_enum", H::as_uni_enum, METH_NOARGS, nullptr};
        return std::array{type_of, cast_to,       cast_from, reinterpret_obj, as_uni_enum,
                          cast_as, is_assignable, get_type,  assert_type};
    } else {
        return std::array{type_of, cast_to, cast_from, reinterpret_obj, cast_as, is_assignable, get_type, assert_type};
    }
}

// The parts one after the other.
template <size_t... N>
constexpr std::array<PyMethodDef, (N + ... + 0)> method_parts(const std::array<PyMethodDef, N>&... parts) {
    std::array<PyMethodDef, (N + ... + 0)> joined{};
    size_t at = 0;
    (
        [&] {
            for (const PyMethodDef& entry : parts) joined[at++] = entry;
        }(),
        ...);
    return joined;
}

// The parts in order, closed by the sentinel.
template <size_t... N>
constexpr std::array<PyMethodDef, (N + ... + 0) + 1> method_table(const std::array<PyMethodDef, N>&... parts) {
    return method_parts(parts..., std::array<PyMethodDef, 1>{PyMethodDef{nullptr, nullptr, 0, nullptr}});
}

// Entries that are written out, as a part.
template <size_t N>
constexpr std::array<PyMethodDef, N> methods(const PyMethodDef (&entries)[N]) {
    std::array<PyMethodDef, N> part{};
    for (size_t i = 0; i < N; ++i) part[i] = entries[i];
    return part;
}
