using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    internal static class FiniteValues
    {
        // The one rule of the geometry formats: a coordinate, a normal's component and a texture
        // coordinate are finite numbers. The parse takes "NaN", "Infinity" in any case, and a
        // number past the range of a double as an infinity; a reader refuses each such value it
        // keeps, and a writer each it would write, since no peer reads them alike.

        public static bool Finite(Vector3 v) => double.IsFinite(v.X) && double.IsFinite(v.Y) && double.IsFinite(v.Z);

        public static bool Finite(Vector2 v) => double.IsFinite(v.X) && double.IsFinite(v.Y);

        /// <summary>A point as an error shows it: "(x, y, z)", each number as Numbers.Of writes it.</summary>
        public static string Shown(Vector3 v) => "(" + Numbers.Of(v.X) + ", " + Numbers.Of(v.Y) + ", " + Numbers.Of(v.Z) + ")";

        public static string Shown(Vector2 v) => "(" + Numbers.Of(v.X) + ", " + Numbers.Of(v.Y) + ")";

        /// <summary>
        /// Refuses to write an item that is not finite: `refusal` names what is
        /// refused, `item` what the list holds ("point"). The items are those written, in scene
        /// space: a point at infinity comes out of a node's matrix as NaN where the matrix
        /// multiplies it by 0. The refusal comes before anything is written.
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

        public static ExportException NotFinite(string refusal, string item, string shown,
            string why = ", and a file holds finite numbers only") =>
            new ExportException(refusal + ": its " + item + " is " + shown + why);

        /// <summary>
        /// Refuses a part with a point that is not finite, or a texture coordinate or normal of a
        /// corner that is not finite in single precision, as PLY writes them: a value past about
        /// 3.4e38 is an infinity there. `refusal` names what is refused.
        /// </summary>
        public static void CheckFinite(ScenePart part, string refusal)
        {
            CheckFinite(part.Points, "point", refusal);
            foreach (int[] corners in part.UVPolygons ?? new List<int[]>())
            {
                foreach (int i in corners ?? Array.Empty<int>())
                {
                    Vector2 uv = part.UVs[i];
                    if (!float.IsFinite((float)uv.X) || !float.IsFinite((float)uv.Y))
                        throw SingleRefusal(refusal, "texture coordinate " + i, Finite(uv), Shown(uv));
                }
            }
            foreach (int[] corners in part.NormalPolygons ?? new List<int[]>())
            {
                foreach (int i in corners ?? Array.Empty<int>())
                {
                    Vector3 n = part.Normals[i];
                    if (!float.IsFinite((float)n.X) || !float.IsFinite((float)n.Y) || !float.IsFinite((float)n.Z))
                        throw SingleRefusal(refusal, "normal " + i, Finite(n), Shown(n));
                }
            }
        }

        private static ExportException SingleRefusal(string refusal, string item, bool finite, string shown) =>
            finite ? NotFinite(refusal, item, shown, ", beyond the single precision PLY writes it in")
                : NotFinite(refusal, item, shown);

        /// <summary>
        /// The refusal of a statement whose numbers the parse takes ("nan", "Infinity", "1e999")
        /// and no file holds; a word the parse does not take ("inf") leaves its line malformed.
        /// </summary>
        public static ImportException NotFinite(int number, string item, string line, string how = "") =>
            new ImportException("OBJ line " + number + ": the " + item + " is not finite" + how + ": " + Echo.Line(line));
    }
}
