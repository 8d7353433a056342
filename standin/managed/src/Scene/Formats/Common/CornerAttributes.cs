using System;
using System.Collections.Generic;
using System.Linq;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Shading;
using Zorvik.Orbyte.Utilities;

// What a mesh holds beside its geometry, as the line and PLY formats carry it: a texture
// coordinate and a normal per polygon corner. A mesh's elements may attach their items to
// control points, polygon corners, polygons or the whole mesh, directly or through an index
// list; a save reads them in any of these forms (CornerItems), and a mesh read from a file
// gets them back in one, per corner, as corners indexing their items.
namespace Zorvik.Orbyte.Formats
{
    internal static class CornerAttributes
    {
        /// <summary>
        /// A normal through a node's matrix, as FaceTurn turns it, but kept as it is (its length
        /// and digits as read, a subnormal one too) where the matrix leaves its direction as it
        /// was (a node that moves or scales evenly, or not at all): a file opened and saved again
        /// holds the normals it held. The direction is compared on a copy of the normal scaled
        /// to length 1, so that neither a tiny nor a huge one leaves the range of a double on
        /// the way; a normal that is zero or not finite is kept as it is (and refused where it
        /// is not finite).
        /// </summary>
        internal static Vector3 Turned(Vector3 normal, FaceTurn turn)
        {
            // the turn of the identity's rows is the normal's own direction, within rounding: kept
            if (turn.KeepsNormals) return normal;
            double largest = Math.Max(Math.Abs(normal.X), Math.Max(Math.Abs(normal.Y), Math.Abs(normal.Z)));
            if (!(largest > 0) || !double.IsFinite(largest)) return normal;
            // divided rather than multiplied by the reciprocal, which a subnormal has none of in range
            var scaled = new Vector3(normal.X / largest, normal.Y / largest, normal.Z / largest);
            Vector3 unit = scaled * (1.0 / scaled.Length);
            Vector3 turned = turn.Normal(unit);
            bool kept = Math.Abs(turned.X - unit.X) <= DoubleSteps && Math.Abs(turned.Y - unit.Y) <= DoubleSteps
                        && Math.Abs(turned.Z - unit.Z) <= DoubleSteps;
            return kept ? normal : turned;
        }

        // a few steps of double precision at 1: a direction the matrix keeps comes out of its
        // cofactors within rounding
        private const double DoubleSteps = 8.0 / (1L << 52);

        /// <summary>
        /// Gives a mesh read from a file the part's texture coordinates and normals, as elements
        /// whose corners index their items; a corner of a polygon without them indexes none (-1),
        /// so that it takes no item the file did not give it (the formats that read per corner
        /// refuse a face that has them on some corners only); and its colours, one a point.
        /// </summary>
        public static void ToElements(ScenePart part, Mesh mesh)
        {
            if (part.UVCorners != null) AddUVs(mesh, part.UVs, part.UVCorners);
            if (part.NormalCorners != null) AddNormals(mesh, part.Normals, part.NormalCorners);
            if (part.Colours != null) AddColours(mesh, part.Colours);
        }

        /// <summary>
        /// Gives a mesh read from a file its texture coordinates (u, v, 0, 1) as an element mapped
        /// per polygon corner, corner i indexing the items at corners[i]. The element takes both
        /// lists as they are: a reader's, made for it alone.
        /// </summary>
        public static void AddUVs(Mesh mesh, List<Vector4> items, List<int> corners) =>
            Fill(mesh.CreateElementUV(TextureMapping.Diffuse, MappingMode.PolygonVertex, ReferenceMode.IndexToDirect), items, corners);

        /// <summary>Gives a mesh read from a file its normals (x, y, z, 0) as AddUVs its texture coordinates.</summary>
        public static void AddNormals(Mesh mesh, List<Vector4> items, List<int> corners) =>
            Fill(mesh.CreateElement(VertexElementType.Normal, MappingMode.PolygonVertex, ReferenceMode.IndexToDirect), items, corners);

        /// <summary>
        /// Gives a geometry read from a file its colours (r, g, b, a, each of 0 to 1), one a
        /// control point, taking the list as it is.
        /// </summary>
        public static void AddColours(Geometry geometry, List<Vector4> items) =>
            ((VertexElementVector4)geometry.CreateElement(VertexElementType.VertexColor, MappingMode.ControlPoint, ReferenceMode.Direct))
            .TakeData(items);

        private static void Fill(VertexElement created, List<Vector4> items, List<int> corners)
        {
            var element = (VertexElementVector4)created;
            element.TakeData(items);
            element.TakeIndices(corners);
        }
    }
}
