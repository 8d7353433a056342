using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

// A profile is a 2D area in the XY plane, given as outlines: closed loops of points in which
// no point repeats the one before it (nor the last the first). Counter-clockwise loops fill,
// clockwise loops cut holes into the filled loop that holds them. Solids sweep these outlines.
namespace Zorvik.Orbyte.Profiles
{
    /// <summary>One filled outline (counter-clockwise) with the holes it holds (clockwise).</summary>
    internal sealed class Region
    {
        public Region(List<Vector2> outer)
        {
            Outer = outer;
        }

        public List<Vector2> Outer { get; }
        public List<List<Vector2>> Holes { get; } = new List<List<Vector2>>();
    }

    [InDocument]
    public class Profile : Entity
    {
        /// <summary>Profiles are drawn by the renderer of their kind.</summary>
        public override Render.EntityRendererKey GetEntityRendererKey() => new Render.EntityRendererKey("Profile");

        protected Profile()
        {
        }

        /// <summary>The filled outlines of the profile with their holes.</summary>
        internal virtual List<Region> Regions() =>
            throw new NotSupportedException("a " + GetType().Name + " has no outline");

        /// <summary>A profile spans its filled outlines in the XY plane; its holes lie inside them.</summary>
        internal override IEnumerable<Vector3> ExtentPoints()
        {
            var points = new List<Vector3>();
            foreach (Region region in Regions())
            {
                foreach (Vector2 p in region.Outer) points.Add(new Vector3(p.X, p.Y, 0));
            }
            return points;
        }
    }

    /// <summary>A profile given by dimensions; its outline is centred on the middle of its extent.</summary>
    [InDocument]
    public class ParameterizedProfile : ParameterizedProfileMembers
    {
        protected ParameterizedProfile()
        {
        }

        /// <summary>The loops of the outline: filled ones counter-clockwise, holes clockwise.</summary>
        internal virtual List<List<Vector2>> Loops() => new List<List<Vector2>>();

        /// <summary>
        /// Refuses sizes that make no outline of the shape; asked when the outline is swept, so
        /// that the sizes may be set in any order.
        /// </summary>
        internal virtual void Check()
        {
        }

        /// <summary>
        /// Whether the sizes give the shape any area, asked once they are checked. An outline
        /// of none (its parts all of no thickness) still runs along the lines of those parts,
        /// out and back by other ways than its spikes, and the rounding of its area may take it
        /// for a hole: such a shape is empty.
        /// </summary>
        internal virtual bool Fills() => true;

        internal override List<Region> Regions()
        {
            Check();
            return Fills() ? Outlines.Regions(Loops()) : new List<Region>();
        }

        /// <summary>The width (X) and height (Y) of the box round the outline.</summary>
        internal Vector2 Extent()
        {
            double minX = double.PositiveInfinity, minY = double.PositiveInfinity;
            double maxX = double.NegativeInfinity, maxY = double.NegativeInfinity;
            foreach (List<Vector2> loop in Loops())
            {
                foreach (Vector2 p in loop)
                {
                    minX = Math.Min(minX, p.X);
                    minY = Math.Min(minY, p.Y);
                    maxX = Math.Max(maxX, p.X);
                    maxY = Math.Max(maxY, p.Y);
                }
            }
            return minX > maxX ? new Vector2(0, 0) : new Vector2(maxX - minX, maxY - minY);
        }

        public override Vector2 GetExtent() => Extent();
    }

    /// <summary>The area inside a closed curve, less the areas inside its hole curves.</summary>
    [InDocument]
    public class ArbitraryProfile : Profile
    {
        public ArbitraryProfile()
        {
        }

        public ArbitraryProfile(Curve curve)
        {
            Curve = curve;
        }

        public Curve Curve { get; set; }
        public List<Curve> Holes { get; } = new List<Curve>();

        internal override List<Region> Regions()
        {
            if (Curve == null) throw new InvalidOperationException("the profile has no curve");
            var loops = new List<List<Vector2>> { Outlines.Oriented(Loop(Curve), true) };
            foreach (Curve hole in Holes)
            {
                if (hole != null) loops.Add(Outlines.Oriented(Loop(hole), false));
            }
            return Outlines.Regions(loops);
        }

        // without its repeats before it is turned, so that a loop starts where its points start
        private static List<Vector2> Loop(Curve curve) => Outlines.Distinct(Outlines.Flat(curve.Polyline()));
    }

    /// <summary>
    /// A band of the thickness centred on the curve. Its corners are mitred, so that it keeps its
    /// thickness round them, but for a corner whose mitre would reach more than two thicknesses
    /// from the centre line (one that turns by more than 2 acos(1/4), about 151 degrees): its
    /// outer side is bevelled straight across from one offset edge's end to the other's, and its
    /// inner side meets two thicknesses from the corner along the bisector. An open curve gives a
    /// band with square ends; a closed one (or one that ends where it starts) a ring, whose inner
    /// side is a hole.
    /// </summary>
    [InDocument]
    public class CenterLineProfile : Profile
    {
        /// <summary>How far from a corner, in half thicknesses, its mitre may reach before it is bevelled.</summary>
        private const double MitreLimit = 4;

        public CenterLineProfile(Curve curve, double thickness)
        {
            Curve = curve;
            Thickness = thickness;
        }

        public double Thickness { get; set; }
        public Curve Curve { get; set; }

        internal override List<Region> Regions()
        {
            if (Curve == null) throw new InvalidOperationException("the profile has no curve");
            double half = Sizes.Length(Thickness, nameof(Thickness)) / 2;
            // a point that repeats the one before it turns no corner
            var line = new List<Vector2>();
            foreach (Vector2 p in Outlines.Flat(Curve.Polyline()))
            {
                if (line.Count == 0 || !p.Equals(line[line.Count - 1])) line.Add(p);
            }
            bool closed = Curve.IsClosed;
            if (line.Count > 2 && line[0].Equals(line[line.Count - 1]))
            {
                line.RemoveAt(line.Count - 1);
                closed = true;
            }
            if (line.Count < 2) throw new InvalidOperationException("the centre line needs at least two points");
            Sizes.Corners(line);
            closed &= line.Count > 2;
            // a band of no thickness fills nothing, round a closed curve as along an open one
            if (half == 0) return new List<Region>();
            int n = line.Count;
            var left = new List<Vector2>();
            var right = new List<Vector2>();
            // where each corner's points start on each side
            var leftAt = new int[n + 1];
            var rightAt = new int[n + 1];
            for (int i = 0; i < n; i++)
            {
                (leftAt[i], rightAt[i]) = (left.Count, right.Count);
                Vector2 p = line[i];
                Vector2 before = (p - line[(i + n - 1) % n]).Normalize(), after = (line[(i + 1) % n] - p).Normalize();
                if (!closed && (i == 0 || i == n - 1))
                {
                    Vector2 normal = Left(i == 0 ? after : before) * half;
                    left.Add(p + normal);
                    right.Add(p - normal);
                }
                else
                {
                    Corner(p, before, after, half, left, right);
                }
            }
            (leftAt[n], rightAt[n]) = (left.Count, right.Count);
            // folding by a touch or less is rounding, as the cut and the splitter of touches
            // take it wherever the band lies
            double tol = TouchTolerance.Tolerance(new[] { left, right });
            for (int i = 0; i < (closed ? n : n - 1); i++)
            {
                Unfolded(line[i], line[(i + 1) % n], left[leftAt[i + 1] - 1], left[leftAt[i + 1] % left.Count], tol);
                Unfolded(line[i], line[(i + 1) % n], right[rightAt[i + 1] - 1], right[rightAt[i + 1] % right.Count], tol);
            }
            if (closed)
            {
                // the right side along the line and the left back: wound once round the band
                // whichever way the line runs, the side within it the hole; a side that thickness
                // has turned inside out winds round what the band covers twice, and is refused
                left.Reverse();
                return Outlines.Regions(new[] { right, left });
            }
            right.Reverse();
            var loop = new List<Vector2>(right);
            loop.AddRange(left);
            return Outlines.Regions(new[] { Outlines.Oriented(loop, true) });
        }

        private static Vector2 Left(Vector2 direction) => new Vector2(-direction.Y, direction.X);

        /// <summary>
        /// Refuses a side of the band that runs back against the stretch of line from a to b
        /// between the points it has at their corners (from, to): the thickness has folded the
        /// band back over itself there (its inner side past the centre of a turn tighter than
        /// half the thickness, or past the next corner), so that it covers some of its area
        /// twice; round a closed line turned inside out whole, the sides would still be a ring
        /// to the cut, of the wrong hole. Passing back by the tolerance of a touch (`tol`) or
        /// less is not folding.
        /// </summary>
        private static void Unfolded(Vector2 a, Vector2 b, Vector2 from, Vector2 to, double tol)
        {
            Vector2 edge = b - a;
            if ((to - from).Dot(edge) / edge.Length < -tol) throw Sizes.Loops("loops that overlap, or wind the wrong way round,", from);
        }

        /// <summary>The points of both sides of the band at a corner between two unit directions, in the order of the line.</summary>
        private static void Corner(Vector2 p, Vector2 before, Vector2 after, double half, List<Vector2> left, List<Vector2> right)
        {
            Vector2 n0 = Left(before), n1 = Left(after), sum = n0 + n1;
            // the mitre lies half / cos(turn / 2) from the corner, and 1 + cos(turn) = 2 cos^2(turn / 2)
            double cosTurn = before.Dot(after);
            if (1 + cosTurn >= 2 / (MitreLimit * MitreLimit))
            {
                Vector2 mitre = sum * (half / (1 + cosTurn));
                left.Add(p + mitre);
                right.Add(p - mitre);
                return;
            }
            // the bisector points into the turn; a line that turns right back runs back along itself
            Vector2 inner = (sum.Length > 0 ? sum.Normalize() : before * -1) * (MitreLimit * half);
            if (before.Cross(after) >= 0)
            {
                left.Add(p + inner);
                right.Add(p - n0 * half);
                right.Add(p - n1 * half);
            }
            else
            {
                left.Add(p + n0 * half);
                left.Add(p + n1 * half);
                right.Add(p - inner);
            }
        }
    }

    /// <summary>The base profile mirrored across the Y axis (x becomes -x).</summary>
    [InDocument]
    public class MirroredProfile : Profile
    {
        public MirroredProfile(Profile baseProfile)
        {
            BaseProfile = baseProfile;
        }

        public Profile BaseProfile { get; }

        /// <summary>
        /// The regions of the first profile down the chain of base profiles that is not mirrored,
        /// mirrored when the chain mirrors an odd number of times: mirroring twice gives back
        /// every point as it was, so a chain of any length is walked, not recursed through.
        /// </summary>
        internal override List<Region> Regions()
        {
            Profile shape = this;
            bool odd = false;
            while (shape is MirroredProfile link)
            {
                shape = link.BaseProfile ?? throw new InvalidOperationException("the mirrored profile has no base profile");
                odd = !odd;
            }
            List<Region> given = shape.Regions();
            if (!odd) return given;
            var regions = new List<Region>();
            foreach (Region region in given)
            {
                var mirrored = new Region(Mirror(region.Outer));
                foreach (List<Vector2> hole in region.Holes) mirrored.Holes.Add(Mirror(hole));
                regions.Add(mirrored);
            }
            return regions;
        }

        // mirroring flips the winding; reversing restores it
        private static List<Vector2> Mirror(List<Vector2> loop)
        {
            var mirrored = loop.ConvertAll(p => new Vector2(-p.X, p.Y));
            mirrored.Reverse();
            return mirrored;
        }
    }

    /// <summary>
    /// A line of text as glyph outlines: each character's contours scaled by font size over the
    /// font's units, the pen advancing by each glyph's advance; a line feed starts a new line
    /// 1.2 font sizes lower. Without a font the built-in one serves.
    /// </summary>
    [InDocument]
    public class Text : Profile
    {
        public Text()
        {
        }

        public string Content { get; set; }
        public FontFile Font { get; set; }
        public float FontSize { get; set; } = 1.0f;

        internal override List<Region> Regions()
        {
            FontFile font = Font ?? FontFile.BuiltIn;
            double scale = Sizes.Length(FontSize, nameof(FontSize)) / font.UnitsPerEm;
            var loops = new List<List<Vector2>>();
            double x = 0, y = 0;
            foreach (char c in Content ?? string.Empty)
            {
                if (c == '\n')
                {
                    x = 0;
                    y -= 1.2 * FontSize;
                    continue;
                }
                FontFile.Glyph glyph = font.GlyphOf(c);
                foreach (List<Vector2> contour in glyph.Oriented) loops.Add(contour.ConvertAll(p => new Vector2(x + p.X * scale, y + p.Y * scale)));
                x += glyph.Advance * scale;
            }
            return Outlines.Regions(loops);
        }
    }

    /// <summary>
    /// An outline font, read from the text form below (UTF-8):
    /// <code>
    /// outline-font 1
    /// units 1000                      (font units per font size; 1 when absent)
    /// glyph A 600                     (a character, or U+0041, and its advance)
    /// contour 0,0 600,0 300,700       (a closed loop, running either way round)
    /// </code>
    /// A contour inside an odd number of the other contours of its glyph cuts a hole, any other
    /// fills, whichever way round it runs: font tools write outer contours either way.
    /// Blank lines and lines starting with # are skipped. A character the font lacks is drawn
    /// as the glyph of '?' when it has one, else as nothing with an advance of half the units.
    /// </summary>
    [InDocument]
    public class FontFile : FontFileMembers
    {
        private readonly Dictionary<char, Glyph> _glyphs = new Dictionary<char, Glyph>();

        // the text the font was parsed from, which the scene document carries and parses again
        private byte[] _source;

        [InDocument]
        internal byte[] Source
        {
            get => (byte[])_source?.Clone();
            set
            {
                FontFile read = value == null ? new FontFile() : Parse(value);
                _glyphs.Clear();
                foreach (KeyValuePair<char, Glyph> glyph in read._glyphs) _glyphs.Add(glyph.Key, glyph.Value);
                UnitsPerEm = read.UnitsPerEm;
                _source = read._source;
            }
        }

        public FontFile()
        {
        }

        internal sealed class Glyph
        {
            public Glyph(double advance)
            {
                Advance = advance;
            }

            public double Advance { get; }
            public List<List<Vector2>> Contours { get; } = new List<List<Vector2>>();

            // a glyph is laid out once for every time its character appears: its contours are
            // turned once, when first laid out (after parsing, which alone adds contours)
            private List<List<Vector2>> _oriented;

            /// <summary>The contours turned counter-clockwise where they fill, clockwise where they cut.</summary>
            public List<List<Vector2>> Oriented => _oriented ??= Nesting.Orient(Contours);
        }

        public double UnitsPerEm { get; private set; } = 1.0;

        internal Glyph GlyphOf(char c)
        {
            if (_glyphs.TryGetValue(c, out Glyph glyph)) return glyph;
            if (_glyphs.TryGetValue('?', out glyph) && c != ' ') return glyph;
            return new Glyph(UnitsPerEm / 2);
        }

        /// <summary>
        /// The built-in font: every printable character is a box 0.6 wide and 1 high with a
        /// 0.1-wide rim round a hole, advancing 0.7; a space advances 0.5.
        /// </summary>
        internal static FontFile BuiltIn { get; } = MakeBuiltIn();

        private static FontFile MakeBuiltIn()
        {
            var font = new FontFile { Name = "built-in" };
            var box = new Glyph(0.7);
            box.Contours.Add(Outlines.Polygon(0, 0, 0, 0, 0.6, 0, 0.6, 1, 0, 1));
            box.Contours.Add(Outlines.Polygon(0, 0, 0.1, 0.1, 0.1, 0.9, 0.5, 0.9, 0.5, 0.1));
            for (char c = '!'; c <= '~'; c++) font._glyphs[c] = box;
            font._glyphs[' '] = new Glyph(0.5);
            return font;
        }

        public static new FontFile FromFile(string fileName)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            FontFile font = Zorvik.Orbyte.IO.Blocks.ReadFile(fileName, Parse);
            font.Name = Path.GetFileNameWithoutExtension(fileName);
            return font;
        }

        public static new FontFile Parse(byte[] bytes)
        {
            if (bytes == null) throw new ArgumentNullException(nameof(bytes));
            string text;
            try
            {
                text = new UTF8Encoding(false, true).GetString(bytes);
            }
            catch (DecoderFallbackException)
            {
                throw new InvalidDataException("the font is not UTF-8 text");
            }
            var font = new FontFile();
            Glyph current = null;
            bool headed = false;
            string[] lines = text.Split('\n');
            for (int number = 1; number <= lines.Length; number++)
            {
                string line = lines[number - 1].Trim();
                if (line.Length == 0 || line.StartsWith("#", StringComparison.Ordinal)) continue;
                string[] words = line.Split((char[])null, StringSplitOptions.RemoveEmptyEntries);
                InvalidDataException Bad(string why) => new InvalidDataException("font line " + number + ": " + why);
                if (!headed)
                {
                    if (words.Length != 2 || words[0] != "outline-font" || words[1] != "1") throw Bad("expected the header 'outline-font 1'");
                    headed = true;
                    continue;
                }
                switch (words[0])
                {
                    case "units" when words.Length == 2:
                        font.UnitsPerEm = Number(words[1], Bad);
                        if (!(font.UnitsPerEm > 0)) throw Bad("the units must be positive");
                        break;
                    case "glyph" when words.Length == 3:
                        char c = Character(words[1], Bad);
                        current = new Glyph(Number(words[2], Bad));
                        font._glyphs[c] = current;
                        break;
                    case "contour":
                        if (current == null) throw Bad("a contour before any glyph");
                        var contour = new List<Vector2>();
                        for (int i = 1; i < words.Length; i++)
                        {
                            string[] xy = words[i].Split(',');
                            if (xy.Length != 2) throw Bad("a point is written x,y");
                            contour.Add(new Vector2(Number(xy[0], Bad), Number(xy[1], Bad)));
                        }
                        if (contour.Count < 3) throw Bad("a contour needs at least three points");
                        current.Contours.Add(contour);
                        break;
                    default:
                        throw Bad("unknown line '" + words[0] + "'");
                }
            }
            if (!headed) throw new InvalidDataException("the font is empty");
            font._source = (byte[])bytes.Clone();
            return font;
        }

        private static double Number(string word, Func<string, InvalidDataException> bad)
        {
            if (!double.TryParse(word, NumberStyles.Float, CultureInfo.InvariantCulture, out double value) || double.IsNaN(value) ||
                double.IsInfinity(value))
                throw bad("'" + word + "' is not a number");
            return value;
        }

        private static char Character(string word, Func<string, InvalidDataException> bad)
        {
            if (word.Length == 1) return word[0];
            if (word.StartsWith("U+", StringComparison.Ordinal) &&
                int.TryParse(word.Substring(2), NumberStyles.HexNumber, CultureInfo.InvariantCulture, out int code) && code >= 0 &&
                code <= 0xFFFF)
                return (char)code;
            throw bad("'" + word + "' is not one character or U+XXXX");
        }
    }
}
