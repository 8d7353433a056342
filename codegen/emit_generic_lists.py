"""C++ of the collection-interface and list-interface wrapper types of one element
tag (`_IColWrapper_<TAG>`, `_IListWrapper_<TAG>`): names, validity records and type
objects over the templates of src/generic/list_interface.h."""


def has_list_interface(e):
    return e.has("ilist") and e.to_python_ready() and e.from_python_ready()


def has_list(e):
    return e.has("list") and e.to_python_ready() and e.from_python_ready()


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
    if has_collection_type(e):
        lines.append("extern PyTypeObject wrpPygn_tyds_%s_IColWrapper;" % e.tag)
        lines.append("bool wrpPygn_uafn_%s_icol_invalidate();" % e.tag)
    if e.members("List"):
        lines.append("bool wrpPygn_bltp_%s_list_is_not_valid(std::string& message);" % e.tag)
    if has_list(e):
        lines.append("extern PyTypeObject wrpPygn_tyds_%s_ListWrapper;" % e.tag)
        lines.append("bool wrpPygn_uafn_%s_list_invalidate();" % e.tag)
    return lines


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
        "};",
        "using %sWrapper = gn::%s<%sBinding>;" % (short, template, kind),
        "",
        "}  // namespace gn_%s" % t,
        "",
        "static const PyHostState& wrpPygn_uafn_%s_%s_get_aggregate_host_state() {" % (t, lower),
        "    static const host_state_query_t referenced[] = {%s, nullptr};" % ", ".join(
            "wrpPygn_bltp_%s_%s_is_not_valid" % (t, r) for r in referenced),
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


def registration_rows(catalogue):
    rows = {}
    for e in catalogue.elements:
        for present, short in ((has_list_interface(e), "IList"), (has_collection_type(e), "ICol"),
                               (has_list(e), "List")):
            if present:
                name = "_%sWrapper_%s" % (short, e.tag)
                rows["_tesmar._generic." + name] = (
                    '{TypeRowKind::static_generic, kGenericModule, "%s", &wrpPygn_tyds_%s_%sWrapper, nullptr, '
                    'nullptr, nullptr, nullptr, nullptr, nullptr},' % (name, e.tag, short))
    return rows
