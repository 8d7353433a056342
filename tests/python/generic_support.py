"""What the suites of the generic list, list-interface and array wrappers share: the
module state set up once (`set_up`), the probe over the collection shims, handle
accounting with the shims reset, and the table of list operations with its outcome
function, run on a Python list and on each wrapper kind alike.

Managed lists come from the generated probe (`GenericProbe.NewSource_<TAG>`: a .NET
List<T> of the given items), poses from `Probe.NewPoses`."""
import ctypes

import support

orbyte = None
hooks = None
probe = None
GENERIC = None
GENERIC_PROBE = b"Zorvik.Tesmar.Testing.GenericProbe"
PY_TYPE_FLAGS_BASETYPE = 1 << 10
PY_TYPE_FLAGS_HAVE_GC = 1 << 14
HELPERS = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable", "get_type",
           "_zrvsc2p_asserttp"]
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error "
           "occurred - Method '%s' not found (error=%d)")


def set_up():
    """Joins the runtime and registers the wrapper types: the setUpModule of the suites."""
    global orbyte, hooks, probe, GENERIC
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte, hooks = orbyte_module, _orbyte_testing
    hooks.join_runtime()
    GENERIC = orbyte._tesmar._generic
    probe = ListProbe()
    for type_ in list(wrapper_types().values()) + [orbyte.CustomObject, orbyte.Pose]:
        hooks.register_sealed(type_)


def wrapper_types():
    return {name: getattr(GENERIC, name) for name in dir(GENERIC)
            if name.startswith("_IListWrapper_") or name.startswith("_IColWrapper_")}


def full_name(type_):
    return "zorvik.orbyte._tesmar._generic." + type_.__name__


class ListProbe(support.CollectionShims):
    def __init__(self):
        base = support.Probe()
        super(ListProbe, self).__init__(base)
        self._sources = {}
        self._poses = base.function("NewPoses", ctypes.c_void_p, ctypes.c_int, ctypes.c_int)
        self._base = base

    def wrapper(self, tag, items):
        """A new _IListWrapper_<tag> over a managed List of the items."""
        fn = self._sources.get(tag)
        if fn is None:
            fn = self._sources[tag] = self._base.function("NewSource_" + tag, ctypes.c_void_p, ctypes.py_object,
                                                         ctypes.c_int, ctypes.c_int, type_name=GENERIC_PROBE)
        return hooks.seal_wrap(fn(list(items), 0, -1), getattr(GENERIC, "_IListWrapper_" + tag))

    def poses(self, count, skew=0):
        """A new _IColWrapper_DBF101DE over `count` managed poses p0, p1, ... (Count off by `skew`)."""
        return hooks.seal_wrap(self._poses(count, skew), GENERIC._IColWrapper_DBF101DE)

    def calls(self):
        """The shim calls recorded, by member name alone."""
        return [c.split(".", 1)[1] for c in self.recorded()]


class ListCase(support.CollectionShimsCase):
    """Handle accounting with the collection shims switched back to normal after every
    test, and the shim calls an action makes."""

    def shims(self):
        return probe


# ------------------------------------------------------------- the operation table

SELF = "<the receiver>"


def gen(values):
    for value in values:
        yield value


# Each case: (name, operation on (s, v)) where s is the sequence and v the five values;
# the list starts as v[:4]. Cases marked sorted need an order on the values.
CASES = [
    ("len", lambda s, v: (len(s), bool(s))),
    ("iterate", lambda s, v: list(s)),
    ("item", lambda s, v: (s[0], s[-1], s[3])),
    ("item past the end", lambda s, v: s[4]),
    ("item before the start", lambda s, v: s[-5]),
    ("slices", lambda s, v: (s[1:3], s[::-1], s[::2], s[5:1], s[-2:], s[1:100], s[-100:2], s[3:0:-2])),
    ("store", lambda s, v: s.__setitem__(1, v[4])),
    ("store from the end", lambda s, v: s.__setitem__(-1, v[4])),
    ("store past the end", lambda s, v: s.__setitem__(4, v[4])),
    ("delete", lambda s, v: s.__delitem__(0)),
    ("delete from the end", lambda s, v: s.__delitem__(-1)),
    ("delete past the end", lambda s, v: s.__delitem__(9)),
    ("slice store", lambda s, v: s.__setitem__(slice(1, 3), [v[4], v[0]])),
    ("reversed slice store", lambda s, v: s.__setitem__(slice(None, None, -1), (v[4], v[3], v[2], v[1]))),
    ("extended slice store", lambda s, v: s.__setitem__(slice(None, None, 2), [v[4], v[4]])),
    ("empty slice store", lambda s, v: s.__setitem__(slice(2, 2), [])),
    ("self onto self", lambda s, v: s.__setitem__(slice(None), s)),
    ("self reversed onto self", lambda s, v: s.__setitem__(slice(None, None, -1), s)),
    ("self onto odd positions", lambda s, v: s.__setitem__(slice(1, None, 2), s[::2])),
    ("slice delete", lambda s, v: s.__delitem__(slice(1, 3))),
    ("extended slice delete", lambda s, v: s.__delitem__(slice(None, None, 2))),
    ("reversed slice delete", lambda s, v: s.__delitem__(slice(None, None, -1))),
    ("reversed extended slice delete", lambda s, v: s.__delitem__(slice(None, None, -2))),
    ("empty slice delete", lambda s, v: s.__delitem__(slice(3, 1))),
    ("concatenation", lambda s, v: (s + [v[4]], s + [])),
    ("repetition", lambda s, v: (s * 2, 2 * s, s * 1, s * 0, s * -3)),
    ("in-place concatenation", lambda s, v: s.__iadd__([v[4], v[0]])),
    ("in-place concatenation of a tuple", lambda s, v: s.__iadd__((v[4],))),
    ("in-place repetition", lambda s, v: s.__imul__(2)),
    ("in-place repetition by none", lambda s, v: s.__imul__(0)),
    ("in-place repetition by less", lambda s, v: s.__imul__(-2)),
    ("append", lambda s, v: s.append(v[4])),
    ("insert", lambda s, v: (s.insert(0, v[4]), s.insert(-1, v[4]), s.insert(2, v[0]))),
    ("insert beyond the ends", lambda s, v: (s.insert(100, v[4]), s.insert(-100, v[4]))),
    ("pop", lambda s, v: (s.pop(), s.pop(0), s.pop(-1))),
    ("pop past the end", lambda s, v: s.pop(4)),
    ("pop before the start", lambda s, v: s.pop(-5)),
    ("pop from empty", lambda s, v: (s.clear(), s.pop())),
    ("remove", lambda s, v: s.remove(v[1])),
    ("remove absent", lambda s, v: s.remove(v[4])),
    ("index", lambda s, v: (s.index(v[2]), s.index(v[2], 1), s.index(v[2], 1, 3), s.index(v[0], -4), s.index(v[3], -1))),
    ("index absent", lambda s, v: s.index(v[4])),
    ("index outside its bounds", lambda s, v: s.index(v[0], 1)),
    ("index before its stop", lambda s, v: s.index(v[3], 0, -1)),
    ("count", lambda s, v: (s.count(v[1]), s.count(v[4]), s.__iadd__([v[1]]) and s.count(v[1]))),
    ("membership", lambda s, v: (v[1] in s, v[4] in s, v[4] not in s)),
    ("sort", lambda s, v: (s.append(v[0]), s.sort())),
    ("sort reversed", lambda s, v: (s.insert(0, v[3]), s.sort(reverse=True))),
    ("sort with a None key", lambda s, v: s.sort(key=None)),
    ("reverse", lambda s, v: s.reverse()),
    ("copy", lambda s, v: s.copy()),
    ("clear", lambda s, v: (s.clear(), len(s), list(s), s[:], s * 3, s.copy())),
    ("extend", lambda s, v: (s.extend([v[4]]), s.extend((v[0], v[1])), s.extend(gen([v[2]])), s.extend([]))),
    ("extend by itself", lambda s, v: s.extend(s)),
]
SORTING = {"sort", "sort reversed", "sort with a None key"}


def norm(value, receiver):
    if value is receiver:
        return SELF
    if isinstance(value, (list, tuple)):
        return type(value)(norm(item, receiver) for item in value)
    if orbyte is not None and isinstance(value, orbyte.Z3DObject):
        return ("object", value.name)
    return value


def outcome(operation, seq, values):
    try:
        result = ("result", norm(operation(seq, values), seq))
    except Exception as error:  # the exception type is compared
        result = ("raises", type(error).__name__)
    return result, norm(list(seq), seq)
