using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>PLY: the header's elements, properties and scalar types.</summary>
    internal static partial class PlyFiles
    {
        /// <summary>The scalar types a property is declared with, under either of their names.</summary>
        private enum Scalar { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 }

        private static Scalar TypeOf(string name)
        {
            switch (name)
            {
                case "char": case "int8": return Scalar.Int8;
                case "uchar": case "uint8": return Scalar.UInt8;
                case "short": case "int16": return Scalar.Int16;
                case "ushort": case "uint16": return Scalar.UInt16;
                case "int": case "int32": return Scalar.Int32;
                case "uint": case "uint32": return Scalar.UInt32;
                case "float": case "float32": return Scalar.Float32;
                case "double": case "float64": return Scalar.Float64;
                default: throw new FormatException("an unknown property type");
            }
        }

        private static bool IsInteger(Scalar type) => type != Scalar.Float32 && type != Scalar.Float64;

        /// <summary>Whether a value read from text is one the declared type holds: a whole number in its range for the integer types.</summary>
        private static bool Fits(Scalar type, double value)
        {
            if (!IsInteger(type)) return true;
            if (value != Math.Floor(value)) return false;
            switch (type)
            {
                case Scalar.Int8: return value >= sbyte.MinValue && value <= sbyte.MaxValue;
                case Scalar.UInt8: return value >= 0 && value <= byte.MaxValue;
                case Scalar.Int16: return value >= short.MinValue && value <= short.MaxValue;
                case Scalar.UInt16: return value >= 0 && value <= ushort.MaxValue;
                case Scalar.Int32: return value >= int.MinValue && value <= int.MaxValue;
                default: return value >= 0 && value <= uint.MaxValue;
            }
        }

        private sealed class Property
        {
            public string Name, TypeName, CountTypeName;
            public Scalar Type, CountType;
            public bool IsList => CountTypeName != null;
        }

        private sealed class Element
        {
            public string Name;
            public int Count;
            public readonly List<Property> Properties = new List<Property>();
        }
    }
}
