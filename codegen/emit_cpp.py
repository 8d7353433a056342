"""C++ units of the wrapper types: each holds only what varies per type (names,
tags, tables, signatures) and instantiates the template of src/wrappers/template."""
import re

from api_model import ApiError
import names
import bindings
from bindings import binding_order, helper_slot, method_groups, shim_type_name
from names import stem
from catalogue import crossing

# The interned names of the members that implementable interfaces call back.
UPCALL_NAMES = {
    "name": "PyWrpIdUcsO_C22C1F54", "indices": "PyWrpIdUcsO_8AFFC383", "to_mesh": "PyWrpIdUcsO_8A17BCC3",
    "direction": "PyWrpIdUcsO_98BB0B47", "target": "PyWrpIdUcsO_B400BD67", "bind_pipeline": "PyWrpIdUcsO_19F21125",
    "bind_vertex_buffer": "PyWrpIdUcsO_FCF21BA2", "bind_index_buffer": "PyWrpIdUcsO_0260A5B0",
    "bind_descriptor_set": "PyWrpIdUcsO_B5AA1AEE", "draw": "PyWrpIdUcsO_9DC6F508", "draw_index": "PyWrpIdUcsO_B4418D04",
    "push_constants": "PyWrpIdUcsO_911FFC82", "add": "PyWrpIdUcsO_E4E8820A", "get_decoders": "PyWrpIdUcsO_B1E7EE3A",
    "get_encoders": "PyWrpIdUcsO_739475D0", "decode": "PyWrpIdUcsO_317CAEB9", "encode": "PyWrpIdUcsO_C3B770C2",
    "file_extension": "PyWrpIdUcsO_F5216B0F",
}

HEADER = "// Generated from %s. Do not edit: change the description instead.\n"


def ancestors(decl, by_name):
    """The interfaces an interface extends, directly or not, nearest first."""
    found, queue = [], list(decl.extends)
    while queue:
        name = queue.pop(0)
        base = by_name[name]
        if base not in found and base is not decl:
            found.append(base)
            queue.extend(base.extends)
    return found


def interface_method_flags(decl):
    """(python name, calling flags) of an interface's own methods."""
    out = []
    for _, overloads in method_groups(decl):
        overloads = [m for m in overloads if not m.later]
        if not overloads:
            continue  # no Python side yet
        noargs = len(overloads) == 1 and not overloads[0].params
        out.append((overloads[0].python, "METH_NOARGS" if noargs else "METH_VARARGS | METH_KEYWORDS"))
    return out


def inherited_methods(decl, by_name):
    """{python name: [base interfaces declaring it]} over the interfaces extended."""
    found = {}
    for base in ancestors(decl, by_name):
        for python, _ in interface_method_flags(base):
            found.setdefault(python, []).append(base)
    return found


def cfunc(name):
    return "reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(%s))" % name


class Unit(object):
    include = None  # the test-only declarations, for units of test-only types

    def __init__(self, decl, by_name):
        self.decl = decl
        self.by_name = by_name
        self.order = binding_order(decl)
        self.s = stem(decl)
        self.lines = []
        self.anon = []  # lines of the unit's anonymous namespace
        self.anon_names = set()

    def w(self, text=""):
        self.lines.append(text)

    def a(self, text=""):
        self.anon.append(text)

    def cross(self, type_name):
        return crossing(type_name, self.by_name, self.decl.source)

    # ------------------------------------------------------------------ common

    def binding_table(self):
        d = self.decl
        n = len(self.order)
        self.a("const char* const kBindings[] = {")
        for b in self.order:
            self.a('    "%s",' % b.name)
        self.a("};")
        self.w("struct %s {" % names.binding_table(self.s))
        self.w("    static const BindingTable<%d>& get_instance() {" % n)
        self.w('        static const BindingTable<%d> table("%s", kBindings);' % (n, shim_type_name(d)))
        self.w("        return table;")
        self.w("    }")
        self.w("};")
        self.w()

    def traits(self, extra):
        d = self.decl
        n = len(self.order)
        self.w("namespace {")
        self.w("struct Traits {")
        self.w("    static const BindingTable<%d>& table() { return %s::get_instance(); }" % (n, names.binding_table(self.s)))
        self.w("    static const PyHostState& state();")
        self.w('    static constexpr const char* short_name = "%s";' % d.name)
        for line in extra:
            self.w("    " + line)
        slot_names = {"TypeOf": "slot_type_of", "CastTo": "slot_cast_to", "ReInterpretObj": "slot_reinterpret",
                 "CastAs": "slot_cast_as", "IsAssignable": "slot_is_assignable", "GetTpExtraBind": "slot_extra_bind",
                 "GetTpExtraTie": "slot_extra_tie", "AsUniEnum": "slot_as_uni_enum", "GetType": "slot_get_type",
                 "CastFrom": "slot_cast_from"}
        for b in self.order:
            if b.role == "helper":
                self.w("    static constexpr size_t %s = %s;" % (slot_names[b.target], names.slot(b)))
        self.w("};")
        self.w("}  // namespace")
        self.w()

    def validity(self, referenced):
        """The validity record: own table first, then the referenced queries in order."""
        state = names.symbol("uafn", self.s, "get_aggregate_host_state")
        self.w("static const PyHostState& %s() {" % state)
        refs = ", ".join(referenced + ["nullptr"])
        self.w("    static const host_state_query_t referenced[] = {%s};" % refs)
        self.w("    static const PyHostState state = PyHostState_compute(")
        self.w("        [](std::string& message) { return table_is_not_valid(Traits::table(), message); }, referenced);")
        self.w("    return state;")
        self.w("}")
        self.w()
        self.w("const PyHostState& Traits::state() { return %s(); }" % state)
        self.w()
        self.w("[[maybe_unused]] static bool %s() { return PyHostState_raise(Traits::state()); }" % names.symbol(
            "uafn", self.s, "invalidate"))
        self.w()

    def is_not_valid_query(self, table_only):
        self.w("bool %s(std::string& message) {" % names.symbol("bltp", self.s, "is_not_valid"))
        if table_only:
            self.w("    return table_is_not_valid(Traits::table(), message);")
        else:
            self.w("    const PyHostState& state = Traits::state();")
            self.w("    if (state.invalid) message = state.message;")
            self.w("    return state.invalid;")
        self.w("}")
        self.w()

    def keywords(self, name, params):
        self.a("const char* const %s[] = {%s};" % (name, ", ".join(['"%s"' % p.name for p in params] + ["nullptr"])))

    def into(self, type_name):
        """How a Python implementation's answer of this type fills a managed record."""
        kind = self.cross(type_name).cpp_into
        if kind is None:
            raise ApiError("%s: an upcall cannot answer %s" % (self.decl.source, type_name))
        return kind

    def result_kind(self, type_name):
        kind = self.cross(type_name).cpp_result
        if kind is None:
            raise ApiError("%s: %s cannot be a result" % (self.decl.source, type_name))
        return kind

    def pending(self, params, result="void"):
        """A member with a generic instantiation among its types: bound and shimmed, not
        reachable from Python until the generic wrappers exist."""
        return any(self.cross(p.type).pending for p in params) or self.cross(result).pending

    def arg_kinds(self, params):
        """The argument kind of each parameter; an out or by-reference parameter is a
        list that receives the value the managed member leaves in its out slot."""
        kinds = []
        for p in params:
            if p.mode:
                if p.type == "void":
                    raise ApiError("%s: %s parameter %s of type void" % (self.decl.source, p.mode, p.name))
                kinds.append("wt::OutArg<%s>" % self.result_kind(p.type))
                continue
            c = self.cross(p.type)
            if c.cpp_arg is None:
                raise ApiError("%s: %s cannot be a parameter" % (self.decl.source, p.type))
            kinds.append(c.cpp_arg)
        return kinds

    # ----------------------------------------------------------------- members

    def constructors(self):
        d, s = self.decl, self.s
        ctor_bindings = [b for b in self.order
                         if b.role == "ctor" and not b.target.later and not self.pending(b.target)]
        if not d.constructible or not ctor_bindings:
            return "wrapClrObject_tp_init_fault"
        overloads = []
        for b in ctor_bindings:
            kw = "kw_ctor_%03d" % b.overload
            self.keywords(kw, b.target)
            overloads.append("wt::ConstructorOverload<%s>" % ", ".join(
                ["Traits", names.slot(b), kw] + self.arg_kinds(b.target)))
        name = names.symbol("tpsb", s, "tp_init")
        self.w("static int %s(PyObject* self, PyObject* args, PyObject* kwargs) {" % name)
        if len(overloads) == 1:
            self.w("    return wt::construct<%s>(self, args, kwargs);" % overloads[0])
        else:
            self.w("    return wt::construct_dispatch<")
            self.w("        " + ",\n        ".join(overloads) + ">(self, args, kwargs);")
        self.w("}")
        self.w()
        return name

    def methods(self):
        """Method entries (name, function, flags): the type's own in declaration order,
        then, for an interface, those of the interfaces it extends that it does not
        declare itself; a method it does declare ends with the base's overloads."""
        s, d = self.s, self.decl
        entries = []
        slots = {id(b.target): b for b in self.order if b.role == "method"}
        pyinterface = d.kind == "pyinterface"
        inherited = inherited_methods(d, self.by_name)
        own_names = set()
        for managed, overloads in method_groups(d):
            python = overloads[0].python
            static = overloads[0].static
            own_names.add(python)
            if any(m.static != static or m.python != python for m in overloads):
                raise ApiError("%s: overloads of %s differ in name or staticness" % (d.source, managed))
            if static and d.kind in ("interface", "pyinterface"):
                raise ApiError("%s: static member %s of an interface" % (d.source, python))
            thunks = ["wt::ExternalOverload<%s>" % names.member("htgn", stem(base), python)
                      for base in inherited.get(python, [])]
            # overloads marked "later" keep their binding slots but join the Python set later
            overloads = [m for m in overloads if not m.later and not self.pending(m.params, m.result)]
            if not overloads:
                # meanwhile the name is the extended interface's method, if it has one
                own_names.discard(python)
                continue
            pieces, raw = [], []
            for m in overloads:
                b = slots[id(m)]
                kw = "kw_%s_%03d" % (python, b.overload)
                self.keywords(kw, m.params)
                r = self.result_kind(m.result)
                kind = "wt::StaticOverload" if static else ("wt::BoundOverload" if pyinterface else "wt::InstanceOverload")
                raw.append(", ".join(["Traits", names.slot(b), r, kw] + self.arg_kinds(m.params)))
                pieces.append("%s<%s>" % (kind, raw[-1]))
            noargs = len(overloads) == 1 and not overloads[0].params and not thunks
            if noargs:
                m = overloads[0]
                b = slots[id(m)]
                r = self.result_kind(m.result)
                name = names.member("mtfn", s, python)
                if static:
                    self.w("static PyObject* %s(PyObject*, PyObject*) {" % name)
                    self.w("    return wt::static_method_noargs<Traits, %s, %s>();" % (names.slot(b), r))
                    flags = "METH_NOARGS | METH_STATIC"
                elif pyinterface:
                    self.w("static PyObject* %s(PyObject* self, PyObject*) {" % name)
                    self.w('    return wt::interface_method_noargs<Traits, %s, %s>(self, "%s");' % (
                        names.slot(b), r, python))
                    flags = "METH_NOARGS"
                else:
                    self.w("static PyObject* %s(PyObject* self, PyObject*) {" % name)
                    self.w("    return wt::instance_method_noargs<Traits, %s, %s>(self);" % (names.slot(b), r))
                    flags = "METH_NOARGS"
                self.w("}")
                self.w()
            else:
                every = pieces + thunks
                family = "mgfn" if len(every) > 1 else "mtfn"
                name = names.member(family, s, python)
                first = "PyObject*" if static else "PyObject* self"
                self.w("static PyObject* %s(%s, PyObject* args, PyObject* kwargs) {" % (name, first))
                listed = ",\n        ".join(every)
                if len(every) == 1 and not pyinterface:
                    call = "static_method" if static else "instance_method"
                    self.w("    return wt::%s<%s>(%s);" % (call, raw[0], "args, kwargs" if static else "self, args, kwargs"))
                elif static:
                    self.w("    return wt::static_dispatch<Traits,\n        %s>(args, kwargs);" % listed)
                elif pyinterface:
                    self.w('    return wt::interface_dispatch<Traits,\n        %s>(self, args, kwargs, "%s");' % (
                        listed, python))
                else:
                    self.w("    return wt::dispatch<\n        %s>(self, args, kwargs);" % listed)
                self.w("}")
                self.w()
                flags = "METH_VARARGS | METH_KEYWORDS" + (" | METH_STATIC" if static else "")
            entries.append((python, name, flags))
            if d.kind == "interface":
                self.share_method(python, name, flags, pieces)
        for base in ancestors(d, self.by_name):
            for python, flags in interface_method_flags(base):
                if python in own_names:
                    continue
                own_names.add(python)
                entries.append((python, names.member("hgfn", stem(base), python), flags))
        return entries

    def share_method(self, python, name, flags, pieces):
        """What interfaces extending this one serve of its method: the whole method
        (hgfn), and its overloads as the last overload of their own dispatcher (htgn)."""
        s = self.s
        if "METH_NOARGS" in flags:
            self.w("PyObject* %s(PyObject* self, PyObject* ignored) { return %s(self, ignored); }" % (
                names.member("hgfn", s, python), name))
            kw = "kw_%s_none" % python
            self.keywords(kw, [])
            m = next(m for m in self.decl.methods if m.python == python)
            b = next(b for b in self.order if b.role == "method" and b.target is m)
            pieces = ["wt::InstanceOverload<Traits, %s, %s, %s>" % (names.slot(b), self.result_kind(m.result), kw)]
        else:
            self.w("PyObject* %s(PyObject* self, PyObject* args, PyObject* kwargs) {" % names.member("hgfn", s, python))
            self.w("    return %s(self, args, kwargs);" % name)
            self.w("}")
        self.w("int %s(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** result) {" % names.member(
            "htgn", s, python))
        self.w("    return wt::first_attempt<\n        %s>(self, args, kwargs, result);" % ",\n        ".join(pieces))
        self.w("}")
        self.w()

    def properties(self, interface=False):
        """Property entries (name, getter, setter): the type's own, then those of the
        interfaces it extends, served by their own accessors (phfn)."""
        s, d = self.s, self.decl
        entries = []
        for prop in d.properties:
            if prop.later:
                continue
            getter = next(b for b in self.order if b.role == "get" and b.target is prop)
            r = self.result_kind(prop.type)
            gname = names.member("pafn", s, "get_" + prop.python)
            self.w("static PyObject* %s(PyObject* self, void*) {" % gname)
            if interface:
                self.w('    return wt::interface_property_get<Traits, %s, %s>(self, "%s");' % (
                    names.slot(getter), r, prop.python))
            else:
                self.w("    return wt::property_get<Traits, %s, %s>(self);" % (names.slot(getter), r))
            self.w("}")
            self.w()
            sname = "nullptr"
            if prop.writable:
                setter = next(b for b in self.order if b.role == "set" and b.target is prop)
                sname = names.member("pafn", s, "set_" + prop.python)
                call = "interface_property_set" if interface else "property_set"
                self.w("static int %s(PyObject* self, PyObject* value, void*) {" % sname)
                self.w('    return wt::%s<Traits, %s, %s>(self, value, "%s");' % (
                    call, names.slot(setter), self.cross(prop.type).cpp_arg, prop.python))
                self.w("}")
                self.w()
            if d.kind == "interface":
                self.w("PyObject* %s(PyObject* self, void* closure) { return %s(self, closure); }" % (
                    names.member("phfn", s, "get_" + prop.python), gname))
                if prop.writable:
                    self.w("int %s(PyObject* self, PyObject* value, void* closure) {" % names.member(
                        "phfn", s, "set_" + prop.python))
                    self.w("    return %s(self, value, closure);" % sname)
                    self.w("}")
                self.w()
            entries.append((prop.python, gname, sname))
        seen = {p.python for p in d.properties}
        for base in ancestors(d, self.by_name):
            for prop in base.properties:
                if prop.python in seen:
                    continue
                seen.add(prop.python)
                bs = stem(base)
                entries.append((prop.python, names.member("phfn", bs, "get_" + prop.python),
                                names.member("phfn", bs, "set_" + prop.python) if prop.writable else "nullptr"))
        return entries

    def static_fields(self):
        s = self.s
        fields = [f for f in self.decl.fields if not f.later]
        if not fields:
            return None
        defs = []
        for field in fields:
            b = next(x for x in self.order if x.role == "static" and x.target is field)
            r = self.result_kind(field.type)
            name = names.member("spvg", s, "get_" + field.python)
            self.w("static PyObject* %s(PyObject*, void*) { return wt::static_get<Traits, %s, %s>(); }" % (
                name, names.slot(b), r))
            defs.append((field.python, name))
        self.w()
        self.w("static PyGetSetDef %s[] = {" % names.symbol("sgsf", s))
        for python, name in defs:
            self.w('    {const_cast<char*>("%s"), %s, nullptr, nullptr, nullptr},' % (python, name))
        self.w("    {nullptr, nullptr, nullptr, nullptr, nullptr},")
        self.w("};")
        self.w()
        installer = names.symbol("eypi", s)
        self.w("int %s() { return wt::install_static_fields(&%s, %s); }" % (
            installer, names.symbol("tyds", s), names.symbol("sgsf", s)))
        self.w()
        return installer

    def indexer(self):
        ix = self.decl.indexer
        if ix is None:
            return None
        s = self.s
        get = next(b for b in self.order if b.role == "sq_get")
        r = self.result_kind(ix.type)
        item = names.symbol("bltp", s, "sq_item")
        self.w("static PyObject* %s(PyObject* self, Py_ssize_t index) {" % item)
        self.w("    return wt::sq_item<Traits, %s, %s>(self, index);" % (names.slot(get), r))
        self.w("}")
        self.w()
        ass = "nullptr"
        if ix.writable:
            put = next(b for b in self.order if b.role == "sq_set")
            ass = names.symbol("bltp", s, "sq_ass_item")
            self.w("static int %s(PyObject* self, Py_ssize_t index, PyObject* value) {" % ass)
            self.w("    return wt::sq_ass_item<Traits, %s, %s>(self, index, value);" % (
                names.slot(put), self.cross(ix.type).cpp_arg))
            self.w("}")
            self.w()
        self.w("static PySequenceMethods %s = [] {" % names.symbol("tysd", s))
        self.w("    PySequenceMethods methods{};")
        self.w("    methods.sq_item = %s;" % item)
        if ix.writable:
            self.w("    methods.sq_ass_item = %s;" % ass)
        self.w("    return methods;")
        self.w("}();")
        self.w()
        return "&" + names.symbol("tysd", s)

    def method_table(self, entries, helpers, extras=(), enter_exit=False):
        """The method table: own entries, the type helpers (one reference to their builder,
        runtime/types/type_helpers.h), then the entries that follow them."""
        s = self.s
        first = []
        if enter_exit:
            first.append(("__enter__", names.fixed("bltp", "idisposable_enter"), "METH_NOARGS"))
            first.append(("__exit__", names.fixed("bltp", "idisposable_exit"), "METH_VARARGS"))
        parts = []
        for part in (first + list(entries), None, list(extras)):
            if part is None:
                parts.append(["    type_helper_methods<%s>()" % helpers])
            elif part:
                lines = ["    methods({"]
                lines += ['        {"%s", %s, %s, nullptr},' % (python, cfunc(name), flags) for python, name, flags in part]
                lines.append("    })")
                parts.append(lines)
        self.w("static auto %s = method_table(" % names.symbol("tymd", s))
        for i, lines in enumerate(parts):
            self.lines.extend(lines[:-1])
            self.w(lines[-1] + ("," if i + 1 < len(parts) else ");"))
        self.w()

    def property_table(self, entries, dict_setter=None):
        if not entries and dict_setter is None:
            return "nullptr"
        table = names.symbol("typd", self.s)
        self.w("static PyGetSetDef %s[] = {" % table)
        if dict_setter is not None:
            self.w('    {const_cast<char*>("__dict__"), PyObject_GenericGetDict, %s, nullptr, nullptr},' % dict_setter)
        for python, getter, setter in entries:
            self.w('    {const_cast<char*>("%s"), %s, %s, nullptr, nullptr},' % (python, getter, setter))
        self.w("    {nullptr, nullptr, nullptr, nullptr, nullptr},")
        self.w("};")
        self.w()
        return table

    def text(self):
        out = [HEADER % self.decl.path, '#include "wrappers/template/wrapper_unit.h"']
        if self.include:
            out.append('#include "%s"' % self.include)
        out.append("")
        out.append("namespace {")
        out.extend(self.anon)
        out.append("}  // namespace")
        out.append("")
        return unit_local_names("\n".join(out + self.lines) + "\n", self.s)


# Names local to a unit carry the type's stem, so that units can be compiled
# together (a unity build) without clashing.
_LOCAL = re.compile(r"\b(Traits|kBindings|kHelpers|kMembers|kw_\w+)\b")


def unit_local_names(text, s):
    return _LOCAL.sub(lambda m: "%s_%s" % (m.group(1), s), text)


# --------------------------------------------------------------- static types

def emit_static(decl, by_name, usage):
    u = Unit(decl, by_name)
    s = u.s
    value_type = decl.kind == "struct"
    u.binding_table()
    u.traits(["static PyTypeObject* type() { return &%s; }" % names.symbol("tyds", s),
              "static constexpr bool value_type = %s;" % ("true" if value_type else "false"),
              "static constexpr bool takes_reference_handle = %s;" % ("true" if decl.kind == "class" else "false")])
    referenced = []
    if decl.kind == "class" and decl.base:
        referenced.append(names.symbol("bltp", stem(by_name[decl.base]), "is_not_valid"))
    if decl.disposable:
        referenced.append(names.fixed("bltp", "idisposable_is_not_valid"))
    iter_slot = "nullptr"
    if decl.iterates:
        # the enumerable table of the element tag comes last
        referenced.append(names.generic("bltp", decl.iterates[1], "iterable_is_not_valid"))
        iter_slot = names.generic("bltp", decl.iterates[1], "iterable_tp_iter")
    for name in decl.extends:  # each by its own table alone
        referenced.append(names.symbol("bltp", stem(by_name[name]), "is_not_valid"))
    u.validity(referenced)
    u.is_not_valid_query(table_only=decl.kind == "interface")

    self_new = names.symbol("tpsb", s, "tp_new")
    u.w("static PyObject* %s(PyTypeObject* type, PyObject*, PyObject*) { return wt::tp_new<Traits>(type); }" % self_new)
    u.w()
    init = u.constructors() if decl.kind in ("class", "struct") else "wrapClrObject_tp_init_fault"
    entries = u.methods()
    props = u.properties()
    installer = u.static_fields()
    sequence = u.indexer()
    helpers, extras = helper_functions(u)
    u.method_table(entries, helpers, extras, enter_exit=decl.disposable)
    prop_table = u.property_table(props)
    base = "&" + names.symbol("tyds", stem(by_name[decl.base])) if decl.base else "nullptr"
    u.w("PyTypeObject %s = wt::make_static_type({" % names.symbol("tyds", s))
    u.w('    "%s", %s, %s, %s, %s,' % (decl.python_name, base, "true" if value_type else "false", self_new, init))
    u.w("    %s.data(), %s, %s, %s});" % (names.symbol("tymd", s), prop_table, iter_slot, sequence or "nullptr"))
    u.w()
    if decl.kind in ("class", "interface", "struct"):
        converters(u, usage)
    return u.text(), installer


def helper_functions(u):
    """The helper set of a static type (type_helper_sets.h), and the helper members that
    follow the type helpers: (python name, function, flags) in table order."""
    d, s = u.decl, u.s
    extras = []

    def define(python, signature, body, flags):
        name = names.member("blts", s, python.lstrip("_"))
        u.w("static PyObject* %s(%s) { %s }" % (name, signature, body))
        extras.append((python, name, flags))

    if d.cast_from and d.kind != "struct":
        raise ApiError("%s: only value types cast from another type" % d.source)
    if d.kind == "bare":
        helpers = "wt::BareHelpers<Traits>"
    elif d.kind == "interface":
        helpers = "wt::InterfaceHelpers<Traits>"
    elif d.kind == "struct":
        helpers = "wt::ValueTypeHelpers<Traits, %s>" % ("true" if d.cast_from else "false")
    else:
        helpers = "wt::ClassHelpers<Traits>"
    if d.kind in ("struct", "interface"):
        define("_zrvsc2p_gettpextrabind", "PyObject*, PyObject*",
               "return wt::extra_handle<Traits, Traits::slot_extra_bind>();", "METH_NOARGS | METH_STATIC")
    if d.kind == "struct":
        define("_zrvsc2p_gettpextratie", "PyObject*, PyObject*",
               "return wt::extra_handle<Traits, Traits::slot_extra_tie>();", "METH_NOARGS | METH_STATIC")
    if extras:
        u.w()
    return helpers, extras


def converters(u, usage):
    d, s = u.decl, u.s
    takes, returns = usage
    if d.kind == "struct":  # every value type has both, whoever uses them
        u.w("int %s(PyObject* obj, VariantArg* out) { return wt::value_to_clr<Traits>(obj, out); }" % names.to_clr(s))
        u.w("PyObject* %s(void* handle) { return wt::wrap_sealed<Traits>(handle); }" % names.to_py(s))
        u.w()
        return
    if d.qualified_name in takes and d.kind == "class":
        u.w("int %s(PyObject* obj, void** out) { return wt::class_to_clr<Traits>(obj, out); }" % names.to_clr(s))
    elif d.qualified_name in takes:
        u.w("int %s(PyObject* obj, VariantArg* out) { return wt::interface_to_clr<Traits>(obj, out); }" % names.to_clr(s))
    if d.qualified_name in returns:
        u.w("PyObject* %s(void* handle) { return wt::wrap_sealed<Traits>(handle); }" % names.to_py(s))
    u.w()


# -------------------------------------------------------------- enumerations

def emit_enum(decl, by_name, usage):
    u = Unit(decl, by_name)
    s = u.s
    value_t = "uint8_t" if decl.byte_based else "int32_t"
    u.binding_table()
    u.w("PyObject* %s = nullptr;" % names.symbol("tyds", s))
    u.w()
    u.traits(["using value_t = %s;" % value_t,
              "static PyObject* slot() { return %s; }" % names.symbol("tyds", s),
              "static PyTypeObject* type() { return reinterpret_cast<PyTypeObject*>(%s); }" % names.symbol("tyds", s),
              "static constexpr bool takes_reference_handle = true;"])
    u.validity([])
    # the enumeration's helper set puts `_as_uni_enum` in its place among the helpers
    u.w("static auto kHelpers = method_table(type_helper_methods<wt::EnumHelpers<Traits>>());")
    u.w()
    u.w("static const wt::EnumMember kMembers[] = {")
    for name, value in decl.members:
        u.w('    {"%s", %dL},' % (name, value))
    u.w("};")
    u.w()
    u.w("PyObject* %s() {" % names.symbol("eypi", s))
    # the attribute path from the package: submodule, containing type, name
    qualified_name = ".".join(part for part in (decl.submodule, decl.container, decl.name) if part)
    u.w('    return wt::create_enumeration("%s", "%s", "%s", kMembers, %d, %s, kHelpers.data());' % (
        decl.name, qualified_name, "IntFlag" if decl.flag else "IntEnum", len(decl.members),
        "true" if decl.byte_based else "false"))
    u.w("}")
    u.w()
    takes, returns = usage
    if decl.qualified_name in takes:
        u.w("int %s(PyObject* obj, %s* out) { return wt::enum_to_clr<Traits>(obj, out); }" % (names.to_clr(s), value_t))
    if decl.qualified_name in returns:
        u.w("PyObject* %s(%s value) { return wt::enum_to_py<Traits>(value); }" % (names.to_py(s), value_t))
    return u.text(), None


# ------------------------------------------------- implementable interfaces

def emit_pyinterface(decl, by_name, usage):
    u = Unit(decl, by_name)
    s = u.s
    u.binding_table()
    u.w("PyObject* %s = nullptr;" % names.symbol("tyds", s))
    u.w()
    u.traits(["static PyObject* slot() { return %s; }" % names.symbol("tyds", s),
              "static PyTypeObject* type() { return reinterpret_cast<PyTypeObject*>(%s); }" % names.symbol("tyds", s),
              'static constexpr const char* spec_name = "%s";' % decl.python_name,
              "static constexpr bool takes_reference_handle = false;"])
    u.validity([])
    u.is_not_valid_query(table_only=True)
    if decl.extends:
        raise ApiError("%s: an implementable interface extending others is not supported" % decl.source)
    entries = u.methods()
    props = u.properties(interface=True)
    extra_bind = names.member("blts", s, "zrvsc2p_gettpextrabind")
    u.w("static PyObject* %s(PyObject*, PyObject*) {" % extra_bind)
    u.w("    return wt::extra_handle<Traits, Traits::slot_extra_bind>();")
    u.w("}")
    u.w()
    u.method_table(entries, "wt::PyInterfaceHelpers<Traits>",
                   [("_zrvsc2p_gettpextrabind", extra_bind, "METH_NOARGS | METH_STATIC")])
    set_dict = names.symbol("uafn", s, "GenericSetDict")
    u.w("static int %s(PyObject* self, PyObject* value, void* closure) {" % set_dict)
    u.w("    return wt::interface_set_dict<Traits>(self, value, closure);")
    u.w("}")
    u.w()
    table = u.property_table(props, dict_setter=set_dict)
    tp_new, tp_init, tp_dealloc = (names.symbol("tpsb", s, slot) for slot in ("tp_new", "tp_init", "tp_dealloc"))
    u.w("static PyObject* %s(PyTypeObject* type, PyObject* args, PyObject* kwargs) {" % tp_new)
    u.w("    return wt::interface_tp_new<Traits>(type, args, kwargs);")
    u.w("}")
    u.w("static int %s(PyObject* self, PyObject* args, PyObject* kwargs) {" % tp_init)
    u.w("    return wt::interface_tp_init<Traits>(self, args, kwargs);")
    u.w("}")
    u.w()
    u.w("#if PYSH_HEAPTYPE_DEALLOC_RELEASES_TYPE")
    u.w("#define ORBYTE_INTERFACE_DEALLOC wrapPyDerivlTp_tp_dealloc")
    u.w("#else")
    u.w("static void %s(PyObject* self) { wt::interface_tp_dealloc<Traits>(self); }" % tp_dealloc)
    u.w("#define ORBYTE_INTERFACE_DEALLOC %s" % tp_dealloc)
    u.w("#endif")
    u.w()
    u.w("static PyType_Slot %s[] = {" % names.symbol("slts", s))
    slots = [
        ("Py_tp_dealloc", "reinterpret_cast<void*>(static_cast<destructor>(ORBYTE_INTERFACE_DEALLOC))"),
        ("Py_tp_repr", "reinterpret_cast<void*>(wt::interface_tp_repr<Traits>)"),
        ("Py_tp_hash", "reinterpret_cast<void*>(wt::interface_tp_hash<Traits>)"),
        ("Py_tp_traverse", "reinterpret_cast<void*>(wrapPyDerivlTp_tp_traverse)"),
        ("Py_tp_clear", "reinterpret_cast<void*>(wrapPyDerivlTp_tp_clear)"),
        ("Py_tp_richcompare", "reinterpret_cast<void*>(wt::interface_tp_richcompare<Traits>)"),
        ("Py_tp_methods", names.symbol("tymd", s) + ".data()"),
        ("Py_tp_getset", table),
        ("Py_tp_init", "reinterpret_cast<void*>(%s)" % tp_init),
        ("Py_tp_new", "reinterpret_cast<void*>(%s)" % tp_new),
        ("Py_tp_members", "wrapPyDerivlTp_tp_members"),
    ]
    for slot, value in slots:
        u.w("    {%s, %s}," % (slot, value))
    u.w("    {0, nullptr},")
    u.w("};")
    u.w("#undef ORBYTE_INTERFACE_DEALLOC")
    u.w()
    u.w("PyType_Spec %s = {" % names.symbol("spec", s))
    u.w('    "%s", sizeof(PyDerivlTpObject), 0, wt::interface_type_flags(), %s};' % (
        decl.python_name, names.symbol("slts", s)))
    u.w()
    takes, returns = usage
    if decl.qualified_name in takes:
        u.w("int %s(PyObject* obj, VariantArg* out) { return wt::pyinterface_to_clr<Traits>(obj, out); }" % names.to_clr(s))
        u.w()
    if decl.qualified_name in returns:
        # the Python implementation itself, else a new instance bound to the handle
        u.w("PyObject* %s(const VariantArg& value) {" % names.to_py(s))
        u.w("    return fn_conv_clr_twinorgntp_to_py_twinorgntp(value, Traits::type());")
        u.w("}")
        u.w()
    found = upcalls(u)
    return u.text(), found


def upcall_name(u, python):
    """The interned attribute name an upcall reads, calls or assigns."""
    if python in UPCALL_NAMES and not u.include:
        return UPCALL_NAMES[python]
    if not u.include:
        raise ApiError("%s: no interned name for the upcall member %r" % (u.decl.source, python))
    function = "upcall_name_%s" % python
    if function not in u.anon_names:
        u.anon_names.add(function)
        u.a("PyObject* %s() {" % function)
        u.a('    static PyObject* const name = PyUnicode_InternFromString("%s");' % python)
        u.a("    return name;")
        u.a("}")
    return function + "()"


def upcalls(u):
    """The exported functions through which the managed side runs the members of a
    Python implementation: (slot, name, declaration) each. A property's getter takes
    its slot, a writable property's setter the next one (bindings.upcalls)."""
    d = u.decl
    found = []

    def export(slot, name, params, body):
        signature = "int %s(%s)" % (name, ", ".join(params))
        u.w('extern "C" __attribute__((visibility("default"))) %s {' % signature)
        u.w("    " + body)
        u.w("}")
        u.w()
        found.append((slot, name, "int %s(%s)" % (name, ", ".join(p.rsplit(" ", 1)[0] for p in params))))

    # a member waiting for its types ("later") keeps its slot number but has no export yet
    for up in bindings.upcalls(d):
        if up.target.later:
            continue
        if up.role == "get":
            prop = up.target
            into = u.into(prop.type)
            export(up.slot, up.function, ["PyObject* implementation", "%s* out" % into_record(into), "PyObject** made"],
                   "return wt::upcall_get<%s>(implementation, %s, out, made);" % (into, upcall_name(u, prop.python)))
            continue
        if up.role == "set":
            prop = up.target
            r = u.result_kind(prop.type)
            export(up.slot, up.function, ["PyObject* implementation", "%s::native value" % r, "PyObject** made"],
                   "return wt::upcall_set<%s>(implementation, %s, value, made);" % (r, upcall_name(u, prop.python)))
            continue
        method = up.target
        kinds = []
        params = ["PyObject* implementation"]
        for i, p in enumerate(method.params):
            if p.mode:
                raise ApiError("%s: an upcall has no %s parameters" % (method.where, p.mode))
            r = u.result_kind(p.type)
            kinds.append(r)
            params.append("%s::native a%d" % (r, i))
        if method.result == "void":
            into = "wt::NoInto"
            result = "nullptr"
        else:
            into = u.into(method.result)
            params.append("%s* result" % into_record(into))
            result = "result"
        params.append("PyObject** out")
        arguments = ", ".join(["implementation", upcall_name(u, method.python), result, "out"]
                              + ["a%d" % i for i in range(len(method.params))])
        export(up.slot, up.function, params,
               "return wt::upcall_method<%s>(%s);" % (", ".join([into] + kinds), arguments))
    return found


def into_record(into):
    return "%s::record" % into





def emit(decl, by_name, usage, include=None):
    Unit.include = include
    if decl.kind == "enum":
        return emit_enum(decl, by_name, usage)
    if decl.kind == "pyinterface":
        return emit_pyinterface(decl, by_name, usage)
    return emit_static(decl, by_name, usage)
