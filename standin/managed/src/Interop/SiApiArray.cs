using System;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The fixed shim of System.Array (one-dimensional): element access and stores,
    /// search, reversal and sorting; never a change of length. A slice is taken in one
    /// call only from another managed array.
    /// </summary>
    public static unsafe class SiApiArray
    {
        private static readonly ListShim<Array> Shim = new ListShim<Array>("Array", "an Array");

        [UnmanagedCallersOnly]
        public static int SqLength(IntPtr handle) => Shim.SqLength(handle);

        [UnmanagedCallersOnly]
        public static int SqContains(IntPtr handle, VariantArg* value) => Shim.SqContainsByEquals(handle, value);

        [UnmanagedCallersOnly]
        public static int SqGetItem(IntPtr handle, int index, IntPtr* item) => Shim.SqGetItem(handle, index, item);

        [UnmanagedCallersOnly]
        public static IntPtr SqGetItemNoCheck(IntPtr handle, int index) => Shim.SqGetItemNoCheck(handle, index);

        [UnmanagedCallersOnly]
        public static int SqSetItem(IntPtr handle, int index, VariantArg* value) => Shim.SqSetItem(handle, index, value);

        [UnmanagedCallersOnly]
        public static int SqSetItemNoChek(IntPtr handle, int index, VariantArg* value) =>
            Shim.SqSetItemNoCheck("SqSetItemNoChek", handle, index, value);

        [UnmanagedCallersOnly]
        public static int MpSetItems(IntPtr handle, VariantArg* source, int start, int count, int step) =>
            Shim.MpSetItems(handle, source, start, count, step);

        [UnmanagedCallersOnly]
        public static int Reverse(IntPtr handle) => Shim.Reverse(handle, Array.Reverse);

        [UnmanagedCallersOnly]
        public static int Sort(IntPtr handle, int reversed) => Shim.Sort(handle, reversed);

        [UnmanagedCallersOnly]
        public static int IndexBy(IntPtr handle, int startGiven, int start, int stopGiven, int stop, VariantArg* value) =>
            Shim.IndexBy(handle, startGiven, start, stopGiven, stop, value);

        [UnmanagedCallersOnly]
        public static int CountOf(IntPtr handle, VariantArg* value) => Shim.CountOf(handle, value);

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
