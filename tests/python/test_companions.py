"""Tests of the companion packages zorvik.vestrel, zorvik.tethra and
zorvik.nexbase, as zorvik.orbyte uses them.

zorvik.orbyte reads the companions' objects at the C level (the version
record, the Type/Object/Enum record, the safe target handle record, the
capsule's function table), so these tests look at the same memory through
ctypes. Handle release is checked against a tiny fake of the runtime-wrapper
library, built here when a C compiler is available; nothing needs the .NET
runtime.

Run with the staged companions on PYTHONPATH, e.g.
    PYTHONPATH=<stage>/py3XX python -m unittest discover -s tests/python -p 'test_companions.py'
"""

import ctypes
import gc
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
import weakref

from zorvik import nexbase, tethra, vestrel

HEADER_SIZE = object.__basicsize__
POINTER_SIZE = ctypes.sizeof(ctypes.c_void_p)
DEFAULT_VERSION = (25, 7, 0, 0)
DEFAULT_THRESHOLD = (22, 6, 0, 0)
CAPSULE_NAME = b"zorvik.tethra._C_APIF"
VERSION_NAMES = ("VERSION", "_BACKWARD_COMPATIBILITY_THRESHOLD")
SWITCH_PREFIXES = ("ORBYTE_STANDIN_VESTREL_", "ORBYTE_STANDIN_TETHRA_")


# ---- helpers -----------------------------------------------------------------


class VersionRecord(ctypes.Structure):
    """What zorvik.orbyte reads after the object header of a version object."""

    _fields_ = [
        ("major", ctypes.c_int32),
        ("minor", ctypes.c_int32),
        ("patch", ctypes.c_int32),
        ("sub", ctypes.c_int32),
        ("view", ctypes.c_void_p),
    ]


class SealedRecord(ctypes.Structure):
    """The sealed wrapper record after the object header: handle, struct flag."""

    _fields_ = [("handle", ctypes.c_void_p), ("struct_flag", ctypes.c_int32)]


def record_of(obj, record_type):
    return record_type.from_address(id(obj) + HEADER_SIZE)


def fnv1a_of_version(parts):
    h = 0x811C9DC5
    for part in parts:
        for byte in (part & 0xFFFFFFFF).to_bytes(4, "little"):
            h = ((h ^ byte) * 16777619) & 0xFFFFFFFF
    return h - (1 << 32) if h >= (1 << 31) else h


def capsule_table():
    """The capsule's four slots, as orbyte takes them with PyCapsule_Import."""
    imp = ctypes.pythonapi.PyCapsule_Import
    imp.restype = ctypes.c_void_p
    imp.argtypes = [ctypes.c_char_p, ctypes.c_int]
    address = imp(CAPSULE_NAME, 0)
    if not address:
        raise AssertionError("PyCapsule_Import(%r) failed" % CAPSULE_NAME)
    return (ctypes.c_void_p * 4).from_address(address)


def capsule_functions():
    table = capsule_table()
    cast_result_new = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_int, ctypes.c_void_p)(table[0])
    safe_handle_new = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p)(table[2])
    safe_handle_is_type = ctypes.PYFUNCTYPE(ctypes.c_int, ctypes.py_object)(table[3])

    def new_cast_result(status, obj=None):
        # None stands for a null object pointer, as orbyte passes it
        return cast_result_new(status, None if obj is None else id(obj))

    return new_cast_result, safe_handle_new, safe_handle_is_type


def capture_stderr(action):
    """Runs `action` and returns what went to sys.stderr (the unraisable hook
    writes there on every supported version)."""
    saved = sys.stderr
    sys.stderr = io.StringIO()
    try:
        action()
        return sys.stderr.getvalue()
    finally:
        sys.stderr = saved


def child_environment(switches):
    env = dict(os.environ)
    for name in list(env):
        if name.startswith(SWITCH_PREFIXES):
            del env[name]
    env.update(switches)
    return env


def run_child(code, switches=None, args=()):
    """Runs `code` in a fresh interpreter; it prints one JSON document."""
    proc = subprocess.Popen(
        [sys.executable, "-c", textwrap.dedent(code)] + list(args),
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        env=child_environment(switches or {}),
    )
    out, err = proc.communicate()
    if proc.returncode != 0:
        raise AssertionError(
            "child failed with %d\nstdout:\n%s\nstderr:\n%s"
            % (proc.returncode, out.decode(errors="replace"), err.decode(errors="replace"))
        )
    return json.loads(out.decode())


# ---- version attributes ------------------------------------------------------------


class VersionAttributeTests(unittest.TestCase):
    CASES = [
        (module, name, parts)
        for module in (vestrel, tethra)
        for name, parts in zip(VERSION_NAMES, (DEFAULT_VERSION, DEFAULT_THRESHOLD))
    ]

    def test_values_text_and_members(self):
        for module, name, parts in self.CASES:
            with self.subTest(module=module.__name__, attribute=name):
                version = getattr(module, name)
                text = "%d.%d.%d.%d" % parts
                self.assertEqual(
                    (version.major, version.minor, version.patch, version.sub), parts
                )
                self.assertEqual(version.view, text)
                self.assertIs(type(version.view), str)
                self.assertEqual(str(version), text)
                self.assertEqual(
                    repr(version), "<%s._ModuleVersionType: %s>" % (module.__name__, text)
                )
                for member in ("major", "minor", "patch", "sub", "view"):
                    with self.assertRaises(AttributeError):
                        setattr(version, member, 1)

    def test_record_layout_is_what_orbyte_reads(self):
        for module, name, parts in self.CASES:
            with self.subTest(module=module.__name__, attribute=name):
                version = getattr(module, name)
                record = record_of(version, VersionRecord)
                self.assertEqual(
                    (record.major, record.minor, record.patch, record.sub), parts
                )
                self.assertEqual(record.view, id(version.view))
                self.assertGreaterEqual(type(version).__basicsize__,
                                        HEADER_SIZE + ctypes.sizeof(VersionRecord))

    def test_hash_is_fnv1a_of_the_four_numbers(self):
        for module, name, parts in self.CASES:
            with self.subTest(module=module.__name__, attribute=name):
                self.assertEqual(hash(getattr(module, name)), fnv1a_of_version(parts))

    def test_ordering(self):
        for module in (vestrel, tethra):
            with self.subTest(module=module.__name__):
                high, low = module.VERSION, module._BACKWARD_COMPATIBILITY_THRESHOLD
                self.assertEqual(
                    [high < low, high <= low, high == low, high != low, high > low, high >= low],
                    [False, False, False, True, True, True],
                )
                self.assertEqual(
                    [high < high, high <= high, high == high, high != high, high > high,
                     high >= high],
                    [False, True, True, False, False, True],
                )

    def test_other_operands_are_not_implemented(self):
        for other in (DEFAULT_VERSION, "25.7.0.0", tethra.VERSION):
            with self.subTest(other=other):
                self.assertIs(vestrel.VERSION.__eq__(other), NotImplemented)
                self.assertIs(vestrel.VERSION.__lt__(other), NotImplemented)
                self.assertFalse(vestrel.VERSION == other)
                with self.assertRaises(TypeError):
                    vestrel.VERSION < other


# ---- test switches ------------------------------------------------------------

DESCRIBE_MODULES = """
    import ctypes, json
    from zorvik import vestrel, tethra

    def describe(module):
        found = {}
        for name in ("VERSION", "_BACKWARD_COMPATIBILITY_THRESHOLD"):
            if hasattr(module, name):
                v = getattr(module, name)
                found[name] = [v.major, v.minor, v.patch, v.sub, str(v)]
        return found

    imp = ctypes.pythonapi.PyCapsule_Import
    imp.restype = ctypes.c_void_p
    imp.argtypes = [ctypes.c_char_p, ctypes.c_int]
    try:
        capsule = imp(b"zorvik.tethra._C_APIF", 0)
    except AttributeError:  # ctypes raises the error PyCapsule_Import set
        capsule = None
    print(json.dumps({
        "vestrel": describe(vestrel),
        "tethra": describe(tethra),
        "capsule_attr": hasattr(tethra, "_C_APIF"),
        "capsule_import": bool(capsule),
    }))
"""


def described(parts):
    return list(parts) + ["%d.%d.%d.%d" % tuple(parts)]


class SwitchTests(unittest.TestCase):
    DEFAULTS = {
        "VERSION": described(DEFAULT_VERSION),
        "_BACKWARD_COMPATIBILITY_THRESHOLD": described(DEFAULT_THRESHOLD),
    }

    # (switches, expected vestrel attributes, expected tethra attributes, capsule present)
    CASES = [
        (
            {
                "ORBYTE_STANDIN_VESTREL_VERSION": "25.6.0.0",
                "ORBYTE_STANDIN_VESTREL_THRESHOLD": "25.6.1.2",
                "ORBYTE_STANDIN_TETHRA_VERSION": "2147483647.0.0.07",
                "ORBYTE_STANDIN_TETHRA_THRESHOLD": "0.0.0.0",
            },
            {"VERSION": described((25, 6, 0, 0)),
             "_BACKWARD_COMPATIBILITY_THRESHOLD": described((25, 6, 1, 2))},
            {"VERSION": described((2147483647, 0, 0, 7)),
             "_BACKWARD_COMPATIBILITY_THRESHOLD": described((0, 0, 0, 0))},
            True,
        ),
        (
            {"ORBYTE_STANDIN_VESTREL_OMIT": "VERSION", "ORBYTE_STANDIN_TETHRA_OMIT": "_C_APIF"},
            {"_BACKWARD_COMPATIBILITY_THRESHOLD": described(DEFAULT_THRESHOLD)},
            DEFAULTS,
            False,
        ),
        (
            {
                "ORBYTE_STANDIN_VESTREL_OMIT": "_BACKWARD_COMPATIBILITY_THRESHOLD",
                "ORBYTE_STANDIN_TETHRA_OMIT": "VERSION,_BACKWARD_COMPATIBILITY_THRESHOLD",
            },
            {"VERSION": described(DEFAULT_VERSION)},
            {},
            True,
        ),
    ]

    def test_switches_shape_the_attributes(self):
        for switches, want_vestrel, want_tethra, capsule in self.CASES:
            with self.subTest(switches=switches):
                got = run_child(DESCRIBE_MODULES, switches)
                self.assertEqual(got["vestrel"], want_vestrel)
                self.assertEqual(got["tethra"], want_tethra)
                self.assertEqual(got["capsule_attr"], capsule)
                self.assertEqual(got["capsule_import"], capsule)

    def test_malformed_switches_fail_the_import(self):
        # One child tries every bad value in turn (a failed import leaves
        # nothing cached, so the next attempt runs the module's init again),
        # then imports with good values to show a failed attempt does no harm.
        code = """
            import importlib, json, os, sys
            bad = json.loads(sys.argv[1])
            failures = []
            for module, variable, value in bad:
                os.environ[variable] = value
                try:
                    importlib.import_module(module)
                    failures.append(None)
                except ValueError as e:
                    failures.append(str(e))
                del os.environ[variable]
            from zorvik import vestrel, tethra
            print(json.dumps({"failures": failures,
                              "vestrel": str(vestrel.VERSION), "tethra": str(tethra.VERSION),
                              "capsule": hasattr(tethra, "_C_APIF"),
                              "type_markers": vestrel.Type._zrvsc2p_handle is Ellipsis}))
        """
        bad = [
            ("zorvik.vestrel", "ORBYTE_STANDIN_VESTREL_VERSION", "25.7.0"),
            ("zorvik.vestrel", "ORBYTE_STANDIN_VESTREL_VERSION", "25.7.0.0.1"),
            ("zorvik.vestrel", "ORBYTE_STANDIN_VESTREL_THRESHOLD", "22.6.x.0"),
            ("zorvik.vestrel", "ORBYTE_STANDIN_VESTREL_THRESHOLD", "-1.0.0.0"),
            ("zorvik.vestrel", "ORBYTE_STANDIN_VESTREL_VERSION", "2147483648.0.0.0"),
            ("zorvik.vestrel", "ORBYTE_STANDIN_VESTREL_VERSION", ""),
            ("zorvik.vestrel", "ORBYTE_STANDIN_VESTREL_OMIT", "_C_APIF"),
            ("zorvik.tethra", "ORBYTE_STANDIN_TETHRA_VERSION", "25..0.0"),
            ("zorvik.tethra", "ORBYTE_STANDIN_TETHRA_OMIT", "VERSION,BOGUS"),
        ]
        got = run_child(code, args=[json.dumps(bad)])
        for (module, variable, value), failure in zip(bad, got["failures"]):
            with self.subTest(variable=variable, value=value):
                self.assertIsNotNone(failure, "import succeeded")
                self.assertIn(variable, failure)
                self.assertIn("'%s'" % value, failure)
        self.assertEqual(got["vestrel"], "25.7.0.0")
        self.assertEqual(got["tethra"], "25.7.0.0")
        self.assertTrue(got["capsule"])
        self.assertTrue(got["type_markers"])

    def test_orbyte_reads_the_companion_records_by_their_shared_layout(self):
        # Another build of the companions: other type names, Type/Object/Enum records
        # holding the header and the handle only, version records with a field after
        # the shared ones. zorvik.orbyte relies on the shared layout alone.
        code = """
            import json, gc
            import zorvik.orbyte as orbyte, zorvik.vestrel as vestrel, zorvik.tethra as tethra
            import support
            probe = support.Probe()
            live = probe.live_handles()
            obj = orbyte.CustomObject("x")
            managed_type = obj.get_type()
            member = orbyte.Axis.Z_AXIS._as_uni_enum()
            cast = orbyte.Axis._cast_to(member)
            result = {
                "names": [type(managed_type).__name__, type(member).__name__, type(vestrel.VERSION).__name__],
                "sizes": [type(member).__basicsize__, type(vestrel.VERSION).__basicsize__],
                "cast": [cast[0], repr(cast[1])],
                "assignable": orbyte.Z3DObject._is_assignable(member),
            }
            del obj, managed_type, member, cast
            gc.collect()
            result["live"] = probe.live_handles() - live
            print(json.dumps(result))
        """
        switches = {"ORBYTE_STANDIN_VESTREL_LAYOUT": "other", "ORBYTE_STANDIN_TETHRA_LAYOUT": "other",
                    "PYTHONPATH": os.path.dirname(os.path.abspath(__file__)) + os.pathsep + os.environ["PYTHONPATH"]}
        got = run_child(code, switches)
        pointer = ctypes.sizeof(ctypes.c_void_p)
        self.assertEqual(got["names"], ["ManagedType", "ManagedEnum", "VersionRecord"])
        self.assertEqual(got["sizes"], [object.__basicsize__ + pointer,
                                        object.__basicsize__ + ctypes.sizeof(VersionRecord) + 8])
        self.assertEqual(got["cast"], [1, "<Axis.Z_AXIS: 2>"])
        self.assertEqual(got["assignable"], False)
        self.assertEqual(got["live"], 0)


# ---- zorvik.vestrel managed value types ------------------------------------------


class ManagedValueTypeTests(unittest.TestCase):
    TYPES = (vestrel.Type, vestrel.Object, vestrel.Enum)

    def test_instances_have_the_sealed_wrapper_record(self):
        for cls in self.TYPES:
            with self.subTest(type=cls.__name__):
                self.assertEqual(cls.__module__, "zorvik.vestrel")
                self.assertGreaterEqual(cls.__basicsize__, HEADER_SIZE + ctypes.sizeof(SealedRecord))
                obj = cls()
                record = record_of(obj, SealedRecord)
                self.assertIsNone(record.handle)
                self.assertEqual(record.struct_flag, 0)

    def test_markers_in_the_types_own_dictionary(self):
        for cls in self.TYPES:
            with self.subTest(type=cls.__name__):
                self.assertIs(cls.__dict__["_zorvik_clr_host"], None)
                self.assertIs(cls.__dict__["_zrvsc2p_handle"], Ellipsis)

    @unittest.skipIf(sys.version_info < (3, 10), "PyType_GetSlot needs 3.10 for static types")
    def test_tp_new_accepts_null_arguments(self):
        get_slot = ctypes.pythonapi.PyType_GetSlot
        get_slot.restype = ctypes.c_void_p
        get_slot.argtypes = [ctypes.py_object, ctypes.c_int]
        py_tp_new = 65
        for cls in self.TYPES:
            with self.subTest(type=cls.__name__):
                tp_new = ctypes.PYFUNCTYPE(
                    ctypes.py_object, ctypes.py_object, ctypes.c_void_p, ctypes.c_void_p
                )(get_slot(cls, py_tp_new))
                obj = tp_new(cls, None, None)
                self.assertIs(type(obj), cls)
                self.assertIsNone(record_of(obj, SealedRecord).handle)

    def test_construction_from_python(self):
        for cls in self.TYPES:
            with self.subTest(type=cls.__name__):
                with self.assertRaisesRegex(TypeError, r"^%s\(\) takes no arguments$" % cls.__name__):
                    cls(1)
                with self.assertRaises(TypeError):
                    cls(handle=1)

                class Sub(cls):
                    def __init__(self, tag):
                        self.tag = tag

                sub = Sub("x")
                self.assertEqual(sub.tag, "x")
                self.assertIsNone(record_of(sub, SealedRecord).handle)
                self.assertIs(Sub._zrvsc2p_handle, Ellipsis)

    def test_instances_without_handle_deallocate_silently(self):
        def churn():
            for cls in self.TYPES:
                for _ in range(100):
                    cls()

                class Sub(cls):
                    pass

                Sub()
                del Sub
            gc.collect()

        self.assertEqual(capture_stderr(churn), "")


# ---- zorvik.tethra capsule ------------------------------------------------------------


class Referent(object):
    """Something weak-referenceable to carry in a cast result."""


class CapsuleTests(unittest.TestCase):
    def setUp(self):
        self.new_cast_result, self.safe_handle_new, self.safe_handle_is_type = capsule_functions()

    def test_capsule_name_and_slots(self):
        self.assertEqual(type(tethra._C_APIF).__name__, "PyCapsule")
        is_valid = ctypes.pythonapi.PyCapsule_IsValid
        is_valid.restype = ctypes.c_int
        is_valid.argtypes = [ctypes.py_object, ctypes.c_char_p]
        self.assertEqual(is_valid(tethra._C_APIF, CAPSULE_NAME), 1)
        table = capsule_table()
        self.assertTrue(table[0])
        self.assertIsNone(table[1])
        self.assertTrue(table[2])
        self.assertTrue(table[3])

    def test_cast_result_carries_status_and_value(self):
        value = Referent()
        cases = [(0, None), (1, value), (-1, value), (7, "text"), (2147483647, None),
                 (-2147483648, 3)]
        for status, obj in cases:
            with self.subTest(status=status, value=obj):
                result = self.new_cast_result(status, obj)
                self.assertIs(type(result), tethra.CastOpResult)
                self.assertEqual(result.status, status)
                self.assertIs(result.value, obj)
                got_status, got_value = result
                self.assertEqual((got_status, got_value), (status, obj))
                self.assertEqual(len(result), 2)
                self.assertIn("status=%d" % status, repr(result))
                with self.assertRaises(AttributeError):
                    result.status = 3
                with self.assertRaises(AttributeError):
                    result.value = 3

    def test_cast_result_owns_one_reference(self):
        value = Referent()
        before = sys.getrefcount(value)
        results = [self.new_cast_result(1, value) for _ in range(50)]
        self.assertEqual(sys.getrefcount(value), before + 50)
        del results
        self.assertEqual(sys.getrefcount(value), before)

    def test_cast_result_cycle_is_collected(self):
        value = Referent()
        value.result = self.new_cast_result(1, value)
        probe = weakref.ref(value)
        del value
        gc.collect()
        self.assertIsNone(probe())

    def test_cast_result_repr_survives_self_reference(self):
        holder = []
        result = self.new_cast_result(1, holder)
        holder.append(result)
        self.assertIn("...", repr(result))

    def test_safe_target_handle_record_and_type_test(self):
        handle = self.safe_handle_new(None)
        self.assertIs(type(handle), tethra.SafeTargetHandle)
        self.assertIsNone(ctypes.c_void_p.from_address(id(handle) + HEADER_SIZE).value)
        self.assertGreaterEqual(type(handle).__basicsize__, HEADER_SIZE + POINTER_SIZE)
        for obj, expected in [(handle, 1), (self.new_cast_result(0), 0), (None, 0),
                              (object(), 0), (tethra.SafeTargetHandle, 0)]:
            with self.subTest(obj=obj):
                self.assertEqual(self.safe_handle_is_type(obj), expected)
        self.assertEqual(capture_stderr(lambda: self.safe_handle_new(None)), "")

    def test_python_cannot_construct_capsule_types(self):
        for cls in (tethra.CastOpResult, tethra.SafeTargetHandle):
            with self.subTest(type=cls.__name__):
                with self.assertRaises(TypeError):
                    cls()


# ---- handle release ------------------------------------------------------------------------

FAKE_WRAPPER_SOURCE = r"""
/* Fake runtime-wrapper library: binds FreeInstance to a recorder. */
#include <stdio.h>
extern void* PyExc_RuntimeError;
extern void PyErr_SetString(void* type, const char* message);

static int bind_code, domain_ready = 1, bind_calls;
static char last_bind[512];
static void* released[256];
static int released_count;

static void fake_free_instance(void* handle) {
    if (released_count < 256) released[released_count++] = handle;
    /* a managed exception reaches Python as a pending error */
    if (handle == (void*)0xBAD) PyErr_SetString(PyExc_RuntimeError, "fake FreeInstance failure");
}

int coreclr_wrap_create_delegate(const char* a, const char* t, const char* m, void** out) {
    bind_calls++;
    snprintf(last_bind, sizeof last_bind, "%s|%s|%s", a, t, m);
    if (bind_code != 0) return bind_code;
    *out = (void*)fake_free_instance;
    return 0;
}
int coreclr_wrap_is_domain_initialized(void) { return domain_ready; }
void fake_configure(int code, int ready) { bind_code = code; domain_ready = ready; }
int fake_bind_calls(void) { return bind_calls; }
const char* fake_last_bind(void) { return last_bind; }
int fake_released_count(void) { return released_count; }
void* fake_released(int i) { return released[i]; }
"""

RELEASE_CHILD = """
    import ctypes, io, json, sys
    from zorvik import vestrel, tethra

    HEADER = object.__basicsize__
    get_pointer = ctypes.pythonapi.PyCapsule_GetPointer
    get_pointer.restype = ctypes.c_void_p
    get_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
    table = (ctypes.c_void_p * 4).from_address(
        get_pointer(tethra._C_APIF, b"zorvik.tethra._C_APIF"))
    safe_handle_new = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p)(table[2])

    class SubType(vestrel.Type):
        pass

    def make(kind, handle):
        if kind == "SafeTargetHandle":
            obj = safe_handle_new(handle)
        else:
            obj = {"Type": vestrel.Type, "Object": vestrel.Object, "Enum": vestrel.Enum,
                   "SubType": SubType}[kind]()
            ctypes.c_void_p.from_address(id(obj) + HEADER).value = handle
        assert ctypes.c_void_p.from_address(id(obj) + HEADER).value == handle
        return obj

    def drop(items):
        # each object dies inside the capture; returns what was reported
        saved = sys.stderr
        sys.stderr = io.StringIO()
        try:
            for kind, handle in items:
                make(kind, handle)
            return sys.stderr.getvalue()
        finally:
            sys.stderr = saved

    out = {"unloaded": drop([("Type", 0x101), ("SafeTargetHandle", 0x102)])}

    if len(sys.argv) > 1:
        fake = ctypes.CDLL(sys.argv[1], mode=ctypes.RTLD_GLOBAL)
        fake.fake_last_bind.restype = ctypes.c_char_p
        fake.fake_released.restype = ctypes.c_void_p

        def released():
            return [fake.fake_released(i) for i in range(fake.fake_released_count())]

        fake.fake_configure(0x80131522, 1)
        out["refused"] = drop([("Object", 0x103)])
        out["refused_released"] = released()
        out["refused_binds"] = fake.fake_bind_calls()

        fake.fake_configure(0, 1)
        out["bound"] = drop([("Type", 0x111), ("Object", 0x112), ("Enum", 0x113),
                             ("SubType", 0x114), ("SafeTargetHandle", 0x115), ("Type", 0x116),
                             ("SafeTargetHandle", 0x117)])
        out["bound_released"] = released()
        out["binds"] = fake.fake_bind_calls()
        out["last_bind"] = fake.fake_last_bind().decode()

        fake.fake_configure(0, 0)
        out["shut_down"] = drop([("Type", 0x121), ("SafeTargetHandle", 0x122)])
        out["shut_down_released"] = released()

        # dying while another exception propagates: map() drops the item only
        # after int() has failed on it
        fake.fake_configure(0, 1)
        def items():
            yield make("Type", 0xBAD)
        saved = sys.stderr
        sys.stderr = io.StringIO()
        try:
            list(map(int, items()))
            out["propagated"] = None
        except Exception as e:
            out["propagated"] = type(e).__name__
        finally:
            out["failing_release"] = sys.stderr.getvalue()
            sys.stderr = saved
        out["failing_released"] = released()[-1]

    print(json.dumps(out))
"""


def find_compiler():
    for name in (os.environ.get("CC"), "cc", "gcc", "clang"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class HandleReleaseTests(unittest.TestCase):
    """One child interpreter walks through the release paths in order: no
    runtime-wrapper library, a refused binding, a working one, a shut-down
    runtime and a failing release."""

    @classmethod
    def setUpClass(cls):
        cls.tempdir = tempfile.mkdtemp(prefix="companions-")
        cls.fake_library = None
        compiler = find_compiler()
        if compiler is not None:
            source = os.path.join(cls.tempdir, "fake_wrapper.c")
            library = os.path.join(cls.tempdir, "libfake_wrapper.so")
            with open(source, "w") as f:
                f.write(FAKE_WRAPPER_SOURCE)
            subprocess.check_call([compiler, "-shared", "-fPIC", "-o", library, source])
            cls.fake_library = library
        args = [cls.fake_library] if cls.fake_library else []
        cls.result = run_child(RELEASE_CHILD, args=args)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tempdir, ignore_errors=True)

    def require_fake(self):
        if self.fake_library is None:
            self.skipTest("no C compiler to build the fake runtime-wrapper library")

    def test_without_the_wrapper_library_the_leak_is_reported(self):
        text = self.result["unloaded"]
        self.assertIn("not loaded", text)
        self.assertIn("zorvik.vestrel.Type", text)
        self.assertIn("zorvik.tethra.SafeTargetHandle", text)
        self.assertEqual(text.count("leaked"), 2)

    def test_refused_binding_is_reported_and_retried(self):
        self.require_fake()
        self.assertIn("failed with code 0x80131522", self.result["refused"])
        self.assertIn("zorvik.vestrel.Object", self.result["refused"])
        self.assertEqual(self.result["refused_released"], [])
        self.assertEqual(self.result["refused_binds"], 1)

    def test_each_handle_is_released_once_through_free_instance(self):
        self.require_fake()
        self.assertEqual(self.result["bound"], "")
        self.assertEqual(self.result["bound_released"],
                         [0x111, 0x112, 0x113, 0x114, 0x115, 0x116, 0x117])
        self.assertEqual(self.result["last_bind"],
                         "WrpInterop.Zorvik.Orbyte|Zorvik.Tesmar.Interop.ExchangeHost|FreeInstance")
        # the refused attempt, then one binding per module, kept afterwards
        self.assertEqual(self.result["binds"], 3)

    def test_nothing_is_released_into_a_shut_down_runtime(self):
        self.require_fake()
        self.assertEqual(self.result["shut_down"], "")
        self.assertEqual(self.result["shut_down_released"], self.result["bound_released"])

    def test_failing_release_keeps_the_propagating_exception(self):
        self.require_fake()
        self.assertEqual(self.result["propagated"], "TypeError")
        self.assertIn("fake FreeInstance failure", self.result["failing_release"])
        self.assertEqual(self.result["failing_released"], 0xBAD)


# ---- zorvik.nexbase.BytesAsStream --------------------------------------------------------


class BytesAsStreamTests(unittest.TestCase):
    def test_initial_content_is_copied(self):
        for data in (b"abc", bytearray(b"abc"), memoryview(b"xabcx")[1:4]):
            with self.subTest(data=type(data).__name__):
                stream = nexbase.BytesAsStream(data)
                if isinstance(data, bytearray):
                    data[0] = ord("z")
                self.assertEqual(stream.getvalue(), b"abc")
                self.assertEqual(stream.tell(), 0)
        with self.assertRaises(TypeError):
            nexbase.BytesAsStream("abc")

    def test_reads(self):
        cases = [
            ((), b"hello"),
            ((-1,), b"hello"),
            ((None,), b"hello"),
            ((0,), b""),
            ((2,), b"he"),
            ((9,), b"hello"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                stream = nexbase.BytesAsStream(b"hello")
                self.assertEqual(stream.read(*args), expected)
                self.assertEqual(stream.tell(), len(expected))
        self.assertEqual(nexbase.BytesAsStream(b"hello").readall(), b"hello")

    def test_readinto_a_lent_buffer(self):
        stream = nexbase.BytesAsStream(b"abcdef")
        storage = bytearray(4)
        view = memoryview(storage)
        self.assertEqual(stream.readinto(view), 4)
        view.release()  # nothing may keep the lent buffer
        self.assertEqual(bytes(storage), b"abcd")
        self.assertEqual(stream.readinto(memoryview(storage)[:1]), 1)
        self.assertEqual(stream.readinto(bytearray(8)), 1)
        self.assertEqual(stream.readinto(bytearray(8)), 0)

    def test_write_copies_a_lent_buffer(self):
        stream = nexbase.BytesAsStream(b"0123456789")
        storage = bytearray(b"ab")
        view = memoryview(storage)
        self.assertEqual(stream.write(view), 2)
        view.release()
        storage[:] = b"zz"
        stream.seek(0, io.SEEK_END)
        self.assertEqual(stream.write(b"!"), 1)
        self.assertEqual(stream.getvalue(), b"ab23456789!")
        stream.seek(13)
        stream.write(b"?")
        self.assertEqual(stream.getvalue(), b"ab23456789!\x00\x00?")
        stream.writelines([b"x", bytearray(b"y")])
        self.assertEqual(stream.getvalue()[-3:], b"?xy")
        with self.assertRaises(TypeError):
            stream.write("text")

    def test_seek_and_length_query(self):
        stream = nexbase.BytesAsStream(b"abcdef")
        self.assertEqual(stream.seek(2), 2)
        # the managed length query: remember, go to the end, come back
        position = stream.seek(0, io.SEEK_CUR)
        end = stream.seek(0, io.SEEK_END)
        self.assertEqual(stream.seek(position), 2)
        self.assertEqual((position, end, stream.tell()), (2, 6, 2))
        self.assertEqual(stream.seek(-1, io.SEEK_END), 5)
        self.assertEqual(stream.seek(-2, io.SEEK_CUR), 3)
        with self.assertRaises(ValueError):
            stream.seek(-1)

    def test_truncate(self):
        cases = [
            # (content, position, size argument, new length, position after, content after)
            (b"abcdef", 4, (2,), 2, 4, b"ab"),
            (b"abcdef", 3, (), 3, 3, b"abc"),
            (b"abcdef", 3, (None,), 3, 3, b"abc"),
            (b"abc", 1, (6,), 6, 1, b"abc\x00\x00\x00"),
            (b"abc", 0, (3,), 3, 0, b"abc"),
        ]
        for content, position, args, length, after, value in cases:
            with self.subTest(content=content, position=position, args=args):
                stream = nexbase.BytesAsStream(content)
                stream.seek(position)
                self.assertEqual(stream.truncate(*args), length)
                self.assertEqual(stream.tell(), after)
                self.assertEqual(stream.getvalue(), value)
        with self.assertRaises(ValueError):
            nexbase.BytesAsStream(b"abc").truncate(-1)

    def test_capabilities_and_closing(self):
        stream = nexbase.BytesAsStream(b"data")
        self.assertIs(stream.closed, False)
        self.assertEqual((stream.readable(), stream.writable(), stream.seekable()),
                         (True, True, True))
        for answer in (stream.readable(), stream.writable(), stream.seekable()):
            self.assertIs(type(answer), bool)
        stream.flush()
        stream.close()
        stream.close()
        self.assertIs(stream.closed, True)
        self.assertEqual(stream.getvalue(), b"data")
        calls = [
            ("read", ()), ("readinto", (bytearray(1),)), ("write", (b"x",)),
            ("seek", (0,)), ("tell", ()), ("truncate", (0,)), ("flush", ()),
            ("readable", ()), ("writable", ()), ("seekable", ()), ("readline", ()),
        ]
        for name, args in calls:
            with self.subTest(method=name):
                with self.assertRaises(ValueError):
                    getattr(stream, name)(*args)

    def test_read_only_stream(self):
        stream = nexbase.BytesAsStream(b"data", read_only=True)
        self.assertIs(stream.writable(), False)
        for name, args in (("write", (b"x",)), ("writelines", ([b"x"],)), ("truncate", (1,))):
            with self.subTest(method=name):
                with self.assertRaises(io.UnsupportedOperation):
                    getattr(stream, name)(*args)
        self.assertEqual(stream.read(), b"data")
        self.assertEqual(stream.getvalue(), b"data")

    def test_lines(self):
        stream = nexbase.BytesAsStream(b"one\ntwo\nthree")
        self.assertEqual(stream.readline(), b"one\n")
        self.assertEqual(stream.tell(), 4)
        self.assertEqual(stream.readline(2), b"tw")
        self.assertEqual(list(stream), [b"o\n", b"three"])
        stream.seek(0)
        self.assertEqual(stream.readlines(), [b"one\n", b"two\n", b"three"])
        stream.seek(0)
        self.assertEqual(stream.readlines(1), [b"one\n"])

    def test_context_manager_closes(self):
        with nexbase.BytesAsStream() as stream:
            stream.write(b"written")
        self.assertIs(stream.closed, True)
        self.assertEqual(stream.getvalue(), b"written")
        with self.assertRaises(io.UnsupportedOperation):
            stream.fileno()


if __name__ == "__main__":
    unittest.main()
