"""An OBJ read through a window over its bytes: seeded files of every line ending, with
continuations, comments, long lines and faults on late lines, open the same (the same scene,
the same refusal) through windows of a few bytes as through the whole file, by path, through a
stream that seeks and through one that does not; a source rewritten while it is read opens as
one version or is refused as changed."""
import ctypes
import io
import os
import random
import re
import tempfile
import unittest

import support
from scene_files import joined, saved
from stream_support import Rewritten

orbyte = None
CHANGED = "OBJ: the OBJ changed while it was read"
WINDOWS = (1, 2, 3, 5, 8, 13)
ROUTES = ("path", "seekable", "unseekable")


def setUpModule():
    global orbyte, document
    orbyte = joined()
    document = orbyte.FileFormat.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None)


class Unseekable(io.BytesIO):
    def seekable(self):
        return False


class EndlessObj(io.RawIOBase):
    """An OBJ of vertices without end, that seeks and tells `end` as its end."""
    LINE = b"v 1.5 -2.25 3\n"

    def __init__(self, end):
        super(EndlessObj, self).__init__()
        self.end, self.position, self.given = end, 0, 0

    def readable(self):
        return True

    def seekable(self):
        return True

    def seek(self, offset, whence=0):
        self.position = offset if whence == 0 else self.position + offset if whence == 1 else self.end + offset
        return self.position

    def tell(self):
        return self.position

    def readinto(self, b):
        if self.given > 64 << 20:
            raise OSError("read on past any limit")
        at = self.position % len(self.LINE)
        piece = (self.LINE * (len(b) // len(self.LINE) + 2))[at:at + len(b)]
        b[:len(piece)] = piece
        self.position += len(piece)
        self.given += len(piece)
        return len(piece)


def number(rng):
    # far from the origin, of many digits, so that a number cut by a refill reads as another
    return repr(rng.uniform(-1e3, 1e3) + rng.choice((0.0, 5e4, -3e7)))


def seeded_obj(rng, ending):
    """The lines of an OBJ as exporters and hands write them: objects of v (some coloured), vt
    and vn lines, faces of each corner form, point and line statements, continued statements,
    comments of their own and after statements, blank and long lines."""
    lines = ["# orbyte stand-in OBJ" if rng.random() < 0.2 else "# seeded"]
    # comments of every length in turn, so that a line ends on every place of a window that grows
    # to them, its line break the window's last byte
    lines += ["#" + "-" * k for k in range(rng.randrange(3), 70)]
    vertices = 0
    coloured = rng.random() < 0.3
    for o in range(rng.randint(1, 3)):
        lines.append(rng.choice(("o", "g")) + " part %d" % o)
        if rng.random() < 0.5:
            lines.append("usemtl m%d" % rng.randrange(2))
        n = rng.randint(3, 7)
        for i in range(n):
            v = "v " + " ".join(number(rng) for _ in range(3))
            if coloured:
                v += " %d %d %d" % (rng.randrange(256), rng.randrange(256), rng.randrange(256))
            lines.append(v)
        lines += ["vt %.6f %.6f" % (rng.random(), rng.random()) for _ in range(n)]
        lines += ["vn %.6f %.6f %.6f" % (rng.random(), rng.random(), 1.0) for _ in range(n)]
        base = vertices
        vertices += n
        for _ in range(rng.randint(1, 4)):
            corners = rng.sample(range(base + 1, vertices + 1), rng.randint(3, n))
            form = rng.choice(("%d", "%d/%d", "%d//%d", "%d/%d/%d", "%d//"))
            fields = [form % ((c,) * form.count("%d")) for c in corners]
            if rng.random() < 0.3:
                # continued after a field, the backslash before a comment or at the line's end
                cut = rng.randint(1, len(fields) - 1)
                lines.append("f " + " ".join(fields[:cut]) + rng.choice((" \\", "\\", " \\ # goes on")))
                lines.append("  " + " ".join(fields[cut:]))
            else:
                lines.append("f " + " ".join(fields) + rng.choice(("", "", " # a face")))
        lines.append("p %d %d" % (base + 1, vertices))
        lines.append("l %d %d %d" % (base + 1, base + 2, base + 3))
        lines.append(rng.choice(("", "   ", "# " + "long comment " * rng.randint(5, 40))))
    # a long statement: the last object's points, named many times over
    lines.append("p " + " ".join("%d" % (vertices - k % 3) for k in range(rng.randint(20, 120))) + " " * rng.randint(0, 90))
    text = ending.join(lines) + rng.choice((ending, ""))
    return ("\ufeff" if rng.random() < 0.2 else "") + text


# faults a late line may hold: each refused by its line, some by reading a line again
FAULTS = [
    ("malformed face", lambda v: "f 1 x 3"),
    ("missing vertex", lambda v: "f 1 2 %d" % (v + 5)),
    ("missing number", lambda v: "v 1 2"),
    # a texture coordinate that is not finite, refused where a face names it, by its own line
    ("not finite texture coordinate", lambda v: "vt nan 0\nf 1/-1 2/-1 3/-1"),
    ("not finite vertex", lambda v: "v 1 inf 3"),
]


class ObjWindows(support.HandleAccounting):

    def setUp(self):
        super(ObjWindows, self).setUp()
        probe = support.Probe()
        self.window = probe.function("SetObjWindow", ctypes.c_int, ctypes.c_int)
        self.addCleanup(probe.function("ResetFileLayer", None))
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.path = os.path.join(folder.name, "seeded.obj")

    def outcome(self, data, route):
        """The scene the bytes open as, saved again as a document, or the refusal's text."""
        scene = orbyte.Scene()
        if route == "path":
            with open(self.path, "wb") as file:
                file.write(data)
            source = self.path
        elif route is None:
            source = data
        else:
            source = (io.BytesIO if route == "seekable" else Unseekable)(data)
        try:
            scene.open(source)
        except RuntimeError as e:
            return str(e)
        return saved(scene, document)

    def test_a_window_of_any_size_reads_what_the_whole_file_holds(self):
        rng = random.Random(7513)
        refused = 0
        for ending in ("\n", "\r\n", "\r"):
            for case in range(8):
                text = seeded_obj(rng, ending)
                if case % 2:
                    label, fault = FAULTS[case // 2 % len(FAULTS)]
                    text = text.rstrip(ending) + ending + fault(text.count("v ")).replace("\n", ending) + ending + "f 1 2 3"
                else:
                    label = "sound"
                data = text.encode()
                # a window that holds the whole file; a refusal by path names the path
                self.window(1 << 16)
                whole = dict((route, self.outcome(data, route)) for route in ROUTES)
                self.assertEqual(whole["seekable"], whole["unseekable"])
                refused += isinstance(whole["seekable"], str)
                for size in WINDOWS:
                    self.window(size)
                    for route in ROUTES:
                        with self.subTest(label, ending=repr(ending), case=case, window=size, by=route):
                            self.assertEqual(self.outcome(data, route), whole[route])
        # the faulty files are refused, each by its line
        self.assertEqual(refused, 12)

    def test_a_source_rewritten_while_it_is_read_opens_as_one_version_or_is_refused(self):
        rng = random.Random(7514)
        first = seeded_obj(rng, "\n").encode()
        digits = [m.start() for m in re.finditer(b"[0-9]", first)]
        changed = 0
        for size in (1 << 16, 13):
            self.window(size)
            for _ in range(4):
                then = bytearray(first)
                for at in rng.sample(digits, 3):
                    then[at] = ord(rng.choice([d for d in "0123456789" if ord(d) != then[at]]))
                then = bytes(then)
                versions = [self.outcome(first, "seekable"), self.outcome(then, "seekable")]
                # at seeded reads of the heads that tell the format and of the two passes, and
                # before and after them all
                whole = Rewritten(first, first, 0)
                orbyte.Scene().open(whole)
                for switch in [0, whole.given] + rng.sample(range(1, whole.given), 8):
                    with self.subTest(window=size, switch=switch):
                        got = self.rewritten(first, then, switch)
                        refused = isinstance(got, str) and CHANGED in got
                        changed += refused
                        self.assertTrue(refused or got in versions, "opened as neither version: %r" % (got[:200],))
        # the rows that switch while the passes read meet the change
        self.assertGreater(changed, 10)

    def test_a_stream_that_seeks_and_never_ends_is_refused_at_the_limit(self):
        # its end as it tells it only chooses the window: the bytes decide where they end
        limit = 1 << 20
        probe = support.Probe()
        before = probe.function("SetStreamReadLimit", ctypes.c_longlong, ctypes.c_longlong)(limit)
        self.assertGreater(before, limit)
        refused = "the stream gives more than %d bytes, the most a stream is read to" % limit
        for told in (1000, limit, 1 << 40):
            with self.subTest(end=told):
                stream = EndlessObj(told)
                self.assertIn(refused, self.outcome(stream, None))
                self.assertLessEqual(stream.given, limit + (1 << 17))

    def rewritten(self, first, then, switch):
        scene = orbyte.Scene()
        scene.root_node.create_child_node("before")
        try:
            scene.open(Rewritten(first, then, switch))
        except RuntimeError as e:
            self.assertEqual([n.name for n in scene.root_node.child_nodes], ["before"], "a refused open changed the scene")
            return str(e)
        return saved(scene, document)


if __name__ == "__main__":
    unittest.main()
