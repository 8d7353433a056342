/* zorvik.vestrel: Python types standing for managed System.Type, System.Object
 * and System.Enum values, plus the version attributes that zorvik.orbyte
 * checks when it imports this module.
 *
 * zorvik.orbyte makes instances itself: it calls tp_new(type, NULL, NULL) and
 * stores a managed handle into the record, which from then on belongs to the
 * instance. The record therefore has the sealed wrapper layout orbyte uses for
 * its own wrappers: object header, handle, struct flag.
 *
 * Test switches, read once when the module is imported:
 *   ORBYTE_STANDIN_VESTREL_LAYOUT=other       the records hold the header and the handle
 *                                             only, under the type names ManagedType,
 *                                             ManagedObject and ManagedEnum, and the
 *                                             version type is named VersionRecord, with
 *                                             a field of its own after the shared ones
 *   ORBYTE_STANDIN_VESTREL_VERSION=a.b.c.d    replaces VERSION (25.7.0.0)
 *   ORBYTE_STANDIN_VESTREL_THRESHOLD=a.b.c.d  replaces _BACKWARD_COMPATIBILITY_THRESHOLD (22.6.0.0)
 *   ORBYTE_STANDIN_VESTREL_OMIT=NAME[,NAME]   leaves out VERSION and/or
 *                                             _BACKWARD_COMPATIBILITY_THRESHOLD
 */
#define COMPANION_MODULE_NAME "zorvik.vestrel"
#define COMPANION_ENV_PREFIX "ORBYTE_STANDIN_VESTREL_"
#include "companion_common.h"

typedef struct {
    PyObject_HEAD
    void* handle;        /* managed handle, owned; null until orbyte stores one */
    int32_t struct_flag; /* always 0 here: these values cross as references */
} ManagedValueObject;

static PyObject* managed_value_new(PyTypeObject* type, PyObject* args, PyObject* kwds) {
    ManagedValueObject* self;
    int excess = (args != NULL && PyTuple_GET_SIZE(args) != 0) ||
                 (kwds != NULL && PyDict_Size(kwds) != 0);
    /* A Python subclass may define __init__ with arguments of its own; only
     * the bare type refuses them (object.__init__ would accept them silently
     * because tp_new is overridden). */
    if (excess && type->tp_init == PyBaseObject_Type.tp_init) {
        const char* dot = strrchr(type->tp_name, '.');
        PyErr_Format(PyExc_TypeError, "%s() takes no arguments",
                     dot != NULL ? dot + 1 : type->tp_name);
        return NULL;
    }
    /* zero-filled: no handle, and a struct flag of 0 where the record has one */
    self = (ManagedValueObject*)type->tp_alloc(type, 0);
    if (self == NULL) return NULL;
    return (PyObject*)self;
}

static void managed_value_dealloc(PyObject* op) {
    ManagedValueObject* self = (ManagedValueObject*)op;
    void* handle = self->handle;
    self->handle = NULL;
    companion_release_handle(handle, Py_TYPE(op));
    Py_TYPE(op)->tp_free(op);
}

#define MANAGED_VALUE_TYPE(var, name, doc)                                   \
    static PyTypeObject var = {                                              \
        PyVarObject_HEAD_INIT(NULL, 0)                                       \
        .tp_name = "zorvik.vestrel." name,                                   \
        .tp_basicsize = sizeof(ManagedValueObject),                          \
        .tp_dealloc = managed_value_dealloc,                                 \
    };                                                                       \
    static const char var##_doc[] = doc;

MANAGED_VALUE_TYPE(Type_Type, "Type", "A managed System.Type value.")
MANAGED_VALUE_TYPE(Object_Type, "Object", "A managed System.Object value.")
MANAGED_VALUE_TYPE(Enum_Type, "Enum", "A boxed managed System.Enum value.")

/* zorvik.orbyte finds the handle of any object whose class maps
 * _zrvsc2p_handle to Ellipsis in the record, and takes a type whose own
 * dictionary maps _zorvik_clr_host to None as holding a reference-type
 * handle; with both markers these objects can be handed back wherever the
 * managed side expects a System.Object (casts, equality, arguments). */
static int managed_value_type_ready(PyTypeObject* type, const char* doc, const char* other_name) {
    PyObject* dict;
    /* a failed import runs PyInit again; the types are set up once */
    if (type->tp_flags & Py_TPFLAGS_READY) return 0;
    if (companion_other_layout()) {
        type->tp_name = other_name;
        type->tp_basicsize = offsetof(ManagedValueObject, struct_flag);
    }
    type->tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    type->tp_new = managed_value_new;
    type->tp_doc = doc;
    if (PyType_Ready(type) < 0) return -1;
    dict = type->tp_dict;
    if (PyDict_SetItemString(dict, "_zorvik_clr_host", Py_None) < 0) return -1;
    if (PyDict_SetItemString(dict, "_zrvsc2p_handle", Py_Ellipsis) < 0) return -1;
    PyType_Modified(type);
    return 0;
}

static struct PyModuleDef vestrel_module = {
    PyModuleDef_HEAD_INIT,
    .m_name = "zorvik.vestrel",
    .m_doc = "Python types standing for managed Type, Object and Enum values.",
    .m_size = -1,
};

PyMODINIT_FUNC PyInit_vestrel(void) {
    static const int32_t version[4] = {25, 7, 0, 0};
    static const int32_t threshold[4] = {22, 6, 0, 0};
    static const char* const omittable[] = {"VERSION", "_BACKWARD_COMPATIBILITY_THRESHOLD", NULL};
    unsigned omit;
    PyObject* module;

    if (companion_omit_from_env(omittable, &omit) < 0) return NULL;
    if (companion_version_type_ready() < 0) return NULL;
    if (managed_value_type_ready(&Type_Type, Type_Type_doc, "zorvik.vestrel.ManagedType") < 0) return NULL;
    if (managed_value_type_ready(&Object_Type, Object_Type_doc, "zorvik.vestrel.ManagedObject") < 0) return NULL;
    if (managed_value_type_ready(&Enum_Type, Enum_Type_doc, "zorvik.vestrel.ManagedEnum") < 0) return NULL;

    module = PyModule_Create(&vestrel_module);
    if (module == NULL) return NULL;
    if (companion_add_versions(module, version, threshold, (omit & 1u) != 0, (omit & 2u) != 0) <
            0 ||
        companion_add_type(module, &Type_Type, "Type") < 0 || companion_add_type(module, &Object_Type, "Object") < 0 ||
        companion_add_type(module, &Enum_Type, "Enum") < 0) {
        Py_DECREF(module);
        return NULL;
    }
    return module;
}
