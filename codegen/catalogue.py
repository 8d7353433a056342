"""How each declared parameter or result type crosses the boundary, on both sides:
the C++ argument and result kinds of the template, and the native C# signature
types and marshalling of the stand-in shims."""
import api_model
from api_model import GENERIC_FORM, ApiError
import names
from bindings import managed_type_name
from names import stem

# The generic element catalogue (generic.load) of the description being generated: the
# collection results and the optional values of catalogued element types go through its
# wrappers and records. None for the test-only description, which has no generic wrappers.
ELEMENTS = None


def use_elements(elements):
    global ELEMENTS
    ELEMENTS = elements


class Crossing(object):
    def __init__(self, cpp_arg, cpp_result, cs_param, cs_in, cs_result, cs_out, cs_type=None, pending=False):
        self.cpp_arg = cpp_arg        # template argument kind (None: not a parameter type)
        self.cpp_result = cpp_result  # template result kind
        self.cs_param = cs_param      # C# native parameter type
        self.cs_in = cs_in            # C# expression turning parameter {0} into the managed value
        self.cs_result = cs_result    # C# native result type
        self.cs_out = cs_out          # C# expression turning managed value {0} into the native result
        self.cs_type = cs_type        # the managed type of the value
        # C# statement ending the call's use of the managed value {0} made by cs_in, run
        # before the shim returns whatever happened (None: nothing to end)
        self.cs_end = None
        self.cpp_into = None          # how an upcall's Python answer fills the managed record
        # A generic instantiation (array `T[]`, optional `T?`) whose wrappers come with
        # the generic subsystem: bound and shimmed, not yet reachable from Python.
        self.pending = pending


BUILTIN = {
    "void": Crossing(None, "wt::VoidResult", None, None, "void", None, "void"),
    "str": Crossing("wt::StrArg", "wt::ObjectResult", "PyStringArg*", "Marshalling.Str({0})", "IntPtr",
                    "Marshalling.PyStr({0})", "string"),
    "bool": Crossing("wt::BoolArg", "wt::BoolResult", "byte", "({0} != 0)", "byte", "(({0}) ? (byte)1 : (byte)0)",
                     "bool"),
    "int": Crossing("wt::Int32Arg", "wt::Int32Result", "int", "{0}", "int", "{0}", "int"),
    "uint": Crossing("wt::UInt32Arg", "wt::UInt32Result", "uint", "{0}", "uint", "{0}", "uint"),
    "double": Crossing("wt::DoubleArg", "wt::DoubleResult", "double", "{0}", "double", "{0}", "double"),
    "float": Crossing("wt::FloatArg", "wt::FloatResult", "float", "{0}", "float", "{0}", "float"),
    "any": Crossing("wt::AnyArg", "wt::ObjectResult", "VariantArg*", "Marshalling.Any({0})", "IntPtr",
                    "Marshalling.ToPython({0})", "object"),
    "systype": Crossing("wt::SysTypeArg", "wt::SysTypeResult", "IntPtr",
                        "Marshalling.FromHandle<global::System.Type>({0})", "IntPtr", "Marshalling.ToHandle({0})",
                        "global::System.Type"),
    "bytes": Crossing("wt::BytesArg", "wt::BytesResult", "Marshalling.PyBytesArg*", "Marshalling.Bytes({0})", "IntPtr",
                      "Marshalling.PyBytes({0})", "byte[]"),
    # a byte array that comes back as an immutable Python bytes object rather than a
    # bytearray (it goes in as `bytes` does)
    "pybytes": Crossing("wt::BytesArg", "wt::BytesResult", "Marshalling.PyBytesArg*", "Marshalling.Bytes({0})",
                        "IntPtr", "Marshalling.PyBytesObject({0})", "byte[]"),
    # System.Array of any element type, an argument only: None, a managed array, or a Python
    # list or sized sequence the stand-in reads item by item into an array of objects
    "Array": Crossing("wt::VariantRecordArg<wrpPye_conv_py_to_clr_array>", None, "VariantArg*",
                      "Marshalling.ArrayOf({0})", None, None, "global::System.Array"),
    "stream": Crossing("wt::StreamArg", "wt::StreamResult", "VariantArg*", "Marshalling.StreamOf({0})", "VariantArg",
                       "Marshalling.StreamResult({0})", "global::System.IO.Stream"),
}

# element types written only as array elements (`uint16[]`): their managed name
ARRAY_ONLY = {"uint16": "ushort"}

# The native record of an optional value, per native C# form of its element.
NULLABLE = {"int": "NullableInt32", "uint": "NullableUInt32", "double": "NullableDouble", "float": "NullableSingle",
            "byte": "NullableByte"}


INTO = {"str": "wt::StrInto", "bool": "wt::BoolInto", "int": "wt::Int32Into", "double": "wt::DoubleInto",
        "any": "wt::AnyInto"}
for _name, _into in INTO.items():
    BUILTIN[_name].cpp_into = _into
# the proxy of a Python file holds a reference to it, which the call gives back
BUILTIN["stream"].cs_end = "Marshalling.EndStream({0});"


def optional(element, type_name, where):
    """`T?`: None for no value, else the element's own crossing (scalars and enumerations).
    The record is the template's own {has-value, value}, filled by the element's kind; a
    catalogued element takes the catalogue's record and converters instead (`_catalogued`)."""
    record = NULLABLE.get(element.cs_param)
    if record is None or element.cs_param != element.cs_result:
        raise ApiError("%s: %s cannot be optional (only numbers, bool, enumerations, DateTime and the "
                       "catalogued value types)" % (where, type_name))
    managed = element.cs_type
    cs_in = "({0}.HasValue != 0 ? (%s?)%s : null)" % (managed, element.cs_in.replace("{0}", "{0}.Value"))
    cs_out = "(({0}).HasValue ? %s.Of(%s) : default(%s))" % (
        record, element.cs_out.replace("{0}", "({0}).Value"), record)
    return Crossing("wt::ElementOptionalArg<%s>" % element.cpp_arg, "wt::ElementOptionalResult<%s>" % element.cpp_result,
                    record, cs_in, record, cs_out, managed + "?")


# The generic instances built now, by kind and catalogue element name: {(kind, element): tag}.
# Filled from the element catalogue before any member is emitted.
GENERIC_TAGS = {}
# how the stand-in reads an array argument of an element: {element: C# expression of {0}}
ARRAY_READERS = {}
# how the stand-in reads a List<T> argument of an element: {element: C# expression of {0}}
LIST_READERS = {}
# how the stand-in reads an IList<T> or IEnumerable<T> argument: {(kind, element): C# expression of {0}}
INTERFACE_READERS = {}

# description type name -> element name of the catalogue, for the built-in element types
_CATALOGUE_ELEMENTS = {"int": "int32", "double": "double", "str": "string", "bool": "bool", "uint": "uint32",
                       "bytes": "bytes", "any": "object", "short": "int16", "uint16": "uint16"}


def register_generic(elements):
    """Records which array kinds the catalogue builds now (typed wrappers, argument-only tables)."""
    GENERIC_TAGS.clear()
    ARRAY_READERS.clear()
    LIST_READERS.clear()
    INTERFACE_READERS.clear()
    import emit_generic_csharp
    import emit_generic_lists
    for e in elements.elements:
        index = {shape: i for i, (shape, tag) in enumerate(elements.callback_order) if tag == e.tag}
        if e.has("array-in") and e.callbacks_built():
            t = emit_generic_csharp.element_type(e)
            native, form = emit_generic_csharp.in_form(e, t)
            ARRAY_READERS[e.element] = "global::Zorvik.Tesmar.Generic.GenericCallbacks.ArrayArg<%s, %s, %s>({0}, %d, %d)" % (
                t, native, "global::Zorvik.Tesmar.Generic." + form, index["pylist"], index["pyseq"])
        # a List<T> argument: the list wrapper's converter, or the argument-only one
        if e.has("list-in") and e.callbacks_built() and (emit_generic_lists.has_list(e) or e.has("list-arg")):
            t = emit_generic_csharp.element_type(e)
            native, form = emit_generic_csharp.in_form(e, t)
            LIST_READERS[e.element] = "global::Zorvik.Tesmar.Generic.GenericCallbacks.ListArg<%s, %s, %s>({0}, %d, %d)" % (
                t, native, "global::Zorvik.Tesmar.Generic." + form, index["pylist"], index["pyseq"])
            GENERIC_TAGS[("list-in", e.element)] = e.tag
        # IList<T> and IEnumerable<T> arguments: the managed collection itself, or the Python
        # object read whole during the call (list, sequence; any iterable for an enumerable)
        for kind, reader in (("ilist-in", "IListArg"), ("iterable-in", "EnumerableArg")):
            if e.has(kind) and e.callbacks_built():
                t = emit_generic_csharp.element_type(e)
                native, form = emit_generic_csharp.in_form(e, t)
                INTERFACE_READERS[(kind, e.element)] = (
                    "global::Zorvik.Tesmar.Generic.GenericCallbacks.%s<%s, %s, %s>({0}, %d, %d, %d)" % (
                        reader, t, native, "global::Zorvik.Tesmar.Generic." + form, index["pylist"], index["pyseq"],
                        index.get("pyiter", -1)))
                GENERIC_TAGS[(kind, e.element)] = e.tag
        if emit_generic_lists.has_array(e):
            GENERIC_TAGS[("array", e.element)] = e.tag
            if e.has("array-in"):
                GENERIC_TAGS[("array-in", e.element)] = e.tag
        elif e.has("array-arg") and e.has("array-in"):
            GENERIC_TAGS[("array-in", e.element)] = e.tag


def _catalogue_element(type_name, by_name):
    if type_name.endswith("[]"):
        inner = _catalogue_element(type_name[:-2], by_name)
        return inner + "[]" if inner is not None else None
    if type_name in _CATALOGUE_ELEMENTS:
        return _CATALOGUE_ELEMENTS[type_name]
    decl = by_name.get(type_name)
    return decl.python_name[len("zorvik.orbyte."):] if decl is not None else None


def _array(type_name, by_name, where):
    """`T[]`: a Python list or sequence, or a wrapped managed array, in; a live array wrapper out."""
    element = _element(type_name[:-2], by_name, where)
    name = _catalogue_element(type_name[:-2], by_name)
    arg_tag = GENERIC_TAGS.get(("array-in", name))
    result_tag = GENERIC_TAGS.get(("array", name))
    cpp_arg = "wt::VariantRecordArg<%s>" % names.generic_to_clr("array", arg_tag) if arg_tag else None
    cpp_result = "wt::HandleResult<%s>" % names.generic_to_py("array", result_tag) if result_tag else None
    reader = ARRAY_READERS.get(name, "ValueBoxes.ArrayOf<%s>({0})" % element)
    c = Crossing(cpp_arg, cpp_result, "VariantArg*", reader, "IntPtr",
                 "Marshalling.ToHandle({0})", element + "[]", pending=not (arg_tag or result_tag))
    if arg_tag:
        # what a Python implementation answers for an array: the array argument converter
        # of the element's tag fills the tagged record (a Python list or sequence as itself)
        c.cpp_into = "wt::Into<VariantArg, %s>" % names.generic_to_clr("array", arg_tag)
    return c


# The converter's value slot of an optional value, per element form of the catalogue.
OPTIONAL_SLOTS = {"int32": "int32_t", "bool": "bool", "enum": "int32_t", "datetime": "int64_t", "value": "VariantArg"}


def _element_path(type_name, by_name):
    """The element name the catalogue gives a declared type or value kind, or an array of one."""
    if type_name.endswith("[]"):
        inner = _element_path(type_name[:-2], by_name)
        return inner + "[]" if inner is not None else None
    decl = by_name.get(type_name)
    if decl is not None:
        # the catalogue names a nested element by its attribute path
        return decl.python_name[len("zorvik.orbyte."):].replace("+", ".")
    return {"int": "int32", "bool": "bool", "double": "double", "str": "string", "bytes": "bytes", "object": "object",
            "DateTime": "DateTime"}.get(type_name)


def _entry(type_name, by_name, kind):
    """The catalogue row of the element type that has that generic kind, or None."""
    if ELEMENTS is None:
        return None
    path = _element_path(type_name, by_name)
    for e in ELEMENTS.elements:
        if e.element == path and e.has(kind):
            return e
    return None


def _catalogued(c, e):
    """An optional value through the catalogue's records and converters of its tag."""
    slot = OPTIONAL_SLOTS[e.form]
    c.cpp_arg = "wt::OptionalArg<%s, %s, %s>" % (names.nullable_arg(e.tag), slot, names.nullable_to_clr(e.tag))
    c.cpp_result = "wt::OptionalResult<%s, %s>" % (names.nullable_result(e.tag), names.nullable_to_py(e.tag))
    return c


def optional_crossing(type_name, by_name, where):
    inner_name = type_name[:-1]
    e = _entry(inner_name, by_name, "opt")
    inner = by_name.get(inner_name)
    if inner_name == "DateTime" or (inner is not None and inner.kind == "struct"):
        if e is None or not e.optional_built():
            raise ApiError("%s: %s has no optional-value records in the generic catalogue" % (where, type_name))
        if inner_name == "DateTime":
            # ticks toward the managed side; back, the Python datetime the managed side built
            c = Crossing(None, None, "NullableTicks",
                         "({0}.HasValue != 0 ? (global::System.DateTime?)Marshalling.DateTimeOfTicks({0}.Ticks) : null)",
                         "OptionalObject", "Marshalling.OptionalDateTime({0})", "global::System.DateTime?")
        else:
            # a pointer to the boxed value's record toward the managed side; back, a fresh box
            managed = managed_type_name(inner)
            c = Crossing(None, None, "NullableValueArg",
                         "({0}.HasValue != 0 ? (%s?)ValueBoxes.Value<%s>({0}.Value) : null)" % (managed, managed),
                         "OptionalHandle", "ValueBoxes.Optional({0})", managed + "?")
        return _catalogued(c, e)
    c = optional(crossing(inner_name, by_name, where), type_name, where)
    if e is not None and e.optional_built():
        _catalogued(c, e)
    return c


def collection_crossing(collection, element, by_name, where):
    """A collection result: a live generic wrapper of the declared collection and element type
    (`_IListWrapper_<TAG>`, `_IColWrapper_<TAG>` from a tagged value, `_ListWrapper_<TAG>` from a
    handle), made by the generic result converter of the kind and tag. A `List<T>`, `IList<T>`
    or `IEnumerable<T>` argument, where the element has the `list-in`, `ilist-in` or
    `iterable-in` converter, passes None, a managed collection, or the Python object itself
    (a list or sequence; any iterable for an enumerable), which the stand-in reads during the
    call; `ICollection<T>` is no parameter type yet."""
    import emit_generic_lists  # the generic subsystem decides which wrapper types exist
    if collection == "IEnumerable":
        return enumerable_crossing(element, by_name, where)
    kind, built, wrapper = {"IList": ("ilist", emit_generic_lists.has_list_interface, "IListWrapper"),
                            "ICollection": ("icol-type", emit_generic_lists.has_collection_type, "IColWrapper"),
                            "List": ("list", emit_generic_lists.has_list, "ListWrapper")}[collection]
    e = _entry(element, by_name, kind)
    name = "%s<%s>" % (collection, element)
    path = _element_path(element, by_name)
    arg_kind = {"List": "list-in", "IList": "ilist-in"}.get(collection)
    arg_tag = GENERIC_TAGS.get((arg_kind, path))
    cpp_arg = "wt::VariantRecordArg<%s>" % names.generic_to_clr(arg_kind[:-3], arg_tag) if arg_tag else None
    if not arg_tag:
        reader = None
    elif collection == "List":
        reader = LIST_READERS.get(path)
    else:
        reader = INTERFACE_READERS[(arg_kind, path)]
    result_built = e is not None and built(e)
    if not result_built and arg_tag is None:
        raise ApiError("%s: %s has no generic wrapper type (%s)" % (where, name, kind))
    cs_type = "global::System.Collections.Generic.%s<%s>" % (collection, _managed_element(element, by_name, where))
    if not result_built:
        return Crossing(cpp_arg, None, "VariantArg*", reader, None, None, cs_type)
    converter = names.generic_to_py({"IList": "ilist", "ICollection": "icol", "List": "list"}[collection], e.tag)
    if collection == "List":
        return Crossing(cpp_arg, "wt::HandleResult<%s>" % converter, "VariantArg*" if cpp_arg else None, reader,
                        "IntPtr", "Marshalling.ToHandle({0})", cs_type)
    c = Crossing(cpp_arg, "wt::CollectionResult<%s>" % converter, "VariantArg*" if cpp_arg else None, reader,
                 "VariantArg", "Marshalling.CollectionResult({0})", cs_type)
    if collection == "IList":
        # what a Python implementation answers for a list: the list-interface argument
        # converter of the element's tag fills the tagged record (a Python list passes as itself)
        taking = _entry(element, by_name, "ilist-in")
        if taking is not None:
            c.cpp_into = "wt::Into<VariantArg, %s>" % names.generic_to_clr("ilist", taking.tag)
    return c


def _managed_element(element, by_name, where):
    if element.endswith("[]"):
        return _element(element[:-2], by_name, where) + "[]"
    decl = by_name.get(element)
    return managed_type_name(decl) if decl is not None else {
        "object": "object", "double": "double", "bytes": "byte[]", "str": "string", "int": "int", "bool": "bool"}.get(
        element, element)


def enumerable_crossing(element, by_name, where):
    """`IEnumerable<T>`, an argument only: None, a managed enumerable the managed side finds
    assignable, or any Python iterable, which the stand-in iterates during the call."""
    path = _element_path(element, by_name)
    tag = GENERIC_TAGS.get(("iterable-in", path))
    if tag is None:
        raise ApiError("%s: IEnumerable<%s> has no argument converter in the generic catalogue" % (where, element))
    cs_type = "global::System.Collections.Generic.IEnumerable<%s>" % _managed_element(element, by_name, where)
    return Crossing("wt::VariantRecordArg<%s>" % names.generic_to_clr("iterable", tag), None, "VariantArg*",
                    INTERFACE_READERS[("iterable-in", path)], None, None, cs_type)


def _element(type_name, by_name, where):
    if type_name.endswith("[]"):
        # an array of arrays (int[][]): the catalogue row of the inner array type
        return _element(type_name[:-2], by_name, where) + "[]"
    if type_name in ARRAY_ONLY:
        return ARRAY_ONLY[type_name]
    if type_name not in BUILTIN and type_name not in by_name and type_name not in api_model.ARRAY_ONLY_ELEMENTS:
        raise ApiError("%s: unknown type %r" % (where, type_name))
    decl = by_name.get(type_name)
    return {"double": "double", "float": "float", "int": "int", "uint": "uint", "short": "short", "bool": "bool",
            "str": "string"}.get(type_name) or managed_type_name(decl)


def crossing(type_name, by_name, where):
    if type_name.endswith("?"):
        return optional_crossing(type_name, by_name, where)
    generic = GENERIC_FORM.match(type_name)
    if generic is not None:
        return collection_crossing(generic.group(1), generic.group(2), by_name, where)
    if type_name in BUILTIN:
        return BUILTIN[type_name]
    if type_name.endswith("[]"):
        return _array(type_name, by_name, where)
    decl = by_name.get(type_name)
    if decl is None:
        raise ApiError("%s: unknown type %r" % (where, type_name))
    s = stem(decl)
    managed = managed_type_name(decl)
    to_clr = names.to_clr(s)
    to_py = names.to_py(s)
    if decl.kind == "class":
        c = Crossing("wt::HandleArg<%s>" % to_clr, "wt::HandleResult<%s>" % to_py, "IntPtr",
                     "Marshalling.FromHandle<%s>({0})" % managed, "IntPtr", "Marshalling.ToHandle({0})", managed)
        c.cpp_into = "wt::Into<void*, %s>" % to_clr
        return c
    if decl.kind == "struct":
        # By value both ways: the managed side copies the argument out of its box and
        # boxes every result afresh.
        c = Crossing("wt::VariantRecordArg<%s>" % to_clr, "wt::HandleResult<%s>" % to_py, "VariantArg*",
                     "ValueBoxes.Value<%s>({0})" % managed, "IntPtr", "ValueBoxes.Box({0})", managed)
        # a value a Python implementation answers: the record may borrow the wrapper's box,
        # which the upcall's object slot keeps alive for the caller
        c.cpp_into = "wt::Into<VariantArg, %s>" % to_clr
        return c
    if decl.kind == "interface":
        c = Crossing("wt::VariantRecordArg<%s>" % to_clr, "wt::HandleResult<%s>" % to_py, "VariantArg*",
                     "(%s)Marshalling.Any({0})" % managed, "IntPtr", "Marshalling.ToHandle({0})", managed)
        c.cpp_into = "wt::Into<VariantArg, %s>" % to_clr
        return c
    if decl.kind == "pyinterface":
        # a parameter only: a bound instance passes its handle, a Python implementation itself
        return Crossing("wt::VariantRecordArg<%s>" % to_clr, None, "VariantArg*",
                        "Marshalling.Implementation<%s>({0})" % managed, None, None, managed)
    if decl.kind == "enum":
        native = "uint8_t" if decl.byte_based else "int32_t"
        cs = "byte" if decl.byte_based else "int"
        c = Crossing("wt::EnumArg<%s, %s>" % (native, to_clr), "wt::EnumResult<%s, %s>" % (native, to_py), cs,
                     "(%s){0}" % managed, cs, "(%s)({0})" % cs, managed)
        c.cpp_into = "wt::Into<%s, %s>" % (native, to_clr)
        return c
    raise ApiError("%s: %s values cannot cross yet (%s)" % (where, decl.kind, type_name))


def used_converters(types, by_name):
    """Names of the declared types some member takes (to_clr) or returns (to_py); an
    out parameter returns its type, an upcall takes its result and returns its parameters."""
    takes, returns = set(), set()
    for decl in types:
        for params in decl.ctors:
            if params.later:
                continue
            takes.update(p.type for p in params if not p.mode)
            returns.update(p.type for p in params if p.mode)
        for method in decl.methods:
            if method.later:
                continue
            takes.update(p.type for p in method.params if not p.mode)
            returns.update(p.type for p in method.params if p.mode)
            returns.add(method.result)
            if method.upcall is not None:
                returns.update(p.type for p in method.params)
                takes.add(method.result)
        for prop in decl.properties:
            if prop.later:
                continue
            returns.add(prop.type)
            if prop.writable or prop.upcall is not None:
                takes.add(prop.type)
        for field in decl.fields:
            if not field.later:
                returns.add(field.type)
        if decl.indexer is not None:
            returns.add(decl.indexer.type)
            if decl.indexer.writable:
                takes.add(decl.indexer.type)
    def declared(names):
        return {n.rstrip("?") for n in names if n.rstrip("?") in by_name}
    return declared(takes), declared(returns)
