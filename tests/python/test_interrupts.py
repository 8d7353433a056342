"""Ctrl-C, and any signal whose Python handler raises, ends the long calls (saves, opens, a
render, a wait on a FIFO) soon after it comes, with the handler's exception as itself: a save
to a path leaves the old file byte for byte and no temporary file, an open leaves the scene as
it was. The last check of a save comes just before its renames, that of an open just before the
scene is replaced. A handler that returns is run while the call goes on, and the call ends as
it would have.

Each row runs in a child interpreter of its own, where the signal is sent by a thread of the
managed test probe once the call has made a chosen number of checks (so, by its progress: a
few blocks written, or the whole input read and the reader parsing), or just before the call's
last check; a wait, which makes no progress, is interrupted by a timer."""
import collections
import functools
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import support
from scene_files import binary_stl

HERE = os.path.dirname(os.path.abspath(__file__))

# How soon after the signal the call must have ended: checks come every few milliseconds of
# work, so a call that ends later than this did not check where it should.
PROMPTLY = 1.0

CHILD = r'''
import ctypes, io, json, math, os, signal, sys, time
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import support, stream_support
from scene_files import binary_stl, save_as
import zorvik.orbyte as orbyte

o = orbyte
probe = support.Probe()
after_checks = probe.function("SignalAfterChecks", None, ctypes.c_int, ctypes.c_int)
sent_at = probe.function("SignalSentAt", ctypes.c_double)
before_last = probe.function("SignalBeforeLastCheck", None, ctypes.c_int)
before_wait = probe.function("SignalBeforeWait", None, ctypes.c_int)
row = json.loads(sys.argv[1])
folder = sys.argv[2]
OLD = b"the old content, which an interrupted save leaves\n"

handled = []
def exits(number, frame):
    raise SystemExit(3)
def fails(number, frame):
    raise stream_support.Interrupted(stream_support.Interrupted.TEXT)
def returns(number, frame):
    handled.append(time.monotonic())
HANDLERS = {"default": signal.default_int_handler, "exits": exits, "fails": fails, "returns": returns}
number = getattr(signal, row["signal"])
signal.signal(number, HANDLERS[row["handler"]])

def plane(side):
    scene = o.Scene()
    scene.root_node.create_child_node("plane", o.entities.Plane("plane", float(side), float(side), side, side).to_mesh())
    return scene


def source(kind, side):
    name = os.path.join(folder, "source." + kind)
    if kind == "stl-binary":
        # side x side facets, each a half of a square of a grid (binary_stl of each alone: joined, they are many)
        with open(name, "wb") as out:
            out.write(binary_stl(b"facets", [], count=side * side))
            for y in range(side):
                for x in range(side):
                    out.write(binary_stl(b"", [((x, y, 0.0), (x + 1, y, 0.0), (x, y + 1, 0.0))])[84:])
    else:
        save_as(plane(side), name, kind)
    return name

def blocks(name):
    # the checks that read the whole file, one a block of 64 KiB, and the read that finds its end
    return int(math.ceil(os.path.getsize(name) / 65536.0)) + 1

def nodes(scene):
    return [node.name for node in scene.root_node.child_nodes]

call, kind, side = row["call"], row.get("kind"), row.get("side", 0)
target = os.path.join(folder, "target")
scene = old_scene = picture = None
if call == "save":
    scene = plane(side)
    if kind == "obj-painted":
        red = o.shading.LambertMaterial("red")
        scene.root_node.get_child("plane").material = red
        kind = "obj"
    for name in (target, target + ".mtl") if row.get("library") else (target,):
        with open(name, "wb") as out:
            out.write(OLD)
    run = lambda: save_as(scene, target, kind)
    checks = row.get("checks", 10)
elif call in ("open", "open-stream"):
    name = source(kind, side)
    old_scene = o.Scene()
    old_scene.root_node.create_child_node("old")
    if call == "open":
        run = lambda: old_scene.open(name)
    else:
        with open(name, "rb") as given:
            data = given.read()
        run = lambda: old_scene.open(io.BytesIO(data))
    # past the last read: the reader is parsing; a PLY's body (binary or text) and STL text are
    # read through a window as their rows and lines are, so half way through their blocks the
    # reader is doing both
    checks = blocks(name) // 2 if kind in ("ply-binary", "ply", "stl") else blocks(name) + 3
elif call in ("render", "render-picture"):
    scene = o.Scene()
    for i in range(row["spheres"]):
        scene.root_node.create_child_node("s%d" % i, o.entities.Sphere(1.0, side, side)).transform.set_translation(i * 0.1, 0.0, 0.0)
    camera = o.entities.Camera("camera")
    scene.root_node.create_child_node("camera", camera).transform.set_translation(0.0, 0.0, 6.0)
    camera.look_at = o.utilities.Vector3(0.0, 0.0, 0.0)
    if call == "render":
        run = lambda: scene.render(camera, target, o.utilities.Vector2(float(row["size"]), float(row["size"])), "png")
    else:
        # made by size, its pixels are zero: a render would make each opaque
        picture = o.render.TextureData(row["size"], row["size"], o.render.PixelFormat.R8G8B8A8)
        run = lambda: scene.render(camera, picture)
    checks = 20
elif call in ("fifo-save", "fifo-open"):
    # a FIFO whose reader never reads, or whose writer never writes (each end held open to the
    # end): the call waits on it
    target = os.path.join(folder, "fifo")
    os.mkfifo(target)
    reader = os.open(target, os.O_RDONLY | os.O_NONBLOCK)
    if call == "fifo-save":
        scene = plane(side)
        run = lambda: save_as(scene, target, "ply")
    else:
        writer = os.open(target, os.O_WRONLY | os.O_NONBLOCK)
        os.close(reader)
        old_scene = o.Scene()
        old_scene.root_node.create_child_node("old")
        run = lambda: old_scene.open(target)
elif call == "mesh":
    # two planes, each moved, under the root; a holder of the first mesh's live list of points
    P, u = o.entities.PolygonModifier, o.utilities
    old_scene = o.Scene()
    for i in range(2):
        made = old_scene.root_node.create_child_node("plane%d" % i, o.entities.Plane("plane", 10.0, 10.0, side, side).to_mesh())
        made.transform.set_translation(1.0 + i, 2.0, 3.0)
    first = old_scene.root_node.get_child("plane0")
    mesh = o.entities.Mesh._cast_to(first.entities[0]).value
    # a normal and a UV each corner, all different: a mirror rewinds them with the polygons
    E = o.entities
    corners = 4 * mesh.polygon_count
    E.VertexElementNormal._cast_to(mesh.create_element(E.VertexElementType.NORMAL, E.MappingMode.POLYGON_VERTEX,
                                                       E.ReferenceMode.DIRECT)).value.set_data(
        [u.Vector4(0.0, 0.0, 1.0, float(i)) for i in range(corners)])
    mesh.create_element_uv(E.TextureMapping.DIFFUSE, E.MappingMode.POLYGON_VERTEX, E.ReferenceMode.DIRECT).set_data(
        [u.Vector4(float(i), 0.0, 0.0, 0.0) for i in range(corners)])
    held = mesh.control_points
    list_changes = probe.function("GeometryListChanges", ctypes.c_longlong, ctypes.c_void_p, ctypes.POINTER(ctypes.c_int))
    lists = ctypes.c_int(0)
    handle = ctypes.c_void_p.from_address(id(mesh) + object.__basicsize__).value  # the handle follows the object header
    changes_before = list_changes(handle, ctypes.byref(lists))
    run = {
        "scale a node": lambda: P.scale(first, u.Vector3(2.0, 3.0, 4.0)),
        "scale a scene": lambda: P.scale(old_scene, u.Vector3(2.0, 3.0, 4.0)),
        "mirror a scene": lambda: P.scale(old_scene, u.Vector3(-1.0, 1.0, 1.0)),
        "apply_transform": lambda: P.apply_transform(first, u.Matrix4.translate(1.0, 2.0, 3.0)),
        "triangulate a scene": lambda: P.triangulate(old_scene),
        "split_mesh of a node": lambda: P.split_mesh(first, o.entities.SplitMeshPolicy.COMPACT_DATA, True, True),
        "split_mesh of a scene": lambda: P.split_mesh(old_scene, o.entities.SplitMeshPolicy.CLONE_DATA, False),
        "build_tangent_binormal of a scene": lambda: P.build_tangent_binormal(old_scene),
        "build_tangent_binormal of a mesh": lambda: P.build_tangent_binormal(mesh),
    }[row["operation"]]
    checks = row.get("checks", 1)

def state(scene):
    """Every node's name and translation, and every mesh's polygons, elements and points."""
    found = []
    def walk(node):
        t = node.transform.translation
        found.append([node.name, [t.x, t.y, t.z]])
        for entity in node.entities:
            m = o.entities.Mesh._cast_to(entity).value
            found.append([m.polygon_count, len(m.vertex_elements), [[p.x, p.y, p.z, p.w] for p in m.control_points],
                          [list(polygon) for polygon in m.polygons]])
            for element in m.vertex_elements:
                vectors = o.entities.VertexElementVector4._cast_as(element).value
                if vectors is not None:
                    found.append([[v.x, v.y, v.z, v.w] for v in vectors.data])
        for child in node.child_nodes:
            walk(child)
    walk(scene.root_node)
    return found

state_before = state(old_scene) if call == "mesh" else None

if row.get("when") == "last":
    before_last(number)
elif row.get("when") == "wait":
    before_wait(number)
elif row.get("when") != "timer":
    after_checks(checks, number)
started = time.monotonic()
outcome, caught, later = None, None, []
try:
    if row.get("when") == "timer":
        # a wait makes no progress to send the signal by: a timer sends it
        signal.setitimer(signal.ITIMER_REAL, 0.3)
        timer_at = time.monotonic() + 0.3
    run()
except BaseException as e:
    caught = time.monotonic()
    outcome = type(e).__name__ + ": " + str(e)
    # nothing else arrives for the same signal while the exception is handled
    try:
        until = time.monotonic() + 0.2
        while time.monotonic() < until:
            pass
    except BaseException as again:
        later.append(type(again).__name__)
ended = time.monotonic()
try:
    time.sleep(0.1)
except BaseException as again:
    later.append(type(again).__name__)
sent = timer_at if row.get("when") == "timer" else sent_at()
listing = sorted(n for n in os.listdir(folder) if not n.startswith("source."))
old_kept = {}
for name in listing:
    path = os.path.join(folder, name)
    if os.path.isfile(path) and not name.startswith("."):
        with open(path, "rb") as saved:
            old_kept[name] = saved.read() == OLD
print(json.dumps({
    "outcome": outcome, "after": (caught - sent) if caught is not None and sent else None, "sent": bool(sent),
    "later": later, "files": listing, "old": old_kept, "nodes": nodes(old_scene) if old_scene is not None else None,
    "handled_during": sum(started <= at <= ended for at in handled),
    "pixels_kept": picture.data == bytes(len(picture.data)) if picture is not None else None,
    "kept": state(old_scene) == state_before if call == "mesh" else None,
    "held_seen": [[p.x, p.y, p.z, p.w] for p in held] == [[p.x, p.y, p.z, p.w] for p in mesh.control_points]
    if call == "mesh" else None,
    "list_changes": list_changes(handle, ctypes.byref(lists)) - changes_before if call == "mesh" else None,
    "lists": lists.value if call == "mesh" else None,
}))
'''

KEYBOARD = "KeyboardInterrupt: "
EXITS = "SystemExit: 3"
FAILS = "Interrupted: the wait was interrupted"


class Interrupts(unittest.TestCase):
    def run_row(self, row):
        """What the child made of the row, run in a folder of its own."""
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        child = subprocess.Popen([sys.executable, "-c", CHILD, json.dumps(row), folder],
                                 env=dict(os.environ, ORBYTE_TEST_HERE=HERE), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        output, error = support.ended_within(self, child, "the child of the row %r" % (row,), support.PEER_WAIT_TIMEOUT)
        output, error = output.decode("utf-8", "replace"), error.decode("utf-8", "replace")
        self.assertEqual(child.returncode, 0, "the child of the row %r failed:\n%s%s" % (row, output, error))
        return json.loads(output.strip().splitlines()[-1])

    def assertEndedSoon(self, result, expected):
        self.assertEqual(result["outcome"], expected)
        self.assertTrue(result["sent"], result)
        self.assertIsNotNone(result["after"], result)
        self.assertLess(result["after"], PROMPTLY, result)
        self.assertEqual(result["later"], [], result)

    def test_an_interrupted_save_to_a_path_leaves_the_old_file_and_no_temporary_one(self):
        # (label, the format, the plane's side, with a material library, when the signal comes, the handler)
        cases = [
            ("OBJ", "obj", 300, False, None, "default"),
            ("PLY text", "ply", 300, False, None, "default"),
            ("PLY binary", "ply-binary", 400, False, None, "default"),
            ("STL", "stl", 150, False, None, "default"),
            ("STL binary", "stl-binary", 400, False, None, "default"),
            ("the scene document", "document", 150, False, None, "default"),
            ("PDF", "pdf", 150, False, None, "default"),
            ("OBJ and its library, just before the renames", "obj-painted", 100, True, "last", "default"),
            ("PLY, just before the rename", "ply", 100, False, "last", "default"),
            ("SIGTERM whose handler exits", "obj", 300, False, None, "exits"),
            ("SIGALRM whose handler raises an Exception", "obj", 300, False, None, "fails"),
        ]
        signals = {"default": "SIGINT", "exits": "SIGTERM", "fails": "SIGALRM"}
        expected = {"default": KEYBOARD, "exits": EXITS, "fails": FAILS}
        for label, kind, side, library, when, handler in cases:
            with self.subTest(label):
                result = self.run_row({"call": "save", "kind": kind, "side": side, "library": library, "when": when,
                                       "signal": signals[handler], "handler": handler})
                if when == "last":
                    self.assertEqual(result["outcome"], expected[handler])
                    self.assertEqual(result["later"], [])
                else:
                    self.assertEndedSoon(result, expected[handler])
                names = ["target", "target.mtl"] if library else ["target"]
                self.assertEqual(result["files"], names)
                self.assertEqual(result["old"], dict((name, True) for name in names))

    def test_an_interrupted_open_leaves_the_scene_as_it_was(self):
        # (label, by path or stream, the format, the plane's side (the facets a side of a binary STL), when)
        cases = [
            ("OBJ", "open", "obj", 300, None),
            ("PLY text", "open", "ply", 300, None),
            ("PLY binary", "open", "ply-binary", 400, None),
            ("STL text", "open", "stl", 150, None),
            ("STL binary", "open", "stl-binary", 300, None),
            ("the scene document", "open", "document", 120, None),
            ("PDF", "open", "pdf", 120, None),
            ("the scene document from a stream", "open-stream", "document", 120, None),
            ("OBJ from a stream", "open-stream", "obj", 300, None),
            ("OBJ, just before the scene is replaced", "open", "obj", 50, "last"),
            ("the scene document, just before the scene is replaced", "open", "document", 30, "last"),
            ("a stream, just before the scene is replaced", "open-stream", "ply", 50, "last"),
        ]
        for label, call, kind, side, when in cases:
            with self.subTest(label):
                result = self.run_row({"call": call, "kind": kind, "side": side, "when": when, "signal": "SIGINT",
                                       "handler": "default"})
                if when == "last":
                    self.assertEqual(result["outcome"], KEYBOARD)
                    self.assertEqual(result["later"], [])
                else:
                    self.assertEndedSoon(result, KEYBOARD)
                self.assertEqual(result["nodes"], ["old"])
                self.assertEqual(result["files"], [])

    def test_an_interrupted_render_ends_soon_and_leaves_its_target(self):
        for label, call in [("into a file", "render"), ("into a TextureData", "render-picture")]:
            with self.subTest(label):
                result = self.run_row({"call": call, "spheres": 6, "side": 200, "size": 1500, "signal": "SIGINT",
                                       "handler": "default"})
                self.assertEndedSoon(result, KEYBOARD)
                self.assertEqual(result["files"], [])
                self.assertEqual(result["pixels_kept"], None if call == "render" else True)

    def test_a_signal_ends_a_wait_on_a_fifo_named_by_path_with_its_own_exception(self):
        # (label, the call, when the signal comes, the signal); the deadline is the default 10 s.
        # A signal that comes just before the wait's first poll interrupts no poll: the wait
        # must ask for it itself.
        cases = [("a save whose reader never reads", "fifo-save", "timer", "SIGALRM"),
                 ("a save whose reader never reads, signalled just before its first poll", "fifo-save", "wait", "SIGINT"),
                 ("an open whose writer never writes", "fifo-open", "timer", "SIGALRM"),
                 ("an open whose writer never writes, signalled just before its first poll", "fifo-open", "wait", "SIGINT")]
        for label, call, when, name in cases:
            with self.subTest(label):
                result = self.run_row({"call": call, "side": 150, "when": when, "signal": name, "handler": "default"})
                self.assertEndedSoon(result, KEYBOARD)
                self.assertEqual(result["files"], ["fifo"])
                if call == "fifo-open":
                    self.assertEqual(result["nodes"], ["old"])

    def test_an_interrupted_mesh_operation_leaves_every_mesh_and_node(self):
        # the signal comes just before the call's last check, after every mesh and translation
        # is made: Ctrl-C there ends the call with nothing stored, and a handler that returns
        # lets it store all (which a holder of the mesh's live list of points then reads). What
        # scale and apply_transform store after that check is a new array in place of each
        # list's, one change a list whatever the mesh's size, never a copy item by item
        swapped = ["scale a node", "scale a scene", "apply_transform"]
        operations = ["scale a node", "scale a scene", "mirror a scene", "apply_transform", "triangulate a scene",
                      "split_mesh of a node", "split_mesh of a scene", "build_tangent_binormal of a scene",
                      "build_tangent_binormal of a mesh"]
        for operation in operations:
            for handler, signal_name in (("default", "SIGINT"), ("returns", "SIGUSR1")):
                with self.subTest(operation, handler=handler):
                    result = self.run_row({"call": "mesh", "operation": operation, "side": 60, "when": "last",
                                           "signal": signal_name, "handler": handler})
                    self.assertEqual(result["later"], [], result)
                    self.assertTrue(result["held_seen"], result)
                    if handler == "default":
                        self.assertEqual(result["outcome"], KEYBOARD, result)
                        self.assertTrue(result["kept"], result)
                    else:
                        self.assertIsNone(result["outcome"], result)
                        self.assertEqual(result["handled_during"], 1, result)
                        self.assertFalse(result["kept"], result)
                    if operation in swapped:
                        self.assertEqual(result["list_changes"], result["lists"] if handler == "returns" else 0, result)

    def test_a_handler_that_returns_runs_during_the_call_which_goes_on(self):
        # (label, the row)
        cases = [
            ("a save", {"call": "save", "kind": "obj", "side": 200}),
            ("an open", {"call": "open", "kind": "obj", "side": 200}),
            ("a save's last check", {"call": "save", "kind": "ply", "side": 50, "when": "last"}),
        ]
        for label, row in cases:
            with self.subTest(label):
                row.update(signal="SIGUSR1", handler="returns")
                result = self.run_row(row)
                self.assertIsNone(result["outcome"], result)
                self.assertEqual(result["handled_during"], 1, result)
                if row["call"] == "save":
                    self.assertEqual(result["files"], ["target"])
                    self.assertEqual(result["old"], {"target": False})
                else:
                    self.assertEqual(result["nodes"], ["plane"])


class Stop(Exception):
    """What the timers' handlers below raise: an ordinary Exception, as a timeout raises."""


def stop(number, frame):
    raise Stop("a function")


class Stopper(object):
    def method(self, number, frame):
        raise Stop("a bound method")

    def __call__(self, number, frame):
        raise Stop("a callable object")


def stop_saying(text, number, frame):
    raise Stop(text)


def stop_once(number, frame):
    # a one-shot timeout: disarmed before it raises, it is no longer the signal's handler
    signal.signal(signal.SIGALRM, signal.SIG_DFL)
    raise Stop("a handler that resets itself")


def raised(error):
    raise error


# (label, a SIGALRM handler of its shape, the text of the Stop it raises)
HANDLER_SHAPES = [
    ("a function", stop, "a function"),
    ("a bound method", Stopper().method, "a bound method"),
    ("a callable object", Stopper(), "a callable object"),
    ("a functools.partial", functools.partial(stop_saying, "a partial"), "a partial"),
    ("a handler that resets itself", stop_once, "a handler that resets itself"),
    ("a lambda taking *args", lambda *given: raised(Stop("a lambda")), "a lambda"),
]


def until_the_timer():
    """Runs Python code until the timer's handler raises (or 5 s pass, which the row's
    check then sees as no exception at all)."""
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        pass


class Timed(unittest.TestCase):
    """A SIGALRM timer armed around a block, its handler put back after."""

    def timed(self, handler, call):
        """What `call` raised, the timer's handler `handler`, armed 10 ms before; None when nothing."""
        before = signal.signal(signal.SIGALRM, handler)
        try:
            signal.setitimer(signal.ITIMER_REAL, 0.01)
            try:
                call()
            except BaseException as e:
                return e
            finally:
                signal.setitimer(signal.ITIMER_REAL, 0)
        finally:
            signal.signal(signal.SIGALRM, before)
        return None


# (label, what the program's code raises: an exception, or None for a timer's handler raising
# Stop while that code runs; the type the call ends with)
INTERRUPTIONS = [
    ("KeyboardInterrupt", lambda: KeyboardInterrupt(), KeyboardInterrupt),
    ("SystemExit", lambda: SystemExit(3), SystemExit),
    ("MemoryError", lambda: MemoryError("ran out"), MemoryError),
    ("GeneratorExit", lambda: GeneratorExit(), GeneratorExit),
    ("a handler's Exception", None, Stop),
]


class ProgramSequence(collections.abc.Sequence if hasattr(collections, "abc") else object):
    """A sequence of the program's own class: its item 1 raises `error`, or runs until the
    timer's handler raises, as the call reads it."""

    def __init__(self, items, error):
        self.items, self.error = items, error

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        if i == 1:
            if self.error is None:
                until_the_timer()
            else:
                raise self.error
        return self.items[i]


class ProgramFile(io.RawIOBase):
    """A file of the program's own class over bytes: its `slot` raises `error`, or runs
    until the timer's handler raises."""

    def __init__(self, data, slot, error):
        super(ProgramFile, self).__init__()
        self.inner, self.slot, self.error = io.BytesIO(data), slot, error

    def step(self, slot):
        if slot == self.slot:
            if self.error is None:
                until_the_timer()
            else:
                raise self.error

    def readable(self):
        self.step("readable")
        return True

    def writable(self):
        self.step("writable")
        return True

    def seekable(self):
        self.step("seekable")
        return True

    def readinto(self, b):
        self.step("readinto")
        return self.inner.readinto(b)

    def write(self, b):
        self.step("write")
        return self.inner.write(b)

    def seek(self, offset, whence=0):
        self.step("seek")
        return self.inner.seek(offset, whence)

    def tell(self):
        self.step("tell")
        return self.inner.tell()


class InterruptionsInTheProgramsCode(Timed):
    """Every call of the managed side into the program's code (a sequence's items, a file's
    methods, a file's name) leaves an interruption as itself: an exception that is no
    Exception, a MemoryError, and whatever a signal's handler raised while that code ran;
    an ordinary Exception of the code's own is the call's failure, as before. So do the
    argument tests of the overload matching, whatever the handler's shape."""

    @classmethod
    def setUpClass(cls):
        cls.o = support.joined()

    def outcome(self, error, call):
        """What `call` raised, under a timer whose handler raises Stop when `error` is None; None when nothing."""
        if error is None:
            return self.timed(stop, call)
        try:
            call()
        except BaseException as e:
            return e
        return None

    def test_an_interruption_in_a_sequence_of_the_programs_class_passes_as_itself(self):
        o = self.o
        e, u = o.entities, o.utilities
        scene = o.Scene()
        nodes = [scene.root_node.create_child_node("b%d" % i, e.Box()) for i in range(3)]
        points = [u.Vector4(0.0, 0.0, 0.0, 1.0), u.Vector4(1.0, 0.0, 0.0, 1.0), u.Vector4(1.0, 1.0, 0.0, 1.0)]
        line = [u.Vector3(0.0, 0.0, 0.0), u.Vector3(1.0, 0.0, 0.0), u.Vector3(1.0, 1.0, 0.0)]
        # (label, the call over a sequence, its items, what it answers over a list of them, measured)
        calls = [
            ("merge_mesh", lambda items: e.PolygonModifier.merge_mesh(items), nodes, lambda mesh: mesh.polygon_count, 18),
            ("triangulate", lambda items: e.PolygonModifier.triangulate(items), points, len, 1),
            ("Line.from_points", lambda items: e.Line.from_points(items), line, lambda made: type(made).__name__, "Line"),
            ("control_points.extend", lambda items: e.Mesh("m").control_points.extend(items), points, lambda made: made,
             None),
        ]
        for label, call, items, measure, answer in calls:
            for error_label, error, expected in INTERRUPTIONS:
                with self.subTest(label, raised=error_label):
                    got = self.outcome(error, lambda: call(ProgramSequence(items, error() if error else None)))
                    self.assertIs(type(got), expected, repr(got))
                    if expected is Stop:
                        self.assertEqual(str(got), "a function")
                    # nothing of the interruption is left to end a later call
                    self.assertEqual(measure(call(list(items))), answer)
            with self.subTest(label, raised="an ordinary Exception of its own"):
                with self.assertRaises(BaseException) as caught:
                    call(ProgramSequence(items, LookupError("no item")))
                if label != "control_points.extend":
                    self.assertIs(type(caught.exception), RuntimeError)
                    self.assertIn("LookupError: no item", str(caught.exception))

    def test_an_interruption_in_a_file_of_the_programs_class_passes_as_itself(self):
        o = self.o
        source = o.Scene()
        source.root_node.create_child_node("box", o.entities.Box())
        saved = io.BytesIO()
        source.save(saved, o.FileFormat.PLY)
        data = saved.getvalue()
        # (label, the file's slot, the call over the file)
        calls = [("an open's readinto", "readinto", "open"), ("an open's seekable", "seekable", "open"),
                 ("an open's seek", "seek", "open"), ("a save's write", "write", "save")]
        for label, slot, kind in calls:
            for error_label, error, expected in INTERRUPTIONS + [("an ordinary Exception of its own",
                                                                 lambda: LookupError("no bytes"), RuntimeError)]:
                with self.subTest(label, raised=error_label):
                    scene = o.Scene()
                    scene.root_node.create_child_node("before")
                    if kind == "open":
                        call = lambda file: scene.open(file)
                    else:
                        call = lambda file: source.save(file, o.FileFormat.PLY)
                    got = self.outcome(error, lambda: call(ProgramFile(data if kind == "open" else b"", slot,
                                                                       error() if error else None)))
                    self.assertIs(type(got), expected, repr(got))
                    if expected is RuntimeError:
                        self.assertIn("LookupError: no bytes", str(got))
                    self.assertEqual([n.name for n in scene.root_node.child_nodes], ["before"])
                    # the same call over a file that does not fail
                    call(ProgramFile(data if kind == "open" else b"", None, None))

    def test_every_call_of_an_open_on_its_file_comes_before_the_scene_changes(self):
        # a file that counts the open's calls on it and fails at one of them, each in turn: an
        # open that raises leaves the scene as it was, whichever call failed, the last included
        o = self.o
        e = o.entities
        new = o.Scene()
        new.root_node.create_child_node("new", e.Box())
        sources = {}
        for label, how in [("OBJ", o.FileFormat.WAVEFRONT_OBJ), ("PLY", o.FileFormat.PLY),
                           ("binary PLY", o.formats.PlySaveOptions(o.FileContentType.BINARY)),
                           ("STL", o.FileFormat.STLASCII), ("PDF", o.FileFormat.PDF)]:
            saved = io.BytesIO()
            new.save(saved, how)
            sources[label] = saved.getvalue()
        sources["binary STL"] = binary_stl(b"new", [[(0, 0, 0), (1, 0, 0), (0, 1, 0)], [(0, 0, 1), (1, 0, 1), (0, 1, 1)]])
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        new.save(os.path.join(folder, "new"))
        with open(os.path.join(folder, "new"), "rb") as f:
            sources["document"] = f.read()

        class Counting(io.RawIOBase):
            def __init__(self, data, seekable, stop=0, error=None):
                super(Counting, self).__init__()
                self.data, self.can_seek, self.stop, self.error = data, seekable, stop, error
                self.pos = self.calls = 0

            def call(self):
                self.calls += 1
                if self.calls == self.stop:
                    raise self.error

            def readable(self):
                return True

            def seekable(self):
                return self.can_seek

            def tell(self):
                self.call()
                return self.pos

            def seek(self, offset, whence=0):
                self.call()
                self.pos = offset if whence == 0 else self.pos + offset if whence == 1 else len(self.data) + offset
                return self.pos

            def readinto(self, b):
                self.call()
                chunk = self.data[self.pos:self.pos + len(b)]
                b[:len(chunk)] = chunk
                self.pos += len(chunk)
                return len(chunk)

        # (label, what the file raises, what the open ends with)
        failures = [("KeyboardInterrupt", KeyboardInterrupt, KeyboardInterrupt),
                    ("its own failure", lambda: LookupError("no bytes"), RuntimeError)]
        for label, data in sorted(sources.items()):
            for seekable in (True, False):
                probe = Counting(data, seekable)
                opened = o.Scene()
                opened.open(probe)
                names = [n.name for n in opened.root_node.child_nodes]
                self.assertNotEqual(names, ["old"])
                self.assertGreater(probe.calls, 1)
                for stop in range(1, probe.calls + 1):
                    for failure, error, expected in failures:
                        with self.subTest(label, seekable=seekable, call=stop, raised=failure):
                            scene = o.Scene()
                            scene.root_node.create_child_node("old", e.Box())
                            with self.assertRaises(expected):
                                scene.open(Counting(data, seekable, stop, error()))
                            self.assertEqual([n.name for n in scene.root_node.child_nodes], ["old"])
                # a file that fails nowhere gives the new scene
                scene = o.Scene()
                scene.root_node.create_child_node("old", e.Box())
                scene.open(Counting(data, seekable))
                self.assertEqual([n.name for n in scene.root_node.child_nodes], names, label)

    def test_a_handlers_exception_while_a_files_name_runs_ends_the_open(self):
        # the OBJ reader asks a file object for its name and descriptor, for the material
        # library beside it: what an ordinary Exception of the property says is "no name",
        # but a timer's handler that raises while the property runs ends the open
        o = self.o
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "m.obj")
        with open(os.path.join(folder, "m.mtl"), "w") as stream:
            stream.write("newmtl red\nKd 1 0 0\n")
        with open(path, "w") as stream:
            stream.write("mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n")

        class Named(io.RawIOBase):
            def __init__(self, error):
                super(Named, self).__init__()
                self.inner, self.error = open(path, "rb", buffering=0), error

            @property
            def name(self):
                if self.error is None:
                    until_the_timer()
                else:
                    raise self.error
                return path

            def fileno(self):
                return self.inner.fileno()

            def readable(self):
                return True

            def seekable(self):
                return True

            def readinto(self, b):
                return self.inner.readinto(b)

            def seek(self, offset, whence=0):
                return self.inner.seek(offset, whence)

            def tell(self):
                return self.inner.tell()

            def close(self):
                self.inner.close()
                super(Named, self).close()

        for error_label, error, expected in INTERRUPTIONS + [("an ordinary Exception of its own",
                                                             lambda: LookupError("no name"), None)]:
            with self.subTest(raised=error_label):
                scene = o.Scene()
                scene.root_node.create_child_node("before")
                file = Named(error() if error else None)
                try:
                    got = self.outcome(error, lambda: scene.open(file))
                finally:
                    file.close()
                if expected is None:
                    self.assertIsNone(got)
                    self.assertEqual(len(scene.root_node.child_nodes), 1)
                    self.assertNotEqual([n.name for n in scene.root_node.child_nodes], ["before"])
                else:
                    self.assertIs(type(got), expected, repr(got))
                    self.assertEqual([n.name for n in scene.root_node.child_nodes], ["before"])

    @unittest.skipUnless(hasattr(signal, "setitimer"), "needs interval timers")
    def test_a_timeout_during_the_matching_ends_the_call_whatever_the_handlers_shape(self):
        # the stream argument's check asks its class, which runs Python code until the timer's
        # handler raises an ordinary Exception: the call ends with it, not with the overloads'
        # TypeError, whatever callable the handler is
        o = self.o
        scene = o.Scene()

        class Slow(object):
            @property
            def __class__(self):
                until_the_timer()
                return io.BytesIO

        for label, handler, text in HANDLER_SHAPES:
            for call_label, call in [("save", lambda: scene.save(Slow(), o.FileFormat.PLY)),
                                     ("open", lambda: o.Scene().open(Slow()))]:
                with self.subTest(label, call=call_label):
                    got = self.timed(handler, call)
                    self.assertIs(type(got), Stop, repr(got))
                    self.assertEqual(str(got), text)
        # an ordinary Exception of the check's own, raised beside a handler's frame, is a refusal
        class Refusing(object):
            @property
            def __class__(self):
                raise LookupError("no class")

        with self.assertRaises(TypeError):
            scene.save(Refusing(), o.FileFormat.PLY)

    def test_a_function_handed_a_frame_other_than_its_callers_is_no_handler(self):
        # a signal's handler is called with the frame it interrupted, its caller's: a function
        # handed some other frame that raises an ordinary Exception is the check's refusal,
        # listed with the other overloads' as a TypeError, whatever frame it holds
        o = self.o
        scene = o.Scene()

        def refuse(number, frame):
            raise LookupError("no class")

        def kept_frame():
            return sys._getframe()

        earlier = kept_frame()  # a frame of a call that has ended

        def handed_on(frame):
            refuse(0, frame)

        def log(message):
            # a logger hands on the frame that logged, its own caller's
            emit(message, sys._getframe(1))

        def emit(message, frame):
            raise LookupError("no class: " + message)

        # (label, what the stream argument's check runs as it asks the argument's class)
        runs = [
            ("a frame kept from an earlier call", lambda: refuse(0, earlier)),
            ("its caller's caller's frame, handed two calls down", lambda: refuse(0, sys._getframe(1))),
            ("a frame handed on by the one it was handed to", lambda: handed_on(sys._getframe(1))),
            ("a logger's, the frame that logged", lambda: log("checked")),
            ("a frame among *args that is not its caller's", lambda: (lambda *given: refuse(*given))(0, earlier)),
        ]
        for label, run in runs:
            class Checked(object):
                @property
                def __class__(self, run=run):
                    run()
                    return io.BytesIO

            for call_label, call in [("save", lambda: scene.save(Checked(), o.FileFormat.PLY)),
                                     ("open", lambda: o.Scene().open(Checked()))]:
                with self.subTest(label, call=call_label):
                    with self.assertRaises(TypeError) as caught:
                        call()
                    self.assertIn("no class", repr(caught.exception.__context__ or caught.exception))


WAITING = r"""
import ctypes, json, os, sys, time
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import support
from scene_files import save_as
import zorvik.orbyte as o
call, folder = sys.argv[1], sys.argv[2]
source, target = os.path.join(folder, "source.ply"), os.path.join(folder, "target.ply")
scene = o.Scene()
scene.root_node.create_child_node("plane", o.entities.Plane("plane", 1.0, 1.0, 2, 2).to_mesh())
save_as(scene, source, "ply")
with open(target, "wb") as out:
    out.write(b"old")
old = o.Scene()
old.root_node.create_child_node("old")
support.Probe().function("WarmupHoldNext", None, ctypes.c_int, ctypes.c_int)(call == "save", 3000)
run = (lambda: scene.save(target, o.FileFormat.PLY)) if call == "save" else (lambda: old.open(source))
outcome = None
print("under way", flush=True)
started = time.monotonic()
try:
    run()
except BaseException as e:
    outcome = type(e).__name__
ended = time.monotonic()
with open(target, "rb") as kept:
    print(json.dumps({"outcome": outcome, "started": started, "ended": ended, "old_kept": kept.read() == b"old",
                      "nodes": [n.name for n in old.root_node.child_nodes],
                      "files": sorted(os.listdir(folder))}), flush=True)
"""


class WarmupWaits(unittest.TestCase):
    def test_a_first_open_or_save_waiting_for_its_warm_up_hears_ctrl_c(self):
        # The first open and the first save wait for the library's threads readying them (at most
        # 2 s); a thread held for 3 s, as a busy machine can hold it, keeps each waiting when the
        # parent sends SIGINT, which must end the call within PROMPTLY, leaving what it would
        # have changed as it was.
        for call in ("open", "save"):
            with self.subTest(call):
                folder = tempfile.mkdtemp()
                self.addCleanup(shutil.rmtree, folder, True)
                child = subprocess.Popen([sys.executable, "-c", WAITING, call, folder], stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, env=dict(os.environ, ORBYTE_TEST_HERE=HERE))
                self.assertEqual(child.stdout.readline(), b"under way\n")
                time.sleep(0.3)
                sent = time.monotonic()
                child.send_signal(signal.SIGINT)
                output, error = support.ended_within(self, child, "the child of the %s" % call, support.PEER_WAIT_TIMEOUT)
                self.assertEqual(child.returncode, 0, error.decode("utf-8", "replace"))
                result = json.loads(output.decode().strip().splitlines()[-1])
                self.assertEqual(result["outcome"], "KeyboardInterrupt", result)
                self.assertLess(result["started"], sent, result)
                self.assertLess(result["ended"] - sent, PROMPTLY, result)
                self.assertTrue(result["old_kept"], result)
                self.assertEqual(result["nodes"], ["old"], result)
                self.assertEqual(result["files"], ["source.ply", "target.ply"], result)


if __name__ == "__main__":
    unittest.main()
