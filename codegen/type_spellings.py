"""How the documentation spells a type, read into the description's forms: the type
text of a member table's cell, and the native width its managed signature shows.

The documentation spells one thing several ways ("float", "float (double)", "str or
None", "list interface of Node"); SPELLINGS below is the one place that reads them
into the description's forms. A field the file gives as null is one the
documentation writes in a form the file does not hold: it is skipped, never read as
"none". A spelling SPELLINGS cannot read (running text such as "the cast result")
leaves that field unchecked.
"""
import re


# ---------------------------------------------------------------------------
# Spellings of the documentation -> the description's type forms.
#
# Rows are tried in order; the whole text must match. A result is a template whose
# "{name}" parts are the named groups read again through this table. These forms are
# special:
#   "{open}"       a Python float whose native width the text leaves open; the
#                  member's native signature settles it where the documentation
#                  gives one (see widths), else double and single both pass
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

class Spelling(object):
    """What a documented type text settles: the acceptable description forms (a set of
    strings, None if unread) and whether it is passed by reference."""

    def __init__(self, forms, byref=False):
        self.forms = forms
        self.byref = byref


# {tag: element}, from the element catalogue (api/generic_elements.txt)
TAG_ELEMENTS = {}


def use_catalogue(elements):
    """Reads "_ArrayWrapper_<TAG>" by the rows of this element catalogue from here on."""
    TAG_ELEMENTS.clear()
    TAG_ELEMENTS.update((e.tag, e.element) for e in elements.elements)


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
                optional = optional_form(form, by_name)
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
        if read and not undeclared(read):
            return read
    return None


def _collection(collection, inner, by_name, width, depth, own):
    read = _read(inner.strip(), by_name, width, depth + 1, own)
    if read is None or undeclared(read):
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


def undeclared(forms):
    return any(UNDECLARED in f for f in forms)


def shown_forms(forms):
    return " or ".join(sorted(f.replace(UNDECLARED, "") for f in forms))


REFERENCES = ("str", "any", "stream", "bytes", "systype", "void", "Array")


def optional_form(form, by_name):
    """`T?` in the description's terms: a reference is written without the mark."""
    if form in REFERENCES or form.endswith(("[]", ">", "?")):
        return form
    decl = _declared(form, by_name)
    if decl is not None and decl.kind not in ("struct", "enum"):
        return decl.qualified_name
    return form + "?"


def canonical(form, by_name):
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


def read_result(text, by_name, width, own):
    spelt = read_type(text, by_name, width, own)
    if spelt.forms is None:
        return None
    return set(canonical(f, by_name) for f in spelt.forms)


# ---------------------------------------------------------------------------
# Native widths from the documented managed signature.

SIGNATURE = re.compile(r'^"?(?P<name>\w+)"?\s*:\s*(?P<args>[^;]*?)\s*->\s*(?P<result>[\w\[\]]+)')
_COUNTED = re.compile(r"\((?:argument record, )?(?:(?:two|three|four) )?(?P<w>doubles?|singles?)\)")


def widths(member, receiver):
    """(per-parameter native width or None, result width or None, member-wide width)."""
    managed = member.get("managed") or ""
    params = member.get("parameters") or []
    per_param = [None] * len(params)
    result = None
    match = SIGNATURE.match(managed.strip())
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


def param_width(param):
    note = param.get("note") or ""
    if re.search(r"\bdouble\b", note) and not re.search(r"\bsingle", note):
        return "double"
    if re.search(r"\bsingle", note) and not re.search(r"\bdouble", note):
        return "float"
    return None
