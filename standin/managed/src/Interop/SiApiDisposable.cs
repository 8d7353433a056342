using System;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The fixed shim of System.IDisposable: type test, type object and casts, over the
    /// managed type hierarchy of the object behind a handle record. A cast answers 1
    /// with a fresh handle (null for a null reference); "to" fails like a managed cast
    /// expression, "as" answers 0 for an object of another type.
    /// </summary>
    public static unsafe class SiApiDisposable
    {
        private static readonly ShimHelpers<IDisposable> Shim = new ShimHelpers<IDisposable>(null, "an IDisposable");

        [UnmanagedCallersOnly] public static int btp_IsAssignable(VariantArg* value) => Shim.IsAssignableRecord(value);
        [UnmanagedCallersOnly] public static int btp_TypeOf(IntPtr* type) => Shim.TypeOf(type);
        [UnmanagedCallersOnly] public static int btp_CastTo(VariantArg* value, IntPtr* result) => Shim.CastToRecord(value, result);
        [UnmanagedCallersOnly] public static int btp_CastAs(VariantArg* value, IntPtr* result) => Shim.CastAsRecord(value, result);
    }
}
