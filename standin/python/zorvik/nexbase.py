"""Byte streams that zorvik.orbyte can hand to the managed side.

``BytesAsStream`` is an in-memory, seekable byte stream. Passed where the
managed API expects a System.IO.Stream, it travels as itself and the managed
side reads and writes it through its file methods (``read``/``readinto``,
``write``, ``seek``, ``tell``, ``truncate``, ``flush``, ``close``,
``readable``/``writable``/``seekable`` and the ``closed`` attribute).

It is deliberately not an ``io.RawIOBase``/``io.BufferedIOBase`` subclass:
orbyte accepts those on their own, and keeping this type apart is what lets the
BytesAsStream branch of the stream conversion be exercised.
"""

import io

__all__ = ["BytesAsStream"]


class BytesAsStream(object):
    """A seekable stream over an in-memory byte buffer.

    ``BytesAsStream(data=b"", read_only=False)`` starts with a copy of
    ``data`` (any bytes-like object), positioned at 0. With ``read_only`` the
    stream refuses writes and truncation, as a managed stream with
    ``CanWrite == false`` does.

    The content stays available through ``getvalue()`` after ``close()``:
    managed code commonly disposes the stream it has just written, and the
    bytes must not be lost with it.
    """

    def __init__(self, data=b"", read_only=False):
        self._buffer = io.BytesIO(bytes(memoryview(data)))
        self._read_only = bool(read_only)
        self._final = None  # the content, kept once the stream is closed

    # -- state ---------------------------------------------------------------

    @property
    def closed(self):
        # orbyte requires exactly a bool here
        return self._buffer.closed

    def _check_open(self):
        if self._buffer.closed:
            raise ValueError("I/O operation on closed stream")

    def _check_writable(self):
        self._check_open()
        if self._read_only:
            raise io.UnsupportedOperation("the stream is read-only")

    def readable(self):
        self._check_open()
        return True

    def writable(self):
        self._check_open()
        return not self._read_only

    def seekable(self):
        self._check_open()
        return True

    def isatty(self):
        self._check_open()
        return False

    def fileno(self):
        raise io.UnsupportedOperation("BytesAsStream has no file descriptor")

    def close(self):
        if not self._buffer.closed:
            self._final = self._buffer.getvalue()
            self._buffer.close()

    def flush(self):
        self._check_open()

    def getvalue(self):
        """The whole content as bytes, also after the stream was closed."""
        if self._buffer.closed:
            return self._final
        return self._buffer.getvalue()

    # -- positioning ---------------------------------------------------------

    def tell(self):
        self._check_open()
        return self._buffer.tell()

    def seek(self, offset, whence=io.SEEK_SET):
        self._check_open()
        return self._buffer.seek(offset, whence)

    def truncate(self, size=None):
        """Sets the length to ``size`` bytes (default: the current position).

        A larger size extends the content with zero bytes, as a file or a
        managed SetLength does (io.BytesIO alone would ignore it). The
        position is left where it was, even when it is now past the end.
        """
        self._check_writable()
        if size is None:
            size = self._buffer.tell()
        size = size.__index__()
        position = self._buffer.tell()
        length = self._buffer.seek(0, io.SEEK_END)
        if size <= length:
            self._buffer.seek(position)
            return self._buffer.truncate(size)
        self._buffer.write(bytes(size - length))
        self._buffer.seek(position)
        return size

    # -- reading -------------------------------------------------------------

    def read(self, size=-1):
        self._check_open()
        return self._buffer.read(-1 if size is None else size)

    def readall(self):
        return self.read(-1)

    def readinto(self, b):
        # The managed side lends its buffer only for the duration of the call;
        # io.BytesIO copies straight into it and keeps no reference.
        self._check_open()
        return self._buffer.readinto(b)

    def readline(self, size=-1):
        self._check_open()
        return self._buffer.readline(-1 if size is None else size)

    def readlines(self, hint=-1):
        self._check_open()
        return self._buffer.readlines(-1 if hint is None else hint)

    def __iter__(self):
        self._check_open()
        return self

    def __next__(self):
        line = self.readline()
        if not line:
            raise StopIteration
        return line

    # -- writing -------------------------------------------------------------

    def write(self, b):
        # Copies the data: the managed side's buffer is valid only during
        # this call, so no view of it may be kept.
        self._check_writable()
        return self._buffer.write(b)

    def writelines(self, lines):
        self._check_writable()
        for line in lines:
            self._buffer.write(line)

    # -- context manager -----------------------------------------------------

    def __enter__(self):
        self._check_open()
        return self

    def __exit__(self, *exc_info):
        self.close()

    def __repr__(self):
        state = "closed" if self.closed else "position=%d" % self._buffer.tell()
        return "<%s.%s size=%d %s%s>" % (
            type(self).__module__,
            type(self).__name__,
            len(self.getvalue()),
            state,
            " read-only" if self._read_only else "",
        )
