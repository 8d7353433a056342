// Test-only wrapper types built on the runtime's base slots, and direct access to
// handle extraction, wrapping, release and classification.
//
// The product module and this module each carry their own copy of the runtime.
// The managed side calls the product's copy (its callback tables), so the test
// types are also registered with the product's copy of the wrapper registry,
// reached through the product's exported symbols.
#include <dlfcn.h>

#include <cstddef>
#include <string>
#include <vector>

#include "hooks_handles.h"
#include "hooks_registry.h"
#include "runtime/objects/handles.h"
#include "runtime/names/interned_names.h"
#include "runtime/objects/tethra_capsule.h"
#include "runtime/values/variant_classification.h"
#include "runtime/objects/wrapper_base.h"

namespace {


// ---------------------------------------------------------------- sealed types

bool g_fail_next_new = false;

// Shared body of both sealed tp_new slots. It only allocates and presets the record, so a new
// object holds no handle until something stores one.
PyObject* sealed_new(PyTypeObject* type, bool is_struct) {
    if (g_fail_next_new) {
        // The flag is cleared before the error is raised, so one request fails exactly one
        // creation and the next one works again.
        g_fail_next_new = false;
        PyErr_SetString(PyExc_MemoryError, "creation failure requested by the test");
        return nullptr;
    }
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj == nullptr) return nullptr;
    auto* record = reinterpret_cast<PySealTpObject*>(obj);
    // A null handle marks a record that has not been bound. seal_record and seal_detach can both
    // read a record in this state.
    record->handle = nullptr;
    // The flag comes from the slot that was called, not from the type: seal_ref_new gives 0 and
    // seal_value_new gives 1.
    record->struct_flag = is_struct ? 1 : 0;
    return obj;
}

PyObject* seal_ref_new(PyTypeObject* type, PyObject*, PyObject*) { return sealed_new(type, false); }
PyObject* seal_value_new(PyTypeObject* type, PyObject*, PyObject*) { return sealed_new(type, true); }

// The method descriptors that PyType_Ready creates point into this array, so it has to live as
// long as the type. The value type has its own array because its get_type is a different function.
PyMethodDef g_seal_ref_methods[] = {
    {"get_type", wrapClrObject_get_type, METH_NOARGS, nullptr},
    {"_zrvsc2p_asserttp", wrapPySealTp_zrvsc2p_asserttp, METH_CLASS | METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef g_seal_value_methods[] = {
    {"get_type", wrapClrStruct_get_type, METH_NOARGS, nullptr},
    {"_zrvsc2p_asserttp", wrapPySealTp_zrvsc2p_asserttp, METH_CLASS | METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Only the object head is set here. The other fields are zero until ready_sealed_types fills them,
// so neither type may be used before objects_setup has run.
PyTypeObject g_seal_ref_type = {PyVarObject_HEAD_INIT(nullptr, 0)};
PyTypeObject g_seal_value_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

// Fills both static types, readies them, marks them, then registers them with this module's
// registry. Once the types are ready, a repeated objects_setup returns at the first line and
// leaves the slots alone.
int ready_sealed_types() {
    if (g_seal_ref_type.tp_flags & Py_TPFLAGS_READY) return 0;
    g_seal_ref_type.tp_name = "_orbyte_testing.SealRef";
    g_seal_ref_type.tp_basicsize = sizeof(PySealTpObject);
    // Without Py_TPFLAGS_BASETYPE, Python code cannot subclass the type. Without
    // Py_TPFLAGS_HAVE_GC, no traverse or clear slot is needed.
    g_seal_ref_type.tp_flags = Py_TPFLAGS_DEFAULT;
    g_seal_ref_type.tp_dealloc = wrapClrObject_tp_dealloc;
    // tp_str stays unset, so it is inherited from object, whose version calls tp_repr. str() and
    // repr() therefore give the same text.
    g_seal_ref_type.tp_repr = wrapClrObject_tp_str;
    g_seal_ref_type.tp_hash = wrapClrObject_tp_hash;
    // Hash and comparison are set as a pair. CPython inherits the two together, and only when a
    // type defines neither, so setting just one would lose the other.
    g_seal_ref_type.tp_richcompare = wrapClrObject_tp_richcompare;
    g_seal_ref_type.tp_init = wrapClrObject_tp_init_fault;
    g_seal_ref_type.tp_new = seal_ref_new;
    g_seal_ref_type.tp_methods = g_seal_ref_methods;

    g_seal_value_type.tp_name = "_orbyte_testing.SealValue";
    g_seal_value_type.tp_basicsize = sizeof(PySealTpObject);
    g_seal_value_type.tp_flags = Py_TPFLAGS_DEFAULT;
    g_seal_value_type.tp_dealloc = wrapClrStruct_tp_dealloc;
    g_seal_value_type.tp_repr = wrapClrStruct_tp_str;
    g_seal_value_type.tp_hash = wrapClrStruct_tp_hash;
    g_seal_value_type.tp_richcompare = wrapClrStruct_tp_richcompare;
    g_seal_value_type.tp_init = wrapClrObject_tp_init_fault;
    g_seal_value_type.tp_new = seal_value_new;
    g_seal_value_type.tp_methods = g_seal_value_methods;

    // Every slot must be filled before this call, because PyType_Ready builds the descriptors from
    // them and inherits whatever is still null.
    if (PyType_Ready(&g_seal_ref_type) < 0 || PyType_Ready(&g_seal_value_type) < 0) return -1;
    // The marker functions report failure in two ways: the obj and stc ones return zero, the fnlt
    // one returns a negative number. That is why the tests in this condition differ.
    if (!fn_set_obj_type_host_markattr(&g_seal_ref_type) || fn_set_fnlt_handle_markattr(&g_seal_ref_type) < 0 ||
        !fn_set_stc_type_host_markattr(&g_seal_value_type) || fn_set_fnlt_handle_markattr(&g_seal_value_type) < 0) {
        return -1;
    }
    // This reaches only the registry copy linked into this module. bind_product repeats the
    // registration for the product's copy.
    if (fn_register_sealed_wrapper_type(&g_seal_ref_type) < 0 ||
        fn_register_sealed_wrapper_type(&g_seal_value_type) < 0) {
        return -1;
    }
    return 0;
}

// ------------------------------------------------------------- derivable types

PyTypeObject* g_derivl_base = nullptr;
// Made with DerivlBase as its base, which gives the tests a two-level chain of derivable types.
// Like the base, it is null until ready_derivable_types runs.
PyTypeObject* g_derivl_child = nullptr;

// Creation is allowed even for the abstract types themselves. The refusal sits in derivl_init, so
// the blank hook, which calls only tp_new, can still make an exact instance.
PyObject* derivl_new(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj == nullptr) return nullptr;
    reinterpret_cast<PyDerivlTpObject*>(obj)->weaklist = nullptr;
    return obj;
}

// The slots an implementable interface's generated code gives its type: the
// derivable base slots for exact instances, forwarding for Python subclasses.
template <PyTypeObject** Type>
PyObject* derivl_repr(PyObject* self) {
    // The template argument is the address of the global pointer, not its value, so the slot can
    // be compiled before the type exists and reads the type at call time. An exact DerivlChild
    // uses the base slot, while an instance of a Python class derived from it takes the forwarding
    // path.
    return Py_TYPE(self) == *Type ? wrapPyDerivlTp_tp_str(self) : PyShRightmostSuper_Repr(*Type, self);
}

template <PyTypeObject** Type>
Py_hash_t derivl_hash(PyObject* self) {
    return Py_TYPE(self) == *Type ? wrapPyDerivlTp_tp_hash(self) : PyShRightmostSuper_Hash(*Type, self);
}

template <PyTypeObject** Type>
PyObject* derivl_richcompare(PyObject* self, PyObject* other, int op) {
    return Py_TYPE(self) == *Type ? wrapPyDerivlTp_tp_richcompare(self, other, op)
                                  : PyShRightmostSuper_RichCompare(*Type, self, other, op);
}

template <PyTypeObject** Type>
int derivl_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    // Only an exact instance is refused, so DerivlBase() raises TypeError. For class
    // X(DerivlBase), Py_TYPE(self) is X, the test fails, and initialisation is forwarded.
    if (Py_TYPE(self) == *Type) {
        PyErr_Format(PyExc_TypeError, "Can't directly instantiate the '%.100s' abstract class. '%.100s' must be subclassed.",
                     (*Type)->tp_name, (*Type)->tp_name);
        return -1;
    }
    return PyShRightmostSuper_Init(*Type, self, args, kwargs);
}

// The getter half of this property is the same for all instances. Only assignment depends on the
// class: an exact instance gets AttributeError, a Python subclass instance gets the generic
// setter.
template <PyTypeObject** Type>
int derivl_set_dict(PyObject* self, PyObject* value, void* closure) {
    if (Py_TYPE(self) == *Type) {
        PyErr_SetString(PyExc_AttributeError, "the __dict__ attribute is read-only");
        return -1;
    }
    return PyObject_GenericSetDict(self, value, closure);
}

#if !PYSH_HEAPTYPE_DEALLOC_RELEASES_TYPE
template <PyTypeObject** Type>
void derivl_dealloc(PyObject* self) {
    // The owning type is passed along because Py_TYPE(self) may be a Python subclass, which does
    // not say whose deallocation slot is running.
    wrapPyDerivlTp_tp_dealloc(self, *Type);
}
#endif

// Each template argument gives a separate instantiation with its own static tables, so the base
// and child types do not share slots. A null bases means the type derives directly from object.
template <PyTypeObject** Type>
PyTypeObject* make_derivable_type(const char* name, PyObject* bases) {
    // Static because the descriptors made from this array keep pointers into it for as long as the
    // type exists.
    static PyGetSetDef getset[] = {
        {const_cast<char*>("__dict__"), PyObject_GenericGetDict, derivl_set_dict<Type>, nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    static PyType_Slot slots[] = {
#if PYSH_HEAPTYPE_DEALLOC_RELEASES_TYPE
        {Py_tp_dealloc, reinterpret_cast<void*>(static_cast<void (*)(PyObject*)>(wrapPyDerivlTp_tp_dealloc))},
#else
        {Py_tp_dealloc, reinterpret_cast<void*>(derivl_dealloc<Type>)},
#endif
        {Py_tp_repr, reinterpret_cast<void*>(derivl_repr<Type>)},
        {Py_tp_hash, reinterpret_cast<void*>(derivl_hash<Type>)},
        {Py_tp_traverse, reinterpret_cast<void*>(wrapPyDerivlTp_tp_traverse)},
        {Py_tp_clear, reinterpret_cast<void*>(wrapPyDerivlTp_tp_clear)},
        {Py_tp_richcompare, reinterpret_cast<void*>(derivl_richcompare<Type>)},
        {Py_tp_getset, getset},
        {Py_tp_init, reinterpret_cast<void*>(derivl_init<Type>)},
        {Py_tp_new, reinterpret_cast<void*>(derivl_new)},
#if PYSH_TYPESPEC_HAS_OFFSET_MEMBERS
        {Py_tp_members, wrapPyDerivlTp_tp_members},
#endif
        {0, nullptr},
    };
    // Py_TPFLAGS_HAVE_GC goes together with the traverse and clear slots above, and
    // Py_TPFLAGS_BASETYPE is what lets Python classes derive from the type.
    unsigned int flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
#ifdef Py_TPFLAGS_IMMUTABLETYPE
    // Stops Python code from assigning attributes on the type itself. The flag is not inherited,
    // so Python subclasses remain changeable.
    flags |= Py_TPFLAGS_IMMUTABLETYPE;
#endif
    static PyType_Spec spec;
    spec.name = name;
    spec.basicsize = sizeof(PyDerivlTpObject);
    spec.itemsize = 0;
    spec.flags = flags;
    spec.slots = slots;
    PyObject* type = bases != nullptr ? PyType_FromSpecWithBases(&spec, bases) : PyType_FromSpec(&spec);
    if (type == nullptr) return nullptr;
    auto* result = reinterpret_cast<PyTypeObject*>(type);
#if !PYSH_TYPESPEC_HAS_OFFSET_MEMBERS
    // before a PyType_Spec could carry them, the offsets are set before any
    // instance or subclass exists
    result->tp_dictoffset = offsetof(PyDerivlTpObject, dict);
    result->tp_weaklistoffset = offsetof(PyDerivlTpObject, weaklist);
#endif
    return result;
}

int ready_derivable_types() {
    if (g_derivl_base != nullptr) return 0;
    g_derivl_base = make_derivable_type<&g_derivl_base>("_orbyte_testing.DerivlBase", nullptr);
    if (g_derivl_base == nullptr) return -1;
    // The base must already exist here, since the child is built from this tuple. The new type
    // holds its own reference to its bases, so the tuple is released whether or not the creation
    // succeeded.
    PyObject* bases = PyTuple_Pack(1, reinterpret_cast<PyObject*>(g_derivl_base));
    if (bases == nullptr) return -1;
    g_derivl_child = make_derivable_type<&g_derivl_child>("_orbyte_testing.DerivlChild", bases);
    Py_DECREF(bases);
    return g_derivl_child == nullptr ? -1 : 0;
}

// ------------------------------------------------------- the product's copy

void* g_product = nullptr;
// The exported symbol is itself a pointer variable, and this is its address. Writing through it
// makes the product see another table, which is how install_type_names works.
PyObject** const** g_product_type_names = nullptr;  // &PyWrpIdUcsbTpNamesGlobAreaSign
// The table pointer the product held when it was bound, kept so that install_type_names(None) can
// put it back.
PyObject** const* g_original_type_names = nullptr;

void* product_symbol(const char* name) {
    void* symbol = dlsym(g_product, name);
    if (symbol == nullptr) PyErr_Format(PyExc_RuntimeError, "the product does not export %s", name);
    return symbol;
}

// Needs both sealed types to be ready, because it hands them to the product's registry.
// objects_setup therefore calls it after ready_sealed_types.
int bind_product(const char* path) {
    if (g_product != nullptr) return 0;
    // RTLD_NOLOAD returns a handle only for a library already in the process. Without it a wrong
    // path could load another copy, and the tests would then change a registry the managed side
    // does not use.
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        PyErr_Format(PyExc_RuntimeError, "the product %s is not loaded: %s", path, dlerror());
        return -1;
    }
    g_product = library;  // kept open for the life of the process
    auto* register_type = reinterpret_cast<int (*)(PyTypeObject*)>(product_symbol("fn_register_sealed_wrapper_type"));
    g_product_type_names = static_cast<PyObject** const**>(product_symbol("PyWrpIdUcsbTpNamesGlobAreaSign"));
    if (register_type == nullptr || g_product_type_names == nullptr) return -1;
    // Saved before any hook can replace the table, so this is the product's own value.
    g_original_type_names = *g_product_type_names;
    if (register_type(&g_seal_ref_type) < 0 || register_type(&g_seal_value_type) < 0) return -1;
    return 0;
}

// ------------------------------------------------------------- argument helpers

using testing_hooks::handle_from_python;
using testing_hooks::handle_to_python;

// Returns 1 or 0 like the handle converters, so callers can chain them with a logical operator.
// The type is borrowed from the argument and no reference is added.
int type_of(PyObject* obj, PyTypeObject** out) {
    if (!PyType_Check(obj)) {
        PyErr_Format(PyExc_TypeError, "a type is expected, not '%.200s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    *out = reinterpret_cast<PyTypeObject*>(obj);
    return 1;
}

// A value record from (kind, value): kind 0 takes a handle; kind 6 an object whose
// new reference the record then owns; any other kind the object itself.
int variant_of(int kind, PyObject* value, VariantArg* out) {
    out->kind = kind;
    if (kind == 0) return handle_from_python(value, &out->value);
    if (kind == 6) Py_INCREF(value);
    // For kinds other than 0 and 6 this pointer is borrowed from the hook's argument tuple, so the
    // record may be used only during the call.
    out->value = value;
    return 1;
}

// Extraction must never leave an error behind; a test would not see it otherwise.
PyObject* check_no_error(PyObject* result) {
    // Any pending error replaces the result, even a good one, and the reference to that result is
    // dropped here so that it does not leak.
    if (PyErr_Occurred()) {
        Py_XDECREF(result);
        PyObject *type, *value, *traceback;
        // Fetching also clears the error, so the %R below can run the value's repr with nothing
        // pending. The three references now belong to this function, and value may be null, in
        // which case the type is shown instead.
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_Format(PyExc_AssertionError, "extraction left an error pending: %R", value != nullptr ? value : type);
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        return nullptr;
    }
    return result;
}

// ------------------------------------------------------------------- hooks

PyObject* objects_setup(PyObject*, PyObject* args) {
    const char* product_path;
    if (!PyArg_ParseTuple(args, "s", &product_path)) return nullptr;
    // The types come first because bind_product registers them with the product and the returned
    // dictionary refers to them.
    if (ready_sealed_types() < 0 || ready_derivable_types() < 0) return nullptr;
    if (bind_product(product_path) < 0) return nullptr;
    if (!fn_tethra_capsule_ready()) return nullptr;
    return Py_BuildValue("{sOsOsOsO}", "SealRef", &g_seal_ref_type, "SealValue", &g_seal_value_type, "DerivlBase",
                         g_derivl_base, "DerivlChild", g_derivl_child);
}

// The (handle, type) arguments of the wrap hooks: false with an error set.
bool handle_and_type_args(PyObject* args, void** handle, PyTypeObject** type) {
    PyObject *handle_arg, *type_arg;
    if (!PyArg_ParseTuple(args, "OO", &handle_arg, &type_arg)) return false;
    // The second conversion runs only if the first succeeded, so a failure leaves just one error
    // set.
    return handle_from_python(handle_arg, handle) && type_of(type_arg, type);
}

// The sealed record passed as the only argument, or null with an error set.
PySealTpObject* sealed_record_arg(PyObject* args) {
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "O", &obj)) return nullptr;
    // The check asks this module's registry, so a type added through register_sealed passes as
    // well. The cast below relies on it, since only a record with the PySealTpObject layout has
    // the fields the callers read. The result is borrowed from the argument tuple.
    if (!fn_is_sealed_wrapper_type(Py_TYPE(obj))) {
        PyErr_SetString(PyExc_TypeError, "not a sealed wrapper record");
        return nullptr;
    }
    return reinterpret_cast<PySealTpObject*>(obj);
}

PyObject* seal_wrap(PyObject*, PyObject* args) {
    void* handle;
    PyTypeObject* type;
    if (!handle_and_type_args(args, &handle, &type)) return nullptr;
    return fn_conv_clr_sealtp_to_py_sealtp(handle, type);
}

PyObject* own_seal_wrap(PyObject*, PyObject* args) {
    void* handle;
    PyTypeObject* type;
    if (!handle_and_type_args(args, &handle, &type)) return nullptr;
    return fn_conv_clr_sealtp_to_py_own_sealtp(handle, type);
}

// An instance of a test type whose constructor has not run (no handle yet).
PyObject* blank(PyObject*, PyObject* args) {
    PyObject* type_arg;
    PyTypeObject* type;
    if (!PyArg_ParseTuple(args, "O", &type_arg) || !type_of(type_arg, &type)) return nullptr;
    PyObject* empty = PyTuple_New(0);
    if (empty == nullptr) return nullptr;
    // tp_new is called directly because calling the type would also run tp_init, which derivl_init
    // refuses for the exact derivable types. For SealRef and SealValue the result is a record with
    // a null handle.
    PyObject* obj = type->tp_new(type, empty, nullptr);
    Py_DECREF(empty);
    return obj;
}

// Only reads the record, which keeps its handle. The number returned must not go to free_handle
// while the record still holds it, or the handle would be released a second time on deallocation;
// seal_detach is the way to take it over.
PyObject* seal_record(PyObject*, PyObject* args) {
    PySealTpObject* record = sealed_record_arg(args);
    if (record == nullptr) return nullptr;
    PyObject* handle = handle_to_python(record->handle);
    if (handle == nullptr) return nullptr;
    return Py_BuildValue("(Ni)", handle, static_cast<int>(record->struct_flag));
}

// Takes the handle out of a sealed record, so that its deallocation releases nothing.
PyObject* seal_detach(PyObject*, PyObject* args) {
    PySealTpObject* record = sealed_record_arg(args);
    if (record == nullptr) return nullptr;
    void* handle = record->handle;
    record->handle = nullptr;
    return handle_to_python(handle);
}

// Affects only SealRef and SealValue, since derivl_new does not look at the flag. The request
// stays set until the next sealed creation, even if that happens in a later test.
PyObject* fail_next_new(PyObject*, PyObject*) {
    g_fail_next_new = true;
    Py_RETURN_NONE;
}

PyObject* derivl_wrap(PyObject*, PyObject* args) {
    void* handle;
    PyTypeObject* type;
    if (!handle_and_type_args(args, &handle, &type)) return nullptr;
    return fn_conv_clr_derivltp_to_py_derivltp(handle, type);
}

PyObject* wrap_variant(PyObject*, PyObject* args) {
    const char* which;
    int kind;
    PyObject *value_arg, *type_arg;
    PyTypeObject* type;
    if (!PyArg_ParseTuple(args, "siOO", &which, &kind, &value_arg, &type_arg)) return nullptr;
    if (!type_of(type_arg, &type)) return nullptr;
    std::string function(which);
    // The name is checked before variant_of because that call takes a new reference for kind 6.
    // Refusing the name afterwards would leave that reference with no owner.
    if (function != "twin" && function != "twin_extern" && function != "icnpt") {
        PyErr_Format(PyExc_ValueError, "unknown wrap function %s", which);
        return nullptr;
    }
    VariantArg value;
    if (!variant_of(kind, value_arg, &value)) return nullptr;
    if (function == "twin") return fn_conv_clr_twinorgntp_to_py_twinorgntp(value, type);
    if (function == "twin_extern") return fn_conv_clr_twinorgntp_to_py_twinorgntp_of_externtp(value, type);
    return fn_conv_clr_icnpt_to_py_icnpt(value, type);
}

PyObject* free_twin_origin(PyObject*, PyObject* args) {
    int kind;
    PyObject* value_arg;
    if (!PyArg_ParseTuple(args, "iO", &kind, &value_arg)) return nullptr;
    VariantArg value;
    if (!variant_of(kind, value_arg, &value)) return nullptr;
    // For kind 6 the record holds the extra reference taken in variant_of, so the reference the
    // Python caller holds is not the one being given up.
    PyShWrp_FreeTwinOriginObj(&value);
    Py_RETURN_NONE;
}

PyObject* free_handle(PyObject*, PyObject* args) {
    PyObject* handle_arg;
    void* handle;
    // The caller must own the handle. One that came from a sealed record has to be taken out with
    // seal_detach first.
    if (!PyArg_ParseTuple(args, "O", &handle_arg) || !handle_from_python(handle_arg, &handle)) return nullptr;
    PyShWrp_FreeGcHandlePtr(handle);
    Py_RETURN_NONE;
}

// None when nothing is found, else (kind, handle).
PyObject* extract(PyObject*, PyObject* args) {
    PyObject* obj;
    const char* which;
    if (!PyArg_ParseTuple(args, "Os", &obj, &which)) return nullptr;
    std::string variant(which);
    int found;
    // The ref and attr forms receive only the address of the value field, so the kind reported for
    // them is the 0 set here. The two gen forms receive the whole record and can change the kind.
    VariantArg value{0, nullptr};
    if (variant == "ref") {
        found = fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &value.value);
    } else if (variant == "gen_not_null") {
        found = fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &value);
    } else if (variant == "gen") {
        found = fn_conv_py_obj_to_clr_gen_handle(obj, &value);
    } else if (variant == "attr") {
        found = fn_get_clr_obj_handle_from_attr(obj, &value.value);
    } else {
        PyErr_Format(PyExc_ValueError, "unknown extraction %s", which);
        return nullptr;
    }
    // A miss is also checked for a leftover error. None is passed with its own reference because
    // check_no_error may drop it.
    if (!found) return check_no_error(Py_NewRef(Py_None));
    PyObject* handle = handle_to_python(value.value);
    if (handle == nullptr) return nullptr;
    // The N format takes over the reference to the handle object, so it is not released here.
    return check_no_error(Py_BuildValue("(iN)", static_cast<int>(value.kind), handle));
}

PyObject* markers(PyObject*, PyObject* args) {
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "O", &obj)) return nullptr;
    int kind = -1;
    bool reference = fn_is_refobj_has_host_markattr(obj);
    bool instance = fn_is_instance_has_host_markattr(obj, &kind);
    // The kind means something only when the instance test succeeded. Otherwise None is returned,
    // so the initial -1 is not mistaken for a kind.
    PyObject* kind_object = instance ? PyLong_FromLong(kind) : Py_NewRef(Py_None);
    if (kind_object == nullptr) return nullptr;
    return check_no_error(Py_BuildValue("(ON)", reference ? Py_True : Py_False, kind_object));
}

// Returns the raw result so that a test can see it, for example when it sets the same marker
// again.
PyObject* set_marker(PyObject*, PyObject* args) {
    PyObject* type_arg;
    const char* which;
    PyTypeObject* type;
    if (!PyArg_ParseTuple(args, "Os", &type_arg, &which) || !type_of(type_arg, &type)) return nullptr;
    std::string marker(which);
    int result;
    if (marker == "obj") {
        result = fn_set_obj_type_host_markattr(type);
    } else if (marker == "stc") {
        result = fn_set_stc_type_host_markattr(type);
    } else if (marker == "fnlt") {
        result = fn_set_fnlt_handle_markattr(type);
    } else {
        PyErr_Format(PyExc_ValueError, "unknown marker %s", which);
        return nullptr;
    }
    // The result cannot tell success from failure by itself: 0 is a failure from the obj and stc
    // functions but not from the fnlt one. The pending error is used instead.
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLong(result);
}

// Adds the type to this module's registry only. The product's copy is not told, so its lookups are
// unaffected by this hook.
PyObject* register_sealed(PyObject*, PyObject* args) {
    PyObject* type_arg;
    PyTypeObject* type;
    if (!PyArg_ParseTuple(args, "O", &type_arg) || !type_of(type_arg, &type)) return nullptr;
    if (fn_register_sealed_wrapper_type(type) < 0) return nullptr;
    Py_RETURN_NONE;
}

// (kind, value): the handle for kinds 0 and 1, the object itself otherwise.
PyObject* classify(PyObject*, PyObject* args) {
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "O", &obj)) return nullptr;
    VariantArg value{-1, nullptr};
    if (!fn_conv_py_variant_to_clr_variant(obj, &value)) return nullptr;
    // Kinds up to 1 carry a handle, which becomes a Python number; for the others the value is
    // itself a Python object. Both branches produce a new reference, which the N format below
    // consumes.
    PyObject* value_object = value.kind <= 1 ? handle_to_python(value.value)
                                             : Py_NewRef(static_cast<PyObject*>(value.value));
    if (value_object == nullptr) return nullptr;
    return Py_BuildValue("(iN)", static_cast<int>(value.kind), value_object);
}

PyObject* object_tests(PyObject*, PyObject* args) {
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "O", &obj)) return nullptr;
    return Py_BuildValue("(OO)", PyShlObject_HasLength(obj) ? Py_True : Py_False,
                         PyShlObject_HasIter(obj) ? Py_True : Py_False);
}

// Runs the object's string slot with KeyError('kept') pending, as a traceback
// printer might: (text or None, the exception pending afterwards or None).
PyObject* repr_with_pending(PyObject*, PyObject* args) {
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "O", &obj)) return nullptr;
    PyErr_SetString(PyExc_KeyError, "kept");
    // The slot is called directly because PyObject_Repr asserts in debug builds of CPython that no
    // exception is pending, which is the very state under test.
    PyObject* text = Py_TYPE(obj)->tp_repr(obj);
    PyObject *type, *value, *traceback;
    // Taking the exception out also clears it, so the result tuple can be built and returned
    // without an error set.
    PyErr_Fetch(&type, &value, &traceback);
    // Before normalisation the value may still be the bare string 'kept'. Afterwards it is a
    // KeyError instance, so the test can check both its type and its argument.
    PyErr_NormalizeException(&type, &value, &traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return Py_BuildValue("(NN)", text != nullptr ? text : Py_NewRef(Py_None),
                         value != nullptr ? value : Py_NewRef(Py_None));
}

PyObject* safe_target_handle(PyObject*, PyObject* args) {
    PyObject* handle_arg;
    void* handle;
    if (!PyArg_ParseTuple(args, "O", &handle_arg) || !handle_from_python(handle_arg, &handle)) return nullptr;
    // Asked for here as well, so this hook does not depend on objects_setup having run first.
    if (!fn_tethra_capsule_ready()) return nullptr;
    return PyShSafeTargetHandle_New(handle);
}

PyObject* rightmost_super(PyObject*, PyObject* args) {
    PyObject *type_arg, *obj;
    PyTypeObject* type;
    if (!PyArg_ParseTuple(args, "OO", &type_arg, &obj) || !type_of(type_arg, &type)) return nullptr;
    return super_rightmost_of(type, obj);
}

// Replaces the product's table of registered type-name arrays with one made of
// the given name tuples; None puts the original table back.
PyObject* install_type_names(PyObject*, PyObject* args) {
    // Static because the product reads these arrays through raw pointers after the hook has
    // returned. They stay in place until the next install replaces them.
    static std::vector<std::vector<PyObject*>> arrays;
    static std::vector<PyObject**> table;
    PyObject* entries;
    if (!PyArg_ParseTuple(args, "O", &entries)) return nullptr;
    if (g_product_type_names == nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "objects_setup has not run");
        return nullptr;
    }
    if (entries == Py_None) {
        *g_product_type_names = g_original_type_names;
        Py_RETURN_NONE;
    }
    // The new arrays are built apart from the installed ones, so a bad entry returns early with
    // the product still using its current table.
    std::vector<std::vector<PyObject*>> new_arrays;
    Py_ssize_t count = PySequence_Size(entries);
    if (count < 0) return nullptr;
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* names = PySequence_GetItem(entries, i);
        if (names == nullptr) return nullptr;
        std::vector<PyObject*> array;
        Py_ssize_t name_count = PySequence_Size(names);
        // If PySequence_Size failed, name_count is -1 and the loop does not run. That error and
        // one from a failed item are both caught by the PyErr_Occurred test after names is
        // released.
        for (Py_ssize_t n = 0; n < name_count; ++n) {
            PyObject* name = PySequence_GetItem(names, n);
            if (name == nullptr) break;
            // Interning makes equal names share one object, so they can be matched by pointer. It
            // may replace the object, so the pointer is stored only afterwards.
            PyUnicode_InternInPlace(&name);
            array.push_back(name);  // kept for the life of the process
        }
        Py_DECREF(names);
        if (PyErr_Occurred()) return nullptr;
        // The null ends the array, since the product gets a bare pointer with no length. With
        // (("A", "B"), ("C",)) the arrays are A, B, null and C, null, and the table holds two
        // array pointers and a null.
        array.push_back(nullptr);
        new_arrays.push_back(std::move(array));
    }
    arrays = std::move(new_arrays);
    table.clear();
    // The pointers are taken only once arrays has its final contents, because growing or replacing
    // an array later could move its storage.
    for (auto& array : arrays) table.push_back(array.data());
    table.push_back(nullptr);
    *g_product_type_names = table.data();
    Py_RETURN_NONE;
}

// Constructed during static initialisation, when the module is loaded. The flag in each entry must
// match how the function reads its second argument: the METH_VARARGS hooks unpack a tuple, while
// fail_next_new ignores it.
testing_hooks::HookRegistration g_registration{
    {"objects_setup", objects_setup, METH_VARARGS, "Ready the test wrapper types; binds the product's registry."},
    {"seal_wrap", seal_wrap, METH_VARARGS, "fn_conv_clr_sealtp_to_py_sealtp(handle, type)."},
    {"blank", blank, METH_VARARGS, "A test type instance whose constructor has not run."},
    {"own_seal_wrap", own_seal_wrap, METH_VARARGS, "fn_conv_clr_sealtp_to_py_own_sealtp(handle, type)."},
    {"seal_record", seal_record, METH_VARARGS, "(handle, struct flag) of a sealed record."},
    {"seal_detach", seal_detach, METH_VARARGS, "Take the handle out of a sealed record."},
    {"fail_next_new", fail_next_new, METH_NOARGS, "Make the next test-type creation fail."},
    {"derivl_wrap", derivl_wrap, METH_VARARGS, "fn_conv_clr_derivltp_to_py_derivltp(handle, type)."},
    {"wrap_variant", wrap_variant, METH_VARARGS, "twin / twin_extern / icnpt wrap of (kind, value)."},
    {"free_twin_origin", free_twin_origin, METH_VARARGS, "PyShWrp_FreeTwinOriginObj((kind, value))."},
    {"free_handle", free_handle, METH_VARARGS, "PyShWrp_FreeGcHandlePtr(handle)."},
    {"extract", extract, METH_VARARGS, "Handle extraction: ref, gen_not_null, gen or attr."},
    {"markers", markers, METH_VARARGS, "(reference marker, instance marker kind or None)."},
    {"set_marker", set_marker, METH_VARARGS, "Set a type marker: obj, stc or fnlt."},
    {"register_sealed", register_sealed, METH_VARARGS, "fn_register_sealed_wrapper_type (this module's copy)."},
    {"classify", classify, METH_VARARGS, "fn_conv_py_variant_to_clr_variant: (kind, value)."},
    {"object_tests", object_tests, METH_VARARGS, "(PyShlObject_HasLength, PyShlObject_HasIter)."},
    {"repr_with_pending", repr_with_pending, METH_VARARGS, "The string slot run with an exception pending."},
    {"safe_target_handle", safe_target_handle, METH_VARARGS, "PyShSafeTargetHandle_New(handle)."},
    {"rightmost_super", rightmost_super, METH_VARARGS, "super_rightmost_of(type, obj)."},
    {"install_type_names", install_type_names, METH_VARARGS, "Swap the product's registered type-name table."},
};

}  // namespace
