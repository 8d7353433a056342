"""The description of the wrapped managed types, read from the api/*.api files.

One file per managed namespace. Lines:

    module zorvik.orbyte.animation      Python module of the types that follow
    namespace Animation                 managed namespace segments under Zorvik.Orbyte ("-" for none)

    <kind> <Name> <TAG> [: Base] [noctor] [disposable] [iterates <Element> <TAG>] [intenum|intflag] [byte]
        kinds: class, struct, interface, pyinterface, enum, bare
      bindings <N>                      the binding count the type's documentation states (checked)
      ctor (<param>: <type>, ...)       one constructor overload
      method <Managed> <python>(<params>) [-> <type>] [static]
      property <Managed> <python>: <type> [rw] [upcall <slot>]
      field <Managed> <PYTHON_NAME>: <type>     a static property or field
      indexer <type> [rw]
      member <NAME> <value>             an enumeration member

Comments start with "#".
"""
import os
import re

KINDS = ("class", "struct", "interface", "pyinterface", "enum", "bare")


class ApiError(Exception):
    pass


class Param(object):
    def __init__(self, name, type_name):
        self.name = name
        self.type = type_name


class Method(object):
    def __init__(self, managed, python, params, result, static):
        self.managed = managed
        self.python = python
        self.params = params
        self.result = result
        self.static = static


class Property(object):
    def __init__(self, managed, python, type_name, writable, upcall):
        self.managed = managed
        self.python = python
        self.type = type_name
        self.writable = writable
        self.upcall = upcall


class Field(object):
    def __init__(self, managed, python, type_name):
        self.managed = managed
        self.python = python
        self.type = type_name


class Indexer(object):
    def __init__(self, type_name, writable):
        self.type = type_name
        self.writable = writable


class TypeDecl(object):
    def __init__(self, kind, name, tag, module, namespace, source):
        self.kind = kind
        self.name = name
        self.tag = tag
        self.module = module
        self.namespace = namespace
        self.source = source
        self.base = None
        self.constructible = kind in ("class", "struct")
        self.disposable = False
        self.iterates = None  # (element name, element tag)
        self.flag = False
        self.byte_based = False
        self.stated_bindings = None
        self.ctors = []
        self.methods = []
        self.properties = []
        self.fields = []
        self.indexer = None
        self.members = []

    @property
    def python_name(self):
        return self.module + "." + self.name

    @property
    def submodule(self):
        return self.module[len("zorvik.orbyte"):].lstrip(".")


_HEADER = re.compile(r"^(?P<kind>\w+)\s+(?P<name>\w+)\s+(?P<tag>[0-9A-F]{8,9})(?P<rest>.*)$")
_METHOD = re.compile(r"^method\s+(?P<managed>\w+)\s+(?P<python>\w+)\((?P<params>[^)]*)\)\s*(->\s*(?P<result>\S+))?\s*(?P<static>static)?$")
_CTOR = re.compile(r"^ctor\s*\((?P<params>[^)]*)\)$")
_PROPERTY = re.compile(r"^property\s+(?P<managed>\w+)\s+(?P<python>\w+):\s*(?P<type>\S+)(?P<rest>.*)$")
_FIELD = re.compile(r"^field\s+(?P<managed>\w+)\s+(?P<python>\w+):\s*(?P<type>\S+)$")
_INDEXER = re.compile(r"^indexer\s+(?P<type>\S+)(\s+(?P<rw>rw))?$")
_MEMBER = re.compile(r"^member\s+(?P<name>\w+)\s+(?P<value>-?\d+)$")
_BINDINGS = re.compile(r"^bindings\s+(?P<count>\d+)$")


def _params(text, where):
    params = []
    text = text.strip()
    if not text:
        return params
    for piece in text.split(","):
        if ":" not in piece:
            raise ApiError("%s: parameter without type: %r" % (where, piece))
        name, type_name = piece.split(":", 1)
        params.append(Param(name.strip(), type_name.strip()))
    return params


def parse_file(path):
    module = None
    namespace = []
    types = []
    current = None
    with open(path) as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            where = "%s:%d" % (path, number)
            indented = line[0] in " \t"
            line = line.strip()
            if not indented:
                current = None
                word = line.split()[0]
                if word == "module":
                    module = line.split()[1]
                    continue
                if word == "namespace":
                    segment = line.split()[1]
                    namespace = [] if segment == "-" else segment.split(".")
                    continue
                match = _HEADER.match(line)
                if not match or match.group("kind") not in KINDS:
                    raise ApiError("%s: not a type declaration: %r" % (where, line))
                if module is None:
                    raise ApiError("%s: type before any module line" % where)
                current = TypeDecl(match.group("kind"), match.group("name"), match.group("tag"), module,
                                   list(namespace), where)
                words = match.group("rest").split()
                i = 0
                while i < len(words):
                    w = words[i]
                    if w == ":":
                        current.base = words[i + 1]
                        i += 1
                    elif w == "noctor":
                        current.constructible = False
                    elif w == "disposable":
                        current.disposable = True
                    elif w == "iterates":
                        current.iterates = (words[i + 1], words[i + 2])
                        i += 2
                    elif w == "intflag":
                        current.flag = True
                    elif w == "intenum":
                        current.flag = False
                    elif w == "byte":
                        current.byte_based = True
                    else:
                        raise ApiError("%s: unknown attribute %r" % (where, w))
                    i += 1
                types.append(current)
                continue
            if current is None:
                raise ApiError("%s: member outside a type" % where)
            _member(current, line, where)
    return types


def _member(decl, line, where):
    m = _BINDINGS.match(line)
    if m:
        decl.stated_bindings = int(m.group("count"))
        return
    m = _CTOR.match(line)
    if m:
        decl.ctors.append(_params(m.group("params"), where))
        return
    m = _METHOD.match(line)
    if m:
        decl.methods.append(Method(m.group("managed"), m.group("python"), _params(m.group("params"), where),
                                   m.group("result") or "void", bool(m.group("static"))))
        return
    m = _PROPERTY.match(line)
    if m:
        rest = m.group("rest").split()
        upcall = None
        if "upcall" in rest:
            upcall = int(rest[rest.index("upcall") + 1])
        decl.properties.append(Property(m.group("managed"), m.group("python"), m.group("type"), "rw" in rest, upcall))
        return
    m = _FIELD.match(line)
    if m:
        decl.fields.append(Field(m.group("managed"), m.group("python"), m.group("type")))
        return
    m = _INDEXER.match(line)
    if m:
        decl.indexer = Indexer(m.group("type"), bool(m.group("rw")))
        return
    m = _MEMBER.match(line)
    if m:
        decl.members.append((m.group("name"), int(m.group("value"))))
        return
    raise ApiError("%s: cannot read %r" % (where, line))


def load(api_dir):
    types = []
    for name in sorted(os.listdir(api_dir)):
        if name.endswith(".api"):
            types.extend(parse_file(os.path.join(api_dir, name)))
    by_name = {}
    for decl in types:
        if decl.name in by_name:
            raise ApiError("%s: %s declared twice" % (decl.source, decl.name))
        by_name[decl.name] = decl
    return types, by_name


def read_registration_order(path):
    """The registration table's order: one Python name (relative to zorvik.orbyte) per line."""
    order = []
    with open(path) as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if line:
                order.append(line)
    return order
