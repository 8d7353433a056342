"""The buffers lent to a Python file object for one call: what the file object may and may
not do with them, and the lent view read and written as a memoryview of its bytes would be.
"""
import array
import io
import unittest
import warnings

import support
import stream_support
from stream_support import READ, READBYTE, WRITE, WRITE_BYTE, Scripted

hooks = None
probe = None
ShlBufferView = None

LOAN_ENDED = "its memory was lent for the duration of one call only"


def setUpModule():
    global hooks, probe, ShlBufferView
    stream_support.set_up()
    hooks, probe, ShlBufferView = stream_support.hooks, stream_support.probe, stream_support.ShlBufferView


class LentBuffers(unittest.TestCase):
    """What a file object may and may not do with the buffers lent to it."""

    def test_a_kept_view_is_emptied_when_the_call_returns(self):
        file = support.RawFile(keep=True)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            self.assertEqual(probe.raw(WRITE, file, b"abc")[0], 3)
        self.assertEqual([w.category for w in caught], [RuntimeWarning])
        self.assertIn("kept a view", str(caught[0].message))
        view, kept_memoryview = file.kept[0]
        self.assertEqual(file.getvalue(), b"abc")
        for access in (memoryview, bytes, bytearray, lambda v: io.BytesIO().write(v)):
            with self.assertRaises(ValueError) as raised:
                access(view)
            self.assertIn(LOAN_ENDED, str(raised.exception))
        # the memoryview outlived the call: it sees a detached copy, never the caller's memory
        self.assertEqual(kept_memoryview.tobytes(), b"abc")

    def test_writes_through_a_kept_view_never_reach_the_caller(self):
        file = support.RawFile(b"xyz", keep=True)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            outcome = probe.raw(READ, file, count=4)
        self.assertEqual(outcome[:2], (3, b"xyz\xee"))
        view, kept_memoryview = file.kept[0]
        kept_memoryview[:] = b"QQQQ"
        self.assertEqual(probe.last_lent(), b"xyz\xee")
        with self.assertRaises(ValueError):
            memoryview(view)
        kept_memoryview.release()

    def test_views_kept_while_the_proxy_copies(self):
        data = b"0123456789"
        reader, writer = support.RawFile(data, keep=True), support.RawFile(keep=True)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            self.assertEqual(probe.copy_out(reader, 4), data)
            self.assertEqual(probe.write(writer, data, 3), 1)
        self.assertEqual(writer.getvalue(), data)
        self.assertEqual(len(caught), len(reader.kept) + len(writer.kept))
        self.assertTrue(all(w.category is RuntimeWarning for w in caught))
        for view, _ in reader.kept + writer.kept:
            with self.assertRaises(ValueError):
                memoryview(view)
        # what the writer kept are copies of what it was given, call by call
        self.assertEqual(b"".join(kept.tobytes() for _, kept in writer.kept), data)

    def test_a_kept_view_fails_the_call_when_warnings_are_errors(self):
        file = support.RawFile(keep=True)
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            outcome = probe.raw(WRITE, file, b"abc")
        self.assertEqual(outcome[0], -1)
        self.assertIsInstance(outcome[2], RuntimeWarning)

    def test_a_released_view_leaves_nothing_behind(self):
        file = support.RawFile()
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            self.assertEqual(probe.raw(WRITE, file, b"abc")[0], 3)
            self.assertEqual(probe.raw(WRITE, io.BytesIO(), b"abc")[0], 3)

    def test_loan_of_a_read_only_block(self):
        view, block = hooks.lend_view(b"abcd", True)
        try:
            with memoryview(view) as exported:
                self.assertTrue(exported.readonly)
                self.assertEqual(exported.tobytes(), b"abcd")
                self.assertEqual(hooks.view_state(view)["exports"], 1)
            self.assertEqual(hooks.view_state(view)["exports"], 0)
            with self.assertRaises(TypeError):
                io.BytesIO(b"zz").readinto(view)
            hooks.end_view(view, 4)
            self.assertEqual(hooks.block_bytes(block), b"abcd")
            self.assertEqual(hooks.view_state(view), {"length": 0, "read_only": 1, "ended": 1, "exports": 0,
                                                      "lends": False})
            with self.assertRaises(ValueError):
                memoryview(view)
        finally:
            hooks.free_block(block)

    def test_loan_of_a_writable_block_hands_back_what_was_filled(self):
        for filled, expected in ((0, b"abcdef"), (2, b"QRcdef"), (6, b"QRSTUV"), (99, b"QRSTUV"), (-1, b"abcdef")):
            with self.subTest(filled=filled):
                view, block = hooks.lend_view(b"abcdef", False)
                try:
                    with memoryview(view) as exported:
                        self.assertFalse(exported.readonly)
                        exported[:] = b"QRSTUV"
                    hooks.end_view(view, filled)
                    self.assertEqual(hooks.block_bytes(block), expected)
                finally:
                    hooks.free_block(block)

    def test_an_export_held_past_the_loan_never_sees_the_block(self):
        view, block = hooks.lend_view(b"abcdef", False)
        exported = memoryview(view)
        exported[:2] = b"XY"
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            hooks.end_view(view, 6)
        self.assertEqual([w.category for w in caught], [RuntimeWarning])
        self.assertEqual(hooks.block_bytes(block), b"XY\x00\x00\x00\x00")
        exported[:] = b"LATERS"
        self.assertEqual(hooks.block_bytes(block), b"XY\x00\x00\x00\x00")
        hooks.free_block(block)
        # the block is gone; the export still reads and writes only the view's own copy
        self.assertEqual(exported.tobytes(), b"LATERS")
        self.assertEqual(hooks.view_state(view)["exports"], 1)
        nested = memoryview(exported)[1:3]
        exported.release()
        self.assertEqual(nested.tobytes(), b"AT")
        nested.release()
        self.assertEqual(hooks.view_state(view)["exports"], 0)
        with self.assertRaises(ValueError):
            memoryview(view)

    def test_an_empty_loan(self):
        view, block = hooks.lend_view(b"", False)
        try:
            self.assertEqual(bytes(view), b"")
            hooks.end_view(view, 0)
            self.assertEqual(hooks.view_state(view)["ended"], 1)
        finally:
            hooks.free_block(block)


def outcome_of(operation, target):
    """What an operation on a memoryview or a view gives: ("value", result) with a slice
    read as (type, bytes, read-only), or ("raises", type, text)."""
    try:
        result = operation(target)
    except Exception as e:
        return ("raises", type(e), str(e))
    if isinstance(result, memoryview):
        with result:
            return ("value", (memoryview, result.tobytes(), result.readonly))
    return ("value", result)


def set_item(key, value):
    def operation(target):
        target[key] = value
    return operation


def del_item(key):
    def operation(target):
        del target[key]
    return operation


# (case, operation); a read-only view refuses every assignment as a read-only memoryview does
VIEW_OPERATIONS = [
    ("len", len),
    ("first item", lambda v: v[0]), ("last item", lambda v: v[-1]), ("negative item", lambda v: v[-6]),
    ("item past the end", lambda v: v[6]), ("item before the start", lambda v: v[-7]),
    ("str key", lambda v: v["0"]), ("float key", lambda v: v[1.0]), ("tuple key", lambda v: v[0, 1]),
    ("prefix", lambda v: v[:4]), ("middle", lambda v: v[1:3]), ("whole", lambda v: v[:]),
    ("empty slice", lambda v: v[4:1]), ("slice past the end", lambda v: v[4:99]), ("stepped slice", lambda v: v[::2]),
    ("reversed slice", lambda v: v[::-1]), ("iteration", list), ("membership", lambda v: 0x63 in v),
    ("item set", set_item(0, 0x41)), ("last item set", set_item(-1, 0xFF)),
    ("item set past the end", set_item(6, 1)), ("item set to 256", set_item(0, 256)),
    ("item set to -1", set_item(0, -1)), ("item set to bytes", set_item(0, b"a")),
    ("prefix set", set_item(slice(None, 2), b"QR")), ("middle set from a bytearray", set_item(slice(1, 4), bytearray(b"xyz"))),
    ("whole set from a memoryview", set_item(slice(None), memoryview(b"UVWXYZ"))),
    ("stepped slice set", set_item(slice(None, None, 2), b"135")),
    ("slice set to fewer bytes", set_item(slice(None, 3), b"QR")),
    ("slice set to more bytes", set_item(slice(None, 2), b"QRS")),
    ("slice set to str", set_item(slice(None, 2), u"QR")), ("slice set to an int", set_item(slice(None, 2), 7)),
    ("slice set to wider items", set_item(slice(None, 2), array.array("H", [1]))),
    ("item deleted", del_item(0)), ("slice deleted", del_item(slice(None, 2))),
]


class ViewAsMemoryview(unittest.TestCase):
    """A lent view reads and writes its bytes as a memoryview of them would, and refuses
    what such a memoryview refuses, with the same error; once the loan ended, all of it is
    refused as every other use of the view is."""

    def lent(self, data, read_only):
        view, block = hooks.lend_view(data, read_only)
        self.addCleanup(hooks.free_block, block)
        return view, block

    def test_every_operation_as_on_a_memoryview(self):
        for read_only in (True, False):
            for case, operation in VIEW_OPERATIONS:
                with self.subTest(case, read_only=read_only):
                    view, block = self.lent(b"abcdef", read_only)
                    # what the file object sees: the lent bytes, or a zeroed buffer to fill
                    seen = bytes(view)
                    reference = memoryview(seen if read_only else bytearray(seen))
                    expected = outcome_of(operation, reference)
                    self.assertEqual(outcome_of(operation, view), expected)
                    self.assertEqual(type(view), ShlBufferView)
                    # nothing kept: the temporary export is gone, the bytes are the reference's
                    self.assertEqual(hooks.view_state(view)["exports"], 0)
                    self.assertEqual(bytes(view), reference.tobytes())
                    hooks.end_view(view, 6)
                    self.assertEqual(hooks.block_bytes(block), b"abcdef" if read_only else reference.tobytes())

    def test_the_operations_that_do_not_raise(self):
        # the reference above must not be a memoryview that refuses everything
        view, block = self.lent(b"abcdef", False)
        self.assertEqual((len(view), view[0], view[-1], bytes(view[1:3]), list(view)[:2]), (6, 0, 0, b"\0\0", [0, 0]))
        view[:2] = b"QR"
        view[-1] = 0x5A
        self.assertEqual((view[0], bytes(view[:]), view[::-1].tobytes()), (0x51, b"QR\0\0\0Z", b"Z\0\0\0RQ"))
        hooks.end_view(view, 6)
        self.assertEqual(hooks.block_bytes(block), b"QR\0\0\0Z")
        view, _ = self.lent(b"abcdef", True)
        self.assertEqual((len(view), view[0], view[-1], view[1:3].tobytes()), (6, 0x61, 0x66, b"bc"))
        self.assertTrue(view[1:3].readonly)

    def test_an_empty_view(self):
        view, _ = self.lent(b"", False)
        self.assertEqual((len(view), list(view), bytes(view[:])), (0, [], b""))
        view[:0] = b""
        with self.assertRaises(IndexError):
            view[0]

    def test_a_view_used_after_the_call_is_refused(self):
        operations = [("len", len), ("item", lambda v: v[0]), ("slice", lambda v: v[:2]),
                      ("iteration", list), ("item set", set_item(0, 1)), ("slice set", set_item(slice(None, 2), b"QR"))]
        for read_only in (True, False):
            view, block = self.lent(b"abcdef", read_only)
            hooks.end_view(view, 0)
            for case, operation in operations:
                with self.subTest(case, read_only=read_only):
                    with self.assertRaises(ValueError) as raised:
                        operation(view)
                    self.assertIn(LOAN_ENDED, str(raised.exception))
            self.assertEqual(hooks.block_bytes(block), b"abcdef")

    def test_a_slice_kept_past_the_call_holds_a_detached_copy(self):
        kept = []

        def readinto(b):
            b[:3] = b"xyz"
            kept.append(b[:2])
            return 3

        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            outcome = probe.raw(READ, Scripted(readinto=readinto), count=4)
        self.assertEqual(outcome[:2], (3, b"xyz\xee"))
        self.assertEqual([w.category for w in caught], [RuntimeWarning])
        kept[0][:] = b"QQ"
        self.assertEqual(probe.last_lent(), b"xyz\xee")
        self.assertEqual(kept[0].tobytes(), b"QQ")
        kept[0].release()

    def test_the_views_handed_to_write_and_readinto(self):
        seen = []

        def write(b):
            seen.append((len(b), b[0], bytes(b[1:])))
            return len(b)

        def readinto(b):
            seen.append(len(b))
            b[:2] = b"ok"
            return 2

        self.assertEqual(probe.raw(WRITE, Scripted(write=write), b"xyz")[0], 3)
        self.assertEqual(probe.raw(WRITE_BYTE, Scripted(write=write), count=0x41)[0], 1)
        self.assertEqual(probe.raw(READ, Scripted(readinto=readinto), count=5)[:2], (2, b"ok\xee\xee\xee"))
        self.assertEqual(probe.raw(READBYTE, Scripted(readinto=lambda b: b.__setitem__(0, 0x7A) or 1))[0], 0x7A)
        self.assertEqual(seen, [(3, 0x78, b"yz"), (1, 0x41, b""), 5])
        # the data handed to write is read-only
        outcome = probe.raw(WRITE, Scripted(write=set_item(0, 0x41)), b"xyz")
        self.assertEqual(outcome[0], -1)
        self.assertIsInstance(outcome[2], TypeError)
        self.assertEqual(str(outcome[2]), "cannot modify read-only memory")
        # a short slice assignment fails the read and leaves the caller's buffer alone
        outcome = probe.raw(READ, Scripted(readinto=set_item(slice(None, 2), b"abc")), count=4)
        self.assertEqual((outcome[0], outcome[1], type(outcome[2])), (-1, b"\xee" * 4, ValueError))


if __name__ == "__main__":
    unittest.main()
