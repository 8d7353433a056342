using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// The texture coordinates, normals or colours of one geometry as a save writes them, read
    /// from its element where they lie: per polygon corner for a mesh, per point for a point
    /// cloud. A mesh's items are those its corners use (a colour element by control point's,
    /// those its points use), in the element's order (as CornerAttributes keeps them for a
    /// part), numbered from 0; the corners of a polygon are given in that numbering, wound as
    /// the polygon is. What it holds beside the element is a bit an item, and a number an item
    /// where the corners leave some unused, so a save costs no copy of the items nor a list a
    /// corner.
    /// </summary>
    internal sealed class CornerItems
    {
        private readonly SavedPiece owner;     // the piece whose items these are, which names them in a refusal
        private readonly VertexElementVector4 element;
        private readonly Mesh mesh;            // null for a point cloud's items, one a point
        private readonly FaceTurn? turn;       // turns normals and winds corners; null keeps the geometry's own space
        private readonly NumberSet number;     // the used payload items, each numbered by its rank; null when all are used
        private readonly int payload;          // the payload's count when the save began
        private readonly int[] used;           // the payload item of each number; null when all are used
        private readonly int count;            // how many items are used
        private int nextPolygon, nextCorner;   // where Corners last stopped, so that polygons in order cost no search
        private int[] scratch;
        private readonly bool bare;            // whether a polygon without items is written without them (OfMesh)

        private CornerItems(SavedPiece owner, VertexElementVector4 element, Mesh mesh, FaceTurn? turn, NumberSet number, int[] used,
            int count, bool bare = false)
        {
            this.owner = owner;
            this.count = count;
            this.element = element;
            this.mesh = mesh;
            this.turn = turn;
            this.number = number;
            this.used = used;
            this.bare = bare;
            payload = element.Data.Count;
        }

        /// <summary>The texture coordinates a save writes of the geometry: those of its diffuse channel, else its first.</summary>
        public static VertexElementVector4 UVElement(Geometry geometry) =>
            (geometry.GetVertexElementOfUV(TextureMapping.Diffuse) ?? geometry.GetElement(VertexElementType.Uv)) as VertexElementVector4;

        public static VertexElementVector4 NormalElement(Geometry geometry) =>
            geometry.GetElement(VertexElementType.Normal) as VertexElementVector4;

        public static VertexElementVector4 ColourElement(Geometry geometry) =>
            geometry.GetElement(VertexElementType.VertexColor) as VertexElementVector4;

        /// <summary>
        /// The colours of a mesh's faces, as a PLY holds them beside its points' own: an element
        /// mapped by polygon where the mesh has a colour element of another mapping too; null
        /// where it has not, and its one colour element, whatever its mapping, is the points'.
        /// </summary>
        public static VertexElementVector4 FaceColourElement(Geometry geometry)
        {
            VertexElementVector4 faces = null, other = null;
            foreach (VertexElement element in geometry.VertexElements)
            {
                if (element.VertexElementType != VertexElementType.VertexColor || !(element is VertexElementVector4 colours)) continue;
                if (faces == null && colours.MappingMode == MappingMode.Polygon) faces = colours;
                else if (colours.MappingMode != MappingMode.Polygon) other ??= colours;
            }
            return other != null ? faces : null;
        }

        /// <summary>The colours of a geometry's points: its first colour element that is not its faces' (FaceColourElement).</summary>
        public static VertexElementVector4 PointColourElement(Geometry geometry)
        {
            VertexElementVector4 faces = FaceColourElement(geometry);
            foreach (VertexElement element in geometry.VertexElements)
            {
                if (element.VertexElementType == VertexElementType.VertexColor && element != faces) return element as VertexElementVector4;
            }
            return null;
        }

        /// <summary>
        /// The items of a mesh's corners; null when the element gives some corner no item (an
        /// index past its payload, an edge mapping), and such an element is not written. Where
        /// a format writes a face without them (`bare`, OBJ's `f 1 2 3` beside `f 1/1 2/2 3/3`),
        /// a polygon none of whose corners has an item is written so (Corners gives it none),
        /// and only one with an item on some of its corners only leaves the element unwritten.
        /// Such a format names its items from its faces alone, and an item no corner uses would
        /// not open again; any other writes a point's own items in its row (PLY), so that mapped
        /// by control point the items of the points no corner uses are numbered too, as a
        /// colour's are, and a point no face uses keeps its normal and texture coordinate.
        /// </summary>
        public static CornerItems OfMesh(SavedPiece owner, Mesh mesh, VertexElementVector4 element, FaceTurn? turn, bool bare) =>
            OfMesh(owner, mesh, element, turn, !bare, bare);

        /// <summary>
        /// The colours of a mesh's corners as OfMesh gives items; mapped by control point, the
        /// items of the points no corner uses are numbered too, since a colour is its point's.
        /// </summary>
        public static CornerItems ColoursOfMesh(SavedPiece owner, Mesh mesh, FaceTurn? turn) =>
            OfMesh(owner, mesh, PointColourElement(mesh), turn, true, false);

        /// <summary>The colours of a mesh's faces (FaceColourElement), one a polygon; null where it has none.</summary>
        public static CornerItems FaceColoursOfMesh(SavedPiece owner, Mesh mesh, FaceTurn? turn) =>
            OfMesh(owner, mesh, FaceColourElement(mesh), turn, false, false);

        private static CornerItems OfMesh(SavedPiece owner, Mesh mesh, VertexElementVector4 element, FaceTurn? turn, bool points,
            bool bare)
        {
            if (element == null) return null;
            int payload = element.Data.Count;
            if (payload == 0) return null;
            var number = new NumberSet(payload);
            int corner = 0;
            bool some = false, named = false;
            PolygonList polygons = mesh.OwnPolygons;
            // mapped by control point directly, as readers give a point's items: a corner's item is its point's number
            bool direct = element.MappingMode == MappingMode.ControlPoint && element.ReferenceMode == ReferenceMode.Direct;
            ReadOnlySpan<int> held = direct && !bare ? polygons.Unmade : default;
            if (!held.IsEmpty)
            {
                // polygons held as corners: the points they name are the items, each corner's its own
                if (points && payload <= mesh.ControlPoints.Count)
                {
                    // and the points' own, each one below the payload's count: every item is used
                    // once no corner names a point past them, which an element of the piece made
                    // before this one of as many items was found to hold already
                    if (!HeldBelow(owner, mesh, payload) && !Below(held, payload)) return null;
                    return new CornerItems(owner, element, mesh, turn, null, null, payload, bare) { pointsBelow = true };
                }
                // an element of the piece made before this one of the same corners and as many items uses the same ones
                CornerItems same = points ? null : Earlier(owner, mesh, payload);
                if (same != null) return new CornerItems(owner, element, mesh, turn, same.number, same.used, same.count, bare) { fromCorners = true };
                if (!number.AddAll(held, payload)) return null;
                if (!points) named = true;
                some = true;
            }
            for (int p = held.IsEmpty ? 0 : polygons.Count; p < polygons.Count; p++)
            {
                // the corners where the mesh holds them: a polygon a reader gave in bulk has no array made for a save
                ReadOnlySpan<int> polygon = polygons.Corners(p);
                int given = 0;
                for (int k = 0; k < polygon.Length; k++, corner++)
                {
                    int index = direct ? polygon[k] : Item(element, polygon, p, k, corner);
                    if (index < 0 || index >= payload)
                    {
                        if (!bare) return null;
                        continue;
                    }
                    number.Add(index);
                    given++;
                }
                if (given != 0 && given != polygon.Length) return null;
                some |= given != 0;
            }
            // no polygon with an item: none is written, as for an element without items
            if (!some) return null;
            if (points && element.MappingMode == MappingMode.ControlPoint)
            {
                // a point without an item of its own is written as one without a colour
                for (int i = 0; i < mesh.ControlPoints.Count; i++)
                {
                    int index = Item(element, null, 0, 0, i);
                    if (index >= 0 && index < payload) number.Add(index);
                }
            }
            int count = number.Count;
            // every item used: each is its own number, and nothing is kept beside the element
            if (count == payload) return new CornerItems(owner, element, mesh, turn, null, null, count, bare) { fromCorners = named };
            // an item no corner uses has no number (-1)
            number.Number();
            var used = new int[count];
            int n = 0;
            foreach (int i in number.Members()) used[n++] = i;
            return new CornerItems(owner, element, mesh, turn, number, used, count, bare) { fromCorners = named };
        }

        // whether the items were numbered by the points a mesh's held corners name, and no more (OfMesh)
        private bool fromCorners;

        /// <summary>
        /// The items of the piece's texture coordinates or normals, made before these (a saved
        /// piece makes its texture coordinates, then its normals, then its colours), where they
        /// were numbered by the points the same mesh's held corners name and are as many: the
        /// same items are used, in the same numbering. Null where there are none such.
        /// </summary>
        private static CornerItems Earlier(SavedPiece owner, Mesh mesh, int payload)
        {
            if (Same(owner?.UVs, mesh, payload)) return owner.UVs;
            return Same(owner?.Normals, mesh, payload) ? owner.Normals : null;
        }

        private static bool Same(CornerItems made, Mesh mesh, int payload) =>
            made != null && made.fromCorners && made.mesh == mesh && made.payload == payload;

        // whether the items are the points' own, every held corner of the mesh naming a point below their count (OfMesh)
        private bool pointsBelow;

        // whether the piece's texture coordinates or normals, made before these, were found so of a payload of this count
        private static bool HeldBelow(SavedPiece owner, Mesh mesh, int payload) =>
            Below(owner?.UVs, mesh, payload) || Below(owner?.Normals, mesh, payload);

        private static bool Below(CornerItems made, Mesh mesh, int payload) =>
            made != null && made.pointsBelow && made.mesh == mesh && made.payload == payload;

        // whether every corner names a point below the count
        private static bool Below(ReadOnlySpan<int> corners, int count)
        {
            uint limit = (uint)count;
            bool below = true;
            for (int k = 0; k < corners.Length; k++) below &= (uint)corners[k] < limit;
            return below;
        }

        /// <summary>
        /// The items of a point cloud's points, one a point through a mapping by control point
        /// (or one for all); null when the element gives some point no item, or maps by polygon,
        /// which a cloud has none of.
        /// </summary>
        public static CornerItems OfPoints(SavedPiece owner, Geometry cloud, VertexElementVector4 element, FaceTurn? turn)
        {
            if (element == null || element.Data.Count == 0) return null;
            if (element.MappingMode != MappingMode.ControlPoint && element.MappingMode != MappingMode.AllSame) return null;
            // directly by point, point i's item is item i: each point has one where the items are as many
            if (element.MappingMode == MappingMode.ControlPoint && element.ReferenceMode == ReferenceMode.Direct)
                return element.Data.Count >= cloud.ControlPoints.Count ? new CornerItems(owner, element, null, turn, null, null, 0) : null;
            for (int i = 0; i < cloud.ControlPoints.Count; i++)
            {
                int index = Item(element, null, 0, 0, i);
                if (index < 0 || index >= element.Data.Count) return null;
            }
            return new CornerItems(owner, element, null, turn, null, null, 0);
        }

        // the payload index of corner k of polygon p (the mesh's corner number `corner`), or of
        // point `corner` of a cloud; -1 for a mapping that gives none
        private static int Item(VertexElementVector4 element, ReadOnlySpan<int> polygon, int p, int k, int corner) =>
            element.MappingMode == MappingMode.ControlPoint ? Item(element, null, 0, 0, polygon[k]) : Item(element, null, p, k, corner);

        private static int Item(VertexElementVector4 element, int[] polygon, int p, int k, int corner)
        {
            int item;
            switch (element.MappingMode)
            {
                case MappingMode.ControlPoint: item = polygon == null ? corner : polygon[k]; break;
                case MappingMode.PolygonVertex: item = corner; break;
                case MappingMode.Polygon: item = p; break;
                case MappingMode.AllSame: item = 0; break;
                default: return -1;
            }
            return item < 0 ? -1 : element.PayloadIndex(item);
        }

        /// <summary>
        /// The items of points [0, count), one a point in the points' order, as the element's
        /// list holds them, where each point's item is the one of its own number (mapped by
        /// control point, directly, every item used, as a reader gives them): PointNumber(i)
        /// is i for each. Empty where they are not so, or the list no longer holds them (a
        /// Python stream's write may have taken some away), where the items are read through
        /// PointNumber, which refuses what is gone.
        /// </summary>
        public ReadOnlySpan<Vector4> PointItems(int count)
        {
            if (!ByPoint || element.MappingMode != MappingMode.ControlPoint || element.ReferenceMode != ReferenceMode.Direct
                || number != null || count > payload || !(element.Data is List<Vector4> list) || list.Count < count)
                return default;
            return System.Runtime.InteropServices.CollectionsMarshal.AsSpan(list).Slice(0, count);
        }

        /// <summary>
        /// Whether each of a cloud's colours was opaque in the byte PLY writes when the save
        /// checked them where they lie (FiniteValues.CheckPly), so that the writer need not read
        /// them again to know; null where the check did not look.
        /// </summary>
        public bool? OpaqueAsChecked { get; set; }

        /// <summary>What turns the normals: null where they stay as they are.</summary>
        public FaceTurn? Turn => turn;

        /// <summary>How many items a mesh's corners use.</summary>
        public int Count => count;

        /// <summary>
        /// Whether a point's item is the same at each of its corners: a point cloud's, and a
        /// mesh's mapped by control point or one for all.
        /// </summary>
        public bool ByPoint => mesh == null || element.MappingMode == MappingMode.ControlPoint || element.MappingMode == MappingMode.AllSame;

        /// <summary>
        /// The number of point i's item, where the items are by point (ByPoint): a cloud's own
        /// payload item, a mesh's numbered one; -1 for a mesh's point without one.
        /// </summary>
        public int PointNumber(int point)
        {
            int index = Item(element, null, 0, 0, point);
            if (mesh == null) return index >= 0 ? index : throw Changed();
            return Numbered(index);
        }

        // the number of a payload item; -1 for one past those counted when the save began, or
        // one no corner used then, which the save does not write
        private int Numbered(int item) =>
            item < 0 || item >= payload ? -1 : number == null ? item : number.Contains(item) ? number.Rank(item) : -1;

        /// <summary>A mesh's item of a number, as a texture coordinate.</summary>
        public Vector2 UV(int n) => UVOf(Payload(used?[n] ?? n));

        /// <summary>A mesh's item of a number, as a normal, turned as its geometry is.</summary>
        public Vector3 Normal(int n) => NormalOf(Payload(used?[n] ?? n));

        /// <summary>A mesh's item of a number, as a colour (r, g, b, a).</summary>
        public Vector4 Colour(int n) => Payload(used?[n] ?? n);

        /// <summary>A point cloud's texture coordinate of a point.</summary>
        public Vector2 PointUV(int point) => UVOf(Payload(Item(element, null, 0, 0, point)));

        /// <summary>A point cloud's normal of a point, turned as its points are.</summary>
        public Vector3 PointNormal(int point) => NormalOf(Payload(Item(element, null, 0, 0, point)));

        // the element's item, which a Python stream's write may have taken away since the save was checked
        private Vector4 Payload(int index) =>
            index >= 0 && index < element.Data.Count ? element.Data[index] : throw Changed();

        private ExportException Changed() =>
            owner.Changed(element.VertexElementType == VertexElementType.Normal ? "normals"
                          : element.VertexElementType == VertexElementType.VertexColor ? "colours" : "texture coordinates");

        private static Vector2 UVOf(Vector4 v) => new Vector2(v.X, v.Y);

        private Vector3 NormalOf(Vector4 n)
        {
            var normal = new Vector3(n.X, n.Y, n.Z);
            return turn.HasValue ? CornerAttributes.Turned(normal, turn.Value) : normal;
        }

        /// <summary>
        /// The numbers of the items of polygon p's corners, wound as the polygon, in an array the
        /// next call may reuse; null for a polygon without items where the format writes one
        /// without them (OfMesh's `bare`). Asked in polygon order, each costs its own corners only.
        /// </summary>
        public int[] Corners(int p)
        {
            if (mesh == null) throw new InvalidOperationException("a point cloud has no corners");
            if (p >= mesh.Polygons.Count) throw Changed();
            if (p != nextPolygon)
            {
                nextCorner = 0;
                for (int q = 0; q < p; q++) nextCorner += mesh.OwnPolygons.Corners(q).Length;
                Testing.SaveSteps.Polygons += p;
            }
            Testing.SaveSteps.Polygons++;
            if (mesh.OwnPolygons.List is List<int[]> list && list[p] == null) throw Changed();
            ReadOnlySpan<int> polygon = mesh.OwnPolygons.Corners(p);
            int[] corners = Scratch.Of(ref scratch, polygon.Length);
            int missing = 0;
            for (int k = 0; k < polygon.Length; k++)
            {
                int n = Numbered(Item(element, polygon, p, k, nextCorner + k));
                corners[k] = n;
                if (n < 0) missing++;
            }
            nextPolygon = p + 1;
            nextCorner += polygon.Length;
            if (missing == 0)
            {
                turn?.Wind(corners);
                return corners;
            }
            // a polygon of none was counted bare where the format writes one (OfMesh); any other
            // is what the element no longer holds
            if (bare && missing == polygon.Length) return null;
            throw Changed();
        }
    }
}
