"""C++ of the generic wrappers: one unit per element tag holding its binding tables
and the instances of src/generic/ it has, and the header every unit sees. A unit
holds names, tables and instantiations only; the behaviour is in src/generic/."""
import os

import emit_generic_lists

HEADER = "// Generated from api/generic_elements.txt. Do not edit."


def unit_path(e):
    return os.path.join("wrappers", "_generic", "gn_%s.cpp" % e.tag)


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


def declarations(catalogue):
    out = [HEADER, "#pragma once", "", "#include <string>", "", '#include "runtime/py_compat.h"', ""]
    for e in catalogue.elements:
        lines = []
        if e.members("Iter"):
            lines.append("bool wrpPygn_bltp_%s_iter_is_not_valid(std::string& message);" % e.tag)
        if e.members("Iterable"):
            lines.append("bool wrpPygn_bltp_%s_iterable_is_not_valid(std::string& message);" % e.tag)
        if e.has("iter") and e.to_python_ready():
            lines.append("extern PyTypeObject wrpPygn_tyds_%s_IterWrapper;" % e.tag)
            lines.append("bool wrpPygn_uafn_%s_iter_invalidate();" % e.tag)
            lines.append('extern "C" PyObject* wrpPygn_bltp_%s_iterable_tp_iter(PyObject* self);' % e.tag)
        lines.extend(emit_generic_lists.declarations(e))
        if lines:
            out.append("// %s %s" % (e.tag, e.element))
            out.extend(lines)
            out.append("")
    return "\n".join(out)


def table(out, e, kind, shim, members):
    handle_test = "true" if kind in ("Array", "List") else "false"
    name = "PyHost_gn_%s_%s" % (kind, e.tag)
    out.append("struct %s : gn::GenericTable<%s, gn_%s::Form, %s> {" % (name, name, e.tag, handle_test))
    out.append('    static constexpr const char* kShim = "%s";' % shim)
    out.append("    static constexpr const char* kMembers[] = {%s};" % ", ".join('"%s"' % m for m in members))
    out.append("};")
    out.append("")


def enumerator(out, e):
    t = e.tag
    out += [
        "namespace gn_%s {" % t,
        "",
        "struct IterBinding {",
        "    using Form = gn_%s::Form;" % t,
        "    using Table = PyHost_gn_Iter_%s;" % t,
        "    static PyTypeObject* type() { return &wrpPygn_tyds_%s_IterWrapper; }" % t,
        "    static bool invalidate() { return wrpPygn_uafn_%s_iter_invalidate(); }" % t,
        "};",
        "using Iter = gn::Enumerator<IterBinding>;",
        "",
        "}  // namespace gn_%s" % t,
        "",
        "// The validity record: the enumerator table, then the disposable wrapper's table.",
        "static const PyHostState& wrpPygn_uafn_%s_iter_get_aggregate_host_state() {" % t,
        "    static const host_state_query_t referenced[] = {wrpPye_bltp_idisposable_is_not_valid, nullptr};",
        "    static const PyHostState host_state = PyHostState_compute(wrpPygn_bltp_%s_iter_is_not_valid, referenced);"
        % t,
        "    return host_state;",
        "}",
        "",
        "bool wrpPygn_uafn_%s_iter_invalidate() { return PyHostState_raise(wrpPygn_uafn_%s_iter_get_aggregate_host_state()); }"
        % (t, t),
        "",
        "static PyObject* wrpPygn_tpsb_%s_iter_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {" % t,
        "    return typemeth::tp_new<gn_%s::Iter>(type, args, kwargs);" % t,
        "}",
        "",
        "static PyMethodDef wrpPygn_tymd_%s_IterWrapper[] = {" % t,
        '    {"_type_of", typemeth::type_of<gn_%s::Iter>, METH_STATIC | METH_NOARGS, nullptr},' % t,
        '    {"_cast_to", typemeth::cast_to<gn_%s::Iter>, METH_STATIC | METH_O, nullptr},' % t,
        '    {"_cast_from", typemeth::cast_from<gn_%s::Iter>, METH_O, nullptr},' % t,
        '    {"_reinterpret_obj", typemeth::reinterpret_refused<gn_%s::Iter>, METH_STATIC | METH_O, nullptr},' % t,
        '    {"_cast_as", typemeth::cast_as_variant<gn_%s::Iter>, METH_STATIC | METH_O, nullptr},' % t,
        '    {"_is_assignable", typemeth::is_assignable_variant<gn_%s::Iter>, METH_STATIC | METH_O, nullptr},' % t,
        '    {"get_type", wrapClrObject_get_type, METH_NOARGS, nullptr},',
        '    {"_zrvsc2p_asserttp", wrapPySealTp_zrvsc2p_asserttp, METH_CLASS | METH_NOARGS, nullptr},',
        '    {"__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS, nullptr},',
        '    {"__exit__", wrpPye_bltp_idisposable_exit, METH_VARARGS, nullptr},',
        "    {nullptr, nullptr, 0, nullptr},",
        "};",
        "",
        "PyTypeObject wrpPygn_tyds_%s_IterWrapper = gn::make_iter_type(" % t,
        '    "zorvik.orbyte._tesmar._generic._IterWrapper_%s", wrpPygn_tpsb_%s_iter_tp_new, gn_%s::Iter::tp_iter,'
        % (t, t, t),
        "    gn_%s::Iter::tp_iternext, wrpPygn_tymd_%s_IterWrapper);" % (t, t),
        "",
        'extern "C" PyObject* wrpPygn_bltp_%s_iterable_tp_iter(PyObject* self) {' % t,
        "    return gn::iterable_tp_iter<PyHost_gn_Iterable_%s, &wrpPygn_tyds_%s_IterWrapper>(self);" % (t, t),
        "}",
        "",
    ]


def unit(e):
    out = [HEADER, "// %s: %s (%s)" % (e.tag, e.element, e.form), '#include "generic/generic_unit.h"', "",
           "namespace gn_%s {" % e.tag, "using Form = %s;" % form_type(e), "}  // namespace gn_%s" % e.tag, ""]
    for kind, shim, members in e.tables():
        table(out, e, kind, shim, members)
    if e.members("Iter"):
        out.append("bool wrpPygn_bltp_%s_iter_is_not_valid(std::string& message) {" % e.tag)
        out.append("    return gn::is_not_valid<PyHost_gn_Iter_%s>(message);" % e.tag)
        out.append("}")
        out.append("")
    if e.members("Iterable"):
        out.append("bool wrpPygn_bltp_%s_iterable_is_not_valid(std::string& message) {" % e.tag)
        out.append("    return gn::is_not_valid<PyHost_gn_Iterable_%s>(message);" % e.tag)
        out.append("}")
        out.append("")
    if e.has("iter") and e.to_python_ready():
        enumerator(out, e)
    emit_generic_lists.unit(out, e)
    return "\n".join(out) + "\n"


def outputs(catalogue):
    return [declarations_path()] + [unit_path(e) for e in catalogue.elements]


def emit(catalogue):
    """{relative path: text}"""
    files = {declarations_path(): declarations(catalogue)}
    for e in catalogue.elements:
        files[unit_path(e)] = unit(e)
    return files
