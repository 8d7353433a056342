using System;
using System.Collections.Generic;

namespace Zorvik.Orbyte.Formats.GLTF
{
    /// <summary>The structural metadata of a glTF document: its schema and property tables.</summary>
    public class StructuralMetadata : StructuralMetadataMembers
    {
        public StructuralMetadata()
        {
        }

        public override List<PropertyTable> PropertyTables { get; } = new List<PropertyTable>();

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
        }
    }
}
