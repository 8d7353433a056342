using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using Zorvik.Tesmar.Generic;
using Zorvik.Tesmar.Interop;
using Zorvik.Orbyte;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>
    /// A collection whose Count differs from what its enumeration gives by `skew`, as
    /// one changed by another party between the two would.
    /// </summary>
    public sealed class SkewedCollection<T> : ICollection<T>
    {
        private readonly List<T> _items;
        private readonly int _skew;

        public SkewedCollection(List<T> items, int skew)
        {
            _items = items;
            _skew = skew;
        }

        public int Count => _items.Count + _skew;
        public bool IsReadOnly => false;
        public void Add(T item) => _items.Add(item);
        public void Clear() => _items.Clear();
        public bool Contains(T item) => _items.Contains(item);
        public void CopyTo(T[] array, int index) => _items.CopyTo(array, index);
        public bool Remove(T item) => _items.Remove(item);
        public IEnumerator<T> GetEnumerator() => _items.GetEnumerator();
        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();
    }

    public static unsafe partial class Probe
    {
        /// <summary>
        /// A fresh handle to a managed collection of `count` poses named "p0", "p1", ...:
        /// a List (skew 0), or a collection whose Count is off by `skew`.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewPoses(int count, int skew)
        {
            try
            {
                var poses = new List<Pose>();
                for (int i = 0; i < count; i++) poses.Add(new Pose("p" + i));
                return skew == 0 ? Handles.New(poses) : Handles.New(new SkewedCollection<Pose>(poses, skew));
            }
            catch (Exception e) { return SiApiCollectionSupport.FailPtr(e); }
        }

        /// <summary>
        /// What a collection-argument reader of int32 (0 the array, 1 the List, 2 the IList
        /// reader) makes of a record of `kind` over `value` (a handle, or a Python object's
        /// address for kinds 2 and 3): "null", "same" for the managed object itself, the
        /// collection it made as "Type:items", or the refusal as "Exception: message".
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr ReadInt32Argument(int reader, int kind, IntPtr value)
        {
            VariantArg record = new VariantArg { Kind = kind, Value = value };
            string text;
            try
            {
                int list = Int32Tables.List, sequence = Int32Tables.Sequence;
                IEnumerable<int> made = reader switch
                {
                    0 => GenericCallbacks.ArrayArg<int, int, Int32In>(&record, list, sequence),
                    1 => GenericCallbacks.ListArg<int, int, Int32In>(&record, list, sequence),
                    2 => GenericCallbacks.IListArg<int, int, Int32In>(&record, list, sequence, -1),
                    _ => throw new ArgumentOutOfRangeException(nameof(reader)),
                };
                if (made == null)
                    text = "null";
                else if (kind < 2 && ReferenceEquals(made, Handles.Get(value)))
                    text = "same";
                else
                    text = made.GetType().Name + ":" + string.Join(",", made);
            }
            catch (Exception e) { text = e.GetType().Name + ": " + e.Message; }
            return Native.PyString(text);
        }
    }
}
