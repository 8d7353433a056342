"""The description of the wrapped managed types, read from the api/*.api files.

One file per managed namespace. Lines:

    module zorvik.orbyte.animation      Python module of the types that follow
    namespace Animation                 managed namespace segments under Zorvik.Orbyte ("-" for none)

    <kind> <Name> <TAG> [attributes]    a type; <Container>+<Name> declares a nested type
        kinds: class, struct, interface, pyinterface, enum, bare
        attributes: ": <Base>" (class, struct), "extends <I>[, <I>...]" (interfaces), "noctor",
                    "disposable", "castfrom" (value types binding "btp_CastFrom"),
                    "iterates <Element> <TAG>", "intenum" | "intflag" [byte] (enum),
                    "modelbase" (class, interface: a generated base of the stand-in's model
                    whose members throw until the model provides them)
      bindings <N> [pending]            the member count the type's documentation states (checked);
                                        "pending": the type's own members are not described yet
      ctor (<param>: <type>, ...)       one constructor overload
      method <Managed> <python>(<params>) [-> <type>] [static] [upcall <slot>]
      property <Managed> <python>: <type> [rw] [upcall <slot>]
      field <Managed> <PYTHON_NAME>: <type>     a static property or field
      indexer <type> [rw]
      member <NAME> <value>             an enumeration member
    A constructor, method, property or field line ending in "later" is bound and shimmed
    now (its binding-table entry keeps the order whole) while its Python side waits for
    its types: it may name types not declared yet, including generic forms such as
    "IList<Scene>", and only answers a stub on the managed side.

A parameter is "<name>: <type>", "<name>: out <type>" or "<name>: ref <type>"; a type is a
value kind of codegen/catalogue.py, a declared type, or either followed by "[]" (an array), "?" (an
optional value) or both; "DateTime?" (an optional date and time); or a generic collection
"IList<T>", "ICollection<T>" or "List<T>" of a declared type or value kind (or "object", or an
array of either, "IList<int[]>"), a
result whose live wrapper comes from the generic element catalogue.
Anything else is an error naming the file and line: the description never falls back on a default.
Comments start with "#".
"""
import os
import re

KINDS = ("class", "struct", "interface", "pyinterface", "enum", "bare")
INTERFACE_KINDS = ("interface", "pyinterface")


class ApiError(Exception):
    pass


class Ctor(list):
    """The parameters of one constructor overload."""
    later = False
    where = None


class Param(object):
    def __init__(self, name, type_name, mode=None):
        self.name = name
        self.type = type_name
        self.mode = mode  # None, "out" or "ref"


class Method(object):
    def __init__(self, managed, python, params, result, static, upcall=None, where=None):
        self.managed = managed
        self.python = python
        self.params = params
        self.result = result
        self.static = static
        self.upcall = upcall
        self.where = where
        self.later = False


class Property(object):
    def __init__(self, managed, python, type_name, writable, upcall, where=None):
        self.managed = managed
        self.python = python
        self.type = type_name
        self.writable = writable
        self.upcall = upcall
        self.where = where
        self.later = False


class Field(object):
    def __init__(self, managed, python, type_name, where=None):
        self.managed = managed
        self.python = python
        self.type = type_name
        self.where = where
        self.later = False


class Indexer(object):
    def __init__(self, type_name, writable, where=None):
        self.type = type_name
        self.writable = writable
        self.where = where


class TypeDecl(object):
    def __init__(self, kind, name, tag, module, namespace, source, container=None):
        self.kind = kind
        self.name = name            # the managed (short) name
        self.container = container  # the containing type's name for a nested type
        self.tag = tag
        self.module = module
        self.namespace = namespace
        self.source = source
        self.base = None
        self.extends = []
        self.constructible = kind in ("class", "struct")
        self.noctor = False
        self.disposable = False
        self.cast_from = False  # value types whose helper tail binds "btp_CastFrom"
        self.iterates = None  # (element name, element tag)
        self.flag = None
        self.byte_based = False
        self.stated_bindings = None
        self.pending = False
        self.model_base = False
        self.ctors = []
        self.methods = []
        self.properties = []
        self.fields = []
        self.indexer = None
        self.members = []
        self.member_lines = []  # where each enumeration member is written

    @property
    def qualified_name(self):
        """The name within its module: "CompositeCurve+Segment" for a nested type."""
        return self.container + "+" + self.name if self.container else self.name

    @property
    def python_name(self):
        return self.module + "." + self.qualified_name

    @property
    def submodule(self):
        return self.module[len("zorvik.orbyte"):].lstrip(".")


_NAME = r"[A-Za-z_]\w*"
_HEADER = re.compile(r"^(?P<kind>\w+)\s+(?P<name>%s(\+%s)?)\s+(?P<tag>[0-9A-F]{8,9})(?P<rest>.*)$" % (_NAME, _NAME))
_METHOD = re.compile(r"^method\s+(?P<managed>\w+)\s+(?P<python>\w+)\((?P<params>[^)]*)\)(?P<rest>.*)$")
_CTOR = re.compile(r"^ctor\s*\((?P<params>[^)]*)\)(?P<rest>.*)$")
_PROPERTY = re.compile(r"^property\s+(?P<managed>\w+)\s+(?P<python>\w+):\s*(?P<type>\S+)(?P<rest>.*)$")
_FIELD = re.compile(r"^field\s+(?P<managed>\w+)\s+(?P<python>\w+):\s*(?P<type>\S+)(?P<rest>.*)$")
_INDEXER = re.compile(r"^indexer\s+(?P<type>\S+)(?P<rest>.*)$")
_MEMBER = re.compile(r"^member\s+(?P<name>\w+)\s+(?P<value>-?\d+)$")
_BINDINGS = re.compile(r"^bindings\s+(?P<count>\d+)(?P<rest>.*)$")
_TYPE = re.compile(r"^(%s(\+%s)?(\[\]){0,2}\??|(IList|ICollection|List|IEnumerable)<%s(\+%s)?(\[\])?>)$" % (
    _NAME, _NAME, _NAME, _NAME))
# a later member may name forms not built yet: generic arguments and arrays of arrays
_LATER_TYPE = re.compile(r"^%s(\+%s|<%s(\+%s)?(\[\])?>)?(\[\])*\??$" % (_NAME, _NAME, _NAME, _NAME))


def _type_word(text, where, later=False):
    if not (_LATER_TYPE if later else _TYPE).match(text):
        raise ApiError("%s: not a type: %r" % (where, text))
    return text


def _params(text, where, later=False):
    params = []
    text = text.strip()
    if not text:
        return params
    names = set()
    for piece in text.split(","):
        if ":" not in piece:
            raise ApiError("%s: parameter without type: %r" % (where, piece.strip()))
        name, type_text = [p.strip() for p in piece.split(":", 1)]
        if not re.match(r"^%s$" % _NAME, name):
            raise ApiError("%s: not a parameter name: %r" % (where, name))
        if name in names:
            raise ApiError("%s: parameter %r given twice" % (where, name))
        names.add(name)
        words = type_text.split()
        mode = None
        if len(words) == 2 and words[0] in ("out", "ref"):
            mode, words = words[0], words[1:]
        if len(words) != 1:
            raise ApiError("%s: cannot read parameter %r (modes are 'out' and 'ref')" % (where, piece.strip()))
        params.append(Param(name, _type_word(words[0], where, later), mode))
    return params


def _attributes(decl, words, where):
    """The words after a type's tag."""
    kind = decl.kind
    i = 0

    def need(condition, message):
        if not condition:
            raise ApiError("%s: %s" % (where, message))

    while i < len(words):
        w = words[i]
        if w == ":":
            need(kind not in INTERFACE_KINDS,
                 "an interface has no Python base type; list the interfaces it extends with 'extends'")
            need(kind in ("class", "struct"), "a %s has no base type" % kind)
            need(decl.base is None, "two base types")
            need(i + 1 < len(words), "':' without a base type")
            decl.base = words[i + 1]
            i += 1
        elif w == "extends":
            need(kind in INTERFACE_KINDS, "only interfaces extend interfaces ('%s' is a %s)" % (decl.name, kind))
            names = " ".join(words[i + 1:]).split(",")
            decl.extends = [n.strip() for n in names]
            need(all(re.match(r"^%s$" % _NAME, n) for n in decl.extends), "cannot read 'extends %s'" % ", ".join(names))
            i = len(words)
        elif w == "noctor":
            need(kind in ("class", "struct"), "'noctor' on a %s" % kind)
            decl.constructible = False
            decl.noctor = True
        elif w == "disposable":
            need(kind in ("class", "interface"), "'disposable' on a %s" % kind)
            decl.disposable = True
        elif w == "modelbase":
            need(kind in ("class", "interface"), "'modelbase' on a %s" % kind)
            decl.model_base = True
        elif w == "castfrom":
            need(kind == "struct", "'castfrom' on a %s" % kind)
            decl.cast_from = True
        elif w == "iterates":
            need(kind == "class", "'iterates' on a %s" % kind)
            need(i + 2 < len(words) and re.match(r"^[0-9A-F]{8,9}$", words[i + 2]), "'iterates <Element> <TAG>'")
            decl.iterates = (words[i + 1], words[i + 2])
            i += 2
        elif w in ("intenum", "intflag"):
            need(kind == "enum", "'%s' on a %s" % (w, kind))
            need(decl.flag is None, "two enumeration bases")
            decl.flag = w == "intflag"
        elif w == "byte":
            need(kind == "enum", "'byte' on a %s" % kind)
            decl.byte_based = True
        else:
            raise ApiError("%s: unknown attribute %r" % (where, w))
        i += 1
    need(kind != "enum" or decl.flag is not None, "an enumeration states 'intenum' or 'intflag'")


def _later(rest):
    """A member line's trailing "later": (rest without it, whether it was there)."""
    words = rest.split()
    if words and words[-1] == "later":
        return " ".join(words[:-1]), True
    return rest, False


def _access(rest, where, allowed, later=False):
    """The trailing words of a member: {word: value}; "upcall" takes a slot number."""
    words = rest.split()
    found = {}
    i = 0
    while i < len(words):
        w = words[i]
        if w not in allowed:
            raise ApiError("%s: unknown word %r (expected %s)" % (where, w, " or ".join(repr(a) for a in allowed)))
        if w in found:
            raise ApiError("%s: %r given twice" % (where, w))
        if w == "upcall":
            if i + 1 >= len(words) or not words[i + 1].isdigit():
                raise ApiError("%s: 'upcall' without a slot number" % where)
            found[w] = int(words[i + 1])
            i += 1
        elif w == "->":
            if i + 1 >= len(words):
                raise ApiError("%s: '->' without a result type" % where)
            found[w] = _type_word(words[i + 1], where, later)
            i += 1
        else:
            found[w] = True
        i += 1
    return found


def parse_file(path, shown=None):
    """The types of one file; `shown` is the path used in messages and generated headers."""
    shown = shown or path
    module = None
    namespace = []
    types = []
    current = None
    with open(path) as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            where = "%s:%d" % (shown, number)
            indented = line[0] in " \t"
            line = line.strip()
            if not indented:
                current = None
                words = line.split()
                if words[0] in ("module", "namespace"):
                    if len(words) != 2:
                        raise ApiError("%s: '%s' takes one name" % (where, words[0]))
                    if words[0] == "module":
                        if not re.match(r"^zorvik\.orbyte(\.[a-z_]\w*)*$", words[1]):
                            raise ApiError("%s: not a module of zorvik.orbyte: %r" % (where, words[1]))
                        module = words[1]
                    else:
                        namespace = [] if words[1] == "-" else words[1].split(".")
                    continue
                if words[0] not in KINDS:
                    raise ApiError("%s: unknown word %r (a type starts with one of %s)" % (
                        where, words[0], ", ".join(KINDS)))
                match = _HEADER.match(line)
                if not match:
                    raise ApiError("%s: not a type declaration: %r" % (where, line))
                if module is None:
                    raise ApiError("%s: type before any module line" % where)
                name = match.group("name")
                container = None
                if "+" in name:
                    container, name = name.split("+")
                current = TypeDecl(match.group("kind"), name, match.group("tag"), module, list(namespace), where,
                                   container)
                current.path = shown
                _attributes(current, match.group("rest").split(), where)
                types.append(current)
                continue
            if current is None:
                raise ApiError("%s: member outside a type" % where)
            _member(current, line, where)
    for decl in types:
        _check_shape(decl)
    return types


def _member(decl, line, where):
    kind = decl.kind

    def only(kinds, what):
        if kind not in kinds:
            raise ApiError("%s: a %s has no %s" % (where, kind, what))

    m = _BINDINGS.match(line)
    if m:
        if decl.stated_bindings is not None:
            raise ApiError("%s: a second 'bindings' line" % where)
        decl.stated_bindings = int(m.group("count"))
        decl.pending = bool(_access(m.group("rest"), where, ("pending",)).get("pending"))
        return
    m = _CTOR.match(line)
    if m:
        only(("class", "struct"), "constructors")
        rest, later = _later(m.group("rest"))
        _access(rest, where, ())
        if decl.noctor:
            raise ApiError("%s: constructor of %s, declared 'noctor'" % (where, decl.name))
        ctor = Ctor(_params(m.group("params"), where, later))
        ctor.later = later
        ctor.where = where
        decl.ctors.append(ctor)
        return
    m = _METHOD.match(line)
    if m:
        only(("class", "struct", "interface", "pyinterface"), "methods")
        rest, later = _later(m.group("rest"))
        found = _access(rest, where, ("->", "static", "upcall"), later)
        if "upcall" in found and kind != "pyinterface":
            raise ApiError("%s: only implementable interfaces have upcalls" % where)
        method = Method(m.group("managed"), m.group("python"), _params(m.group("params"), where, later),
                        found.get("->", "void"), bool(found.get("static")), found.get("upcall"), where)
        method.later = later
        decl.methods.append(method)
        return
    m = _PROPERTY.match(line)
    if m:
        only(("class", "struct", "interface", "pyinterface"), "properties")
        rest, later = _later(m.group("rest"))
        found = _access(rest, where, ("rw", "upcall"))
        if "upcall" in found and kind != "pyinterface":
            raise ApiError("%s: only implementable interfaces have upcalls" % where)
        prop = Property(m.group("managed"), m.group("python"), _type_word(m.group("type"), where, later),
                        bool(found.get("rw")), found.get("upcall"), where)
        prop.later = later
        decl.properties.append(prop)
        return
    m = _FIELD.match(line)
    if m:
        only(("class", "struct", "interface"), "static fields")
        rest, later = _later(m.group("rest"))
        _access(rest, where, ())
        field = Field(m.group("managed"), m.group("python"), _type_word(m.group("type"), where, later), where)
        field.later = later
        decl.fields.append(field)
        return
    m = _INDEXER.match(line)
    if m:
        only(("class", "struct", "interface"), "indexer")
        if decl.indexer is not None:
            raise ApiError("%s: a second indexer" % where)
        found = _access(m.group("rest"), where, ("rw",))
        decl.indexer = Indexer(_type_word(m.group("type"), where), bool(found.get("rw")), where)
        return
    m = _MEMBER.match(line)
    if m:
        only(("enum",), "enumeration members")
        decl.members.append((m.group("name"), int(m.group("value"))))
        decl.member_lines.append(where)
        return
    raise ApiError("%s: unknown word %r" % (where, line.split()[0]))


def _check_shape(decl):
    where = decl.source
    if decl.stated_bindings is None:
        raise ApiError("%s: %s states no member count ('bindings <N>')" % (where, decl.name))
    if decl.kind == "class" and not decl.noctor and not decl.ctors and not decl.pending:
        raise ApiError("%s: class %s has no constructor lines; declare it 'noctor'" % (where, decl.name))
    if decl.kind == "enum" and not decl.members:
        raise ApiError("%s: enumeration %s has no members" % (where, decl.name))
    names = {}
    for method in decl.methods:
        names.setdefault(method.python, set()).add(method.managed)
    for python, managed in names.items():
        if len(managed) > 1:
            raise ApiError("%s: %s: Python method %s serves %s" % (where, decl.name, python, ", ".join(sorted(managed))))
    attributes = [p.python for p in decl.properties] + [f.python for f in decl.fields]
    for python in set(attributes):
        if attributes.count(python) > 1 or python in names:
            raise ApiError("%s: %s: member %s declared twice" % (where, decl.name, python))


# A generic collection type of a member: the collection, then its element type
# (IEnumerable<T> as an argument only).
# (a nested element type is written Container+Nested)
GENERIC_FORM = re.compile(r"^(IList|ICollection|List|IEnumerable)<(\w+(?:\+\w+)?(?:\[\])?)>$")


# Element types that cross only inside arrays ("short[]": 16-bit integers), with no
# scalar form of their own.
ARRAY_ONLY_ELEMENTS = ("short",)


def check_references(types, by_name, builtin):
    """Every name a declaration refers to is a declared type or a value kind."""
    def known(type_name, where, what):
        generic = GENERIC_FORM.match(type_name)
        if generic is not None:
            # a generic collection (IList<T>, ICollection<T>, List<T>) of a known element
            # or of plain objects
            if generic.group(2) == "object":
                return type_name
            return known(generic.group(2), where, what)
        optional = type_name.endswith("?")
        bare = type_name[:-1] if optional else type_name
        while bare.endswith("[]"):
            bare = bare[:-2]
            if bare in ARRAY_ONLY_ELEMENTS:
                return bare
        if optional and bare == "DateTime":
            return bare  # DateTime crosses only as an optional value
        if bare not in builtin and bare not in by_name:
            raise ApiError("%s: unknown type %r (%s)" % (where, type_name, what))
        return bare

    for decl in types:
        if decl.base is not None:
            base = by_name.get(decl.base)
            if base is None:
                raise ApiError("%s: unknown base type %r of %s" % (decl.source, decl.base, decl.name))
            if base.kind != decl.kind:
                raise ApiError("%s: %s %s cannot derive from %s %s" % (
                    decl.source, decl.kind, decl.name, base.kind, base.name))
        for name in decl.extends:
            other = by_name.get(name)
            if other is None:
                raise ApiError("%s: %s extends the unknown interface %r" % (decl.source, decl.name, name))
            if other.kind != "interface":
                raise ApiError("%s: %s extends %s, a %s" % (decl.source, decl.name, name, other.kind))
        if decl.container is not None and decl.container not in by_name:
            raise ApiError("%s: unknown containing type %r of %s" % (decl.source, decl.container, decl.name))
        if decl.iterates is not None:
            known(decl.iterates[0], decl.source, "element of iteration")
        for params in decl.ctors:
            if params.later:
                continue
            for p in params:
                known(p.type, decl.source, "parameter %s of a constructor" % p.name)
        for method in decl.methods:
            if method.later:
                continue
            for p in method.params:
                known(p.type, method.where, "parameter %s of %s" % (p.name, method.python))
            if method.result != "void":
                known(method.result, method.where, "result of %s" % method.python)
        for prop in decl.properties:
            if not prop.later:
                known(prop.type, prop.where, "property %s" % prop.python)
        for field in decl.fields:
            if not field.later:
                known(field.type, field.where, "field %s" % field.python)
        if decl.indexer is not None:
            known(decl.indexer.type, decl.indexer.where, "indexer")


def load(api_dir, root=None):
    """Every type of api_dir/*.api; messages show paths relative to `root` (the repository)."""
    types = []
    for name in sorted(os.listdir(api_dir)):
        if name.endswith(".api"):
            path = os.path.join(api_dir, name)
            shown = path
            if root and os.path.abspath(path).startswith(os.path.join(os.path.abspath(root), "")):
                shown = os.path.relpath(path, root).replace(os.sep, "/")
            types.extend(parse_file(path, shown))
    by_name = {}  # a nested type by its qualified name ("CompositeCurve+Segment")
    for decl in types:
        key = decl.qualified_name
        if key in by_name:
            raise ApiError("%s: %s declared twice (first at %s)" % (decl.source, key, by_name[key].source))
        by_name[key] = decl
    return types, by_name


def read_modules(api_dir):
    """The modules that api_dir/*.api name in their `module` lines (checked by `load`)."""
    modules = set()
    for name in sorted(os.listdir(api_dir)):
        if name.endswith(".api"):
            with open(os.path.join(api_dir, name)) as f:
                for raw in f:
                    words = raw.split("#", 1)[0].split()
                    if len(words) == 2 and words[0] == "module" and raw[:1] not in " \t":
                        modules.add(words[1])
    return modules


def read_registration_order(path):
    """The registration table's order: one Python name (relative to zorvik.orbyte) per line."""
    order = []
    with open(path) as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if line:
                order.append(line)
    return order
