"""C++ of the collection wrapper types of one element tag (`_IColWrapper_<TAG>`,
`_IListWrapper_<TAG>`, `_ListWrapper_<TAG>`, `_ArrayWrapper_<TAG>`): names, validity
records, type objects and the converters of the List and array kinds, over the
templates of src/generic/list_interface.h, lists.h and arrays.h."""


def has_list_interface(e):
    return e.has("ilist") and e.to_python_ready() and e.from_python_ready()


def has_list(e):
    return e.has("list") and e.to_python_ready() and e.from_python_ready()


def has_array(e):
    return e.has("array") and e.to_python_ready() and e.from_python_ready()


def has_collection_type(e):
    return e.has("icol-type") and e.to_python_ready() and e.from_python_ready()


def declarations(e):
    lines = []
    if e.members("ICol"):
        lines.append("bool wrpPygn_bltp_%s_icol_is_not_valid(std::string& message);" % e.tag)
    if e.members("IList"):
        lines.append("bool wrpPygn_bltp_%s_ilist_is_not_valid(std::string& message);" % e.tag)
    if has_list_interface(e):
        lines.append("extern PyTypeObject wrpPygn_tyds_%s_IListWrapper;" % e.tag)
        lines.append("bool wrpPygn_uafn_%s_ilist_invalidate();" % e.tag)
        lines.append("PyObject* wrpPygn_conv_clr_to_py_ilist_%s(const VariantArg& value);" % e.tag)
        if e.has("ilist-in"):
            lines.append("int wrpPygn_conv_py_to_clr_ilist_%s(PyObject* obj, VariantArg* out);" % e.tag)
    if has_collection_type(e):
        lines.append("extern PyTypeObject wrpPygn_tyds_%s_IColWrapper;" % e.tag)
        lines.append("bool wrpPygn_uafn_%s_icol_invalidate();" % e.tag)
        lines.append("PyObject* wrpPygn_conv_clr_to_py_icol_%s(const VariantArg& value);" % e.tag)
    if e.members("List"):
        lines.append("bool wrpPygn_bltp_%s_list_is_not_valid(std::string& message);" % e.tag)
    if has_list(e):
        lines.append("extern PyTypeObject wrpPygn_tyds_%s_ListWrapper;" % e.tag)
        lines.append("bool wrpPygn_uafn_%s_list_invalidate();" % e.tag)
        lines.append("PyObject* wrpPygn_conv_clr_to_py_list_%s(void* handle);" % e.tag)
        if e.has("list-in"):
            lines.append("int wrpPygn_conv_py_to_clr_list_%s(PyObject* obj, VariantArg* out);" % e.tag)
    if e.members("Array"):
        lines.append("bool wrpPygn_bltp_%s_array_is_not_valid(std::string& message);" % e.tag)
    if has_array(e):
        lines.append("extern PyTypeObject wrpPygn_tyds_%s_ArrayWrapper;" % e.tag)
        lines.append("bool wrpPygn_uafn_%s_array_invalidate();" % e.tag)
        lines.append("PyObject* wrpPygn_conv_clr_to_py_array_%s(void* handle);" % e.tag)
        if e.has("array-in"):
            lines.append("int wrpPygn_conv_py_to_clr_array_%s(PyObject* obj, VariantArg* out);" % e.tag)
    return lines


def _query(t, name):
    """A validity query: a kind of this tag, or an exported query named whole."""
    return name if name.startswith("wrp") else "wrpPygn_bltp_%s_%s_is_not_valid" % (t, name)


def _kind(out, e, kind, short, template, tables, own, referenced):
    t = e.tag
    lower = kind.lower()
    out += [
        "namespace gn_%s {" % t,
        "",
        "struct %sBinding {" % kind,
        "    using Form = gn_%s::Form;" % t,
    ]
    out += ["    using %s = PyHost_gn_%s_%s;" % (alias, table, t) for alias, table in tables]
    out += [
        "    static PyTypeObject* type() { return &wrpPygn_tyds_%s_%sWrapper; }" % (t, short),
        "    static bool invalidate() { return wrpPygn_uafn_%s_%s_invalidate(); }" % (t, lower),
    ]
    if kind in ("List", "Array"):
        # what the typed argument converter asks of the kind
        out += [
            '    static const char* value_name() { return "%s"; }' % kind,
            "    static int32_t is_assignable(void* handle) { return PyHost_gn_%s_%s::btp_IsAssignable(handle); }"
            % (kind, t),
        ]
    else:
        # the interface form: a VariantArg is tested; a list or sized sequence travels as itself
        out += [
            '    static const char* value_name() { return "%s"; }' % {"IList": "IList", "ICol": "ICollection"}[kind],
            "    static int32_t is_assignable(VariantArg* value) { return PyHost_gn_%s_%s::btp_IsAssignable(value); }"
            % (kind, t),
            "    static bool python_fallback(PyObject* obj, VariantArg* out) {",
            "        return typemeth::list_or_sequence_proxy(obj, out);",
            "    }",
        ]
    out += [
        "};",
        "using %sWrapper = gn::%s<%sBinding>;" % (short, template, kind),
        "",
        "}  // namespace gn_%s" % t,
        "",
        "static const PyHostState& wrpPygn_uafn_%s_%s_get_aggregate_host_state() {" % (t, lower),
        "    static const host_state_query_t referenced[] = {%s, nullptr};" % ", ".join(
            _query(t, r) for r in referenced),
        "    static const PyHostState host_state = PyHostState_compute(wrpPygn_bltp_%s_%s_is_not_valid, referenced);"
        % (t, own),
        "    return host_state;",
        "}",
        "",
        "bool wrpPygn_uafn_%s_%s_invalidate() {" % (t, lower),
        "    return PyHostState_raise(wrpPygn_uafn_%s_%s_get_aggregate_host_state());" % (t, lower),
        "}",
        "",
        "static PyObject* wrpPygn_tpsb_%s_%s_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {"
        % (t, lower),
        "    return gn_%s::%sWrapper::tp_new(type, args, kwargs);" % (t, short),
        "}",
        "",
        "PyTypeObject wrpPygn_tyds_%s_%sWrapper = gn_%s::%sWrapper::make(" % (t, short, t, short),
        '    "zorvik.orbyte._tesmar._generic._%sWrapper_%s", wrpPygn_tpsb_%s_%s_tp_new,' % (short, t, t, lower),
        "    wrpPygn_bltp_%s_iterable_tp_iter);" % t,
        "",
    ]
    if kind in ("IList", "ICol"):
        # a Python object the managed side stood for (kind 2) comes back as itself
        out += [
            "PyObject* wrpPygn_conv_clr_to_py_%s_%s(const VariantArg& value) {" % (lower, t),
            "    return typemeth::result_variant<gn_%s::%sBinding>(value);" % (t, kind),
            "}",
            "",
        ]
        if kind == "IList" and e.has("ilist-in"):
            out += [
                "int wrpPygn_conv_py_to_clr_ilist_%s(PyObject* obj, VariantArg* out) {" % t,
                "    return typemeth::arg_variant<gn_%s::IListBinding>(obj, out);" % t,
                "}",
                "",
            ]
    if kind in ("List", "Array"):
        out += [
            "PyObject* wrpPygn_conv_clr_to_py_%s_%s(void* handle) {" % (lower, t),
            "    return fn_conv_clr_sealtp_to_py_sealtp(handle, &wrpPygn_tyds_%s_%sWrapper);" % (t, short),
            "}",
            "",
        ]
        if e.has(lower + "-in"):
            out += [
                "int wrpPygn_conv_py_to_clr_%s_%s(PyObject* obj, VariantArg* out) {" % (lower, t),
                "    return typemeth::arg_handle<gn_%s::%sBinding>(obj, out);" % (t, kind),
                "}",
                "",
            ]


def unit(out, e):
    """Appends the tag's collection-interface and list-interface parts to its unit."""
    t = e.tag
    if e.members("ICol"):
        out += ["bool wrpPygn_bltp_%s_icol_is_not_valid(std::string& message) {" % t,
                "    return gn::is_not_valid<PyHost_gn_ICol_%s>(message);" % t, "}", ""]
    if e.members("IList"):
        out += ["bool wrpPygn_bltp_%s_ilist_is_not_valid(std::string& message) {" % t,
                "    return gn::is_not_valid<PyHost_gn_IList_%s>(message);" % t, "}", ""]
    if has_list_interface(e):
        _kind(out, e, "IList", "IList", "ListInterfaceWrapper", [("ICol", "ICol"), ("IList", "IList")], "ilist",
              ["icol", "iterable"])
    if has_collection_type(e):
        _kind(out, e, "ICol", "ICol", "CollectionWrapper", [("ICol", "ICol")], "icol", ["iterable"])
    if e.members("List"):
        out += ["bool wrpPygn_bltp_%s_list_is_not_valid(std::string& message) {" % t,
                "    return gn::is_not_valid<PyHost_gn_List_%s>(message);" % t, "}", ""]
    if has_list(e):
        _kind(out, e, "List", "List", "ListWrapper", [("List", "List")], "list", ["iterable"])
    if e.members("Array"):
        out += ["bool wrpPygn_bltp_%s_array_is_not_valid(std::string& message) {" % t,
                "    return gn::is_not_valid<PyHost_gn_Array_%s>(message);" % t, "}", ""]
    if has_array(e):
        _kind(out, e, "Array", "Array", "ArrayWrapper", [("Array", "Array")], "array",
              ["wrpPye_bltp_array_is_not_valid", "iterable"])


def registration_rows(catalogue):
    rows = {}
    for e in catalogue.elements:
        for present, short in ((has_list_interface(e), "IList"), (has_collection_type(e), "ICol"),
                               (has_list(e), "List"), (has_array(e), "Array")):
            if present:
                name = "_%sWrapper_%s" % (short, e.tag)
                rows["_tesmar._generic." + name] = (
                    '{TypeRowKind::static_generic, kGenericModule, "%s", &wrpPygn_tyds_%s_%sWrapper, nullptr, '
                    'nullptr, nullptr, nullptr, nullptr, nullptr},' % (name, e.tag, short))
    return rows
