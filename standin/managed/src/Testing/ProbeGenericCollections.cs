using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;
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
    }
}
