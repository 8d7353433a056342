"""Processes forked after the runtime started, and worker pools.

A forked child inherits a runtime it cannot use: every managed call refuses with
RuntimeError, releases are skipped without a word, its exit leaves the runtime
alone, and it gets back the signal handlers that were there before the runtime
started. The parent goes on unharmed. 'spawn' workers start runtimes of their own.

Children forked from the test runner end with os._exit whatever happens; cases that
need the whole life of a parent (its exit, signals, pools) run in a child interpreter.
"""
import gc
import io
import json
import multiprocessing
import os
import signal
import sys
import traceback
import unittest
import warnings

import process_workers
import support

REFUSAL = ("the .NET runtime cannot be used in a process forked after it started; "
           "use a new process instead (for example the multiprocessing 'spawn' start method)")

orbyte = hooks = probe = None


def setUpModule():
    global orbyte, hooks, probe
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte, hooks = orbyte_module, _orbyte_testing
    hooks.join_runtime()
    probe = support.Probe()


def fork_quietly():
    # From 3.12 os.fork warns in a process with several threads; the runtime's make it one.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return os.fork()


def run_forked(work):
    """Runs `work` in a forked child; answers (its JSON-able result or its traceback, the wait status)."""
    read_end, write_end = os.pipe()
    pid = fork_quietly()
    if pid == 0:
        try:
            os.close(read_end)
            try:
                payload = {"result": work()}
            except BaseException:
                payload = {"failure": traceback.format_exc()}
            with os.fdopen(write_end, "wb") as pipe:
                pipe.write(json.dumps(payload).encode())
        finally:
            os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        data = pipe.read()
    _, status = os.waitpid(pid, 0)
    payload = json.loads(data.decode()) if data else {"failure": "the child sent nothing"}
    return payload, status


def outcome_of(call):
    """'refused' for the fork refusal; otherwise what the call did."""
    try:
        value = call()
    except RuntimeError as e:
        return "refused" if str(e) == REFUSAL else "RuntimeError: %s" % e
    except BaseException as e:
        return "%s: %s" % (type(e).__name__, e)
    return "returned %r" % (value,)


HandleAccounting = support.HandleAccounting


class ForkedChildOfTheRunner(HandleAccounting):
    def test_every_kind_of_managed_call_refuses_and_the_parent_is_unharmed(self):
        obj = orbyte.Z3DObject("parent")
        obj.set_property("p", 1)
        other = orbyte.CustomObject("other")
        props = obj.properties
        prop = obj.find_property("p")
        cases = {
            "property get": lambda: obj.name,
            "property set": lambda: setattr(obj, "name", "child"),
            "method": lambda: obj.get_property("p"),
            "method with a wrapper argument": lambda: obj.set_property("q", other),
            "any-typed property": lambda: prop.value,
            "indexer": lambda: props[0],
            "iteration": lambda: list(props),
            "constructor": lambda: orbyte.Z3DObject("new"),
            "constructor without arguments": lambda: orbyte.CustomObject(),
            "init again": lambda: obj.__init__("again"),
            "static helper": lambda: orbyte.Z3DObject._type_of(),
            "cast": lambda: orbyte.Z3DObject._cast_to(other),
            "assignability": lambda: orbyte.Z3DObject._is_assignable(other),
            "enumeration helper": lambda: orbyte.Axis.X_AXIS.get_type(),
            "str": lambda: str(obj),
            "hash": lambda: hash(obj),
            "equality": lambda: obj == other,
            "run-time type": lambda: obj.get_type(),
        }

        def work():
            return {name: outcome_of(call) for name, call in sorted(cases.items())}

        payload, status = run_forked(work)
        self.assertEqual(payload.get("failure"), None)
        self.assertEqual(payload["result"], {name: "refused" for name in cases})
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)

        # nothing the child attempted reached the parent's objects
        self.assertEqual(obj.name, "parent")
        self.assertEqual(obj.get_property("p"), 1)
        self.assertIsNone(obj.find_property("q"))
        self.assertEqual(str(obj), str(orbyte.Z3DObject()))
        self.assertEqual(props[0].name, "p")
        obj.set_property("q", other)
        self.assertEqual(orbyte.Z3DObject._reinterpret_obj(obj.get_property("q")), other)

    def test_releases_in_the_child_are_skipped_without_a_word(self):
        dropped = [orbyte.Z3DObject("dropped %d" % i) for i in range(20)]
        dropped.append(orbyte.Z3DObject("holder").properties)
        dropped.append(hooks.safe_target_handle(probe.function("NewObject", support.ctypes.c_void_p)()))

        def work():
            # the unraisable hook of every version writes to sys.stderr
            captured = io.StringIO()
            sys.stderr = captured
            try:
                del dropped[:]
                gc.collect()
            finally:
                sys.stderr = sys.__stderr__
            return captured.getvalue()

        payload, status = run_forked(work)
        self.assertEqual(payload, {"result": ""})
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        self.assertEqual(len(dropped), 22)
        del dropped[:]  # the parent's releases still happen, once each (tearDown)


# Shared by the snippets: a quiet fork, the wait status as JSON, the refusal test and
# the parent's work after its child. Each snippet imports the module itself.
PRELUDE = r"""
import json, os, signal, sys, warnings
warnings.simplefilter("ignore", DeprecationWarning)
REFUSAL = %r
def wait(pid):
    _, status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(status):
        return {"signal": os.WTERMSIG(status)}
    return {"exit": os.WEXITSTATUS(status)}
def refused(call):
    try:
        call()
    except RuntimeError as e:
        return str(e) == REFUSAL
    return False
def parent_goes_on():
    import zorvik.orbyte as o
    made = [o.Z3DObject("after %%d" %% i) for i in range(200)]
    for i, x in enumerate(made):
        x.set_property("i", i)
    return [made[7].name, made[150].get_property("i"), len(made)]
if "libasan" in os.environ.get("LD_PRELOAD", ""):
    # AddressSanitizer's allocator is not safe to fork while another thread allocates: the
    # lock of its store of stacks stays held in the child, whose first allocation then spins
    # for ever. The threads the import leaves readying the first open end before a fork of the
    # process that started the runtime (a forked child can bind nothing to wait with).
    fork_now, first = os.fork, os.getpid()
    def fork_when_ready():
        if os.getpid() == first and "zorvik.orbyte" in sys.modules:
            import ctypes, support
            support.Probe().function("WarmupWait", ctypes.c_int)()
        return fork_now()
    os.fork = fork_when_ready
""" % REFUSAL

PARENT_AFTER = ["after 7", 150, 200]

# The handler of each signal, read with sigaction (glibc's layout).
SIGNAL_HANDLERS = r"""
import ctypes
libc = ctypes.CDLL(None)
class SigAction(ctypes.Structure):
    _fields_ = [("handler", ctypes.c_void_p), ("mask", ctypes.c_ulong * 16), ("flags", ctypes.c_int),
                ("restorer", ctypes.c_void_p)]
def handlers():
    found = {}
    for s in range(1, signal.NSIG):
        action = SigAction()
        if libc.sigaction(s, None, ctypes.byref(action)) == 0:
            found[str(s)] = action.handler or 0
    return found
"""


class ForkedChildLifecycle(unittest.TestCase):
    def run_parent(self, body):
        result = support.run_child(PRELUDE + body)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return json.loads(result.stdout.strip().splitlines()[-1])

    def test_children_ending_normally_exit_promptly(self):
        # The child, and a child of the child, end through a normal interpreter exit
        # while still holding wrappers; the parent then ends normally too.
        report = self.run_parent(r"""
import zorvik.orbyte as o
held = [o.Z3DObject("held %d" % i) for i in range(10)]
pid = os.fork()
if pid == 0:
    grandchild = os.fork()
    if grandchild == 0:
        sys.exit(0 if refused(lambda: held[0].name) else 3)
    sys.exit(wait(grandchild).get("exit", 4))
print(json.dumps({"child": wait(pid), "held": held[9].name, "after": parent_goes_on()}))
""")
        self.assertEqual(report, {"child": {"exit": 0}, "held": "held 9", "after": PARENT_AFTER})

    def test_child_of_a_parent_that_never_started_the_runtime_uses_the_module(self):
        # Only children forked after the start are marked; this child starts its own runtime.
        report = self.run_parent(r"""
pid = os.fork()
if pid == 0:
    import zorvik.orbyte as o
    obj = o.Z3DObject("child")
    obj.set_property("p", 2)
    sys.exit(0 if (obj.name, obj.get_property("p"), parent_goes_on()) == ("child", 2, %r) else 1)
print(json.dumps({"child": wait(pid), "after": parent_goes_on()}))
""" % (PARENT_AFTER,))
        self.assertEqual(report, {"child": {"exit": 0}, "after": PARENT_AFTER})

    def test_child_using_wrappers_leaves_the_parent_unharmed(self):
        report = self.run_parent(r"""
import zorvik.orbyte as o
obj = o.Z3DObject("parent")
pid = os.fork()
if pid == 0:
    attempts = [lambda: o.Z3DObject("child")] * 100
    attempts += [lambda: obj.set_property("p", 1), lambda: setattr(obj, "name", "x"), lambda: str(obj)] * 30
    sys.exit(0 if all(refused(a) for a in attempts) else 1)
print(json.dumps({"child": wait(pid), "name": obj.name, "after": parent_goes_on()}))
""")
        self.assertEqual(report, {"child": {"exit": 0}, "name": "parent", "after": PARENT_AFTER})

    def test_sigterm_ends_the_child_only_and_the_child_gets_its_own_handlers_back(self):
        report = self.run_parent(SIGNAL_HANDLERS + r"""
before = handlers()
import zorvik.orbyte as o
obj = o.Z3DObject("parent")
started = handlers()
# a handler installed after the start is the program's own: the child keeps it
signal.signal(signal.SIGQUIT, lambda *args: None)
later = handlers()
ready_read, ready_write = os.pipe()
hold_read, hold_write = os.pipe()
pid = os.fork()
if pid == 0:
    os.close(ready_read)
    os.close(hold_write)
    os.write(ready_write, json.dumps(handlers()).encode())
    os.close(ready_write)
    os.read(hold_read, 1)  # blocks until the signal ends the child
    os._exit(5)
os.close(ready_write)
os.close(hold_read)
child = b""
while True:
    chunk = os.read(ready_read, 65536)
    if not chunk:
        break
    child += chunk
child = json.loads(child.decode())
os.kill(pid, signal.SIGTERM)
print(json.dumps({"before": before, "started": started, "later": later, "child": child,
                  "status": wait(pid), "name": obj.name, "after": parent_goes_on()}))
""")
        self.assertEqual(report["status"], {"signal": signal.SIGTERM})
        self.assertEqual(report["name"], "parent")
        self.assertEqual(report["after"], PARENT_AFTER)
        before, started, child = report["before"], report["started"], report["child"]
        taken = sorted(int(s) for s in before if before[s] != started[s])
        # the runtime does take these over, or the test would show nothing
        for name in ("SIGTERM", "SIGSEGV"):
            self.assertIn(getattr(signal, name), taken)
        quit_signal = str(int(signal.SIGQUIT))
        for s in taken:
            expected = report["later"][quit_signal] if str(s) == quit_signal else before[str(s)]
            self.assertEqual(child[str(s)], expected, "signal %d" % s)
        self.assertNotEqual(report["later"][quit_signal], started[quit_signal])

    def test_fork_pool_whose_workers_leave_the_runtime_alone(self):
        # Leaving the first pool's block terminates its workers with SIGTERM.
        report = self.run_parent(r"""
import multiprocessing
import zorvik.orbyte as o
obj = o.Z3DObject("parent")
context = multiprocessing.get_context("fork")
with context.Pool(3) as pool:
    first = pool.map(abs, range(-30, 0))
pool = context.Pool(2)
second = pool.starmap(pow, [(i, 2) for i in range(20)])
pool.close()
pool.join()
print(json.dumps({"first": first, "second": second, "name": obj.name, "after": parent_goes_on()}))
""")
        self.assertEqual(report, {"first": [abs(i) for i in range(-30, 0)], "second": [i * i for i in range(20)],
                                  "name": "parent", "after": PARENT_AFTER})


class SpawnPool(unittest.TestCase):
    def test_spawn_workers_use_the_module_fully(self):
        names = ["spawned %d" % i for i in range(12)]
        pool = multiprocessing.get_context("spawn").Pool(2)
        try:
            described = pool.map(process_workers.describe_object, names)
        finally:
            pool.close()
            pool.join()
        type_text = str(orbyte.Z3DObject())
        self.assertEqual(described, [[name, len(name), type_text, 2, True] for name in names])
