using System;
using System.Collections.Generic;
using System.Linq;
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
        /// (an index past its payload, an edge mapping) is not written, nor is an item that no
        /// corner uses (Used).
        /// </summary>
        public static void Add(ScenePart part, Mesh mesh, FaceTurn? turn)
        {
            int first = part.Polygons.Count - mesh.Polygons.Count;
            VertexElement uv = mesh.GetVertexElementOfUV(TextureMapping.Diffuse) ?? mesh.GetElement(VertexElementType.Uv);
            if (uv is VertexElementVector4 uvs && Corners(mesh, uvs) is int[][] uvCorners)
            {
                int offset = Prepare(ref part.UVs, ref part.UVPolygons, part, first);
                foreach (Vector4 v in Used(uvs.Data, uvCorners)) part.UVs.Add(new Vector2(v.X, v.Y));
                foreach (int[] corners in uvCorners) part.UVPolygons.Add(Wound(Shift(corners, offset), turn));
            }
            else if (part.UVPolygons != null) Pad(part.UVPolygons, part.Polygons.Count);
            if (mesh.GetElement(VertexElementType.Normal) is VertexElementVector4 normals
                && Corners(mesh, normals) is int[][] normalCorners)
            {
                int offset = Prepare(ref part.Normals, ref part.NormalPolygons, part, first);
                foreach (Vector4 n in Used(normals.Data, normalCorners))
                {
                    var normal = new Vector3(n.X, n.Y, n.Z);
                    part.Normals.Add(turn.HasValue ? Turned(normal, turn.Value) : normal);
                }
                foreach (int[] corners in normalCorners) part.NormalPolygons.Add(Wound(Shift(corners, offset), turn));
            }
            else if (part.NormalPolygons != null) Pad(part.NormalPolygons, part.Polygons.Count);
        }

        /// <summary>
        /// A normal through a node's matrix, as FaceTurn turns it, but kept as it is when it is
        /// unit to single precision, the coarsest a format stores a normal in, and the matrix
        /// leaves its direction as it was (a node that moves or scales evenly, or not at all):
        /// normalised again, a normal read from a file would move by a step of its last digit,
        /// and a second save would differ from the first.
        /// </summary>
        internal static Vector3 Turned(Vector3 normal, FaceTurn turn)
        {
            Vector3 turned = turn.Normal(normal);
            double length = normal.Length;
            if (Math.Abs(length - 1.0) > SingleStep) return turned;
            Vector3 unit = normal * (1.0 / length);
            bool kept = Math.Abs(turned.X - unit.X) <= DoubleSteps && Math.Abs(turned.Y - unit.Y) <= DoubleSteps
                        && Math.Abs(turned.Z - unit.Z) <= DoubleSteps;
            return kept ? normal : turned;
        }

        // the step of single precision at 1, and a few steps of double precision there: a
        // direction the matrix keeps comes out of its cofactors within rounding
        private const double SingleStep = 1.0 / (1 << 23), DoubleSteps = 8.0 / (1L << 52);

        /// <summary>
        /// Gives a mesh read from a file the part's texture coordinates and normals, as elements
        /// whose corners index their items; polygons without them index nothing they hold, and
        /// such a corner is left at the element's first item (the formats that read per corner
        /// refuse a face that has them on some corners only).
        /// </summary>
        public static void ToElements(ScenePart part, Mesh mesh)
        {
            if (part.UVPolygons != null)
                AddUVs(mesh, part.UVs.Select(uv => new Vector4(uv.X, uv.Y, 0.0, 1.0)), Flatten(part.UVPolygons, part.Polygons));
            if (part.NormalPolygons != null)
                AddNormals(mesh, part.Normals.Select(n => new Vector4(n.X, n.Y, n.Z, 0.0)), Flatten(part.NormalPolygons, part.Polygons));
        }

        /// <summary>
        /// Gives a mesh read from a file its texture coordinates (u, v, 0, 1) as an element mapped
        /// per polygon corner, corner i indexing the items at corners[i].
        /// </summary>
        public static void AddUVs(Mesh mesh, IEnumerable<Vector4> items, int[] corners) =>
            Fill(mesh.CreateElementUV(TextureMapping.Diffuse, MappingMode.PolygonVertex, ReferenceMode.IndexToDirect), items, corners);

        /// <summary>Gives a mesh read from a file its normals (x, y, z, 0) as AddUVs its texture coordinates.</summary>
        public static void AddNormals(Mesh mesh, IEnumerable<Vector4> items, int[] corners) =>
            Fill(mesh.CreateElement(VertexElementType.Normal, MappingMode.PolygonVertex, ReferenceMode.IndexToDirect), items, corners);

        private static void Fill(VertexElement created, IEnumerable<Vector4> items, int[] corners)
        {
            var element = (VertexElementVector4)created;
            foreach (Vector4 item in items) element.Data.Add(item);
            element.SetIndices(corners);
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
        /// The items the corners use, in the element's order, the corners renumbered onto them in
        /// place: a file holds these items per corner and a reader takes those its corners name,
        /// so one that no corner uses would be written once and lost when the file opens, and a
        /// second save would differ from the first.
        /// </summary>
        private static List<Vector4> Used(IList<Vector4> items, int[][] corners)
        {
            var number = new int[items.Count];
            foreach (int[] polygon in corners)
            {
                foreach (int item in polygon) number[item] = 1;
            }
            var used = new List<Vector4>();
            for (int i = 0; i < number.Length; i++)
            {
                if (number[i] == 0) continue;
                number[i] = used.Count;
                used.Add(items[i]);
            }
            foreach (int[] polygon in corners)
            {
                for (int k = 0; k < polygon.Length; k++) polygon[k] = number[polygon[k]];
            }
            return used;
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
}
