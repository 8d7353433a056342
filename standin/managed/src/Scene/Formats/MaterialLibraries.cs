using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>The material library beside an OBJ: written with it, and read from its folder.</summary>
    internal static partial class ObjFiles
    {
        private static byte[] MaterialLibrary(List<ScenePart> parts, Dictionary<string, string> names, string fallback)
        {
            var text = new StringBuilder("# orbyte stand-in materials\n");
            var seen = new HashSet<string>(StringComparer.Ordinal);
            void Define(string name, Vector3? diffuse, string texture)
            {
                text.Append("newmtl ").Append(name).Append('\n');
                if (diffuse.HasValue)
                {
                    Vector3 d = diffuse.Value;
                    text.Append("Kd ").Append(Numbers.Of(d.X)).Append(' ').Append(Numbers.Of(d.Y)).Append(' ')
                        .Append(Numbers.Of(d.Z)).Append('\n');
                }
                string file = TextureLine(texture);
                if (file != null) text.Append("map_Kd ").Append(file).Append('\n');
            }
            foreach (ScenePart part in parts)
            {
                if (part.Material != null && seen.Add(part.Material))
                    Define(names[part.Material], part.Diffuse, part.DiffuseTexture);
            }
            if (fallback != null) Define(fallback, Render.SceneRasterizer.DefaultDiffuse, null);
            return Encoding.UTF8.GetBytes(text.ToString());
        }

        /// <summary>What a material library defines of one material.</summary>
        private sealed class LibraryMaterial
        {
            public Vector3? Diffuse;
            public string Texture;
        }

        /// <summary>
        /// The materials of the libraries found beside the OBJ: in the folder of the file its name
        /// leads to, where a save through that name writes them (see CompanionFolder). A library
        /// is named by the rest of its "mtllib" line, or else by each word of it. A later
        /// definition of a material overrides what an earlier one gave. Where that folder cannot
        /// be found, no library is.
        /// </summary>
        private static Dictionary<string, LibraryMaterial> Materials(string fileName, List<string> libraries)
        {
            var materials = new Dictionary<string, LibraryMaterial>(StringComparer.Ordinal);
            var read = new HashSet<string>(StringComparer.Ordinal);
            CompanionFolder folder;
            try
            {
                folder = CompanionFolder.Of(fileName);
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException)
            {
                return materials;
            }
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
        /// Reads one library into the materials; false when it is taken as absent. Only a plain
        /// file name is looked for, in the OBJ's folder: a name with a path separator, "." or
        /// ".." is passed over, so that no name written in an OBJ reaches outside its folder.
        /// A symbolic link in the folder is followed wherever it points: the folder and its
        /// links are the user's. A library that is not there, is not a regular file (a FIFO or
        /// a device is not even opened, so nothing waits), is empty or larger than LibraryCap,
        /// or cannot be read, is absent, and that is no error: its materials keep no colour. It
        /// is read a line at a time, and a damaged line is passed over (the geometry is the
        /// user's data, the library an optional companion).
        /// </summary>
        private static bool ReadLibrary(CompanionFolder folder, string name, Dictionary<string, LibraryMaterial> materials)
        {
            if (name.Length == 0 || name == "." || name == ".." || name.IndexOfAny(new[] { '/', '\\', '\0' }) >= 0) return false;
            var defined = new Dictionary<string, LibraryMaterial>(StringComparer.Ordinal);
            try
            {
                using (Stream file = folder.TryOpenRegular(name))
                {
                    if (file == null) return false;
                    long size = file.Length;
                    if (size == 0 || size > LibraryCap) return false;
                    using (var capped = new CappedStream(file, LibraryCap))
                    using (var reader = new StreamReader(capped, new UTF8Encoding(false), true))
                    {
                        LibraryMaterial current = null;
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
            foreach (KeyValuePair<string, LibraryMaterial> pair in defined)
            {
                if (!materials.TryGetValue(pair.Key, out LibraryMaterial earlier)) materials[pair.Key] = pair.Value;
                else
                {
                    earlier.Diffuse = pair.Value.Diffuse ?? earlier.Diffuse;
                    earlier.Texture = pair.Value.Texture ?? earlier.Texture;
                }
            }
            return true;
        }

        /// <summary>
        /// One line of a library read into the materials; the material the lines after it define.
        /// A statement word is taken in any case of its ASCII letters ("kd", "MAP_KD", "NewMtl"), as
        /// common readers take it.
        /// </summary>
        private static LibraryMaterial Statement(string raw, LibraryMaterial current, Dictionary<string, LibraryMaterial> materials)
        {
            string line = raw.Trim();
            if (line.Length == 0 || line[0] == '#') return current;
            string[] fields = line.Split(new[] { ' ', '\t' }, StringSplitOptions.RemoveEmptyEntries);
            string statement = AsciiLower(fields[0]);
            if (statement == "newmtl")
            {
                string name = line.Substring(statement.Length).Trim();
                if (!materials.TryGetValue(name, out LibraryMaterial material))
                {
                    material = new LibraryMaterial();
                    materials[name] = material;
                }
                return material;
            }
            if (current == null) return null;
            if (statement == "kd")
            {
                // one value stands for all three; a spectral or CIE XYZ colour is not read, and a
                // damaged colour is passed over
                if (fields.Length == 2 && TryNumber(fields[1], out double grey)) current.Diffuse = new Vector3(grey, grey, grey);
                else if (fields.Length == 4 && TryNumber(fields[1], out double r) && TryNumber(fields[2], out double g)
                         && TryNumber(fields[3], out double b))
                    current.Diffuse = new Vector3(r, g, b);
            }
            else if (statement == "map_kd")
            {
                current.Texture = TextureFile(line) ?? current.Texture;
            }
            return current;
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

        private static readonly Func<string, bool> Number = IsDecimal;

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

        private static bool TryNumber(string text, out double value) =>
            double.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out value);
    }
}
