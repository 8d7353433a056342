using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Profiles;
using Zorvik.Orbyte.Utilities;

// The solids move copies of their profile's outline through space (stations) and join
// neighbouring copies with quads, one per outline edge; an open sweep closes its two ends
// with a cap polygon per filled outline, its holes joined in through a bridge edge. The faces
// wind outward whichever way the copies move: an outline faces +Z, and a filled outline that
// a sweep carries towards -Z (an extrusion downward, a revolution one way round) has its faces
// turned over; each is asked on its own, for a revolution turns those on either side of its
// axis opposite ways.
namespace Zorvik.Orbyte.Entities
{
    internal static partial class Sweeps
    {
        /// <summary>The mesh of the profile carried through the stations; `closed` joins the last station to the first.</summary>
        public static Mesh Build(string name, Profile shape, IList<Func<Vector2, Vector3>> stations, bool closed, bool twisted = false) =>
            Build(name, Regions(shape), stations, closed, twisted: twisted);

        /// <summary>The filled outlines of the solid's profile, refused when it has none, or when they overlap (Apart).</summary>
        public static List<Region> Regions(Profile shape)
        {
            List<Region> regions = shape?.Regions() ?? throw new InvalidOperationException("the solid has no shape");
            if (regions.Count > 1) Apart(regions);
            return regions;
        }

        /// <summary>
        /// Refuses filled outlines that cross or overlap one another (a text's glyphs drawn over
        /// each other, or contours of one glyph that are), which are cut each on its own and
        /// would cover what they share twice: their loops are cut all together, as the loops of
        /// one outline are (Loops), and refused where they cross or overlap; outlines that only
        /// touch are taken.
        /// </summary>
        private static void Apart(List<Region> regions)
        {
            // the cut goes by the loops' windings alone: each outline's holes are its own
            var all = new List<List<Vector2>>();
            var outlines = new List<int>();
            foreach (Region region in regions)
            {
                int outline = all.Count;
                all.Add(region.Outer);
                outlines.Add(-1);
                all.AddRange(region.Holes);
                foreach (List<Vector2> hole in region.Holes) outlines.Add(outline);
            }
            Loops(all, outlines.ToArray());
        }

        /// <summary>
        /// The mesh of the profile's regions carried through the stations. `still` tells the
        /// outline points no station moves (those on a revolution's axis): such a point is one
        /// control point for every station, the wall along an edge with one such end a triangle,
        /// and the wall along an edge between two of them, which would span no area, is left out.
        /// `twisted` says the stations turn the outline round an axis along the sweep (Quad).
        /// </summary>
        public static Mesh Build(string name, List<Region> regions, IList<Func<Vector2, Vector3>> stations, bool closed,
                                 Func<Vector2, bool> still = null, bool twisted = false)
        {
            var writer = new MeshWriter(name);
            int count = stations.Count;
            long outline = 0;
            foreach (Region region in regions)
            {
                outline += region.Outer.Count;
                foreach (List<Vector2> hole in region.Holes) outline += hole.Count;
            }
            MeshWriter.Budget(outline * count, "sweep");
            writer.Reserve(outline * count);
            foreach (Region region in regions)
            {
                writer.TurnFaces = Advance(region, stations) < 0;
                (List<List<Vector2>> loops, List<(int, int)> joins, bool bothWays) = Loops(region);
                if (loops.Count == 0) continue;
                // a side that loops walk both ways (a hole along its outline's side, a web of no
                // thickness between flanges) bounds nothing: neither has a wall
                var sides = new HashSet<(Vector2, Vector2)>();
                if (bothWays)
                {
                    foreach (List<Vector2> loop in loops)
                        for (int i = 0; i < loop.Count; i++) sides.Add((loop[i], loop[(i + 1) % loop.Count]));
                }
                var grids = new List<int[,]>();
                foreach (List<Vector2> loop in loops)
                {
                    var grid = new int[count, loop.Count];
                    var stays = new bool[loop.Count];
                    for (int i = 0; i < loop.Count; i++) stays[i] = still != null && still(loop[i]);
                    for (int s = 0; s < count; s++)
                    {
                        for (int i = 0; i < loop.Count; i++)
                            grid[s, i] = s > 0 && stays[i] ? grid[0, i] : writer.Point(stations[s](loop[i]));
                    }
                    grids.Add(grid);
                    int steps = closed ? count : count - 1;
                    for (int s = 0; s < steps; s++)
                    {
                        int t = (s + 1) % count;
                        for (int i = 0; i < loop.Count; i++)
                        {
                            int j = (i + 1) % loop.Count;
                            if ((stays[i] && stays[j]) || (bothWays && sides.Contains((loop[j], loop[i])))) continue;
                            if (stays[i]) writer.Polygon(grid[s, i], grid[s, j], grid[t, j]);
                            else if (stays[j]) writer.Polygon(grid[s, i], grid[s, j], grid[t, i]);
                            else Quad(writer, grid[s, i], grid[s, j], grid[t, j], grid[t, i], twisted ? (s & 1) == 1 : (bool?)null);
                        }
                    }
                }
                if (!closed)
                {
                    (int[] start, int[] end) = Caps(loops, joins, grids, 0, count - 1);
                    Array.Reverse(start);
                    writer.Polygon(start);
                    writer.Polygon(end);
                }
            }
            return writer.Mesh;
        }

        /// <summary>
        /// The wall through the four control points, as a quad written from a corner whose
        /// diagonal cuts it into two triangles both facing its way (its normal, by Newell's
        /// method), where the first's does not and the other's does: a twist that leans the
        /// wall far makes it skew enough that a cut along one diagonal faces a triangle into
        /// the solid, and a cut that finds no plane to take it in (its largest projection
        /// crossing itself) is a fan from the first corner. Where both diagonals face its way
        /// on a twisted wall, or neither does, the one it folds in along (out of the solid's side) is taken on
        /// the even slices, counted from the first, and the one it folds out along on the odd
        /// (`odd`): a wall cut along one bulges out of the twisted surface and along the other
        /// into it by as much, so that the slices' errors cancel in pairs rather than add up,
        /// and a mirror image of the solid (the twist the other way) folds the same ways and so
        /// is cut as the mirror of its cut; an odd slice left over folds in, as the walls between
        /// the copies do (a point on a side moves along a chord of its turn, nearer the axis).
        /// </summary>
        private static void Quad(MeshWriter writer, int first, int second, int third, int fourth, bool? odd = null)
        {
            IList<Vector4> points = writer.Mesh.ControlPoints;
            Vector4 a = points[first], b = points[second], c = points[third], d = points[fourth];
            // from a, so that a wall far from the origin keeps its digits
            var q = new Vector3(b.X - a.X, b.Y - a.Y, b.Z - a.Z);
            var r = new Vector3(c.X - a.X, c.Y - a.Y, c.Z - a.Z);
            var w = new Vector3(d.X - a.X, d.Y - a.Y, d.Z - a.Z);
            Vector3 normal = r.Cross(w - q);
            bool Out(Vector3 u, Vector3 v, Vector3 x) => (v - u).Cross(x - u).Dot(normal) > 0;
            var zero = new Vector3(0, 0, 0);
            // the diagonal of the fan from the corner written first, and the other: faces turned
            // over are written from the last corner
            bool written = Out(zero, q, r) && Out(zero, r, w), other = Out(q, r, w) && Out(q, w, zero);
            if (writer.TurnFaces) (written, other) = (other, written);
            bool turn = !written && other;
            if (written == other && odd is bool outward)
            {
                // the fourth corner behind the plane of the first three, against the way the
                // wall faces (the corners' order faces out unless the faces are turned over):
                // the wall folds out along the diagonal from the first corner
                double behind = q.Cross(r).Dot(w);
                bool firstFoldsOut = writer.TurnFaces ? behind > 0 : behind < 0;
                // the diagonal from the first corner is the one written unless the faces are turned over
                bool wantFirst = firstFoldsOut == outward;
                turn = wantFirst == writer.TurnFaces;
            }
            if (turn)
                writer.Polygon(second, third, fourth, first);
            else
                writer.Polygon(first, second, third, fourth);
        }

        /// <summary>
        /// How far the centre of the region's area moves from the first station to the second
        /// along the way the first copy faces (its image of +Z): negative when the sweep runs
        /// against it; zero when it does not move off its plane, or fills no area.
        /// </summary>
        private static double Advance(Region region, IList<Func<Vector2, Vector3>> stations)
        {
            if (stations.Count < 2 || !(Outlines.Centroid(new[] { region }) is Vector2 centre)) return 0;
            Vector3 at = stations[0](centre);
            Vector3 facing = (stations[0](centre + new Vector2(1, 0)) - at).Cross(stations[0](centre + new Vector2(0, 1)) - at);
            return facing.Dot(stations[1](centre) - at);
        }

        /// <summary>The vector turned by the angle (radians, right-handed) round the unit axis.</summary>
        public static Vector3 Rotate(Vector3 v, Vector3 axis, double angle)
        {
            double c = Math.Cos(angle), s = Math.Sin(angle);
            return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1 - c));
        }

        public static Vector3 Unit(Vector3 v, string name)
        {
            if (!(Sizes.Finite(v, name).Length > 0)) throw new ArgumentException(name + " must not be a zero vector", name);
            return v.Normalize();
        }
    }
}
