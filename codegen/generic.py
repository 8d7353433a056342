"""The element catalogue of the generic wrappers (api/generic_elements.txt) and
everything derived from it: which instances exist per tag, the binding tables'
shim names and member lists, the element form of each tag and whether the element
types it needs are declared yet.

A tag whose element type is not yet described in api/ keeps its binding tables and
its stand-in shims; its wrapper types, slots and converters follow once the type is
declared (the generator picks them up from the catalogue)."""
import os
import re

from api_model import ApiError
import names
from names import stem

CATALOGUE = "generic_elements.txt"

KINDS = {"iter", "iterable", "iterable-in", "icol", "icol-type", "ilist", "ilist-in", "list", "list-arg",
         "list-in", "array", "array-arg", "array-in", "opt"}

FORMS = {"int16", "int32", "uint16", "uint32", "double", "bool", "string", "bytes", "object", "datetime",
         "reference", "value", "tagged", "interface", "enum", "int32array"}

# Forms whose elements need no declared type.
SCALAR_FORMS = {"int16", "int32", "uint16", "uint32", "double", "bool", "string", "bytes", "object", "datetime"}

# Table kinds: (binding-table kind, shim kind)
TABLE_KINDS = [("Iter", "Enumerator"), ("Iterable", "Enumerable"), ("ICol", "CntCollection"),
               ("IList", "CntList"), ("Array", "Array"), ("List", "List")]

TYPE_MEMBERS = ["btp_TypeOf", "btp_CastTo", "btp_CastAs", "btp_IsAssignable"]
CLASS_TYPE_MEMBERS = ["btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable"]
COLLECTION_MEMBERS = ["SqLength", "Add", "Remove", "Clear", "SqInplaceConcat", "SqInplaceRepeat", "SqContains",
                      "CountOf"]
LIST_INTERFACE_MEMBERS = ["SqGetItem", "SqGetItemNoCheck", "SqSetItem", "SqSetItemNoChek", "Insert", "RemoveAt",
                          "Pop", "SqInplaceConcat", "SqInplaceRepeat", "MpSetItems", "MpRemoveItems", "Reverse",
                          "Sort", "IndexBy", "CountOf"]
LIST_MEMBERS = ["SqLength", "Add", "Remove", "Clear", "SqContains", "SqGetItem", "SqGetItemNoCheck", "SqSetItem",
                "SqSetItemNoChek", "Insert", "RemoveAt", "Pop", "SqInplaceConcat", "SqInplaceRepeat", "MpSetItems",
                "MpRemoveItems", "Reverse", "Sort", "IndexBy", "CountOf", "EnsureCapacity"]
ARRAY_MEMBERS = ["SqLength", "SqContains", "SqGetItem", "SqGetItemNoCheck", "SqSetItem", "SqSetItemNoChek",
                 "MpSetItems", "Reverse", "Sort", "IndexBy", "CountOf"]

# The counts the documentation states.
EXPECTED_COUNTS = {"tags": 52, "Iter": 44, "Iterable": 45, "ICol": 29, "IList": 28, "Array": 14, "List": 10,
                   "opt": 9, "callback tables": 38, "callbacks": 70}

LIST_CALLBACKS_FULL = ["get_item", "set_item", "add", "insert", "remove", "contains", "index_of"]
SEQ_CALLBACKS_FULL = ["get_item", "contains", "index_of"]



class Element(object):
    def __init__(self, tag, element, category, form, to_python, from_python, kinds, source):
        self.tag = tag
        self.element = element
        self.category = category
        self.form = form
        self.to_python = None if to_python == "-" else to_python
        self.from_python = None if from_python == "-" else from_python
        self.kinds = set(kinds)
        self.source = source
        self.decl = None  # the declared element type, once api/ describes it

    def has(self, kind):
        return kind in self.kinds

    # ---- binding tables
    def tables(self):
        """[(kind, shim type name, members)] in the order of TABLE_KINDS."""
        out = []
        for kind, shim_kind in TABLE_KINDS:
            members = self.members(kind)
            if members:
                out.append((kind, names.generic_shim(shim_kind, self.tag), members))
        return out

    def members(self, kind):
        if kind == "Iter":
            return ["MoveNext"] + TYPE_MEMBERS if self.has("iter") else []
        if kind == "Iterable":
            return (["GetEnumerator"] if self.has("iterable") else []) + (
                ["btp_IsAssignable"] if self.has("iterable-in") else [])
        if kind == "ICol":
            if self.has("icol-type"):
                return COLLECTION_MEMBERS + TYPE_MEMBERS
            return list(COLLECTION_MEMBERS) if self.has("icol") else []
        if kind == "IList":
            return LIST_INTERFACE_MEMBERS + TYPE_MEMBERS if self.has("ilist") else []
        if kind == "List":
            if self.has("list"):
                return LIST_MEMBERS + CLASS_TYPE_MEMBERS
            return ["btp_IsAssignable"] if self.has("list-arg") else []
        if kind == "Array":
            if self.has("array"):
                return ARRAY_MEMBERS + CLASS_TYPE_MEMBERS
            return ["btp_IsAssignable"] if self.has("array-arg") else []
        raise ApiError("unknown generic kind %s" % kind)

    # ---- typed callbacks
    def has_callbacks(self):
        return bool(self.kinds & {"ilist-in", "array-in", "list-in", "iterable-in"})

    def full_callbacks(self):
        return self.has("ilist-in")

    def iterator_callbacks(self):
        return bool(self.kinds & {"ilist-in", "iterable-in"})

    def callbacks(self, shape):
        if shape == "pylist":
            return LIST_CALLBACKS_FULL if self.full_callbacks() else LIST_CALLBACKS_FULL[:1]
        if shape == "pyseq":
            return SEQ_CALLBACKS_FULL if self.full_callbacks() else SEQ_CALLBACKS_FULL[:1]
        return ["iter_next"]

    # ---- element availability
    def to_python_ready(self):
        if self.form in SCALAR_FORMS or self.form == "int32array":
            return True  # an int32 array crosses as the int32 array wrapper
        return self.decl is not None

    def from_python_ready(self):
        return self.to_python_ready()

    # whether a generic instance built now converts elements that way (the
    # converters of declared element types are then generated)
    def uses_to_python(self):
        if self.to_python is None or not self.to_python_ready():
            return False
        return self.has("iter") or self.callbacks_built() and self.full_callbacks()

    def uses_from_python(self):
        # the typed callbacks, and the collection-interface and list-interface wrappers,
        # take elements from Python
        if self.from_python is None:
            return False
        return self.callbacks_built() or (bool(self.kinds & {"ilist", "icol-type", "list", "array"})
                                          and self.from_python_ready())

    def callbacks_built(self):
        """Whether the typed callbacks of the tag are built now (all of them or none)."""
        if not self.has_callbacks() or not self.from_python_ready():
            return False
        return not self.full_callbacks() or self.form in SCALAR_FORMS or self.to_python_ready()

    def optional_built(self):
        """Whether the optional-value converters of the tag are built now."""
        return self.has("opt") and (self.form in SCALAR_FORMS or self.decl is not None)

    def python_type(self):
        if self.decl is not None:
            return self.decl.python_name
        return None


class Catalogue(object):
    def __init__(self, elements, callback_order, callback_sources=None):
        self.elements = elements
        self.by_tag = {e.tag: e for e in elements}
        self.callback_order = callback_order  # [(shape, tag)]
        self.callback_sources = callback_sources or {}  # {(shape, tag): "generic_elements.txt:LINE"}

    def with_kind(self, kind):
        return [e for e in self.elements if kind in e.kinds]

    def tables(self):
        return [(e, kind, shim, members) for e in self.elements for kind, shim, members in e.tables()]


def load(api_dir, by_name):
    path = os.path.join(api_dir, CATALOGUE)
    elements = []
    callback_order = []
    callback_sources = {}
    if not os.path.exists(path):
        return Catalogue(elements, callback_order)  # a description without generic wrappers
    with open(path) as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = "%s:%d" % (CATALOGUE, number)
            words = line.split()
            if words[0] == "callbacks":
                for word in words[1:]:
                    shape, _, tag = word.partition(":")
                    if shape not in ("pylist", "pyseq", "pyiter") or not re.match(r"^[0-9A-F]{8}$", tag):
                        raise ApiError("%s: bad callback table %r" % (where, word))
                    callback_order.append((shape, tag))
                    callback_sources.setdefault((shape, tag), where)
                continue
            if len(words) < 7:
                raise ApiError("%s: a row needs tag, element, category, form, two converters and kinds" % where)
            tag, element, category, form, to_python, from_python = words[:6]
            kinds = words[6:]
            if not re.match(r"^[0-9A-F]{8}$", tag):
                raise ApiError("%s: bad tag %r" % (where, tag))
            if form not in FORMS:
                raise ApiError("%s: unknown element form %r" % (where, form))
            unknown = [k for k in kinds if k not in KINDS]
            if unknown:
                raise ApiError("%s: unknown kinds %s" % (where, ", ".join(unknown)))
            seen = [e for e in elements if e.tag == tag]
            if seen:
                raise ApiError("%s: tag %s has a row already (%s)" % (where, tag, seen[0].source))
            elements.append(Element(tag, element, category, form, to_python, from_python, kinds, where))
    catalogue = Catalogue(elements, callback_order, callback_sources)
    resolve(catalogue, by_name)
    check(catalogue)
    return catalogue


def resolve(catalogue, by_name):
    """Finds the declared element types and checks them against the converter names."""
    # a nested type by its attribute path ("entities.CompositeCurve.Segment")
    by_path = {d.python_name[len("zorvik.orbyte."):].replace("+", "."): d for d in by_name.values()}
    for e in catalogue.elements:
        if e.form in SCALAR_FORMS or e.form == "int32array":
            continue
        decl = by_path.get(e.element)
        if decl is None:
            continue
        for converter in (e.to_python, e.from_python):
            if converter is None:
                continue
            if converter not in (names.to_py(stem(decl)), names.to_clr(stem(decl))):
                raise ApiError("%s: converter %s does not name %s (%s)" % (e.source, converter, e.element, stem(decl)))
        expected = {"reference": ("class",), "value": ("struct",), "enum": ("enum",),
                    "interface": ("interface",), "tagged": ("pyinterface",)}[e.form]
        if decl.kind not in expected:
            raise ApiError("%s: %s is a %s, not of the form %s" % (e.source, e.element, decl.kind, e.form))
        e.decl = decl


def check(catalogue):
    listed_tags = set(tag for _, tag in catalogue.callback_order)
    for shape, tag in catalogue.callback_order:
        if tag not in catalogue.by_tag:
            # the likely cause: a row with callbacks whose own tag the order does not name
            unlisted = ["%s (%s)" % (e.source, e.tag) for e in catalogue.elements
                        if e.has_callbacks() and e.tag not in listed_tags]
            raise ApiError("%s: callback table %s:%s names a tag no row has%s" % (
                catalogue.callback_sources.get((shape, tag), CATALOGUE), shape, tag,
                "; rows not in the order: " + ", ".join(unlisted) if unlisted else ""))
    counts = {"tags": len(catalogue.elements)}
    for kind, _ in TABLE_KINDS:
        counts[kind] = sum(1 for e in catalogue.elements if e.members(kind))
    counts["opt"] = len(catalogue.with_kind("opt"))
    counts["callback tables"] = len(catalogue.callback_order)
    counts["callbacks"] = sum(len(catalogue.by_tag[tag].callbacks(shape)) for shape, tag in catalogue.callback_order)
    for name, expected in EXPECTED_COUNTS.items():
        if counts[name] != expected:
            raise ApiError("%s: %d %s where the documentation states %d" % (CATALOGUE, counts[name], name, expected))
    listed = set()
    for shape, tag in catalogue.callback_order:
        e = catalogue.by_tag.get(tag)
        if e is None or not e.has_callbacks() or (shape == "pyiter" and not e.iterator_callbacks()):
            raise ApiError("%s: callback table %s of %s has no converter behind it" % (CATALOGUE, shape, tag))
        listed.add((shape, tag))
    for e in catalogue.elements:
        wanted = {("pylist", e.tag), ("pyseq", e.tag)} if e.has_callbacks() else set()
        if e.iterator_callbacks():
            wanted.add(("pyiter", e.tag))
        if not wanted <= listed:
            raise ApiError("%s: callback tables of %s missing from the order" % (CATALOGUE, e.tag))
        if e.has("ilist") and not e.has("icol"):
            raise ApiError("%s: %s has a list interface without its collection table" % (e.source, e.tag))


def check_orders(catalogue, orders):
    """Every generic table against the documented binding orders, when at hand."""
    if orders is None or not catalogue.elements:
        return
    derived = set()
    for e, kind, shim, members in catalogue.tables():
        name = names.generic_table(kind, e.tag)
        derived.add(name)
        documented = orders.get(name)
        if documented is None:
            raise ApiError("%s: %s is not among the documented binding orders" % (e.source, name))
        if documented != members or orders.get(shim) != members:
            raise ApiError("%s: %s binds %s where the documentation gives %s" % (
                e.source, name, ", ".join(members), ", ".join(documented)))
    missing = sorted(n for n in orders if n.startswith(names.GENERIC_TABLE_PREFIX) and n not in derived)
    if missing:
        raise ApiError("%s: documented generic tables the catalogue lacks: %s" % (CATALOGUE, ", ".join(missing)))


def usage(catalogue):
    """Declared element type names whose converters the generic instances use: (takes, returns)."""
    takes, returns = set(), set()
    for e in catalogue.elements:
        if e.decl is None:
            continue
        if e.uses_to_python():
            returns.add(e.decl.qualified_name)
        if e.uses_from_python() or e.optional_built():
            takes.add(e.decl.qualified_name)
        if e.optional_built():
            returns.add(e.decl.qualified_name)
    return takes, returns


def iter_wrappers(catalogue):
    """The enumerator wrapper types built now."""
    return [e for e in catalogue.elements if e.has("iter") and e.to_python_ready()]


def registration_rows(catalogue):
    """{path under zorvik.orbyte: C++ row} of the generic types built now."""
    import emit_generic_lists
    rows = emit_generic_lists.registration_rows(catalogue)
    for e in iter_wrappers(catalogue):
        name = names.generic_python_name("Iter", e.tag)
        rows["_tesmar._generic." + name] = (
            '{TypeRowKind::static_generic, %s, "%s", &%s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},'
            % (names.module_constant("_tesmar._generic"), name, names.generic_type("Iter", e.tag)))
    return rows
