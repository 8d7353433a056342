"""Checks the description against a second source: the member signatures taken from
the documentation's member tables (`member-signatures.json`, beside the binding
orders), the shim names of the documented binding orders, and a few facts the
description states twice (iteration tags, scalar element converters, the
registration order).

The description and the C# stand-in are generated from the same text, so a slip in
a type (float for double, a dropped `out`, `IList` for `List`) would bind, cross and
round-trip in every test and only corrupt arguments against the real assembly: only
a comparison with the documentation finds it.
"""
import json
import re

from api_model import ApiError
import bindings
from type_spellings import (SIGNATURE, canonical, optional_form, param_width, read_result, read_type, shown_forms,
                            undeclared, use_catalogue, widths)

# ---------------------------------------------------------------------------
# Kinds of the member tables -> the description's member kinds.
METHOD, STATIC, CTOR, GET, GETSET, FIELD, INDEXER = (
    "method", "static method", "constructor", "property get", "property get+set", "static field", "indexer")
_KIND_WORDS = [
    (re.compile(r"^constructor"), CTOR),
    (re.compile(r"static property|static field|class attribute"), FIELD),
    (re.compile(r"^(?:static|class method)"), STATIC),
    (re.compile(r"static method"), STATIC),
    (re.compile(r"read-only|read only|\(get\)|property get$|^property get[^+]"), GET),
    (re.compile(r"read-write|read/write|get\+set"), GETSET),
    (re.compile(r"^property"), "property"),
    (re.compile(r"subscription|indexer"), INDEXER),
    (re.compile(r"^instance"), METHOD),
    # "method" alone heads tables of instance and static methods alike
    (re.compile(r"^method"), "method?"),
]


def member_kind(text):
    """The description's kind for a kind cell, or None where the cell says none."""
    for pattern, kind in _KIND_WORDS:
        if pattern.search(text or ""):
            return kind
    return None


# ---------------------------------------------------------------------------
# The described members, by the managed member they bind.

class Described(object):
    def __init__(self, kind, python, params, result, where, overload=None, later=False):
        self.kind = kind
        self.python = python
        self.params = params   # [Param] or None (properties, fields, indexers)
        self.result = result   # the description's type ("void" for none), None for constructors
        self.where = where
        self.overload = overload
        self.later = later


def described_members(decl):
    """{managed member name: Described} of one declaration's own members."""
    out = {}
    for binding in bindings.binding_order(decl):
        target = binding.target
        if binding.role == "ctor":
            item = Described(CTOR, decl.name, list(target), None, target.where or decl.source, binding.overload,
                             target.later)
        elif binding.role == "method":
            item = Described(STATIC if target.static else METHOD, target.python, target.params, target.result,
                             target.where, binding.overload, target.later)
        elif binding.role in ("get", "set"):
            item = Described(GETSET if target.writable else GET, target.python, None, target.type, target.where,
                             later=target.later)
        elif binding.role == "static":
            item = Described(FIELD, target.python, None, target.type, target.where, later=target.later)
        elif binding.role in ("sq_get", "sq_set"):
            item = Described(INDEXER, None, None, target.type, target.where)
        else:
            continue
        out[binding.name] = item
    return out


def _managed_names(member):
    return list(member.get("managed_members") or []) or list(member.get("managed_by_rule") or [])


class Report(object):
    """Counts of what the documentation leaves open, for the generator's notes."""

    def __init__(self):
        self.documented = 0   # members the documentation lists for the described types
        self.unread = []      # (where, what, text): spellings this table does not read
        self.untyped = []     # (where, what): cells the documentation gives no type in (null)
        self.upcalls = 0      # upcall slots compared
        self.open_width = []  # (where, what): floats whose width the documentation leaves open
        self.open_static = []  # (where, what): static methods under a kind cell that says "method" only
        self.open_optional = []  # (where, what): "T or None" of a value type, Nullable or a null handle
        self.undescribed = []  # (type, python): documented members the description lacks a match for

    def summary(self):
        """The one line every run prints: what the check could not compare."""
        return ("member signatures: %d of %d documented members matched to nothing, %d type cells unread "
                "(and %d the documentation gives no type); %d upcall slots compared" % (
                    len(self.undescribed), self.documented, len(self.unread), len(self.untyped), self.upcalls))


def check_type(decl, entry, by_name, by_table, report=None):
    """One declaration against its documented entry; raises at the first difference."""
    report = report or Report()
    where = decl.source
    qualified = entry["type"]
    if qualified != decl.qualified_name:
        raise ApiError("%s: %s is documented as %s" % (where, decl.qualified_name, qualified))
    if entry.get("module") is not None and entry["module"] != decl.submodule:
        raise ApiError("%s: %s is in module %r here, %r in the documentation" % (
            where, decl.name, decl.submodule, entry["module"]))
    _check_base(decl, entry, by_name)
    if decl.kind == "enum":
        _check_enum(decl, entry)
    if decl.pending:
        return report
    mine = described_members(decl)
    _check_upcalls(decl, entry, report)
    for member in entry.get("members") or []:
        report.documented += 1
        if _template_member(decl, member, by_name):
            continue
        names = _managed_names(member)
        if not names and member_kind(member.get("kind")) == INDEXER:
            names = ["btp_SqGetItem"]  # the subscription row names no managed member
        owner = member.get("managed_table")
        if isinstance(owner, dict):
            # a derived interface's row names, per managed member, the interface whose table binds it
            tables = {bindings.table_name(by_name[t]) if t in by_name else t for t in owner.values()}
            owner = tables.pop() if len(tables) == 1 else None
        if owner and owner != bindings.table_name(decl):
            other = by_table.get(owner)
            if other is None or other.pending:
                continue
            own = described_members(other)
        else:
            own = mine
        matched = [own[n] for n in names if n in own]
        if not matched and own is mine:
            # a derived interface lists the members of the interfaces it extends, bound in their tables
            for other in _extended(decl, by_name):
                theirs = described_members(other)
                if names and all(n in theirs for n in names):
                    own, matched = theirs, [theirs[n] for n in names]
                    break
        if not matched:
            if names and all(n.startswith("btp_") and n not in ("btp_SqGetItem", "btp_SqSetItem") for n in names):
                continue  # the template's helper members
            report.undescribed.append((decl.qualified_name, member.get("python")))
            continue
        _check_member(decl, member, names, matched, own, by_name, report)
    return report


def _extended(decl, by_name):
    """The interfaces a derived interface extends, transitively, nearest first."""
    found = []
    pending = list(decl.extends)
    while pending:
        other = by_name.get(pending.pop(0))
        if other is not None and other not in found and not other.pending:
            found.append(other)
            pending.extend(other.extends)
    return found


def _ancestors(decl, by_name):
    """The type and its described bases (classes) or extended interfaces."""
    found = [decl]
    while found[-1].base in by_name:
        found.append(by_name[found[-1].base])
    return found + _extended(decl, by_name)


# The helper members the template gives each kind of type (runtime/types/type_helpers.h).
HELPERS = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable", "get_type",
           "_zrvsc2p_asserttp"]
KIND_HELPERS = {"_as_uni_enum": ("enum",), "_zrvsc2p_gettpextrabind": ("struct", "interface", "pyinterface"),
                "_zrvsc2p_gettpextratie": ("struct",)}


def _template_member(decl, member, by_name):
    """Whether a documented row is one of the members the template gives a type (helpers,
    the disposable protocol, the instance dictionary, iteration, no constructor), which
    binds no managed member of its own. Such a row is checked against what the
    description says of the type; answers False for any other row."""
    python = (member.get("python") or "").replace("`", "")
    where = decl.source
    label = "%s.%s" % (decl.qualified_name, python)
    if python in HELPERS or python in KIND_HELPERS:
        if _managed_names(member) and not all(n.startswith("btp_") for n in _managed_names(member)):
            return False
        if decl.kind not in KIND_HELPERS.get(python, (decl.kind,)):
            raise ApiError("%s: %s: a %s has no such helper, the documentation lists it" % (where, label, decl.kind))
        return True
    if python in ("__enter__", "__exit__", "__enter__, __exit__"):
        if not any(d.disposable for d in _ancestors(decl, by_name)):
            raise ApiError("%s: %s is not disposable here, the documentation gives it %s" % (
                where, decl.qualified_name, python))
        return True
    if python == "__dict__":
        if decl.kind != "pyinterface":
            raise ApiError("%s: %s: only an implementable interface has an instance dictionary" % (where, label))
        return True
    if python == "iteration" or member.get("kind") in ("iteration", "iter()"):
        iterating = [d for d in _ancestors(decl, by_name) if d.iterates]
        if not iterating:
            raise ApiError("%s: %s does not iterate here, the documentation iterates it" % (
                where, decl.qualified_name))
        tags = re.findall(r"\b[0-9A-F]{8}\b", " ".join(filter(None, [member.get("result"), member.get("managed")])))
        if tags and iterating[0].iterates[1] not in tags:
            raise ApiError("%s: %s iterates the element tag %s here, %s in the documentation" % (
                iterating[0].source, decl.qualified_name, iterating[0].iterates[1], tags[0]))
        return True
    if member_kind(member.get("kind")) == CTOR and (member.get("managed") or "").strip() == "-":
        # the documentation gives the type no managed constructor
        if decl.ctors:
            raise ApiError("%s: %s has constructors here, none in the documentation" % (where, decl.qualified_name))
        return True
    return False


def _check_upcalls(decl, entry, report):
    """The upcall slots of an implementable interface: slot, exported function and the
    Python member it calls, as the documentation lists them."""
    documented = entry.get("upcalls")
    if decl.kind != "pyinterface":
        if documented:
            raise ApiError("%s: %s is not implementable here, the documentation gives it upcalls" % (
                decl.source, decl.qualified_name))
        return
    if documented is None:
        return
    mine = bindings.upcalls(decl)
    by_function = {u["function"]: u for u in documented}
    for up in mine:
        label = "%s.%s" % (decl.qualified_name, up.python)
        doc = by_function.get(up.function)
        if doc is None:
            raise ApiError("%s: %s: upcall %s (slot %d) is not among the documented upcalls" % (
                up.where, label, up.function, up.slot))
        if doc["slot"] != up.slot:
            raise ApiError("%s: %s: upcall slot %d here, %d in the documentation (%s)" % (
                up.where, label, up.slot, doc["slot"], up.function))
        if doc["python"] != up.python:
            raise ApiError("%s: %s: upcall slot %d calls %s here, %s in the documentation" % (
                up.where, label, up.slot, up.python, doc["python"]))
        report.upcalls += 1
    exported = set(u.function for u in mine)
    for doc in documented:
        if doc["function"] not in exported:
            raise ApiError("%s: %s has no member for upcall slot %d, %s in the documentation (%s)" % (
                decl.source, decl.qualified_name, doc["slot"], doc["python"], doc["function"]))


def _check_base(decl, entry, by_name):
    if decl.kind not in ("class", "struct"):
        return
    base = entry.get("base")
    if base is None:
        return
    documented = None if base in ("none", "object") or base.startswith(("Int", "none")) else base.split(".")[-1]
    if documented != decl.base:
        raise ApiError("%s: %s derives from %s here, from %s in the documentation" % (
            decl.source, decl.name, decl.base or "no wrapper type", documented or "no wrapper type"))


def _check_enum(decl, entry):
    where = decl.source
    text = " ".join(filter(None, [entry.get("kind"), entry.get("base")]))
    flag = re.search(r"IntFlag|IntEnum", text)
    if flag is not None and (flag.group(0) == "IntFlag") != decl.flag:
        raise ApiError("%s: %s is %s here, %s in the documentation" % (
            where, decl.name, "IntFlag" if decl.flag else "IntEnum", flag.group(0)))
    if re.search(r"\bbyte", text) and not decl.byte_based:
        raise ApiError("%s: %s is byte-based in the documentation" % (where, decl.name))
    documented = entry.get("enum_members")
    if documented is None:
        return
    lines = decl.member_lines or [where] * len(decl.members)
    for position, (mine, theirs) in enumerate(zip(decl.members, documented)):
        if mine[0] != theirs["name"]:
            raise ApiError("%s: %s: member %d is %s here, %s in the documentation" % (
                lines[position], decl.name, position, mine[0], theirs["name"]))
        if theirs.get("value") is not None and mine[1] != theirs["value"]:
            raise ApiError("%s: %s.%s is %d here, %d in the documentation" % (
                lines[position], decl.name, mine[0], mine[1], theirs["value"]))
    if len(decl.members) != len(documented):
        raise ApiError("%s: %s has %d members here, %d in the documentation" % (
            where, decl.name, len(decl.members), len(documented)))


def _receiver(member):
    """METHOD or STATIC where the documented native signature shows whether a receiver
    handle comes before the arguments, else "method?"."""
    match = SIGNATURE.match((member.get("managed") or "").strip())
    params = member.get("parameters")
    if match is None or params is None:
        return "method?"
    natives = [a.strip() for a in match.group("args").split(",") if a.strip() and a.strip() != "none"]
    if len(natives) == len(params) + 1 and natives[0] == "handle":
        return METHOD
    if len(natives) == len(params):
        return STATIC
    return "method?"


def _says_static(member):
    remarks = [member.get("note"), member.get("managed")] + [p.get("note") for p in member.get("parameters") or []]
    return any(re.search(r"\bstatic\b", r or "") for r in remarks)


_PROPERTY_LIST = re.compile(r"[…]|\.\.\.")


def _check_member(decl, member, names, matched, own, by_name, report):
    first = matched[0]
    where = first.where
    python = member.get("python")
    label = "%s.%s" % (decl.qualified_name, first.python or "[]")
    documented_kind = member_kind(member.get("kind"))
    several = len([n for n in names if n.startswith(("get_", "getsa_"))]) > 1
    if documented_kind == "property" or (documented_kind in (GET, GETSET) and several):
        documented_kind = None
        # a property's access follows from its accessors
        if all(n.startswith(("get_", "set_")) for n in names):
            getters = set(n[4:] for n in names if n.startswith("get_"))
            setters = set(n[4:] for n in names if n.startswith("set_"))
            documented_kind = GETSET if getters == setters else (GET if not setters else None)
    if documented_kind == INDEXER or first.kind == INDEXER:
        documented_kind = None  # an indexer's cell names its access only in words
    # the managed member it calls decides the kind where the cell says none
    if documented_kind is None and names:
        if names[0].startswith("getsa_"):
            documented_kind = FIELD
    if documented_kind in (METHOD, "method?") and _says_static(member):
        documented_kind = STATIC  # a kind cell for the whole table, the row's remark names the exception
    if documented_kind == "method?":
        documented_kind = _receiver(member)
    if documented_kind == "method?":
        documented_kind = None if first.kind in (METHOD, STATIC) else METHOD
        if first.kind == STATIC:
            report.open_static.append((where, label))
    if documented_kind is not None and documented_kind != first.kind:
        raise ApiError("%s: %s is a %s here, a %s in the documentation" % (where, label, first.kind, documented_kind))
    if python and not several and not _PROPERTY_LIST.search(python) and first.python is not None:
        if python != first.python:
            raise ApiError("%s: %s: Python name %s here, %s in the documentation" % (
                where, label, first.python, python))
    index = member.get("overload_index")
    if index is not None and first.overload is not None and index != first.overload:
        raise ApiError("%s: %s: overload %d here, %d in the documentation" % (where, label, first.overload, index))
    receiver = first.kind in (METHOD,) or first.kind in (GET, GETSET)
    per_param, result_width, wide = widths(member, receiver)
    params = member.get("parameters")
    if params is not None and first.params is not None:
        _check_params(decl, member, params, first, label, by_name, per_param, wide, report)
    result = member.get("result")
    if first.kind == CTOR or result is None:
        return
    remarks = " ".join(filter(None, [member.get("note"), member.get("managed")]))
    forms = read_result(result, by_name, result_width or wide, decl)
    if forms is None:
        # "a live array wrapper of decoders": the remark names the wrapper, and so the element
        wrapper = re.search(r"_ArrayWrapper_[0-9A-F]{8}\b", remarks)
        forms = read_result(wrapper.group(0), by_name, result_width or wide, decl) if wrapper else None
    if forms is None:
        report.unread.append((where, label, result))
        return
    forms = _narrow_lists(forms, remarks)
    if first.later and undeclared(forms):
        return  # waits for its type
    if len(forms) > 1 and forms & {"double", "float"}:
        report.open_width.append((where, label + " result"))
    if forms == {"int"} and (re.search(r"\bunsigned 32-bit\b", member.get("note") or "")
                             or (decl.qualified_name, member.get("python")) in UNSIGNED_IN_TEXT):
        forms = {"uint"}  # "int, unsigned 32-bit", its remark kept apart from the type
    if re.search(r"\boptional\b", member.get("note") or ""):
        forms = set(optional_form(f, by_name) for f in forms)
    elif re.search(r"->\s*handle\b", member.get("managed") or ""):
        forms = set(f[:-1] if f.endswith("?") and f[:-1] in by_name else f for f in forms)
    if len(forms) > 1 and any(f + "?" in forms for f in forms):
        report.open_optional.append((where, label))
    mine = canonical(first.result, by_name)
    if mine not in forms:
        raise ApiError("%s: %s: %s %s here, %s in the documentation (%r)" % (
            where, label, "result" if first.kind in (METHOD, STATIC) else "type", mine,
            " or ".join(sorted(forms)), result))


def _narrow_lists(forms, remarks):
    """"list of T" reads as List<T> or IList<T>; a remark naming the wrapper type settles it."""
    lists = set(f for f in forms if f.startswith("List<"))
    interfaces = set(f for f in forms if f.startswith("IList<"))
    if not (lists and interfaces):
        return forms
    if re.search(r"(?<![A-Za-z])_ListWrapper_", remarks or ""):
        return forms - interfaces
    if re.search(r"_IListWrapper_", remarks or ""):
        return forms - lists
    return forms


# Members whose table cell says "int" where their binding table and converter are unsigned
# 32-bit: the text holds. (type, argument or property name)
UNSIGNED_IN_TEXT = {("DriverException", "code"), ("DriverException", "error_code")}


def _check_params(decl, member, params, first, label, by_name, per_param, wide, report):
    where = first.where
    mine = first.params
    if len(mine) != len(params):
        raise ApiError("%s: %s takes %d arguments here, %d in the documentation (%s)" % (
            where, label, len(mine), len(params), ", ".join(p["name"] for p in params)))
    for position, (param, theirs) in enumerate(zip(mine, params)):
        if theirs.get("name") and param.name != theirs["name"]:
            raise ApiError("%s: %s: argument %d is named %s here, %s in the documentation" % (
                where, label, position, param.name, theirs["name"]))
        width = per_param[position] or param_width(theirs) or wide
        spelt = read_type(theirs.get("type"), by_name, width, decl)
        mode = theirs.get("mode")
        if mode and (param.mode or "") != mode:
            raise ApiError("%s: %s: argument %s is %s here, %s in the documentation" % (
                where, label, param.name, param.mode or "passed by value", mode))
        if spelt.byref and param.mode not in ("out", "ref"):
            raise ApiError("%s: %s: argument %s is passed by value here, by reference in the documentation" % (
                where, label, param.name))
        if mode == "" and not spelt.byref and param.mode:
            raise ApiError("%s: %s: argument %s is %s here, passed by value in the documentation" % (
                where, label, param.name, param.mode))
        if spelt.forms is None:
            if theirs.get("type") is None:
                report.untyped.append((where, "%s(%s)" % (label, param.name)))
            elif not spelt.byref:
                report.unread.append((where, label, theirs.get("type")))
            continue
        if len(spelt.forms) > 1 and spelt.forms & {"double", "float"}:
            report.open_width.append((where, "%s(%s)" % (label, param.name)))
        forms = _narrow_lists(set(canonical(f, by_name) for f in spelt.forms), theirs.get("note"))
        if forms == {"int"} and (decl.qualified_name, param.name) in UNSIGNED_IN_TEXT:
            forms = {"uint"}
        if first.later and undeclared(forms):
            continue  # waits for its type
        typed = canonical(param.type, by_name)
        if typed not in forms:
            raise ApiError("%s: %s: argument %s is %s here, %s in the documentation (%r)" % (
                where, label, param.name, typed, shown_forms(forms), theirs.get("type")))


# ---------------------------------------------------------------------------
# Shim names, iteration tags, element converters, registration order.

def check_shims(types, elements, entries):
    """Each binding table's documented shim type is the one the description derives."""
    by_table = {e["table"]: e for e in entries}
    for decl in types:
        entry = by_table.get(bindings.table_name(decl))
        if entry is not None and entry.get("shim") and entry["shim"] != bindings.shim_type_name(decl):
            raise ApiError("%s: %s binds the shim %s, documented as %s (check its namespace line)" % (
                decl.source, decl.name, bindings.shim_type_name(decl), entry["shim"]))
    for element, kind, shim, _ in elements.tables():
        entry = by_table.get("PyHost_gn_%s_%s" % (kind, element.tag))
        if entry is not None and entry.get("shim") and entry["shim"] != shim:
            raise ApiError("%s: the %s table of %s binds the shim %s, documented as %s" % (
                element.source, kind, element.tag, shim, entry["shim"]))


# the converter each scalar element crosses with from Python
SCALAR_CONVERTERS = {
    "int16": "fn_conv_py_long_to_clr_int16", "int32": "fn_conv_py_long_to_clr_int32",
    "uint16": "fn_conv_py_ulong_to_clr_uint16", "uint32": "fn_conv_py_ulong_to_clr_uint32",
    "double": "fn_conv_py_float_to_clr_double", "bool": "fn_conv_py_bool_to_clr_bool",
    "string": "fn_conv_py_string_to_clr_string", "bytes": "fn_conv_py_bytes_to_clr_bytes",
    "object": "fn_conv_py_variant_to_clr_variant", "DateTime": "fn_conv_py_datetime_to_clr_datetime",
}
SCALAR_FORMS = {"int16": "int16", "int32": "int32", "uint16": "uint16", "uint32": "uint32", "double": "double",
                "bool": "bool", "string": "string", "bytes": "bytes", "object": "object", "DateTime": "datetime"}


# catalogue element -> the value kind a description writes for it
ELEMENT_KINDS = {"int32": "int", "int32[]": "int[]", "double": "double", "bool": "bool", "string": "str"}


def check_elements(types, elements):
    """`iterates <Element> <TAG>` names its catalogue row; scalar rows name their own converters."""
    by_tag = {e.tag: e for e in elements.elements}
    for e in elements.elements:
        if e.element in SCALAR_FORMS or e.form in SCALAR_FORMS.values():
            if SCALAR_FORMS.get(e.element) != e.form:
                raise ApiError("%s: element %s crosses as %s" % (e.source, e.element, e.form))
            if e.from_python is not None and e.from_python != SCALAR_CONVERTERS[e.element]:
                raise ApiError("%s: element %s converts with %s, not %s" % (
                    e.source, e.element, e.from_python, SCALAR_CONVERTERS[e.element]))
        if e.form == "int32array":
            int32 = [x.tag for x in elements.elements if x.element == "int32"]
            for converter in (e.to_python, e.from_python):
                if converter is not None and not converter.endswith("_array_%s" % "".join(int32[:1])):
                    raise ApiError("%s: %s is not the int32 array converter" % (e.source, converter))
    for decl in types:
        if decl.iterates is None or not elements.elements:
            continue
        element, tag = decl.iterates
        row = by_tag.get(tag)
        if row is None:
            raise ApiError("%s: %s iterates the unknown element tag %s" % (decl.source, decl.name, tag))
        # a scalar element is written as the description's value kind ("int[]" for int32[])
        written = ELEMENT_KINDS.get(row.element, row.element.split(".")[-1])
        if written != element.split("+")[-1]:
            raise ApiError("%s: %s iterates %s, but tag %s is the element %s" % (
                decl.source, decl.name, element, tag, row.element))
        if not row.has("iter"):
            raise ApiError("%s: %s iterates %s, which has no enumerator" % (decl.source, decl.name, tag))


def check_registration_order(types, by_name, path, shown=None):
    """A base, a containing type and an extended interface register before the type."""
    position = {}
    order = []
    lines = []
    with open(path) as f:
        for number, raw in enumerate(f, 1):
            name = raw.split("#", 1)[0].strip()
            if name:
                position[name] = len(order)
                order.append(name)
                lines.append(number)
    for decl in types:
        mine = position.get(decl.python_name[len("zorvik.orbyte."):].lstrip("."))
        if mine is None:
            continue
        firsts = [decl.base] + list(decl.extends) + [decl.container]
        for name in filter(None, firsts):
            other = by_name.get(name)
            if other is None:
                continue
            theirs = position.get(other.python_name[len("zorvik.orbyte."):].lstrip("."))
            if theirs is not None and theirs > mine:
                raise ApiError("%s:%d: %s registers before %s (line %d), which it builds on" % (
                    shown or path, lines[mine], order[mine], order[theirs], lines[theirs]))


# ---------------------------------------------------------------------------

def load(path):
    with open(path) as f:
        return json.load(f)


def check_all(types, by_name, elements, order_path, entries, signatures, shown_order=None):
    """Every check of this module; `entries` (binding orders) and `signatures` may be None."""
    check_elements(types, elements)
    check_registration_order(types, by_name, order_path, shown_order)
    if entries is not None:
        check_shims(types, elements, entries)
    use_catalogue(elements)
    report = Report()
    if signatures is None:
        return report
    documented = {e["binding_table"]: e for e in signatures}
    by_table = {bindings.table_name(d): d for d in types}
    for decl in types:
        entry = documented.get(bindings.table_name(decl))
        if entry is not None:
            check_type(decl, entry, by_name, by_table, report)
    # every documented upcall slot belongs to a described interface
    for entry in signatures:
        for up in entry.get("upcalls") or []:
            if entry["binding_table"] not in by_table:
                raise ApiError("upcall slot %d (%s) of %s: the interface is not described" % (
                    up["slot"], up["function"], entry["type"]))
    return report
