"""Python file objects handed to described members as stream arguments (`Scene.open`,
`FileSystem.create_zip_file_system`): a call keeps no hold on the file once it returned,
whether it succeeded or failed, and never closes it."""
import gc
import io
import os
import shutil
import sys
import tempfile
import tracemalloc
import unittest
import warnings
import weakref
import zipfile

import support

orbyte = None
u = None

DOCUMENT = b"orbyte-standin-scene 1\nRootNode\n  child\n"
CALLS = 20000


def setUpModule():
    global orbyte, u
    import zorvik.orbyte
    orbyte = zorvik.orbyte
    u = orbyte.utilities


def archive(entries):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as zipped:
        for name, content in entries:
            zipped.writestr(name, content)
    return data.getvalue()


def open_descriptors():
    return len(os.listdir("/proc/self/fd"))


def refuse_zip(stream):
    try:
        u.FileSystem.create_zip_file_system(stream, "models")
    except RuntimeError:
        return
    raise AssertionError("the archive was accepted")


class StreamsAreGivenBack(support.HandleAccounting):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)
        super().tearDown()

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def assert_kept_nothing(self, call, data):
        """`call` over many fresh streams: every one is gone when the loop ends."""
        gc.collect()
        objects = len(gc.get_objects())
        gone = []
        for _ in range(CALLS):
            stream = io.BytesIO(data)
            gone.append(weakref.ref(stream))
            call(stream)
            self.assertFalse(stream.closed)
            del stream
        gc.collect()
        self.assertEqual(sum(1 for ref in gone if ref() is not None), 0)
        del gone
        gc.collect()
        self.assertLess(len(gc.get_objects()) - objects, CALLS // 10)

    def test_scene_open_keeps_no_stream(self):
        scene = orbyte.Scene()

        def refused(stream):
            with self.assertRaises(RuntimeError):
                scene.open(stream)

        for name, call, data in [("read", scene.open, DOCUMENT), ("refused", refused, b"no scene\n")]:
            with self.subTest(name):
                self.assert_kept_nothing(call, data)
                stream = io.BytesIO(data)
                before = sys.getrefcount(stream)
                for _ in range(100):
                    stream.seek(0)
                    call(stream)
                self.assertEqual(sys.getrefcount(stream), before)
        self.assertEqual(scene.root_node.child_nodes[0].name, "child")

    def test_a_refused_archive_keeps_no_stream(self):
        for name, data in [("no archive", b"junk" * 100), ("empty", b"")]:
            with self.subTest(name):
                self.assert_kept_nothing(refuse_zip, data)

    def test_a_large_refused_archive_leaves_memory_flat(self):
        tracemalloc.start()
        try:
            gc.collect()
            before = tracemalloc.get_traced_memory()[0]
            for _ in range(5):
                refuse_zip(io.BytesIO(b"\0" * (20 << 20)))
            gc.collect()
            grown = tracemalloc.get_traced_memory()[0] - before
        finally:
            tracemalloc.stop()
        self.assertLess(grown, 1 << 20)

    def test_files_opened_without_with_are_closed_by_their_own_end(self):
        document = self.write("scene.txt", DOCUMENT)
        junk = self.write("junk.zip", b"junk" * 100)
        scene = orbyte.Scene()
        gc.collect()
        before = open_descriptors()
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", ResourceWarning)  # left unclosed on purpose
            for _ in range(500):
                scene.open(open(document, "rb"))
                refuse_zip(open(junk, "rb"))
        self.assertEqual(open_descriptors(), before)

    def test_an_accepted_archive_holds_its_stream_until_its_last_handle(self):
        data = io.BytesIO(archive([("models/a.txt", b"hello")]))
        before = sys.getrefcount(data)
        fs = u.FileSystem.create_zip_file_system(data, "models")
        self.assertEqual(sys.getrefcount(data), before + 1)  # the archive's own proxy only
        self.assertEqual(fs.read_file("a.txt", None).read(), b"hello")
        del fs
        gc.collect()
        self.assertEqual(sys.getrefcount(data), before)
        self.assertFalse(data.closed)


if __name__ == "__main__":
    unittest.main()
