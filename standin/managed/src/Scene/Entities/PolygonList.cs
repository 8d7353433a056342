using System;
using System.Collections;
using System.Collections.Generic;
using System.Threading;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// A mesh's polygons, the live list its Polygons give: each element is the mesh's own array
    /// of control-point indices. A reader that gives polygons of one size in bulk (a binary
    /// STL's triangles) hands them over as their corners one after another, and no polygon has
    /// an array until it is asked for: an element is made of its corners at its first access and
    /// kept, so that the same element asked twice is the same array and a change through it is
    /// the mesh's. Whatever changes the list's shape (an element set, added, inserted or
    /// removed) first makes every element, and the list is a list of arrays from then on.
    /// What only reads the polygons reads their corners (Corners) without an element made.
    /// </summary>
    internal sealed class PolygonList : IList<int[]>, IReadOnlyList<int[]>, IList
    {
        // the elements once the list holds arrays; null while the polygons are held as corners
        private List<int[]> _list;
        // the corners of `_count` polygons of `_size` corners each, and the arrays made of them so
        // far (null where none yet, the whole table before the first): a made polygon's corners
        // are its array's, which its caller may have changed
        private int[] _corners;
        private int _size, _count;
        private int[][] _made;
        private int _madeCount;
        // bumped as the held corners become a list, so that an enumeration of them sees it
        private int _version;

        public PolygonList() => _list = new List<int[]>();

        public PolygonList(List<int[]> list) => _list = list ?? throw new ArgumentNullException(nameof(list));

        /// <summary>
        /// Makes the list's polygons the `count` polygons of `size` corners whose corners are
        /// the first of `corners`, which the list keeps as they are. The list is empty before.
        /// </summary>
        public void Hold(int[] corners, int size, int count)
        {
            if (corners == null) throw new ArgumentNullException(nameof(corners));
            if (size < 3 || count < 0 || (long)size * count > corners.Length)
                throw new ArgumentOutOfRangeException(nameof(count), "the corners do not hold " + count + " polygons of " + size);
            if (Count != 0) throw new InvalidOperationException("the polygons are held as corners only in an empty list");
            _corners = corners;
            _size = size;
            _count = count;
            _made = null;
            _madeCount = 0;
            _version++;
            _list = null;
        }

        /// <summary>Whether the polygons are held as corners, with no array made for some of them.</summary>
        public bool Held => _list == null;

        /// <summary>The list of arrays the polygons are, null while they are held as corners.</summary>
        public List<int[]> List => _list;

        /// <summary>The corners of each polygon held as corners (0 for a list of arrays).</summary>
        public int HeldSize => _list == null ? _size : 0;

        public int Count => _list?.Count ?? _count;

        public bool IsReadOnly => false;

        public int Capacity
        {
            get => _list?.Capacity ?? _count;
            set => Listed().Capacity = value;
        }

        /// <summary>
        /// Polygon p's corners as the element has them, its array made or not (none for a
        /// missing element): what a reader of the polygons reads without an array made.
        /// </summary>
        public ReadOnlySpan<int> Corners(int p)
        {
            List<int[]> list = _list;
            if (list != null) return list[p];
            if ((uint)p >= (uint)_count) throw new ArgumentOutOfRangeException(nameof(p));
            int[][] made = Volatile.Read(ref _made);
            int[] polygon = made == null ? null : Volatile.Read(ref made[p]);
            return polygon ?? new ReadOnlySpan<int>(_corners, p * _size, _size);
        }

        /// <summary>
        /// The corners of every polygon held as corners, one after another, where no array has
        /// been made of any (nothing could have changed one): empty otherwise.
        /// </summary>
        public ReadOnlySpan<int> Unmade => _list == null && Volatile.Read(ref _madeCount) == 0
            ? new ReadOnlySpan<int>(_corners, 0, _size * _count)
            : default;

        /// <summary>
        /// Unmade as the array it lies at the start of: the list never writes into the corners it
        /// holds (a polygon made of them is a copy), so that a reader may keep them as they stand.
        /// </summary>
        public ArraySegment<int> UnmadeCorners => _list == null && Volatile.Read(ref _madeCount) == 0
            ? new ArraySegment<int>(_corners, 0, _size * _count)
            : default;

        public int[] this[int index]
        {
            get
            {
                List<int[]> list = _list;
                if (list != null) return list[index];
                if ((uint)index >= (uint)_count) throw new ArgumentOutOfRangeException(nameof(index));
                int[][] made = Volatile.Read(ref _made) ?? MadeTable();
                return Volatile.Read(ref made[index]) ?? Make(made, index);
            }
            set => Listed()[index] = value;
        }

        private int[][] MadeTable()
        {
            Interlocked.CompareExchange(ref _made, new int[_count][], null);
            return _made;
        }

        // two threads asking at once get the one array the first published
        private int[] Make(int[][] made, int index)
        {
            var polygon = new int[_size];
            Array.Copy(_corners, index * _size, polygon, 0, _size);
            int[] first = Interlocked.CompareExchange(ref made[index], polygon, null);
            if (first != null) return first;
            Interlocked.Increment(ref _madeCount);
            return polygon;
        }

        /// <summary>The polygons as a list of arrays, every element made of its corners first.</summary>
        private List<int[]> Listed()
        {
            if (_list != null) return _list;
            var list = new List<int[]>(_count);
            for (int p = 0; p < _count; p++) list.Add(this[p]);
            _version++;
            _list = list;
            _corners = null;
            _made = null;
            _count = 0;
            return list;
        }

        public void Add(int[] item) => Listed().Add(item);

        public void AddRange(IEnumerable<int[]> items) => Listed().AddRange(items);

        public void Insert(int index, int[] item) => Listed().Insert(index, item);

        public void RemoveAt(int index) => Listed().RemoveAt(index);

        public bool Remove(int[] item) => Listed().Remove(item);

        public void Clear() => Listed().Clear();

        // an element is found by its identity, as a list of arrays finds it: one never made is no caller's
        public int IndexOf(int[] item)
        {
            if (_list != null) return _list.IndexOf(item);
            int[][] made = Volatile.Read(ref _made);
            if (item == null || made == null) return -1;
            for (int p = 0; p < made.Length; p++)
            {
                if (ReferenceEquals(Volatile.Read(ref made[p]), item)) return p;
            }
            return -1;
        }

        public bool Contains(int[] item) => IndexOf(item) >= 0;

        public void CopyTo(int[][] array, int arrayIndex)
        {
            if (_list != null)
            {
                _list.CopyTo(array, arrayIndex);
                return;
            }
            if (array == null) throw new ArgumentNullException(nameof(array));
            if (arrayIndex < 0 || arrayIndex > array.Length - _count) throw new ArgumentOutOfRangeException(nameof(arrayIndex));
            for (int p = 0; p < _count; p++) array[arrayIndex + p] = this[p];
        }

        // the list as a list of objects, as a List<int[]> is one (what the scene document writes and fills)
        bool IList.IsFixedSize => false;

        bool ICollection.IsSynchronized => false;

        object ICollection.SyncRoot => this;

        object IList.this[int index]
        {
            get => this[index];
            set => this[index] = Element(value);
        }

        int IList.Add(object value)
        {
            Add(Element(value));
            return Count - 1;
        }

        bool IList.Contains(object value) => (value == null || value is int[]) && Contains((int[])value);

        int IList.IndexOf(object value) => value == null || value is int[] ? IndexOf((int[])value) : -1;

        void IList.Insert(int index, object value) => Insert(index, Element(value));

        void IList.Remove(object value)
        {
            if (value == null || value is int[]) Remove((int[])value);
        }

        void ICollection.CopyTo(Array array, int index)
        {
            if (_list != null)
            {
                ((ICollection)_list).CopyTo(array, index);
                return;
            }
            if (array == null) throw new ArgumentNullException(nameof(array));
            if (array.Rank != 1) throw new ArgumentException("the array is not of one dimension", nameof(array));
            if (index < 0 || index > array.Length - _count) throw new ArgumentOutOfRangeException(nameof(index));
            for (int p = 0; p < _count; p++) array.SetValue(this[p], index + p);
        }

        private static int[] Element(object value) =>
            value == null || value is int[] ? (int[])value : throw new ArgumentException("a polygon is an array of indices, not a " + value.GetType().Name, nameof(value));

        public Enumerator GetEnumerator() => new Enumerator(this);

        IEnumerator<int[]> IEnumerable<int[]>.GetEnumerator() => _list != null ? _list.GetEnumerator() : GetEnumerator();

        IEnumerator IEnumerable.GetEnumerator() => ((IEnumerable<int[]>)this).GetEnumerator();

        /// <summary>The elements in their order; refused, as a list's enumeration is, once the list's shape changes.</summary>
        public struct Enumerator : IEnumerator<int[]>
        {
            private readonly PolygonList _polygons;
            private List<int[]>.Enumerator _inList;
            private readonly bool _listed;
            private readonly int _version;
            private int _next;

            internal Enumerator(PolygonList polygons)
            {
                _polygons = polygons;
                _listed = polygons._list != null;
                _inList = _listed ? polygons._list.GetEnumerator() : default;
                _version = polygons._version;
                _next = 0;
                Current = null;
            }

            public int[] Current { get; private set; }

            object IEnumerator.Current => Current;

            public bool MoveNext()
            {
                if (_listed)
                {
                    bool more = _inList.MoveNext();
                    Current = more ? _inList.Current : null;
                    return more;
                }
                if (_version != _polygons._version) throw new InvalidOperationException("the polygons changed while they were enumerated");
                if (_next >= _polygons._count)
                {
                    Current = null;
                    return false;
                }
                Current = _polygons[_next++];
                return true;
            }

            public void Reset() => throw new NotSupportedException();

            public void Dispose()
            {
            }
        }
    }
}
