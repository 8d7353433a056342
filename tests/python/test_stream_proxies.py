"""Python streams on the managed side: the probe calls the raw-I/O callbacks the way the
interop assembly does, either one slot at a time (reporting the slot's answer also when it
left a Python error) or through its managed proxy stream over a Python file object, which
lets go of the file when its last handle is freed.
"""
import gc
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings
import weakref

import support
import stream_support
from stream_support import (CLOSE, FLUSH, LENGTH, READ, READABLE, READBYTE, SEEK, SEEKABLE, TELL, TRUNCATE, WRITABLE,
                            WRITE, WRITE_BYTE, Interrupted, Scripted, StreamCase, file_kinds, in_turn, interrupted_after,
                            pipe_that_does_not_block, wrap)

hooks = None
probe = None
StreamWrapper = None
UnraisableCatcher = support.UnraisableCatcher


def setUpModule():
    global hooks, probe, StreamWrapper
    stream_support.set_up()
    hooks, probe, StreamWrapper = stream_support.hooks, stream_support.probe, stream_support.StreamWrapper


# A child that asks one raw-I/O slot of a pipe end that does not block and never moves: the
# slot's answer, the error's type and text, and the seconds the call took, as JSON.
NONE_FOR_GOOD = r'''
import json, sys, time
sys.path.insert(0, sys.argv[1])
import stream_support
stream_support.set_up()
slot, full = int(sys.argv[2]), sys.argv[3] == "1"
reader, writer = stream_support.pipe_that_does_not_block(full)
started = time.monotonic()
if slot == stream_support.WRITE_BYTE:
    answer, _, error = stream_support.probe.raw(slot, writer, count=0x61)
else:
    answer, _, error = stream_support.probe.raw(slot, writer if full else reader, b"abc" if full else b"", count=3)
seconds = time.monotonic() - started
print(json.dumps([answer, type(error).__name__, str(error), seconds]))
'''


class RaisingClosed(object):
    @property
    def closed(self):
        raise KeyError("closed is unknown")


def value_of(file):
    return file.getvalue()


class Hesitant(support.RawFile):
    """A raw file that does not block: every other read or write answers None (no bytes or no
    room yet) before it moves anything; `calls` shows each None."""

    def _none_first(self, name):
        # every other call of `name` answers None, recorded as a call of its own
        if self.calls.count(name) % 2:
            return False
        self.calls.extend((name, None))
        return True

    def readinto(self, b):
        return None if self._none_first("readinto") else super(Hesitant, self).readinto(b)

    def write(self, b):
        return None if self._none_first("write") else super(Hesitant, self).write(b)


class RawIoCallbacks(unittest.TestCase):
    """Each slot once, with the answer it gives and the error it leaves."""

    def assertAnswer(self, outcome, result, error=None, message=None):
        self.assertEqual(outcome[0], result)
        if error is None:
            self.assertIsNone(outcome[2])
        else:
            self.assertIsInstance(outcome[2], error)
            if message is not None:
                self.assertEqual(str(outcome[2]), message)

    def test_write(self):
        file = io.BytesIO()
        self.assertAnswer(probe.raw(WRITE, file, b"abc"), 3)
        self.assertAnswer(probe.raw(WRITE_BYTE, file, count=0x41), 1)
        self.assertAnswer(probe.raw(WRITE, file, b""), 0)
        self.assertEqual(file.getvalue(), b"abcA")
        self.assertAnswer(probe.raw(WRITE, support.RawFile(step=2), b"abcde"), 2)

    def test_write_answers(self):
        cases = [(3, 3, None, None), (0, 0, None, None),
                 (4, -1, OSError, "write() returned invalid length 4 (should have been between 0 and 3)"),
                 (-1, -1, OSError, "write() returned invalid length -1 (should have been between 0 and 3)"),
                 (u"3", -1, TypeError, "integer argument expected, got 'str'"),
                 (2 ** 40, -1, OverflowError, None), (KeyError("full"), -1, KeyError, None)]
        for answer, result, error, message in cases:
            with self.subTest(answer=answer):
                self.assertAnswer(probe.raw(WRITE, Scripted(write=answer), b"abc"), result, error, message)

    def test_the_view_handed_to_write_is_a_read_only_byte_view(self):
        seen = []

        def write(b):
            with memoryview(b) as view:
                seen.append((type(b), view.readonly, view.format, view.itemsize, view.tobytes()))
            return len(seen[-1][-1])

        self.assertAnswer(probe.raw(WRITE, Scripted(write=write), b"xyz"), 3)
        self.assertAnswer(probe.raw(WRITE_BYTE, Scripted(write=write), count=0xFF), 1)
        self.assertEqual([entry[1:] for entry in seen], [(True, "B", 1, b"xyz"), (True, "B", 1, b"\xff")])
        self.assertEqual(seen[0][0].__module__ + "." + seen[0][0].__name__,
                         "zorvik.orbyte._tesmar._interop._ShlBufferView")

    def test_read(self):
        file = io.BytesIO(b"hello")
        self.assertAnswer(probe.raw(READ, file, count=3), 3)
        self.assertEqual(probe.last_lent(), b"hel")
        outcome = probe.raw(READ, file, count=4)
        self.assertAnswer(outcome, 2)
        self.assertEqual(outcome[1], b"lo\xee\xee")
        self.assertAnswer(probe.raw(READ, file, count=4), 0)
        self.assertEqual(probe.last_lent(), b"\xee" * 4)

    def test_read_answers(self):
        def fill(b):
            with memoryview(b) as view:
                view[:2] = b"zz"
            return 2

        cases = [(0, 0, None, None, b"\xee\xee\xee"),
                 (fill, 2, None, None, b"zz\xee"),
                 (4, -1, OSError, "readinto() returned invalid length 4 (should have been between 0 and 3)",
                  b"\xee\xee\xee"),
                 (u"1", -1, TypeError, None, b"\xee\xee\xee"), (ValueError("broken"), -1, ValueError, "broken",
                                                               b"\xee\xee\xee")]
        for answer, result, error, message, lent in cases:
            with self.subTest(answer=answer):
                outcome = probe.raw(READ, Scripted(readinto=answer), count=3)
                self.assertAnswer(outcome, result, error, message)
                self.assertEqual(outcome[1], lent)

    def test_none_is_asked_again_until_the_file_answers(self):
        # None (no bytes or no room yet) is no answer of the slot's: the callback asks again,
        # and answers what the file answers at last, the end (0) only when the file says so
        def fill(b):
            with memoryview(b) as view:
                view[:2] = b"zz"
            return 2

        failure = ValueError("broken")
        # (slot, the method, its answers, the slot's answer, the error left, the calls made)
        cases = [(READ, "readinto", in_turn(None, None, fill), 2, None, 3),
                 (READ, "readinto", in_turn(None, 0), 0, None, 2),
                 (READ, "readinto", in_turn(None, failure), -1, failure, 2),
                 (WRITE, "write", in_turn(None, None, 3), 3, None, 3),
                 (WRITE, "write", in_turn(None, 1), 1, None, 2),
                 (WRITE, "write", in_turn(None, failure), -1, failure, 2),
                 (WRITE_BYTE, "write", in_turn(None, None, 1), 1, None, 3)]
        for slot, method, answer, result, error, calls in cases:
            with self.subTest(slot=slot, result=result):
                file = Scripted(**{method: answer})
                if slot == WRITE_BYTE:
                    outcome = probe.raw(slot, file, count=0x61)
                else:
                    outcome = probe.raw(slot, file, b"abc" if slot == WRITE else b"", count=3)
                self.assertEqual(outcome[0], result)
                self.assertIs(outcome[2], error)
                self.assertEqual(len(file.calls), calls)
                if slot == READ:
                    self.assertEqual(outcome[1], b"zz\xee" if result == 2 else b"\xee\xee\xee")

    @unittest.skipUnless(hasattr(signal, "setitimer"), "needs interval timers")
    def test_a_file_that_answers_none_for_good_is_waited_for_until_a_signal_ends_the_wait(self):
        # files written in C (a pipe's ends that do not block) answer None without running any
        # handler: the callback runs them while it waits, and fails with the handler's error,
        # as its table says (-1 with the error pending); never -2, nor 0, which is the end
        for slot, full in ((READ, False), (WRITE, True), (WRITE_BYTE, True)):
            with self.subTest(slot=slot):
                reader, writer = pipe_that_does_not_block(full)
                started = time.monotonic()
                try:
                    with interrupted_after(0.1):
                        if slot == WRITE_BYTE:
                            outcome = probe.raw(slot, writer, count=0x61)
                        else:
                            outcome = probe.raw(slot, writer if full else reader, b"abc" if full else b"", count=3)
                finally:
                    reader.close()
                    writer.close()
                self.assertAnswer(outcome, -1, Interrupted, Interrupted.TEXT)
                # by the signal, well before the deadline (10 s), after which Python would run
                # the handler anyway
                self.assertLess(time.monotonic() - started, 5)
                if slot == READ:
                    self.assertEqual(outcome[1], b"\xee\xee\xee")

    def test_a_file_that_answers_none_for_good_is_refused_at_the_deadline(self):
        # the wait is bounded where it is made: with no signal, TimeoutError naming the file and
        # None after the deadline (10 s), the answer -1. The three slots wait in children of
        # their own at once, each killed when it outlives the deadline by far.
        here = os.path.dirname(os.path.abspath(__file__))
        children = [(slot, subprocess.Popen([sys.executable, "-c", NONE_FOR_GOOD, here, str(slot), str(int(full))],
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE))
                    for slot, full in ((READ, False), (WRITE, True), (WRITE_BYTE, True))]
        for slot, child in children:
            with self.subTest(slot=slot):
                output, error = support.ended_within(self, child, "the waiting child", 60)
                self.assertEqual(child.returncode, 0, error.decode("utf-8", "replace"))
                answer, kind, text, seconds = json.loads(output.decode("utf-8").splitlines()[-1])
                self.assertEqual((answer, kind), (-1, "TimeoutError"))
                method, means = ("readinto", "no bytes yet") if slot == READ else ("write", "no room yet")
                self.assertTrue(text.endswith(" for 10 s: its %s() answered None (%s)" % (method, means)), text)
                self.assertIn("took no bytes" if slot != READ else "gave no bytes", text)
                self.assertGreaterEqual(seconds, 9.9)
                self.assertLess(seconds, 40)

    def test_a_read_that_fails_after_writing_leaves_the_buffer_alone(self):
        def fill_then_fail(b):
            with memoryview(b) as view:
                view[:] = b"zzz"
            raise ValueError("late failure")

        outcome = probe.raw(READ, Scripted(readinto=fill_then_fail), count=3)
        self.assertAnswer(outcome, -1, ValueError)
        self.assertEqual(outcome[1], b"\xee\xee\xee")

    def test_readbyte(self):
        file = io.BytesIO(b"\xffA")
        self.assertAnswer(probe.raw(READBYTE, file), 255)
        self.assertAnswer(probe.raw(READBYTE, file), 0x41)
        self.assertAnswer(probe.raw(READBYTE, file), -1)
        cases = [(None, -2, OSError, "no bytes are available for reading"), (KeyError("x"), -2, KeyError, None),
                 (2, -2, OSError, "readinto() returned invalid length 2 (should have been between 0 and 1)"),
                 (0, -1, None, None)]
        for answer, result, error, message in cases:
            with self.subTest(answer=answer):
                self.assertAnswer(probe.raw(READBYTE, Scripted(readinto=answer)), result, error, message)

    def test_seek_and_tell(self):
        file = io.BytesIO(b"0123456789")
        self.assertAnswer(probe.raw(SEEK, file, offset=4, whence=0), 4)
        self.assertAnswer(probe.raw(SEEK, file, offset=-2, whence=2), 8)
        self.assertAnswer(probe.raw(SEEK, file, offset=-3, whence=1), 5)
        self.assertAnswer(probe.raw(TELL, file), 5)
        scripted = Scripted(seek=lambda offset, whence: 2 ** 33, tell=u"x")
        self.assertAnswer(probe.raw(SEEK, scripted, offset=7, whence=1), 2 ** 33)
        self.assertEqual(scripted.calls, [("seek", 7, 1)])
        self.assertAnswer(probe.raw(TELL, scripted), -1, TypeError)
        self.assertAnswer(probe.raw(SEEK, Scripted(seek=OSError("no")), offset=1), -1, OSError)

    def test_an_answer_that_is_no_position_is_refused_saying_why(self):
        invalid = "{0}() returned invalid position %d (should have been between 0 and 9223372036854775807)"
        no_integer = "{0}() returned a '%s', not an integer position"
        cases = [(0, 0, None, None), (2 ** 63 - 1, 2 ** 63 - 1, None, None),
                 (-1, -1, OSError, invalid % -1), (-5, -1, OSError, invalid % -5),
                 (2 ** 63, -1, OSError, invalid % 2 ** 63), (-2 ** 70, -1, OSError, invalid % -2 ** 70),
                 (u"3", -1, TypeError, no_integer % "str"), (None, -1, TypeError, no_integer % "NoneType"),
                 (True, -1, TypeError, no_integer % "bool")]
        for answer, result, error, message in cases:
            for slot, method in ((SEEK, "seek"), (TELL, "tell")):
                with self.subTest(answer=answer, method=method):
                    outcome = probe.raw(slot, Scripted(seek=answer, tell=answer), offset=0, whence=2)
                    self.assertAnswer(outcome, result, error, message and message.format(method))

    def test_truncate_moves_a_position_beyond_the_new_end(self):
        cases = [(5, 3, b"abc", 3), (1, 3, b"abc", 1), (3, 3, b"abc", 3), (2, 8, b"abcdef", 2)]
        for position, length, content, new_position in cases:
            with self.subTest(position=position, length=length):
                file = io.BytesIO(b"abcdef")
                file.seek(position)
                self.assertAnswer(probe.raw(TRUNCATE, file, offset=length), 0)
                self.assertEqual((file.getvalue(), file.tell()), (content, new_position))

    def test_truncate_reports_every_failure(self):
        cases = [("truncate", Scripted(truncate=OSError("truncate failed"), tell=0)),
                 ("tell", Scripted(truncate=3, tell=OSError("tell failed"))),
                 ("tell result", Scripted(truncate=3, tell=u"x")),
                 ("seek", Scripted(truncate=3, tell=5, seek=OSError("seek failed")))]
        for name, file in cases:
            with self.subTest(failing=name):
                outcome = probe.raw(TRUNCATE, file, offset=3)
                self.assertEqual(outcome[0], -1)
                self.assertIsNotNone(outcome[2])

    def test_flush(self):
        self.assertAnswer(probe.raw(FLUSH, io.BytesIO()), 0)
        self.assertAnswer(probe.raw(FLUSH, Scripted(flush=OSError("flush failed"))), -1, OSError)

    def test_close(self):
        file = io.BytesIO(b"x")
        self.assertAnswer(probe.raw(CLOSE, file), 0)
        self.assertTrue(file.closed)
        failing = Scripted(close=OSError("close failed"))
        with UnraisableCatcher() as catcher:
            self.assertAnswer(probe.raw(CLOSE, failing), 0)
        catcher.assertCaught(self, failing, "close failed")

    def test_close_keeps_an_exception_already_pending(self):
        failing = Scripted(close=OSError("close failed"))
        with UnraisableCatcher() as catcher:
            pending = hooks.close_with_pending(failing)
        self.assertIsInstance(pending, KeyError)
        catcher.assertCaught(self, failing, "close failed")
        file = io.BytesIO()
        self.assertIsInstance(hooks.close_with_pending(file), KeyError)
        self.assertTrue(file.closed)

    def test_capabilities(self):
        closed = io.BytesIO()
        closed.close()
        closed_message = "An error occurred while checking if the stream is closed"
        cases = [(io.BytesIO(), (1, 1, 1), None, None),
                 (closed, (0, 0, 0), None, None),
                 (io.BufferedReader(support.RawFile(b"x")), (1, 0, 1), None, None),
                 (Scripted(readable=True, writable=False, seekable=True), (1, 0, 1), None, None),
                 (Scripted(closed=1), (-1, -1, -1), TypeError, closed_message),
                 (RaisingClosed(), (-1, -1, -1), TypeError, closed_message),
                 (Scripted(readable=1, writable=None, seekable=u"yes"), (-1, -1, -1), TypeError, None),
                 (Scripted(readable=KeyError("r"), writable=KeyError("w"), seekable=KeyError("s")), (-1, -1, -1),
                  KeyError, None)]
        for file, answers, error, message in cases:
            for slot, answer in zip((READABLE, WRITABLE, SEEKABLE), answers):
                with self.subTest(file=type(file).__name__, slot=slot):
                    self.assertAnswer(probe.raw(slot, file), answer, error, message)
        outcome = probe.raw(READABLE, Scripted(readable=1))
        self.assertEqual(str(outcome[2]), "can't build bool from 'int'")
        outcome = probe.raw(READABLE, RaisingClosed())
        self.assertIsInstance(outcome[2].__cause__, KeyError)

    def test_length_leaves_the_position(self):
        for name, file in file_kinds(b"0123456789"):
            with self.subTest(kind=name):
                file.seek(3)
                self.assertAnswer(probe.raw(LENGTH, file), 10)
                self.assertEqual(file.tell(), 3)

    def test_length_answers(self):
        closed = io.BytesIO()
        closed.close()
        failed = "While calculating the length of the stream, an error occurred."
        cases = [(closed, -3, None), (Scripted(seekable=False), -2, None),
                 (Scripted(closed=1), -1, "An error occurred while checking if the stream is closed"),
                 (Scripted(seekable=1), -1, failed), (Scripted(seekable=KeyError("s")), -1, failed),
                 (Scripted(seekable=True, seek=OSError("seek failed")), -1, failed),
                 (Scripted(seekable=True, seek=u"x"), -1, failed),
                 (Scripted(seekable=True, seek=lambda offset, whence=0: -5 if whence == 2 else 0), -1, failed)]
        for file, result, message in cases:
            with self.subTest(file=file):
                outcome = probe.raw(LENGTH, file)
                self.assertEqual(outcome[0], result)
                if message is None:
                    self.assertIsNone(outcome[2])
                else:
                    self.assertIsInstance(outcome[2], TypeError)
                    self.assertEqual(str(outcome[2]), message)
        outcome = probe.raw(LENGTH, Scripted(seekable=True, seek=OSError("seek failed")))
        self.assertIsInstance(outcome[2].__cause__, OSError)
        # an end before the start is no length: the cause says what the end was
        outcome = probe.raw(LENGTH, Scripted(closed=False, seekable=True, seek=lambda offset, whence=0: -5 if whence == 2 else 0))
        self.assertEqual(str(outcome[2].__cause__),
                         "seek() returned invalid position -5 (should have been between 0 and 9223372036854775807)")


class ProxyStreams(StreamCase):
    """The managed proxy stream reading and writing Python file objects."""

    DATA = bytes(bytearray(range(256))) * 40 + b"tail"

    def test_reading_every_kind_of_file(self):
        for chunk in (1, 7, 4096, 81920):
            data = self.DATA if chunk > 1 else self.DATA[:600]
            for name, file in file_kinds(data):
                with self.subTest(kind=name, chunk=chunk):
                    before = sys.getrefcount(file)
                    self.assertEqual(probe.copy_out(file, chunk), data)
                    self.assertEqual(sys.getrefcount(file), before)
                    self.assertFalse(file.closed)

    def test_copy_to_and_byte_reads(self):
        for name, file in file_kinds(self.DATA):
            with self.subTest(kind=name):
                self.assertEqual(probe.copy_to(file), self.DATA)
                file.seek(0)
                self.assertEqual(probe.read_bytes(file)[:300], self.DATA[:300])

    def test_short_reads(self):
        self.assertEqual(probe.copy_out(support.RawFile(self.DATA, step=5), 64), self.DATA)
        self.assertEqual(probe.copy_to(support.RawFile(self.DATA, step=3)), self.DATA)

    def test_writing_every_kind_of_file(self):
        for chunk in (0, 5, -1):
            for name, file in file_kinds():
                with self.subTest(kind=name, chunk=chunk):
                    before = sys.getrefcount(file)
                    self.assertEqual(probe.write(file, self.DATA[:500], chunk), 1)
                    self.assertEqual(value_of(file), self.DATA[:500])
                    self.assertEqual(sys.getrefcount(file), before)

    def test_short_writes_are_completed(self):
        file = support.RawFile(step=3)
        self.assertEqual(probe.write(file, self.DATA), 1)
        self.assertEqual(file.getvalue(), self.DATA)

    def test_a_file_that_accepts_nothing(self):
        with self.assertRaises(RuntimeError) as caught:
            probe.write(Scripted(write=0, flush=None), b"abc")
        self.assertIn("accepted none of 3 bytes", str(caught.exception))

    def test_a_file_without_bytes_or_room_yet_is_waited_for(self):
        # a file that does not block answers None now and then: every byte still moves, in order
        file = Hesitant(self.DATA, step=1000)
        self.assertEqual(probe.copy_out(file, 4096), self.DATA)
        self.assertEqual(probe.copy_to(Hesitant(self.DATA, step=1000)), self.DATA)
        file = Hesitant(step=1000)
        self.assertEqual(probe.write(file, self.DATA, 3000), 1)
        self.assertEqual(file.getvalue(), self.DATA)
        self.assertEqual(file.calls.count(None), file.calls.count("write") // 2)

    def test_a_closed_file(self):
        for name, file in file_kinds(b"abc"):
            file.close()
            with self.subTest(kind=name):
                with self.assertRaises(ValueError):
                    probe.copy_out(file, 16)
                with self.assertRaises(ValueError):
                    probe.write(file, b"abc")
                self.assertEqual(probe.argument(2, file)[0], 0)

    def test_a_file_whose_read_raises(self):
        with self.assertRaises(LookupError) as caught:
            probe.copy_out(support.RawFile(b"abc", fail="readinto"), 16)
        self.assertEqual(str(caught.exception), support.RawFile.DISK_GONE)
        with self.assertRaises(LookupError):
            probe.read_bytes(support.RawFile(b"abc", fail="readinto"))

    def test_a_failed_write_leaves_the_file_alone_until_its_error_is_taken(self):
        # managed code that catches the failure and uses the proxy again must not call
        # the file while its error is pending: the caller sees the file's own error
        for then, name in ((0, "write"), (1, "flush")):
            with self.subTest(then=name):
                file = support.RawFile(fail="write", times=1)
                with self.assertRaises(LookupError) as caught:
                    probe.write_after_failure(file, b"abc", then)
                self.assertEqual(str(caught.exception), support.RawFile.DISK_GONE)
                self.assertIsNone(caught.exception.__context__)
                self.assertEqual(file.calls, ["write"])
                self.assertEqual(file.getvalue(), b"")
                # the next call over the same file works
                self.assertEqual(probe.write(file, b"def"), 1)
                self.assertEqual(file.getvalue(), b"def")
        # once the managed side took the error, the proxy works again
        file = support.RawFile(fail="write", times=1)
        self.assertEqual(probe.write_after_failure(file, b"abc", 2), 1)
        self.assertEqual(file.calls, ["write", "write", "flush"])
        self.assertEqual(file.getvalue(), b"abc")

    def test_a_failure_handed_to_python_does_not_stop_a_lasting_proxy(self):
        file = support.RawFile(fail="write", times=1)
        stream = wrap(probe.new_proxy_stream(file))
        with self.assertRaises(LookupError):
            stream.write(b"abc")
        self.assertEqual(stream.write(b"def"), 3)
        stream.flush()
        self.assertEqual(file.getvalue(), b"def")
        del stream
        gc.collect()

    def test_set_length_and_dispose(self):
        file = io.BytesIO(b"0123456789")
        file.seek(8)
        self.assertEqual(probe.proxy_set_length(file, 4), 4)
        self.assertEqual(file.getvalue(), b"0123")
        before = sys.getrefcount(file)
        self.assertEqual(probe.proxy_dispose(file), 1)
        self.assertTrue(file.closed)
        self.assertEqual(sys.getrefcount(file), before)

    def test_a_wrapper_over_a_proxy_over_a_python_file(self):
        file = io.BytesIO(b"first\nsecond\n")
        before = sys.getrefcount(file)
        stream = wrap(probe.new_proxy_stream(file))
        self.assertEqual(stream.readline(), b"first\n")
        self.assertEqual(file.tell(), 6)
        self.assertEqual(stream.read(), b"second\n")
        self.assertEqual(stream.write(b"third"), 5)
        self.assertEqual(stream.seek(0), 0)
        self.assertEqual(stream.readlines(), [b"first\n", b"second\n", b"third"])
        self.assertEqual(stream.truncate(5), 5)
        with stream:
            pass
        self.assertTrue(file.closed)
        del stream
        gc.collect()
        self.assertEqual(sys.getrefcount(file), before)


class DroppedProxies(StreamCase):
    """A proxy over a Python file lets go of it when its last handle is freed: synchronously,
    on the thread that dropped the wrapper, with what was written through it flushed."""

    def setUp(self):
        super(DroppedProxies, self).setUp()
        self.folder = tempfile.mkdtemp(prefix="orbyte-proxies-")
        self.path = os.path.join(self.folder, "written.bin")

    def tearDown(self):
        shutil.rmtree(self.folder)
        super(DroppedProxies, self).tearDown()

    def drop_wrappers(self, file, count, mark=b""):
        """Writes through `count` wrappers over proxies of the file, each dropped without close()."""
        for i in range(count):
            stream = wrap(probe.new_proxy_stream(file))
            stream.write(b"%s%d," % (mark, i))
            del stream

    def test_wrappers_dropped_without_close_keep_every_byte_and_hold_nothing(self):
        count = 100000
        expected = b"".join(b"%d," % i for i in range(count))
        with open(self.path, "wb") as file:
            # a first round creates whatever the calls cache for good
            self.drop_wrappers(file, 10)
            file.seek(0)
            file.truncate()
            gc.collect()
            references, objects = sys.getrefcount(file), len(gc.get_objects())
            self.drop_wrappers(file, count)
            references_after = sys.getrefcount(file)
            gc.collect()
            objects_after = len(gc.get_objects())
            self.assertEqual((references_after, objects_after), (references, objects))
            # on disk while the file is still open: each proxy flushed what it wrote as it let go
            with open(self.path, "rb") as written:
                self.assertEqual(written.read(), expected)

    def test_the_last_reference_goes_at_once_on_the_dropping_thread(self):
        released = []
        with warnings.catch_warnings():
            # the files are dropped unclosed on purpose
            warnings.simplefilter("ignore", ResourceWarning)
            for i in range(50):
                file = open(self.path, "ab")
                watch = weakref.ref(file, lambda _: released.append(threading.current_thread()))
                stream = wrap(probe.new_proxy_stream(file))
                self.assertEqual(stream.write(b"abc"), 3)
                del file
                self.assertEqual(released, [threading.current_thread()] * i)
                del stream
                self.assertEqual(released, [threading.current_thread()] * (i + 1))
        with open(self.path, "rb") as written:
            self.assertEqual(written.read(), b"abc" * 50)

    def test_the_proxy_lets_go_with_its_last_handle_only(self):
        file = io.BytesIO()
        before = sys.getrefcount(file)
        handle = probe.new_proxy_stream(file)
        first, second = wrap(handle), wrap(probe.handle_to(handle))
        first.write(b"ab")
        del first
        self.assertEqual(sys.getrefcount(file), before + 1)
        second.write(b"cd")
        del second
        self.assertEqual(sys.getrefcount(file), before)
        self.assertEqual(file.getvalue(), b"abcd")
        self.assertFalse(file.closed)

    def test_a_proxy_that_wrote_nothing_does_not_flush(self):
        file = Scripted(flush=AssertionError("flushed"))
        stream = wrap(probe.new_proxy_stream(file))
        del stream
        self.assertEqual(file.calls, [])

    def test_a_failed_flush_goes_to_the_unraisable_hook_and_the_file_is_still_let_go(self):
        def flush():
            raise OSError("the disk is full")

        file = Scripted(write=lambda b: len(memoryview(b)), flush=flush, writable=True)
        before = sys.getrefcount(file)
        stream = wrap(probe.new_proxy_stream(file))
        stream.write(b"abc")
        with UnraisableCatcher() as catcher:
            del stream
        catcher.assertCaught(self, StreamWrapper, "the disk is full")
        self.assertEqual([call[0] for call in file.calls], ["write", "flush"])
        # the caught error's traceback holds the file too
        del catcher
        self.assertEqual(sys.getrefcount(file), before)

    def test_a_closed_wrapper_has_let_go_already(self):
        file = io.BytesIO()
        before = sys.getrefcount(file)
        stream = wrap(probe.new_proxy_stream(file))
        stream.write(b"abc")
        stream.close()
        self.assertTrue(file.closed)
        self.assertEqual(sys.getrefcount(file), before)
        del stream
        self.assertEqual(sys.getrefcount(file), before)

    def test_eight_threads_dropping_wrappers(self):
        # files written in Python, so that threads take turns inside the managed calls too
        files = [support.RawFile() for _ in range(8)]
        references = [sys.getrefcount(file) for file in files]
        released = probe.releases()
        failures = []

        def work(index):
            try:
                self.drop_wrappers(files[index], 2000, b"%d:" % index)
            except BaseException as e:  # reported by the main thread
                failures.append(e)

        threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
        interval = sys.getswitchinterval()
        sys.setswitchinterval(1e-5)
        try:
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        finally:
            sys.setswitchinterval(interval)
        self.assertEqual(failures, [])
        self.assertEqual([sys.getrefcount(file) for file in files], references)
        for index in range(8):
            self.assertEqual(files[index].getvalue(), b"".join(b"%d:%d," % (index, i) for i in range(2000)))
        self.assertEqual(probe.releases() - released, 8 * 2000)


if __name__ == "__main__":
    unittest.main()
