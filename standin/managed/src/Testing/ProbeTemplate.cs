using System;
using System.Runtime.InteropServices;
using Zorvik.Orbyte;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>
    /// Entry points in the shapes of generated getters, for members no product type has
    /// yet and for faults a real shim shows only rarely: a value returned together
    /// with a reported error.
    /// </summary>
    public static unsafe partial class Probe
    {
        /// <summary>When set, the getters below report an error and still return their fresh handle.</summary>
        private static bool ReportWithValue;

        [UnmanagedCallersOnly]
        public static void SetReportWithValue(int on) => ReportWithValue = on != 0;

        private static IntPtr FreshValue()
        {
            IntPtr value = Handles.New(new object());
            if (ReportWithValue) Native.Report(new InvalidOperationException("reported together with a value"));
            return value;
        }

        /// <summary>An instance getter of a class-typed property.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr GetFreshValue(IntPtr handle)
        {
            try
            {
                Handles.Get(handle);
                return FreshValue();
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>A static getter of a class-typed property.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr GetStaticFreshValue()
        {
            try { return FreshValue(); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        private static byte FlagsValue = (byte)PropertyFlags.Animatable;

        /// <summary>The value GetFlags answers from now on (any byte, a member's or not).</summary>
        [UnmanagedCallersOnly]
        public static void SetFlagsValue(int value) => FlagsValue = (byte)value;

        /// <summary>An instance getter of a property of the byte-based flag enumeration.</summary>
        [UnmanagedCallersOnly]
        public static byte GetFlags(IntPtr handle)
        {
            try
            {
                Handles.Get(handle);
                return FlagsValue;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }
    }
}
