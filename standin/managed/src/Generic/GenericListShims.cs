using System;
using System.Collections.Generic;
using System.Linq;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Generic
{
    /// <summary>How one element of type T arrives from the native side in the native form TIn.</summary>
    public interface IItemIn<T, TIn> where TIn : unmanaged
    {
        static abstract T In(TIn value);
    }

    public struct ItemInt32In : IItemIn<int, int> { public static int In(int value) => value; }
    public struct ItemUInt16In : IItemIn<ushort, ushort> { public static ushort In(ushort value) => value; }
    public struct ItemDoubleIn : IItemIn<double, double> { public static double In(double value) => value; }

    /// <summary>A bare handle; null for None.</summary>
    public struct ItemHandleIn<T> : IItemIn<T, IntPtr> { public static T In(IntPtr handle) => (T)Handles.Get(handle); }

    /// <summary>
    /// The address of a VariantArg: a managed object (kinds 0 and 1, null for None), a
    /// Python implementation (kind 2) of an interface Python code implements, or a Python
    /// list or sequence (kinds 2 and 3) where the element is an int32 array.
    /// </summary>
    public unsafe struct ItemVariantIn<T> : IItemIn<T, IntPtr>
    {
        public static T In(IntPtr record) => GenericCallbacks.Element<T>((VariantArg*)record);
    }

    /// <summary>A Python str view (PyStringArg); the null string for None.</summary>
    public unsafe struct ItemStringIn : IItemIn<string, IntPtr>
    {
        public static string In(IntPtr view) => Marshalling.Str((PyStringArg*)view);
    }

    /// <summary>A buffer view (PyBytesArg), copied; null for None.</summary>
    public unsafe struct ItemBytesIn : IItemIn<byte[], IntPtr>
    {
        public static byte[] In(IntPtr view) => Marshalling.Bytes((Marshalling.PyBytesArg*)view);
    }

    /// <summary>Any value as a System.Object record.</summary>
    public unsafe struct ItemObjectIn : IItemIn<object, IntPtr>
    {
        public static object In(IntPtr record) => Marshalling.Any((VariantArg*)record);
    }

    /// <summary>A finished Python object, None for a null element (a list element is never "no object").</summary>
    public struct ReadyOut<T> : IElementOut<T, IntPtr>
    {
        public static IntPtr Out(T value)
        {
            if (SiApiCollectionSupport.NoObjectElements) return IntPtr.Zero;
            switch (value)
            {
                case null:
                    return SiApiCollectionSupport.ToPython(null);
                case byte[] bytes:
                    return Marshalling.PyBytes(bytes);
                case string text:
                    return Marshalling.PyStr(text);
                default:
                    return Marshalling.ToPython(value);
            }
        }
    }

    /// <summary>
    /// The members of the generic collection-interface and list-interface shims over
    /// the real ICollection&lt;T&gt; and IList&lt;T&gt;, Python-like where the wrappers leave
    /// the managed side free: positions given by Python count from the end when
    /// negative, insert clamps to the ends, index bounds as list.index, sort as
    /// list.sort (PythonOrder), repetition by 0 or less empties. The unchecked members
    /// still check: an index outside the list fails (reported), never reaches memory.
    /// Every member runs whole in its own catch; calls are recorded and the fail
    /// switch reaches them (SiApiCollectionSupport).
    /// </summary>
    internal static unsafe class GenericLists
    {
        /// <summary>Elements equal as Python finds them equal: byte arrays by their contents.</summary>
        private sealed class Equality<T> : IEqualityComparer<T>
        {
            public static readonly IEqualityComparer<T> Instance =
                typeof(T) == typeof(byte[]) ? new Equality<T>() : EqualityComparer<T>.Default;

            public bool Equals(T a, T b) =>
                a is byte[] left && b is byte[] right ? left.AsSpan().SequenceEqual(right) : object.Equals(a, b);

            public int GetHashCode(T value) => 0;
        }

        // ------------------------------------------------------------ collection members

        public static int SqLength<T, TC>(ShimHelpers<TC> shim, IntPtr handle) where TC : class, ICollection<T>
        {
            try
            {
                shim.Enter("SqLength");
                return shim.Of(handle).Count;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public static int Add<T, TC, TIn, F>(ShimHelpers<TC> shim, IntPtr handle, TIn value)
            where TC : class, ICollection<T> where TIn : unmanaged where F : IItemIn<T, TIn>
        {
            try
            {
                shim.Enter("Add");
                shim.Of(handle).Add(F.In(value));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public static int Remove<T, TC, TIn, F>(ShimHelpers<TC> shim, IntPtr handle, TIn value)
            where TC : class, ICollection<T> where TIn : unmanaged where F : IItemIn<T, TIn>
        {
            try
            {
                shim.Enter("Remove");
                TC target = shim.Of(handle);
                T wanted = F.In(value);
                if (target is IList<T> list)
                {
                    var equal = Equality<T>.Instance;
                    for (int i = 0; i < list.Count; i++)
                    {
                        if (!equal.Equals(list[i], wanted)) continue;
                        list.RemoveAt(i);
                        return 1;
                    }
                    return 0;
                }
                return target.Remove(wanted) ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        public static int Clear<T, TC>(ShimHelpers<TC> shim, IntPtr handle) where TC : class, ICollection<T>
        {
            try
            {
                shim.Enter("Clear");
                shim.Of(handle).Clear();
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>1 when the source, a managed collection of T, was appended whole (copied first: it may be the receiver).</summary>
        public static int SqInplaceConcat<T, TC>(ShimHelpers<TC> shim, IntPtr handle, VariantArg* source)
            where TC : class, ICollection<T>
        {
            try
            {
                shim.Enter("SqInplaceConcat");
                TC target = shim.Of(handle);
                if (SiApiCollectionSupport.DeclineBulk || !(SiApiCollectionSupport.FromSource(source) is IEnumerable<T> other))
                    return 0;
                foreach (T item in other.ToArray()) target.Add(item);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public static int SqInplaceRepeat<T, TC>(ShimHelpers<TC> shim, IntPtr handle, int count) where TC : class, ICollection<T>
        {
            try
            {
                shim.Enter("SqInplaceRepeat", count);
                TC target = shim.Of(handle);
                if (count <= 0)
                {
                    target.Clear();
                    return 0;
                }
                T[] items = target.ToArray();
                for (int copy = 1; copy < count; copy++)
                    foreach (T item in items) target.Add(item);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public static int SqContains<T, TC, TIn, F>(ShimHelpers<TC> shim, IntPtr handle, TIn value)
            where TC : class, ICollection<T> where TIn : unmanaged where F : IItemIn<T, TIn>
        {
            try
            {
                shim.Enter("SqContains");
                T wanted = F.In(value);
                var equal = Equality<T>.Instance;
                foreach (T item in shim.Of(handle))
                    if (equal.Equals(item, wanted)) return 1;
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        public static int CountOf<T, TC, TIn, F>(ShimHelpers<TC> shim, IntPtr handle, TIn value)
            where TC : class, ICollection<T> where TIn : unmanaged where F : IItemIn<T, TIn>
        {
            try
            {
                shim.Enter("CountOf");
                T wanted = F.In(value);
                var equal = Equality<T>.Instance;
                int count = 0;
                foreach (T item in shim.Of(handle))
                    if (equal.Equals(item, wanted)) count++;
                return count;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        // ------------------------------------------------------------ list members

        public static int SqGetItem<T, TL, TOut, F>(ShimHelpers<TL> shim, IntPtr handle, int index, TOut* item)
            where TL : class, IList<T> where TOut : unmanaged where F : IElementOut<T, TOut>
        {
            try
            {
                shim.Enter("SqGetItem", index);
                IList<T> list = shim.Of(handle);
                if (index < 0 || index >= list.Count) return 2;
                *item = F.Out(list[index]);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public static TOut SqGetItemNoCheck<T, TL, TOut, F>(ShimHelpers<TL> shim, IntPtr handle, int index)
            where TL : class, IList<T> where TOut : unmanaged where F : IElementOut<T, TOut>
        {
            try
            {
                shim.Enter("SqGetItemNoCheck", index);
                IList<T> list = shim.Of(handle);
                return F.Out(list[CheckedIndex(list, index)]);
            }
            catch (Exception e)
            {
                SiApiCollectionSupport.Fail(e, 0);
                return default;
            }
        }

        public static int SqSetItem<T, TL, TIn, F>(ShimHelpers<TL> shim, IntPtr handle, int index, TIn value)
            where TL : class, IList<T> where TIn : unmanaged where F : IItemIn<T, TIn>
        {
            try
            {
                shim.Enter("SqSetItem", index);
                IList<T> list = shim.Of(handle);
                if (index < 0 || index >= list.Count) return 2;
                list[index] = F.In(value);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public static int SqSetItemNoChek<T, TL, TIn, F>(ShimHelpers<TL> shim, IntPtr handle, int index, TIn value)
            where TL : class, IList<T> where TIn : unmanaged where F : IItemIn<T, TIn>
        {
            try
            {
                shim.Enter("SqSetItemNoChek", index);
                IList<T> list = shim.Of(handle);
                CheckedIndex(list, index);
                list[index] = F.In(value);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public static int Insert<T, TL, TIn, F>(ShimHelpers<TL> shim, IntPtr handle, int index, TIn value)
            where TL : class, IList<T> where TIn : unmanaged where F : IItemIn<T, TIn>
        {
            try
            {
                shim.Enter("Insert", index);
                IList<T> list = shim.Of(handle);
                T item = F.In(value);
                list.Insert(SiApiCollectionSupport.InsertPosition(index, list.Count), item);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public static int RemoveAt<T, TL>(ShimHelpers<TL> shim, IntPtr handle, int index) where TL : class, IList<T>
        {
            try
            {
                shim.Enter("RemoveAt", index);
                IList<T> list = shim.Of(handle);
                if (index < 0 || index >= list.Count) return 2;
                list.RemoveAt(index);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>0 with the removed element, 1 for an empty list, 2 for an index outside it; no index is the last.</summary>
        public static int Pop<T, TL, TOut, F>(ShimHelpers<TL> shim, IntPtr handle, int indexGiven, int index, TOut* item)
            where TL : class, IList<T> where TOut : unmanaged where F : IElementOut<T, TOut>
        {
            try
            {
                shim.Enter("Pop", indexGiven, index);
                IList<T> list = shim.Of(handle);
                int n = list.Count;
                if (n == 0) return 1;
                int position = indexGiven != 0 ? (index < 0 ? index + n : index) : n - 1;
                if (position < 0 || position >= n) return 2;
                T removed = list[position];
                list.RemoveAt(position);
                *item = F.Out(removed);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>1 when the source, a managed collection of exactly count elements, was stored whole (copied first).</summary>
        public static int MpSetItems<T, TL>(ShimHelpers<TL> shim, IntPtr handle, VariantArg* source, int start, int count, int step) where TL : class, IList<T>
        {
            try
            {
                shim.Enter("MpSetItems", start, count, step);
                IList<T> list = shim.Of(handle);
                if (SiApiCollectionSupport.DeclineBulk || !(SiApiCollectionSupport.FromSource(source) is IEnumerable<T> other))
                    return 0;
                T[] items = other.ToArray();
                if (items.Length != count) return 0;
                for (int k = 0; k < items.Length; k++) list[CheckedIndex(list, start + k * step)] = items[k];
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>Removes count elements from start downwards by step (negative).</summary>
        public static int MpRemoveItems<T, TL>(ShimHelpers<TL> shim, IntPtr handle, int start, int count, int step) where TL : class, IList<T>
        {
            try
            {
                shim.Enter("MpRemoveItems", start, count, step);
                IList<T> list = shim.Of(handle);
                if (count == 0) return 0;
                if (step >= 0) throw new ArgumentOutOfRangeException(nameof(step), "a slice deletion runs downwards");
                for (int k = 0; k < count; k++) list.RemoveAt(CheckedIndex(list, start + k * step));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>The List form: a contiguous run arrives by its lowest index (step -1), any other slice from its highest.</summary>
        public static int MpRemoveRun<T>(ShimHelpers<List<T>> shim, IntPtr handle, int start, int count, int step)
        {
            try
            {
                shim.Enter("MpRemoveItems", start, count, step);
                List<T> list = shim.Of(handle);
                if (count == 0) return 0;
                if (step >= 0) throw new ArgumentOutOfRangeException(nameof(step), "a slice deletion runs downwards");
                if (step == -1)
                {
                    CheckedIndex(list, start);
                    CheckedIndex(list, start + count - 1);
                    list.RemoveRange(start, count);
                    return 0;
                }
                for (int k = 0; k < count; k++) list.RemoveAt(CheckedIndex(list, start + k * step));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public static int Reverse<T, TL>(ShimHelpers<TL> shim, IntPtr handle) where TL : class, IList<T>
        {
            try
            {
                shim.Enter("Reverse");
                IList<T> list = shim.Of(handle);
                T[] items = list.ToArray();
                Array.Reverse(items);
                for (int i = 0; i < items.Length; i++) list[i] = items[i];
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public static int Sort<T, TL>(ShimHelpers<TL> shim, IntPtr handle, int reversed) where TL : class, IList<T>
        {
            try
            {
                shim.Enter("Sort", reversed);
                IList<T> list = shim.Of(handle);
                object[] items = PythonOrder.Sorted(list.Cast<object>().ToArray(), reversed != 0);
                for (int i = 0; i < items.Length; i++) list[i] = (T)items[i];
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>list.index over [start, stop), bounds as Python takes them; -1 when absent.</summary>
        public static int IndexBy<T, TL, TIn, F>(ShimHelpers<TL> shim, IntPtr handle, int startGiven, int start, int stopGiven,
                                             int stop, TIn value)
            where TL : class, IList<T> where TIn : unmanaged where F : IItemIn<T, TIn>
        {
            try
            {
                shim.Enter("IndexBy", startGiven, start, stopGiven, stop);
                IList<T> list = shim.Of(handle);
                T wanted = F.In(value);
                int n = list.Count;
                int from = startGiven != 0 ? Bound(start, n) : 0;
                int to = stopGiven != 0 ? Bound(stop, n) : n;
                var equal = Equality<T>.Instance;
                for (int i = from; i < to; i++)
                    if (equal.Equals(list[i], wanted)) return i;
                return -1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>Room for count more elements, as the wrapper announces an extension of known size.</summary>
        public static int EnsureCapacity<T>(ShimHelpers<List<T>> shim, IntPtr handle, int count)
        {
            try
            {
                shim.Enter("EnsureCapacity", count);
                List<T> list = shim.Of(handle);
                if (count < 0) throw new ArgumentOutOfRangeException(nameof(count), count, "a negative count to reserve");
                list.EnsureCapacity(checked(list.Count + count));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        private static int Bound(int index, int n)
        {
            long bound = index < 0 ? (long)index + n : index;
            return (int)Math.Max(0, Math.Min(bound, n));
        }

        private static int CheckedIndex<T>(IList<T> list, int index)
        {
            if (index < 0 || index >= list.Count)
                throw new ArgumentOutOfRangeException(nameof(index), index, "the index lies outside the list of " + list.Count);
            return index;
        }

    }
}
