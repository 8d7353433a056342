using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// A raw-I/O callback failed: its Python error is pending and is the one to report,
    /// so whoever catches this leaves the error indicator as it is, or reports the Python
    /// error itself (Native.Report). Until then the proxy that failed refuses every call
    /// into Python with another one of these, naming the same failure.
    /// </summary>
    public sealed class PythonErrorPendingException : IOException
    {
        private readonly PyStreamProxy _proxy;
        private readonly PythonErrorPendingException _failure;

        public PythonErrorPendingException(string operation)
            : base("the Python file object failed in " + operation + "; its error is pending")
        {
            Operation = operation;
            _failure = this;
        }

        internal PythonErrorPendingException(string operation, PyStreamProxy proxy) : this(operation) => _proxy = proxy;

        /// <summary>The refusal of `refused` on a proxy whose earlier failure's error is still pending.</summary>
        internal PythonErrorPendingException(PythonErrorPendingException failure, string refused)
            : base("the Python file object failed in " + failure.Operation + " and its error is pending, so " +
                   refused + " is refused")
        {
            Operation = failure.Operation;
            _proxy = failure._proxy;
            _failure = failure;
        }

        public string Operation { get; }

        /// <summary>The pending Python error, taken out of the interpreter, in the words of the operation.</summary>
        public Exception Take()
        {
            Settle();
            return Marshalling.TakePythonError("the Python file object failed in " + Operation);
        }

        /// <summary>The error is no longer pending (taken, or handed to Python): the proxy may call Python again.</summary>
        internal void Settle() => _proxy?.Settled(_failure);
    }

    /// <summary>
    /// A managed stream over a Python file object: every operation calls into Python
    /// through the raw-I/O callback table, lending the caller's byte buffers for the
    /// duration of each call; the proxy buffers nothing itself. It holds a reference to
    /// the file object until it is disposed, which closes the file unless the proxy was
    /// made to leave it open, or until its last handle is freed, which flushes what was
    /// written through it and leaves closing to the file's other owners (or to the
    /// file's own end, when the proxy held the last reference). Both happen inside a
    /// Python call, as the callbacks need the interpreter lock; there is no finalizer.
    /// </summary>
    public sealed unsafe class PyStreamProxy : Stream, IPythonHolder
    {
        private const int RawIoTable = 7;
        private const int WriteSlot = 0, WriteByteSlot = 1, ReadSlot = 2, ReadByteSlot = 3, SeekSlot = 4,
            TruncateSlot = 5, FlushSlot = 6, CloseSlot = 7, ReadableSlot = 8, WritableSlot = 9, SeekableSlot = 10,
            TellSlot = 11, LengthSlot = 12, DiskNameSlot = 13;

        private IntPtr _file;
        private readonly bool _leaveOpen;
        /// <summary>The failure whose Python error is pending, until it is taken or handed to Python.</summary>
        private PythonErrorPendingException _failure;
        /// <summary>Bytes were written through the proxy since its last flush.</summary>
        private bool _unflushed;

        public PyStreamProxy(IntPtr file, bool leaveOpen = false)
        {
            if (file == IntPtr.Zero) throw new ArgumentNullException(nameof(file));
            ((delegate* unmanaged<IntPtr, void>)Native.ObjApi[1])(file);
            _file = file;
            _leaveOpen = leaveOpen;
        }

        /// <summary>
        /// A second proxy over the same file, with a reference of its own and the same
        /// closing rule, for a managed object that reads the file after the call that
        /// handed it over: the call ends its own proxy, the holder disposes this one.
        /// </summary>
        public PyStreamProxy Share() =>
            new PyStreamProxy(_file != IntPtr.Zero ? _file : throw new ObjectDisposedException(nameof(PyStreamProxy)), _leaveOpen);

        /// <summary>
        /// Reports a managed exception, unless it stands for a Python error already pending,
        /// which the caller then finds as the file raised it.
        /// </summary>
        public static void Report(Exception e)
        {
            if (e is PythonErrorPendingException pending)
            {
                // the caller is about to return to Python, which then raises the pending error
                pending.Settle();
                return;
            }
            Native.Report(e);
        }

        /// <summary>
        /// What to report for a managed failure that a Python file's failure caused: the file's
        /// Python error, with its type and text, rather than what the managed code made of it
        /// (a reader's or an archive's error wrapping the proxy's); the exception itself when
        /// no such failure caused it. Null, with the Python error left pending, for an
        /// interruption (KeyboardInterrupt from Ctrl-C, SystemExit, MemoryError, what a signal
        /// handler raised while the file's code ran): the call raises it as itself, as Python
        /// code lets it through every handler of errors. So is any exception a signal handler
        /// raised at a check of the call, or a callback into the program's code was interrupted
        /// by (InterruptionException), put back.
        /// </summary>
        internal static Exception Cause(Exception e)
        {
            for (Exception inner = e; inner != null; inner = inner.InnerException)
            {
                if (inner is InterruptionException raised)
                {
                    raised.Restore();
                    return null;
                }
                if (!(inner is PythonErrorPendingException pending)) continue;
                try
                {
                    if (Marshalling.PythonErrorPassesThrough())
                    {
                        pending.Settle();
                        return null;
                    }
                    return pending.Take();
                }
                catch (Exception unreadable)
                {
                    // a report must not fail: an exception escaping the shim ends the process
                    return unreadable;
                }
            }
            // a step that wrapped the handler's exception without it as the cause
            InterruptionException unreported = PendingSignals.TakeUnreported();
            if (unreported == null) return e;
            unreported.Restore();
            return null;
        }

        private static IntPtr Slot(int slot)
        {
            IntPtr function = Native.StaticTables[RawIoTable][slot];
            if (function == IntPtr.Zero) throw new InvalidOperationException("the raw-I/O callback table has no slot " + slot);
            return function;
        }

        /// <summary>
        /// The file, for a call into Python. While a failed call's Python error is pending,
        /// calling Python again would run it with that error set: what it answered would be
        /// taken for a failure (the interpreter's SystemError) and the file's error lost.
        /// </summary>
        private IntPtr Enter(string operation)
        {
            if (_file == IntPtr.Zero) throw new ObjectDisposedException(nameof(PyStreamProxy));
            if (_failure != null) throw new PythonErrorPendingException(_failure, operation);
            return _file;
        }

        /// <summary>A callback failed in `operation`: its error is pending, and the proxy waits until it is settled.</summary>
        private PythonErrorPendingException Failed(string operation) =>
            _failure = new PythonErrorPendingException(operation, this);

        internal void Settled(PythonErrorPendingException failure)
        {
            if (_failure == failure) _failure = null;
        }

        private bool Capability(int slot, string operation)
        {
            if (_file == IntPtr.Zero) return false;
            int answer = ((delegate* unmanaged<IntPtr, int>)Slot(slot))(Enter(operation));
            if (answer < 0) throw Failed(operation);
            return answer != 0;
        }

        public override bool CanRead => Capability(ReadableSlot, "readable");
        public override bool CanWrite => Capability(WritableSlot, "writable");
        public override bool CanSeek => Capability(SeekableSlot, "seekable");

        public override long Length
        {
            get
            {
                long length = ((delegate* unmanaged<IntPtr, long>)Slot(LengthSlot))(Enter("the length query"));
                switch (length)
                {
                    case -1: throw Failed("the length query");
                    case -2: throw new NotSupportedException("the Python file object is not seekable");
                    case -3: throw new ObjectDisposedException("the Python file object is closed");
                    default: return length;
                }
            }
        }

        /// <summary>
        /// The name of the file on disk the Python file object reads, with the descriptor it
        /// reads through: its `name` where that is a str and its fileno() answers one (a file
        /// opened by name); null for any other (a BytesIO, a file opened from a descriptor).
        /// The name is the file's word alone: whoever follows it checks that it leads to the
        /// descriptor's file (CompanionFolder.OfStream).
        /// </summary>
        internal string DiskName(out int descriptor)
        {
            IntPtr name;
            int number;
            int answer = ((delegate* unmanaged<IntPtr, IntPtr*, int*, int>)Slot(DiskNameSlot))(Enter("the name query"), &name, &number);
            descriptor = number;
            if (answer < 0) throw Failed("the name query");
            if (answer == 0) return null;
            try
            {
                return Marshalling.ReadString(name, out string text) ? text : throw Failed("the name query");
            }
            finally
            {
                Marshalling.DecRef(name);
            }
        }

        public override long Position
        {
            get
            {
                long position = ((delegate* unmanaged<IntPtr, long>)Slot(TellSlot))(Enter("tell"));
                if (position < 0) throw Failed("tell");
                return position;
            }
            set => Seek(value, SeekOrigin.Begin);
        }

        public override long Seek(long offset, SeekOrigin origin)
        {
            long position = ((delegate* unmanaged<IntPtr, long, int, long>)Slot(SeekSlot))(Enter("seek"), offset, (int)origin);
            if (position < 0) throw Failed("seek");
            return position;
        }

        public override void SetLength(long value)
        {
            if (((delegate* unmanaged<IntPtr, long, int>)Slot(TruncateSlot))(Enter("truncate"), value) != 0)
                throw Failed("truncate");
        }

        public override void Flush()
        {
            if (_file == IntPtr.Zero) return;
            if (((delegate* unmanaged<IntPtr, int>)Slot(FlushSlot))(Enter("flush")) != 0) throw Failed("flush");
            _unflushed = false;
        }

        public override int Read(byte[] buffer, int offset, int count)
        {
            ValidateBufferArguments(buffer, offset, count);
            return Read(new Span<byte>(buffer, offset, count));
        }

        /// <summary>
        /// One readinto call: the file may answer fewer bytes than asked. A file that does not
        /// block and has no bytes yet (its readinto answers None) is waited for by the read
        /// callback itself, which answers a count or fails, as its table says.
        /// </summary>
        public override int Read(Span<byte> buffer)
        {
            IntPtr file = Enter("readinto");
            fixed (byte* data = buffer)
            {
                int read = ((delegate* unmanaged<IntPtr, byte*, int, int>)Slot(ReadSlot))(file, data, buffer.Length);
                if (read < 0) throw Failed("readinto");
                return read;
            }
        }

        public override int ReadByte()
        {
            int value = ((delegate* unmanaged<IntPtr, int>)Slot(ReadByteSlot))(Enter("readinto"));
            if (value == -2) throw Failed("readinto");
            return value;
        }

        public override void Write(byte[] buffer, int offset, int count)
        {
            ValidateBufferArguments(buffer, offset, count);
            Write(new ReadOnlySpan<byte>(buffer, offset, count));
        }

        /// <summary>
        /// Writes until every byte is taken: a raw file may accept fewer bytes per call (the
        /// write callback waits for one that does not block and has no room yet, and runs the
        /// signal handlers before each call, so that Ctrl-C ends a write that a signal cut short).
        /// </summary>
        public override void Write(ReadOnlySpan<byte> buffer)
        {
            IntPtr file = Enter("write");
            var write = (delegate* unmanaged<IntPtr, byte*, int, int>)Slot(WriteSlot);
            fixed (byte* data = buffer)
            {
                int done = 0;
                do
                {
                    int written = write(file, data + done, buffer.Length - done);
                    if (written < 0) throw Failed("write");
                    if (written == 0 && buffer.Length > 0)
                        throw new IOException("the Python file object accepted none of " + (buffer.Length - done) + " bytes");
                    done += written;
                    _unflushed = true;
                } while (done < buffer.Length);
            }
        }

        public override void WriteByte(byte value)
        {
            int written = ((delegate* unmanaged<IntPtr, byte, int>)Slot(WriteByteSlot))(Enter("write"), value);
            if (written < 0) throw Failed("write");
            if (written == 0) throw new IOException("the Python file object accepted no byte");
            _unflushed = true;
        }

        protected override void Dispose(bool disposing)
        {
            IntPtr file = _file;
            if (disposing && file != IntPtr.Zero)
            {
                _file = IntPtr.Zero;
                try
                {
                    // the close callback keeps an error already pending and flushes by itself
                    if (!_leaveOpen) ((delegate* unmanaged<IntPtr, void>)Slot(CloseSlot))(file);
                }
                finally
                {
                    ((delegate* unmanaged<IntPtr, void>)Native.ObjApi[2])(file);
                }
            }
            base.Dispose(disposing);
        }

        /// <summary>
        /// The last handle went without a disposal: the bytes written through the proxy
        /// are flushed, so that none stays behind in the file's buffer when nobody closes
        /// it, and the reference goes also when the flush fails (its error stays pending).
        /// The handle release runs with no Python error pending, so the flush may call Python.
        /// </summary>
        void IPythonHolder.ReleasePython()
        {
            IntPtr file = _file;
            if (file == IntPtr.Zero) return;
            _file = IntPtr.Zero;
            try
            {
                if (_unflushed && ((delegate* unmanaged<IntPtr, int>)Slot(FlushSlot))(file) != 0)
                    throw new PythonErrorPendingException("flush");
            }
            finally
            {
                ((delegate* unmanaged<IntPtr, void>)Native.ObjApi[2])(file);
            }
        }
    }
}
