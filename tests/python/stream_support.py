"""What the stream suites share: the module state set up once (`set_up`), the probe members
they call, handle accounting with fresh probe streams, and file objects of every kind the
managed side proxies.

Managed streams come from the test probe (a MemoryStream, or a ProbeStream whose
capabilities, chunk size and failures a test chooses and which counts the calls it
receives); the hooks module wraps them as `_StreamWrapper` through the stream result
converter. The probe also calls the raw-I/O callbacks the way the interop assembly does,
one slot at a time or through its managed proxy stream over a Python file object."""
import contextlib
import ctypes
import io
import os
import signal

import support

hooks = None
probe = None
TYPES = {}
StreamWrapper = ShlBufferView = SealRef = None

UNSET = -12345

# raw-I/O slots
WRITE, WRITE_BYTE, READ, READBYTE, SEEK, TRUNCATE, FLUSH, CLOSE, READABLE, WRITABLE, SEEKABLE, TELL, LENGTH = range(13)


def set_up():
    """Joins the runtime and readies the stream types: the setUpModule of the suites."""
    global hooks, probe, TYPES, StreamWrapper, ShlBufferView, SealRef
    import zorvik.orbyte as orbyte
    import _orbyte_testing

    hooks = _orbyte_testing
    hooks.join_runtime()
    TYPES = hooks.streams_setup()
    StreamWrapper, ShlBufferView = TYPES["StreamWrapper"], TYPES["ShlBufferView"]
    SealRef = hooks.objects_setup(orbyte.__file__)["SealRef"]
    probe = Probe()


class Probe(object):
    """The probe members these tests use."""

    def __init__(self):
        base = support.Probe()
        self.live = base.live_handles
        self.double_releases = base.double_releases
        self.releases = base.function("ReleaseCount", ctypes.c_longlong)
        c_char_p, c_int, c_long, c_void_p, py = (ctypes.c_char_p, ctypes.c_int, ctypes.c_longlong, ctypes.c_void_p,
                                                 ctypes.py_object)
        f = base.function
        self._new_memory = f("NewMemoryStream", c_void_p, c_char_p, c_int)
        self._new_probe = f("NewProbeStream", c_void_p, c_char_p, c_int, c_int, c_int)
        self._fail = f("SetStreamFailures", c_int, c_void_p, c_int)
        self._counter = f("StreamCounter", c_long, c_void_p, c_int)
        self._content = f("StreamContent", c_int, c_void_p, c_char_p, c_int)
        self._position = f("StreamPosition", c_long, c_void_p)
        self._name = f("StreamHandleName", py, c_void_p)
        self.new_object = f("NewObject", c_void_p)
        self._raw = f("RawIo", c_int, c_int, py, c_char_p, c_int, c_long, c_int, ctypes.POINTER(c_long))
        self._last_lent = f("LastLentBytes", c_int, c_char_p, c_int)
        self._copy_out = f("ProxyCopyOut", c_long, py, c_int, c_char_p, c_int)
        self._copy_to = f("ProxyCopyTo", c_long, py, c_char_p, c_int)
        self._read_bytes = f("ProxyReadBytes", c_long, py, c_char_p, c_int)
        self._write = f("ProxyWrite", c_int, py, c_char_p, c_int, c_int)
        self._write_after_failure = f("ProxyWriteAfterFailure", c_int, py, c_char_p, c_int, c_int)
        self._argument = f("StreamArgument", c_int, c_int, c_void_p, ctypes.POINTER(c_int), ctypes.POINTER(c_long),
                           ctypes.POINTER(c_long))
        self.proxy_set_length = f("ProxySetLength", c_long, py, c_long)
        self.proxy_dispose = f("ProxyDispose", c_int, py)
        self.new_proxy_stream = f("NewProxyStream", c_void_p, py)
        self.handle_to = f("NewHandleTo", c_void_p, c_void_p)
        # non-zero: btp_ReInterpretObj fails after it delivered its result's handle
        self.refuse_reinterpret = f("SetReinterpretResultRefused", None, c_int)

    # -- managed streams
    def memory(self, data=b""):
        return self._new_memory(data, len(data))

    def stream(self, data=b"", shape=0, chunk=0, failures=0):
        handle = self._new_probe(data, len(data), shape, chunk)
        if failures:
            self._fail(handle, failures)
        return handle

    def fail(self, handle, failures):
        self._fail(handle, failures)

    def counter(self, handle, which):
        return self._counter(handle, which)

    def content(self, handle):
        return self._sized(lambda buffer, capacity: self._content(handle, buffer, capacity))

    def position(self, handle):
        return self._position(handle)

    def name(self, handle):
        return self._name(handle)

    # -- raw-I/O slots
    def raw(self, slot, file, data=b"", count=None, offset=0, whence=0):
        """(slot answer, bytes of the lent buffer after the call, exception pending or None)."""
        if count is None:
            count = len(data)
        buffer = ctypes.create_string_buffer(bytes(data), max(count, len(data), 1))
        result = ctypes.c_longlong(UNSET)
        error = None
        try:
            self._raw(slot, file, buffer, count, offset, whence, ctypes.byref(result))
        except Exception as e:
            error = e
        return result.value, buffer.raw[:count], error

    def last_lent(self):
        return self._sized(self._last_lent)

    # -- the proxy stream
    def copy_out(self, file, chunk):
        return self._sized(lambda buffer, capacity: self._copy_out(file, chunk, buffer, capacity))

    def copy_to(self, file):
        return self._sized(lambda buffer, capacity: self._copy_to(file, buffer, capacity))

    def read_bytes(self, file):
        return self._sized(lambda buffer, capacity: self._read_bytes(file, buffer, capacity))

    def write(self, file, data, chunk=0):
        return self._write(file, data, len(data), chunk)

    def write_after_failure(self, file, data, then):
        """Writes through a proxy; a failure is caught and the proxy used again (`then`: 0 write, 1 flush, 2 take the
        error and write)."""
        return self._write_after_failure(file, data, len(data), then)

    def argument(self, kind, value):
        """(capabilities, length, position) a managed method sees of a stream argument."""
        capabilities, length, position = ctypes.c_int(), ctypes.c_longlong(), ctypes.c_longlong()
        value = id(value) if kind == 2 else value
        self._argument(kind, value, ctypes.byref(capabilities), ctypes.byref(length), ctypes.byref(position))
        return capabilities.value, length.value, position.value

    @staticmethod
    def _sized(call, capacity=1 << 16):
        buffer = ctypes.create_string_buffer(capacity)
        size = call(buffer, capacity)
        if size > capacity:
            return Probe._sized(call, size)
        return buffer.raw[:size]


def wrap(handle):
    return hooks.stream_result(0, handle)


class StreamCase(support.HandleAccounting):
    """Handle accounting, and fresh probe streams."""

    def wrapped(self, data=b"", **shape):
        """(wrapper, handle) of a fresh probe stream; the handle stays readable while the wrapper lives."""
        handle = probe.stream(data, **shape)
        return wrap(handle), handle


# ---------------------------------------------------------------- Python file fixtures

class MemoryBuffered(io.BufferedIOBase):
    """A buffered stream handing every call to an io.BytesIO."""

    def __init__(self, data=b""):
        super(MemoryBuffered, self).__init__()
        self._inner = io.BytesIO(data)

    def readable(self):
        return True

    def writable(self):
        return True

    def seekable(self):
        return True

    def readinto(self, b):
        return self._inner.readinto(b)

    def write(self, b):
        return self._inner.write(b)

    def seek(self, offset, whence=0):
        return self._inner.seek(offset, whence)

    def tell(self):
        return self._inner.tell()

    def truncate(self, size=None):
        return self._inner.truncate(size)

    def getvalue(self):
        return self._inner.getvalue()

    def close(self):
        super(MemoryBuffered, self).close()
        self._inner.close()


class Scripted(object):
    """A file object whose methods answer or raise what the test says."""

    def __init__(self, **answers):
        self.closed = answers.pop("closed", False)
        self.answers = answers
        self.calls = []

    def _answer(self, name, *args):
        self.calls.append((name,) + args)
        answer = self.answers.get(name)
        if isinstance(answer, BaseException):
            raise answer
        return answer(*args) if callable(answer) else answer

    def __getattr__(self, name):
        if name in ("answers", "calls"):
            raise AttributeError(name)
        return lambda *args: self._answer(name, *args)


def file_kinds(data=b""):
    """One file object of every kind the managed side proxies."""
    from zorvik.nexbase import BytesAsStream
    return [("BytesIO", io.BytesIO(data)), ("RawIOBase", support.RawFile(data)),
            ("BufferedIOBase", MemoryBuffered(data)), ("BytesAsStream", BytesAsStream(data))]


def in_turn(*answers):
    """A Scripted answer that answers each of `answers` in turn and the last one for good: a
    callable is called with the call's arguments, an exception is raised."""
    left = list(answers)

    def answer(*args):
        now = left.pop(0) if len(left) > 1 else left[0]
        if isinstance(now, BaseException):
            raise now
        return now(*args) if callable(now) else now
    return answer


def pipe_that_does_not_block(full=False):
    """(read end, write end) of a pipe as FileIO objects that do not block, written in C as
    the interpreter's own files are: readinto answers None while the pipe is empty, and
    write while it is full (`full`: it is full already). The caller closes both."""
    read, write = os.pipe()
    os.set_blocking(read, False)
    os.set_blocking(write, False)
    if full:
        # a pipe holds at most a few MiB (pipe-max-size): bounded, in case the write end blocks after all
        try:
            for _ in range(4096):
                os.write(write, b"\0" * 65536)
            raise AssertionError("a pipe took 256 MiB without filling")
        except BlockingIOError:
            pass
    return io.FileIO(read, "rb"), io.FileIO(write, "wb")


def through_pipe(data, call):
    """What `call` returns given the read end of a real pipe (a file object that cannot seek)
    that a thread of its own writes the data into; the pipe is closed after."""
    import threading
    read, write = os.pipe()

    def feed():
        try:
            with open(write, "wb") as end:
                end.write(data)
        except BrokenPipeError:
            pass
    feeder = threading.Thread(target=feed)
    feeder.start()
    try:
        with open(read, "rb") as end:
            return call(end)
    finally:
        feeder.join()


def open_by_route(scene, route, data, path):
    """Opens into `scene` the data the file at `path` holds: by its path ("path"), through a file
    object of it ("file"), a BytesIO of the data ("stream" or "bytes") or a real pipe (any other)."""
    if route == "path":
        scene.open(path)
    elif route == "file":
        with open(path, "rb") as stream:
            scene.open(stream)
    elif route in ("stream", "bytes"):
        scene.open(io.BytesIO(data))
    else:
        through_pipe(data, scene.open)
    return scene


class Interrupted(Exception):
    """What the signal handler of `interrupted_after` raises."""

    TEXT = "the wait was interrupted"


def raise_interrupted(number, frame):
    raise Interrupted(Interrupted.TEXT)


@contextlib.contextmanager
def interrupted_after(seconds, handler=raise_interrupted):
    """A timer's signal (SIGALRM) comes `seconds` into the block, and its handler raises:
    Interrupted, or KeyboardInterrupt with signal.default_int_handler, as Ctrl-C does."""
    before = signal.signal(signal.SIGALRM, handler)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    try:
        yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, before)


class Rewritten(io.RawIOBase):
    """A file that seeks over the bytes `first`, which are `then` once it has given `switch` bytes (a
    source rewritten in place while it is read), giving at most `most` bytes a call where that is given."""

    def __init__(self, first, then, switch, most=None):
        super(Rewritten, self).__init__()
        self.versions, self.switch, self.most = (first, then), switch, most
        self.position = self.given = 0

    def readable(self):
        return True

    def seekable(self):
        return True

    def seek(self, offset, whence=0):
        self.position = offset if whence == 0 else self.position + offset if whence == 1 else len(self.versions[0]) + offset
        return self.position

    def tell(self):
        return self.position

    def readinto(self, b):
        data = self.versions[self.given >= self.switch]
        piece = data[self.position:self.position + min(len(b), self.most or len(b))]
        b[:len(piece)] = piece
        self.position += len(piece)
        self.given += len(piece)
        return len(piece)


class SwitchedAt(io.RawIOBase):
    """A file that seeks over the bytes `first`, which are `then` from its `at`-th call of `on`
    ("read" or "seek") on, that call included (a source rewritten in place while it is read); it
    counts its reads and seeks (`calls`), so that an open of `first` alone tells how many a
    switch may fall on."""

    def __init__(self, first, then, at=0, on="read"):
        super(SwitchedAt, self).__init__()
        self.inner, self.then, self.at, self.on = io.BytesIO(first), then, at, on
        self.calls = {"read": 0, "seek": 0}

    def _call(self, name):
        self.calls[name] += 1
        if name == self.on and self.calls[name] == self.at:
            place = self.inner.tell()
            self.inner = io.BytesIO(self.then)
            self.inner.seek(place)

    def readable(self):
        return True

    def seekable(self):
        return True

    def tell(self):
        return self.inner.tell()

    def seek(self, offset, whence=0):
        self._call("seek")
        return self.inner.seek(offset, whence)

    def readinto(self, b):
        self._call("read")
        return self.inner.readinto(b)
