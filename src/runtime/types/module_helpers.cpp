#include "runtime/types/module_helpers.h"

#include "runtime/errors/errors.h"
#include "runtime/names/interned_names.h"

namespace {

// For the text of a failed addition; never replaces the error being reported.
const char* module_label(PyObject* module) {
    if (!PyModule_Check(module)) return "?";
    PyModuleDef* def = PyModule_GetDef(module);
    if (def != nullptr && def->m_name != nullptr) return def->m_name;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    // points into the module's __name__, which its dictionary keeps alive
    const char* name = PyModule_GetName(module);
    if (name == nullptr) PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    return name != nullptr ? name : "?";
}

// Borrowed reference to the module made from `def`, or null (no error set) when there
// is none. A single-phase module is entered in the interpreter's table of modules
// by definition only when its import completes, so called from its own start
// (before that) there is nothing to find.
PyObject* find_module(PyModuleDef* def) {
#if PYSH_STATE_FIND_MODULE_IS_BOUNDED
    return PyState_FindModule(def);
#else
    // A completed import also leaves the module in sys.modules under the definition's
    // name, and only a completed import makes the table lookup safe here.
    PyObject* module = PyDict_GetItemString(PyImport_GetModuleDict(), def->m_name);
    if (module != nullptr && PyModule_Check(module) && PyModule_GetDef(module) == def) return module;
    return nullptr;
#endif
}

}  // namespace

int PyShModule_AddType(PyObject* module, PyTypeObject* type, const char* name) {
    if (PyType_Ready(type) < 0) {
        PyShlErr_TypeInitializationInternalError(-1015, type->tp_name);
        return -1;
    }
    Py_INCREF(type);
    // keeps the reference only when it succeeds
    if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) < 0) {
        PyShlErr_TypeInitializationInternalError(-1014, module_label(module), type->tp_name);
        Py_DECREF(type);
        return -1;
    }
    return 0;
}

PyObject* fn_get_pyinstaller_hook_dirs(PyModuleDef* def, const char** names, Py_ssize_t count, const char* folder) {
    if (def == nullptr || folder == nullptr || count < 0 || (count > 0 && names == nullptr)) {
        PyErr_BadInternalCall();
        return nullptr;
    }
    PyObject* module = find_module(def);
    if (module == nullptr) {
        if (!PyErr_Occurred()) {
            PyErr_Format(PyExc_ImportError,
                         "the module '%s' is not loaded: its folder is known once its import has completed",
                         def->m_name);
        }
        return nullptr;
    }
    PyObject* file_name = PyModule_GetFilenameObject(module);
    if (file_name == nullptr) return nullptr;

    PyObject* directory = nullptr;
    PyObject* folder_word = nullptr;
    PyObject* result = nullptr;
    PyObject* os_path = PyImport_Import(PyWrpIdModuleName_OsPath);
    if (os_path == nullptr) {
        PyShlErr_UnableToImportModule(PyWrpIdModuleName_OsPath);
        goto done;
    }
    directory = PyObject_CallMethodObjArgs(os_path, PyWrpIdOsPath_DirName, file_name, nullptr);
    if (directory == nullptr) goto done;
    folder_word = PyUnicode_FromString(folder);
    if (folder_word == nullptr) goto done;
    result = PyList_New(count + 1);
    if (result == nullptr) goto done;
    for (Py_ssize_t i = 0; i <= count; ++i) {
        PyObject* path;
        if (i == 0) {
            path = PyObject_CallMethodObjArgs(os_path, PyWrpIdOsPath_Join, directory, folder_word, nullptr);
        } else {
            PyObject* name = PyUnicode_FromString(names[i - 1]);
            if (name == nullptr) {
                Py_CLEAR(result);
                goto done;
            }
            path = PyObject_CallMethodObjArgs(os_path, PyWrpIdOsPath_Join, directory, name, folder_word, nullptr);
            Py_DECREF(name);
        }
        if (path == nullptr) {
            Py_CLEAR(result);
            goto done;
        }
        PyList_SET_ITEM(result, i, path);
    }

done:
    Py_XDECREF(folder_word);
    Py_XDECREF(directory);
    Py_XDECREF(os_path);
    Py_DECREF(file_name);
    return result;
}

bool fn_check_args_count_out_of_range(Py_ssize_t given, const char* name, Py_ssize_t min, Py_ssize_t max) {
    const char* how;
    Py_ssize_t bound;
    if (given < min) {
        how = min == max ? "exactly" : "at least";
        bound = min;
    } else if (given > max) {
        how = min == max ? "exactly" : "at most";
        bound = max;
    } else {
        return false;
    }
    PyErr_Format(PyExc_TypeError, "%.150s%s takes %s %d argument%s (%zd given)", name != nullptr ? name : "function",
                 name != nullptr ? "()" : "", how, static_cast<int>(bound), bound == 1 ? "" : "s", given);
    return true;
}
