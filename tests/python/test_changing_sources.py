"""A scene document or a PDF whose source is rewritten in place while it is read (an editor
saving over the file, a copy in progress), with bytes of the same length: the open gives the
scene of one version or is refused, "the document changed while it was read", the scene as it
was, never a scene neither version holds. And a stream that seeks is read no more than the
reader's three passes."""
import ctypes
import io
import random
import re
import unittest

import support
from scene_files import binary_stl, joined, rich_scene, saved
from stream_support import Rewritten

orbyte = None
CHANGED = "the document changed while it was read"
PDF = ("%%PDF-1.7\n%%orbyte stand-in 3D container\n1 0 obj\n<< /Type /3D /Subtype /OrbyteScene "
       "/RenderMode /Solid /Length %d >>\nstream\n")


def setUpModule():
    global orbyte, document
    orbyte = joined()
    document = orbyte.FileFormat.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None)


def in_pdf(text):
    return (PDF % len(text)).encode() + text + b"\nendstream\nendobj\n%%EOF\n"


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
