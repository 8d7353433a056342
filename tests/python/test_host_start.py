"""Starting the .NET runtime inside the interpreter: tracing, failures, joining, retries."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import support

EXCHANGE = "Zorvik.Tesmar.Interop.ExchangeHost"
OBJECT = "Zorvik.Tesmar.Interop.ObjectHost"
ASSEMBLY = "WrpInterop.Zorvik.Orbyte"
MISSING = ("While initializing the host for the '%s (Assembly=%s)' type, an error occurred - "
           "Method '%s' not found (error=%d)")


def read_bind_log(path):
    with open(path) as f:
        return [tuple(line.rstrip("\n").split("\t")) for line in f if line.strip()]


class TracedStart(unittest.TestCase):
    def test_trace_lines_in_order_from_start_to_shutdown(self):
        result = support.run_child("import zorvik.orbyte", env={"COREHOST_TRACE": "1"})
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.split("\r\n")
        self.assertEqual(lines[-1], "")  # every line ends with CR LF
        runtime = support.runtime_folder()
        folders = "%s:%s" % (os.path.join(support.STAGE, "assemblies", "canvora"), runtime)
        expected = [
            "CLR host tracing enabled",
            "Initializing .NET Core host...",
            "NETCORE_DIR: '%s'" % runtime,
            "PRODUCT_ASSEMBLY_DIR: '%s'" % folders,
            "Loading: '%s/libzorvik.embed.coreclrwrap.so'" % runtime,
            "Try get module...",
            "No existed module...",
            "wrap dll loaded",
            "Loading2: '%s/libcoreclr.so'" % runtime,
            ".NET Core host ready.",
            "Creating default AppDomain...",
            "APP_PATH: '%s'" % folders,
            "APP_NI_PATHS: '%s'" % folders,
            "NATIVE_DLL_SEARCH_DIRECTORIES: '%s'" % folders,
            "HOST_EXE_PATH: '%s'" % os.path.realpath(support.sys.executable),
            "Default AppDomain ready.",
            "Shutdowning .NET Core host...",
            ".NET Core host is down: 0",
        ]
        self.assertEqual(lines[:-1], expected)

    def test_tracing_stays_off_for_non_positive_switches(self):
        for value in ("", "0", "-3", "off"):
            with self.subTest(value=value):
                result = support.run_child("import zorvik.orbyte", env={"COREHOST_TRACE": value})
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "")


class RuntimeInProcess(unittest.TestCase):
    def test_real_coreclr_is_mapped_after_import(self):
        import zorvik.orbyte  # noqa: F401
        with open("/proc/self/maps") as maps:
            mapped = {line.split()[-1] for line in maps if line.rstrip().endswith(".so")}
        names = {os.path.basename(path) for path in mapped}
        self.assertIn("libcoreclr.so", names)
        self.assertIn("libzorvik.embed.coreclrwrap.so", names)

    def test_probe_reaches_the_managed_side(self):
        import zorvik.orbyte  # noqa: F401
        probe = support.Probe()
        self.assertEqual(probe.function("CallbacksRegistered", support.ctypes.c_int)(), 1)
        self.assertGreaterEqual(probe.function("InitServicesCount", support.ctypes.c_int)(), 1)


# Started with standard input and output closed; imports the module, then tells on standard
# error what descriptors 0 and 1 hold, how a save to standard output and a read of standard
# input end, and how a read of an empty file ends.
CLOSED_DESCRIPTORS_CHILD = r'''
import json, os, stat, sys, tempfile
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import test_file_names as t
t.setUpModule()
null = os.stat("/dev/null")
def holds_null(fd):
    try:
        status = os.fstat(fd)
    except OSError:
        return False
    return stat.S_ISCHR(status.st_mode) and status.st_rdev == null.st_rdev
outcome = {"null": [holds_null(0), holds_null(1), holds_null(2)]}
outcome["save"] = t.refusal(lambda: t.painted_scene().save("/dev/stdout", t.orbyte.FileFormat.PLY))
outcome["read"] = t.refusal(lambda: t.orbyte.Scene.from_file("/dev/stdin"))
with tempfile.NamedTemporaryFile() as empty:
    outcome["empty"] = t.refusal(lambda: t.orbyte.Scene.from_file(empty.name)).replace(empty.name, "/dev/stdin")
print(json.dumps(outcome), file=sys.stderr)
'''


class ClosedStandardDescriptors(unittest.TestCase):
    def test_standard_descriptors_closed_at_start_hold_the_null_device(self):
        here = os.path.dirname(os.path.abspath(__file__))
        env = dict(os.environ, ORBYTE_TEST_HERE=here)
        # closed as a shell closes them, before the interpreter starts
        command = ["sh", "-c", 'exec "$0" -c "$1" <&- >&-', sys.executable, CLOSED_DESCRIPTORS_CHILD]
        result = subprocess.run(command, env=env, stderr=subprocess.PIPE, timeout=support.PEER_WAIT_TIMEOUT)
        error = result.stderr.decode("utf-8", "replace")
        self.assertEqual(result.returncode, 0, error)
        outcome = json.loads(error.strip().splitlines()[-1])
        # standard error was open: it is left as it was
        self.assertEqual(outcome["null"], [True, True, False])
        # the save goes where the program's own print goes: nowhere, and succeeds
        self.assertIsNone(outcome["save"])
        # standard input reads empty at once, as an empty file does, instead of waiting on a pipe
        self.assertIsNotNone(outcome["read"])
        self.assertEqual(outcome["read"], outcome["empty"])


class StartFailures(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.temp)

    def import_in_child(self, env):
        return support.run_child_json(self, support.DESCRIBE_IMPORT + "print(json.dumps(describe_import()))", env)

    def assert_start_failure(self, outcome, text):
        self.assertEqual(outcome["type"], "ImportError")
        self.assertEqual(outcome["text"], support.ROOT_IMPORT_ERROR % -1007)
        self.assertEqual(outcome["cause_type"], "TypeError")
        self.assertEqual(outcome["cause_text"], text)
        self.assertTrue(outcome["context_is_cause"])

    def test_each_start_failure_reaches_import_error(self):
        empty = os.path.join(self.temp, "empty")
        os.mkdir(empty)
        oversized = os.path.join(self.temp, "oversized")
        os.makedirs(os.path.join(oversized, "netcore99999999999.0"))
        noshutdown = os.path.join(support.STAGE, "test-runtimes", "noshutdown")
        cases = [
            ("no wrapper library", {"NETCORE_WRAPPER_NETCORE_DIR_zorvik": empty}, "DynamicLibrary::load"),
            ("missing export", {"NETCORE_WRAPPER_NETCORE_DIR_zorvik": noshutdown},
             "No such symbol: coreclr_wrap_shutdown"),
            ("runtime not loaded", {"ORBYTE_STANDIN_LOAD_FAIL": "1"}, "init coreclr wap"),
            ("oversized folder version", {"NETCORE_WRAPPER_NETCORE_DIR_zorvik": oversized}, "stoi"),
        ]
        for name, env, text in cases:
            with self.subTest(name):
                self.assert_start_failure(self.import_in_child(env), text)

    def test_a_library_that_cannot_load_is_named_in_the_failures_cause(self):
        # a copy of the runtime folder, made to lack one library at a time
        staged = support.runtime_folder()
        with open(os.path.join(staged, "libcoreclr.so"), "rb") as runtime:
            runtime_bytes = runtime.read()
        needed = b"libgcc_s.so.1\0"
        self.assertEqual(runtime_bytes.count(needed), 1)  # the name in its table of needed libraries
        cases = [
            # name, file replaced, its bytes (None: removed), text, what the cause names
            ("runtime file missing", "libcoreclr.so", None, "init coreclr wap",
             ["libcoreclr.so", "No such file"]),
            ("runtime file unloadable", "libcoreclr.so", b"not a library\n", "init coreclr wap",
             ["libcoreclr.so"]),
            ("library the runtime needs missing", "libcoreclr.so",
             runtime_bytes.replace(needed, b"libnothere.so\0"), "init coreclr wap", ["libnothere.so"]),
            ("wrapper library unloadable", "libzorvik.embed.coreclrwrap.so", b"\x7fELF", "DynamicLibrary::load",
             ["libzorvik.embed.coreclrwrap.so"]),
        ]
        for name, replaced, data, text, named in cases:
            with self.subTest(name):
                base = os.path.join(self.temp, name.replace(" ", "-"))
                copy = os.path.join(base, os.path.basename(staged))
                shutil.copytree(staged, copy, symlinks=True)
                os.unlink(os.path.join(copy, replaced))
                if data is not None:
                    with open(os.path.join(copy, replaced), "wb") as out:
                        out.write(data)
                first, second = self.import_twice_in_child({"NETCORE_WRAPPER_NETCORE_DIR_zorvik": base})
                self.assertEqual(first, second)  # a second import is told the same
                self.assertEqual([link[:2] for link in first[:2]],
                                 [["ImportError", support.ROOT_IMPORT_ERROR % -1007], ["TypeError", text]])
                self.assertEqual(len(first), 3, first)
                self.assertEqual(first[2][0], "OSError")
                for part in named:
                    self.assertIn(part, first[2][1])
                if name != "library the runtime needs missing":
                    self.assertIn(os.path.join(copy, replaced), first[2][1])
                self.assertTrue(all(link[2] for link in first[:2]))  # each cause its context as well
        # nothing the loader said and no file missing: no cause is made up
        first, second = self.import_twice_in_child({"ORBYTE_STANDIN_LOAD_FAIL": "1"})
        self.assertEqual(first, second)
        self.assertEqual([link[:2] for link in first],
                         [["ImportError", support.ROOT_IMPORT_ERROR % -1007], ["TypeError", "init coreclr wap"]])

    def import_twice_in_child(self, env):
        return support.run_child_json(self, r'''
import json
def chain():
    try:
        import zorvik.orbyte
    except ImportError as e:
        links, error = [], e
        while error is not None:
            links.append([type(error).__name__, str(error), error.__context__ is error.__cause__])
            error = error.__cause__
        return links
print(json.dumps([chain(), chain()]))
''', env)

    def test_domain_creation_failure_lists_the_properties(self):
        outcome = self.import_in_child({"ORBYTE_STANDIN_INIT_CODE": "-2147024894"})
        runtime = support.runtime_folder()
        folders = "%s:%s" % (os.path.join(support.STAGE, "assemblies", "canvora"), runtime)
        text = ("coreclr_initialize failed (0x80070002) [<APP_DOMAIN_NAME>='ZorvikCLRHostDomain',"
                "<HOST_EXE_PATH>='%s',<TRUSTED_PLATFORM_ASSEMBLIES>='',<APP_PATHS>='%s',"
                "<APP_NI_PATHS>='%s',<NATIVE_DLL_SEARCH_DIRECTORIES>='%s',"
                "<AppDomainCompatSwitch>='UseLatestBehaviorWhenTFMNotSpecified']"
                % (os.path.realpath(support.sys.executable), folders, folders, folders))
        self.assert_start_failure(outcome, text)

    def test_undecodable_folder_name_in_the_failure_text(self):
        base = os.path.join(os.fsencode(self.temp), b"caf\xe9-assemblies")
        os.makedirs(os.path.join(base, b"canvora"))
        outcome = self.import_in_child({"NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik": os.fsdecode(base),
                                        "ORBYTE_STANDIN_INIT_CODE": "-2147024894"})
        folders = "%s:%s" % (os.fsdecode(os.path.join(base, b"canvora")), support.runtime_folder())
        text = ("coreclr_initialize failed (0x80070002) [<APP_DOMAIN_NAME>='ZorvikCLRHostDomain',"
                "<HOST_EXE_PATH>='%s',<TRUSTED_PLATFORM_ASSEMBLIES>='',<APP_PATHS>='%s',"
                "<APP_NI_PATHS>='%s',<NATIVE_DLL_SEARCH_DIRECTORIES>='%s',"
                "<AppDomainCompatSwitch>='UseLatestBehaviorWhenTFMNotSpecified']"
                % (os.path.realpath(support.sys.executable), folders, folders, folders))
        # the undecodable byte survives as its surrogate escape
        self.assert_start_failure(outcome, text)
        self.assertIn(b"caf\xe9-assemblies", os.fsencode(outcome["cause_text"]))

    def test_refused_exchange_member_stops_the_binding(self):
        log = os.path.join(self.temp, "bind.log")
        code = -2146233069
        outcome = self.import_in_child({
            "ORBYTE_STANDIN_BIND_LOG": log,
            "ORBYTE_STANDIN_REFUSE": "%s:SetPyBytesBuilderCallback=%d" % (EXCHANGE, code)})
        self.assert_start_failure(outcome, MISSING % (EXCHANGE, ASSEMBLY, "SetPyBytesBuilderCallback", code))
        members = [entry[2] for entry in read_bind_log(log)]
        self.assertEqual(members, [
            "GetTypeName", "SetExceptionCallback", "SetCatchAndClearErrorCallback", "SetU16StrBuilderCallback",
            "SetPyUnraisableStrBuilderCallback", "SetPyStrBuilderCallback", "SetPyBytesBuilderCallback"])
        self.assertEqual(read_bind_log(log)[-1], (ASSEMBLY, EXCHANGE, "SetPyBytesBuilderCallback", str(code)))

    def test_refused_object_dispose_fails_after_registration(self):
        log = os.path.join(self.temp, "bind.log")
        snippet = support.DESCRIBE_IMPORT + r'''
import ctypes, support
outcome = describe_import()
probe = support.Probe()
outcome["registered"] = probe.function("CallbacksRegistered", ctypes.c_int)()
outcome["init_services"] = probe.function("InitServicesCount", ctypes.c_int)()
print(json.dumps(outcome))
'''
        env = {"ORBYTE_STANDIN_BIND_LOG": log, "ORBYTE_STANDIN_REFUSE": "%s:Dispose=7" % OBJECT,
               "PYTHONPATH": os.path.dirname(os.path.abspath(__file__)) + os.pathsep + os.environ["PYTHONPATH"]}
        outcome = support.run_child_json(self, snippet, env)
        self.assert_start_failure(outcome, MISSING % (OBJECT, ASSEMBLY, "Dispose", 7))
        self.assertEqual(outcome["registered"], 1)
        self.assertEqual(outcome["init_services"], 1)
        entries = [e for e in read_bind_log(log) if e[1] in (EXCHANGE, OBJECT)]
        self.assertEqual([e[1] for e in entries[:15]], [EXCHANGE] * 15)
        self.assertEqual([e[2] for e in entries[15:]], [
            "ToStringOfObj", "ToStringOfStc", "GetHashOfObj", "GetHashOfStc", "IsEqualsOfObj", "IsEqualsOfStc",
            "IsTypeOf", "GetTypeName", "GetObjType", "GetStcType", "Dispose"])


# The two services' members in the order they are bound, and the calls the start makes of the
# exchange service, in their order.
EXCHANGE_MEMBERS = [
    "GetTypeName", "SetExceptionCallback", "SetCatchAndClearErrorCallback", "SetU16StrBuilderCallback",
    "SetPyUnraisableStrBuilderCallback", "SetPyStrBuilderCallback", "SetPyBytesBuilderCallback",
    "SetPyObjApiCallbacks", "SetPyStaticCallbacks", "SetPyGenericCallbacks", "SetPyToCsReglTpFx", "FreeInstance",
    "FreeInstance", "InitServices", "BoxStcTarget"]
OBJECT_MEMBERS = [
    "ToStringOfObj", "ToStringOfStc", "GetHashOfObj", "GetHashOfStc", "IsEqualsOfObj", "IsEqualsOfStc", "IsTypeOf",
    "GetTypeName", "GetObjType", "GetStcType", "Dispose"]
START_CALLS = [
    "SetExceptionCallback", "SetCatchAndClearErrorCallback", "SetU16StrBuilderCallback", "SetPyStrBuilderCallback",
    "SetPyUnraisableStrBuilderCallback", "SetPyObjApiCallbacks", "SetPyStaticCallbacks", "SetPyGenericCallbacks",
    "SetPyToCsReglTpFx", "SetPyBytesBuilderCallback", "InitServices"]


def bound(service, members):
    return [(ASSEMBLY, service, member) for member in members]


class ServicesAndStartCalls(unittest.TestCase):
    """What the import binds of the two services and calls of the exchange service, against
    their lists: a first start, then retries after a failed one. Each attempt is followed by a
    scene made, shown, hashed, opened from bytes and released."""

    CHILD = support.DESCRIBE_IMPORT + r"""
import ctypes, io, os, sys
import support
outcomes = []
for setup, undo in %r:
    exec(setup)
    outcomes.append(describe_import())
    exec(undo)
    if outcomes[-1]["type"] is None:
        import zorvik.orbyte as o
        scene = o.Scene()
        str(scene), hash(scene), scene == o.Scene()
        scene.open(io.BytesIO(b"solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                               b"endloop\nendfacet\nendsolid s\n"))
        del scene
outcomes.append(support.take(support.Probe().function("StartCalls", ctypes.c_void_p)()))
print(json.dumps(outcomes))
"""

    def run_attempts(self, attempts):
        log = tempfile.mktemp(".log", "bind", self.temp)
        env = {"ORBYTE_STANDIN_BIND_LOG": log,
               "PYTHONPATH": os.path.dirname(os.path.abspath(__file__)) + os.pathsep + os.environ["PYTHONPATH"]}
        result = support.run_child_json(self, self.CHILD % (attempts,), env)
        services = [entry[:3] for entry in read_bind_log(log) if entry[1] in (EXCHANGE, OBJECT)]
        return result[:-1], services, result[-1].split(";") if result[-1] else []

    def setUp(self):
        self.temp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.temp)

    def test_a_first_start(self):
        outcomes, services, calls = self.run_attempts([("", "")])
        self.assertEqual(outcomes, [{"type": None, "module": "zorvik.orbyte"}])
        self.assertEqual(services, bound(EXCHANGE, EXCHANGE_MEMBERS) + bound(OBJECT, OBJECT_MEMBERS))
        self.assertEqual(calls, START_CALLS)

    def test_retries(self):
        refuse = "os.environ['ORBYTE_STANDIN_REFUSE'] = %r"
        unrefuse = "os.environ.pop('ORBYTE_STANDIN_REFUSE')"
        at = EXCHANGE_MEMBERS.index("SetPyObjApiCallbacks")
        cases = [
            # (name, the first attempt's setup and undo, how it fails, what it bound, what it called)
            ("an exchange member refused", refuse % (EXCHANGE + ":SetPyObjApiCallbacks=-5"), unrefuse, -1007,
             bound(EXCHANGE, EXCHANGE_MEMBERS[:at + 1]), []),
            # the object service keeps what its first binding found: the retry fails as well
            ("an object member refused", refuse % (OBJECT + ":Dispose=7"), unrefuse, -1007,
             bound(EXCHANGE, EXCHANGE_MEMBERS) + bound(OBJECT, OBJECT_MEMBERS), START_CALLS),
            ("an enumeration not made", "sys.modules['enum'] = None", "del sys.modules['enum']", -1013,
             bound(EXCHANGE, EXCHANGE_MEMBERS) + bound(OBJECT, OBJECT_MEMBERS), START_CALLS),
        ]
        for name, setup, undo, code, first_bound, first_calls in cases:
            with self.subTest(name):
                outcomes, services, calls = self.run_attempts([(setup, undo), ("", "")])
                self.assertEqual(outcomes[0]["type"], "ImportError")
                self.assertIn("(%d)" % code, outcomes[0]["text"])
                if name == "an object member refused":
                    self.assertEqual(outcomes[1], outcomes[0])
                    again = bound(EXCHANGE, EXCHANGE_MEMBERS)
                else:
                    self.assertEqual(outcomes[1], {"type": None, "module": "zorvik.orbyte"})
                    again = bound(EXCHANGE, EXCHANGE_MEMBERS) + ([] if first_calls else bound(OBJECT, OBJECT_MEMBERS))
                self.assertEqual(services, first_bound + again)
                self.assertEqual(calls, first_calls + START_CALLS)


class JoiningAndRetrying(unittest.TestCase):
    def test_module_joins_a_runtime_another_module_started(self):
        snippet = r'''
import ctypes, os, sys
runtime = os.environ["ORBYTE_TEST_RUNTIME"]
lib = ctypes.CDLL(os.path.join(runtime, "libzorvik.embed.coreclrwrap.so"), mode=ctypes.RTLD_GLOBAL)
assert lib.coreclr_wrap_load(os.path.join(runtime, "libcoreclr.so").encode()) != 0
folders = os.environ["ORBYTE_TEST_FOLDERS"].encode()
keys = (ctypes.c_char_p * 2)(b"APP_PATHS", b"TRUSTED_PLATFORM_ASSEMBLIES")
values = (ctypes.c_char_p * 2)(folders, b"")
assert lib.coreclr_wrap_initialize(sys.executable.encode(), b"OtherDomain", 2, keys, values) == 0
import zorvik.orbyte
print("imported")
'''
        runtime = support.runtime_folder()
        folders = "%s:%s" % (os.path.join(support.STAGE, "assemblies", "canvora"), runtime)
        result = support.run_child(snippet, env={"COREHOST_TRACE": "1", "ORBYTE_TEST_RUNTIME": runtime,
                                                 "ORBYTE_TEST_FOLDERS": folders})
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.split("\r\n")
        self.assertIn("Using existed module...", lines)
        self.assertNotIn("No existed module...", lines)
        self.assertFalse([l for l in lines if l.startswith("Loading2")])
        self.assertNotIn("Creating default AppDomain...", lines)
        self.assertNotIn("Shutdowning .NET Core host...", result.stdout)
        self.assertIn("imported", result.stdout)

    def test_second_import_after_a_failed_one(self):
        snippet = support.DESCRIBE_IMPORT + r'''
import os
first = describe_import()
for name in %r:
    os.environ.pop(name)
os.environ.update(%r)
second = describe_import()
print(json.dumps([first, second]))
'''
        cases = [
            ("exchange member refused", {"ORBYTE_STANDIN_REFUSE": EXCHANGE + ":InitServices=5"},
             ["ORBYTE_STANDIN_REFUSE"], {}),
            ("wrapper library not found", {"NETCORE_WRAPPER_NETCORE_DIR_zorvik": "/nonexistent"},
             [], {"NETCORE_WRAPPER_NETCORE_DIR_zorvik": os.path.join(support.STAGE, "runtime")}),
            # the library lacking an export never loaded a runtime: another one may start it
            ("wrapper library lacks an export",
             {"NETCORE_WRAPPER_NETCORE_DIR_zorvik": os.path.join(support.STAGE, "test-runtimes", "noshutdown")},
             [], {"NETCORE_WRAPPER_NETCORE_DIR_zorvik": os.path.join(support.STAGE, "runtime")}),
        ]
        for name, env, unset_later, env_later in cases:
            with self.subTest(name):
                first, second = support.run_child_json(self, snippet % (unset_later, env_later), env)
                self.assertEqual(first["type"], "ImportError")
                self.assertEqual(second, {"type": None, "module": "zorvik.orbyte"})


    def test_a_failure_after_the_runtime_was_loaded_is_reported_again(self):
        snippet = support.DESCRIBE_IMPORT + r'''
import os
first = describe_import()
os.environ.pop(%r)
second = describe_import()
third = describe_import()
print(json.dumps([first, second, third]))
'''
        cases = [
            ("runtime not loaded", "ORBYTE_STANDIN_LOAD_FAIL", "1"),
            ("domain refused", "ORBYTE_STANDIN_INIT_CODE", "-2147024894"),
        ]
        for name, variable, value in cases:
            with self.subTest(name):
                outcomes = support.run_child_json(self, snippet % variable, {variable: value})
                for outcome in outcomes:
                    self.assertEqual(outcome["type"], "ImportError")
                    self.assertEqual(outcome["text"], support.ROOT_IMPORT_ERROR % -1007)
                    self.assertEqual(outcome["cause_type"], "TypeError")
                    self.assertTrue(outcome["context_is_cause"])
                self.assertEqual({outcome["cause_text"] for outcome in outcomes}, {outcomes[0]["cause_text"]})
                self.assertNotIn("not found", outcomes[0]["cause_text"])

    def test_a_retry_joins_the_domain_a_failed_start_left(self):
        # the wrapper library answers a failure although the domain was made
        snippet = support.DESCRIBE_IMPORT + r'''
import os
first = describe_import()
os.environ.pop("ORBYTE_STANDIN_INIT_CODE_AFTER_START")
second = describe_import()
import zorvik.orbyte
u = zorvik.orbyte.utilities
normal = u.MathUtils.calc_normal([u.Vector3(0.0, 0.0, 0.0), u.Vector3(2.0, 0.0, 0.0), u.Vector3(0.0, 3.0, 0.0)])
print(json.dumps([first, second, normal.z]))
'''
        first, second, z = support.run_child_json(self, snippet,
                                                  {"ORBYTE_STANDIN_INIT_CODE_AFTER_START": "-2147024894"})
        self.assertEqual((first["type"], first["text"]), ("ImportError", support.ROOT_IMPORT_ERROR % -1007))
        self.assertTrue(first["cause_text"].startswith("coreclr_initialize failed (0x80070002)"), first["cause_text"])
        self.assertEqual(second, {"type": None, "module": "zorvik.orbyte"})
        self.assertEqual(z, 1.0)  # the managed side answers


if __name__ == "__main__":
    unittest.main()
