using System;
using System.Collections;
using System.Runtime.InteropServices;

// The fixed shims of the two collection bases: the type members only, the same five for
// each, written once in ShimHelpers (which says why each shim lists its own entry points).
namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The fixed shim of CollectionBase. The collection operations of its wrapper run through
    /// the IList and ICollection shims on the same handle.
    /// </summary>
    public static unsafe class SiApiCollectionBase
    {
        private static readonly ShimHelpers<CollectionBase> Shim = new ShimHelpers<CollectionBase>("CollectionBase", "a CollectionBase");

        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(IntPtr handle) => Shim.IsAssignable(handle);

        [UnmanagedCallersOnly]
        public static int btp_TypeOf(IntPtr* type) => Shim.TypeOf(type);

        [UnmanagedCallersOnly]
        public static int btp_CastTo(VariantArg* value, IntPtr* result) => Shim.CastSource("btp_CastTo", value, result);

        [UnmanagedCallersOnly]
        public static int btp_ReInterpretObj(IntPtr handle, IntPtr* result) => Shim.ReInterpretObj(handle, result);

        [UnmanagedCallersOnly]
        public static int btp_CastAs(IntPtr handle, IntPtr* result) => Shim.CastAs(handle, result);
    }

    /// <summary>
    /// The fixed shim of ReadOnlyCollectionBase. The collection operations of its wrapper run
    /// through the ICollection shim on the same handle.
    /// </summary>
    public static unsafe class SiApiReadOnlyCollectionBase
    {
        private static readonly ShimHelpers<ReadOnlyCollectionBase> Shim = new ShimHelpers<ReadOnlyCollectionBase>("ReadOnlyCollectionBase", "a ReadOnlyCollectionBase");

        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(IntPtr handle) => Shim.IsAssignable(handle);

        [UnmanagedCallersOnly]
        public static int btp_TypeOf(IntPtr* type) => Shim.TypeOf(type);

        [UnmanagedCallersOnly]
        public static int btp_CastTo(VariantArg* value, IntPtr* result) => Shim.CastSource("btp_CastTo", value, result);

        [UnmanagedCallersOnly]
        public static int btp_ReInterpretObj(IntPtr handle, IntPtr* result) => Shim.ReInterpretObj(handle, result);

        [UnmanagedCallersOnly]
        public static int btp_CastAs(IntPtr handle, IntPtr* result) => Shim.CastAs(handle, result);
    }
}
