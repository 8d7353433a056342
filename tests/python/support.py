"""Shared helpers of the Python suite: the staged folders, child interpreters and the managed probe."""
import ctypes
import errno
import functools
import gc
import glob
import io
import json
import os
import subprocess
import sys
import unittest

STAGE = os.environ.get("ORBYTE_STAGE_DIR", "")
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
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


def joined():
    """zorvik.orbyte, with the test hooks joined to its runtime: what a suite's setUpModule
    does first."""
    import zorvik.orbyte
    import _orbyte_testing

    _orbyte_testing.join_runtime()
    return zorvik.orbyte


def compiled_ahead_of_time():
    """Whether the staged assembly was compiled ahead of time (the build's default)."""
    cache = os.path.join(os.path.dirname(STAGE), "CMakeCache.txt")
    with open(cache) as f:
        return not any(line.strip() in ("ORBYTE_READY_TO_RUN:BOOL=OFF", "ORBYTE_READY_TO_RUN:BOOL=0") for line in f)


def run_child(code, env=None, unset=(), timeout=300):
    """Runs `code` in a fresh interpreter with the staged environment, changed by `env`/`unset`;
    subprocess.TimeoutExpired when it has not ended within `timeout` seconds."""
    child_env = dict(os.environ)
    for name in unset:
        child_env.pop(name, None)
    child_env.update(env or {})
    result = subprocess.run([sys.executable, "-c", code], env=child_env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=timeout)
    # decoded by hand: line ends are part of what the tests check
    result.stdout = result.stdout.decode("utf-8", "replace")
    result.stderr = result.stderr.decode("utf-8", "replace")
    return result


def run_child_json(testcase, code, env=None, unset=(), timeout=300):
    """Runs `code`, which prints one JSON document as its last line, and returns it decoded."""
    result = run_child(code, env, unset, timeout)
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


def take(address):
    """The object behind a new reference the managed side handed over (None for a null
    address); that reference is dropped."""
    if not address:
        return None
    obj = ctypes.cast(ctypes.c_void_p(address), ctypes.py_object).value
    ctypes.pythonapi.Py_DecRef(ctypes.c_void_p(address))
    return obj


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


class CollectionShims(object):
    """The probe's switches over the collection shims, which the fixed and the generic
    collection suites share: declining bulk sources, failing a member, recording the calls;
    and the handle counts."""

    def __init__(self, base):
        self.live = base.live_handles
        self.double_releases = base.double_releases
        self._decline = base.function("CollectionShimsDecline", None, ctypes.c_ubyte)
        self._fail = base.function("CollectionShimsFail", None, ctypes.c_char_p, ctypes.c_int)
        self._record = base.function("CollectionCallsRecord", None, ctypes.c_ubyte)
        self._calls = base.function("CollectionCalls", ctypes.c_void_p)

    def decline(self, on):
        self._decline(1 if on else 0)

    def fail(self, member):
        """The shim member of that name throws from now on; None ends it."""
        units = (member or "").encode("utf-16-le")
        self._fail(units, len(units) // 2)

    def record(self, on):
        self._record(1 if on else 0)

    def recorded(self):
        """The shim calls recorded, as the probe names them ("Type.member")."""
        text = take(self._calls())
        return text.split(";") if text else []

    def calls(self):
        return self.recorded()

    def reset(self):
        """Every switch back to normal."""
        self.decline(False)
        self.fail(None)
        self.record(False)


class CollectionShimsCase(HandleAccounting):
    """Handle accounting with the collection shims switched back to normal after every test,
    and the shim calls an action makes; `shims()` is the suite's CollectionShims."""

    def shims(self):
        raise NotImplementedError

    def reset_probe(self):
        self.shims().reset()

    def calls_of(self, action, raising=None):
        """The shim calls `action` makes; `raising` is the exception type it must raise (else
        its exception, if any, propagates)."""
        shims = self.shims()
        shims.record(True)
        try:
            if raising is None:
                action()
            else:
                with self.assertRaises(raising):
                    action()
        finally:
            calls = shims.calls()
            shims.record(False)
        return calls


class RefcountCase(unittest.TestCase):
    def assertRefcountStable(self, objects, action, rounds=200):
        """The objects' reference counts are where they were after `rounds` runs of `action`,
        whether it returns or raises."""
        before = [sys.getrefcount(o) for o in objects]
        for _ in range(rounds):
            try:
                action()
            except Exception:
                pass
        self.assertEqual([sys.getrefcount(o) for o in objects], before)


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


def api_declarations():
    """Every declaration of the api/ description, as the generator reads it."""
    sys.path.insert(0, os.path.join(REPOSITORY, "codegen"))
    try:
        import api_model
    finally:
        sys.path.pop(0)
    loaded, _ = api_model.load(os.path.join(REPOSITORY, "api"))
    return loaded


_GENERATED_DECLARATIONS = []


def generated_declarations():
    """The text of the declarations header the generator writes from the api/ description,
    generated once for the suite in a temporary folder."""
    if not _GENERATED_DECLARATIONS:
        import shutil
        import tempfile
        out = tempfile.mkdtemp()
        try:
            subprocess.check_call([sys.executable, os.path.join(REPOSITORY, "codegen", "generate.py"),
                                   "--api", os.path.join(REPOSITORY, "api"), "--out", out],
                                  stdout=subprocess.DEVNULL)
            with open(os.path.join(out, "generated", "declarations.h")) as f:
                _GENERATED_DECLARATIONS.append(f.read())
        finally:
            shutil.rmtree(out)
    return _GENERATED_DECLARATIONS[0]


def converters_declared(declarations, stem):
    """The ways ("py_to_clr", "clr_to_py") the declarations hold a converter of the type
    whose generated name ends in the stem (its hash and name)."""
    import re
    return set(re.findall(r"wrpPy_conv_(py_to_clr|clr_to_py)_%s\(" % stem, declarations))


class ShimTrace(HandleAccounting):
    """Handle accounting for tests that read which shim members a call ran, from the
    stand-in's call trace; the trace is off and empty again before each handle check."""

    _switch = None
    _take = None

    def setUp(self):
        super(ShimTrace, self).setUp()
        if ShimTrace._take is None:
            ShimTrace._switch = self._probe.function("SetTraceCalls", None, ctypes.c_int)
            ShimTrace._take = self._probe.function("TakeTrace", ctypes.py_object)

    def reset_probe(self):
        self._switch(0)
        self._take()

    def ran(self, call, owner=None, catch=(), helpers=False):
        """(members, outcome) of one call: the shim members ("Shim.member") it ran in order,
        only the owner shim's when an owner is named, type helpers ("btp_...") left out
        unless `helpers` is true; what the call returned, or the exception of a type in
        `catch` that it raised."""
        self._take()
        self._switch(1)
        try:
            outcome = call()
        except catch as error:
            # without its frames, which would hold the call's wrappers
            outcome = error.with_traceback(None)
        finally:
            self._switch(0)
        members = [m for m in self._take()
                   if (helpers or ".btp_" not in m) and (owner is None or m.startswith(owner + "."))]
        return members, outcome


class RawFile(io.RawIOBase):
    """A raw file over a bytearray, its methods written as everyday raw files are: for the
    buffers the interpreter's own streams pass, which are memoryviews (`len(b)`, `b[i]`,
    `b[:n] = data`).

    step: a read or write moves at most this many bytes.
    room: writes take this many bytes in all; the write that would pass it takes nothing
        and fails as a full disk does (OSError ENOSPC).
    fail, after, times: the method named `fail` raises LookupError("the disk is gone")
        after `after` calls that work, `times` times (None: every later call).
    seekable: False makes it a file that cannot seek (`tell` still answers).
    keep: every buffer it is given, and a memoryview of it, is kept past the call (`kept`).

    `calls` names its method calls in order (readinto, write, seek, tell, truncate, flush),
    failed ones too; `newlines` counts the newline bytes written, read item by item."""

    DISK_GONE = "the disk is gone"
    DISK_FULL = "the disk is full"

    def __init__(self, data=b"", step=None, room=None, fail=None, after=0, times=None, seekable=True, keep=False):
        super(RawFile, self).__init__()
        self.data = bytearray(data)
        self.pos = 0
        self.step = step
        self.room = room
        self.fail = fail
        self.after = after
        self.times = times
        self._seekable = seekable
        self.kept = [] if keep else None
        self.calls = []
        self.first_failure = None
        self.written = 0
        self.newlines = 0

    def _enter(self, name):
        self.calls.append(name)
        if name != self.fail:
            return
        if self.after > 0:
            self.after -= 1
        elif self.times is None or self.times > 0:
            if self.times is not None:
                self.times -= 1
            self._failing()
            raise LookupError(self.DISK_GONE)

    def _failing(self):
        # the error is raised by the caller: one held in a local here would make a
        # cycle with its traceback, keeping the file alive until a collection
        if self.first_failure is None:
            self.first_failure = len(self.calls) - 1

    def calls_after_failure(self):
        """The calls made after the first that failed."""
        return [] if self.first_failure is None else self.calls[self.first_failure + 1:]

    def _size(self, b):
        if self.kept is not None:
            self.kept.append((b, memoryview(b)))
        return len(b) if self.step is None else min(len(b), self.step)

    def readable(self):
        return True

    def writable(self):
        return True

    def seekable(self):
        return self._seekable

    def readinto(self, b):
        self._checkClosed()
        self._enter("readinto")
        chunk = self.data[self.pos:self.pos + self._size(b)]
        b[:len(chunk)] = chunk
        self.pos += len(chunk)
        return len(chunk)

    def write(self, b):
        self._checkClosed()
        self._enter("write")
        n = self._size(b)
        if self.room is not None and self.written + n > self.room:
            self._failing()
            raise OSError(errno.ENOSPC, self.DISK_FULL)
        self.newlines += sum(1 for i in range(n) if b[i] == 10)
        if self.pos > len(self.data):
            self.data.extend(bytes(self.pos - len(self.data)))
        self.data[self.pos:self.pos + n] = b[:n]
        self.pos += n
        self.written += n
        return n

    def seek(self, offset, whence=0):
        self._checkClosed()
        self._enter("seek")
        if not self._seekable:
            raise io.UnsupportedOperation("seek")
        position = [offset, self.pos + offset, len(self.data) + offset][whence]
        if position < 0:
            raise ValueError("negative seek position %d" % position)
        self.pos = position
        return self.pos

    def tell(self):
        self._checkClosed()
        self._enter("tell")
        return self.pos

    def truncate(self, size=None):
        self._checkClosed()
        self._enter("truncate")
        del self.data[self.pos if size is None else size:]
        return len(self.data)

    def flush(self):
        self._enter("flush")
        super(RawFile, self).flush()

    def getvalue(self):
        return bytes(self.data)


# Reaches each type a list names, in a child whose stand-in refuses one shim member, and
# prints what each reach raised: [its TypeError's text, its cause's text or None], or None.
# A part of a path that ends in "()" is called without arguments (an instance to reach from).
REFUSAL_CHILD = r"""
import json, os
import zorvik.orbyte as orbyte
def find(path):
    found = orbyte
    for part in path.replace("+", ".").split("."):
        found = getattr(found, part[:-2])() if part.endswith("()") else getattr(found, part)
    return found
def outcome(path, how, arguments):
    try:
        if how == "new":
            find(path)(*arguments)
        elif how == "read":
            find(path)
        else:
            getattr(find(path), how)(*arguments)
    except TypeError as error:
        cause = error.__cause__
        return [str(error), str(cause) if cause is not None else None]
    return None
print(json.dumps([outcome(*reach) for reach in json.loads(os.environ["ORBYTE_TEST_REACHES"])]))
"""


def refusal_results(testcase, shim, member, code, reaches):
    """The outcome of each reach (path under zorvik.orbyte, how: "new" calls it, "read"
    reads it, another word calls its member of that name; arguments), in order, in a child
    interpreter whose stand-in refuses the shim member with the code."""
    return run_child_json(testcase, REFUSAL_CHILD, {"ORBYTE_STANDIN_REFUSE": "%s:%s=%d" % (shim, member, code),
                                                    "ORBYTE_TEST_REACHES": json.dumps(reaches)})


def refusal_outcomes(testcase, shim, member, code, reaches):
    """{path: outcome} of refusal_results, for reaches of distinct paths."""
    return dict(zip([path for path, _, _ in reaches], refusal_results(testcase, shim, member, code, reaches)))


# The unprivileged user of run_unprivileged: nobody.
UNPRIVILEGED_ID = 65534

# Runs one test of a module in a fresh interpreter (run_test_in_child): sets the module up,
# then, when a user is given (started as root), loads what the module's
# before_dropping_privileges() loads and gives up root for that user for good, then runs the
# test. Everything is loaded first because the interpreter, the stage or the .NET runtime may
# lie in folders that user cannot read (root's home, for one).
ONE_TEST_CHILD = r'''
import ctypes, os, sys, unittest
here, module_name, test_name, user = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
sys.path.insert(0, here)
import support
module = __import__(module_name)
getattr(module, "setUpModule", lambda: None)()
support.HandleAccounting._probe = probe = support.Probe()
probe.live_handles(), probe.double_releases()
suite = unittest.defaultTestLoader.loadTestsFromName(test_name, module)
runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=2)
if user:
    user = int(user)
    getattr(module, "before_dropping_privileges", lambda: None)()
    os.setgroups([])
    os.setgid(user)
    os.setuid(user)
    # a process that changed its user finds its /proc/self owned by root unless it asks to keep it
    if ctypes.CDLL(None, use_errno=True).prctl(4, 1, 0, 0, 0) != 0:  # PR_SET_DUMPABLE
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_DUMPABLE) failed")
    if os.getuid() != user or os.geteuid() != user or os.getgroups():
        raise SystemExit("the child is still privileged")
result = runner.run(suite)
sys.exit(0 if result.wasSuccessful() and result.testsRun == 1 and not result.skipped else 1)
'''

# How long a test that waits on another process may run in its child (in_child): a wait
# that the deadline no longer bounds fails the test, named, instead of holding the suite.
PEER_WAIT_TIMEOUT = 30

# The test a child of in_child runs itself, rather than in a child again.
IN_CHILD_VARIABLE = "ORBYTE_TEST_IN_CHILD"


def test_name_of(testcase):
    return "%s.%s" % (type(testcase).__name__, testcase._testMethodName)


def ended_within(testcase, child, what, timeout):
    """(standard output, standard error) of the child process (a Popen whose streams that are
    pipes are read here), once it has ended; fails the test when it has not ended within
    `timeout` seconds (it is then killed), naming the test and `what` the child is."""
    try:
        return child.communicate(timeout=timeout)
    except BaseException as stopped:  # Ctrl-C among them: the child goes too
        child.kill()
        child.wait()
        # its streams are not read to their end: a process it started may hold them open
        for stream in (child.stdout, child.stderr):
            if stream is not None:
                stream.close()
        if not isinstance(stopped, subprocess.TimeoutExpired):
            raise
        # what it wrote before (nothing before 3.7)
        output = (stopped.stdout or b"") + (stopped.stderr or b"")
    testcase.fail("%s %s did not end within %d s, and was killed:\n%s"
                  % (what, test_name_of(testcase), timeout, output.decode("utf-8", "replace")))


def run_test_in_child(testcase, what, env=None, cwd=None, user="", timeout=300):
    """Runs the calling test once more in a fresh interpreter (ONE_TEST_CHILD), `what` the
    child as a failure names it; fails the test when the child fails or has not ended
    within `timeout` seconds (it is then killed)."""
    here = os.path.dirname(os.path.abspath(__file__))
    command = [sys.executable, "-c", ONE_TEST_CHILD, here, type(testcase).__module__, test_name_of(testcase), user]
    child = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    output, error = ended_within(testcase, child, what, timeout)
    output = output.decode("utf-8", "replace") + error.decode("utf-8", "replace")
    testcase.assertEqual(child.returncode, 0, "%s failed:\n%s" % (what, output))


def in_child(test):
    """Runs the test in a fresh interpreter that is killed after PEER_WAIT_TIMEOUT seconds:
    for a test whose calls wait on another process, so that a wait without end fails the
    test, naming it."""
    @functools.wraps(test)
    def run(self):
        if os.environ.get(IN_CHILD_VARIABLE) == test_name_of(self):
            return test(self)
        run_test_in_child(self, "the child running", env=dict(os.environ, **{IN_CHILD_VARIABLE: test_name_of(self)}),
                          timeout=PEER_WAIT_TIMEOUT)
    return run


def run_unprivileged(testcase):
    """Runs the calling test once more in a fresh interpreter that gives up root for an
    unprivileged user before the test starts: how a test checks refusals that the superuser
    never meets (a write-protected file, a folder that takes no new file) when the suite
    runs as root. The child's temporary folder (TMPDIR) is one that user owns; sanitizer
    reports are written there and then copied to the folder the suite's reports go to."""
    import shutil
    import tempfile
    folder = tempfile.mkdtemp()
    testcase.addCleanup(shutil.rmtree, folder)
    os.chown(folder, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
    env = dict(os.environ, TMPDIR=folder)
    own_reports = os.path.join(folder, "sanitizer-reports")
    report_folders = {}  # report name prefix: the folder the suite's reports of that prefix go to
    for variable in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if variable not in env:
            continue
        options = env[variable].split(":")
        for index, option in enumerate(options):
            if option.startswith("log_path="):
                path = option[len("log_path="):]
                report_folders[os.path.basename(path)] = os.path.dirname(path)
                options[index] = "log_path=" + os.path.join(own_reports, os.path.basename(path))
        env[variable] = ":".join(options)
    if report_folders:
        os.mkdir(own_reports)
        os.chown(own_reports, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
    try:
        run_test_in_child(testcase, "the unprivileged child running", env=env, cwd=folder, user=str(UNPRIVILEGED_ID))
    finally:
        for name in (os.listdir(own_reports) if report_folders else ()):
            target = report_folders.get(name.rsplit(".", 1)[0]) or next(iter(report_folders.values()))
            shutil.copy(os.path.join(own_reports, name), os.path.join(target, name))
