// The ordered creation of every wrapper type: one table of rows, each following
// one of a few templates, run at the end of the module start.
#pragma once

#include "runtime/py_compat.h"

// `Submodule`, generated from the module lines of api/: the package's modules in creation order.
#include "generated/submodules.h"

enum class TypeRowKind : unsigned char {
    static_class,      // reference-type wrapper, added to its submodule
    static_structure,  // value-type wrapper
    static_generic,    // generic wrapper, added to `_generic`
    static_plain,      // readied and added, without markers
    nested_static,     // readied and marked, then inserted into its containing type
    enumeration,       // made by its creator
    interface_spec,    // heap type made from its specification
};

struct TypeRow {
    TypeRowKind kind;
    Submodule submodule;
    const char* name;              // the attribute name (short name)
    PyTypeObject* type;            // static kinds
    PyTypeObject* container;       // nested_static: the containing type
    int (*install_statics)();      // static-member installer, or null
    PyObject* (*create_enum)();    // enumeration: new type, or null
    PyType_Spec* spec;             // interface_spec
    PyObject** slot;               // enumeration, interface_spec: owns the type made
    const char* full_name;         // enumeration: the full Python name
};

// Runs `count` rows against the package's modules: 0, or -1 with ImportError set.
int run_type_rows(const TypeRow* rows, size_t count, PyObject* const* modules);
