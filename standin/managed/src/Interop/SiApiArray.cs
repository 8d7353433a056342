using System;
using System.Collections;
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
        private const string Shim = "Array";

        private static Array Of(IntPtr handle) => SiApiCollectionSupport.Target<Array>(handle, "an Array");

        [UnmanagedCallersOnly]
        public static int SqLength(IntPtr handle)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqLength");
                return Of(handle).Length;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int SqContains(IntPtr handle, VariantArg* value)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "SqContains");
                return SiApiCollectionSupport.Contains(Of(handle), SiApiCollectionSupport.FromVariant(value)) ? 1 : 0;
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
                return SiApiCollectionSupport.ToPython(Of(handle).GetValue(index));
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
                Of(handle).SetValue(SiApiCollectionSupport.FromVariant(value), index);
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
                Array array = Of(handle);
                if (SiApiCollectionSupport.DeclineBulk || !(SiApiCollectionSupport.FromSource(source) is Array other) ||
                    other.Length != count)
                    return 0;
                SiApiCollectionSupport.SetItems(array, other, start, step);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int Reverse(IntPtr handle)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "Reverse");
                Array.Reverse(Of(handle));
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
                Array array = Of(handle);
                SiApiCollectionSupport.WriteBack(array, SiApiCollectionSupport.Sorted(array, reversed));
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

        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(IntPtr handle)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_IsAssignable");
                return Handles.Get(handle) is Array ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int btp_TypeOf(IntPtr* type)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_TypeOf");
                *type = Handles.New(typeof(Array));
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
                if (!(target is Array)) return 0;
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
                if (target != null && !(target is Array))
                    throw new InvalidCastException("the object is a " + target.GetType().FullName + ", not an Array");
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
                if (!(target is Array)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }
    }
}
