using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The fixed shim of System.IO.Stream: the stream operations behind the Python
    /// stream wrapper, its type test, type object and casts. Booleans cross as one byte.
    /// A failure is reported as a pending Python error and answers the value given
    /// here; the native side learns of it from the error indicator alone.
    /// </summary>
    public static unsafe class SiApiStream
    {
        private static readonly ShimHelpers<Stream> Types = new ShimHelpers<Stream>(null, "a Stream");

        private static Stream Of(IntPtr handle)
        {
            object target = Handles.Get(handle);
            if (target is Stream stream) return stream;
            throw new InvalidCastException("the handle does not hold a System.IO.Stream but " +
                                           (target == null ? "null" : target.GetType().FullName));
        }

        [UnmanagedCallersOnly]
        public static byte CanRead(IntPtr handle)
        {
            try { return Of(handle).CanRead ? (byte)1 : (byte)0; }
            catch (Exception e) { PyStreamProxy.Report(e); return 0; }
        }

        [UnmanagedCallersOnly]
        public static byte CanSeek(IntPtr handle)
        {
            try { return Of(handle).CanSeek ? (byte)1 : (byte)0; }
            catch (Exception e) { PyStreamProxy.Report(e); return 0; }
        }

        [UnmanagedCallersOnly]
        public static byte CanWrite(IntPtr handle)
        {
            try { return Of(handle).CanWrite ? (byte)1 : (byte)0; }
            catch (Exception e) { PyStreamProxy.Report(e); return 0; }
        }

        [UnmanagedCallersOnly]
        public static long Length(IntPtr handle)
        {
            try { return Of(handle).Length; }
            catch (Exception e) { PyStreamProxy.Report(e); return -1; }
        }

        [UnmanagedCallersOnly]
        public static long Position(IntPtr handle)
        {
            try { return Of(handle).Position; }
            catch (Exception e) { PyStreamProxy.Report(e); return -1; }
        }

        [UnmanagedCallersOnly]
        public static void Close(IntPtr handle)
        {
            try { Of(handle).Close(); }
            catch (Exception e) { PyStreamProxy.Report(e); }
        }

        [UnmanagedCallersOnly]
        public static void Flush(IntPtr handle)
        {
            try { Of(handle).Flush(); }
            catch (Exception e) { PyStreamProxy.Report(e); }
        }

        /// <summary>Bytes read into the buffer, 0 at the end of the stream.</summary>
        [UnmanagedCallersOnly]
        public static int Read(IntPtr handle, byte* buffer, int count)
        {
            try { return Of(handle).Read(new Span<byte>(buffer, count)); }
            catch (Exception e) { PyStreamProxy.Report(e); return 0; }
        }

        [UnmanagedCallersOnly]
        public static long Seek(IntPtr handle, long offset, int origin)
        {
            try { return Of(handle).Seek(offset, (SeekOrigin)origin); }
            catch (Exception e) { PyStreamProxy.Report(e); return -1; }
        }

        /// <summary>Cuts or extends the stream at `length`, or at its position when `atPosition` is set; the new length.</summary>
        [UnmanagedCallersOnly]
        public static long SetLength(IntPtr handle, int atPosition, long length)
        {
            try
            {
                Stream stream = Of(handle);
                stream.SetLength(atPosition != 0 ? stream.Position : length);
                return stream.Length;
            }
            catch (Exception e) { PyStreamProxy.Report(e); return -1; }
        }

        [UnmanagedCallersOnly]
        public static void Write(IntPtr handle, byte* buffer, int count)
        {
            try { Of(handle).Write(new ReadOnlySpan<byte>(buffer, count)); }
            catch (Exception e) { PyStreamProxy.Report(e); }
        }

        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(IntPtr handle) => Types.IsAssignable(handle);

        [UnmanagedCallersOnly]
        public static int btp_TypeOf(IntPtr* type) => Types.TypeOf(type);

        /// <summary>1 with a fresh handle (null for a null reference); fails like a managed cast expression.</summary>
        [UnmanagedCallersOnly]
        public static int btp_CastTo(VariantArg* value, IntPtr* result)
        {
            try
            {
                if (value->Kind > 1) return 0;
                *result = Handles.New((Stream)Handles.Get(value->Value));
                return 1;
            }
            catch (Exception e) { PyStreamProxy.Report(e); return -1; }
        }

        /// <summary>The object itself when it is a stream, else null (status 1 either way).</summary>
        [UnmanagedCallersOnly]
        public static int btp_ReInterpretObj(IntPtr handle, IntPtr* result)
        {
            try
            {
                *result = Handles.Get(handle) is Stream stream ? Handles.New(stream) : IntPtr.Zero;
                SiApiCollectionSupport.RefuseReinterpretResult();
                return 1;
            }
            catch (Exception e) { PyStreamProxy.Report(e); return 0; }
        }

        /// <summary>1 with a fresh handle for a stream, 0 for an object of another type.</summary>
        [UnmanagedCallersOnly]
        public static int btp_CastAs(IntPtr* handle, IntPtr* result) => Types.CastAs(handle, result);
    }
}
