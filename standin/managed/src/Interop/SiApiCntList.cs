using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The fixed shim of the non-generic IList. Element access answers 0 done, 2 index
    /// out of range; positions given by Python (insert, pop, index bounds) count from
    /// the end when negative, as a Python list does. Bulk sources are taken when they
    /// are managed lists themselves; anything else is left to the caller's fallback.
    /// </summary>
    public static unsafe class SiApiCntList
    {
        private static readonly ListShim<IList> Shim = new ListShim<IList>("List", "an IList");

        [UnmanagedCallersOnly]
        public static int SqGetItem(IntPtr handle, int index, IntPtr* item) => Shim.SqGetItem(handle, index, item);

        [UnmanagedCallersOnly]
        public static IntPtr SqGetItemNoCheck(IntPtr handle, int index) => Shim.SqGetItemNoCheck(handle, index);

        [UnmanagedCallersOnly]
        public static int SqSetItem(IntPtr handle, int index, VariantArg* value) => Shim.SqSetItem(handle, index, value);

        [UnmanagedCallersOnly]
        public static int SqSetItemNoCheck(IntPtr handle, int index, VariantArg* value) =>
            Shim.SqSetItemNoCheck("SqSetItemNoCheck", handle, index, value);

        [UnmanagedCallersOnly]
        public static int Add(IntPtr handle, VariantArg* value) => Shim.Add(handle, value);

        [UnmanagedCallersOnly]
        public static int Insert(IntPtr handle, int index, VariantArg* value) => Shim.Insert(handle, index, value);

        [UnmanagedCallersOnly]
        public static int Remove(IntPtr handle, VariantArg* value) => Shim.Remove(handle, value);

        [UnmanagedCallersOnly]
        public static int RemoveAt(IntPtr handle, int index) => Shim.RemoveAt(handle, index);

        [UnmanagedCallersOnly]
        public static int Pop(IntPtr handle, int indexGiven, int index, IntPtr* item) => Shim.Pop(handle, indexGiven, index, item);

        [UnmanagedCallersOnly]
        public static int Clear(IntPtr handle) => Shim.Clear(handle);

        [UnmanagedCallersOnly]
        public static int SqInplaceConcat(IntPtr handle, VariantArg* source) =>
            Shim.SqInplaceConcat(handle, source, AddEach);

        private static void AddEach(IList list, object[] items)
        {
            foreach (object item in items) list.Add(item);
        }

        [UnmanagedCallersOnly]
        public static int SqInplaceRepeat(IntPtr handle, int count) => Shim.SqInplaceRepeat(handle, count);

        [UnmanagedCallersOnly]
        public static int MpSetItems(IntPtr handle, VariantArg* source, int start, int count, int step) =>
            Shim.MpSetItems(handle, source, start, count, step);

        [UnmanagedCallersOnly]
        public static int MpRemoveItems(IntPtr handle, int start, int count, int step) =>
            Shim.MpRemoveItems(handle, start, count, step, SiApiCollectionSupport.RemoveItems);

        [UnmanagedCallersOnly]
        public static int Reverse(IntPtr handle) => Shim.Reverse(handle, SiApiCollectionSupport.ReverseInPlace);

        [UnmanagedCallersOnly]
        public static int Sort(IntPtr handle, int reversed) => Shim.Sort(handle, reversed);

        [UnmanagedCallersOnly]
        public static int IndexBy(IntPtr handle, int startGiven, int start, int stopGiven, int stop, VariantArg* value) =>
            Shim.IndexBy(handle, startGiven, start, stopGiven, stop, value);

        [UnmanagedCallersOnly]
        public static int SqContains(IntPtr handle, VariantArg* value) => Shim.SqContains(handle, value);

        [UnmanagedCallersOnly]
        public static int CountOf(IntPtr handle, VariantArg* value) => Shim.CountOf(handle, value);

        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(VariantArg* value) => Shim.IsAssignableSource(value);

        [UnmanagedCallersOnly]
        public static int btp_TypeOf(IntPtr* type) => Shim.TypeOf(type);

        [UnmanagedCallersOnly]
        public static int btp_CastTo(VariantArg* value, IntPtr* result) => Shim.CastSource("btp_CastTo", value, result);

        [UnmanagedCallersOnly]
        public static int btp_CastAs(VariantArg* value, IntPtr* result) => Shim.CastSource("btp_CastAs", value, result);
    }
}
