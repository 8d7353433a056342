/* zorvik.tethra: cast results and safe target handles, reached by
 * zorvik.orbyte through the capsule "zorvik.tethra._C_APIF", plus the version
 * attributes orbyte checks when it imports this module.
 *
 * Capsule pointer: an array of four function pointers
 *   [0] PyObject* PyShCastOpResult_New(int status, PyObject* object)
 *         new cast result; `object` is borrowed (the result takes its own
 *         reference), NULL meaning "no object"
 *   [1] NULL (unused)
 *   [2] PyObject* PyShSafeTargetHandle_New(void* handle)
 *         new safe target handle; it owns `handle` (which may be null) from
 *         the moment it exists. On failure (NULL returned) the handle still
 *         belongs to the caller.
 *   [3] int PyShSafeTargetHandle_IsType(PyObject* object)
 *         1 when `object` is a safe target handle, else 0
 *
 * Record of a safe target handle, read by orbyte: object header, then the
 * handle (void*).
 *
 * Test switches, read once when the module is imported:
 *   ORBYTE_STANDIN_TETHRA_VERSION=a.b.c.d    replaces VERSION (25.7.0.0)
 *   ORBYTE_STANDIN_TETHRA_THRESHOLD=a.b.c.d  replaces _BACKWARD_COMPATIBILITY_THRESHOLD (22.6.0.0)
 *   ORBYTE_STANDIN_TETHRA_OMIT=NAME[,NAME]   leaves out VERSION,
 *                                            _BACKWARD_COMPATIBILITY_THRESHOLD and/or _C_APIF
 *   ORBYTE_STANDIN_TETHRA_LAYOUT=other       names the version type VersionRecord, with a
 *                                            field of its own after the shared ones
 */
#define COMPANION_MODULE_NAME "zorvik.tethra"
#define COMPANION_ENV_PREFIX "ORBYTE_STANDIN_TETHRA_"
#include "companion_common.h"

#define TETHRA_CAPSULE_NAME "zorvik.tethra._C_APIF"

/* ---- cast result --------------------------------------------------------- */

/* What _cast_to, _cast_as and _cast_from return. Python reads it through:
 *   status  int, the managed cast status (0: no cast; any other value is the
 *           managed side's and passed through unchanged)
 *   value   the converted object, or None when there is none
 * It also unpacks as the pair (status, value). */
typedef struct {
    PyObject_HEAD
    int32_t status;
    PyObject* value; /* owned, or NULL for "no object" */
} CastOpResultObject;

static PyTypeObject CastOpResult_Type;

static PyObject* PyShCastOpResult_New(int status, PyObject* object) {
    CastOpResultObject* self = PyObject_GC_New(CastOpResultObject, &CastOpResult_Type);
    if (self == NULL) return NULL;
    self->status = (int32_t)status;
    Py_XINCREF(object);
    self->value = object;
    PyObject_GC_Track((PyObject*)self);
    return (PyObject*)self;
}

/* The converted object can be anything, including something that refers back
 * to this result, hence the garbage-collector support. */
static int cast_op_result_traverse(PyObject* op, visitproc visit, void* arg) {
    Py_VISIT(((CastOpResultObject*)op)->value);
    return 0;
}

static int cast_op_result_clear(PyObject* op) {
    Py_CLEAR(((CastOpResultObject*)op)->value);
    return 0;
}

static void cast_op_result_dealloc(PyObject* op) {
    PyObject_GC_UnTrack(op);
    cast_op_result_clear(op);
    Py_TYPE(op)->tp_free(op);
}

static PyObject* cast_op_result_value_of(CastOpResultObject* self) {
    PyObject* value = self->value != NULL ? self->value : Py_None;
    Py_INCREF(value);
    return value;
}

static PyObject* cast_op_result_get_status(PyObject* op, void* closure) {
    (void)closure;
    return PyLong_FromLong(((CastOpResultObject*)op)->status);
}

static PyObject* cast_op_result_get_value(PyObject* op, void* closure) {
    (void)closure;
    return cast_op_result_value_of((CastOpResultObject*)op);
}

static PyObject* cast_op_result_repr(PyObject* op) {
    CastOpResultObject* self = (CastOpResultObject*)op;
    PyObject* value = cast_op_result_value_of(self);
    PyObject* text;
    /* a self-referencing value would otherwise recurse without end */
    int rc = Py_ReprEnter(op);
    if (rc != 0) {
        Py_DECREF(value);
        return rc > 0 ? PyUnicode_FromFormat("%s(...)", Py_TYPE(op)->tp_name) : NULL;
    }
    text = PyUnicode_FromFormat("%s(status=%d, value=%R)", Py_TYPE(op)->tp_name,
                                (int)self->status, value);
    Py_ReprLeave(op);
    Py_DECREF(value);
    return text;
}

static Py_ssize_t cast_op_result_length(PyObject* op) {
    (void)op;
    return 2;
}

static PyObject* cast_op_result_item(PyObject* op, Py_ssize_t i) {
    CastOpResultObject* self = (CastOpResultObject*)op;
    if (i == 0) return PyLong_FromLong(self->status);
    if (i == 1) return cast_op_result_value_of(self);
    PyErr_SetString(PyExc_IndexError, "cast result index out of range");
    return NULL;
}

static PyGetSetDef cast_op_result_getset[] = {
    {"status", cast_op_result_get_status, NULL, "managed cast status; 0 means no cast", NULL},
    {"value", cast_op_result_get_value, NULL, "the converted object, or None", NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PySequenceMethods cast_op_result_as_sequence;

static PyTypeObject CastOpResult_Type = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "zorvik.tethra.CastOpResult",
    .tp_basicsize = sizeof(CastOpResultObject),
};

/* ---- safe target handle ---------------------------------------------------- */

typedef struct {
    PyObject_HEAD
    void* handle; /* managed handle, owned; orbyte reads it as a borrowed value */
} SafeTargetHandleObject;

static PyTypeObject SafeTargetHandle_Type;

static PyObject* PyShSafeTargetHandle_New(void* handle) {
    SafeTargetHandleObject* self = PyObject_New(SafeTargetHandleObject, &SafeTargetHandle_Type);
    if (self == NULL) return NULL;
    self->handle = handle;
    return (PyObject*)self;
}

static int PyShSafeTargetHandle_IsType(PyObject* object) {
    return object != NULL && Py_TYPE(object) == &SafeTargetHandle_Type;
}

static void safe_target_handle_dealloc(PyObject* op) {
    SafeTargetHandleObject* self = (SafeTargetHandleObject*)op;
    void* handle = self->handle;
    self->handle = NULL;
    companion_release_handle(handle, Py_TYPE(op));
    Py_TYPE(op)->tp_free(op);
}

static PyObject* safe_target_handle_repr(PyObject* op) {
    return PyUnicode_FromFormat("<%s handle=%p>", Py_TYPE(op)->tp_name,
                                ((SafeTargetHandleObject*)op)->handle);
}

static PyTypeObject SafeTargetHandle_Type = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "zorvik.tethra.SafeTargetHandle",
    .tp_basicsize = sizeof(SafeTargetHandleObject),
};

/* ---- module ---------------------------------------------------------------- */

/* Slot types are fixed by the capsule's contract; the array outlives every
 * user of the capsule because the module's types are never torn down. */
static void* tethra_c_api[4];

static int tethra_types_ready(void) {
    /* a failed import runs PyInit again; each type is set up once */
    if (!(CastOpResult_Type.tp_flags & Py_TPFLAGS_READY)) {
        cast_op_result_as_sequence.sq_length = cast_op_result_length;
        cast_op_result_as_sequence.sq_item = cast_op_result_item;

        CastOpResult_Type.tp_dealloc = cast_op_result_dealloc;
        CastOpResult_Type.tp_repr = cast_op_result_repr;
        CastOpResult_Type.tp_as_sequence = &cast_op_result_as_sequence;
        CastOpResult_Type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
        CastOpResult_Type.tp_doc = "Result of a managed cast: status and converted value.";
        CastOpResult_Type.tp_traverse = cast_op_result_traverse;
        CastOpResult_Type.tp_clear = cast_op_result_clear;
        CastOpResult_Type.tp_getset = cast_op_result_getset;
        if (PyType_Ready(&CastOpResult_Type) < 0) return -1;
    }
    if (!(SafeTargetHandle_Type.tp_flags & Py_TPFLAGS_READY)) {
        SafeTargetHandle_Type.tp_dealloc = safe_target_handle_dealloc;
        SafeTargetHandle_Type.tp_repr = safe_target_handle_repr;
        SafeTargetHandle_Type.tp_flags = Py_TPFLAGS_DEFAULT;
        SafeTargetHandle_Type.tp_doc = "Owner of one managed handle, released when it dies.";
        if (PyType_Ready(&SafeTargetHandle_Type) < 0) return -1;
    }
    return 0;
}

static struct PyModuleDef tethra_module = {
    PyModuleDef_HEAD_INIT,
    .m_name = "zorvik.tethra",
    .m_doc = "Cast results and safe target handles for zorvik.orbyte.",
    .m_size = -1,
};

PyMODINIT_FUNC PyInit_tethra(void) {
    static const int32_t version[4] = {25, 7, 0, 0};
    static const int32_t threshold[4] = {22, 6, 0, 0};
    static const char* const omittable[] = {"VERSION", "_BACKWARD_COMPATIBILITY_THRESHOLD",
                                            "_C_APIF", NULL};
    unsigned omit;
    PyObject* module;

    if (companion_omit_from_env(omittable, &omit) < 0) return NULL;
    if (companion_version_type_ready() < 0) return NULL;
    if (tethra_types_ready() < 0) return NULL;

    tethra_c_api[0] = (void*)PyShCastOpResult_New;
    tethra_c_api[1] = NULL;
    tethra_c_api[2] = (void*)PyShSafeTargetHandle_New;
    tethra_c_api[3] = (void*)PyShSafeTargetHandle_IsType;

    module = PyModule_Create(&tethra_module);
    if (module == NULL) return NULL;
    if (companion_add_versions(module, version, threshold, (omit & 1u) != 0, (omit & 2u) != 0) <
            0 ||
        companion_add_type(module, &CastOpResult_Type, "CastOpResult") < 0 ||
        companion_add_type(module, &SafeTargetHandle_Type, "SafeTargetHandle") < 0) {
        Py_DECREF(module);
        return NULL;
    }
    if ((omit & 4u) == 0) {
        PyObject* capsule = PyCapsule_New(tethra_c_api, TETHRA_CAPSULE_NAME, NULL);
        if (capsule == NULL || PyModule_AddObject(module, "_C_APIF", capsule) < 0) {
            Py_XDECREF(capsule);
            Py_DECREF(module);
            return NULL;
        }
    }
    return module;
}
