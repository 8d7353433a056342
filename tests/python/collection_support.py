"""What the suites of the fixed collection wrappers (collection, list, array, array list and
the collection bases) share: the module state set up once (`set_up`), the probe over the
collection shims, handle accounting with the shims switched back after each test, the
outcome of an operation, the operations built from a value, and the subjects: the wrapper
kinds over the managed collections they serve, grouped by what they can do.

The wrapper types are reached through the hooks module (`col_setup`, `col_wrap`);
managed collections come from the test probe, which also switches the collection
shims (declining bulk sources, failing a member) and records the shim calls.
"""
import ctypes

import support
from support import take

orbyte = None
hooks = None
probe = None
TYPES = {}

# managed collection kinds of the probe's NewCollection
ARRAY_LIST, OBJECT_LIST, OBJECT_ARRAY, INT_ARRAY, COLLECTION_BASE, READ_ONLY, SHORT, LONG, THROWING, QUEUE = range(10)

INTERFACE_KINDS = ("ICol", "IList")
CLASS_KINDS = ("RoColBase", "ColBase", "Array", "ArrList")
TYPE_NAMES = {
    "ICol": "_IColWrapper", "IList": "_IListWrapper", "RoColBase": "_RoColBaseWrapper",
    "ColBase": "_ColBaseWrapper", "Array": "_ArrayWrapper", "ArrList": "_ArrListWrapper",
}
VALUE_NAMES = {
    "ICol": "List", "IList": "List", "RoColBase": "ReadOnlyCollectionBase", "ColBase": "CollectionBase",
    "Array": "Array", "ArrList": "ArrayList",
}
MODULE = "zorvik.orbyte._tesmar._interop."
PROXY = "Proxy error(%s): %s"


def set_up():
    """Joins the runtime and readies the collection wrapper types: the setUpModule of the suites,
    which take (orbyte, hooks, probe, TYPES) from it."""
    global orbyte, hooks, probe, TYPES
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte = orbyte_module
    hooks = _orbyte_testing
    hooks.join_runtime()
    TYPES = hooks.col_setup(orbyte.__file__)
    probe = CollectionProbe()
    return orbyte, hooks, probe, TYPES


class CollectionProbe(support.CollectionShims):
    """The probe members these tests use."""

    def __init__(self):
        base = support.Probe()
        super(CollectionProbe, self).__init__(base)
        self._new = base.function("NewCollection", ctypes.c_void_p, ctypes.c_int, ctypes.py_object)
        self._describe = base.function("DescribeCollection", ctypes.c_void_p, ctypes.c_void_p)
        self._capacity = base.function("ArrayListCapacity", ctypes.c_int, ctypes.c_void_p)
        self._new_object = base.function("NewObject", ctypes.c_void_p)
        self._new_item = base.function("NewItem", ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int)
        self._refuse_reinterpret = base.function("SetReinterpretResultRefused", None, ctypes.c_int)

    def new(self, kind, items):
        """A fresh handle to a new managed collection of `kind` holding `items`."""
        return self._new(kind, list(items))

    def describe(self, handle):
        return take(self._describe(handle))

    def capacity(self, handle):
        return self._capacity(handle)

    def refuse_reinterpret(self, on):
        """btp_ReInterpretObj fails after it delivered its result's handle, from now on (or no more)."""
        self._refuse_reinterpret(1 if on else 0)

    def reset(self):
        super(CollectionProbe, self).reset()
        self.refuse_reinterpret(False)

    def new_object(self):
        return self._new_object()

    THROW_ON_EQUALS = 4

    def new_item(self, key, flags=0):
        return self._new_item(key, 0, flags)


def wrap(kind, managed, items):
    return hooks.col_wrap(kind, probe.new(managed, items))


def handle_of(wrapper):
    return hooks.seal_record(wrapper)[0]


def contents(wrapper):
    return probe.describe(handle_of(wrapper))


def sysobj(handle):
    """A companion Object holding the handle."""
    return hooks.col_sysobj(handle)


class CollectionCase(support.CollectionShimsCase):
    """Handle accounting with the collection shims (and the reinterpret refusal) switched
    back to normal after every test, and the shim calls an action makes."""

    def shims(self):
        return probe


def ok(value):
    return ("ok", value)


def raises(exc_type, text):
    return ("raise", exc_type, text)


def outcome_of(action, target):
    try:
        result = action(target)
    except Exception as e:  # the outcome is what is compared
        return ("raise", type(e), str(e))
    return ("ok", "self" if result is target else result)


def fresh(value):
    """A value made anew for each run (an iterator is used up by the first)."""
    return value() if callable(value) else value


def setitem(key, value):
    def action(s):
        s[key] = fresh(value)
    return action


def delitem(key):
    def action(s):
        del s[key]
    return action


def iadd(other):
    def action(s):
        s += fresh(other)
        return s
    return action


def imul(times):
    def action(s):
        s *= times
        return s
    return action


def self_reversed(s):
    s[::-1] = s


DATA = [5, 1, 3, 1, 4, 7]
BIG = 2 ** 31
WIDTH = "the index (%d) is out of the INT32 range"
INDEX_RANGE = raises(IndexError, "list index out of range")

# (label, wrapper kind, managed kind) by what the wrapper can do.
RESIZABLE = [
    ("IList over List<object>", "IList", OBJECT_LIST),
    ("IList over ArrayList", "IList", ARRAY_LIST),
    ("ArrList", "ArrList", ARRAY_LIST),
    ("ColBase", "ColBase", COLLECTION_BASE),
]
FIXED_SIZE = [
    ("Array over object[]", "Array", OBJECT_ARRAY),
    ("Array over int[]", "Array", INT_ARRAY),
    ("IList over object[]", "IList", OBJECT_ARRAY),
]
READ_ONLY_COLLECTIONS = [
    ("ICol over ArrayList", "ICol", ARRAY_LIST),
    ("ICol over Queue", "ICol", QUEUE),
    ("RoColBase", "RoColBase", READ_ONLY),
]
SEQUENCES = RESIZABLE + FIXED_SIZE
EVERY = SEQUENCES + READ_ONLY_COLLECTIONS


SHIMS = {"ICol": "Collection", "IList": "List", "RoColBase": "ReadOnlyCollectionBase",
         "ColBase": "CollectionBase", "Array": "Array", "ArrList": "ArrayList"}
# a managed object of the kind's managed type, behind a wrapper of another type, so
# that only the managed test can accept it
ASSIGNABLE = {"ICol": ("RoColBase", READ_ONLY), "IList": ("ArrList", ARRAY_LIST), "RoColBase": ("ICol", READ_ONLY),
              "ColBase": ("IList", COLLECTION_BASE), "Array": ("IList", INT_ARRAY), "ArrList": ("IList", ARRAY_LIST)}


def assignable_to(kind):
    other_kind, managed = ASSIGNABLE[kind]
    return wrap(other_kind, managed, [1])
