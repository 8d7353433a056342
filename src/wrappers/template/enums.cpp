#include "enums.h"

#include "runtime/errors/errors.h"
#include "runtime/errors/import_helpers.h"
#include "runtime/names/interned_names.h"

namespace wrapper_template {

namespace {
constexpr char kPackageName[] = "zorvik.orbyte";
}  // namespace

namespace {

// The enumeration class's map of members by value (borrowed), or null: with the error set
// when reading it failed, without one when the class has no such map.
PyObject* member_map(PyObject* enumeration) {
    // Interned once for the life of the process, like the module's other fixed names.
    static PyObject* map_name = nullptr;
    if (map_name == nullptr) {
        map_name = PyUnicode_InternFromString("_value2member_map_");
        if (map_name == nullptr) return nullptr;
    }
    PyObject* dict = PyType_Check(enumeration) ? reinterpret_cast<PyTypeObject*>(enumeration)->tp_dict : nullptr;
    if (dict == nullptr || !PyDict_CheckExact(dict)) return nullptr;
    PyObject* map = PyDict_GetItemWithError(dict, map_name);
    return map != nullptr && PyDict_CheckExact(map) ? map : nullptr;
}

}  // namespace

PyObject* enum_member_of(PyObject* enumeration, PyObject* number) {
    if (PyLong_CheckExact(number)) {
        PyObject* map = member_map(enumeration);
        PyObject* member = map != nullptr ? PyDict_GetItemWithError(map, number) : nullptr;  // borrowed
        if (member != nullptr) return Py_NewRef(member);
        if (PyErr_Occurred()) return nullptr;
    }
    return PyObject_CallFunctionObjArgs(enumeration, number, nullptr);
}

namespace {

void release_cache(EnumValueCache& cache) {
    // emptied before anything is released, so that what a release may run finds no half cache
    EnumValueCache held = cache;
    cache = EnumValueCache{};
    for (Py_ssize_t i = 0; i < held.count; ++i) Py_DECREF(held.members[i]);
    PyMem_Free(held.values);
    PyMem_Free(held.members);
    Py_XDECREF(held.enumeration);
}

// The class's members by value, from its member map; a class without such a map leaves the
// cache empty, and every value goes through enum_member_of. -1 with the error set.
int fill_cache(EnumValueCache& cache, PyObject* enumeration) {
    PyObject* map = member_map(enumeration);
    if (map == nullptr && PyErr_Occurred()) return -1;
    Py_ssize_t size = map != nullptr ? PyDict_Size(map) : 0;
    long* values = size > 0 ? static_cast<long*>(PyMem_Malloc(sizeof(long) * size)) : nullptr;
    PyObject** members = size > 0 ? static_cast<PyObject**>(PyMem_Malloc(sizeof(PyObject*) * size)) : nullptr;
    if (size > 0 && (values == nullptr || members == nullptr)) {
        PyMem_Free(values);
        PyMem_Free(members);
        PyErr_NoMemory();
        return -1;
    }
    Py_ssize_t count = 0, position = 0;
    PyObject *key = nullptr, *member = nullptr;
    while (size > 0 && count < size && PyDict_Next(map, &position, &key, &member)) {
        if (!PyLong_CheckExact(key)) continue;
        int overflow = 0;
        long value = PyLong_AsLongAndOverflow(key, &overflow);
        if (overflow != 0) continue;
        Py_ssize_t at = count++;
        for (; at > 0 && values[at - 1] > value; --at) {
            values[at] = values[at - 1];
            members[at] = members[at - 1];
        }
        values[at] = value;
        members[at] = Py_NewRef(member);
    }
    cache.enumeration = Py_NewRef(enumeration);
    cache.values = values;
    cache.members = members;
    cache.count = count;
    return 0;
}

}  // namespace

PyObject* enum_member_by_value(EnumValueCache& cache, PyObject* enumeration, long value) {
    if (cache.enumeration != enumeration) {
        release_cache(cache);
        if (fill_cache(cache, enumeration) < 0) return nullptr;
    }
    Py_ssize_t low = 0, high = cache.count;
    while (low < high) {
        Py_ssize_t middle = low + (high - low) / 2;
        if (cache.values[middle] < value) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low < cache.count && cache.values[low] == value) return Py_NewRef(cache.members[low]);
    PyObject* number = PyLong_FromLong(value);
    if (number == nullptr) return nullptr;
    PyObject* member = enum_member_of(enumeration, number);
    Py_DECREF(number);
    return member;
}

namespace {

PyObject* member_tuple(const EnumMember* members, size_t count, bool byte_based) {
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(count));
    if (tuple == nullptr) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        PyObject* value = byte_based ? PyLong_FromUnsignedLong(static_cast<unsigned long>(members[i].value))
                                     : PyLong_FromLong(members[i].value);
        PyObject* pair = value != nullptr ? Py_BuildValue("(NN)", PyUnicode_FromString(members[i].name), value)
                                          : nullptr;
        if (pair == nullptr) {
            Py_DECREF(tuple);
            return nullptr;
        }
        PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), pair);
    }
    return tuple;
}

}  // namespace

namespace {

// The enumeration's own keywords: the class is found from the package by its
// qualified name, since the submodules are attributes of the package and not
// entries of sys.modules. Pickling a member and help() rely on it.
PyObject* class_location(const char* qualified_name) {
    return Py_BuildValue("{s:s,s:s}", "module", kPackageName, "qualname", qualified_name);
}

}  // namespace

PyObject* create_enumeration(const char* short_name, const char* qualified_name, const char* base_name,
                             const EnumMember* members, size_t count, bool byte_based, PyMethodDef* helpers) {
    PyObject* tuple = member_tuple(members, count, byte_based);
    if (tuple == nullptr) return nullptr;
    PyObject* base_type_name = PyUnicode_InternFromString(base_name);
    PyObject* base = base_type_name != nullptr ? PyShImport_ImportType(PyWrpIdModuleName_Enum, base_type_name) : nullptr;
    Py_XDECREF(base_type_name);
    if (base == nullptr) {
        Py_DECREF(tuple);
        return nullptr;
    }
    PyObject* arguments = Py_BuildValue("(sO)", short_name, tuple);
    PyObject* keywords = arguments != nullptr ? class_location(qualified_name) : nullptr;
    PyObject* cls = keywords != nullptr ? PyObject_Call(base, arguments, keywords) : nullptr;
    Py_XDECREF(keywords);
    Py_XDECREF(arguments);
    Py_DECREF(tuple);
    Py_DECREF(base);
    if (cls == nullptr) return nullptr;

    auto* type = reinterpret_cast<PyTypeObject*>(cls);
    for (PyMethodDef* def = helpers; def->ml_name != nullptr; ++def) {
        PyObject* descriptor = (def->ml_flags & METH_CLASS) ? PyDescr_NewClassMethod(type, def)
                                                            : PyDescr_NewMethod(type, def);
        if (descriptor == nullptr) {
            Py_DECREF(cls);
            return nullptr;
        }
        if (PyDict_SetItemString(type->tp_dict, def->ml_name, descriptor) < 0) {
            PyShlErr_TypeInitializationInternalError(-1020, short_name, def->ml_name);
            Py_DECREF(descriptor);
            Py_DECREF(cls);
            return nullptr;
        }
        Py_DECREF(descriptor);
    }
    PyType_Modified(type);
    return cls;
}

}  // namespace wrapper_template
