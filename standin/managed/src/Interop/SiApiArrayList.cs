using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The fixed shim of ArrayList. As the IList shim, with two differences of its own:
    /// a slice deletion with step -1 names the lowest index of a contiguous range, and
    /// an extension may reserve capacity first. Bulk sources are taken only when they
    /// are ArrayLists too.
    /// </summary>
    public static unsafe class SiApiArrayList
    {
        private static readonly ListShim<ArrayList> Shim = new ListShim<ArrayList>("ArrayList", "an ArrayList");

        [UnmanagedCallersOnly]
        public static int SqLength(IntPtr handle) => Shim.SqLength(handle);

        [UnmanagedCallersOnly]
        public static int Add(IntPtr handle, VariantArg* value) => Shim.Add(handle, value);

        [UnmanagedCallersOnly]
        public static int Remove(IntPtr handle, VariantArg* value) => Shim.Remove(handle, value);

        [UnmanagedCallersOnly]
        public static int Clear(IntPtr handle) => Shim.Clear(handle);

        [UnmanagedCallersOnly]
        public static int SqContains(IntPtr handle, VariantArg* value) => Shim.SqContains(handle, value);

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
        public static int Insert(IntPtr handle, int index, VariantArg* value) => Shim.Insert(handle, index, value);

        [UnmanagedCallersOnly]
        public static int RemoveAt(IntPtr handle, int index) => Shim.RemoveAt(handle, index);

        [UnmanagedCallersOnly]
        public static int Pop(IntPtr handle, int indexGiven, int index, IntPtr* item) => Shim.Pop(handle, indexGiven, index, item);

        [UnmanagedCallersOnly]
        public static int SqInplaceConcat(IntPtr handle, VariantArg* source) =>
            Shim.SqInplaceConcat(handle, source, (list, items) => list.AddRange(items));

        [UnmanagedCallersOnly]
        public static int SqInplaceRepeat(IntPtr handle, int count) => Shim.SqInplaceRepeat(handle, count);

        [UnmanagedCallersOnly]
        public static int MpSetItems(IntPtr handle, VariantArg* source, int start, int count, int step) =>
            Shim.MpSetItems(handle, source, start, count, step);

        /// <summary>(lowest index, count, -1) for a contiguous range, else (highest index, count, negative step).</summary>
        [UnmanagedCallersOnly]
        public static int MpRemoveItems(IntPtr handle, int start, int count, int step) =>
            Shim.MpRemoveItems(handle, start, count, step, RemoveItems);

        private static void RemoveItems(ArrayList list, int start, int count, int step)
        {
            if (count == 0) return;
            if (step == -1)
                list.RemoveRange(start, count);
            else
                SiApiCollectionSupport.RemoveItems(list, start, count, step);
        }

        [UnmanagedCallersOnly]
        public static int Reverse(IntPtr handle) => Shim.Reverse(handle, list => list.Reverse());

        [UnmanagedCallersOnly]
        public static int Sort(IntPtr handle, int reversed) => Shim.Sort(handle, reversed);

        [UnmanagedCallersOnly]
        public static int IndexBy(IntPtr handle, int startGiven, int start, int stopGiven, int stop, VariantArg* value) =>
            Shim.IndexBy(handle, startGiven, start, stopGiven, stop, value);

        [UnmanagedCallersOnly]
        public static int CountOf(IntPtr handle, VariantArg* value) => Shim.CountOf(handle, value);

        /// <summary>Room for `count` more elements than the list holds now.</summary>
        [UnmanagedCallersOnly]
        public static int EnsureCapacity(IntPtr handle, int count)
        {
            try
            {
                Shim.Enter("EnsureCapacity", count);
                ArrayList list = Shim.Of(handle);
                if (count < 0) throw new ArgumentOutOfRangeException(nameof(count), "a capacity request cannot be negative");
                long wanted = (long)list.Count + count;
                if (wanted > list.Capacity) list.Capacity = (int)Math.Min(wanted, int.MaxValue);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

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
