/* Code shared by the native companion modules zorvik.vestrel and
 * zorvik.tethra: the version record that zorvik.orbyte reads at import, the
 * test switches that override it, and the release of managed handles through
 * the exchange service.
 *
 * Each module includes this header once, after defining COMPANION_MODULE_NAME
 * (the dotted module name, a string literal) and COMPANION_ENV_PREFIX (the
 * prefix of its environment switches, e.g. "ORBYTE_STANDIN_VESTREL_").
 * Everything here is static: each module carries its own copy and its own
 * cached FreeInstance pointer.
 */
#ifndef ZORVIK_COMPANION_COMMON_H
#define ZORVIK_COMPANION_COMMON_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <structmember.h>

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if !defined(COMPANION_MODULE_NAME) || !defined(COMPANION_ENV_PREFIX)
#error "define COMPANION_MODULE_NAME and COMPANION_ENV_PREFIX before including companion_common.h"
#endif

/* PyMemberDef's T_INT reads a C int; the record holds int32_t. */
typedef char companion_int_is_32_bits[(sizeof(int) == sizeof(int32_t)) ? 1 : -1];

/* ---- error indicator save/restore ------------------------------------- */

/* tp_dealloc may run while an exception is propagating; whatever the release
 * does must not replace or clear it. PyErr_Fetch is deprecated from 3.12. */
typedef struct {
#if PY_VERSION_HEX >= 0x030C0000
    PyObject* exc;
#else
    PyObject* type;
    PyObject* value;
    PyObject* tb;
#endif
} companion_saved_error;

static void companion_error_save(companion_saved_error* saved) {
#if PY_VERSION_HEX >= 0x030C0000
    saved->exc = PyErr_GetRaisedException();
#else
    PyErr_Fetch(&saved->type, &saved->value, &saved->tb);
#endif
}

static void companion_error_restore(companion_saved_error* saved) {
#if PY_VERSION_HEX >= 0x030C0000
    PyErr_SetRaisedException(saved->exc);
#else
    PyErr_Restore(saved->type, saved->value, saved->tb);
#endif
}

/* ---- version record ------------------------------------------------------ */

/* zorvik.orbyte reads this record directly (four int32 then the display text)
 * when it checks a companion's VERSION and _BACKWARD_COMPATIBILITY_THRESHOLD,
 * so the field order is fixed. */
typedef struct {
    PyObject_HEAD
    int32_t major;
    int32_t minor;
    int32_t patch;
    int32_t sub;
    PyObject* view; /* str, owned */
} CompanionVersionObject;

static PyTypeObject CompanionVersion_Type;

static PyObject* companion_version_new(const int32_t parts[4]) {
    CompanionVersionObject* self;
    PyObject* text = PyUnicode_FromFormat("%d.%d.%d.%d", (int)parts[0], (int)parts[1],
                                          (int)parts[2], (int)parts[3]);
    if (text == NULL) return NULL;
    self = PyObject_New(CompanionVersionObject, &CompanionVersion_Type);
    if (self == NULL) {
        Py_DECREF(text);
        return NULL;
    }
    self->major = parts[0];
    self->minor = parts[1];
    self->patch = parts[2];
    self->sub = parts[3];
    self->view = text;
    return (PyObject*)self;
}

static void companion_version_dealloc(PyObject* op) {
    CompanionVersionObject* self = (CompanionVersionObject*)op;
    Py_CLEAR(self->view);
    Py_TYPE(op)->tp_free(op);
}

static PyObject* companion_version_repr(PyObject* op) {
    return PyUnicode_FromFormat("<%s: %U>", Py_TYPE(op)->tp_name,
                                ((CompanionVersionObject*)op)->view);
}

static PyObject* companion_version_str(PyObject* op) {
    PyObject* view = ((CompanionVersionObject*)op)->view;
    Py_INCREF(view);
    return view;
}

/* Same hash as zorvik.orbyte's own version objects: FNV-1a over the four
 * numbers as little-endian 32-bit words. */
static Py_hash_t companion_version_hash(PyObject* op) {
    CompanionVersionObject* self = (CompanionVersionObject*)op;
    const int32_t parts[4] = {self->major, self->minor, self->patch, self->sub};
    uint32_t h = 2166136261u;
    int i, b;
    for (i = 0; i < 4; i++) {
        uint32_t word = (uint32_t)parts[i];
        for (b = 0; b < 4; b++) {
            h ^= (word >> (8 * b)) & 0xFFu;
            h *= 16777619u;
        }
    }
    /* -1 would tell the interpreter that hashing failed */
    return (int32_t)h == -1 ? -2 : (Py_hash_t)(int32_t)h;
}

static int companion_version_cmp(const CompanionVersionObject* a, const CompanionVersionObject* b) {
    const int32_t x[4] = {a->major, a->minor, a->patch, a->sub};
    const int32_t y[4] = {b->major, b->minor, b->patch, b->sub};
    int i;
    for (i = 0; i < 4; i++) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

static PyObject* companion_version_richcompare(PyObject* a, PyObject* b, int op) {
    int c, r;
    if (Py_TYPE(a) != &CompanionVersion_Type || Py_TYPE(b) != &CompanionVersion_Type) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    c = companion_version_cmp((CompanionVersionObject*)a, (CompanionVersionObject*)b);
    switch (op) {
    case Py_LT: r = c < 0; break;
    case Py_LE: r = c <= 0; break;
    case Py_EQ: r = c == 0; break;
    case Py_NE: r = c != 0; break;
    case Py_GT: r = c > 0; break;
    case Py_GE: r = c >= 0; break;
    default: Py_RETURN_NOTIMPLEMENTED;
    }
    return PyBool_FromLong(r);
}

static PyMemberDef companion_version_members[] = {
    {"major", T_INT, offsetof(CompanionVersionObject, major), READONLY, NULL},
    {"minor", T_INT, offsetof(CompanionVersionObject, minor), READONLY, NULL},
    {"patch", T_INT, offsetof(CompanionVersionObject, patch), READONLY, NULL},
    {"sub", T_INT, offsetof(CompanionVersionObject, sub), READONLY, NULL},
    {"view", T_OBJECT, offsetof(CompanionVersionObject, view), READONLY, NULL},
    {NULL, 0, 0, 0, NULL},
};

static PyTypeObject CompanionVersion_Type = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = COMPANION_MODULE_NAME "._ModuleVersionType",
    .tp_basicsize = sizeof(CompanionVersionObject),
};

/* <prefix>LAYOUT=other lays the records zorvik.orbyte reads out as another build
 * of the companion may: under other type names, holding no more than the shared
 * layout needs, or more after it (each module says which). */
static int companion_other_layout(void) {
    char var[128];
    const char* text;
    PyOS_snprintf(var, sizeof var, "%sLAYOUT", COMPANION_ENV_PREFIX);
    text = getenv(var);
    return text != NULL && strcmp(text, "other") == 0;
}

static int companion_version_type_ready(void) {
    /* a failed import runs PyInit again; the type is set up once */
    if (CompanionVersion_Type.tp_flags & Py_TPFLAGS_READY) return 0;
    if (companion_other_layout()) {
        /* the shared fields first, then a field of this build's own */
        CompanionVersion_Type.tp_name = COMPANION_MODULE_NAME ".VersionRecord";
        CompanionVersion_Type.tp_basicsize = sizeof(CompanionVersionObject) + sizeof(int64_t);
    }
    CompanionVersion_Type.tp_dealloc = companion_version_dealloc;
    CompanionVersion_Type.tp_repr = companion_version_repr;
    CompanionVersion_Type.tp_str = companion_version_str;
    CompanionVersion_Type.tp_hash = companion_version_hash;
    CompanionVersion_Type.tp_richcompare = companion_version_richcompare;
    CompanionVersion_Type.tp_members = companion_version_members;
    CompanionVersion_Type.tp_flags = Py_TPFLAGS_DEFAULT;
    CompanionVersion_Type.tp_doc = "Version of a companion module (major.minor.patch.sub).";
    return PyType_Ready(&CompanionVersion_Type);
}

/* ---- test switches ----------------------------------------------------- */

/* A malformed switch fails the import: a test that meant to set a version
 * must not silently run against the default one. */
static int companion_parse_version(const char* var, const char* text, int32_t out[4]) {
    const char* p = text;
    int i;
    for (i = 0; i < 4; i++) {
        char* end;
        long value;
        if (*p < '0' || *p > '9') goto bad;
        errno = 0;
        value = strtol(p, &end, 10);
        if (errno != 0 || value > INT32_MAX) goto bad;
        out[i] = (int32_t)value;
        p = end;
        if (i < 3) {
            if (*p != '.') goto bad;
            p++;
        }
    }
    if (*p != '\0') goto bad;
    return 0;
bad:
    PyErr_Format(PyExc_ValueError,
                 "%s: expected four dot-separated non-negative 32-bit integers such as "
                 "'25.7.0.0', got '%s'",
                 var, text);
    return -1;
}

/* Reads <prefix><suffix>; when set, it replaces the default version. */
static int companion_version_from_env(const char* suffix, const int32_t fallback[4],
                                      int32_t out[4]) {
    char var[128];
    const char* text;
    PyOS_snprintf(var, sizeof var, "%s%s", COMPANION_ENV_PREFIX, suffix);
    text = getenv(var);
    memcpy(out, fallback, 4 * sizeof(int32_t));
    if (text == NULL) return 0;
    return companion_parse_version(var, text, out);
}

/* <prefix>OMIT is a comma-separated list of attribute names chosen among
 * `allowed` (null-terminated). Sets bit i of *mask for allowed[i]. */
static int companion_omit_from_env(const char* const* allowed, unsigned* mask) {
    char var[128];
    const char* text;
    const char* p;
    *mask = 0;
    PyOS_snprintf(var, sizeof var, "%sOMIT", COMPANION_ENV_PREFIX);
    text = getenv(var);
    if (text == NULL) return 0;
    p = text;
    while (*p != '\0') {
        const char* end = strchr(p, ',');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        int i, found = 0;
        for (i = 0; allowed[i] != NULL; i++) {
            if (strlen(allowed[i]) == len && strncmp(allowed[i], p, len) == 0) {
                *mask |= 1u << i;
                found = 1;
                break;
            }
        }
        if (!found && len > 0) {
            PyErr_Format(PyExc_ValueError, "%s: unknown attribute name in '%s'", var, text);
            return -1;
        }
        if (end == NULL) break;
        p = end + 1;
    }
    return 0;
}

/* Adds VERSION and _BACKWARD_COMPATIBILITY_THRESHOLD unless omitted. */
static int companion_add_versions(PyObject* module, const int32_t version[4],
                                  const int32_t threshold[4], int omit_version,
                                  int omit_threshold) {
    int32_t parts[4];
    PyObject* obj;
    if (!omit_version) {
        if (companion_version_from_env("VERSION", version, parts) < 0) return -1;
        obj = companion_version_new(parts);
        if (obj == NULL) return -1;
        if (PyModule_AddObject(module, "VERSION", obj) < 0) {
            Py_DECREF(obj);
            return -1;
        }
    }
    if (!omit_threshold) {
        if (companion_version_from_env("THRESHOLD", threshold, parts) < 0) return -1;
        obj = companion_version_new(parts);
        if (obj == NULL) return -1;
        if (PyModule_AddObject(module, "_BACKWARD_COMPATIBILITY_THRESHOLD", obj) < 0) {
            Py_DECREF(obj);
            return -1;
        }
    }
    return 0;
}

/* ---- managed handle release -------------------------------------------- */

#define COMPANION_INTEROP_ASSEMBLY "WrpInterop.Zorvik.Orbyte"
#define COMPANION_EXCHANGE_TYPE "Zorvik.Tesmar.Interop.ExchangeHost"
#define COMPANION_FREE_MEMBER "FreeInstance"

typedef int (*companion_create_delegate_fn)(const char* assembly, const char* type,
                                            const char* member, void** out);
typedef int (*companion_domain_ready_fn)(void);
typedef void (*companion_free_instance_fn)(void* handle);

/* Bound on the first release and kept: the exchange service lives as long as
 * the runtime. A failed binding is not remembered, so a later release retries
 * once the runtime is up. */
static companion_free_instance_fn companion_free_instance;

/* Releases a managed handle owned by a dying object. Runs inside tp_dealloc,
 * so it never raises: a handle that cannot be released is reported through
 * the unraisable hook (with the owner's type as context, since the owner
 * itself is past repair), and the error indicator is left as it was found. */
static void companion_release_handle(void* handle, PyTypeObject* owner_type) {
    static companion_domain_ready_fn domain_ready;
    companion_saved_error saved;

    if (handle == NULL) return;
    companion_error_save(&saved);

    /* After the runtime has been shut down, or in a process forked after it
     * started, its handles are gone with it and a managed call would crash or
     * hang; there is nothing left to release. */
    if (domain_ready == NULL) {
        *(void**)(&domain_ready) = dlsym(RTLD_DEFAULT, "coreclr_wrap_is_domain_initialized");
    }
    if (domain_ready != NULL && !domain_ready()) goto done;

    if (companion_free_instance == NULL) {
        companion_create_delegate_fn create;
        void* fn = NULL;
        int rc;
        *(void**)(&create) = dlsym(RTLD_DEFAULT, "coreclr_wrap_create_delegate");
        if (create == NULL) {
            PyErr_Format(PyExc_RuntimeError,
                         "%s: managed handle %p leaked: the runtime-wrapper library is not "
                         "loaded, so " COMPANION_EXCHANGE_TYPE "." COMPANION_FREE_MEMBER
                         " cannot be bound",
                         COMPANION_MODULE_NAME, handle);
            PyErr_WriteUnraisable((PyObject*)owner_type);
            goto done;
        }
        rc = create(COMPANION_INTEROP_ASSEMBLY, COMPANION_EXCHANGE_TYPE, COMPANION_FREE_MEMBER,
                    &fn);
        if (rc != 0 || fn == NULL) {
            PyErr_Format(PyExc_RuntimeError,
                         "%s: managed handle %p leaked: binding " COMPANION_EXCHANGE_TYPE
                         "." COMPANION_FREE_MEMBER " failed with code 0x%x",
                         COMPANION_MODULE_NAME, handle, (unsigned)rc);
            PyErr_WriteUnraisable((PyObject*)owner_type);
            goto done;
        }
        *(void**)(&companion_free_instance) = fn;
    }

    companion_free_instance(handle);
    /* a managed exception arrives as a pending Python error */
    if (PyErr_Occurred()) PyErr_WriteUnraisable((PyObject*)owner_type);

done:
    companion_error_restore(&saved);
}

/* Adds a ready static type to the module; PyModule_AddObject keeps the reference only on success. */
static int companion_add_type(PyObject* module, PyTypeObject* type, const char* name) {
    Py_INCREF(type);
    if (PyModule_AddObject(module, name, (PyObject*)type) < 0) {
        Py_DECREF(type);
        return -1;
    }
    return 0;
}

#endif /* ZORVIK_COMPANION_COMMON_H */
