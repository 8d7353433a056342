using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// The stand-in's Draco container: the bytes "DRACO", a version (2, 2), the compression
    /// level recorded (not applied), a flag byte (1: a point cloud), the point count and the
    /// polygon count (little-endian int32), each point as three little-endian doubles, then
    /// each polygon as its size and its indices (int32). An entity with a point that is not finite
    /// is refused, as by every writer, and so is a container holding one, as by every reader.
    /// </summary>
    public class DracoFormat : DracoFormatMembers
    {
        private static readonly byte[] magic = Encoding.ASCII.GetBytes("DRACO");

        public override Geometry Decode(string file_name) =>
            Blocks.ReadFile(file_name, Decode);

        public override Geometry Decode(byte[] data)
        {
            if (data == null) throw new ArgumentNullException(nameof(data));
            if (data.Length == 0) throw FormatDetection.Empty();
            try
            {
                using (var reader = new BinaryReader(new MemoryStream(data, false)))
                {
                    byte[] head = reader.ReadBytes(magic.Length);
                    if (head.Length != magic.Length || !((ReadOnlySpan<byte>)head).SequenceEqual(magic))
                        throw new ImportException("not a Draco container");
                    if (reader.ReadByte() != 2 || reader.ReadByte() != 2)
                        throw new ImportException("a Draco container of another version");
                    reader.ReadByte();
                    bool pointCloud = reader.ReadByte() == 1;
                    int points = reader.ReadInt32(), polygons = reader.ReadInt32();
                    if (points < 0 || polygons < 0 || (long)points * 24 > data.Length)
                        throw new ImportException("a Draco container with impossible counts");
                    var part = new ScenePart();
                    for (int i = 0; i < points; i++)
                    {
                        var p = new Vector3(reader.ReadDouble(), reader.ReadDouble(), reader.ReadDouble());
                        // the encoder writes finite points only, as every reader takes them
                        if (!FiniteValues.Finite(p)) throw FiniteValues.NotFinitePoint("Draco: point " + i + " is ", p);
                        part.Points.Add(new Vector4(p.X, p.Y, p.Z, 1.0));
                    }
                    for (int i = 0; i < polygons; i++)
                    {
                        int size = reader.ReadInt32();
                        if (size < 0 || (long)size * 4 > data.Length) throw new ImportException("a Draco polygon of impossible size");
                        var polygon = new int[size];
                        for (int j = 0; j < size; j++) polygon[j] = reader.ReadInt32();
                        part.Polygons.Add(polygon);
                    }
                    SceneExchange.Check(part, "Draco");
                    if (!pointCloud) return SceneExchange.MeshOf(part);
                    var cloud = new PointCloud();
                    foreach (Vector4 p in part.Points) cloud.ControlPoints.Add(p);
                    return cloud;
                }
            }
            catch (EndOfStreamException)
            {
                throw new ImportException("the Draco container ends early");
            }
        }

        public override void Encode(Entity entity, Stream stream, DracoSaveOptions options) =>
            Blocks.WriteAll(stream, Encode(entity, options));

        public override void Encode(Entity entity, string file_name, DracoSaveOptions options) =>
            Blocks.WriteFile(file_name, Encode(entity, options));

        public override byte[] Encode(Entity entity, DracoSaveOptions options)
        {
            SavedPart part = SceneExchange.SavedOf(entity);
            FiniteValues.CheckDoubles(part, SceneExchange.Refusal(entity), false);
            SavedPiece piece = part.Pieces[0];
            bool pointCloud = (options?.PointCloud ?? false) || entity is PointCloud;
            var output = new MemoryStream();
            using (var writer = new BinaryWriter(output, Encoding.ASCII, true))
            {
                writer.Write(magic);
                writer.Write((byte)2);
                writer.Write((byte)2);
                writer.Write((byte)(options?.CompressionLevel ?? DracoCompressionLevel.Standard));
                writer.Write((byte)(pointCloud ? 1 : 0));
                writer.Write(piece.Count);
                writer.Write(pointCloud ? 0 : piece.PolygonCount);
                for (int i = 0; i < piece.Count; i++)
                {
                    Vector3 p = piece.Point(i);
                    writer.Write(p.X);
                    writer.Write(p.Y);
                    writer.Write(p.Z);
                }
                if (!pointCloud)
                {
                    for (int p = 0; p < piece.PolygonCount; p++)
                    {
                        int[] polygon = piece.Mesh.Polygons[p];
                        writer.Write(polygon.Length);
                        foreach (int index in polygon) writer.Write(index);
                    }
                }
            }
            return output.ToArray();
        }
    }
}
