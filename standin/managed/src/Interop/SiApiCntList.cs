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
        private const string Shim = "List";

        private static IList Of(IntPtr handle) => SiApiCollectionSupport.Target<IList>(handle, "an IList");

        [UnmanagedCallersOnly]
        public static int SqGetItem(IntPtr handle, int index, IntPtr* item)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqGetItem", index);
                return SiApiCollectionSupport.GetItem(Of(handle), index, item);
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static IntPtr SqGetItemNoCheck(IntPtr handle, int index)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqGetItemNoCheck", index);
                return SiApiCollectionSupport.ToPython(Of(handle)[index]);
            }
            catch (Exception e) { return SiApiCollectionSupport.FailPtr(e); }
        }

        [UnmanagedCallersOnly]
        public static int SqSetItem(IntPtr handle, int index, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqSetItem", index);
                return SiApiCollectionSupport.SetItem(Of(handle), index, value);
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int SqSetItemNoCheck(IntPtr handle, int index, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqSetItemNoCheck", index);
                Of(handle)[index] = SiApiCollectionSupport.FromVariant(value);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int Add(IntPtr handle, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "Add");
                Of(handle).Add(SiApiCollectionSupport.FromVariant(value));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int Insert(IntPtr handle, int index, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "Insert", index);
                IList list = Of(handle);
                list.Insert(SiApiCollectionSupport.InsertPosition(index, list.Count), SiApiCollectionSupport.FromVariant(value));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int Remove(IntPtr handle, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "Remove");
                IList list = Of(handle);
                int position = list.IndexOf(SiApiCollectionSupport.FromVariant(value));
                if (position < 0) return 0;
                list.RemoveAt(position);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int RemoveAt(IntPtr handle, int index)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "RemoveAt", index);
                IList list = Of(handle);
                if (index < 0 || index >= list.Count) return 2;
                list.RemoveAt(index);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int Pop(IntPtr handle, int indexGiven, int index, IntPtr* item)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "Pop", indexGiven, index);
                return SiApiCollectionSupport.Pop(Of(handle), indexGiven, index, item);
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int Clear(IntPtr handle)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "Clear");
                Of(handle).Clear();
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int SqInplaceConcat(IntPtr handle, VariantArg* source)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqInplaceConcat");
                IList list = Of(handle);
                if (SiApiCollectionSupport.DeclineBulk || !(SiApiCollectionSupport.FromSource(source) is IList other))
                    return 0;
                foreach (object item in SiApiCollectionSupport.Snapshot(other)) list.Add(item);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int SqInplaceRepeat(IntPtr handle, int count)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqInplaceRepeat", count);
                SiApiCollectionSupport.Repeat(Of(handle), count);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int MpSetItems(IntPtr handle, VariantArg* source, int start, int count, int step)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "MpSetItems", start, count, step);
                IList list = Of(handle);
                if (SiApiCollectionSupport.DeclineBulk || !(SiApiCollectionSupport.FromSource(source) is IList other) ||
                    other.Count != count)
                    return 0;
                SiApiCollectionSupport.SetItems(list, other, start, step);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int MpRemoveItems(IntPtr handle, int start, int count, int step)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "MpRemoveItems", start, count, step);
                SiApiCollectionSupport.RemoveItems(Of(handle), start, count, step);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int Reverse(IntPtr handle)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "Reverse");
                SiApiCollectionSupport.ReverseInPlace(Of(handle));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int Sort(IntPtr handle, int reversed)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "Sort", reversed);
                IList list = Of(handle);
                SiApiCollectionSupport.WriteBack(list, SiApiCollectionSupport.Sorted(list, reversed));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int IndexBy(IntPtr handle, int startGiven, int start, int stopGiven, int stop, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "IndexBy", startGiven, start, stopGiven, stop);
                return SiApiCollectionSupport.IndexBy(Of(handle), startGiven, start, stopGiven, stop,
                                                      SiApiCollectionSupport.FromVariant(value));
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int SqContains(IntPtr handle, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqContains");
                return Of(handle).Contains(SiApiCollectionSupport.FromVariant(value)) ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int CountOf(IntPtr handle, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "CountOf");
                return SiApiCollectionSupport.CountOf(Of(handle), SiApiCollectionSupport.FromVariant(value));
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_IsAssignable");
                return SiApiCollectionSupport.FromSource(value) is IList ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int btp_TypeOf(IntPtr* type)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_TypeOf");
                *type = Handles.New(typeof(IList));
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        private static int Cast(string member, VariantArg* value, IntPtr* result)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, member);
                object target = SiApiCollectionSupport.FromSource(value);
                if (target == null)
                {
                    *result = IntPtr.Zero;
                    return 1;
                }
                if (!(target is IList)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int btp_CastTo(VariantArg* value, IntPtr* result) => Cast("btp_CastTo", value, result);

        [UnmanagedCallersOnly]
        public static int btp_CastAs(VariantArg* value, IntPtr* result) => Cast("btp_CastAs", value, result);
    }
}
