"""C++ of the generic wrappers: one unit per element tag holding its binding tables
and the instances of src/generic/ it has, and the header every unit sees. A unit
holds names, tables and instantiations only; the behaviour is in src/generic/."""
import os

import emit_generic_lists
import names

HEADER = "// Generated from api/generic_elements.txt. Do not edit."


TABLE_PATH = os.path.join("wrappers", "_generic", "generic_callback_table.cpp")


def unit_path(e):
    return names.generic_unit(e.tag, e.element)


def declarations_path():
    return os.path.join("generated", "generic_declarations.h")


def form_type(e):
    """The C++ policy type of a tag's element form."""
    scalar = {"int16": "gn::Int16Form", "int32": "gn::Int32Form", "uint16": "gn::UInt16Form",
              "uint32": "gn::UInt32Form", "double": "gn::DoubleForm", "bool": "gn::BoolForm",
              "string": "gn::StringForm", "bytes": "gn::BytesForm", "object": "gn::ObjectForm",
              "datetime": "gn::DateTimeForm"}
    if e.form in scalar:
        return scalar[e.form]
    to_py = e.to_python if e.uses_to_python() else "nullptr"
    to_clr = e.from_python if e.uses_from_python() else "nullptr"
    template = {"reference": "gn::ReferenceForm", "value": "gn::VariantHandleForm",
                "interface": "gn::VariantHandleForm", "int32array": "gn::VariantHandleForm",
                "tagged": "gn::TaggedForm", "enum": "gn::EnumForm"}[e.form]
    return "%s<%s, %s>" % (template, to_py, to_clr)


# element form -> (value handed to the managed side, value returned by it) of an optional value
OPTIONAL_FIELDS = {"int32": ("int32_t", "int32_t"), "bool": ("uint8_t", "uint8_t"), "enum": ("int32_t", "int32_t"),
                   "datetime": ("int64_t", "PyObject*"), "value": ("VariantArg*", "void*")}


def optional_records(out, e):
    to_clr, to_py = OPTIONAL_FIELDS[e.form]
    size = 8 if to_clr in ("int32_t", "uint8_t") else 16
    for name, field in ((names.nullable_arg(e.tag), to_clr), (names.nullable_result(e.tag), to_py)):
        out.append("struct %s {" % name)
        out.append("    int32_t has_value;")
        out.append("    %s value;" % field)
        out.append("};")
        out.append("static_assert(sizeof(%s) == %d && offsetof(%s, value) == %d);" % (name, size, name, size // 2))
    if e.optional_built():
        out.append("int %s(PyObject* obj, PyNullableGenArg* out);" % names.nullable_to_clr(e.tag))
        out.append("PyObject* %s(%s value);" % (names.nullable_to_py(e.tag), names.nullable_result(e.tag)))


def declarations(catalogue):
    out = [HEADER, "#pragma once", "", "#include <cstddef>", "#include <cstdint>", "#include <string>", "",
           '#include "generic/optional_values.h"', '#include "runtime/py_compat.h"', '#include "runtime/values/records.h"',
           ""]
    for e in catalogue.elements:
        lines = []
        if e.members("Iter"):
            lines.append("bool %s(std::string& message);" % names.generic("bltp", e.tag, "iter_is_not_valid"))
        if e.members("Iterable"):
            lines.append("bool %s(std::string& message);" % names.generic("bltp", e.tag, "iterable_is_not_valid"))
        if e.has("iter") and e.to_python_ready():
            lines.append("extern PyTypeObject %s;" % names.generic_type("Iter", e.tag))
            lines.append("bool %s();" % names.generic("uafn", e.tag, "iter_invalidate"))
            lines.append('extern "C" PyObject* %s(PyObject* self);' % names.generic("bltp", e.tag, "iterable_tp_iter"))
        if e.has("iterable-in"):
            lines.append("int %s(PyObject* obj, VariantArg* out);" % names.generic_to_clr("iterable", e.tag))
        if e.has("array-arg"):
            lines.append("int %s(PyObject* obj, VariantArg* out);" % names.generic_to_clr("array", e.tag))
        if e.has("list-arg"):
            lines.append("int %s(PyObject* obj, VariantArg* out);" % names.generic_to_clr("list", e.tag))
        if e.has("opt"):
            optional_records(lines, e)
        lines.extend(emit_generic_lists.declarations(e))
        if lines:
            out.append("// %s %s" % (e.tag, e.element))
            out.extend(lines)
            out.append("")
    return "\n".join(out)


def table(out, e, kind, shim, members):
    handle_test = "true" if kind in ("Array", "List") else "false"
    name = names.generic_table(kind, e.tag)
    out.append("struct %s : gn::GenericTable<%s, gn_%s::Form, %s> {" % (name, name, e.tag, handle_test))
    out.append('    static constexpr const char* kShim = "%s";' % shim)
    out.append("    static constexpr const char* kMembers[] = {%s};" % ", ".join('"%s"' % m for m in members))
    out.append("};")
    out.append("")


def enumerator(out, e):
    t = e.tag
    tyds = names.generic_type("Iter", t)
    state = names.generic("uafn", t, "iter_get_aggregate_host_state")
    invalidate = names.generic("uafn", t, "iter_invalidate")
    tp_new = names.generic("tpsb", t, "iter_tp_new")
    tymd = names.generic("tymd", t, "IterWrapper")
    out += [
        "namespace gn_%s {" % t,
        "",
        "struct IterBinding {",
        "    using Form = gn_%s::Form;" % t,
        "    using Table = %s;" % names.generic_table("Iter", t),
        "    static PyTypeObject* type() { return &%s; }" % tyds,
        "    static bool invalidate() { return %s(); }" % invalidate,
        "};",
        "using Iter = gn::Enumerator<IterBinding>;",
        "",
        "}  // namespace gn_%s" % t,
        "",
        "// The validity record: the enumerator table, then the disposable wrapper's table.",
        "static const PyHostState& %s() {" % state,
        "    static const host_state_query_t referenced[] = {%s, nullptr};" % names.fixed("bltp", "idisposable_is_not_valid"),
        "    static const PyHostState host_state = PyHostState_compute(%s, referenced);"
        % names.generic("bltp", t, "iter_is_not_valid"),
        "    return host_state;",
        "}",
        "",
        "bool %s() { return PyHostState_raise(%s()); }" % (invalidate, state),
        "",
        "static PyObject* %s(PyTypeObject* type, PyObject* args, PyObject* kwargs) {" % tp_new,
        "    return typemeth::tp_new<gn_%s::Iter>(type, args, kwargs);" % t,
        "}",
        "",
        "static auto %s = method_table(" % tymd,
        "    type_helper_methods<typemeth::InterfaceHelpers<gn_%s::Iter>>()," % t,
        "    methods({",
        '        {"__enter__", %s, METH_NOARGS, nullptr},' % names.fixed("bltp", "idisposable_enter"),
        '        {"__exit__", %s, METH_VARARGS, nullptr},' % names.fixed("bltp", "idisposable_exit"),
        "    }));",
        "",
        "PyTypeObject %s = gn::make_iter_type(" % tyds,
        '    "%s.%s", %s, gn_%s::Iter::tp_iter,' % (names.GENERIC_MODULE, names.generic_python_name("Iter", t), tp_new, t),
        "    gn_%s::Iter::tp_iternext, %s.data());" % (t, tymd),
        "",
        'extern "C" PyObject* %s(PyObject* self) {' % names.generic("bltp", t, "iterable_tp_iter"),
        "    return gn::iterable_tp_iter<%s, &%s>(self);" % (names.generic_table("Iterable", t), tyds),
        "}",
        "",
    ]


SHAPE_CALLBACKS = {"pylist": "gn::ListCallbacks", "pyseq": "gn::SequenceCallbacks", "pyiter": "gn::IteratorCallbacks"}

# callback -> (parameters, arguments), with {F} the form
CALLBACK_SIGNATURES = {
    "get_item/pylist": ("PyObject* list, int32_t index, {F}::Arg* out", "list, index, out"),
    "get_item/pyseq": ("PyObject* sequence, int32_t index, PyObject** item, {F}::Arg* out", "sequence, index, item, out"),
    "iter_next/pyiter": ("PyObject* iterator, PyObject** item, {F}::Arg* out", "iterator, item, out"),
    "set_item": ("PyObject* list, int32_t index, {F}::Out value", "list, index, value"),
    "insert": ("PyObject* list, int32_t index, {F}::Out value", "list, index, value"),
    "add": ("PyObject* list, {F}::Out value", "list, value"),
    "remove": ("PyObject* list, {F}::Out value", "list, value"),
    "contains/pylist": ("PyObject* list, {F}::Out value", "list, value"),
    "index_of/pylist": ("PyObject* list, {F}::Out value", "list, value"),
    "contains/pyseq": ("PyObject* sequence, {F}::Out value", "sequence, value"),
    "index_of/pyseq": ("PyObject* sequence, {F}::Out value", "sequence, value"),
}


def callback_shapes(e, catalogue_order):
    return [shape for shape, tag in catalogue_order if tag == e.tag]


def callbacks(out, e, shapes):
    form = "gn_%s::Form" % e.tag
    out.append('extern "C" {')
    out.append("")
    for shape in shapes:
        made = []
        for callback in e.callbacks(shape):
            key = callback + "/" + shape if callback + "/" + shape in CALLBACK_SIGNATURES else callback
            params, args = CALLBACK_SIGNATURES[key]
            name = names.typed_callback(shape, e.tag, callback)
            made.append(name)
            out.append("ORBYTE_CALLBACK int %s(%s) {" % (name, params.format(F=form)))
            out.append("    return %s<%s>::%s(%s);" % (SHAPE_CALLBACKS[shape], form, callback, args))
            out.append("}")
            out.append("")
        out.append("}  // extern \"C\"")
        out.append("")
        out.append("callback_t %s[%d] = {" % (names.typed_callback_table(shape, e.tag), len(made)))
        for name in made:
            out.append("    reinterpret_cast<callback_t>(&%s)," % name)
        out.append("};")
        out.append("")
        out.append('extern "C" {')
        out.append("")
    out.pop()
    out.pop()


def callback_table(catalogue):
    out = [HEADER, '#include "runtime/callbacks/callback_tables.h"', '#include "runtime/names/interned_names.h"', ""]
    for shape, tag in catalogue.callback_order:
        if catalogue.by_tag[tag].callbacks_built():
            out.append("extern callback_t %s[];" % names.typed_callback_table(shape, tag))
    out += ["", 'extern "C" {', "",
            "// The typed callback tables, in the order the managed side reads them. A table",
            "// of an element type not described yet is null until that type arrives.",
            "ORBYTE_EXPORT_DATA callback_t* m_all_genconcptp_pytocsfx[%d] = {" % len(catalogue.callback_order)]
    for index, (shape, tag) in enumerate(catalogue.callback_order):
        e = catalogue.by_tag[tag]
        if e.callbacks_built():
            out.append("    %s,  // %d" % (names.typed_callback_table(shape, tag), index))
        else:
            out.append("    nullptr,  // %d: %s of %s" % (index, shape, e.element))
    out += ["};", "", '}  // extern "C"', ""]
    return "\n".join(out)


def argument_converter(out, e, kind, table_kind, call):
    """A converter whose validity record holds its own table alone."""
    t = e.tag
    state = names.generic("uafn", t, kind, "get_aggregate_host_state")
    out += [
        "static const PyHostState& %s() {" % state,
        "    static const PyHostState host_state = PyHostState_compute(",
        "        [](std::string& message) { return gn::is_not_valid<%s>(message); }, nullptr);"
        % names.generic_table(table_kind, t),
        "    return host_state;",
        "}",
        "",
        "int %s(PyObject* obj, VariantArg* out) {" % names.generic_to_clr(kind, t),
        "    return %s;" % (call % (names.generic_table(table_kind, t), state)),
        "}",
        "",
    ]


def optional_converters(out, e):
    t = e.tag
    if e.form == "int32":
        to_clr, to_py = "gn::optional_to_clr<int32_t, fn_conv_py_long_to_clr_int32>", "PyLong_FromLong(value.value)"
    elif e.form == "bool":
        to_clr, to_py = "gn::optional_to_clr<bool, fn_conv_py_bool_to_clr_bool>", "PyBool_FromLong(value.value != 0)"
    elif e.form == "enum":
        to_clr, to_py = "gn::optional_to_clr<int32_t, %s>" % e.from_python, "%s(value.value)" % e.to_python
    elif e.form == "datetime":
        to_clr = "gn::optional_to_clr<int64_t, fn_conv_py_datetime_to_clr_datetime>"
        to_py = None
    else:  # value types: the caller's slot is a VariantArg
        to_clr, to_py = "gn::optional_to_clr<VariantArg, %s>" % e.from_python, "%s(value.value)" % e.to_python
    out.append("int %s(PyObject* obj, PyNullableGenArg* out) {" % names.nullable_to_clr(t))
    out.append("    return %s(obj, out);" % to_clr)
    out.append("}")
    out.append("")
    out.append("PyObject* %s(%s value) {" % (names.nullable_to_py(t), names.nullable_result(t)))
    if to_py is None:
        out.append("    return gn::optional_ready_object(value.has_value, value.value);")
    else:
        out.append("    if (value.has_value == 0) Py_RETURN_NONE;")
        out.append("    return %s;" % to_py)
    out.append("}")
    out.append("")


def unit(e, catalogue_order=()):
    out = [HEADER, "// %s: %s (%s)" % (e.tag, e.element, e.form), '#include "generic/generic_unit.h"', "",
           "namespace gn_%s {" % e.tag, "using Form = %s;" % form_type(e), "}  // namespace gn_%s" % e.tag, ""]
    for kind, shim, members in e.tables():
        table(out, e, kind, shim, members)
    if e.members("Iter"):
        out.append("bool %s(std::string& message) {" % names.generic("bltp", e.tag, "iter_is_not_valid"))
        out.append("    return gn::is_not_valid<%s>(message);" % names.generic_table("Iter", e.tag))
        out.append("}")
        out.append("")
    if e.members("Iterable"):
        out.append("bool %s(std::string& message) {" % names.generic("bltp", e.tag, "iterable_is_not_valid"))
        out.append("    return gn::is_not_valid<%s>(message);" % names.generic_table("Iterable", e.tag))
        out.append("}")
        out.append("")
    if e.has("iter") and e.to_python_ready():
        enumerator(out, e)
    if e.has("iterable-in"):
        argument_converter(out, e, "iterable", "Iterable", "gn::iterable_to_clr<%s, %s>(obj, out)")
    if e.has("array-arg"):
        argument_converter(out, e, "array", "Array",
                           'gn::argument_only_to_clr<%s, %s>(obj, out, "Array")')
    if e.has("list-arg"):
        argument_converter(out, e, "list", "List", 'gn::argument_only_to_clr<%s, %s>(obj, out, "List")')
    if e.optional_built():
        optional_converters(out, e)
    if e.callbacks_built():
        callbacks(out, e, callback_shapes(e, catalogue_order))
    emit_generic_lists.unit(out, e)
    return "\n".join(out) + "\n"


def outputs(catalogue):
    return [declarations_path(), TABLE_PATH] + [unit_path(e) for e in catalogue.elements]


def emit(catalogue):
    """{relative path: text}"""
    files = {declarations_path(): declarations(catalogue), TABLE_PATH: callback_table(catalogue)}
    for e in catalogue.elements:
        files[unit_path(e)] = unit(e, catalogue.callback_order)
    return files
