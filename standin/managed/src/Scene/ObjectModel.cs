using System;
using System.Linq;

namespace Zorvik.Orbyte
{
    /// <summary>Anything with a name; Python classes may implement it too.</summary>
    public interface INamedObject
    {
        string Name { get; }
    }

    /// <summary>The root of every named scene object: a name and a set of dynamic properties.</summary>
    [InDocument]
    public class Z3DObject : INamedObject
    {
        public Z3DObject()
            : this(null)
        {
        }

        public Z3DObject(string name)
        {
            Name = name;
        }

        // Made on first use: a file of many small parts makes a node and an entity for each,
        // and few of them ever carry a property.
        private PropertyCollection _properties;

        public string Name { get; set; }

        [NotInDocument]
        public PropertyCollection Properties =>
            _properties ?? System.Threading.LazyInitializer.EnsureInitialized(ref _properties, () => new PropertyCollection());

        /// <summary>Removes this object's property; false when the property is not one of its own.</summary>
        public bool RemoveProperty(Property property) => Properties.RemoveProperty(property);

        /// <summary>Removes the property of that name; false when there is none.</summary>
        public bool RemoveProperty(string property) => Properties.RemoveProperty(property);

        /// <summary>The value of the named property; null when the object has no such property.</summary>
        public object GetProperty(string property) => Properties.Get(property);

        /// <summary>Sets the value of the named property, creating the property on first use.</summary>
        public void SetProperty(string property, object value) => Properties.Set(property, value);

        public Property FindProperty(string propertyName) => Properties.FindProperty(propertyName);

        /// <summary>The properties as the scene document carries them; setting them replaces every one.</summary>
        [InDocument]
        internal Property[] OwnProperties
        {
            get => _properties?.ToArray() ?? Array.Empty<Property>();
            set
            {
                _properties = null;
                if (value == null || value.Length == 0) return;
                // made at once at the size the document gives, with none of the room a collection grown one by one leaves behind
                Properties.Reserve(value.Length);
                foreach (Property property in value) Properties.Add(property);
            }
        }
    }

    /// <summary>An object that belongs to a scene.</summary>
    [InDocument]
    public class SceneObject : Z3DObject
    {
        protected SceneObject()
        {
        }

        protected SceneObject(string name)
            : base(name)
        {
        }

        /// <summary>The scene the object was attached to; null while it is attached to none.</summary>
        [NotInDocument]
        public Scene Scene { get; internal set; }
    }

    /// <summary>A plain user object.</summary>
    [InDocument]
    public class CustomObject : Z3DObject
    {
        public CustomObject()
        {
        }

        public CustomObject(string name)
            : base(name)
        {
        }
    }
}
