using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// The one rule of the geometry formats for their numbers, and every check of it. A number
    /// a reader keeps (a coordinate, a normal's component, a texture coordinate) is finite in
    /// the precision the file declares for it: a double in OBJ and STL text, a single in binary
    /// STL, the property's type in PLY (a PLY float of 1e39 is an infinity there). A number a
    /// writer writes is finite in the precision it writes it in. A number a reader does not
    /// keep (an STL facet normal, a PLY property it passes over, an OBJ texture coordinate or
    /// normal no face names, a w) is not checked. The parse takes "NaN", "Infinity" in any
    /// case, and a number past the range of a double, as values that break this rule, since
    /// no peer reads them alike; a word it does not take ("inf") is no number at all, and
    /// leaves its line malformed wherever it stands.
    /// </summary>
    internal static class FiniteValues
    {
        public static bool Finite(Vector3 v) => double.IsFinite(v.X) && double.IsFinite(v.Y) && double.IsFinite(v.Z);

        public static bool Finite(Vector2 v) => double.IsFinite(v.X) && double.IsFinite(v.Y);

        /// <summary>Whether the value is finite in single precision (`single`), else as a double.</summary>
        public static bool Finite(double value, bool single) => single ? float.IsFinite((float)value) : double.IsFinite(value);

        private static bool FiniteInSingle(Vector3 v) => float.IsFinite((float)v.X) && float.IsFinite((float)v.Y) && float.IsFinite((float)v.Z);

        private static bool FiniteInSingle(Vector2 v) => float.IsFinite((float)v.X) && float.IsFinite((float)v.Y);

        /// <summary>A point as an error shows it: "(x, y, z)", each number as Numbers.Of writes it.</summary>
        public static string Shown(Vector3 v) => "(" + Numbers.Of(v.X) + ", " + Numbers.Of(v.Y) + ", " + Numbers.Of(v.Z) + ")";

        public static string Shown(Vector2 v) => "(" + Numbers.Of(v.X) + ", " + Numbers.Of(v.Y) + ")";

        // ---- the writers: each refusal comes before anything is written ----

        /// <summary>
        /// Refuses to write an item that is not finite: `refusal` names what is refused, `item`
        /// what the list holds ("point"). The items are those written, in scene space: a point
        /// at infinity comes out of a node's matrix as NaN where the matrix multiplies it by 0.
        /// </summary>
        public static void CheckFinite(List<Vector3> items, string item, string refusal)
        {
            for (int i = 0; i < items.Count; i++)
            {
                if (!Finite(items[i])) throw NotFinite(refusal, item + " " + i, Shown(items[i]));
            }
        }

        public static void CheckFinite(List<Vector2> items, string item, string refusal)
        {
            for (int i = 0; i < items.Count; i++)
            {
                if (!Finite(items[i])) throw NotFinite(refusal, item + " " + i, Shown(items[i]));
            }
        }

        /// <summary>Refuses a polygon of the part with a corner on a point that is not finite (STL writes the corners alone).</summary>
        public static void CheckCorners(List<Vector3> points, int[] polygon, ScenePart part)
        {
            foreach (int i in polygon)
            {
                if (!Finite(points[i])) throw NotFinite(SceneExchange.Refusal(part), "point " + i, Shown(points[i]));
            }
        }

        /// <summary>
        /// Refuses a part PLY cannot write: a point that is not finite (written as a double), or
        /// a texture coordinate or normal of a corner that is not finite in single precision, as
        /// PLY writes them: a value past about 3.4e38 is an infinity there.
        /// </summary>
        public static void CheckPly(ScenePart part, string refusal)
        {
            CheckFinite(part.Points, "point", refusal);
            foreach (int[] corners in part.UVPolygons ?? new List<int[]>())
            {
                foreach (int i in corners ?? Array.Empty<int>())
                {
                    Vector2 uv = part.UVs[i];
                    if (!FiniteInSingle(uv)) throw SingleRefusal(refusal, "texture coordinate " + i, Finite(uv), Shown(uv));
                }
            }
            foreach (int[] corners in part.NormalPolygons ?? new List<int[]>())
            {
                foreach (int i in corners ?? Array.Empty<int>())
                {
                    Vector3 n = part.Normals[i];
                    if (!FiniteInSingle(n)) throw SingleRefusal(refusal, "normal " + i, Finite(n), Shown(n));
                }
            }
        }

        private static ExportException SingleRefusal(string refusal, string item, bool finite, string shown) =>
            finite ? NotFinite(refusal, item, shown, ", beyond the single precision PLY writes it in")
                : NotFinite(refusal, item, shown);

        public static ExportException NotFinite(string refusal, string item, string shown,
            string why = ", and a file holds finite numbers only") =>
            new ExportException(refusal + ": its " + item + " is " + shown + why);

        // ---- the readers: each names where the value stands, and the value ----

        /// <summary>
        /// The refusal of a statement of a text format ("OBJ", "STL") whose numbers the parse
        /// takes and which is not finite: "OBJ line 4: the normal is not finite: 'vn 0 nan 1'".
        /// </summary>
        public static ImportException NotFiniteLine(string format, int number, string item, string line, string how = "") =>
            new ImportException(format + " line " + number + ": the " + item + " is not finite" + how + ": " + Echo.Line(line));

        /// <summary>The refusal of a point of a binary input: "STL: facet 2 has the vertex (NaN, 0, 0), which is not finite".</summary>
        public static ImportException NotFinitePoint(string where, Vector3 point) =>
            new ImportException(where + Shown(point) + ", which is not finite");

        /// <summary>
        /// The refusal of a value read by its declared type (PLY): `where` names the value up to
        /// "the value", `single` the declared type's name where it is single precision (null for a double).
        /// </summary>
        public static ImportException NotFiniteValue(string where, double value, string single) =>
            new ImportException(where + " " + Numbers.Of(value) + (double.IsFinite(value)
                ? ", which is not finite in its type " + single : ", which is not a finite number"));
    }
}
