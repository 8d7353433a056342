#include "runtime/errors/companion_import.h"

#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/names/interned_names.h"
#include "runtime/errors/version_type.h"

#define DEPENDENCY_ERROR "Unable to import module dependencies. Cannot import the %U module. "

namespace {

// Whether the static type's name places it in the module `module_name` (the
// companion names its types "<module>.<type>", whatever the type is called).
bool is_named_in_module(const char* type_name, PyObject* module_name, int* failed) {
    Py_ssize_t length = 0;
    const char* module = PyUnicode_AsUTF8AndSize(module_name, &length);
    if (module == nullptr) {
        *failed = 1;
        return false;
    }
    const char* dot = std::strrchr(type_name, '.');
    return dot != nullptr && dot - type_name == length &&
           std::memcmp(type_name, module, static_cast<size_t>(length)) == 0;
}

// Whether the memory of `object` may be read as a PyShVersionObject: 1 yes, 0 no,
// -1 with an error set. Our own type is certain. A companion's version type is
// recognised by the record it must share with ours and by belonging to the
// companion: a static type (Python code can name a class anything and match the
// record's size with __slots__, but it cannot make a static type) of the companion
// module, whose records hold at least the shared fields. Its own name and whatever
// its records hold after the shared fields are the companion's business.
int is_version_object(PyObject* object, PyObject* module_name) {
    PyTypeObject* type = Py_TYPE(object);
    if (type != &PyShModuleVersion_Type) {
        if ((type->tp_flags & Py_TPFLAGS_HEAPTYPE) != 0) return 0;
        if (type->tp_basicsize < static_cast<Py_ssize_t>(sizeof(PyShVersionObject)) || type->tp_itemsize != 0) {
            return 0;
        }
        int failed = 0;
        const bool named = is_named_in_module(type->tp_name, module_name, &failed);
        if (failed) return -1;
        if (!named) return 0;
    }
    // the display text goes into messages as %U, which needs a str
    return PyUnicode_Check(PyShVersionAttr_GetView(object)) ? 1 : 0;
}

// New reference to the version object the module holds as `attribute`, or null with
// ImportError set. A missing attribute is reported in place of the AttributeError.
PyObject* get_version_attribute(PyObject* module, PyObject* module_name, PyObject* attribute,
                                const char* missing_format) {
    PyObject* value = PyObject_GetAttr(module, attribute);
    if (value == nullptr) {
        if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_ImportError, missing_format, module_name, module_name);
        } else {
            // anything else (a failing module __getattr__, no memory) is not a missing attribute
            PyShlErr_DependencyImportError(module_name);
        }
        return nullptr;
    }
    const int valid = is_version_object(value, module_name);
    if (valid > 0) return value;
    if (valid < 0) {
        PyShlErr_DependencyImportError(module_name);
    } else {
        PyErr_Format(PyExc_ImportError,
                     DEPENDENCY_ERROR "The %U module found has a '%U' attribute that is not a version object "
                                      "('%.200s').",
                     module_name, module_name, attribute, Py_TYPE(value)->tp_name);
    }
    Py_DECREF(value);
    return nullptr;
}

}  // namespace

PyObject* PyShImport_ImportRefModule(PyObject* module_name, const int32_t referenced[4]) {
    PyObject* threshold = nullptr;
    PyObject* version = nullptr;
    PyObject* module = PyImport_Import(module_name);
    if (module == nullptr) {
        PyShlErr_DependencyImportError(module_name);
        return nullptr;
    }

    version = get_version_attribute(module, module_name, PyWrpIdOwn_Version,
                                    DEPENDENCY_ERROR "The %U module found does not have 'VERSION' attribute to check "
                                                     "version compatibility.");
    if (version == nullptr) goto fail;
    if (PyShVersionAttr_Compare(referenced, version) > 0) {
        PyErr_Format(PyExc_ImportError,
                     DEPENDENCY_ERROR "The %U module found has a version ('%U') that is lower than the referenced "
                                      "version of that module ('%i.%i.%i.%i').",
                     module_name, module_name, PyShVersionAttr_GetView(version), static_cast<int>(referenced[0]),
                     static_cast<int>(referenced[1]), static_cast<int>(referenced[2]),
                     static_cast<int>(referenced[3]));
        goto fail;
    }

    threshold = get_version_attribute(module, module_name, PyWrpIdOwn_BackwardCompatibilityThreshold,
                                      DEPENDENCY_ERROR "The %U module found does not have "
                                                       "'BACKWARD_COMPATIBILITY_THRESHOLD' attribute to check version "
                                                       "compatibility.");
    if (threshold == nullptr) goto fail;
    if (PyShVersionAttr_Compare(referenced, threshold) < 0) {
        PyErr_Format(PyExc_ImportError,
                     DEPENDENCY_ERROR "The installed version of the module ('%U') is not compatible with the "
                                      "referenced version of the module ('%i.%i.%i.%i'). The installed version of "
                                      "the module is not compatible with the module versions < '%U'.",
                     module_name, PyShVersionAttr_GetView(version), static_cast<int>(referenced[0]),
                     static_cast<int>(referenced[1]), static_cast<int>(referenced[2]),
                     static_cast<int>(referenced[3]), PyShVersionAttr_GetView(threshold));
        goto fail;
    }

    Py_DECREF(threshold);
    Py_DECREF(version);
    return module;

fail:
    Py_XDECREF(threshold);
    Py_XDECREF(version);
    Py_DECREF(module);
    return nullptr;
}
