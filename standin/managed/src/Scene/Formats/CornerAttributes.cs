using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Shading;
using Zorvik.Orbyte.Utilities;

// What a mesh holds beside its geometry, as the line and PLY formats carry it: a texture
// coordinate and a normal per polygon corner. A mesh's elements may attach their items to
// control points, polygon corners, polygons or the whole mesh, directly or through an index
// list; a part keeps one form, per corner, and a mesh read from a file gets the elements back
// as corners indexing their items.
namespace Zorvik.Orbyte.Formats
{
    internal static class CornerAttributes
    {
        /// <summary>
        /// Appends the mesh's texture coordinates and normals for the polygons just added to the
        /// part (the mesh's polygons are the part's last ones, wound by `turn`). `turn` turns the
        /// normals as its matrix turns the points and winds the corners as it wound the polygons
        /// (null keeps the mesh's own space). An element whose items do not reach every corner
        /// (an index past its payload, an edge mapping) is not written.
        /// </summary>
        public static void Add(ScenePart part, Mesh mesh, FaceTurn? turn)
        {
            int first = part.Polygons.Count - mesh.Polygons.Count;
            VertexElement uv = mesh.GetVertexElementOfUV(TextureMapping.Diffuse) ?? mesh.GetElement(VertexElementType.Uv);
            if (uv is VertexElementVector4 uvs && Corners(mesh, uvs) is int[][] uvCorners)
            {
                int offset = Prepare(ref part.UVs, ref part.UVPolygons, part, first);
                foreach (Vector4 v in uvs.Data) part.UVs.Add(new Vector2(v.X, v.Y));
                foreach (int[] corners in uvCorners) part.UVPolygons.Add(Wound(Shift(corners, offset), turn));
            }
            else if (part.UVPolygons != null) Pad(part.UVPolygons, part.Polygons.Count);
            if (mesh.GetElement(VertexElementType.Normal) is VertexElementVector4 normals
                && Corners(mesh, normals) is int[][] normalCorners)
            {
                int offset = Prepare(ref part.Normals, ref part.NormalPolygons, part, first);
                foreach (Vector4 n in normals.Data)
                {
                    var normal = new Vector3(n.X, n.Y, n.Z);
                    part.Normals.Add(turn.HasValue ? turn.Value.Normal(normal) : normal);
                }
                foreach (int[] corners in normalCorners) part.NormalPolygons.Add(Wound(Shift(corners, offset), turn));
            }
            else if (part.NormalPolygons != null) Pad(part.NormalPolygons, part.Polygons.Count);
        }

        /// <summary>Appends the attributes of `part` to `merged`, before its polygons are appended.</summary>
        public static void Append(ScenePart merged, ScenePart part)
        {
            int first = merged.Polygons.Count;
            if (part.UVPolygons != null)
            {
                int offset = Prepare(ref merged.UVs, ref merged.UVPolygons, merged, first);
                merged.UVs.AddRange(part.UVs);
                foreach (int[] corners in part.UVPolygons) merged.UVPolygons.Add(Shift(corners, offset));
            }
            else if (merged.UVPolygons != null) Pad(merged.UVPolygons, first + part.Polygons.Count);
            if (part.NormalPolygons != null)
            {
                int offset = Prepare(ref merged.Normals, ref merged.NormalPolygons, merged, first);
                merged.Normals.AddRange(part.Normals);
                foreach (int[] corners in part.NormalPolygons) merged.NormalPolygons.Add(Shift(corners, offset));
            }
            else if (merged.NormalPolygons != null) Pad(merged.NormalPolygons, first + part.Polygons.Count);
        }

        /// <summary>The file name of a material's diffuse texture (a PBR material's albedo), or null.</summary>
        public static string DiffuseTextureOf(Material material)
        {
            TextureBase texture = material.GetTexture(Material.MapDiffuse)
                                  ?? (material is PbrMaterial pbr ? pbr.AlbedoTexture : null);
            string name = (texture as Texture)?.FileName;
            return string.IsNullOrEmpty(name) ? null : name;
        }

        /// <summary>
        /// Gives a mesh read from a file the part's texture coordinates and normals, as elements
        /// whose corners index their items; polygons without them index nothing they hold, and
        /// such a corner is left at the element's first item (the formats that read per corner
        /// refuse a face that has them on some corners only).
        /// </summary>
        public static void ToElements(ScenePart part, Mesh mesh)
        {
            if (part.UVPolygons != null)
            {
                var element = (VertexElementUV)mesh.CreateElementUV(TextureMapping.Diffuse, MappingMode.PolygonVertex,
                                                                    ReferenceMode.IndexToDirect);
                foreach (Vector2 uv in part.UVs) element.Data.Add(new Vector4(uv.X, uv.Y, 0.0, 1.0));
                element.SetIndices(Flatten(part.UVPolygons, part.Polygons));
            }
            if (part.NormalPolygons != null)
            {
                var element = (VertexElementVector4)mesh.CreateElement(VertexElementType.Normal, MappingMode.PolygonVertex,
                                                                       ReferenceMode.IndexToDirect);
                foreach (Vector3 n in part.Normals) element.Data.Add(new Vector4(n.X, n.Y, n.Z, 0.0));
                element.SetIndices(Flatten(part.NormalPolygons, part.Polygons));
            }
        }

        /// <summary>
        /// The payload index of every corner of every polygon of the mesh, through the element's
        /// mapping and reference modes; null when some corner has no item.
        /// </summary>
        private static int[][] Corners(Mesh mesh, VertexElementVector4 element)
        {
            int payload = element.Data.Count;
            if (payload == 0) return null;
            var result = new int[mesh.Polygons.Count][];
            int corner = 0;
            for (int p = 0; p < result.Length; p++)
            {
                int[] polygon = mesh.Polygons[p];
                var corners = new int[polygon.Length];
                for (int k = 0; k < polygon.Length; k++, corner++)
                {
                    int item;
                    switch (element.MappingMode)
                    {
                        case MappingMode.ControlPoint: item = polygon[k]; break;
                        case MappingMode.PolygonVertex: item = corner; break;
                        case MappingMode.Polygon: item = p; break;
                        case MappingMode.AllSame: item = 0; break;
                        default: return null;
                    }
                    int index = item < 0 ? -1 : element.PayloadIndex(item);
                    if (index < 0 || index >= payload) return null;
                    corners[k] = index;
                }
                result[p] = corners;
            }
            return result;
        }

        /// <summary>
        /// Makes the lists when they are missing, with an empty entry for each polygon before
        /// `first`; returns where the items about to be added start.
        /// </summary>
        private static int Prepare<T>(ref List<T> items, ref List<int[]> polygons, ScenePart part, int first)
        {
            if (polygons == null)
            {
                items = new List<T>();
                polygons = new List<int[]>(part.Polygons.Count);
            }
            Pad(polygons, first);
            return items.Count;
        }

        private static void Pad(List<int[]> polygons, int count)
        {
            while (polygons.Count < count) polygons.Add(null);
        }

        private static int[] Shift(int[] corners, int offset)
        {
            if (corners == null || offset == 0) return corners;
            var shifted = new int[corners.Length];
            for (int i = 0; i < corners.Length; i++) shifted[i] = corners[i] + offset;
            return shifted;
        }

        private static int[] Flatten(List<int[]> cornerPolygons, List<int[]> polygons)
        {
            int count = 0;
            foreach (int[] polygon in polygons) count += polygon.Length;
            var flat = new int[count];
            int at = 0;
            for (int p = 0; p < polygons.Count; p++)
            {
                int[] corners = p < cornerPolygons.Count ? cornerPolygons[p] : null;
                for (int k = 0; k < polygons[p].Length; k++, at++) flat[at] = corners != null && k < corners.Length ? corners[k] : 0;
            }
            return flat;
        }

        // the corner lists come fresh from Corners: they are wound in place
        private static int[] Wound(int[] corners, FaceTurn? turn)
        {
            turn?.Wind(corners);
            return corners;
        }
    }

    /// <summary>
    /// How a world matrix (row vectors, as points are turned) carries a mesh's faces.
    /// - Normals are turned by the cofactor matrix of its linear part: the rows r1 x r2, r2 x r0
    ///   and r0 x r1 of its rows r0, r1, r2. The cofactor matrix carries the cross product of two
    ///   edges onto the cross product of their images, so it needs no inverse and is defined for
    ///   a singular matrix as well; for one that has an inverse it is the transpose of the
    ///   inverse times the determinant.
    /// - A matrix whose determinant r0 . (r1 x r2) is negative mirrors: each polygon's corners
    ///   are reversed, the first staying first (so a polygon cut into a fan from its first corner
    ///   gives the mirror images of the same triangles), the corners' texture coordinates and
    ///   normals with them. A face seen counterclockwise from the side it faces stays so, and a
    ///   closed mesh wound outward is saved wound outward. The cofactor matrix follows the
    ///   winding as the matrix leaves it, so under a mirror the turned normals are negated with
    ///   the reversal: each stays on the side its face's winding gives. A singular matrix (a zero
    ///   scale) keeps the winding.
    /// - Normals are normalised; one that the matrix flattens to nothing (the normal of a face
    ///   squeezed into a line) or to no finite length is kept as given.
    /// The rows are first divided by their largest element, which changes neither the turned
    /// directions nor the determinant's sign, so that a tiny or a huge scale does not leave the
    /// range of a double on the way.
    /// </summary>
    internal readonly struct FaceTurn
    {
        private readonly Vector3 _c0, _c1, _c2;

        /// <summary>Whether the matrix mirrors (a negative determinant).</summary>
        public readonly bool Mirrors;

        public FaceTurn(Matrix4 world)
        {
            double largest = 0;
            for (int i = 0; i < 3; i++)
            {
                for (int j = 0; j < 3; j++) largest = Math.Max(largest, Math.Abs(world[i, j]));
            }
            double scale = largest > 0 && double.IsFinite(largest) ? 1.0 / largest : 1.0;
            var r0 = new Vector3(world[0, 0] * scale, world[0, 1] * scale, world[0, 2] * scale);
            var r1 = new Vector3(world[1, 0] * scale, world[1, 1] * scale, world[1, 2] * scale);
            var r2 = new Vector3(world[2, 0] * scale, world[2, 1] * scale, world[2, 2] * scale);
            _c0 = r1.Cross(r2);
            _c1 = r2.Cross(r0);
            _c2 = r0.Cross(r1);
            Mirrors = r0.Dot(_c0) < 0;
        }

        /// <summary>The normal turned, on the side its face's winding gives it.</summary>
        public Vector3 Normal(Vector3 n)
        {
            double sign = Mirrors ? -1.0 : 1.0;
            var turned = new Vector3(sign * (n.X * _c0.X + n.Y * _c1.X + n.Z * _c2.X),
                                     sign * (n.X * _c0.Y + n.Y * _c1.Y + n.Z * _c2.Y),
                                     sign * (n.X * _c0.Z + n.Y * _c1.Z + n.Z * _c2.Z));
            double length = turned.Length;
            return length > 0 && double.IsFinite(length) ? turned * (1.0 / length) : n;
        }

        /// <summary>Reverses the corners in place, the first staying first, when the matrix mirrors.</summary>
        public void Wind(int[] corners)
        {
            if (Mirrors && corners != null && corners.Length > 2) Array.Reverse(corners, 1, corners.Length - 1);
        }
    }
}
