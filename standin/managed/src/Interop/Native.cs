using System;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>The native callbacks the extension module registers at start-up, and helpers over them.</summary>
    public static unsafe class Native
    {
        public static delegate* unmanaged<IntPtr, IntPtr, void> ExceptionCallback;
        public static delegate* unmanaged<IntPtr*, PyStringArg*, int> CatchAndClearError;
        public static delegate* unmanaged<ushort*, int, IntPtr> U16BufferBuilder;
        public static delegate* unmanaged<ushort*, int, IntPtr> StrBuilder;
        public static delegate* unmanaged<ushort*, int, IntPtr> UnraisableStrBuilder;
        public static delegate* unmanaged<byte*, int, IntPtr> BytesBuilder;
        public static IntPtr* ObjApi;
        public static IntPtr** StaticTables;
        public static IntPtr** GenericTables;
        public static IntPtr* Upcalls;
        public static int InitServicesCalls;

        // The exchange service's registrations and service starts as they came, the last 64
        // (test probe: StartCalls).
        private static readonly string[] StartCalls = new string[64];
        private static long _startCallCount;

        internal static void NoteStartCall(string member) => StartCalls[_startCallCount++ % StartCalls.Length] = member;

        /// <summary>The noted start calls, oldest first, joined by ";".</summary>
        internal static string StartCallsText()
        {
            long count = _startCallCount, first = Math.Max(0, count - StartCalls.Length);
            var names = new string[count - first];
            for (long i = first; i < count; i++) names[i - first] = StartCalls[i % StartCalls.Length];
            return string.Join(";", names);
        }

        /// <summary>A new Python str for a managed string, or null with the Python error pending.</summary>
        public static IntPtr PyString(string s)
        {
            if (StrBuilder == null) return IntPtr.Zero;
            s ??= string.Empty;
            fixed (char* p = s)
            {
                return StrBuilder((ushort*)p, s.Length);
            }
        }

        /// <summary>
        /// Reports a managed exception as a pending Python error; one that a Python file's
        /// failure caused is reported as that failure (PyStreamProxy.Cause), whose Python
        /// error would otherwise be overwritten unseen, or left pending as it is.
        /// </summary>
        public static void Report(Exception e)
        {
            if (ExceptionCallback == null) return;
            e = PyStreamProxy.Cause(e);
            if (e == null) return;
            IntPtr first = PyString(e.GetType().FullName);
            IntPtr second = PyString(e.Message);
            ExceptionCallback(first, second);
        }
    }
}
