namespace Zorvik.Orbyte.Formats.GLTF
{
    /// <summary>The structural metadata of a glTF document; its members are wrapped later.</summary>
    public class StructuralMetadata
    {
        public StructuralMetadata()
        {
        }

        /// <summary>A named integer value of an enumeration of the schema.</summary>
        public class EnumValue
        {
            public EnumValue()
            {
            }

            public EnumValue(string name)
            {
                Name = name;
            }

            public string Name { get; set; }
            public int Value { get; set; }
        }

        /// <summary>A typed property of a class of the schema.</summary>
        public class Property
        {
            public Property()
            {
            }

            public Property(string name)
            {
                Name = name;
            }

            public string Name { get; set; }
        }

        /// <summary>Values of one class's properties.</summary>
        public class PropertyTable
        {
            public PropertyTable()
            {
            }

            public PropertyTable(string name)
            {
                Name = name;
            }

            public string Name { get; set; }
        }
    }
}
