using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>PLY: one mesh, in text or little-endian binary, with the element names the options give.</summary>
    internal static class PlyFiles
    {
        public static byte[] Write(ScenePart part, PlySaveOptions options, Matrix4? transform = null)
        {
            bool binary = options?.ContentType == FileContentType.Binary;
            bool flip = options?.FlipCoordinate ?? false;
            bool pointCloud = options?.PointCloud ?? false;
            string vertex = options?.VertexElement ?? "vertex";
            string face = options?.FaceElement ?? "face";
            string faceProperty = options?.FaceProperty ?? "vertex_indices";
            var header = new StringBuilder("ply\n");
            header.Append(binary ? "format binary_little_endian 1.0\n" : "format ascii 1.0\n");
            header.Append("comment orbyte stand-in\n");
            if (part.Name != null) header.Append("comment name ").Append(part.Name).Append('\n');
            header.Append("element ").Append(vertex).Append(' ').Append(part.Points.Count).Append('\n');
            header.Append("property double x\nproperty double y\nproperty double z\n");
            if (!pointCloud)
            {
                header.Append("element ").Append(face).Append(' ').Append(part.Polygons.Count).Append('\n');
                header.Append("property list uchar int ").Append(faceProperty).Append('\n');
            }
            header.Append("end_header\n");
            var output = new MemoryStream();
            byte[] head = Encoding.UTF8.GetBytes(header.ToString());
            output.Write(head, 0, head.Length);
            var points = part.Points.Select(p => flip ? SceneExchange.FlipForSave(p) : p).ToList();
            if (binary)
            {
                using (var writer = new BinaryWriter(output, Encoding.ASCII, true))
                {
                    foreach (Vector3 p in points)
                    {
                        writer.Write(p.X);
                        writer.Write(p.Y);
                        writer.Write(p.Z);
                    }
                    if (!pointCloud)
                    {
                        foreach (int[] polygon in part.Polygons)
                        {
                            if (polygon.Length > 255) throw new NotSupportedException("a PLY polygon holds 255 points at most");
                            writer.Write((byte)polygon.Length);
                            foreach (int index in polygon) writer.Write(index);
                        }
                    }
                }
            }
            else
            {
                var body = new StringBuilder();
                foreach (Vector3 p in points)
                    body.Append(Numbers.Of(p.X)).Append(' ').Append(Numbers.Of(p.Y)).Append(' ').Append(Numbers.Of(p.Z)).Append('\n');
                if (!pointCloud)
                {
                    foreach (int[] polygon in part.Polygons)
                    {
                        body.Append(polygon.Length);
                        foreach (int index in polygon) body.Append(' ').Append(index);
                        body.Append('\n');
                    }
                }
                byte[] text = Encoding.ASCII.GetBytes(body.ToString());
                output.Write(text, 0, text.Length);
            }
            return output.ToArray();
        }

        private sealed class Property
        {
            public string Name, Type, CountType;
            public bool IsList => CountType != null;
        }

        private sealed class Element
        {
            public string Name;
            public int Count;
            public readonly List<Property> Properties = new List<Property>();
        }

        public static ScenePart Read(byte[] data, PlyLoadOptions options)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            // the header's lines end in a line feed, or a carriage return and a line feed
            var lines = new List<string>();
            int body = -1;
            for (int start = 0; start < data.Length;)
            {
                int feed = Array.IndexOf(data, (byte)'\n', start);
                if (feed < 0) break;
                string line = Encoding.UTF8.GetString(data, start, feed - start).TrimEnd('\r');
                start = feed + 1;
                if (line.TrimEnd() == "end_header")
                {
                    body = start;
                    break;
                }
                lines.Add(line);
            }
            if (body < 0) throw new ImportException("PLY: no end of header");
            if (lines.Count == 0 || lines[0].TrimEnd() != "ply") throw new ImportException("PLY: not a PLY file");
            var part = new ScenePart { Name = "" };
            var elements = new List<Element>();
            string format = null;
            for (int number = 2; number <= lines.Count; number++)
            {
                string line = lines[number - 1];
                string[] f = line.Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
                if (f.Length == 0) continue;
                try
                {
                    switch (f[0])
                    {
                        case "format": format = f[1]; break;
                        case "comment":
                            // "comment name" alone names nothing: the name is empty
                            if (f.Length > 1 && f[1] == "name")
                            {
                                int after = line.IndexOf("name", StringComparison.Ordinal) + 5;
                                part.Name = after < line.Length ? line.Substring(after) : "";
                            }
                            break;
                        case "element":
                            int count = Numbers.ParseInt(f[2]);
                            if (count < 0) throw new FormatException("a negative count");
                            elements.Add(new Element { Name = f[1], Count = count });
                            break;
                        case "property":
                            var property = f[1] == "list"
                                ? new Property { CountType = f[2], Type = f[3], Name = f[4] }
                                : new Property { Type = f[1], Name = f[2] };
                            if (elements.Count == 0) throw new FormatException("a property before any element");
                            elements[elements.Count - 1].Properties.Add(property);
                            break;
                    }
                }
                catch (Exception e) when (e is FormatException || e is IndexOutOfRangeException || e is OverflowException)
                {
                    throw new ImportException("PLY header line " + number + " is malformed: " + Echo.Line(line));
                }
            }
            if (format != "ascii" && format != "binary_little_endian")
                throw new ImportException("PLY: the format " + (format ?? "(none)") + " is not read");
            var values = format == "ascii"
                ? (IValueSource)new TextValues(Encoding.ASCII.GetString(data, body, data.Length - body))
                : new BinaryValues(data, body);
            try
            {
                for (int e = 0; e < elements.Count; e++)
                {
                    Element element = elements[e];
                    bool isVertex = e == 0 || element.Name == "vertex";
                    // rows without values hold nothing to read or make
                    if (element.Properties.Count == 0 && !isVertex) continue;
                    // every row of values takes a byte at least, so a count beyond the bytes left is
                    // refused before any row is read or made (the vertex element's rows make points
                    // even without values: its count is bounded by the input all the same)
                    if (element.Count > data.Length - body)
                        throw new ImportException("PLY: the element " + Echo.Line(element.Name) + " declares " + element.Count
                                                  + " rows, and " + (data.Length - body) + " bytes follow the header");
                    for (int row = 0; row < element.Count; row++)
                    {
                        double x = 0, y = 0, z = 0;
                        int[] polygon = null;
                        foreach (Property property in element.Properties)
                        {
                            if (property.IsList)
                            {
                                int count = checked((int)values.Next(property.CountType));
                                if (count < 0 || count > data.Length) throw new FormatException("PLY: a list of impossible length");
                                var items = new int[count];
                                for (int i = 0; i < count; i++) items[i] = checked((int)values.Next(property.Type));
                                polygon = polygon ?? items;
                                continue;
                            }
                            double value = values.Next(property.Type);
                            if (property.Name == "x") x = value;
                            else if (property.Name == "y") y = value;
                            else if (property.Name == "z") z = value;
                        }
                        if (polygon != null) part.Polygons.Add(polygon);
                        else if (isVertex)
                        {
                            var p = new Vector3(x, y, z);
                            part.Points.Add(flip ? SceneExchange.FlipForLoad(p) : p);
                        }
                    }
                }
            }
            catch (Exception e) when (e is FormatException || e is OverflowException || e is EndOfStreamException
                                      || e is ArgumentException)
            {
                throw new ImportException("PLY: the data ends early or is malformed");
            }
            SceneExchange.Check(part, "PLY");
            return part;
        }

        private interface IValueSource
        {
            double Next(string type);
        }

        private sealed class TextValues : IValueSource
        {
            private readonly string[] _tokens;
            private int _next;

            public TextValues(string text)
            {
                _tokens = text.Split(new[] { ' ', '\n', '\r', '\t' }, StringSplitOptions.RemoveEmptyEntries);
            }

            public double Next(string type)
            {
                if (_next >= _tokens.Length) throw new EndOfStreamException();
                return Numbers.Parse(_tokens[_next++]);
            }
        }

        private sealed class BinaryValues : IValueSource
        {
            private readonly BinaryReader _reader;

            public BinaryValues(byte[] data, int start)
            {
                _reader = new BinaryReader(new MemoryStream(data, start, data.Length - start, false));
            }

            public double Next(string type)
            {
                switch (type)
                {
                    case "char": case "int8": return _reader.ReadSByte();
                    case "uchar": case "uint8": return _reader.ReadByte();
                    case "short": case "int16": return _reader.ReadInt16();
                    case "ushort": case "uint16": return _reader.ReadUInt16();
                    case "int": case "int32": return _reader.ReadInt32();
                    case "uint": case "uint32": return _reader.ReadUInt32();
                    case "float": case "float32": return _reader.ReadSingle();
                    case "double": case "float64": return _reader.ReadDouble();
                    default: throw new FormatException("PLY: unknown property type " + type);
                }
            }
        }
    }
}
