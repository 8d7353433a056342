/*
 * Fills static type objects from their settings and, once PyType_Ready has given such a type its
 * `tp_dict`, writes static-field descriptors straight into that dictionary.
 */
#include "type_objects.h"

#include <cstring>

#include "runtime/types/descriptors.h"
#include "runtime/errors/errors.h"
#include "runtime/objects/wrapper_base.h"

namespace wrapper_template {

PyTypeObject make_static_type(const StaticTypeSettings& settings) {
    // The remaining members start zeroed, so slots not set below stay null for PyType_Ready to
    // inherit; it also fills in the metatype left null here.
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = settings.name;
    type.tp_basicsize = sizeof(PySealTpObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_base = settings.base;
    if (settings.value_type) {
        type.tp_dealloc = wrapClrStruct_tp_dealloc;
        type.tp_repr = wrapClrStruct_tp_str;
        type.tp_hash = wrapClrStruct_tp_hash;
        type.tp_richcompare = wrapClrStruct_tp_richcompare;
    } else {
        type.tp_dealloc = wrapClrObject_tp_dealloc;
        type.tp_repr = wrapClrObject_tp_str;
        type.tp_hash = wrapClrObject_tp_hash;
        type.tp_richcompare = wrapClrObject_tp_richcompare;
    }
    type.tp_new = settings.tp_new;
    type.tp_init = settings.tp_init;
    type.tp_methods = settings.methods;
    type.tp_getset = settings.properties;
    type.tp_iter = settings.iter;
    type.tp_as_sequence = settings.sequence;
    return type;
}

int install_static_fields(PyTypeObject* type, PyGetSetDef* fields) {
    // A null name ends the array, so an array holding just that entry adds nothing.
    for (PyGetSetDef* field = fields; field->name != nullptr; ++field) {
        PyObject* descriptor = PyShDescr_NewStaticField(type, field);
        if (descriptor == nullptr || PyDict_SetItemString(type->tp_dict, field->name, descriptor) < 0) {
            // named as the enumeration creator names its type: by the short class name
            const char* dot = std::strrchr(type->tp_name, '.');
            PyShlErr_TypeInitializationInternalError(-1020, dot != nullptr ? dot + 1 : type->tp_name, field->name);
            Py_XDECREF(descriptor);
            return -1;
        }
        // The dictionary took its own reference, so the one from creation is dropped.
        Py_DECREF(descriptor);
    }
    // Direct dictionary writes bypass the type's attribute cache, so lookups cached earlier must
    // be invalidated.
    PyType_Modified(type);
    return 0;
}

}  // namespace wrapper_template
