"""C++ of the collection wrapper types of one element tag (`_IColWrapper_<TAG>`,
`_IListWrapper_<TAG>`, `_ListWrapper_<TAG>`, `_ArrayWrapper_<TAG>`): names, validity
records, type objects and the converters of each kind, over the templates of
src/generic/list_interface.h, lists.h and arrays.h."""


def has_list_interface(e):
    return e.has("ilist") and e.to_python_ready() and e.from_python_ready()


def has_list(e):
    return e.has("list") and e.to_python_ready() and e.from_python_ready()


def has_array(e):
    return e.has("array") and e.to_python_ready() and e.from_python_ready()


def has_collection_type(e):
    return e.has("icol-type") and e.to_python_ready() and e.from_python_ready()


class WrapperKind(object):
    """One wrapper kind: its binding tables, template, validity references and the form its
    values take (interface form: a tagged VariantArg; class form: a bare handle)."""

    def __init__(self, kind, template, tables, referenced, built, value_name, interface_form):
        self.kind = kind                  # table kind and the `<Kind>Wrapper` of the type name
        self.lower = kind.lower()         # the kind in function names (`_ilist_`, `_array_`, ...)
        self.template = template          # the wrapper template of src/generic/
        self.tables = tables              # the binding tables the binding names
        self.referenced = referenced      # validity queries after the own table's
        self.built = built                # whether the tag has this wrapper type now
        self.value_name = value_name      # the managed type named in "can't build ..."
        self.interface_form = interface_form

    def result_parameter(self):
        return "const VariantArg& value" if self.interface_form else "void* handle"


# In the order the unit defines them.
KINDS = [
    WrapperKind("IList", "ListInterfaceWrapper", ("ICol", "IList"), ("icol", "iterable"), has_list_interface,
                "IList", True),
    WrapperKind("ICol", "CollectionWrapper", ("ICol",), ("iterable",), has_collection_type, "ICollection", True),
    WrapperKind("List", "ListWrapper", ("List",), ("iterable",), has_list, "List", False),
    WrapperKind("Array", "ArrayWrapper", ("Array",), ("wrpPye_bltp_array_is_not_valid", "iterable"), has_array,
                "Array", False),
]


def _query(t, name):
    """A validity query: a kind of this tag, or an exported query named whole."""
    return name if name.startswith("wrp") else "wrpPygn_bltp_%s_%s_is_not_valid" % (t, name)


def declarations(e):
    t = e.tag
    lines = []
    for k in KINDS:
        if e.members(k.kind):
            lines.append("bool wrpPygn_bltp_%s_%s_is_not_valid(std::string& message);" % (t, k.lower))
    for k in KINDS:
        if not k.built(e):
            continue
        lines.append("extern PyTypeObject wrpPygn_tyds_%s_%sWrapper;" % (t, k.kind))
        lines.append("bool wrpPygn_uafn_%s_%s_invalidate();" % (t, k.lower))
        lines.append("PyObject* wrpPygn_conv_clr_to_py_%s_%s(%s);" % (k.lower, t, k.result_parameter()))
        if e.has(k.lower + "-in"):
            lines.append("int wrpPygn_conv_py_to_clr_%s_%s(PyObject* obj, VariantArg* out);" % (k.lower, t))
    return lines


def _binding(k, t):
    """The binding struct the kind's template and type methods take."""
    out = ["struct %sBinding {" % k.kind, "    using Form = gn_%s::Form;" % t]
    out += ["    using %s = PyHost_gn_%s_%s;" % (table, table, t) for table in k.tables]
    out += [
        "    static PyTypeObject* type() { return &wrpPygn_tyds_%s_%sWrapper; }" % (t, k.kind),
        "    static bool invalidate() { return wrpPygn_uafn_%s_%s_invalidate(); }" % (t, k.lower),
        '    static const char* value_name() { return "%s"; }' % k.value_name,
    ]
    if k.interface_form:
        # a VariantArg is tested; a list or sized sequence travels as itself
        out += [
            "    static int32_t is_assignable(VariantArg* value) { return PyHost_gn_%s_%s::btp_IsAssignable(value); }"
            % (k.kind, t),
            "    static bool python_fallback(PyObject* obj, VariantArg* out) {",
            "        return typemeth::list_or_sequence_proxy(obj, out);",
            "    }",
        ]
    else:
        out.append("    static int32_t is_assignable(void* handle) { return PyHost_gn_%s_%s::btp_IsAssignable(handle); }"
                   % (k.kind, t))
    return out + ["};"]


def _wrapper(out, e, k):
    t, lower, kind = e.tag, k.lower, k.kind
    out += ["namespace gn_%s {" % t, ""] + _binding(k, t) + [
        "using %sWrapper = gn::%s<%sBinding>;" % (kind, k.template, kind),
        "",
        "}  // namespace gn_%s" % t,
        "",
        "static const PyHostState& wrpPygn_uafn_%s_%s_get_aggregate_host_state() {" % (t, lower),
        "    static const host_state_query_t referenced[] = {%s, nullptr};" % ", ".join(
            _query(t, r) for r in k.referenced),
        "    static const PyHostState host_state = PyHostState_compute(wrpPygn_bltp_%s_%s_is_not_valid, referenced);"
        % (t, lower),
        "    return host_state;",
        "}",
        "",
        "bool wrpPygn_uafn_%s_%s_invalidate() {" % (t, lower),
        "    return PyHostState_raise(wrpPygn_uafn_%s_%s_get_aggregate_host_state());" % (t, lower),
        "}",
        "",
        "static PyObject* wrpPygn_tpsb_%s_%s_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {"
        % (t, lower),
        "    return gn_%s::%sWrapper::tp_new(type, args, kwargs);" % (t, kind),
        "}",
        "",
        "PyTypeObject wrpPygn_tyds_%s_%sWrapper = gn_%s::%sWrapper::make(" % (t, kind, t, kind),
        '    "zorvik.orbyte._tesmar._generic._%sWrapper_%s", wrpPygn_tpsb_%s_%s_tp_new,' % (kind, t, t, lower),
        "    wrpPygn_bltp_%s_iterable_tp_iter);" % t,
        "",
        "PyObject* wrpPygn_conv_clr_to_py_%s_%s(%s) {" % (lower, t, k.result_parameter()),
    ]
    if k.interface_form:
        # a Python object the managed side stood for (kind 2) comes back as itself
        out.append("    return typemeth::result_variant<gn_%s::%sBinding>(value);" % (t, kind))
    else:
        # the wrapper type is registered by its own type row
        out.append("    return fn_conv_clr_sealtp_to_py_own_sealtp(handle, &wrpPygn_tyds_%s_%sWrapper);" % (t, kind))
    out += ["}", ""]
    if e.has(lower + "-in"):
        convert = "arg_variant" if k.interface_form else "arg_handle"
        out += [
            "int wrpPygn_conv_py_to_clr_%s_%s(PyObject* obj, VariantArg* out) {" % (lower, t),
            "    return typemeth::%s<gn_%s::%sBinding>(obj, out);" % (convert, t, kind),
            "}",
            "",
        ]


def unit(out, e):
    """Appends the tag's collection wrapper kinds to its unit."""
    t = e.tag
    for k in KINDS:
        if e.members(k.kind):
            out += ["bool wrpPygn_bltp_%s_%s_is_not_valid(std::string& message) {" % (t, k.lower),
                    "    return gn::is_not_valid<PyHost_gn_%s_%s>(message);" % (k.kind, t), "}", ""]
    for k in KINDS:
        if k.built(e):
            _wrapper(out, e, k)


def registration_rows(catalogue):
    rows = {}
    for e in catalogue.elements:
        for k in KINDS:
            if k.built(e):
                name = "_%sWrapper_%s" % (k.kind, e.tag)
                rows["_tesmar._generic." + name] = (
                    '{TypeRowKind::static_generic, kGenericModule, "%s", &wrpPygn_tyds_%s_%sWrapper, nullptr, '
                    'nullptr, nullptr, nullptr, nullptr, nullptr},' % (name, e.tag, k.kind))
    return rows
