"""C++ of the collection wrapper types of one element tag (`_IColWrapper_<TAG>`,
`_IListWrapper_<TAG>`, `_ListWrapper_<TAG>`, `_ArrayWrapper_<TAG>`): names, validity
records, type objects and the converters of each kind, over the templates of
src/generic/list_interface.h, lists.h and arrays.h."""
import names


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
    WrapperKind("Array", "ArrayWrapper", ("Array",), (names.fixed("bltp", "array_is_not_valid"), "iterable"), has_array,
                "Array", False),
]


def _query(t, name):
    """A validity query: a kind of this tag, or an exported query named whole."""
    return name if name.startswith("wrp") else names.generic("bltp", t, name, "is_not_valid")


def declarations(e):
    t = e.tag
    lines = []
    for k in KINDS:
        if e.members(k.kind):
            lines.append("bool %s(std::string& message);" % names.generic("bltp", t, k.lower, "is_not_valid"))
    for k in KINDS:
        if not k.built(e):
            continue
        lines.append("extern PyTypeObject %s;" % names.generic_type(k.kind, t))
        lines.append("bool %s();" % names.generic("uafn", t, k.lower, "invalidate"))
        lines.append("PyObject* %s(%s);" % (names.generic_to_py(k.lower, t), k.result_parameter()))
        if e.has(k.lower + "-in"):
            lines.append("int %s(PyObject* obj, VariantArg* out);" % names.generic_to_clr(k.lower, t))
    return lines


def _binding(k, t):
    """The binding struct the kind's template and type methods take."""
    out = ["struct %sBinding {" % k.kind, "    using Form = gn_%s::Form;" % t]
    out += ["    using %s = %s;" % (table, names.generic_table(table, t)) for table in k.tables]
    out += [
        "    static PyTypeObject* type() { return &%s; }" % names.generic_type(k.kind, t),
        "    static bool invalidate() { return %s(); }" % names.generic("uafn", t, k.lower, "invalidate"),
        '    static const char* value_name() { return "%s"; }' % k.value_name,
    ]
    if k.interface_form:
        # a VariantArg is tested; a list or sized sequence travels as itself
        out += [
            "    static int32_t is_assignable(VariantArg* value) { return %s::btp_IsAssignable(value); }"
            % names.generic_table(k.kind, t),
            "    static bool python_fallback(PyObject* obj, VariantArg* out) {",
            "        return typemeth::list_or_sequence_proxy(obj, out);",
            "    }",
        ]
    else:
        out.append("    static int32_t is_assignable(void* handle) { return %s::btp_IsAssignable(handle); }"
                   % names.generic_table(k.kind, t))
    return out + ["};"]


def _wrapper(out, e, k):
    t, lower, kind = e.tag, k.lower, k.kind
    state = names.generic("uafn", t, lower, "get_aggregate_host_state")
    invalidate = names.generic("uafn", t, lower, "invalidate")
    tp_new = names.generic("tpsb", t, lower, "tp_new")
    tyds = names.generic_type(kind, t)
    out += ["namespace gn_%s {" % t, ""] + _binding(k, t) + [
        "using %sWrapper = gn::%s<%sBinding>;" % (kind, k.template, kind),
        "",
        "}  // namespace gn_%s" % t,
        "",
        "static const PyHostState& %s() {" % state,
        "    static const host_state_query_t referenced[] = {%s, nullptr};" % ", ".join(
            _query(t, r) for r in k.referenced),
        "    static const PyHostState host_state = PyHostState_compute(%s, referenced);"
        % names.generic("bltp", t, lower, "is_not_valid"),
        "    return host_state;",
        "}",
        "",
        "bool %s() {" % invalidate,
        "    return PyHostState_raise(%s());" % state,
        "}",
        "",
        "static PyObject* %s(PyTypeObject* type, PyObject* args, PyObject* kwargs) {" % tp_new,
        "    return gn_%s::%sWrapper::tp_new(type, args, kwargs);" % (t, kind),
        "}",
        "",
        "PyTypeObject %s = gn_%s::%sWrapper::make(" % (tyds, t, kind),
        '    "%s.%s", %s,' % (names.GENERIC_MODULE, names.generic_python_name(kind, t), tp_new),
        "    %s);" % names.generic("bltp", t, "iterable_tp_iter"),
        "",
        "PyObject* %s(%s) {" % (names.generic_to_py(lower, t), k.result_parameter()),
    ]
    if k.interface_form:
        # a Python object the managed side stood for (kind 2) comes back as itself
        out.append("    return typemeth::result_variant<gn_%s::%sBinding>(value);" % (t, kind))
    else:
        # the wrapper type is registered by its own type row
        out.append("    return fn_conv_clr_sealtp_to_py_own_sealtp(handle, &%s);" % tyds)
    out += ["}", ""]
    if e.has(lower + "-in"):
        convert = "arg_variant" if k.interface_form else "arg_handle"
        out += [
            "int %s(PyObject* obj, VariantArg* out) {" % names.generic_to_clr(lower, t),
            "    return typemeth::%s<gn_%s::%sBinding>(obj, out);" % (convert, t, kind),
            "}",
            "",
        ]


def unit(out, e):
    """Appends the tag's collection wrapper kinds to its unit."""
    t = e.tag
    for k in KINDS:
        if e.members(k.kind):
            out += ["bool %s(std::string& message) {" % names.generic("bltp", t, k.lower, "is_not_valid"),
                    "    return gn::is_not_valid<%s>(message);" % names.generic_table(k.kind, t), "}", ""]
    for k in KINDS:
        if k.built(e):
            _wrapper(out, e, k)


def registration_rows(catalogue):
    rows = {}
    for e in catalogue.elements:
        for k in KINDS:
            if k.built(e):
                name = names.generic_python_name(k.kind, e.tag)
                rows["_tesmar._generic." + name] = (
                    '{TypeRowKind::static_generic, %s, "%s", &%s, nullptr, nullptr, nullptr, nullptr, nullptr, '
                    'nullptr},' % (names.module_constant("_tesmar._generic"), name, names.generic_type(k.kind, e.tag)))
    return rows
