using System;
using System.Collections.Generic;
using System.Linq;
using System.Runtime.CompilerServices;
using Zorvik.Orbyte.Entities;

namespace Zorvik.Orbyte.Formats.GLTF
{
    /// <summary>The structural metadata of a glTF document: its schema and property tables.</summary>
    public class StructuralMetadata : StructuralMetadataMembers
    {
        public StructuralMetadata()
        {
        }

        public override List<PropertyTable> PropertyTables { get; } = new List<PropertyTable>();

        /// <summary>The classes and enumerations of the schema, in the order they were made.</summary>
        internal List<ClassType> Classes { get; } = new List<ClassType>();

        internal List<EnumType> Enums { get; } = new List<EnumType>();

        // the container attached to a scene lives as long as the scene does
        private static readonly ConditionalWeakTable<Scene, StructuralMetadata> attached =
            new ConditionalWeakTable<Scene, StructuralMetadata>();

        public override ClassType CreateClass(string name)
        {
            var made = new ClassType(name ?? throw new ArgumentNullException(nameof(name)), null, null, null);
            Classes.Add(made);
            return made;
        }

        public override EnumType CreateEnum(string name)
        {
            var made = new EnumType(name ?? throw new ArgumentNullException(nameof(name)), null);
            Enums.Add(made);
            return made;
        }

        public override PropertyTable CreatePropertyTable(string name, ClassType clazz)
        {
            var made = new PropertyTable(name ?? throw new ArgumentNullException(nameof(name)),
                clazz ?? throw new ArgumentNullException(nameof(clazz)));
            PropertyTables.Add(made);
            return made;
        }

        /// <summary>Attaches the container to the scene, replacing any attached before.</summary>
        public override void Attach(Scene scene)
        {
            if (scene == null) throw new ArgumentNullException(nameof(scene));
            attached.AddOrUpdate(scene, this);
        }

        /// <summary>The container attached to the scene; null for none (or no scene).</summary>
        public new static StructuralMetadata From(Scene scene) =>
            scene != null && attached.TryGetValue(scene, out StructuralMetadata found) ? found : null;

        /// <summary>A class of the schema with its typed properties.</summary>
        public class ClassType : StructuralMetadata_ClassTypeMembers
        {
            public ClassType(string name, string displayName, string description, List<Property> properties)
            {
                Name = name;
                DisplayName = displayName;
                Description = description;
                Properties = properties ?? new List<Property>();
            }

            public override string Name { get; }
            public override string DisplayName { get; set; }
            public override string Description { get; set; }
            public override IList<Property> Properties { get; }

            private Property Added(Property property)
            {
                if (Properties.Any(p => p.Name == property.Name))
                    throw new ArgumentException("the class " + Name + " has a property " + property.Name + " already");
                Properties.Add(property);
                return property;
            }

            public override Property AddProperty(string name, EnumType type, bool array, int? count) =>
                AddProperty(name, null, null, type, array, count);

            public override Property AddProperty(string name, string display_name, string description, EnumType type,
                bool array, int? count) =>
                Added(new Property(name ?? throw new ArgumentNullException(nameof(name)), display_name, description, type,
                    array, count));

            public override Property AddProperty(string name, string display_name, string description, Type type,
                bool normalized, int? count) =>
                Added(new Property(name ?? throw new ArgumentNullException(nameof(name)), display_name, description, type,
                    normalized, count));

            public override Property AddProperty(string name, Type type) =>
                AddProperty(name, null, null, type, false, null);

            public override void AddProperty(Property property) =>
                Added(property ?? throw new ArgumentNullException(nameof(property)));
        }

        /// <summary>An enumeration of the schema with its named integer values.</summary>
        public class EnumType : StructuralMetadata_EnumTypeMembers
        {
            public EnumType(string name, List<EnumValue> values)
            {
                Name = name;
                Values = values ?? new List<EnumValue>();
            }

            public override IList<EnumValue> Values { get; }
            public override string Name { get; }

            public override EnumValue AddValue(string name, int value)
            {
                var made = new EnumValue(name ?? throw new ArgumentNullException(nameof(name)), value);
                Values.Add(made);
                return made;
            }
        }

        /// <summary>A named integer value of an enumeration of the schema.</summary>
        public class EnumValue
        {
            public EnumValue(string name, int value)
            {
                Name = name;
                Value = value;
            }

            public EnumValue(string name)
                : this(name, 0)
            {
            }

            public EnumValue()
            {
            }

            public string Name { get; }
            public int Value { get; }
        }

        /// <summary>A typed property of a class of the schema.</summary>
        public class Property
        {
            public Property(string name, string displayName, string description, Type type, bool normalized, int? count)
            {
                Name = name;
                DisplayName = displayName;
                Description = description;
                Type = type;
                Normalized = normalized;
                Count = count;
            }

            public Property(string name, string displayName, string description, EnumType type, bool array, int? count)
            {
                Name = name;
                DisplayName = displayName;
                Description = description;
                EnumType = type;
                Array = array;
                Count = count;
            }

            public Property(string name, Type type)
            {
                Name = name;
                Type = type;
            }

            public Property(string name)
            {
                Name = name;
            }

            public Property()
            {
            }

            /// <summary>Whether the property holds an array of its enumeration's values.</summary>
            public bool Array { get; }

            public string Name { get; }
            public string DisplayName { get; set; }
            public string Description { get; set; }
            public Type Type { get; }
            public EnumType EnumType { get; set; }
            public bool Normalized { get; set; }
            public int? Count { get; set; }
        }

        /// <summary>Values of one class's properties.</summary>
        public class PropertyTable : StructuralMetadata_PropertyTableMembers
        {
            public PropertyTable(string name, ClassType mclass)
            {
                Name = name;
                MetaClass = mclass;
            }

            public PropertyTable(string name)
                : this(name, null)
            {
            }

            public PropertyTable()
            {
            }

            public override string Name { get; }
            public override ClassType MetaClass { get; }

            // values by property name, in the order they were added
            private readonly Dictionary<string, object> values = new Dictionary<string, object>();

            /// <summary>Stores a value of a property of the table's class (any property when the table has none).</summary>
            public override void AddValue(Property prop, object value)
            {
                if (prop == null) throw new ArgumentNullException(nameof(prop));
                if (MetaClass != null && !MetaClass.Properties.Contains(prop))
                    throw new ArgumentException("the property " + prop.Name + " is not one of the class " + MetaClass.Name);
                values[prop.Name] = value;
            }

            public override void AddValue(string prop_name, object value)
            {
                if (prop_name == null) throw new ArgumentNullException(nameof(prop_name));
                if (MetaClass != null && MetaClass.Properties.All(p => p.Name != prop_name))
                    throw new KeyNotFoundException("the class " + MetaClass.Name + " has no property " + prop_name);
                values[prop_name] = value;
            }

            /// <summary>The value stored for the property; a property without one raises KeyNotFoundException.</summary>
            public override object GetValue(string name)
            {
                if (name == null) throw new ArgumentNullException(nameof(name));
                return values.TryGetValue(name, out object value)
                    ? value
                    : throw new KeyNotFoundException("the table " + Name + " holds no value of " + name);
            }

            public override void Attach(VertexElementUserData user_data)
            {
                if (user_data == null) throw new ArgumentNullException(nameof(user_data));
                user_data.PropertyTable = this;
            }

            /// <summary>The table attached to the user data; null for none (or no user data).</summary>
            public new static PropertyTable From(VertexElementUserData user_data) => user_data?.PropertyTable;
        }
    }
}
