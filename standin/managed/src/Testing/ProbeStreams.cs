using System;
using System.IO;
using System.Runtime.InteropServices;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>
    /// A managed stream over a memory stream whose capabilities, chunk size and
    /// failures a test chooses, and which counts the calls it receives.
    /// </summary>
    public sealed class ProbeStream : Stream
    {
        public const int NotSeekable = 1, NotReadable = 2, NotWritable = 4;
        public const int FailRead = 1, FailWrite = 2, FailSeek = 4, FailFlush = 8, FailClose = 16, FailSetLength = 32,
            FailCanSeek = 64, FailPosition = 128;

        private readonly MemoryStream _inner;
        private readonly int _shape;
        private readonly int _chunk;
        public int Failures;
        public int ReadCalls, SeekCalls, FlushCalls, CloseCalls, SetLengthCalls, WriteCalls;
        public int LastReadCount = -1, LastSeekOrigin = -1;
        public long LastSeekOffset;

        public ProbeStream(byte[] content, int shape, int chunk)
        {
            _inner = new MemoryStream();
            _inner.Write(content, 0, content.Length);
            _inner.Position = 0;
            _shape = shape;
            _chunk = chunk;
        }

        private void Fail(int which, string operation)
        {
            if ((Failures & which) != 0) throw new IOException(operation + " failed as the test asked");
        }

        public byte[] Content => _inner.ToArray();

        public override bool CanRead => (_shape & NotReadable) == 0;
        public override bool CanWrite => (_shape & NotWritable) == 0;

        public override bool CanSeek
        {
            get
            {
                Fail(FailCanSeek, "CanSeek");
                return (_shape & NotSeekable) == 0;
            }
        }

        public override long Length => _inner.Length;

        public override long Position
        {
            get
            {
                Fail(FailPosition, "Position");
                return _inner.Position;
            }
            set => Seek(value, SeekOrigin.Begin);
        }

        public override int Read(byte[] buffer, int offset, int count)
        {
            ReadCalls++;
            LastReadCount = count;
            Fail(FailRead, "Read");
            if (!CanRead) throw new NotSupportedException("the stream is not readable");
            // a short read, as pipes and network streams give
            if (_chunk > 0 && count > _chunk) count = _chunk;
            return _inner.Read(buffer, offset, count);
        }

        public override void Write(byte[] buffer, int offset, int count)
        {
            WriteCalls++;
            Fail(FailWrite, "Write");
            if (!CanWrite) throw new NotSupportedException("the stream is not writable");
            _inner.Write(buffer, offset, count);
        }

        public override long Seek(long offset, SeekOrigin origin)
        {
            SeekCalls++;
            LastSeekOffset = offset;
            LastSeekOrigin = (int)origin;
            Fail(FailSeek, "Seek");
            if ((_shape & NotSeekable) != 0) throw new NotSupportedException("the stream is not seekable");
            return _inner.Seek(offset, origin);
        }

        public override void SetLength(long value)
        {
            SetLengthCalls++;
            Fail(FailSetLength, "SetLength");
            _inner.SetLength(value);
        }

        public override void Flush()
        {
            FlushCalls++;
            Fail(FailFlush, "Flush");
        }

        public override void Close()
        {
            CloseCalls++;
            Fail(FailClose, "Close");
            base.Close();
        }
    }

    /// <summary>
    /// Managed streams for the stream wrapper, and the raw-I/O callbacks driven with
    /// Python file objects, both one slot at a time and through the managed proxy
    /// stream. Byte buffers lent to Python are managed arrays, pinned for the call only.
    /// </summary>
    public static unsafe partial class Probe
    {
        private const int RawIoTable = 7;

        /// <summary>The managed array the last raw-I/O call lent to Python.</summary>
        private static byte[] _lastLent = Array.Empty<byte>();

        private static byte[] Bytes(byte* data, int length)
        {
            var bytes = new byte[length];
            if (length > 0) new ReadOnlySpan<byte>(data, length).CopyTo(bytes);
            return bytes;
        }

        private static int CopyOut(byte[] bytes, byte* output, int capacity)
        {
            int count = Math.Min(bytes.Length, capacity);
            if (count > 0) new ReadOnlySpan<byte>(bytes, 0, count).CopyTo(new Span<byte>(output, count));
            return bytes.Length;
        }

        private static void ReportStreamFailure(Exception e) => PyStreamProxy.Report(e);

        // ------------------------------------------------------------ managed streams

        /// <summary>A fresh handle to a memory stream holding the bytes, positioned at 0.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewMemoryStream(byte* data, int length)
        {
            try
            {
                var stream = new MemoryStream();
                stream.Write(Bytes(data, length));
                stream.Position = 0;
                return Handles.New(stream);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>A fresh handle to a probe stream (shape: ProbeStream.Not*; chunk: largest read, 0 for any).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewProbeStream(byte* data, int length, int shape, int chunk)
        {
            try { return Handles.New(new ProbeStream(Bytes(data, length), shape, chunk)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static int SetStreamFailures(IntPtr handle, int failures)
        {
            try
            {
                ((ProbeStream)Handles.Get(handle)).Failures = failures;
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        /// <summary>
        /// Counters of a probe stream: 0 reads, 1 seeks, 2 flushes, 3 closes, 4 set-lengths,
        /// 5 writes, 6 the count of the last read, 7 the origin of the last seek,
        /// 8 the offset of the last seek.
        /// </summary>
        [UnmanagedCallersOnly]
        public static long StreamCounter(IntPtr handle, int which)
        {
            try
            {
                var stream = (ProbeStream)Handles.Get(handle);
                switch (which)
                {
                    case 0: return stream.ReadCalls;
                    case 1: return stream.SeekCalls;
                    case 2: return stream.FlushCalls;
                    case 3: return stream.CloseCalls;
                    case 4: return stream.SetLengthCalls;
                    case 5: return stream.WriteCalls;
                    case 6: return stream.LastReadCount;
                    case 7: return stream.LastSeekOrigin;
                    case 8: return stream.LastSeekOffset;
                    default: throw new ArgumentOutOfRangeException(nameof(which));
                }
            }
            catch (Exception e) { Native.Report(e); return long.MinValue; }
        }

        /// <summary>The whole content of a memory or probe stream (also once closed); copies at most `capacity` bytes.</summary>
        [UnmanagedCallersOnly]
        public static int StreamContent(IntPtr handle, byte* output, int capacity)
        {
            try
            {
                switch (Handles.Get(handle))
                {
                    case MemoryStream memory: return CopyOut(memory.ToArray(), output, capacity);
                    case ProbeStream probe: return CopyOut(probe.Content, output, capacity);
                    default: throw new InvalidCastException("not a memory or probe stream");
                }
            }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        /// <summary>Position of a stream, or -1 once it is closed.</summary>
        [UnmanagedCallersOnly]
        public static long StreamPosition(IntPtr handle)
        {
            try
            {
                var stream = (Stream)Handles.Get(handle);
                return stream.CanSeek ? stream.Position : -1;
            }
            catch (Exception e) { Native.Report(e); return long.MinValue; }
        }

        /// <summary>
        /// A (borrowed) handle as a new Python str: "Type:" and the full name for a
        /// System.Type, else the full name of the object's type ("null" for none).
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr StreamHandleName(IntPtr handle)
        {
            try
            {
                object target = Handles.Get(handle);
                string text = target switch
                {
                    null => "null",
                    Type type => "Type:" + type.FullName,
                    _ => target.GetType().FullName,
                };
                return Native.PyString(text);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        // ------------------------------------------------------ raw-I/O slots, one call

        /// <summary>
        /// Calls slot `slot` of the raw-I/O table with the file object, as the proxy does.
        /// Write slots lend a managed copy of `data` (slot 1 writes the byte `count`); the
        /// read slot lends a managed array of `count` bytes, each 0xEE at first, and copies
        /// it into `data` after the call. `offset` and `whence` go to seek, `offset` to
        /// truncate. `*result` receives the slot's answer; the call answers 1, or 0 when a
        /// managed exception was reported.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int RawIo(int slot, IntPtr file, byte* data, int count, long offset, int whence, long* result)
        {
            try
            {
                IntPtr function = Native.StaticTables[RawIoTable][slot];
                if (function == IntPtr.Zero) throw new InvalidOperationException("the raw-I/O table has no slot " + slot);
                switch (slot)
                {
                    case 0:
                    case 2:
                    {
                        byte[] lent = slot == 0 ? Bytes(data, count) : new byte[count];
                        if (slot == 2) Array.Fill(lent, (byte)0xEE);
                        _lastLent = lent;
                        fixed (byte* pinned = lent)
                        {
                            *result = ((delegate* unmanaged<IntPtr, byte*, int, int>)function)(file, pinned, count);
                        }
                        if (slot == 2 && count > 0) new ReadOnlySpan<byte>(lent).CopyTo(new Span<byte>(data, count));
                        break;
                    }
                    case 1: *result = ((delegate* unmanaged<IntPtr, byte, int>)function)(file, (byte)count); break;
                    case 4: *result = ((delegate* unmanaged<IntPtr, long, int, long>)function)(file, offset, whence); break;
                    case 5: *result = ((delegate* unmanaged<IntPtr, long, int>)function)(file, offset); break;
                    case 7:
                        ((delegate* unmanaged<IntPtr, void>)function)(file);
                        *result = 0;
                        break;
                    case 3:
                    case 6:
                    case 8:
                    case 9:
                    case 10: *result = ((delegate* unmanaged<IntPtr, int>)function)(file); break;
                    case 11:
                    case 12: *result = ((delegate* unmanaged<IntPtr, long>)function)(file); break;
                    default: throw new ArgumentOutOfRangeException(nameof(slot));
                }
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        /// <summary>The current content of the managed array the last raw-I/O call lent.</summary>
        [UnmanagedCallersOnly]
        public static int LastLentBytes(byte* output, int capacity)
        {
            try { return CopyOut(_lastLent, output, capacity); }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        // ------------------------------------------------------- through the proxy

        /// <summary>
        /// Reads the file through a proxy with reads of at most `chunk` bytes until the
        /// end; copies at most `capacity` bytes out and answers the total, or -1 on
        /// failure (a Python error the file raised stays pending as it was).
        /// </summary>
        [UnmanagedCallersOnly]
        public static long ProxyCopyOut(IntPtr file, int chunk, byte* output, int capacity)
        {
            try
            {
                using var proxy = new PyStreamProxy(file, leaveOpen: true);
                using var copy = new MemoryStream();
                var buffer = new byte[chunk];
                int read;
                while ((read = proxy.Read(buffer, 0, chunk)) > 0) copy.Write(buffer, 0, read);
                return CopyOut(copy.ToArray(), output, capacity);
            }
            catch (Exception e) { ReportStreamFailure(e); return -1; }
        }

        /// <summary>Stream.CopyTo from the file through a proxy; the total, or -1.</summary>
        [UnmanagedCallersOnly]
        public static long ProxyCopyTo(IntPtr file, byte* output, int capacity)
        {
            try
            {
                using var proxy = new PyStreamProxy(file, leaveOpen: true);
                using var copy = new MemoryStream();
                proxy.CopyTo(copy);
                return CopyOut(copy.ToArray(), output, capacity);
            }
            catch (Exception e) { ReportStreamFailure(e); return -1; }
        }

        /// <summary>Bytes read one ReadByte at a time until the end; the total, or -1.</summary>
        [UnmanagedCallersOnly]
        public static long ProxyReadBytes(IntPtr file, byte* output, int capacity)
        {
            try
            {
                using var proxy = new PyStreamProxy(file, leaveOpen: true);
                using var copy = new MemoryStream();
                int value;
                while ((value = proxy.ReadByte()) >= 0) copy.WriteByte((byte)value);
                return CopyOut(copy.ToArray(), output, capacity);
            }
            catch (Exception e) { ReportStreamFailure(e); return -1; }
        }

        /// <summary>
        /// Writes the bytes through a proxy in writes of at most `chunk` bytes (0: one
        /// write; -1: one WriteByte per byte), then flushes; 1, or 0 on failure.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int ProxyWrite(IntPtr file, byte* data, int count, int chunk)
        {
            try
            {
                using var proxy = new PyStreamProxy(file, leaveOpen: true);
                byte[] bytes = Bytes(data, count);
                if (chunk < 0)
                {
                    foreach (byte b in bytes) proxy.WriteByte(b);
                }
                else
                {
                    int step = chunk == 0 ? Math.Max(count, 1) : chunk;
                    int done = 0;
                    do
                    {
                        int size = Math.Min(step, count - done);
                        proxy.Write(bytes, done, size);
                        done += size;
                    } while (done < count);
                }
                proxy.Flush();
                return 1;
            }
            catch (Exception e) { ReportStreamFailure(e); return 0; }
        }

        /// <summary>
        /// Writes the bytes through a proxy; when the file raises, the failure is caught and
        /// the proxy used again as managed code may: `then` 0 writes the bytes again, 1
        /// flushes, 2 takes the Python error first and then writes again. Then flushes; 1,
        /// or 0 on failure.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int ProxyWriteAfterFailure(IntPtr file, byte* data, int count, int then)
        {
            try
            {
                using var proxy = new PyStreamProxy(file, leaveOpen: true);
                byte[] bytes = Bytes(data, count);
                try
                {
                    proxy.Write(bytes, 0, count);
                }
                catch (PythonErrorPendingException failure)
                {
                    if (then == 2) failure.Take();
                    if (then == 1) proxy.Flush();
                    else proxy.Write(bytes, 0, count);
                }
                proxy.Flush();
                return 1;
            }
            catch (Exception e) { ReportStreamFailure(e); return 0; }
        }

        /// <summary>
        /// What a managed method sees of a stream argument (kind 0: a handle; kind 2: a
        /// Python file object, proxied): capabilities (bit 0 read, 1 write, 2 seek),
        /// length and position; 1, or 0 on failure.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int StreamArgument(int kind, IntPtr value, int* capabilities, long* length, long* position)
        {
            try
            {
                Stream stream;
                PyStreamProxy proxy = null;
                if (kind == 2)
                {
                    stream = proxy = new PyStreamProxy(value, leaveOpen: true);
                }
                else if (kind == 0)
                {
                    stream = (Stream)Handles.Get(value);
                }
                else
                {
                    throw new ArgumentException("a stream argument of kind " + kind);
                }
                try
                {
                    *capabilities = (stream.CanRead ? 1 : 0) | (stream.CanWrite ? 2 : 0) | (stream.CanSeek ? 4 : 0);
                    *length = stream.CanSeek ? stream.Length : -1;
                    *position = stream.CanSeek ? stream.Position : -1;
                }
                finally { proxy?.Dispose(); }
                return 1;
            }
            catch (Exception e) { ReportStreamFailure(e); return 0; }
        }

        /// <summary>Sets the length of the file through a proxy, then reads the position: the position, or -1.</summary>
        [UnmanagedCallersOnly]
        public static long ProxySetLength(IntPtr file, long length)
        {
            try
            {
                using var proxy = new PyStreamProxy(file, leaveOpen: true);
                proxy.SetLength(length);
                return proxy.Position;
            }
            catch (Exception e) { ReportStreamFailure(e); return -1; }
        }

        /// <summary>Disposes a proxy over the file, which closes it; 1, or 0.</summary>
        [UnmanagedCallersOnly]
        public static int ProxyDispose(IntPtr file)
        {
            try
            {
                new PyStreamProxy(file).Dispose();
                return 1;
            }
            catch (Exception e) { ReportStreamFailure(e); return 0; }
        }

        /// <summary>A fresh handle to a proxy over the file; disposing the managed stream closes the file.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewProxyStream(IntPtr file)
        {
            try { return Handles.New(new PyStreamProxy(file)); }
            catch (Exception e) { ReportStreamFailure(e); return IntPtr.Zero; }
        }
    }
}
