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
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import support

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
    # past the last read: the reader is parsing; a PLY's body (binary or text) is read through
    # a window as its rows are, so half way through its blocks the reader is doing both
    checks = blocks(name) // 2 if kind in ("ply-binary", "ply") else blocks(name) + 3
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


if __name__ == "__main__":
    unittest.main()
