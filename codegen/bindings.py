"""What the template derives from a declaration: binding orders, helper tails and
the checks against the documented orders (the names of the generated symbols and shims
are in names.py)."""
from api_model import ApiError
from names import shim_type_name, stem, table_name  # noqa: F401 (also imported from here)
from names import upcall as upcall_function

HELPER_TAILS = {
    "class": ["TypeOf", "CastTo", "ReInterpretObj", "CastAs", "IsAssignable"],
    "struct": ["TypeOf", "CastTo", "ReInterpretObj", "CastAs", "IsAssignable", "GetTpExtraBind", "GetTpExtraTie"],
    "enum": ["TypeOf", "CastTo", "ReInterpretObj", "AsUniEnum", "CastAs", "IsAssignable", "GetType"],
    "interface": ["TypeOf", "CastTo", "CastAs", "IsAssignable", "GetTpExtraBind"],
    "pyinterface": ["TypeOf", "CastTo", "CastAs", "IsAssignable", "GetType", "GetTpExtraBind"],
    "bare": ["TypeOf"],
}


def helper_tail(decl):
    tail = list(HELPER_TAILS[decl.kind])
    if decl.cast_from:
        tail.insert(tail.index("CastTo") + 1, "CastFrom")
    return tail


class Binding(object):
    """One managed member of a binding table, in binding order."""

    def __init__(self, name, role, target=None, overload=None):
        self.name = name          # the managed member name bound ("ctor_000_Node", "get_Name", ...)
        self.role = role          # ctor, method, get, set, static, sq_get, sq_set, helper
        self.target = target      # the ctor params / Method / Property / Field / Indexer / helper name
        self.overload = overload  # overload number within its ctor or method name
        self.slot = None


def method_groups(decl):
    """Methods grouped by managed name in declaration order: [(managed name, [Method...])]."""
    groups = []
    index = {}
    for method in decl.methods:
        if method.managed not in index:
            index[method.managed] = len(groups)
            groups.append((method.managed, []))
        groups[index[method.managed]][1].append(method)
    return groups


def binding_order(decl):
    order = []
    for number, params in enumerate(decl.ctors):
        order.append(Binding("ctor_%03d_%s" % (number, decl.name), "ctor", params, number))
    for managed, overloads in method_groups(decl):
        for number, method in enumerate(overloads):
            order.append(Binding("call_%03d_%s" % (number, managed), "method", method, number))
    for prop in decl.properties:
        order.append(Binding("get_" + prop.managed, "get", prop))
        if prop.writable:
            order.append(Binding("set_" + prop.managed, "set", prop))
    for field in decl.fields:
        order.append(Binding("getsa_" + field.managed, "static", field))
    if decl.indexer is not None:
        order.append(Binding("btp_SqGetItem", "sq_get", decl.indexer))
        if decl.indexer.writable:
            order.append(Binding("btp_SqSetItem", "sq_set", decl.indexer))
    for helper in helper_tail(decl):
        order.append(Binding("btp_" + helper, "helper", helper))
    for slot, binding in enumerate(order):
        binding.slot = slot
    return order


# The kinds of the documented binding orders each declared kind may carry.
DOCUMENTED_KINDS = {"class": ("class",), "struct": ("value", "valuecf"), "enum": ("enum",),
                    "interface": ("interface",), "pyinterface": ("impl",), "bare": ("ioext",)}


def check_bindings(decl, order, orders=None, kinds=None):
    """The derived binding order against the count the type states and, where the
    binding orders of the documentation are at hand, against their member names.

    A "pending" type binds only its helper tail until its members are described:
    its stated count is still the documentation's, and its tail must end the
    documented order."""
    names = [b.name for b in order]
    if decl.pending:
        if len(order) > decl.stated_bindings:
            raise ApiError("%s: %s binds %d members but its documentation states %d" % (
                decl.source, decl.name, len(order), decl.stated_bindings))
    elif decl.stated_bindings != len(order):
        raise ApiError("%s: %s binds %d members but its documentation states %d: %s" % (
            decl.source, decl.name, len(order), decl.stated_bindings, ", ".join(names)))
    if orders is None:
        return
    kinds = kinds or {}
    documented = orders.get(table_name(decl)) or orders.get(shim_type_name(decl))
    if documented is None:
        raise ApiError("%s: %s (%s) is not among the documented binding orders" % (
            decl.source, decl.name, table_name(decl)))
    kind = kinds.get(table_name(decl)) or kinds.get(shim_type_name(decl))
    if kind is not None and kind not in DOCUMENTED_KINDS[decl.kind]:
        raise ApiError("%s: %s is declared a %s but documented as a %s type" % (decl.source, decl.name, decl.kind, kind))
    if decl.stated_bindings != len(documented):
        raise ApiError("%s: %s states %d members but its documented binding order has %d" % (
            decl.source, decl.name, decl.stated_bindings, len(documented)))
    expected = documented[len(documented) - len(names):] if decl.pending else documented
    offset = len(documented) - len(expected)
    for position, (mine, theirs) in enumerate(zip(names, expected)):
        if mine != theirs:
            raise ApiError("%s: %s: binding order differs from the documentation at position %d: %s here, %s there" % (
                decl.source, decl.name, position + offset, mine, theirs))


def load_orders(path):
    """The documented binding orders: {table or shim name: [member, ...]}."""
    return {key: members for key, members, _ in _documented(path)}


def load_kinds(path):
    """The documented kind of each binding table: {table or shim name: kind}."""
    return {key: kind for key, _, kind in _documented(path)}


def _documented(path):
    import json
    with open(path) as f:
        entries = json.load(f)
    for entry in entries:
        for key in (entry["table"], entry["shim"]):
            yield key, entry["members"], entry.get("kind")


class Upcall(object):
    """One slot of the upcall table that an implementable interface's member fills."""

    def __init__(self, slot, function, python, target, role, where):
        self.slot = slot
        self.function = function  # the exported function, rwpPy_<pafn|mtfn>_<stem>_<NNN>_<member>
        self.python = python      # the Python member it calls ("get_name", "set_name", "to_mesh")
        self.target = target      # the Property or Method
        self.role = role          # get, set, method
        self.where = where


def upcalls(decl):
    """The upcall slots of an implementable interface, members waiting for their types
    ("later") included: a property's getter takes its slot, a writable property's setter
    the next one; then the methods, overloads numbered per Python name."""
    s = stem(decl)
    found = []
    for prop in decl.properties:
        if prop.upcall is None:
            continue
        found.append(Upcall(prop.upcall, upcall_function("pafn", s, "get_" + prop.python), "get_" + prop.python,
                            prop, "get", prop.where))
        if prop.writable:
            found.append(Upcall(prop.upcall + 1, upcall_function("pafn", s, "set_" + prop.python),
                                "set_" + prop.python, prop, "set", prop.where))
    numbers = {}
    for method in decl.methods:
        number = numbers.get(method.python, 0)
        numbers[method.python] = number + 1
        if method.upcall is None:
            continue
        found.append(Upcall(method.upcall, upcall_function("mtfn", s, method.python, number), method.python,
                            method, "method", method.where))
    return found


def helper_slot(order, helper):
    for binding in order:
        if binding.role == "helper" and binding.target == helper:
            return binding.slot
    return None


def managed_type_name(decl):
    nesting = [decl.container] if decl.container else []
    return "global::" + ".".join(["Zorvik", "Orbyte"] + decl.namespace + nesting + [decl.name])

