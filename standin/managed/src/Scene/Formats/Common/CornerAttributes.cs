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
