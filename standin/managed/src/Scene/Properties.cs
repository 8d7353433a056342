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
    /// step on every addition and removal.
    /// </summary>
    [InDocument]
    public class PropertyCollection : IEnumerable<Property>
    {
        private readonly List<Property> _properties = new List<Property>();
        private readonly Dictionary<string, Property> _byName = new Dictionary<string, Property>(StringComparer.Ordinal);

        internal PropertyCollection()
        {
        }

        public int Count => _properties.Count;

        public Property this[int index]
        {
            get
            {
                if (index < 0 || index >= _properties.Count)
                    throw new ArgumentOutOfRangeException(nameof(index), index,
                                                          "the collection holds " + _properties.Count + " properties");
                return _properties[index];
            }
        }

        /// <summary>The property of that name (names compare ordinally); null when absent or for a null name.</summary>
        public Property FindProperty(string property) =>
            property != null && _byName.TryGetValue(property, out Property found) ? found : null;

        /// <summary>The value of the named property; null when absent.</summary>
        public object Get(string property) => FindProperty(property)?.Value;

        /// <summary>Removes that very property; false when it is not in this collection.</summary>
        public bool RemoveProperty(Property property) =>
            property?.Name != null && ReferenceEquals(FindProperty(property.Name), property) && Remove(property);

        public bool RemoveProperty(string property)
        {
            Property found = FindProperty(property);
            return found != null && Remove(found);
        }

        private bool Remove(Property property)
        {
            _byName.Remove(property.Name);
            return _properties.Remove(property);
        }

        /// <summary>Appends a property read back from a document; a second of the same name is refused.</summary>
        internal void Add(Property property)
        {
            if (property?.Name == null) throw new ArgumentNullException(nameof(property), "a property needs a name");
            if (!_byName.TryAdd(property.Name, property)) throw new ArgumentException("a second property named " + property.Name);
            _properties.Add(property);
        }

        internal Property Set(string name, object value)
        {
            if (name == null) throw new ArgumentNullException(nameof(name));
            if (_byName.TryGetValue(name, out Property property))
            {
                property.Value = value;
                return property;
            }
            property = new Property(name, value);
            _byName.Add(name, property);
            _properties.Add(property);
            return property;
        }

        public IEnumerator<Property> GetEnumerator() => _properties.GetEnumerator();

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();
    }
}
