using System;
using System.Buffers.Text;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Shading;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>The material library beside an OBJ: written with it, and read from its folder.</summary>
    internal static partial class ObjFiles
    {
        private static void MaterialLibrary(BlockWriter text, List<SavedPart> parts, Dictionary<Material, string> names,
            string fallback)
        {
            text.Text("# orbyte stand-in materials\n");
            var seen = new HashSet<Material>(ReferenceEqualityComparer.Instance);
            foreach (SavedPart part in parts)
            {
                if (part.MaterialObject != null && seen.Add(part.MaterialObject)) Define(text, names[part.MaterialObject], part.Definition);
            }
            // the fallback opens as a Lambert material: defined as one, it is saved again the same
            if (fallback != null)
                Define(text, fallback, MtlMaterial.Of(new LambertMaterial { DiffuseColor = Render.SceneRasterizer.DefaultDiffuse }));
        }

        // the texture statements in the order they are written, each with the slot it fills
        private static readonly (string Statement, string Slot)[] TextureStatements =
        {
            ("map_Ka", Material.MapAmbient), ("map_Kd", Material.MapDiffuse), ("map_Ks", Material.MapSpecular),
            ("map_Ke", Material.MapEmissive), ("map_Ns", MtlMaterial.ShininessSlot), ("map_d", MtlMaterial.OpacitySlot),
            ("map_Bump", MtlMaterial.BumpSlot), ("norm", Material.MapNormal),
        };

        // the slot of each texture statement as it is read (in small letters): the written ones and
        // "bump"; made by a loop, where a query over the pairs had the framework compile a score of
        // its methods at a process's first OBJ
        private static readonly Dictionary<string, string> TextureSlots = MakeTextureSlots();

        private static Dictionary<string, string> MakeTextureSlots()
        {
            var slots = new Dictionary<string, string>(StringComparer.Ordinal);
            foreach ((string statement, string slot) in TextureStatements) slots.Add(AsciiLower(statement), slot);
            slots.Add("bump", MtlMaterial.BumpSlot);
            return slots;
        }

        /// <summary>
        /// One material's definition: each statement the material has a value for, its colours
        /// and numbers first, then "illum", then its textures.
        /// </summary>
        private static void Define(BlockWriter text, string name, MtlMaterial material)
        {
            text.Text("newmtl ").Text(name).Char('\n');
            void Colour(string statement, Vector3? colour)
            {
                if (!colour.HasValue) return;
                Vector3 c = colour.Value;
                text.Text(statement).Char(' ').Number(c.X).Char(' ').Number(c.Y).Char(' ').Number(c.Z).Char('\n');
            }
            Colour("Ka", material.Ambient);
            Colour("Kd", material.Diffuse);
            Colour("Ks", material.Specular);
            Colour("Ke", material.Emissive);
            if (material.Shininess.HasValue) text.Text("Ns ").Number(material.Shininess.Value).Char('\n');
            if (material.Transparency.HasValue) text.Text("d ").Text(MtlMaterial.Opacity(material.Transparency.Value)).Char('\n');
            if (material.Illumination.HasValue) text.Text("illum ").Number(material.Illumination.Value).Char('\n');
            foreach ((string statement, string slot) in TextureStatements)
            {
                string file = material.Textures.TryGetValue(slot, out string set) ? TextureLine(set) : null;
                if (file != null) text.Text(statement).Char(' ').Text(file).Char('\n');
            }
        }

        /// <summary>
        /// The materials of the libraries found beside the OBJ: in the folder of the file its name
        /// leads to, where a save through that name writes them (see CompanionFolder). A library
        /// is named by the rest of its "mtllib" line, or else by each word of it. A material
        /// defined more than once, in one library or in several, is its last definition whole,
        /// that of the library read last. Without a name, the folder is that of the file on disk
        /// the source reads, where it names one. Where that folder cannot be found, no library is.
        /// </summary>
        private static Dictionary<string, MtlMaterial> Materials(string fileName, Stream source, List<string> libraries)
        {
            var materials = new Dictionary<string, MtlMaterial>(StringComparer.Ordinal);
            var read = new HashSet<string>(StringComparer.Ordinal);
            CompanionFolder folder;
            try
            {
                folder = fileName != null ? CompanionFolder.Of(fileName) : CompanionFolder.OfStream(source);
            }
            catch (Exception e) when (e is IOException && !(e is Zorvik.Tesmar.Interop.PythonErrorPendingException)
                                      || e is UnauthorizedAccessException || (fileName == null && e is ArgumentException))
            {
                // an ArgumentException: a file object's name the system cannot be given (a lone surrogate)
                return materials;
            }
            if (folder == null) return materials;
            using (folder)
            {
                foreach (string named in libraries)
                {
                    if (!read.Add(named)) continue;
                    if (ReadLibrary(folder, named, materials)) continue;
                    foreach (string word in named.Split(new[] { ' ', '\t' }, StringSplitOptions.RemoveEmptyEntries))
                    {
                        if (word != named && read.Add(word)) ReadLibrary(folder, word, materials);
                    }
                }
            }
            return materials;
        }

        /// <summary>
        /// Reads one library into the materials; false when it is taken as absent. A library is
        /// looked for in the OBJ's folder or a folder below it, as exporters name one
        /// ("name.mtl", "./name.mtl", "materials/name.mtl"): a name that is absolute, has a
        /// ".." among its parts or a backslash in it is passed over, so that no name written
        /// in an OBJ reaches outside its folder (Below), and each folder on the way is a folder
        /// of its own, never a link (CompanionFolder.TryOpenRegular). The library's own
        /// symbolic link is followed wherever it points: the folder and its links are the user's. A library that is not there, is not a regular file (a FIFO or
        /// a device is not even opened, so nothing waits), is empty or larger than LibraryCap,
        /// or cannot be read, is absent, and that is no error: its materials are defined by
        /// nothing of it (Lambert materials with the default colours). It
        /// is read a line at a time, and a damaged line is passed over (the geometry is the
        /// user's data, the library an optional companion).
        /// </summary>
        private static bool ReadLibrary(CompanionFolder folder, string name, Dictionary<string, MtlMaterial> materials)
        {
            string below = Below(name);
            if (below == null) return false;
            var defined = new Dictionary<string, MtlMaterial>(StringComparer.Ordinal);
            try
            {
                using (Stream file = folder.TryOpenRegular(below))
                {
                    if (file == null) return false;
                    long size = file.Length;
                    if (size == 0 || size > LibraryCap) return false;
                    using (var capped = new CappedStream(file, LibraryCap))
                    using (var reader = new StreamReader(capped, new UTF8Encoding(false), true))
                    {
                        MtlMaterial current = null;
                        for (string line; (line = reader.ReadLine()) != null;) current = Statement(line, current, defined);
                        // a file that grew past the cap while it was read is absent as well
                        if (capped.Overflowed) return false;
                    }
                }
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException || e is ArgumentException)
            {
                // an ArgumentException: a name the system cannot be given (a character UTF-8 cannot hold)
                return false;
            }
            foreach (KeyValuePair<string, MtlMaterial> pair in defined) materials[pair.Key] = pair.Value;
            return true;
        }

        /// <summary>
        /// A library's name as a path below the OBJ's folder, without its "." parts and empty
        /// ones ("./a//b.mtl" is "a/b.mtl"); null for a name that is absolute, names a ".."
        /// or a backslash (a separator elsewhere, which could lead anywhere there), holds a NUL,
        /// or names no file.
        /// </summary>
        private static string Below(string name)
        {
            if (name.Length == 0 || name[0] == '/' || name.IndexOfAny(new[] { '\\', '\0' }) >= 0) return null;
            string[] parts = name.Split('/');
            if (Array.IndexOf(parts, "..") >= 0 || parts[parts.Length - 1].Length == 0 || parts[parts.Length - 1] == ".") return null;
            // by loops, not queries: a process's first OBJ with a library would load their assembly for these alone
            var kept = new List<string>(parts.Length);
            foreach (string part in parts)
            {
                if (part.Length > 0 && part != ".") kept.Add(part);
            }
            return string.Join("/", kept);
        }

        /// <summary>
        /// One line of a library read into the materials; the material the lines after it define.
        /// A statement word is taken in any case of its ASCII letters ("kd", "MAP_KD", "NewMtl"), as
        /// common readers take it.
        /// </summary>
        private static MtlMaterial Statement(string raw, MtlMaterial current, Dictionary<string, MtlMaterial> materials)
        {
            string line = raw.Trim();
            if (line.Length == 0 || line[0] == '#') return current;
            string[] fields = line.Split(new[] { ' ', '\t' }, StringSplitOptions.RemoveEmptyEntries);
            string statement = AsciiLower(fields[0]);
            if (statement == "newmtl")
            {
                // a name defined again is the later definition alone, as other readers take it:
                // nothing of the earlier one is kept, so no material is a mix of the two
                var material = new MtlMaterial();
                materials[line.Substring(statement.Length).Trim()] = material;
                return material;
            }
            if (current == null) return null;
            switch (statement)
            {
                case "ka":
                    current.Ambient = Colour(fields) ?? current.Ambient;
                    break;
                case "kd":
                    current.Diffuse = Colour(fields) ?? current.Diffuse;
                    break;
                case "ks":
                    current.Specular = Colour(fields) ?? current.Specular;
                    break;
                case "ke":
                    current.Emissive = Colour(fields) ?? current.Emissive;
                    break;
                case "ns":
                    if (fields.Length == 2 && TryNumber(fields[1], out double shininess)) current.Shininess = shininess;
                    break;
                case "d":
                    // the opacity: a "-halo" dissolve is not read
                    if (fields.Length == 2 && TryNumber(fields[1], out _)) current.Transparency = MtlMaterial.FromOpacity(fields[1]);
                    break;
                case "tr":
                    if (fields.Length == 2 && TryNumber(fields[1], out double transparency)) current.Transparency = transparency;
                    break;
                default:
                    if (TextureSlots.TryGetValue(statement, out string slot) && TextureFile(line) is string file)
                        current.Textures[slot] = file;
                    break;
            }
            return current;
        }

        /// <summary>
        /// The colour of a "Ka", "Kd", "Ks" or "Ke" statement: one value stands for all three; null
        /// for a damaged colour, and for a spectral or CIE XYZ one, which is not read.
        /// </summary>
        private static Vector3? Colour(string[] fields)
        {
            if (fields.Length == 2 && TryNumber(fields[1], out double grey)) return new Vector3(grey, grey, grey);
            if (fields.Length == 4 && TryNumber(fields[1], out double r) && TryNumber(fields[2], out double g)
                && TryNumber(fields[3], out double b))
                return new Vector3(r, g, b);
            return null;
        }

        /// <summary>The word with its ASCII capitals made small, every other character as it is.</summary>
        private static string AsciiLower(string word)
        {
            int first = 0;
            while (first < word.Length && (word[first] < 'A' || word[first] > 'Z')) first++;
            if (first == word.Length) return word;
            var text = new StringBuilder(word);
            for (int i = first; i < text.Length; i++)
            {
                if (text[i] >= 'A' && text[i] <= 'Z') text[i] = (char)(text[i] + ('a' - 'A'));
            }
            return text.ToString();
        }

        /// <summary>An option word of a texture statement: how many words it takes, and what each must be.</summary>
        private sealed class TextureOption
        {
            public readonly int Least, Most;
            public readonly Func<string, bool> Fits;

            public TextureOption(int least, int most, Func<string, bool> fits)
            {
                Least = least;
                Most = most;
                Fits = fits;
            }
        }

        private static readonly Func<string, bool> OnOff = w => AsciiLower(w) == "on" || AsciiLower(w) == "off";

        private static readonly Func<string, bool> Channel = w => AsciiLower(w) is "r" or "g" or "b" or "m" or "l" or "z";

        private static readonly Func<string, bool> Projection = w => AsciiLower(w) is "sphere" or "cube_top" or "cube_bottom"
            or "cube_front" or "cube_back" or "cube_left" or "cube_right";

        private static readonly Func<string, bool> Number = w => TryNumber(w, out _);

        // the option words of a texture statement (in small letters; a word is matched in any case
        // of its letters) and their arguments: -o, -s and -t take one to three numbers, -mm two,
        // every other option one
        private static readonly Dictionary<string, TextureOption> TextureOptions = new Dictionary<string, TextureOption>(StringComparer.Ordinal)
        {
            ["-blendu"] = new TextureOption(1, 1, OnOff),
            ["-blendv"] = new TextureOption(1, 1, OnOff),
            ["-cc"] = new TextureOption(1, 1, OnOff),
            ["-clamp"] = new TextureOption(1, 1, OnOff),
            ["-imfchan"] = new TextureOption(1, 1, Channel),
            ["-type"] = new TextureOption(1, 1, Projection),
            ["-bm"] = new TextureOption(1, 1, Number),
            ["-boost"] = new TextureOption(1, 1, Number),
            ["-texres"] = new TextureOption(1, 1, Number),
            ["-mm"] = new TextureOption(2, 2, Number),
            ["-o"] = new TextureOption(1, 3, Number),
            ["-s"] = new TextureOption(1, 3, Number),
            ["-t"] = new TextureOption(1, 3, Number),
        };

        /// <summary>
        /// The file name of a texture statement ("map_Kd -s 1 1 1 wood.png"): the rest of the line
        /// after the statement's options, spaces inside it kept, without the "./" that the writer
        /// puts before a name a reader would otherwise take for an option or trim (TextureLine);
        /// null when nothing is left, or an option lacks its arguments or has one of the wrong
        /// kind. Only the option words of TextureOptions are options, each taking its own
        /// arguments; a word that begins with "-" and is no option begins the name.
        /// </summary>
        private static string TextureFile(string line)
        {
            var words = new List<(int Start, string Word)>();
            for (int i = 0; i < line.Length;)
            {
                while (i < line.Length && (line[i] == ' ' || line[i] == '\t')) i++;
                int start = i;
                while (i < line.Length && line[i] != ' ' && line[i] != '\t') i++;
                if (i > start) words.Add((start, line.Substring(start, i - start)));
            }
            int at = 1;
            while (at < words.Count && TextureOptions.TryGetValue(AsciiLower(words[at].Word), out TextureOption option))
            {
                at++;
                int taken = 0;
                while (taken < option.Most && at < words.Count && option.Fits(words[at].Word))
                {
                    taken++;
                    at++;
                }
                if (taken < option.Least) return null;
            }
            if (at == words.Count) return null;
            string name = line.Substring(words[at].Start).Trim();
            return name.StartsWith("./", StringComparison.Ordinal) && NeedsGuard(name, 2) ? name.Substring(2) : name;
        }

        /// <summary>
        /// A texture's file name as its map statement writes it; null when nothing is left of it.
        /// Its control characters are spaces and the blanks at its end are dropped, as every reader
        /// drops them. A name a reader would take for an option ("-clamp on.png") or trim
        /// (" lead.png") is written after "./" ("./-clamp on.png"), the same file beside the
        /// library; so is a name that holds such a name after "./" ("./-x.png" as "././-x.png"),
        /// so that TextureFile, taking off one "./" where it guards such a name, gives back every
        /// name as it was set.
        /// </summary>
        private static string TextureLine(string texture)
        {
            string file = LineNames.Of(texture)?.TrimEnd();
            if (string.IsNullOrEmpty(file)) return null;
            return NeedsGuard(file, 0) ? "./" + file : file;
        }

        /// <summary>
        /// Whether the name from a position on, past any "./" before it, begins with a "-" or a
        /// blank: a name that needs "./" before it on a map statement's line.
        /// </summary>
        private static bool NeedsGuard(string name, int at)
        {
            while (at + 1 < name.Length && name[at] == '.' && name[at + 1] == '/') at += 2;
            return at < name.Length && (name[at] == '-' || char.IsWhiteSpace(name[at]));
        }

        /// <summary>
        /// Whether a word is a decimal number as a library writes one: a sign, digits with a
        /// point among or around them, an exponent; never a word such as "nan" or "infinity".
        /// </summary>
        private static bool IsDecimal(string word)
        {
            int i = 0;
            if (i < word.Length && (word[i] == '+' || word[i] == '-')) i++;
            int digits = 0;
            while (i < word.Length && char.IsAsciiDigit(word[i])) { i++; digits++; }
            if (i < word.Length && word[i] == '.')
            {
                i++;
                while (i < word.Length && char.IsAsciiDigit(word[i])) { i++; digits++; }
            }
            if (digits == 0) return false;
            if (i < word.Length && (word[i] == 'e' || word[i] == 'E'))
            {
                i++;
                if (i < word.Length && (word[i] == '+' || word[i] == '-')) i++;
                int exponent = 0;
                while (i < word.Length && char.IsAsciiDigit(word[i])) { i++; exponent++; }
                if (exponent == 0) return false;
            }
            return i == word.Length;
        }

        /// <summary>
        /// A number of a library, by the one rule for all of them: a decimal number (IsDecimal)
        /// whose value is finite, so that "nan", "infinity" and "1e999" are no numbers, and a
        /// statement that holds one is passed over as a damaged line is.
        /// </summary>
        private static bool TryNumber(string text, out double value)
        {
            value = 0;
            if (!IsDecimal(text)) return false;
            value = Numbers.Parse(text);
            return double.IsFinite(value);
        }
    }

    /// <summary>
    /// What a definition in a material library holds of a material: its colours, numbers and
    /// the file names of its textures by slot, each null (or missing) where the definition gives
    /// none. The textures of "map_Ns", "map_d" and "bump" have no standard slot and fill the
    /// slots named here, after the texture mappings they serve.
    /// </summary>
    internal sealed class MtlMaterial
    {
        public const string ShininessSlot = "Shininess", OpacitySlot = "Opacity", BumpSlot = "Bump";

        public Vector3? Ambient, Diffuse, Specular, Emissive;
        public double? Shininess, Transparency;
        /// <summary>The illumination model written: 2 for a Phong material, 1 for any other; never read.</summary>
        public int? Illumination;
        public readonly Dictionary<string, string> Textures = new Dictionary<string, string>(StringComparer.Ordinal);

        /// <summary>
        /// What a material's definition holds: every value of a Lambert or Phong material that a
        /// library has a statement for. A library holds no other kind, and its definition opens
        /// as a Lambert material (ToMaterial): any other kind is written as that Lambert material,
        /// every statement of one, so that what opens saves again the same. Of a metallic-roughness
        /// or specular-glossiness material it has the albedo or diffuse colour, emissive colour
        /// and transparency; of any other the colour the renderer draws it in. Its textures are
        /// those of the slots a statement fills, and a metallic-roughness material's albedo
        /// texture stands for a diffuse one it lacks.
        /// </summary>
        public static MtlMaterial Of(Material material)
        {
            LambertMaterial lambert = material as LambertMaterial ?? OpensAs(material);
            var made = new MtlMaterial
            {
                Ambient = lambert.AmbientColor,
                Diffuse = lambert.DiffuseColor,
                Emissive = lambert.EmissiveColor,
                Transparency = lambert.Transparency,
                Illumination = 1,
            };
            if (lambert is PhongMaterial phong)
            {
                made.Specular = phong.SpecularColor;
                made.Shininess = phong.Shininess;
                made.Illumination = 2;
            }
            foreach (TextureSlot slot in material)
            {
                if (FileOf(slot.Texture) is string file) made.Textures[slot.SlotName] = file;
            }
            if (material is PbrMaterial albedo && !made.Textures.ContainsKey(Material.MapDiffuse)
                && FileOf(albedo.AlbedoTexture) is string albedoFile)
                made.Textures[Material.MapDiffuse] = albedoFile;
            return made;
        }

        /// <summary>The Lambert material a library's definition of a material of another kind opens as.</summary>
        private static LambertMaterial OpensAs(Material material)
        {
            switch (material)
            {
                case PbrMaterial pbr:
                    return new LambertMaterial
                    {
                        DiffuseColor = pbr.Albedo, EmissiveColor = pbr.EmissiveColor, Transparency = pbr.Transparency,
                    };
                case PbrSpecularMaterial specular:
                    return new LambertMaterial
                    {
                        DiffuseColor = specular.Diffuse, EmissiveColor = specular.EmissiveColor, Transparency = specular.Transparency,
                    };
                default:
                    return new LambertMaterial { DiffuseColor = Render.SceneRasterizer.DiffuseOf(material) };
            }
        }

        private static string FileOf(TextureBase texture) =>
            (texture as Texture)?.FileName is string name && name.Length > 0 ? name : null;

        /// <summary>
        /// A new material with the definition's values: Phong when it gives a specular colour or
        /// a shininess, Lambert otherwise; a texture of each slot it names, by its file name.
        /// </summary>
        public LambertMaterial ToMaterial(string name)
        {
            LambertMaterial made = Specular.HasValue || Shininess.HasValue ? new PhongMaterial(name) : new LambertMaterial(name);
            if (Ambient.HasValue) made.AmbientColor = Ambient.Value;
            if (Diffuse.HasValue) made.DiffuseColor = Diffuse.Value;
            if (Emissive.HasValue) made.EmissiveColor = Emissive.Value;
            if (Transparency.HasValue) made.Transparency = Transparency.Value;
            if (made is PhongMaterial phong)
            {
                if (Specular.HasValue) phong.SpecularColor = Specular.Value;
                if (Shininess.HasValue) phong.Shininess = Shininess.Value;
            }
            foreach (KeyValuePair<string, string> texture in Textures)
                made.SetTexture(texture.Key, new Texture { FileName = texture.Value });
            return made;
        }

        // A library holds the opacity, 1 - transparency ("d"). Worked out in binary, a
        // transparency of 0.1 would be written "d 0.9" and open as 0.09999999999999998: the
        // complement is taken in decimal, on the shortest text of each number, so that what is
        // written opens as it was set. A value decimal arithmetic cannot hold exactly is
        // complemented in binary.

        /// <summary>The text of the opacity ("d") that opens as the transparency.</summary>
        public static string Opacity(double transparency)
        {
            string written = Complement(Numbers.Of(transparency));
            if (written != null && Complement(written) is string back && Numbers.Parse(back) == transparency) return written;
            return Numbers.Of(1.0 - transparency);
        }

        /// <summary>The transparency of an opacity ("d") read as text, a decimal number.</summary>
        public static double FromOpacity(string opacity) =>
            Complement(opacity) is string transparency ? Numbers.Parse(transparency) : 1.0 - Numbers.Parse(opacity);

        // read and written from ASCII bytes (decimal numbers, which IsDecimal takes), which asks
        // nothing of the culture's data, whose first use costs a process some 3 MB
        private static string Complement(string number)
        {
            if (number.Length > 64 || !System.Text.Ascii.IsValid(number)) return null;
            Span<byte> ascii = stackalloc byte[number.Length];
            for (int i = 0; i < number.Length; i++) ascii[i] = (byte)number[i];
            if (!Utf8Parser.TryParse(ascii, out decimal exact, out int used) || used != ascii.Length || !(Math.Abs(exact) < Bound)) return null;
            return Text(1m - exact);
        }

        // a decimal's text as the invariant culture writes it (its digits to its scale, "0.50"
        // of 0.50), worked out from its bits: the framework's formatting of a decimal asks the
        // culture's data
        private static string Text(decimal value)
        {
            int[] bits = decimal.GetBits(value);
            int scale = (bits[3] >> 16) & 0xFF;
            UInt128 digits = ((UInt128)(uint)bits[2] << 64) | ((UInt128)(uint)bits[1] << 32) | (uint)bits[0];
            var text = new StringBuilder();
            do
            {
                text.Insert(0, (char)('0' + (int)(digits % 10)));
                digits /= 10;
            }
            while (digits != 0);
            while (text.Length <= scale) text.Insert(0, '0');
            if (scale > 0) text.Insert(text.Length - scale, '.');
            if (bits[3] < 0) text.Insert(0, '-');
            return text.ToString();
        }

        // well inside decimal's range, so that 1 - value cannot overflow it
        private const decimal Bound = 1e27m;
    }
}
