// Hooks for the suite: version objects, the companion import, static-member
// descriptors, the argument-count check, the error raisers and the module helpers.
#include <cstring>
#include <string>
#include <vector>

#include "hooks_registry.h"
#include "runtime/errors/companion_import.h"
#include "runtime/types/descriptors.h"
#include "runtime/errors/errors.h"
#include "runtime/types/module_helpers.h"
#include "runtime/errors/version_type.h"

namespace {

// ---------------------------------------------------------------- versions

PyObject* make_version(PyObject*, PyObject* args) {
    int major, minor, patch, sub;
    const char* text = nullptr;
    // The text may be left out or given as None; "z" turns None into null, so both reach the
    // constructor the same way.
    if (!PyArg_ParseTuple(args, "iiii|z:make_version", &major, &minor, &patch, &sub, &text)) return nullptr;
    return PyShVersionAttr_Create(major, minor, patch, sub, text);
}

// Returns 0, or -1 with an error set. The tuple must hold exactly four ints. They are parsed into
// C ints, the type "i" writes to, and copied only after the whole parse succeeded, so a failure
// leaves the output array untouched.
int parse_referenced(PyObject* tuple, int32_t referenced[4]) {
    int parts[4];
    if (!PyArg_ParseTuple(tuple, "iiii:referenced version", &parts[0], &parts[1], &parts[2], &parts[3])) return -1;
    for (int i = 0; i < 4; ++i) referenced[i] = parts[i];
    return 0;
}

// Compares the type by identity, so an instance of a subclass is refused too. The callers pass the
// object on to functions written for this type's layout, and must check it here first. The
// returned pointer is borrowed.
PyObject* require_own_version(PyObject* object) {
    if (Py_TYPE(object) == &PyShModuleVersion_Type) return object;
    PyErr_Format(PyExc_TypeError, "not a version object: '%s'", Py_TYPE(object)->tp_name);
    return nullptr;
}

// compare_version((major, minor, patch, sub), version) -> -1, 0 or 1
PyObject* compare_version(PyObject*, PyObject* args) {
    PyObject *tuple, *version;
    int32_t referenced[4];
    if (!PyArg_ParseTuple(args, "O!O:compare_version", &PyTuple_Type, &tuple, &version)) return nullptr;
    if (parse_referenced(tuple, referenced) < 0 || require_own_version(version) == nullptr) return nullptr;
    return PyLong_FromLong(PyShVersionAttr_Compare(referenced, version));
}

PyObject* version_view(PyObject*, PyObject* version) {
    if (require_own_version(version) == nullptr) return nullptr;
    // The view is treated as borrowed from the version object, so the caller gets a reference of
    // its own.
    return Py_NewRef(PyShVersionAttr_GetView(version));
}

// The type's comparison slot itself, with any operator code.
PyObject* version_richcompare_slot(PyObject*, PyObject* args) {
    PyObject *left, *right;
    int op;
    if (!PyArg_ParseTuple(args, "OOi:version_richcompare_slot", &left, &right, &op)) return nullptr;
    // Only the left operand is checked, because the slot is called with it as self. The right one
    // may be any object, which lets a test compare against foreign types.
    if (require_own_version(left) == nullptr) return nullptr;
    // Going round PyObject_RichCompare means that a NotImplemented result comes back to the test
    // as an object, instead of starting the reflected comparison.
    return PyShModuleVersion_Type.tp_richcompare(left, right, op);
}

PyObject* import_ref_module(PyObject*, PyObject* args) {
    PyObject *name, *tuple;
    int32_t referenced[4];
    if (!PyArg_ParseTuple(args, "UO!:import_ref_module", &name, &PyTuple_Type, &tuple)) return nullptr;
    if (parse_referenced(tuple, referenced) < 0) return nullptr;
    return PyShImport_ImportRefModule(name, referenced);
}

// ---------------------------------------------------------------- descriptors

// The static field ANSWER and the mixed method `describe` of a small static type.
PyObject* g_answer_value = nullptr;
// Counts each entry to the getter, rejected calls included. Nothing here resets it, so a test
// should compare the count before and after a read.
long g_answer_reads = 0;
// Only the address matters: it is the token by which answer_get recognises its own closure. The
// value is not read.
int g_answer_closure;

PyObject* answer_get(PyObject* self, void* closure) {
    ++g_answer_reads;
    // A static field has no instance, so the descriptor must pass null for self and hand on the
    // closure from the definition unchanged. A break of either rule surfaces as a SystemError in
    // the test that reads the field.
    if (self != nullptr || closure != &g_answer_closure) {
        PyErr_SetString(PyExc_SystemError, "static getter called with an object or a foreign closure");
        return nullptr;
    }
    // 42 is the answer until set_answer has stored an object. After set_answer(None) the getter
    // returns None, not 42, because only a null pointer selects the default.
    if (g_answer_value == nullptr) return PyLong_FromLong(42);
    return Py_NewRef(g_answer_value);
}

PyGetSetDef g_answer_def = {const_cast<char*>("ANSWER"), answer_get, nullptr,
                            const_cast<char*>("The answer, read on the static side."), &g_answer_closure};
// Shares the getter and closure with ANSWER, so reading QUIET returns the same value and raises
// the same counter.
PyGetSetDef g_undocumented_def = {const_cast<char*>("QUIET"), answer_get, nullptr, const_cast<char*>(""),
                                  &g_answer_closure};

PyObject* describe_static(PyObject* self, PyObject* args) {
    // Py_BuildValue cannot take a null for "O", so a missing self is reported as None. The first
    // item tells the test which of the two functions ran.
    return Py_BuildValue("(sOO)", "static", self != nullptr ? self : Py_None, args);
}

PyObject* describe_instance(PyObject* self, PyObject* args) {
    return Py_BuildValue("(sOO)", "instance", self != nullptr ? self : Py_None, args);
}

// Both definitions carry the same name but differ in function and doc text, so a test can tell
// which one the mixed descriptor uses for a call and which for its documentation.
PyMethodDef g_describe_static_def = {"describe", describe_static, METH_VARARGS, "static overloads"};
PyMethodDef g_describe_instance_def = {"describe", describe_instance, METH_VARARGS,
                                       "Describes the call: which overload set ran, on what, with what."};

PyTypeObject make_owner_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "_orbyte_testing._FieldOwner";
    type.tp_basicsize = sizeof(PyObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    // A static type that derives directly from object does not inherit tp_new, so without this
    // line no instance could be created to try the descriptors on.
    type.tp_new = PyType_GenericNew;
    return type;
}

PyTypeObject g_owner_type = make_owner_type();

// Takes over the reference to value, whether or not the store succeeds. A null value means that
// its creation failed with an error set, so a constructor call can be nested directly in the
// argument list.
int set_in_dict(PyObject* dict, const char* name, PyObject* value) {
    if (value == nullptr) return -1;
    const int result = PyDict_SetItemString(dict, name, value);
    Py_DECREF(value);
    return result;
}

// The static type with ANSWER, QUIET and describe in its own dictionary, as a
// wrapper type's static-member installer leaves it.
PyObject* field_owner_type(PyObject*, PyObject*) {
    // Set only once all steps have succeeded. After a failure the next call starts again, which is
    // harmless: readying a ready type does nothing, and the entries are simply overwritten.
    static bool installed = false;
    if (!installed) {
        if (PyType_Ready(&g_owner_type) < 0) return nullptr;
        // Read only after PyType_Ready, which creates the dictionary. The entries go straight into
        // it because setting an attribute on a static type raises a TypeError.
        PyObject* dict = g_owner_type.tp_dict;
        if (set_in_dict(dict, "ANSWER", PyShDescr_NewStaticField(&g_owner_type, &g_answer_def)) < 0 ||
            set_in_dict(dict, "QUIET", PyShDescr_NewStaticField(&g_owner_type, &g_undocumented_def)) < 0 ||
            set_in_dict(dict, "describe",
                        PyShDescr_NewMixedMethod(&g_owner_type, &g_describe_static_def, &g_describe_instance_def)) <
                0) {
            return nullptr;
        }
        // Writing to the dictionary directly bypasses the invalidation that a normal attribute
        // store performs, so the type's cached lookups must be dropped by hand.
        PyType_Modified(&g_owner_type);
        installed = true;
    }
    return Py_NewRef(reinterpret_cast<PyObject*>(&g_owner_type));
}

PyObject* set_answer(PyObject*, PyObject* value) {
    // The new value is in place before the old one is released, so code run by the old object's
    // finaliser never finds a dangling pointer. The X form covers the first call, when nothing is
    // stored yet.
    Py_XSETREF(g_answer_value, Py_NewRef(value));
    Py_RETURN_NONE;
}

PyObject* answer_reads(PyObject*, PyObject*) {
    return PyLong_FromLong(g_answer_reads);
}

// Sets ANSWER and describe on any (heap) type, which the descriptors then keep alive.
PyObject* install_descriptors(PyObject*, PyObject* type) {
    if (!PyType_Check(type)) {
        PyErr_SetString(PyExc_TypeError, "a type is required");
        return nullptr;
    }
    PyTypeObject* owner = reinterpret_cast<PyTypeObject*>(type);
    PyObject* field = PyShDescr_NewStaticField(owner, &g_answer_def);
    if (field == nullptr) return nullptr;
    // The ordinary attribute store is used here, in contrast to field_owner_type: it invalidates
    // the type's caches itself, and refuses static types with a TypeError. The type takes its own
    // reference, so the local one is dropped on success and failure alike.
    const int stored = PyObject_SetAttrString(type, "ANSWER", field);
    Py_DECREF(field);
    if (stored < 0) return nullptr;
    PyObject* mixed = PyShDescr_NewMixedMethod(owner, &g_describe_static_def, &g_describe_instance_def);
    if (mixed == nullptr) return nullptr;
    const int stored_mixed = PyObject_SetAttrString(type, "describe", mixed);
    Py_DECREF(mixed);
    // A failure at this second step leaves ANSWER already set on the type.
    if (stored_mixed < 0) return nullptr;
    Py_RETURN_NONE;
}

// ---------------------------------------------------------------- argument count, errors

PyObject* check_args_count(PyObject*, PyObject* args) {
    Py_ssize_t given, min, max;
    const char* name;
    // "n" reads a Py_ssize_t, and "z" lets the name be None, which arrives as null.
    if (!PyArg_ParseTuple(args, "nznn:check_args_count", &given, &name, &min, &max)) return nullptr;
    const bool out_of_range = fn_check_args_count_out_of_range(given, name, min, max);
    // The check must return true exactly when it has set an error. Either mismatch, true without
    // an error or false with one, is turned into a SystemError, so a test cannot pass on the
    // return value alone.
    if (out_of_range != (PyErr_Occurred() != nullptr)) {
        PyErr_SetString(PyExc_SystemError, "result and error indicator disagree");
        return nullptr;
    }
    if (out_of_range) return nullptr;
    // Only a count within range gets this far, so the test sees False or the exception, never
    // True.
    Py_RETURN_FALSE;
}

// Runs `pending`, which must raise, so that its exception is pending with its traceback.
int make_pending(PyObject* pending) {
    // Null arguments mean a call with none. The usual reading is reversed: a null result is the
    // success case, and its exception is deliberately left pending for the raiser that runs next.
    // A normal return is released and reported as -1.
    PyObject* result = PyObject_CallObject(pending, nullptr);
    if (result == nullptr) return 0;
    Py_DECREF(result);
    PyErr_SetString(PyExc_SystemError, "the pending-error callable did not raise");
    return -1;
}

// chain_format(exception_class, text, pending): raises exception_class(text) chained to what pending raised.
PyObject* chain_format(PyObject*, PyObject* args) {
    PyObject *exception_class, *pending;
    const char* text;
    if (!PyArg_ParseTuple(args, "OsO:chain_format", &exception_class, &text, &pending)) return nullptr;
    // Comes after the parsing, because PyArg_ParseTuple should not run while an exception is
    // pending.
    if (make_pending(pending) < 0) return nullptr;
    // The text goes through "%s" and not as the format itself, so a percent sign in it, as in
    // "50%d", is kept literally.
    PyShlErr_ChainFormat(exception_class, "%s", text);
    return nullptr;
}

// The same, with an exception raised from C and therefore without traceback.
PyObject* chain_format_untraced(PyObject*, PyObject* args) {
    PyObject* exception_class;
    const char* text;
    if (!PyArg_ParseTuple(args, "Os:chain_format_untraced", &exception_class, &text)) return nullptr;
    PyErr_SetString(PyExc_KeyError, "raised in C");
    PyShlErr_ChainFormat(exception_class, "%s", text);
    return nullptr;
}

// raise_error(name, args, pending): calls the raiser `name` with `args` after
// `pending` (None for nothing pending) has raised.
PyObject* raise_error(PyObject*, PyObject* args) {
    const char* name;
    PyObject *call_args, *pending;
    if (!PyArg_ParseTuple(args, "sO!O:raise_error", &name, &PyTuple_Type, &call_args, &pending)) return nullptr;
    // Used further down to call a raiser with as many arguments as the test gave, so that its own
    // handling of omitted ones is exercised.
    const Py_ssize_t count = PyTuple_GET_SIZE(call_args);
    int code = 0;
    const char *text1 = nullptr, *text2 = nullptr;
    PyObject *object1 = nullptr, *object2 = nullptr;
    const std::string raiser = name;
    // The raiser name is matched twice: here to parse its arguments, and below to call it. The two
    // steps stay apart because the pending exception has to be raised between them. A new raiser
    // needs a branch in both chains.
    bool parsed;
    if (raiser == "ModuleInitializationInternalError") {
        parsed = PyArg_ParseTuple(call_args, "i|ss", &code, &text1, &text2);
    } else if (raiser == "TypeInitializationInternalError") {
        parsed = PyArg_ParseTuple(call_args, "is|s", &code, &text1, &text2);
    } else if (raiser == "ModulePyInitError") {
        parsed = PyArg_ParseTuple(call_args, "si", &text1, &code);
    } else if (raiser == "DependencyImportError" || raiser == "UnableToImportModule") {
        // "U" accepts only a str and yields a borrowed reference, which call_args keeps alive
        // until the raiser has returned.
        parsed = PyArg_ParseTuple(call_args, "U", &object1);
    } else if (raiser == "UnableToImportType" || raiser == "UnableToImportFunction") {
        parsed = PyArg_ParseTuple(call_args, "UU", &object1, &object2);
    } else if (raiser == "UnableToImportNestedType") {
        parsed = PyArg_ParseTuple(call_args, "sU", &text1, &object1);
    } else if (raiser == "CapsuleImportError") {
        parsed = PyArg_ParseTuple(call_args, "s", &text1);
    } else if (raiser == "ChainOrFormat") {
        parsed = PyArg_ParseTuple(call_args, "Os", &object1, &text1);
    } else if (raiser == "EnumTypeInitialization") {
        parsed = PyArg_ParseTuple(call_args, "ss", &text1, &text2);
    } else {
        // Unknown names stop here, before the pending callable runs, so the final else of the
        // second chain can only mean EnumTypeInitialization.
        PyErr_Format(PyExc_ValueError, "unknown raiser '%s'", name);
        return nullptr;
    }
    if (!parsed) return nullptr;
    if (pending != Py_None && make_pending(pending) < 0) return nullptr;

    if (raiser == "ModuleInitializationInternalError") {
        // Arguments that were left out are omitted from the call instead of being passed as null.
        // For example, (3,) makes the one-argument call and (3, "a") the two-argument one. The
        // parse format has already limited the count to between one and three.
        if (count == 1) PyShlErr_ModuleInitializationInternalError(code);
        else if (count == 2) PyShlErr_ModuleInitializationInternalError(code, text1);
        else PyShlErr_ModuleInitializationInternalError(code, text1, text2);
    } else if (raiser == "TypeInitializationInternalError") {
        // The format "is|s" guarantees two or three arguments, so the else branch always has both
        // texts.
        if (count == 2) PyShlErr_TypeInitializationInternalError(code, text1);
        else PyShlErr_TypeInitializationInternalError(code, text1, text2);
    } else if (raiser == "ModulePyInitError") {
        PyShlErr_ModulePyInitError(text1, code);
    } else if (raiser == "DependencyImportError") {
        PyShlErr_DependencyImportError(object1);
    } else if (raiser == "UnableToImportModule") {
        PyShlErr_UnableToImportModule(object1);
    } else if (raiser == "UnableToImportType") {
        PyShlErr_UnableToImportType(object1, object2);
    } else if (raiser == "UnableToImportFunction") {
        PyShlErr_UnableToImportFunction(object1, object2);
    } else if (raiser == "UnableToImportNestedType") {
        PyShlErr_UnableToImportNestedType(text1, object1);
    } else if (raiser == "CapsuleImportError") {
        PyShlErr_CapsuleImportError(text1);
    } else if (raiser == "ChainOrFormat") {
        PyShlErr_ChainOrFormat(object1, text1);
    } else {
        PyShlErr_EnumTypeInitialization(text1, text2);
    }
    // The hook returns null in every case, and the interpreter requires an exception with that. A
    // silent raiser is therefore reported under its own message.
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "the raiser left no exception");
    return nullptr;
}

// clr_exception(first, second): what the managed side does when a managed call
// fails; None stands for a missing text. Both references are handed over.
PyObject* clr_exception(PyObject*, PyObject* args) {
    PyObject *first, *second;
    if (!PyArg_ParseTuple(args, "OO:clr_exception", &first, &second)) return nullptr;
    // The parsed objects are borrowed from the tuple, so each text that is present gets a new
    // reference to give away, while None becomes null and needs none.
    on_clr_exception(first == Py_None ? nullptr : Py_NewRef(first), second == Py_None ? nullptr : Py_NewRef(second));
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "on_clr_exception left no exception");
    return nullptr;
}

// ---------------------------------------------------------------- module helpers

PyObject* add_type(PyObject*, PyObject* args) {
    PyObject* module;
    PyTypeObject* type;
    const char* name;
    // "O!" ensures that the cast to a type object is valid. The module is passed on unchecked, so
    // a test can also supply something that is not a module.
    if (!PyArg_ParseTuple(args, "OO!s:add_type", &module, &PyType_Type, &type, &name)) return nullptr;
    if (PyShModule_AddType(module, type, name) < 0) return nullptr;
    Py_RETURN_NONE;
}

// A static type that can never be readied: a method cannot be both class and static.
PyMethodDef g_broken_methods[] = {
    {"broken", describe_static, METH_VARARGS | METH_CLASS | METH_STATIC, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject make_unready_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "_orbyte_testing._Unready";
    type.tp_basicsize = sizeof(PyObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    // PyType_Ready builds the method descriptors from this table, so the conflict appears when the
    // type is readied and not while this struct is being filled.
    type.tp_methods = g_broken_methods;
    return type;
}

PyTypeObject g_unready_type = make_unready_type();

PyObject* add_unready_type(PyObject*, PyObject* args) {
    PyObject* module;
    const char* name;
    if (!PyArg_ParseTuple(args, "Os:add_unready_type", &module, &name)) return nullptr;
    // Success is the unexpected outcome here. The hook returns null either way, with the helper's
    // own error or with this SystemError.
    if (PyShModule_AddType(module, &g_unready_type, name) == 0) {
        PyErr_SetString(PyExc_SystemError, "the unready type was added");
    }
    return nullptr;
}

// Fills storage with copies of the names, and names with pointers into those copies. Storage must
// therefore outlive names and stay unchanged while they are in use. Returns -1 with an error set
// if the argument is not iterable or an item is not a str; names is then left as it was.
int collect_names(PyObject* sequence, std::vector<std::string>* storage, std::vector<const char*>* names) {
    // Any iterable will do, so a plain string is taken apart: "ab" gives the two names "a" and
    // "b".
    PyObject* fast = PySequence_Fast(sequence, "names must be a sequence");
    if (fast == nullptr) return -1;
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(fast);
    for (Py_ssize_t i = 0; i < count; ++i) {
        const char* text = PyUnicode_AsUTF8(PySequence_Fast_GET_ITEM(fast, i));
        if (text == nullptr) {
            Py_DECREF(fast);
            return -1;
        }
        storage->emplace_back(text);
    }
    Py_DECREF(fast);
    // The pointers are taken in a second pass, once storage has stopped growing. Growth moves the
    // strings, and a short string may keep its characters inside the object, so a pointer taken
    // earlier could dangle.
    for (const std::string& text : *storage) names->push_back(text.c_str());
    return 0;
}

PyObject* hook_dirs_for(PyModuleDef* def, PyObject* args) {
    PyObject* sequence;
    const char* folder;
    if (!PyArg_ParseTuple(args, "Os", &sequence, &folder)) return nullptr;
    std::vector<std::string> storage;
    std::vector<const char*> names;
    if (collect_names(sequence, &storage, &names) < 0) return nullptr;
    // Both vectors live until this call has returned. For an empty sequence the count is 0 and
    // data() may be null, so the count decides whether there is anything to read.
    return fn_get_pyinstaller_hook_dirs(def, names.data(), static_cast<Py_ssize_t>(names.size()), folder);
}

// hook_dirs(names, folder) for this hooks module, found by its own definition.
PyObject* hook_dirs(PyObject* self, PyObject* args) {
    PyModuleDef* def = PyModule_GetDef(self);
    if (def == nullptr) {
        // PyModule_GetDef returns null without an error for a module that was not made from a
        // definition, but sets one when given something that is not a module. An error that is
        // already there is kept.
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "the hooks module has no definition");
        return nullptr;
    }
    return hook_dirs_for(def, args);
}

// A single-phase definition of its own that no import ever completes: the suite
// creates its module, registers it by hand and gives it a file name step by step.
PyModuleDef g_private_definition = {
    PyModuleDef_HEAD_INIT, "_orbyte_testing_private", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

PyObject* private_module_new(PyObject*, PyObject*) {
    // Creating the module does not enter it in the interpreter's table of modules by definition.
    // Until private_module_register has run, a lookup through the definition finds nothing.
    return PyModule_Create(&g_private_definition);
}

// What the import machinery does for a single-phase module once its import
// completes: enters it in the table of modules by definition and in sys.modules.
PyObject* private_module_register(PyObject*, PyObject* module) {
    // One flag for the whole process, not one per module. Only the first module goes into the
    // table by definition; a later one replaces just the sys.modules entry.
    static bool registered = false;
    // The module check comes first because PyModule_GetDef expects a module. Comparing the
    // definition's address keeps modules of other origin out of this definition's slot.
    if (!PyModule_Check(module) || PyModule_GetDef(module) != &g_private_definition) {
        PyErr_SetString(PyExc_TypeError, "not a module of the private definition");
        return nullptr;
    }
    // registering twice is fatal from 3.12 on
    if (!registered) {
        if (PyState_AddModule(module, &g_private_definition) < 0) return nullptr;
        // Set only after success, so a failed attempt can be repeated.
        registered = true;
    }
    // Runs on each call, so a test that has removed the entry from sys.modules can put it back by
    // registering again.
    if (PyDict_SetItemString(PyImport_GetModuleDict(), g_private_definition.m_name, module) < 0) return nullptr;
    Py_RETURN_NONE;
}

PyObject* private_hook_dirs(PyObject*, PyObject* args) {
    // Ignores the hooks module it is called on. The result depends on how far the suite has taken
    // the private module: created, registered, or given a file name.
    return hook_dirs_for(&g_private_definition, args);
}

// The flag in each row decides what the function receives as its second parameter: METH_O passes
// the object itself, METH_VARARGS a tuple and METH_NOARGS null. It must match the way the function
// reads that parameter, since the compiler cannot check this.
testing_hooks::HookRegistration g_registration{
    {"make_version", make_version, METH_VARARGS, "make_version(major, minor, patch, sub, text=None)"},
    {"compare_version", compare_version, METH_VARARGS, "compare_version((major, minor, patch, sub), version)"},
    {"version_view", version_view, METH_O, "The display text of a version object."},
    {"version_richcompare_slot", version_richcompare_slot, METH_VARARGS,
     "version_richcompare_slot(version, other, op): the comparison slot with any operator code."},
    {"import_ref_module", import_ref_module, METH_VARARGS,
     "import_ref_module(name, (major, minor, patch, sub)): the companion import."},
    {"field_owner_type", field_owner_type, METH_NOARGS, "The static type with ANSWER, QUIET and describe."},
    {"set_answer", set_answer, METH_O, "The value the ANSWER getter returns from now on."},
    {"answer_reads", answer_reads, METH_NOARGS, "How many times the ANSWER getter ran."},
    {"install_descriptors", install_descriptors, METH_O, "Sets ANSWER and describe on a type."},
    {"check_args_count", check_args_count, METH_VARARGS, "check_args_count(given, name, min, max)"},
    {"chain_format", chain_format, METH_VARARGS, "chain_format(exception_class, text, pending)"},
    {"chain_format_untraced", chain_format_untraced, METH_VARARGS,
     "chain_format_untraced(exception_class, text): chained to a KeyError raised in C."},
    {"raise_error", raise_error, METH_VARARGS, "raise_error(raiser_name, args, pending)"},
    {"clr_exception", clr_exception, METH_VARARGS, "clr_exception(first, second)"},
    {"add_type", add_type, METH_VARARGS, "add_type(module, type, name)"},
    {"add_unready_type", add_unready_type, METH_VARARGS, "add_unready_type(module, name)"},
    {"hook_dirs", hook_dirs, METH_VARARGS, "hook_dirs(names, folder) for this module."},
    {"private_module_new", private_module_new, METH_NOARGS, "A module of the private definition."},
    {"private_module_register", private_module_register, METH_O, "Registers it by its definition."},
    {"private_hook_dirs", private_hook_dirs, METH_VARARGS, "hook_dirs(names, folder) for the private definition."},
};

}  // namespace
