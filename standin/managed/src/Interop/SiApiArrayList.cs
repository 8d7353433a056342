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
        private const string Shim = "ArrayList";

        private static ArrayList Of(IntPtr handle) => SiApiCollectionSupport.Target<ArrayList>(handle, "an ArrayList");

        [UnmanagedCallersOnly]
        public static int SqLength(IntPtr handle)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqLength");
                return Of(handle).Count;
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
        public static int Remove(IntPtr handle, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "Remove");
                ArrayList list = Of(handle);
                int position = list.IndexOf(SiApiCollectionSupport.FromVariant(value));
                if (position < 0) return 0;
                list.RemoveAt(position);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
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
        public static int SqSetItemNoChek(IntPtr handle, int index, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqSetItemNoChek", index);
                Of(handle)[index] = SiApiCollectionSupport.FromVariant(value);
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
                ArrayList list = Of(handle);
                list.Insert(SiApiCollectionSupport.InsertPosition(index, list.Count), SiApiCollectionSupport.FromVariant(value));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int RemoveAt(IntPtr handle, int index)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "RemoveAt", index);
                ArrayList list = Of(handle);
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
        public static int SqInplaceConcat(IntPtr handle, VariantArg* source)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqInplaceConcat");
                ArrayList list = Of(handle);
                if (SiApiCollectionSupport.DeclineBulk || !(SiApiCollectionSupport.FromSource(source) is ArrayList other))
                    return 0;
                list.AddRange(SiApiCollectionSupport.Snapshot(other));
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
                ArrayList list = Of(handle);
                if (SiApiCollectionSupport.DeclineBulk || !(SiApiCollectionSupport.FromSource(source) is ArrayList other) ||
                    other.Count != count)
                    return 0;
                SiApiCollectionSupport.SetItems(list, other, start, step);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>(lowest index, count, -1) for a contiguous range, else (highest index, count, negative step).</summary>
        [UnmanagedCallersOnly]
        public static int MpRemoveItems(IntPtr handle, int start, int count, int step)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "MpRemoveItems", start, count, step);
                ArrayList list = Of(handle);
                if (count == 0) return 0;
                if (step == -1)
                    list.RemoveRange(start, count);
                else
                    SiApiCollectionSupport.RemoveItems(list, start, count, step);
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
                Of(handle).Reverse();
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
                ArrayList list = Of(handle);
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
        public static int CountOf(IntPtr handle, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "CountOf");
                return SiApiCollectionSupport.CountOf(Of(handle), SiApiCollectionSupport.FromVariant(value));
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        /// <summary>Room for `count` more elements than the list holds now.</summary>
        [UnmanagedCallersOnly]
        public static int EnsureCapacity(IntPtr handle, int count)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "EnsureCapacity", count);
                ArrayList list = Of(handle);
                if (count < 0) throw new ArgumentOutOfRangeException(nameof(count), "a capacity request cannot be negative");
                long wanted = (long)list.Count + count;
                if (wanted > list.Capacity) list.Capacity = (int)Math.Min(wanted, int.MaxValue);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(IntPtr handle)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_IsAssignable");
                return Handles.Get(handle) is ArrayList ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int btp_TypeOf(IntPtr* type)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_TypeOf");
                *type = Handles.New(typeof(ArrayList));
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int btp_CastTo(VariantArg* value, IntPtr* result)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_CastTo");
                object target = SiApiCollectionSupport.FromSource(value);
                if (target == null)
                {
                    *result = IntPtr.Zero;
                    return 1;
                }
                if (!(target is ArrayList)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int btp_ReInterpretObj(IntPtr handle, IntPtr* result)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_ReInterpretObj");
                object target = Handles.Get(handle);
                if (target != null && !(target is ArrayList))
                    throw new InvalidCastException("the object is a " + target.GetType().FullName + ", not an ArrayList");
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int btp_CastAs(IntPtr handle, IntPtr* result)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_CastAs");
                object target = Handles.Get(handle);
                if (!(target is ArrayList)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }
    }
}
