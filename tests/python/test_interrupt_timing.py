"""Ctrl-C heard as itself, by time and from outside: a signal sent by another process while a
long call is under way ends it soon with KeyboardInterrupt, whatever loop the call is in (a
writer's, a reader's, a mesh operation's), and leaves what it was changing as it was; a signal
whose handler raises while a call matches its arguments ends the call with the handler's own
exception, never a TypeError of the overloads; an import that Ctrl-C stops raises
KeyboardInterrupt and can be made again.

test_interrupts.py sends its signals by a call's progress, from a check point; here the parent
sends SIGINT by the clock, so that a loop that never checks is seen however many checks stand
around it: once the child says on a pipe that the call is under way (a line written just before
it), early in the call and at two thirds of its duration measured just before in the same child.
Each attempt is judged by what it saw, never by what the reference predicted: a call that ended
before the signal came tells nothing and is tried again earlier; one that heard it late, or ran
to its end with it pending, is tried once more, as a loaded machine's pause comes once and a
loop that never checks every time."""
import ctypes
import io
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import support

HERE = os.path.dirname(os.path.abspath(__file__))

# How soon after the signal an interrupted call must have ended. Checks come about every
# millisecond of work; this leaves room for a machine loaded by the suite's other groups, and
# every input is made to take several times as long (SEVERAL), so a loop that never checks ends
# far later than this.
PROMPTLY = 0.2
SEVERAL = 3
# An input whose call takes less than SEVERAL * PROMPTLY on this machine is made larger (its
# side by at most GROWTH in all, and to LARGEST at most, a plane of about a GB), so that a fast
# machine tests what a slow one does.
GROWTH = 2.0
LARGEST = 3000
# The moments of a call at which the signal is sent, as shares of its reference time: early
# enough that a call that never checks would run on for a quarter more than PROMPTLY after it
# (a quarter of the call at the latest, a twentieth at the earliest), and at two thirds.
LATEST_EARLY, EARLIEST = 1.0 / 4, 1.0 / 20


def fractions(seconds):
    return (min(LATEST_EARLY, max(EARLIEST, 1 - 1.25 * PROMPTLY / seconds)), 2.0 / 3)


# The shortest call a row may hold at its largest input, so that the early signal can tell a
# call that checks from one that never does.
SHORTEST = 1.25 * PROMPTLY / (1 - EARLIEST)
# The attempts of a row at the most (shares_to_try): for each moment, three times earlier and once again.
ATTEMPTS = 2 * 5

# How long the parent waits for any one line of a child: far more than a row takes.
LINE_TIMEOUT = 120

PNG_CHILD_HELPERS = r'''
import struct, zlib

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

def png_bytes(width, height, colour_type, depth, interlaced, row_bytes, palette=None):
    """A PNG of the header's layout whose every row (of each Adam7 pass where interlaced) is
    row_bytes(index, its length) under the filters 1 to 4 in turn."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    def length(pixels):
        return (pixels * channels * depth + 7) // 8
    passes = [(width, height)]
    if interlaced:
        passes = []
        for left, top, across, down in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
            columns, rows = max(0, (width - left + across - 1) // across), max(0, (height - top + down - 1) // down)
            if columns and rows:
                passes.append((columns, rows))
    squeeze = zlib.compressobj(1)
    deflated, index = [], 0
    for columns, rows in passes:
        size = length(columns)
        for row in range(rows):
            deflated.append(squeeze.compress(bytes([1 + index % 4]) + row_bytes(index, size)))
            index += 1
    deflated.append(squeeze.flush())
    data = b"".join(deflated)
    chunks = [png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0))]
    if palette is not None:
        chunks.append(png_chunk(b"PLTE", palette))
    for at in range(0, len(data), 1 << 24):
        chunks.append(png_chunk(b"IDAT", data[at:at + (1 << 24)]))
    chunks.append(png_chunk(b"IEND", b""))
    return b"\x89PNG\r\n\x1a\n" + b"".join(chunks)
'''


TIMED_CHILD = r'''
import json, os, signal, sys, time
signal.signal(signal.SIGINT, signal.default_int_handler)  # as IMPORT_CHILD says
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import zorvik.orbyte as o
from scene_files import save_as
e, u = o.entities, o.utilities
kind, rows, folder = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3]
needed, growth, most, attempts = float(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
OLD = b"the old content, which an interrupted save leaves\n"

def tell(**what):
    sys.stdout.write(json.dumps(what) + "\n")
    sys.stdout.flush()

_meshes = {}
def plane_mesh(side):
    # one mesh of each size at a time: the large ones take hundreds of MB
    if side not in _meshes:
        _meshes.clear()
        _meshes[side] = e.Plane("plane", float(side), float(side), side, side).to_mesh()
    return _meshes[side]

def scene_of(mesh):
    scene = o.Scene()
    scene.root_node.create_child_node("plane", mesh)
    return scene


def listing():
    return sorted(n for n in os.listdir(folder) if not n.startswith("source."))

def writer(format, side):
    """(the call, what it leaves): a save over an old file."""
    scene = scene_of(plane_mesh(side))
    target = os.path.join(folder, "target")
    with open(target, "wb") as out:
        out.write(OLD)
    def call():
        save_as(scene, target, format)
    def left():
        with open(target, "rb") as kept:
            return [listing(), kept.read() == OLD]
    return call, left

_noise = {}
def noise(index, size):
    # rows of little entropy, each another part of one run of noise
    if size not in _noise:
        import random
        _noise.clear()
        _noise[size] = bytes(b & 15 for b in random.Random(size).getrandbits(16 * size).to_bytes(2 * size, "little"))
    at = (index * 29) % size
    return _noise[size][at:at + size]

def picture(side):
    """(the call, what it leaves): an RGBA PNG of side x side pixels opened as a picture."""
    name = os.path.join(folder, "source.png.%d" % side)
    if not os.path.exists(name):
        for older in os.listdir(folder):
            if older.startswith("source.png."):
                os.remove(os.path.join(folder, older))
        with open(name, "wb") as out:
            out.write(png_bytes(side, side, 6, 8, False, noise))
    return lambda: o.render.TextureData.from_file(name), lambda: listing()

def reader(format, side):
    """(the call, what it leaves): an open into a scene of one node."""
    if format == "png":
        return picture(side)
    name = os.path.join(folder, "source.%s.%d" % (format, side))
    if not os.path.exists(name):
        for older in os.listdir(folder):  # a smaller one this row grew out of
            if older.startswith("source.%s." % format):
                os.remove(os.path.join(folder, older))
        save_as(scene_of(plane_mesh(side)), name, format)
        _meshes.clear()
    scene = o.Scene()
    scene.root_node.create_child_node("old")
    return lambda: scene.open(name), lambda: [n.name for n in scene.root_node.child_nodes]

def entities(scene):
    found = []
    for node in [scene.root_node] + list(scene.root_node.child_nodes):
        for entity in node.entities:
            mesh = e.Mesh._cast_to(entity).value
            found.append([node.name, mesh.polygon_count, len(mesh.control_points), len(mesh.vertex_elements)])
    return found

def points(mesh):
    # a move stopped halfway would have moved the first points and not the last
    count = len(mesh.control_points)
    return [[p.x, p.y, p.z, p.w] for p in (mesh.control_points[i] for i in (0, count // 2, count - 1))]

def mesh_operation(operation, side):
    """(the call, what it leaves) of a mesh operation on a fresh scene of the plane."""
    P = e.PolygonModifier
    mesh = plane_mesh(side)
    if operation == "build_tangent_binormal":
        mesh.vertex_elements.clear()
    scene = scene_of(mesh)
    node = scene.root_node.get_child("plane")
    calls = {
        "merge_mesh": lambda: P.merge_mesh(scene),
        "generate_uv": lambda: P.generate_uv(mesh),
        "generate_normal": lambda: P.generate_normal(mesh),
        "split_mesh": lambda: P.split_mesh(node, e.SplitMeshPolicy.COMPACT_DATA, True, True),
        "triangulate": lambda: P.triangulate(scene),
        "build_tangent_binormal": lambda: P.build_tangent_binormal(mesh),
    }
    return calls[operation], lambda: [entities(scene), points(mesh)]

exec(os.environ["ORBYTE_PNG_HELPERS"])
MAKE = {"writers": writer, "readers": reader, "mesh": mesh_operation}[kind]

def noted(number, frame):
    pass

for row in rows:
    what, side = row
    # the code the call runs compiled first, on a small input, so that the reference is the
    # call as the attempts run it
    MAKE(what, 20)[0]()
    largest = max(side, min(most, int(side * growth)))
    while True:
        # the quicker of two runs: the runtime compiles a call's busiest code again, faster, a
        # moment after its first runs, so that a first run can take three times what the next do
        seconds = None
        for run in range(2):
            call, left = MAKE(what, side)
            started = time.monotonic()
            call()
            took = time.monotonic() - started
            seconds = took if seconds is None else min(seconds, took)
        if seconds >= needed or side >= largest:
            break
        # the work grows with the side's square; a little more than enough, once or twice
        side = min(largest, int(side * min(growth, 1.1 * (needed / max(seconds, 1e-3)) ** 0.5)) + 1)
    tell(step="reference", seconds=seconds, side=side)
    for attempt in range(attempts + 1):  # as many as the parent asks for, and its "next"
        if attempt and sys.stdin.readline().strip() == "next":
            break
        call, left = MAKE(what, side)
        before = left()
        outcome, ended = "finished", None
        tell(step="go", at=time.monotonic())
        try:
            call()
            ended = time.monotonic()
            # a signal still to come is only noted (the runtime's threads may take it, so no mask would do)
            signal.signal(signal.SIGINT, noted)
        except KeyboardInterrupt:
            ended = time.monotonic()
            outcome = "KeyboardInterrupt"
        except BaseException as failed:
            ended = time.monotonic()
            outcome = "%s: %s" % (type(failed).__name__, failed)
        signal.signal(signal.SIGINT, noted)
        sys.stdin.readline()  # the parent has sent the signal
        signal.signal(signal.SIGINT, signal.default_int_handler)
        tell(step="result", outcome=outcome, ended=ended, kept=left() == before, before=before, after=left())
tell(step="done")
'''


class LineReader(object):
    """The lines of a child's output, each waited for at most LINE_TIMEOUT seconds."""

    def __init__(self, testcase, child, what):
        self.testcase, self.child, self.what = testcase, child, what
        self.pending = b""

    def next(self):
        deadline = time.monotonic() + LINE_TIMEOUT
        for _ in range(100000):  # reads until a line is whole; each read waits up to the deadline
            if b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                return json.loads(line.decode("utf-8"))
            left = deadline - time.monotonic()
            ready = select.select([self.child.stdout], [], [], max(left, 0))[0] if left > 0 else []
            chunk = os.read(self.child.stdout.fileno(), 65536) if ready else b""
            if not chunk:
                break
            self.pending += chunk
        self.child.kill()
        _, error = self.child.communicate()
        self.testcase.fail("%s wrote no whole line within %d s (exit %s):\n%s%s"
                           % (self.what, LINE_TIMEOUT, self.child.returncode, self.pending.decode("utf-8", "replace"),
                              error.decode("utf-8", "replace")))


# What one attempt told: the call heard the signal soon and left what it changes as it was
# (HEARD); it heard it, but late (LATE); it finished with the signal pending and went on for
# PROMPTLY or longer after it (UNHEARD); it ended before the signal came, or took it in its last
# moments, so that a call that never checks would have looked the same (NOTHING); or some other
# ending (WRONG). A late or unheard attempt is tried once more at the same moment: a pause of a
# loaded machine (or of the collector) comes once, a loop that never checks every time. An
# attempt that told nothing is tried again earlier in the call, a few times at most.
HEARD, LATE, UNHEARD, NOTHING, WRONG = "heard", "late", "unheard", "nothing", "wrong"


def verdict(outcome, kept, after):
    if outcome == "finished":
        return NOTHING  # no signal came while the call ran
    if outcome != "KeyboardInterrupt":
        return WRONG
    if not kept:
        # the call ran to its end with the signal pending, and the interpreter raised it after
        return UNHEARD if after >= PROMPTLY else NOTHING
    return HEARD if after < PROMPTLY else LATE


def shares_to_try(seconds, attempts):
    """(the fraction, the share of the call's reference time at which to send the signal), one
    attempt after another: each of the call's fractions, again once where it was late or unheard, earlier
    where the attempt told nothing (the attempts run faster than the reference, say), until
    each fraction was heard or could not be: ATTEMPTS at the most."""
    for fraction in fractions(seconds):
        share, earlier, again = fraction, 0, 0
        while True:
            yield fraction, share
            told = attempts[-1][1]
            if told in (HEARD, WRONG):
                break
            if told == NOTHING:
                if earlier == 3:
                    break
                share, earlier = share / 2, earlier + 1
            else:
                if again == 1:
                    break
                again += 1


@unittest.skipUnless(os.environ.get("ORBYTE_TIMED_INTERRUPTS") == "1",
                     "the rows sent Ctrl-C by the clock hold meshes of hundreds of MB for about a minute: "
                     "set ORBYTE_TIMED_INTERRUPTS=1 (CTest runs them once, under the newest interpreter)")
class InterruptedByTime(unittest.TestCase):
    def run_rows(self, kind, rows):
        """{row label: (the call's reference seconds, [each attempt's (the fraction it tries,
        its verdict, the outcome, the share of the reference at which the signal was sent, seconds
        from the signal to the call's end, the child's result)])}, the rows of one kind run in
        one child."""
        # in memory where the system has it: a disk may take a while over a file this large,
        # in the system's write-back that no check runs in
        folder = tempfile.mkdtemp(dir="/dev/shm" if os.access("/dev/shm", os.W_OK) else None)
        self.addCleanup(shutil.rmtree, folder, True)
        child = subprocess.Popen([sys.executable, "-c", TIMED_CHILD, kind, json.dumps(rows), folder,
                                  repr(1.1 * SEVERAL * PROMPTLY), repr(GROWTH), str(LARGEST), str(ATTEMPTS)],
                                 env=dict(os.environ, ORBYTE_TEST_HERE=HERE, ORBYTE_PNG_HELPERS=PNG_CHILD_HELPERS),
                                 stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: child.poll() is not None or child.kill())
        lines = LineReader(self, child, "the child of the %s rows" % kind)
        def say(line):
            child.stdin.write(line)
            child.stdin.flush()

        found = {}
        for what, side in rows:
            reference = lines.next()
            self.assertEqual(reference["step"], "reference", reference)
            seconds = reference["seconds"]
            attempts = []
            found["%s of %d" % (what, reference["side"])] = (seconds, attempts)
            for attempt, (fraction, share) in enumerate(shares_to_try(seconds, attempts)):
                if attempt:
                    say(b"again\n")
                go = lines.next()
                self.assertEqual(go["step"], "go", go)
                wait = go["at"] + share * seconds - time.monotonic()
                if wait > 0:
                    time.sleep(wait)  # the signal is sent by time: that is what this test is about
                sent = time.monotonic()
                os.kill(child.pid, signal.SIGINT)
                say(b"sent\n")
                result = lines.next()
                self.assertEqual(result["step"], "result", result)
                after = result["ended"] - sent
                attempts.append((fraction, verdict(result["outcome"], result["kept"], after), result["outcome"], share, after, result))
            say(b"next\n")
        self.assertEqual(lines.next()["step"], "done")
        support.ended_within(self, child, "the child of the %s rows" % kind, LINE_TIMEOUT)
        return found

    def assertHeardPromptly(self, found):
        for label, (seconds, attempts) in sorted(found.items()):
            with self.subTest(label):
                described = [(f, v, o, round(share, 3), round(after, 3)) for f, v, o, share, after, _ in attempts]
                for fraction in fractions(seconds):
                    told = [a for a in attempts if a[0] == fraction]
                    self.assertEqual(told[-1][1], HEARD, "%s (a %.2f s call), the signal sent by %.2f of it: %r"
                                     % (label, seconds, fraction, described))
                # a call that went on without hearing the signal must have been able to go on
                # for longer than PROMPTLY after it, to be told from one that heard it
                self.assertGreaterEqual(seconds, SHORTEST,
                                        "%s takes %.2f s, too short to tell a call that checks from one that does not" % (label, seconds))

    def test_a_save_hears_a_signal_sent_from_outside_at_once_and_leaves_the_old_file(self):
        # (the format, the plane's side): each save takes about a second here
        self.assertHeardPromptly(self.run_rows("writers", [
            ("obj", 800), ("ply", 1000), ("ply-binary", 2400), ("stl", 450), ("document", 600), ("pdf", 600)]))

    def test_an_open_hears_a_signal_sent_from_outside_at_once_and_leaves_the_scene(self):
        self.assertHeardPromptly(self.run_rows("readers", [
            ("obj", 700), ("ply", 900), ("ply-binary", 1400), ("stl", 450), ("document", 600), ("pdf", 650),
            # a picture of the most bytes an image may have: 8192 x 8192 RGBA
            ("png", 8192)]))

    def test_a_mesh_operation_hears_a_signal_sent_from_outside_at_once_and_leaves_the_mesh(self):
        self.assertHeardPromptly(self.run_rows("mesh", [
            ("merge_mesh", 1000), ("generate_uv", 1800), ("generate_normal", 2500), ("split_mesh", 1300),
            ("triangulate", 1000), ("build_tangent_binormal", 600)]))


class MeshLoopsCounted(unittest.TestCase):
    def test_every_long_mesh_operation_asks_for_signals_once_a_quantum_of_its_work(self):
        # the checks that asked the interpreter during each call, counted by the probe: at
        # least one every 8192 points or corners the call must go through (what no clock
        # blurs), also for the operations too quick to interrupt by time
        import zorvik.orbyte as o
        e, u = o.entities, o.utilities
        asked = support.Probe().function("SignalChecks", ctypes.c_longlong)
        side = 300
        mesh = e.Plane("plane", 1.0, 1.0, side, side).to_mesh()
        points, polygons = len(mesh.control_points), mesh.polygon_count
        corners = 4 * polygons

        def scene():
            made = o.Scene()
            made.root_node.create_child_node("plane", mesh)
            return made

        P = e.PolygonModifier
        moved = u.Matrix4.translate(1.0, 2.0, 3.0)
        # (label, the call, the units it goes through at the least: points and corners)
        cases = [
            ("merge_mesh", lambda: P.merge_mesh(scene()), points + corners),
            ("generate_uv", lambda: P.generate_uv(mesh), corners),
            ("generate_normal", lambda: P.generate_normal(mesh), corners + points),
            ("split_mesh", lambda: P.split_mesh(mesh, e.SplitMeshPolicy.COMPACT_DATA), corners),
            ("split_mesh of a node", lambda: P.split_mesh(scene().root_node.get_child("plane"), e.SplitMeshPolicy.CLONE_DATA,
                                                          True, True), points + corners),
            ("scale", lambda: P.scale(scene(), u.Vector3(2.0, 2.0, 2.0)), points),
            ("apply_transform", lambda: P.apply_transform(scene().root_node.get_child("plane"), moved), points),
            ("triangulate a scene", lambda: P.triangulate(scene()), polygons),  # a polygon is the cut's unit
            ("build_tangent_binormal", lambda: P.build_tangent_binormal(mesh), 2 * corners),
            ("optimize", lambda: mesh.optimize(False), points + corners),
            ("optimize within a tolerance", lambda: mesh.optimize(False, 0.001, 0.0, 0.0), 2 * points + corners),
        ]
        for label, call, work in cases:
            with self.subTest(label):
                before = asked()
                call()
                self.assertGreaterEqual(asked() - before, work // 8192, "%s of %d points" % (label, points))


class ImageLoopsCounted(unittest.TestCase):
    def test_a_png_open_asks_for_signals_once_a_quantum_of_its_rows(self):
        # the checks a PNG open made, counted by the probe: at least one every 8192 units of
        # 16 bytes of the image's rows, whichever way it is decoded
        import zorvik.orbyte as o
        asked = support.Probe().function("SignalChecks", ctypes.c_longlong)
        scope = {}
        exec(PNG_CHILD_HELPERS, scope)
        png_bytes = scope["png_bytes"]

        ramp = bytes(range(256)) * 20

        def rows(index, size):
            return ramp[index % 251:index % 251 + size]

        side = 1024
        palette = bytes(range(256)) * 3
        # (label, the PNG, the bytes of its rows)
        cases = [
            ("RGBA of 8 bits", png_bytes(side, side, 6, 8, False, rows), side * side * 4),
            ("grey of 16 bits", png_bytes(side, side, 0, 16, False, rows), side * side * 2),
            ("a palette", png_bytes(side, side, 3, 8, False, rows, palette), side * side),
            ("interlaced RGB", png_bytes(side, side, 2, 8, True, rows), side * side * 3),
        ]
        for label, data, size in cases:
            with self.subTest(label):
                picture = o.render.TextureData.from_stream(io.BytesIO(data))
                self.assertEqual((picture.width, picture.height), (side, side))
                before = asked()
                o.render.TextureData.from_stream(io.BytesIO(data))
                self.assertGreaterEqual(asked() - before, size // 16 // 8192, label)


MATCHING_CHILD = r'''
import collections, io, json, signal, sys
import zorvik.orbyte as o
class Stop(Exception):
    pass
RAISED = {"KeyboardInterrupt": KeyboardInterrupt, "SystemExit": SystemExit}
scene = o.Scene()
scene.root_node.create_child_node("box", o.entities.Box())
saved = io.BytesIO()
scene.save(saved, o.FileFormat.PLY)
data = saved.getvalue()
CALLS = {"save": lambda: scene.save(io.BytesIO(), o.FileFormat.PLY), "open": lambda: o.Scene().open(io.BytesIO(data))}
found = {}
for raised, call in ROWS:
    def handler(number, frame, raised=RAISED[raised]):
        raise raised()
    signal.signal(signal.SIGALRM, handler)
    seen = collections.Counter()
    for i in range(COUNT):
        try:
            try:
                # within the first half millisecond: the matching, the call's start, its end
                signal.setitimer(signal.ITIMER_REAL, 0.00005 + (i % 40) * 0.00001)
                CALLS[call]()
                seen["done"] += 1
            except RAISED[raised]:
                seen[raised] += 1
            except BaseException as other:
                seen["%s: %s" % (type(other).__name__, other)] += 1
            signal.setitimer(signal.ITIMER_REAL, 0)
        except RAISED[raised]:
            seen["after the call"] += 1
    found["%s in %s" % (raised, call)] = dict(seen)
print(json.dumps(found))
'''


class MatchingUnderSignals(unittest.TestCase):
    def test_a_signal_at_a_random_moment_of_a_call_ends_it_with_the_handlers_exception(self):
        # (what the SIGALRM handler raises, the call), each 3,000 times with the timer at 50 to
        # 440 microseconds, in one child
        rows = [["KeyboardInterrupt", "save"], ["SystemExit", "save"], ["KeyboardInterrupt", "open"], ["SystemExit", "open"]]
        found = support.run_child_json(self, "ROWS = %r\nCOUNT = 3000\n" % (rows,) + MATCHING_CHILD, timeout=300)
        for label, seen in sorted(found.items()):
            with self.subTest(label):
                raised = label.split()[0]
                self.assertEqual(set(seen) - {"done", raised, "after the call"}, set(), seen)
                self.assertGreater(seen.get(raised, 0), 0, seen)
                self.assertGreater(seen.get("done", 0), 0, seen)

    def test_what_stops_a_stream_arguments_check_ends_the_call_as_itself(self):
        # the stream argument's check asks its class (io's classes test it through __class__),
        # which raises, or runs a signal handler that raises: only a failure of an ordinary
        # Exception of the check's own is a refusal, listed with the other overloads'
        import zorvik.orbyte as o

        class Stop(Exception):
            pass

        def stops(number, frame):
            raise Stop("a signal's handler")

        def signalled():
            signal.pthread_kill(threading.main_thread().ident, signal.SIGUSR1)
            for _ in range(1000):  # the handler runs between these steps
                pass
            return io.BytesIO

        def raising(error):
            def fail():
                raise error
            return fail

        # (label, what __class__ does, the exception the call ends with, its text or None)
        cases = [
            ("KeyboardInterrupt", raising(KeyboardInterrupt()), KeyboardInterrupt, ""),
            ("SystemExit", raising(SystemExit(3)), SystemExit, "3"),
            ("GeneratorExit", raising(GeneratorExit()), GeneratorExit, ""),
            ("MemoryError", raising(MemoryError("the check ran out")), MemoryError, "the check ran out"),
            ("a signal handler's Exception", signalled, Stop, "a signal's handler"),
            ("an ordinary LookupError: a refusal", raising(LookupError("no class")), TypeError, None),
        ]
        scene = o.Scene()
        before = signal.signal(signal.SIGUSR1, stops)
        self.addCleanup(signal.signal, signal.SIGUSR1, before)
        for label, check, expected, text in cases:
            class Hostile(object):
                @property
                def __class__(self):
                    return check()

            for call_label, call in [("save", lambda: scene.save(Hostile(), o.FileFormat.PLY)),
                                     ("open", lambda: o.Scene().open(Hostile()))]:
                with self.subTest(label, call=call_label):
                    with self.assertRaises(BaseException) as caught:
                        call()
                    self.assertIs(type(caught.exception), expected, repr(caught.exception))
                    if text is not None:
                        self.assertEqual(str(caught.exception), text)
                    else:
                        self.assertIsInstance(caught.exception.args[0], list, caught.exception)


IMPORT_CHILD = r'''
import json, signal, sys, time
# Ctrl-C as an interactive program hears it, whatever this process was started with: a shell
# starts a background job (CI's sanitized pass among them) with SIGINT ignored, and the
# interpreter then installs no handler of its own
signal.signal(signal.SIGINT, signal.default_int_handler)
def noted(number, frame):
    pass
def made():
    # each module of the package in sys.modules, with the names it holds: a module the
    # import left half made holds fewer than one it made whole
    return sorted([name, len(vars(module))] for name, module in sys.modules.items()
                  if name == "zorvik.orbyte" or name.startswith("zorvik.orbyte."))
outcome = "imported"
try:
    # said within the try: the signal may come as soon as the line is out
    sys.stdout.write(json.dumps({"at": time.monotonic()}) + "\n")
    sys.stdout.flush()
    import zorvik.orbyte
    ended = time.monotonic()
    # a signal still to come is only noted (the runtime's threads may take it, so no mask would do)
    signal.signal(signal.SIGINT, noted)
except KeyboardInterrupt as stopped:
    ended = time.monotonic()
    outcome = "KeyboardInterrupt"
except BaseException as failed:
    ended = time.monotonic()
    outcome = "%s: %s (cause %r)" % (type(failed).__name__, failed, failed.__cause__)
signal.signal(signal.SIGINT, noted)
sys.stdin.readline()  # the parent has sent the signal, or sends none
left = made()
import zorvik.orbyte
o = zorvik.orbyte  # bound to its package too, whenever the signal came
scene = o.Scene()
scene.root_node.create_child_node("again", o.entities.Box())
print(json.dumps({"outcome": outcome, "ended": ended, "left": left, "whole": made(),
                  "again": [n.name for n in scene.root_node.child_nodes]}))
'''

# The window a Ctrl-C can fall into, held open: the import system has entered the made module in
# sys.modules and not yet bound it to its package, and a later import finds it there.
BOUND_CHILD = r'''
import importlib.util, json, sys
import zorvik
spec = importlib.util.find_spec("zorvik.orbyte")
module = importlib.util.module_from_spec(spec)
bound = getattr(zorvik, "orbyte", None) is module
sys.modules["zorvik.orbyte"] = module
import zorvik.orbyte
o = zorvik.orbyte
scene = o.Scene()
scene.root_node.create_child_node("again", o.entities.Box())
print(json.dumps({"bound": bound, "again": [n.name for n in scene.root_node.child_nodes]}))
'''


# The same window of a companion module the import brings in first: in sys.modules, not bound.
UNBOUND_COMPANION_CHILD = r'''
import json, sys
import zorvik, zorvik.tethra
del zorvik.tethra
import zorvik.orbyte
o = zorvik.orbyte
scene = o.Scene()
scene.root_node.create_child_node("again", o.entities.Box())
print(json.dumps({"again": [n.name for n in scene.root_node.child_nodes]}))
'''


class ImportUnderSignals(unittest.TestCase):
    def test_the_module_is_bound_to_its_package_as_it_is_made(self):
        self.assertEqual(support.run_child_json(self, BOUND_CHILD, timeout=120), {"bound": True, "again": ["again"]})

    def test_a_companion_module_an_interrupted_import_left_unbound_does_not_stop_the_next(self):
        self.assertEqual(support.run_child_json(self, UNBOUND_COMPANION_CHILD, timeout=120), {"again": ["again"]})

    def import_once(self, delay):
        """(the child's result, the seconds from the import's start to the signal, or None where
        none was sent) of one import child, sent SIGINT `delay` seconds after it says it imports."""
        child = subprocess.Popen([sys.executable, "-c", IMPORT_CHILD], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        self.addCleanup(lambda: child.poll() is not None or child.kill())
        lines = LineReader(self, child, "the import child")
        at = lines.next()["at"]
        sent = None
        if delay is not None:
            wait = at + delay - time.monotonic()
            if wait > 0:
                time.sleep(wait)  # the signal is sent by time, into the import
            os.kill(child.pid, signal.SIGINT)
            sent = time.monotonic() - at
        child.stdin.write(b"sent\n")
        child.stdin.flush()
        result = lines.next()
        support.ended_within(self, child, "the import child", LINE_TIMEOUT)
        result["took"] = result["ended"] - at
        return result, sent

    def test_an_import_that_sigint_stops_raises_keyboard_interrupt_and_can_be_made_again(self):
        # One child at a time, each sent SIGINT at a share of the import's time as the last
        # child that finished it took, measured on this machine now: a loaded machine slows the
        # import and the parent's wake alike, and a signal that came after the import ended
        # tells nothing, so the children go on (a bounded number) until enough of them were
        # stopped inside it.
        whole, took = self.import_once(None)
        self.assertEqual(whole["outcome"], "imported", whole)
        self.assertEqual(whole["again"], ["again"], whole)
        seconds = whole["took"]
        shares = [0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95, 1.2]
        interrupted, results = 0, []
        for attempt in range(48):
            share = shares[attempt % len(shares)]
            result, sent = self.import_once(share * seconds)
            results.append((round(sent, 4), result))
            with self.subTest(sent=sent):
                self.assertIn(result["outcome"], ("KeyboardInterrupt", "imported"), result)
                self.assertEqual(result["whole"], whole["whole"], result)
                self.assertEqual(result["again"], ["again"], result)
                if result["outcome"] == "KeyboardInterrupt":
                    # nothing, or the whole module when the signal came once it was made (while
                    # the import system was binding it)
                    self.assertIn(result["left"], ([], whole["whole"]), result)
                    interrupted += 1
                else:
                    seconds = result["took"]  # the import as this machine makes it now
            if interrupted >= 6 and attempt >= len(shares):
                break
        self.assertGreaterEqual(interrupted, 6, "too few signals came during an import: %r" % (results,))


if __name__ == "__main__":
    unittest.main()
