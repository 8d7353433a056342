"""Checks the description against a second source: the member signatures taken from
the documentation's member tables (`member-signatures.json`, beside the binding
orders), the shim names of the documented binding orders, and a few facts the
description states twice (iteration tags, scalar element converters, the
registration order).

The description and the C# stand-in are generated from the same text, so a slip in
a type (float for double, a dropped `out`, `IList` for `List`) would bind, cross and
round-trip in every test and only corrupt arguments against the real assembly: only
a comparison with the documentation finds it.

The documentation spells one thing several ways ("float", "float (double)", "str or
None", "list interface of Node"); SPELLINGS below is the one place that reads them
into the description's forms. A field the file gives as null is one the
documentation writes in a form the file does not hold: it is skipped, never read as
"none". A spelling SPELLINGS cannot read (running text such as "the cast result")
leaves that field unchecked.
"""
import json
import re

from api_model import ApiError
import bindings

# ---------------------------------------------------------------------------
# Spellings of the documentation -> the description's type forms.
#
# Rows are tried in order; the whole text must match. A result is a template whose
# "{name}" parts are the named groups read again through this table. These forms are
# special:
#   "{open}"       a Python float whose native width the text leaves open; the
#                  member's native signature settles it where the documentation
#                  gives one (see _widths), else double and single both pass
#   "{byref}"      a by-reference parameter ("out" or "ref") whose type the text leaves open
#   "{declared}"   a type the description declares, by its name or its path
#   "{self}"       the type whose member it is
#   "{tag}"        the element of a generic element tag (api/generic_elements.txt)
#   "{lists}"      List<T> or IList<T> of the element T, a word that may be plural
#                  ("byte arrays", "Scene"), read only where it names a known type
#   "{plural}[]"   an array of such an element
# A trailing "?" marks an optional value; references (classes, interfaces, strings,
# objects, streams, collections) drop it, since the description writes them without.
SPELLINGS = [
    (r"(?P<t>.+?),? or None", "{t}?"),
    (r"optional (?P<t>.+)", "{t}?"),
    (r"(?P<t>.+) \(\w*_?(?:Array|List|IList|ICol)Wrapper_[0-9A-F]{8}\)", "{t}"),
    # "a new TextureBase wrapper (with a cross-reference) of the returned handle", "new PushConstant
    # wrapper of the returned handle", "a new PbrMaterial wrapper of ... (wrpPy_conv_...)"
    (r"(?:a )?new (?P<t>\w+)(?: wrapper)?(?: \([^()]*\))?(?: of the returned handle)?(?: \([^()]*\))?", "{t}"),
    (r"the member of (?P<t>\w+)", "{t}"),
    (r"(?P<t>\w+) or any \w+ type", "{t}"),
    (r"(?P<t>[\w.+]+)\?", "{t}?"),
    (r"float \(double\)|double|float, passed as double", "double"),
    (r"float \(single\)|single|single precision|float narrowed to single precision", "float"),
    (r"float|Python float", "{open}"),
    (r"int|int32|int, signed 32-bit|signed 32-bit value|Python int of the signed 32-bit result", "int"),
    (r"uint|uint32|int, unsigned 32-bit", "uint"),
    (r"uint16|int, unsigned 16-bit", "uint16"),
    (r"str|string", "str"),
    (r"bool|True|False", "bool"),
    (r"any|any value|variant|object|the object the managed side returns", "any"),
    (r"bytes|byte-array|byte array|bytes-like(?: object)?|an object with the buffer protocol", "bytes"),
    (r"stream|Stream|a stream|System\.IO\.Stream", "stream"),
    (r"managed type|managed type object|System\.Type|Type"
     r"|the managed run-time type as a reflection Type object|Type of the companion package [\w.]+", "systype"),
    (r"None|nothing", "void"),
    (r"managed array|System\.Array", "Array"),
    (r"datetime\.datetime|datetime|DateTime", "DateTime"),
    (r"by-reference lists?", "{byref}"),
    (r"builder|the receiver itself", "{self}"),
    (r"_ArrayWrapper_(?P<tag>[0-9A-F]{8})", "{tag}[]"),
    (r"(?P<t>[\w.+]+(?:\[\])?)\[\]", "{t}[]"),
    (r"array of unsigned 32-bit integers", "uint[]"),
    (r"array of signed 32-bit integers", "int[]"),
    (r"array of signed 16-bit integers", "short[]"),
    (r"(?:live )?array of (?P<t>[\w.+ ]+?)s?", "{t}[]"),
    (r"IList<(?P<t>[\w.+\[\]]+)>|list interface of (?P<u>[\w.+]+)|list wrapper of (?P<v>[\w.+]+)",
     "IList<{t}{u}{v}>"),
    # a list whose wrapper the row's remark names (_ListWrapper_ or _IListWrapper_), else either
    (r"(?:live |managed )?list of (?P<t>[\w.+ ]+)", "{lists}"),
    (r"(?:a )?live array wrapper of (?P<t>[\w.+ ]+)", "{plural}[]"),
    (r"IEnumerable<(?P<t>[\w.+\[\]]+)>", "IEnumerable<{t}>"),
    (r"ICollection<(?P<t>[\w.+\[\]]+)>|collection interface of (?P<u>[\w.+]+)", "ICollection<{t}{u}>"),
    (r"List<(?P<t>[\w.+\[\]]+)>|list class of (?P<u>[\w.+]+)", "List<{t}{u}>"),
    (r"[A-Za-z_]\w*(?:[.+][A-Za-z_]\w*)*", "{declared}"),
]
_SPELLINGS = [(re.compile("^(?:%s)$" % pattern), template) for pattern, template in SPELLINGS]

# The native forms of a managed signature ("call_000_Dot": handle, double -> double).
NATIVE_WIDTHS = {"double": "double", "doubles": "double", "single": "float", "singles": "float", "float": "float"}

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


class Spelling(object):
    """What a documented type text settles: the acceptable description forms (a set of
    strings, None if unread) and whether it is passed by reference."""

    def __init__(self, forms, byref=False):
        self.forms = forms
        self.byref = byref


# {tag: element}, from the element catalogue (api/generic_elements.txt)
TAG_ELEMENTS = {}


def read_type(text, by_name, width=None, own=None):
    """The description forms a documented type text stands for: a set, or None where
    the text is not a type this table reads. `width` settles an open float."""
    if text is None:
        return Spelling(None)
    text = text.strip().strip("`").strip()
    forms = _read(text, by_name, width, 0, own)
    if forms is None:
        return Spelling(None)
    byref = any(f.startswith("{byref") for f in forms)
    forms = set(f for f in forms if not f.startswith("{byref")) or None
    return Spelling(forms, byref)


def _read(text, by_name, width, depth, own=None):
    if depth > 6:
        return None
    for pattern, template in _SPELLINGS:
        match = pattern.match(text)
        if match is None:
            continue
        if template == "{open}":
            return {width} if width else {"double", "float"}
        if template == "{byref}":
            return {"{byref}"}
        if template == "{self}":
            return {own.qualified_name} if own is not None else None
        if template == "{tag}[]":
            element = TAG_ELEMENTS.get(match.group("tag"))
            read = _read(element, by_name, width, depth + 1, own) if element else None
            return set(form + "[]" for form in read) if read else None
        if template in ("{lists}", "{plural}[]"):
            read = _read_plural(match.group("t"), by_name, width, depth, own)
            if read is None:
                return None
            if template == "{plural}[]":
                return set(form + "[]" for form in read)
            return set("%s<%s>" % (kind, "object" if form == "any" else form) for form in read
                       for kind in ("List", "IList"))
        if template == "{declared}":
            decl = _declared(text, by_name, own)
            # a name the description does not declare: a mismatch, unless the member waits for it
            return {decl.qualified_name} if decl is not None else {UNDECLARED + text}
        groups = {k: v for k, v in match.groupdict().items() if v is not None}
        if not groups:
            return {template}
        name, = groups
        inner = groups[name]
        if template.startswith(("IList<", "ICollection<", "List<", "IEnumerable<")):
            collection = template.split("<")[0]
            return _collection(collection, inner, by_name, width, depth, own)
        read = _read(inner.strip(), by_name, width, depth + 1, own)
        if read is None:
            return None
        suffix = template.replace("{%s}" % name, "")
        out = set()
        for form in read:
            if suffix == "?":
                optional = _optional(form, by_name)
                out.add(optional)
                decl = _declared(form, by_name)
                if decl is not None and decl.kind == "struct":
                    out.add(form)  # a boxed value's null handle reads as None too
            elif suffix == "[]":
                out.add(form + "[]")
            else:
                out.add(form)
        return out
    return None


def _read_plural(word, by_name, width, depth, own):
    """An element named in words, singular or plural ("byte arrays", "str"); None where
    neither form names a type the description knows."""
    for text in (word, word[:-1] if word.endswith("s") else None):
        if not text:
            continue
        read = _read(text.strip(), by_name, width, depth + 1, own)
        if read and not _undeclared(read):
            return read
    return None


def _collection(collection, inner, by_name, width, depth, own):
    read = _read(inner.strip(), by_name, width, depth + 1, own)
    if read is None or _undeclared(read):
        return None
    # a collection of plain objects is written "<object>"
    return set("%s<%s>" % (collection, "object" if form == "any" else form) for form in read)


def _declared(name, by_name, own=None):
    """A declared type by its name, its qualified name or its path under the package.
    Seen from a container or one of its nested types, a nested type of that container
    shadows a top-level type of the same name (the glTF Property beside the root one)."""
    name = re.split(r"[.+]", name)[-1]
    if own is not None:
        nested = by_name.get("%s+%s" % (own.container or own.name, name))
        if nested is not None:
            return nested
    if name in by_name:
        return by_name[name]
    for decl in by_name.values():
        if decl.name == name:
            return decl
    return None


UNDECLARED = "!"


def _undeclared(forms):
    return any(UNDECLARED in f for f in forms)


def _shown(forms):
    return " or ".join(sorted(f.replace(UNDECLARED, "") for f in forms))


REFERENCES = ("str", "any", "stream", "bytes", "systype", "void", "Array")


def _optional(form, by_name):
    """`T?` in the description's terms: a reference is written without the mark."""
    if form in REFERENCES or form.endswith(("[]", ">", "?")):
        return form
    decl = _declared(form, by_name)
    if decl is not None and decl.kind not in ("struct", "enum"):
        return decl.qualified_name
    return form + "?"


def _canonical(form, by_name):
    """A description type written as its qualified name ("Segment" -> "CompositeCurve+Segment")."""
    if form == "pybytes":
        return "bytes"  # a byte array either way; only the Python type of the result differs
    match = re.match(r"^([\w+]+)(\[\])?(\?)?$", form)
    if match is None or match.group(1) in by_name:
        return form
    decl = _declared(match.group(1), by_name)
    if decl is None:
        return form
    return decl.qualified_name + (match.group(2) or "") + (match.group(3) or "")


def _read_result(text, by_name, width, own):
    spelt = read_type(text, by_name, width, own)
    if spelt.forms is None:
        return None
    return set(_canonical(f, by_name) for f in spelt.forms)


# ---------------------------------------------------------------------------
# Native widths from the documented managed signature.

_SIGNATURE = re.compile(r'^"?(?P<name>\w+)"?\s*:\s*(?P<args>[^;]*?)\s*->\s*(?P<result>[\w\[\]]+)')
_COUNTED = re.compile(r"\((?:argument record, )?(?:(?:two|three|four) )?(?P<w>doubles?|singles?)\)")


def _widths(member, receiver):
    """(per-parameter native width or None, result width or None, member-wide width)."""
    managed = member.get("managed") or ""
    params = member.get("parameters") or []
    per_param = [None] * len(params)
    result = None
    match = _SIGNATURE.match(managed.strip())
    if match is not None:
        natives = [a.strip() for a in match.group("args").split(",") if a.strip() and a.strip() != "none"]
        if receiver and natives and natives[0] == "handle":
            natives = natives[1:]
        if len(natives) == len(params):
            per_param = [NATIVE_WIDTHS.get(n) for n in natives]
        result = NATIVE_WIDTHS.get(match.group("result"))
    wide = None
    counted = _COUNTED.search(managed)
    if counted is not None:
        wide = NATIVE_WIDTHS[counted.group("w")]
    elif re.search(r"\bdouble\b", member.get("note") or "") and not re.search(r"\bsingle", member.get("note") or ""):
        wide = "double"
    elif re.search(r"\bsingle", member.get("note") or "") and not re.search(r"\bdouble", member.get("note") or ""):
        wide = "float"
    return per_param, result, wide


def _param_width(param):
    note = param.get("note") or ""
    if re.search(r"\bdouble\b", note) and not re.search(r"\bsingle", note):
        return "double"
    if re.search(r"\bsingle", note) and not re.search(r"\bdouble", note):
        return "float"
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
    match = _SIGNATURE.match((member.get("managed") or "").strip())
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
    per_param, result_width, wide = _widths(member, receiver)
    params = member.get("parameters")
    if params is not None and first.params is not None:
        _check_params(decl, member, params, first, label, by_name, per_param, wide, report)
    result = member.get("result")
    if first.kind == CTOR or result is None:
        return
    remarks = " ".join(filter(None, [member.get("note"), member.get("managed")]))
    forms = _read_result(result, by_name, result_width or wide, decl)
    if forms is None:
        # "a live array wrapper of decoders": the remark names the wrapper, and so the element
        wrapper = re.search(r"_ArrayWrapper_[0-9A-F]{8}\b", remarks)
        forms = _read_result(wrapper.group(0), by_name, result_width or wide, decl) if wrapper else None
    if forms is None:
        report.unread.append((where, label, result))
        return
    forms = _narrow_lists(forms, remarks)
    if first.later and _undeclared(forms):
        return  # waits for its type
    if len(forms) > 1 and forms & {"double", "float"}:
        report.open_width.append((where, label + " result"))
    if forms == {"int"} and (re.search(r"\bunsigned 32-bit\b", member.get("note") or "")
                             or (decl.qualified_name, member.get("python")) in UNSIGNED_IN_TEXT):
        forms = {"uint"}  # "int, unsigned 32-bit", its remark kept apart from the type
    if re.search(r"\boptional\b", member.get("note") or ""):
        forms = set(_optional(f, by_name) for f in forms)
    elif re.search(r"->\s*handle\b", member.get("managed") or ""):
        forms = set(f[:-1] if f.endswith("?") and f[:-1] in by_name else f for f in forms)
    if len(forms) > 1 and any(f + "?" in forms for f in forms):
        report.open_optional.append((where, label))
    mine = _canonical(first.result, by_name)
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
        width = per_param[position] or _param_width(theirs) or wide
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
        forms = _narrow_lists(set(_canonical(f, by_name) for f in spelt.forms), theirs.get("note"))
        if forms == {"int"} and (decl.qualified_name, param.name) in UNSIGNED_IN_TEXT:
            forms = {"uint"}
        if first.later and _undeclared(forms):
            continue  # waits for its type
        typed = _canonical(param.type, by_name)
        if typed not in forms:
            raise ApiError("%s: %s: argument %s is %s here, %s in the documentation (%r)" % (
                where, label, param.name, typed, _shown(forms), theirs.get("type")))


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
    TAG_ELEMENTS.clear()
    for e in elements.elements:
        TAG_ELEMENTS[e.tag] = e.element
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
