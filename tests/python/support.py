"""Shared helpers of the Python suite: the staged folders, child interpreters and the managed probe."""
import ctypes
import gc
import glob
import io
import json
import os
import subprocess
import sys
import unittest

STAGE = os.environ.get("ORBYTE_STAGE_DIR", "")
ASSEMBLY = b"WrpInterop.Zorvik.Orbyte"
PROBE = b"Zorvik.Tesmar.Testing.Probe"
ROOT_IMPORT_ERROR = "One or more errors occurred while loading the module 'zorvik.orbyte' (%d)"


def runtime_folder():
    """The staged runtime folder (netcore<M>.<m>) that holds the wrapper library."""
    found = glob.glob(os.path.join(STAGE, "runtime", "netcore*"))
    if len(found) != 1:
        raise RuntimeError("expected one staged runtime folder, found %r" % found)
    return found[0]


def wrapper_library_path():
    return os.path.join(runtime_folder(), "libzorvik.embed.coreclrwrap.so")


def run_child(code, env=None, unset=()):
    """Runs `code` in a fresh interpreter with the staged environment, changed by `env`/`unset`."""
    child_env = dict(os.environ)
    for name in unset:
        child_env.pop(name, None)
    child_env.update(env or {})
    result = subprocess.run([sys.executable, "-c", code], env=child_env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=300)
    # decoded by hand: line ends are part of what the tests check
    result.stdout = result.stdout.decode("utf-8", "replace")
    result.stderr = result.stderr.decode("utf-8", "replace")
    return result


def run_child_json(testcase, code, env=None, unset=()):
    """Runs `code`, which prints one JSON document as its last line, and returns it decoded."""
    result = run_child(code, env, unset)
    testcase.assertEqual(result.returncode, 0, "child failed:\n" + result.stdout + result.stderr)
    return json.loads(result.stdout.strip().splitlines()[-1])


# Imported by child snippets: describes how `import zorvik.orbyte` ended.
DESCRIBE_IMPORT = r'''
import json, sys
def describe_import():
    try:
        import zorvik.orbyte
    except BaseException as e:
        cause = e.__cause__
        return {"type": type(e).__name__, "text": str(e),
                "cause_type": type(cause).__name__ if cause is not None else None,
                "cause_text": str(cause) if cause is not None else None,
                "context_is_cause": e.__context__ is cause}
    return {"type": None, "module": zorvik.orbyte.__name__}
'''


class Probe(object):
    """Members of the managed test probe, bound through the wrapper library like any member."""

    def __init__(self):
        self._library = ctypes.CDLL(wrapper_library_path())
        self._create = self._library.coreclr_wrap_create_delegate
        self._create.restype = ctypes.c_int
        self._create.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                 ctypes.POINTER(ctypes.c_void_p)]

    def function(self, member, restype, *argtypes, type_name=PROBE):
        slot = ctypes.c_void_p()
        code = self._create(ASSEMBLY, type_name, member.encode(), ctypes.byref(slot))
        if code != 0:
            raise RuntimeError("cannot bind %s: %d" % (member, code))
        # PYFUNCTYPE keeps the interpreter lock and raises a Python error the managed side set.
        return ctypes.PYFUNCTYPE(restype, *argtypes)(slot.value)

    def live_handles(self):
        return self.function("LiveHandleCount", ctypes.c_int)()

    def double_releases(self):
        return self.function("DoubleReleaseCount", ctypes.c_longlong)()


class HandleAccounting(unittest.TestCase):
    """Every test ends with the managed handles it made released exactly once: the live
    handles back where they started, none released twice.

    The check is the test's first cleanup, so it runs last: after `tearDown` and after
    every cleanup the test adds (such as releasing a handle it holds). A suite whose
    tests can leave the managed probe switched (failing, declining, recording) switches
    it back in `reset_probe`, which runs just before the check."""

    _probe = None

    def setUp(self):
        if HandleAccounting._probe is None:
            HandleAccounting._probe = Probe()
        gc.collect()
        self.live_at_start = self._probe.live_handles()
        self.double_at_start = self._probe.double_releases()
        self.addCleanup(self.check_handles)

    def reset_probe(self):
        pass

    def check_handles(self):
        self.reset_probe()
        gc.collect()
        self.assertEqual(self._probe.live_handles(), self.live_at_start, "a managed handle leaked or was released early")
        self.assertEqual(self._probe.double_releases(), self.double_at_start, "a managed handle was released twice")


class UnraisableCatcher(object):
    """Collects what goes to the unraisable hook (stderr before 3.8)."""

    def __enter__(self):
        self.caught = []
        if hasattr(sys, "unraisablehook"):
            self._saved = sys.unraisablehook
            sys.unraisablehook = lambda report: self.caught.append((report.object, report.exc_value))
        else:
            self._saved = sys.stderr
            sys.stderr = io.StringIO()
        return self

    def __exit__(self, *exc_info):
        if hasattr(sys, "unraisablehook"):
            sys.unraisablehook = self._saved
        else:
            self.text = sys.stderr.getvalue()
            sys.stderr = self._saved

    def assertCaught(self, test, obj, text):
        if hasattr(sys, "unraisablehook"):
            test.assertEqual(len(self.caught), 1)
            test.assertIs(self.caught[0][0], obj)
            test.assertIn(text, str(self.caught[0][1]))
        else:
            test.assertIn("Exception ignored in", self.text)
            test.assertIn(text, self.text)


GENERIC_PROBE = b"Zorvik.Tesmar.Testing.GenericProbe"


def new_stand_in(probe, type_path, python_type, name=None):
    """A new wrapper of python_type over a new object of the stand-in's type at type_path
    (under Zorvik.Orbyte), made with the name or without arguments; registers the type's
    layout with the hooks module first."""
    import _orbyte_testing as hooks
    hooks.register_sealed(python_type)
    new = probe.function("NewNamed", ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int,
                         type_name=GENERIC_PROBE)
    text = "" if name is None else name
    handle = new(type_path.encode("utf-16-le"), len(type_path), text.encode("utf-16-le"), -1 if name is None else len(text))
    return hooks.seal_wrap(handle, python_type)


# Decoys made while a hostile hook's answer is dropped; cleared after each test.
DECOYS = []


class Reviver(object):
    """What a hostile hook answers. It is dropped right after the hook returns, when
    the element the hook took out of its list may already be freed: its release
    fills freed memory with objects of the element's size and another class, so that
    a read of the freed element shows up as the wrong class or value."""

    def __init__(self, make):
        self.make = make

    def __del__(self):
        DECOYS.extend(self.make() for _ in range(1000))


def vanishing(base, args, hook):
    """A maker of one-item lists whose item (a `base` built from args) empties its list
    the first time its hook runs: `__getattr__` (the handle lookup) or `__class__`
    (asked by isinstance). Slots keep the element and its decoys the same size."""
    state = {}

    class Decoy(base):
        __slots__ = ()

    def strike():
        source = state.pop("source", None)
        if source is None:
            return None
        del source[:]
        return Reviver(lambda: Decoy(*args))

    def __getattr__(self, name):
        answer = strike()
        if answer is None:
            raise AttributeError(name)
        return answer

    if hook == "__getattr__":
        namespace = {"__slots__": (), "__getattr__": __getattr__}
    else:
        namespace = {"__slots__": (), "__class__": property(lambda self: strike() or type(self))}
    element_type = type("Vanishing", (base,), namespace)

    def make():
        source = [element_type(*args)]
        state["source"] = source
        return source

    return make
