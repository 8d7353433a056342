using System;
using System.Collections;
using System.Collections.Generic;
using Zorvik.Orbyte.Animation;

namespace Zorvik.Orbyte
{
    [Flags]
    public enum PropertyFlags : byte
    {
        None = 0,
        NotSerializable = 1,
        UserDefined = 2,
        Animatable = 4,
        Animated = 8,
        Hidden = 16,
    }

    /// <summary>One dynamic property of an object: a name, any managed value, and named extra values.</summary>
    [InDocument]
    public class Property : INamedObject
    {
        private Dictionary<string, object> _extras;

        internal Property(string name, object value)
        {
            Name = name;
            Value = value;
        }

        public string Name { get; }

        public object Value { get; set; }

        /// <summary>The extra values as the scene document carries them: each name, then its value.</summary>
        [InDocument]
        internal object[] Extras
        {
            get
            {
                var pairs = new List<object>();
                if (_extras != null)
                {
                    foreach (KeyValuePair<string, object> extra in _extras)
                    {
                        pairs.Add(extra.Key);
                        pairs.Add(extra.Value);
                    }
                }
                return pairs.ToArray();
            }
            set
            {
                _extras = null;
                if (value == null) return;
                if (value.Length % 2 != 0) throw new ArgumentException("the extra values come as pairs of a name and a value");
                for (int i = 0; i < value.Length; i += 2)
                    SetExtra(value[i] as string ?? throw new ArgumentException("an extra value's name must be a string"), value[i + 1]);
            }
        }

        /// <summary>The run-time type of the value; System.Object while the value is null.</summary>
        [NotInDocument]
        public Type ValueType => Value?.GetType() ?? typeof(object);

        /// <summary>The extra value of that name; null when none was set.</summary>
        public object GetExtra(string name)
        {
            if (name == null) throw new ArgumentNullException(nameof(name));
            return _extras != null && _extras.TryGetValue(name, out object value) ? value : null;
        }

        public void SetExtra(string name, object value)
        {
            if (name == null) throw new ArgumentNullException(nameof(name));
            (_extras ??= new Dictionary<string, object>(StringComparer.Ordinal))[name] = value;
        }

        /// <summary>The bind point of this property in the animation; made when `create` is set, else null when absent.</summary>
        public BindPoint GetBindPoint(AnimationNode anim, bool create)
        {
            if (anim == null) throw new ArgumentNullException(nameof(anim));
            return anim.BindPointOf(this, create);
        }

        /// <summary>The keyframe sequence that animates this property; made (bind point included) when `create` is set.</summary>
        public KeyframeSequence GetKeyframeSequence(AnimationNode anim, bool create)
        {
            BindPoint bindPoint = GetBindPoint(anim, create);
            return bindPoint?.SequenceOf(create);
        }
    }

    /// <summary>
    /// The dynamic properties of one object, in the order they were made. A property is found
    /// by its name through a map kept beside the list, so that an object of many properties
    /// is filled (by set_property, or by a document) in time linear in their count; a name
    /// never changes once the property is made, so the map stays true while both are kept in
    /// step on every addition and removal. The map is a table of slots alone, looked up by the
    /// name's hash and compared by the name the slot's property holds (open addressing, kept
    /// no more than half full): a property costs it 8 bytes, and no second reference to its name.
    /// The map gives each property's slot in the list, and a removal empties its slot rather
    /// than closing the gap, so that emptying an object of many properties, in any order,
    /// costs no search and no move of the properties after each one. A tree of counts over
    /// the slots (a binary indexed tree) finds the property at a position among those left
    /// in steps of the logarithm of the slots; the slots are closed up once the empty ones
    /// outnumber the others, so the list stays within twice the properties it holds.
    /// </summary>
    [InDocument]
    public class PropertyCollection : IEnumerable<Property>
    {
        // the properties in order, null where one was removed
        private readonly List<Property> _slots = new List<Property>();

        // the map: slot + 1 of each property where its name's hash leads (or past it, to the first
        // that is free), 0 where free, Removed where a removed property's was, which a look-up passes over
        private int[] _index = Array.Empty<int>();
        private const int Removed = -1;
        // the properties held, and the map's entries that are not free
        private int _count, _taken;

        // _tree[i] counts the properties in the slots i - (i & -i) to i - 1; slot s is node s + 1
        private int[] _tree = new int[1];

        // changed by every addition and removal, so that an enumeration sees the collection change under it
        private int _version;

        /// <summary>The slots and tree nodes the collections of this thread visited, counted for the tests of their growth.</summary>
        [ThreadStatic] internal static long Steps;

        internal PropertyCollection()
        {
        }

        public int Count => _count;

        public Property this[int index]
        {
            get
            {
                if (index < 0 || index >= Count)
                    throw new ArgumentOutOfRangeException(nameof(index), index,
                                                          "the collection holds " + Count + " properties");
                return _slots[SlotAt(index)];
            }
        }

        /// <summary>The property of that name (names compare ordinally); null when absent or for a null name.</summary>
        public Property FindProperty(string property)
        {
            int at = property == null ? -1 : Lookup(property);
            return at < 0 ? null : _slots[_index[at] - 1];
        }

        /// <summary>The value of the named property; null when absent.</summary>
        public object Get(string property) => FindProperty(property)?.Value;

        /// <summary>Removes that very property; false when it is not in this collection.</summary>
        public bool RemoveProperty(Property property)
        {
            int at = property?.Name == null ? -1 : Lookup(property.Name);
            if (at < 0 || !ReferenceEquals(_slots[_index[at] - 1], property)) return false;
            Remove(at);
            return true;
        }

        public bool RemoveProperty(string property)
        {
            int at = property == null ? -1 : Lookup(property);
            if (at < 0) return false;
            Remove(at);
            return true;
        }

        private void Remove(int at)
        {
            int slot = _index[at] - 1;
            _index[at] = Removed;
            _count--;
            _slots[slot] = null;
            _version++;
            for (int node = slot + 1; node <= _slots.Count; node += node & -node, Steps++) _tree[node]--;
            // the empty slots at the end go at once: what is removed last first leaves no gap
            int end = _slots.Count;
            while (end > 0 && _slots[end - 1] == null)
            {
                end--;
                Steps++;
            }
            if (end < _slots.Count) _slots.RemoveRange(end, _slots.Count - end);
            if (_slots.Count - Count > Count) CloseUp();
        }

        /// <summary>Appends a property read back from a document; a second of the same name is refused.</summary>
        internal void Add(Property property)
        {
            if (property?.Name == null) throw new ArgumentNullException(nameof(property), "a property needs a name");
            if (Lookup(property.Name) >= 0) throw new ArgumentException("a second property named " + property.Name);
            Append(property);
        }

        /// <summary>Makes room for that many more properties at once.</summary>
        internal void Reserve(int more)
        {
            int slots = _slots.Count + more;
            _slots.Capacity = Math.Max(_slots.Capacity, slots);
            if (2L * (_taken + more) >= _index.Length) Rehash(Count + more);
            if (_tree.Length <= slots) Array.Resize(ref _tree, slots + 1);
        }

        internal Property Set(string name, object value)
        {
            if (name == null) throw new ArgumentNullException(nameof(name));
            int at = Lookup(name);
            if (at >= 0)
            {
                Property found = _slots[_index[at] - 1];
                found.Value = value;
                return found;
            }
            var property = new Property(name, value);
            Append(property);
            return property;
        }

        // adds the property at the end of the slots, and to the map: its name is none the map holds
        private void Append(Property property)
        {
            if (2L * (_taken + 1) >= _index.Length) Rehash(Math.Max(4, 2 * (Count + 1)));
            int at = Home(property.Name);
            while (_index[at] > 0) at = Next(at);
            if (_index[at] == 0) _taken++;
            _index[at] = _slots.Count + 1;
            _count++;
            _slots.Add(property);
            int node = _slots.Count;
            if (node >= _tree.Length) Array.Resize(ref _tree, Math.Max(4, _tree.Length * 2));
            // the node counts its own slot and the nodes its span is made of: node - 1, node - 2, node - 4, ...
            int count = 1;
            for (int child = node - 1, start = node - (node & -node); child > start; child -= child & -child, Steps++)
                count += _tree[child];
            _tree[node] = count;
            _version++;
        }

        /// <summary>Where the map holds the named property's slot; -1 when no property has the name.</summary>
        private int Lookup(string name)
        {
            if (_index.Length == 0) return -1;
            for (int at = Home(name); ; at = Next(at))
            {
                int entry = _index[at];
                if (entry == 0) return -1;
                if (entry > 0 && string.Equals(_slots[entry - 1].Name, name)) return at;
            }
        }

        private int Home(string name) => (int)((uint)name.GetHashCode() % (uint)_index.Length);

        private int Next(int at) => at + 1 == _index.Length ? 0 : at + 1;

        /// <summary>Makes the map again, of room for that many properties at half full, from the slots as they stand.</summary>
        private void Rehash(int room)
        {
            _index = new int[Math.Max(4, 2 * Math.Max(room, Count) + 1)];
            _taken = 0;
            for (int slot = 0; slot < _slots.Count; slot++)
            {
                Property property = _slots[slot];
                if (property == null) continue;
                int at = Home(property.Name);
                while (_index[at] != 0) at = Next(at);
                _index[at] = slot + 1;
                _taken++;
            }
        }

        // the slot of the property at a position, 0 <= index < Count
        private int SlotAt(int index)
        {
            if (_slots.Count == Count) return index;
            int slot = 0, left = index;
            int step = 1;
            while (step * 2 <= _slots.Count) step *= 2;
            for (; step > 0; step >>= 1, Steps++)
            {
                // the slots up to slot + step hold no more properties than `left`: the one sought lies past them
                if (slot + step <= _slots.Count && _tree[slot + step] <= left)
                {
                    slot += step;
                    left -= _tree[slot];
                }
            }
            return slot;
        }

        /// <summary>Closes the list up over its empty slots, in one pass, and counts the slots again.</summary>
        private void CloseUp()
        {
            int kept = 0;
            for (int slot = 0; slot < _slots.Count; slot++, Steps++)
            {
                Property property = _slots[slot];
                if (property == null) continue;
                _slots[kept] = property;
                kept++;
            }
            _slots.RemoveRange(kept, _slots.Count - kept);
            Rehash(kept);
            if (_tree.Length > 2 * kept + 4) _tree = new int[Math.Max(4, kept + 1)];
            // every slot holds a property now: each node is its own one plus the nodes its span is made of
            Array.Clear(_tree, 0, _tree.Length);
            for (int node = 1; node <= kept; node++, Steps++)
            {
                _tree[node]++;
                int up = node + (node & -node);
                if (up <= kept) _tree[up] += _tree[node];
            }
        }

        public IEnumerator<Property> GetEnumerator()
        {
            int version = _version;
            for (int slot = 0; slot < _slots.Count; slot++)
            {
                Property property = _slots[slot];
                if (property == null) continue;
                yield return property;
                if (version != _version) throw new InvalidOperationException("Collection was modified; enumeration operation may not execute.");
            }
        }

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();
    }
}
