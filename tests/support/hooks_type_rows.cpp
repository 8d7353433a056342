// The row templates of type registration, run against test-only types and a
// scratch module, so every template and failure code can be exercised.
#include <string>

#include "hooks_registry.h"
#include "runtime/errors/errors.h"
#include "runtime/types/type_rows.h"
#include "runtime/objects/wrapper_base.h"
#include "wrappers/template/type_objects.h"

namespace {

// Ignores the call arguments, so `Plain()` and `Plain(1, x=2)` both give an instance. tp_alloc is
// not set here; PyType_Ready inherits it.
PyObject* rows_new(PyTypeObject* type, PyObject*, PyObject*) { return type->tp_alloc(type, 0); }

// Built in a local and returned by value, which works because the type is not ready yet.
// PyType_Ready stores pointers to the type object itself, so it has to run on the global and not
// in here.
PyTypeObject make_static_type(const char* name) {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = name;
    type.tp_basicsize = sizeof(PySealTpObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_new = rows_new;
    return type;
}

PyTypeObject g_class_type = make_static_type("rows.RefClass");
PyTypeObject g_struct_type = make_static_type("rows.ValueStruct");
PyTypeObject g_plain_type = make_static_type("rows.Plain");
PyTypeObject g_container_type = make_static_type("rows.Container");
PyTypeObject g_nested_type = make_static_type("rows.Container+Nested");

// Rows reach these two slots through their `slot` pointer. Nothing here clears them between
// run_rows calls, so a type kept by one case is still visible to row_slots after a later case.
PyObject* g_enum_slot = nullptr;
PyObject* g_interface_slot = nullptr;
// Not reset between cases: a test compares two readings instead of expecting an absolute count.
int g_installer_calls = 0;
bool g_installer_fails = false;

// Counts the call before looking at the failure flag, so a failing run raises the counter too.
// Result 0 means installed, -1 means failed.
int install_statics() {
    ++g_installer_calls;
    if (!g_installer_fails) return 0;
    PyShlErr_TypeInitializationInternalError(-1020, "rows.RefClass", "member");
    return -1;
}

// Same as `enum.IntEnum("Color", [("RED", 1), ("BLUE", 2)])` in Python. The caller gets a new
// reference, or null with the Python error left pending.
PyObject* create_enum() {
    PyObject* module = PyImport_ImportModule("enum");
    if (module == nullptr) return nullptr;
    PyObject* type = PyObject_CallMethod(module, "IntEnum", "s[(si)(si)]", "Color", "RED", 1, "BLUE", 2);
    Py_DECREF(module);
    return type;
}

PyObject* create_nothing() { return nullptr; }  // a creator that fails without raising

PyType_Slot g_interface_slots[] = {{Py_tp_members, wrapPyDerivlTp_tp_members}, {0, nullptr}};
// Py_TPFLAGS_BASETYPE lets other classes derive from this type; the static types above leave that
// flag out.
PyType_Spec g_interface_spec = {"rows.IThing", sizeof(PyDerivlTpObject), 0,
                                Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, g_interface_slots};

// The initializer is positional, so a change in the order of TypeRow's fields must be followed
// here. The six trailing nulls are optional fields, and run_rows sets those that a kind needs.
TypeRow row(TypeRowKind kind, const char* name, PyTypeObject* type) {
    return TypeRow{kind, kRootModule, name, type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// run_rows(case, module): runs the rows of one case with every submodule being `module`.
PyObject* run_rows(PyObject*, PyObject* args) {
    const char* name;
    PyObject* module;
    if (!PyArg_ParseTuple(args, "sO", &name, &module)) return nullptr;
    std::string which(name);
    TypeRow rows[4];
    size_t count = 1;
    if (which == "class") {
        rows[0] = row(TypeRowKind::static_class, "RefClass", &g_class_type);
        rows[0].install_statics = install_statics;
    } else if (which == "structure") {
        rows[0] = row(TypeRowKind::static_structure, "ValueStruct", &g_struct_type);
    } else if (which == "plain") {
        rows[0] = row(TypeRowKind::static_plain, "Plain", &g_plain_type);
    } else if (which == "nested") {
        rows[0] = row(TypeRowKind::static_class, "Container", &g_container_type);
        rows[1] = row(TypeRowKind::nested_static, "Nested", &g_nested_type);
        // The nested row points at its container's type object. `count` has to become 2 here, or
        // the second row would not be handed on.
        rows[1].container = &g_container_type;
        count = 2;
    } else if (which == "enumeration" || which == "failing enumeration") {
        rows[0] = row(TypeRowKind::enumeration, "Color", nullptr);
        // The two cases differ in the creator alone: create_nothing yields null with no exception
        // pending, which create_enum does not do by itself.
        rows[0].create_enum = which == "enumeration" ? create_enum : create_nothing;
        rows[0].slot = &g_enum_slot;
        rows[0].full_name = "rows.Color";
    } else if (which == "interface") {
        rows[0] = row(TypeRowKind::interface_spec, "IThing", nullptr);
        rows[0].spec = &g_interface_spec;
        rows[0].slot = &g_interface_slot;
    } else {
        PyErr_Format(PyExc_ValueError, "unknown case %s", name);
        return nullptr;
    }
    PyObject* modules[kModuleCount];
    // Whatever module index a row carries, it resolves to the test's module. The references are
    // borrowed from `args`, which outlives the call.
    for (PyObject*& m : modules) m = module;
    if (run_type_rows(rows, count, modules) < 0) return nullptr;
    Py_RETURN_NONE;
}

// The types kept in the enumeration and interface slots (None when empty).
PyObject* row_slots(PyObject*, PyObject*) {
    return Py_BuildValue("(OO)", g_enum_slot ? g_enum_slot : Py_None, g_interface_slot ? g_interface_slot : Py_None);
}

// One call both sets the flag and reads the counter. The flag stays as set for later "class" cases
// until it is changed again.
PyObject* set_installer_failure(PyObject*, PyObject* flag) {
    g_installer_fails = PyObject_IsTrue(flag) == 1;
    return PyLong_FromLong(g_installer_calls);
}

PyObject* field_get(PyObject*, void*) { Py_RETURN_NONE; }

PyTypeObject g_field_holder_type = make_static_type("rows.FieldHolder");

// The template's static-field installer over a field whose name cannot become a
// dictionary key (not UTF-8), so that its failure path runs.
PyObject* install_undecodable_field(PyObject*, PyObject*) {
    // Static because descriptors made from a PyGetSetDef keep a pointer to it. The byte 0xff
    // cannot occur in UTF-8, and the null entry ends the table.
    static PyGetSetDef fields[] = {{const_cast<char*>("\xff"), field_get, nullptr, nullptr, nullptr}, {nullptr}};
    // tp_dict exists once the type is ready, so this comes before the installer. Repeating it on a
    // ready type does nothing.
    if (PyType_Ready(&g_field_holder_type) < 0) return nullptr;
    if (wrapper_template::install_static_fields(&g_field_holder_type, fields) < 0) return nullptr;
    Py_RETURN_NONE;
}

testing_hooks::HookRegistration g_registration{
    {"install_undecodable_field", install_undecodable_field, METH_NOARGS,
     "Run the static-field installer over a field it cannot install."},
    {"run_rows", run_rows, METH_VARARGS, "Run the registration rows of one test case into a module."},
    {"row_slots", row_slots, METH_NOARGS, "The enumeration and interface types the rows keep."},
    {"set_installer_failure", set_installer_failure, METH_O, "Make the static-member installer fail."},
};

}  // namespace
