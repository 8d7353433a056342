"""A source rewritten in place while it is read (an editor saving over the file, a copy in
progress): the open gives the scene of one version or is refused as changed ("the document
changed while it was read", or the OBJ's, PLY's or STL's own words), the scene as it was, never
a scene neither version holds nor a version's bytes refused as malformed. A scene document or a
PDF rewritten with bytes of the same length at any byte it gives; a stream of every format that
seeks rewritten at any read or seek its open makes, the bytes detection read among them: the
first version's scene, the second's where nothing was read before it, or the change. And a
stream that seeks is read no more than the reader's three passes."""
import ctypes
import io
import random
import re
import unittest

import support
from scene_files import binary_stl, joined, rich_scene, saved
from stream_support import Rewritten, SwitchedAt

orbyte = None
CHANGED = "the document changed while it was read"
# what every reader's refusal of a change says
ANY_CHANGE = re.compile(r"the (document|OBJ|PLY|STL) changed while it was read")
PDF = ("%%PDF-1.7\n%%orbyte stand-in 3D container\n1 0 obj\n<< /Type /3D /Subtype /OrbyteScene "
       "/RenderMode /Solid /Length %d >>\nstream\n")


def setUpModule():
    global orbyte, document
    orbyte = joined()
    document = orbyte.FileFormat.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None)


def in_pdf(text):
    return (PDF % len(text)).encode() + text + b"\nendstream\nendobj\n%%EOF\n"


def boxes(x, count=1):
    """A scene of `count` boxes, the first at (x, 0, 0), the others at (100 + i, 0, 0)."""
    scene = orbyte.Scene()
    for i in range(count):
        node = scene.root_node.create_child_node("box%d" % i, orbyte.entities.Box())
        node.transform.set_translation(x if i == 0 else 100.0 + i, 0.0, 0.0)
    return scene


def binary_stl_of(scene):
    """The scene's triangles as a binary STL, written here from its text STL's vertices."""
    text = saved(scene, orbyte.FileFormat.STLASCII).decode()
    corners = [tuple(float(c) for c in line.split()[1:]) for line in text.splitlines() if line.split()[:1] == ["vertex"]]
    return binary_stl(b"binary stl".ljust(80, b" "), [corners[i:i + 3] for i in range(0, len(corners), 3)])


def written(kind, x, count=1):
    scene = boxes(x, count)
    if kind == "binary STL":
        return binary_stl_of(scene)
    how = {"document": document, "PDF": orbyte.FileFormat.PDF, "OBJ": orbyte.FileFormat.WAVEFRONT_OBJ,
           "text PLY": orbyte.formats.PlySaveOptions(orbyte.FileContentType.ASCII),
           "binary PLY": orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
           "text STL": orbyte.FileFormat.STLASCII}[kind]
    return saved(scene, how)


class ChangingSources(support.HandleAccounting):

    def setUp(self):
        super(ChangingSources, self).setUp()
        probe = support.Probe()
        self.window = probe.function("SetDocumentWindow", ctypes.c_int, ctypes.c_int)
        self.addCleanup(probe.function("ResetFileLayer", None))

    def outcome(self, stream):
        """The scene the stream opens as, saved again, or the refusal's text; a refused open leaves the scene as it was."""
        scene = orbyte.Scene()
        scene.root_node.create_child_node("before")
        try:
            scene.open(stream)
        except RuntimeError as e:
            self.assertEqual([n.name for n in scene.root_node.child_nodes], ["before"], "a refused open changed the scene")
            return str(e)
        return saved(scene, document)

    def switched_outcomes(self, first, then, reads=None):
        """(call, k, outcome) of the source `first` rewritten as `then` at its k-th read or seek, for
        every k its open makes and one past them (the reads `reads` picks of them where given)."""
        counted = SwitchedAt(first, first)
        self.outcome(counted)
        for on in ("read", "seek"):
            at = range(1, counted.calls[on] + 2)
            for k in (reads(list(at)) if on == "read" and reads else at):
                yield on, k, self.outcome(SwitchedAt(first, then, k, on))

    def assertOneVersionOrChange(self, first, then, reads=None):
        """Every switch opens as the first version, as the second where it came before anything was
        read, or is refused as a change (outcome: with the scene as it was); gives how many were."""
        versions = [self.outcome(io.BytesIO(first)), self.outcome(io.BytesIO(then))]
        self.assertNotIsInstance(versions[0], str)
        changes = 0
        for on, k, got in self.switched_outcomes(first, then, reads):
            with self.subTest(on=on, k=k):
                if on == "read" and k == 1:
                    self.assertEqual(got, versions[1])
                    continue
                if isinstance(got, str):
                    self.assertRegex(got, ANY_CHANGE)
                    changes += 1
                else:
                    self.assertEqual(got, versions[0], "opened as the other version, or as neither")
        return changes

    def test_a_stream_rewritten_at_any_read_or_seek_opens_as_its_first_version_or_is_refused_as_changed(self):
        # every read or seek of a stream within the bytes detection reads (the head), grown one
        # byte, shrunk, the same length, all "m", or emptied: the bytes detection read are checked by
        # every pass, so that none is read as the other version under the format the first told
        rng = random.Random(79)
        for kind in ("document", "PDF", "OBJ", "text PLY", "binary PLY", "text STL", "binary STL"):
            one, longer, other = written(kind, 1.0), written(kind, 10.0), written(kind, 2.0)
            self.assertLess(len(longer), 4096)
            rewrites = [("grown", one, longer), ("shrunk", longer, one), ("same length", one, other),
                        ("all m", one, b"m" * len(one)), ("emptied", one, b"")]
            for label, first, then in rewrites:
                with self.subTest(kind, rewrite=label):
                    self.assertGreater(self.assertOneVersionOrChange(first, then), 0, "no switch met the change")
        # and past the head, through whole and split windows, where the readers' passes meet the
        # change: the document's and the PDF's closing line looked at again, an OBJ read twice
        for kind in ("document", "PDF", "OBJ"):
            one, longer, other = written(kind, 1.0, 40), written(kind, 10.0, 40), written(kind, 2.0, 40)
            self.assertGreater(len(one), 2 * 4096)
            for size in (1 << 16, 61):
                self.window(size)
                for label, first, then in (("grown", one, longer), ("shrunk", longer, one), ("same length", one, other)):
                    with self.subTest(kind, rewrite=label, window=size):
                        # a split window reads hundreds of times: seeded reads of them, and every seek
                        self.assertGreater(self.assertOneVersionOrChange(
                            first, then, None if size > 61 else lambda at: at[:3] + rng.sample(at, 12) + at[-3:]), 0)

    def test_a_document_rewritten_one_byte_longer_at_its_closing_line_is_refused_as_changed(self):
        # the fourth seek, where the check once looked at the closing line again after reading past
        # it, and refused the other version's bytes there as a malformed count (the PDF's eighth
        # likewise: it is among every seek of the table above)
        for count in (1, 40):
            first, then = written("document", 1.0, count), written("document", 10.0, count)
            self.assertEqual(len(then), len(first) + 1)
            with self.subTest(count=count):
                got = self.outcome(SwitchedAt(first, then, 4, "seek"))
                self.assertIsInstance(got, str)
                self.assertIn(CHANGED, got)

    def test_a_source_rewritten_at_any_read_opens_as_one_version_or_is_refused(self):
        scene = rich_scene(orbyte)
        for i in range(30):
            scene.root_node.create_child_node("alpha%02d" % i, orbyte.entities.Box(1.5 + i, 2.25, 3.125))
        text = saved(scene, document)
        del scene
        rng = random.Random(73)
        digits = [m.start() for m in re.finditer(b"[0-9]", text)]

        def other_digits(text):
            changed = bytearray(text)
            for at in rng.sample(digits, 3):
                changed[at] = ord(rng.choice([d for d in "0123456789" if ord(d) != changed[at]]))
            return bytes(changed)

        def other_name(text):
            at = text.index(b"alpha%02d" % rng.randrange(30))
            return text[:at] + b"omega" + text[at + 5:]

        header = text.split(b"\n", 1)[0]
        rewrites = [("digits", other_digits), ("name", other_name),
                    ("earlier form", lambda t: t.replace(header, header[:-1] + b"3", 1)),
                    ("unknown form", lambda t: t.replace(header, header[:-1] + b"9", 1))]
        changed = 0
        for label, rewrite in rewrites:
            for container in ("document", "pdf"):
                for size in (1 << 16, 61):
                    self.window(size)
                    first = text if container == "document" else in_pdf(text)
                    then = rewrite(text) if container == "document" else in_pdf(rewrite(text))
                    self.assertEqual(len(first), len(then))
                    versions = [self.outcome(io.BytesIO(first)), self.outcome(io.BytesIO(then))]
                    # at seeded reads of the three passes (and before and after them all)
                    for switch in [0, 10 * len(first)] + rng.sample(range(1, 3 * len(first)), 6):
                        with self.subTest(label, container=container, window=size, switch=switch):
                            got = self.outcome(Rewritten(first, then, switch))
                            changed += CHANGED in str(got)
                            # a refusal where either version is refused on its own (an open that
                            # told the format by the first and read the second); else one version
                            refused = isinstance(got, str) and (CHANGED in got or any(isinstance(v, str) for v in versions))
                            self.assertTrue(refused or got in versions, "opened as neither version: %r" % (got[:200],))
        # the rows that switch while the passes read do meet the change
        self.assertGreater(changed, 50)

    def test_a_binary_stl_rewritten_at_any_read_opens_as_one_version_or_is_refused(self):
        # a binary STL of one window's facets rewritten as STL text of the same length: read
        # as binary after detection told it by the first, the text would be refused for its
        # count, or taken for facets where its count fell right; the head the reader reads is
        # the head detection read, or the open is refused as a change
        first = binary_stl(b"solid first", [[(i, 0.5, 0.0), (i + 1, 0.5, 0.0), (i, 1.5, 2.0)] for i in range(40)])
        then = (b"solid then\nendsolid then\n" + b" " * len(first))[:len(first)]
        versions = [self.outcome(io.BytesIO(first)), self.outcome(io.BytesIO(then))]
        self.assertFalse(any(isinstance(v, str) for v in versions), versions)
        changed = 0
        for switch in range(0, 4 * len(first), 97):
            for most in (None, 700):
                with self.subTest(switch=switch, most=most):
                    got = self.outcome(Rewritten(first, then, switch, most))
                    refused = isinstance(got, str) and "STL: the STL changed while it was read" in got
                    changed += refused
                    self.assertTrue(refused or got in versions, "opened as neither version: %r" % (got[:200],))
        self.assertGreater(changed, 0)

    def test_a_stream_is_read_no_more_than_three_times(self):
        plane = orbyte.Scene()
        plane.root_node.create_child_node("plane", orbyte.entities.Plane("plane", 1.0, 1.0, 60, 60).to_mesh())
        valued = orbyte.Scene()
        node = valued.root_node.create_child_node("valued")
        for i in range(3000):
            node.set_property("property %d" % i, "value %d" % i)
        for what, scene in (("mesh", plane), ("properties", valued)):
            for how in (document, orbyte.FileFormat.PDF):
                data = saved(scene, how)
                for most in (None, 1 << 16, 4000):
                    with self.subTest(what, format=str(how), most=most):
                        stream = Rewritten(data, data, len(data) * 10, most)
                        self.assertNotIsInstance(self.outcome(stream), str)
                        # the reader's three passes, and the heads looked at to tell the
                        # format: 4 KiB at the open, 12 KiB more of a PDF's
                        self.assertLessEqual(stream.given, 3 * len(data) + (16 << 10), "bytes read")
                        self.assertGreaterEqual(stream.given, 3 * len(data))

    def test_a_stream_whose_end_is_no_position_opens(self):
        # the document and the PDF read in windows, and never ask where a stream ends
        scene = orbyte.Scene()
        scene.root_node.create_child_node("roof")
        for how in (document, orbyte.FileFormat.PDF):
            data = saved(scene, how)
            for answer in (-5, None, 3, 1 << 40):
                with self.subTest(format=str(how), answer=answer):
                    stream = Rewritten(data, data, len(data) * 10)
                    seek = stream.seek
                    stream.seek = lambda offset, whence=0, seek=seek, answer=answer: answer if whence == 2 else seek(offset, whence)
                    opened = orbyte.Scene()
                    opened.open(stream)
                    self.assertEqual([n.name for n in opened.root_node.child_nodes], ["roof"])


if __name__ == "__main__":
    unittest.main()
