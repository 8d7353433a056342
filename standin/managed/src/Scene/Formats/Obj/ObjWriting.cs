using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>The OBJ writer: the parts as statements, their materials in a library beside them.</summary>
    internal static partial class ObjFiles
    {
        /// <summary>
        /// What writes the parts as an OBJ, once they are checked: every point, and every
        /// texture coordinate and normal its faces name, finite. The material library goes into
        /// `companions` under its name beside the target.
        /// </summary>
        public static Action<Stream> Write(List<SavedPart> parts, ObjSaveOptions options, string target,
            Dictionary<string, Action<Stream>> companions)
        {
            bool materials = options.EnableMaterials && parts.Any(p => p.Material != null);
            // a usemtl holds until the next one, so each object after the first material names
            // its own, the fallback's for a node without one
            string fallback = null;
            Dictionary<Shading.Material, string> names = materials ? MaterialNames(parts, out fallback) : null;
            string library = null;
            // without a target there is nowhere to put the library: the file names none rather
            // than one that is never written. Nor has a target that is not a regular file (a
            // pipe, a FIFO, a device, one of the process's descriptors): it is written as a stream
            if (materials && target != null && FileReplacement.WritesRegularFile(target))
            {
                library = LibraryName(target);
                // the library goes beside the target under this name: were it the target's own, the
                // library would replace the OBJ just written. A name in another case is another
                // file, unless it leads to the same one (LibraryClash)
                if (string.Equals(library, Path.GetFileName(target), StringComparison.Ordinal))
                    throw new ExportException("an OBJ cannot be saved as " + Echo.Line(Path.GetFileName(target))
                                              + ": its material library takes the name " + Echo.Line(library)
                                              + " beside it; give the OBJ another extension than .mtl");
                // nor may the library beside the file the target leads to be that file: a link
                // "x.obj" to "store/x.mtl", or a library name that is a link to the target
                string clash = LibraryClash(target, library);
                if (clash != null)
                    throw new ExportException("an OBJ cannot be saved as " + Echo.Line(target) + ": the name leads to "
                                              + Echo.Line(clash) + ", and its material library " + Echo.Line(library)
                                              + " would be written there as well, one replacing the other");
            }
            foreach (SavedPart part in parts) FiniteValues.CheckDoubles(part, part.Refusal, !options.PointCloud, true);
            if (library != null) companions[library] = stream => BlockWriter.To(stream, w => MaterialLibrary(w, parts, names, fallback));
            return stream => BlockWriter.To(stream, w => Write(w, parts, options, library, names, fallback));
        }

        private static void Write(BlockWriter text, List<SavedPart> parts, ObjSaveOptions options, string library,
            Dictionary<Shading.Material, string> names, string fallback)
        {
            text.Text(Signature).Char('\n');
            if (library != null) text.Text("mtllib ").Text(library).Char('\n');
            bool painted = false;
            int written = 0, writtenUVs = 0, writtenNormals = 0;
            foreach (SavedPart part in parts)
            {
                text.Text("o ").Text(LineNames.Of(part.Name)).Char('\n');
                foreach (SavedPiece piece in part.Pieces)
                {
                    // a colour is written on its vertex's line, where the geometry gives it by point
                    CornerItems colours = piece.Colours != null && piece.Colours.ByPoint ? piece.Colours : null;
                    for (int i = 0; i < piece.Count; i++)
                    {
                        Vector3 point = piece.Written(i);
                        Vector3 p = options.FlipCoordinateSystem ? SceneExchange.FlipForSave(point) : point;
                        text.Text("v ").Number(p.X).Char(' ').Number(p.Y).Char(' ').Number(p.Z);
                        if (colours != null)
                        {
                            // x y z r g b, without a w, which would make it seven numbers no reader takes alike
                            int n = colours.PointNumber(i);
                            Vector4 c = n >= 0 ? colours.Colour(n) : White;
                            if (!FiniteValues.Finite(c)) throw piece.Became("colour of point " + i, FiniteValues.Shown(c));
                            text.Char(' ').Number(c.X).Char(' ').Number(c.Y).Char(' ').Number(c.Z);
                        }
                        else if (options.SerializeW) text.Text(" 1");
                        text.Char('\n');
                    }
                }
                // a point cloud's "p" statements name vertices only; the texture coordinates and
                // normals written are those of the faces' corners
                bool uvs = !options.PointCloud && part.UVCount > 0;
                bool normals = !options.PointCloud && part.NormalCount > 0;
                foreach (SavedPiece piece in part.Pieces)
                {
                    if (!uvs || piece.Mesh == null || piece.UVs == null) continue;
                    for (int i = 0; i < piece.UVs.Count; i++)
                    {
                        Vector2 uv = piece.UVs.UV(i);
                        if (!FiniteValues.Finite(uv)) throw piece.Became("texture coordinate", FiniteValues.Shown(uv));
                        text.Text("vt ").Number(uv.X).Char(' ').Number(uv.Y).Char('\n');
                    }
                }
                foreach (SavedPiece piece in part.Pieces)
                {
                    if (!normals || piece.Mesh == null || piece.Normals == null) continue;
                    for (int i = 0; i < piece.Normals.Count; i++)
                    {
                        Vector3 normal = piece.Normals.Normal(i);
                        if (!FiniteValues.Finite(normal)) throw piece.Became("normal", FiniteValues.Shown(normal));
                        Vector3 n = options.FlipCoordinateSystem ? SceneExchange.FlipForSave(normal) : normal;
                        text.Text("vn ").Number(n.X).Char(' ').Number(n.Y).Char(' ').Number(n.Z).Char('\n');
                    }
                }
                if (names != null && (part.MaterialObject != null || painted))
                {
                    text.Text("usemtl ").Text(part.MaterialObject != null ? names[part.MaterialObject] : fallback).Char('\n');
                    painted = true;
                }
                if (options.PointCloud)
                {
                    if (part.HasGeometry)
                    {
                        text.Char('p');
                        for (int i = 0; i < part.PointCount; i++) text.Char(' ').Number(written + i + 1L);
                        text.Char('\n');
                    }
                }
                else
                {
                    for (int at = 0; at < part.Pieces.Count; at++)
                    {
                        SavedPiece piece = part.Pieces[at];
                        if (!piece.IsCloud || piece.Count == 0) continue;
                        text.Char('p');
                        long first = written + part.FirstPoint(at) + 1L;
                        for (int i = 0; i < piece.Count; i++) text.Char(' ').Number(first + i);
                        text.Char('\n');
                    }
                    for (int at = 0; at < part.Pieces.Count; at++)
                    {
                        SavedPiece piece = part.Pieces[at];
                        long firstUV = writtenUVs + part.FirstUV(at) + 1L, firstNormal = writtenNormals + part.FirstNormal(at) + 1L;
                        for (int p = 0; p < piece.PolygonCount; p++)
                        {
                            int[] polygon = piece.Polygon(p, part.FirstPoint(at));
                            int[] uv = uvs ? piece.UVs?.Corners(p) : null;
                            int[] normal = normals ? piece.Normals?.Corners(p) : null;
                            text.Char('f');
                            for (int k = 0; k < polygon.Length; k++)
                            {
                                // every corner of a face in one form: v, v/vt, v//vn or v/vt/vn
                                text.Char(' ').Number(written + polygon[k] + 1L);
                                if (uv == null && normal == null) continue;
                                text.Char('/');
                                if (uv != null) text.Number(firstUV + uv[k]);
                                if (normal != null) text.Char('/').Number(firstNormal + normal[k]);
                            }
                            text.Char('\n');
                        }
                    }
                }
                written += part.PointCount;
                if (uvs) writtenUVs += part.UVCount;
                if (normals) writtenNormals += part.NormalCount;
            }
        }

        /// <summary>
        /// Where a target leads, when the library beside that file would be written to the same
        /// place; null when it goes elsewhere. A name that cannot be resolved has no clash: the
        /// save reports why it cannot be made.
        /// </summary>
        private static string LibraryClash(string target, string library)
        {
            try
            {
                using (CompanionFolder folder = CompanionFolder.Of(target, reading: false)) return folder.Clash(library);
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException)
            {
                return null;
            }
        }

        /// <summary>
        /// The name of the library beside a target: the target's own name with ".mtl" for its
        /// extension, its control characters as spaces and without the blanks around it that a
        /// reader of the "mtllib" line would drop.
        /// </summary>
        private static string LibraryName(string target) =>
            LineNames.Of(Path.GetFileNameWithoutExtension(target)).Trim() + ".mtl";

        /// <summary>
        /// The name each material takes in the file, and that of the fallback (null when no node
        /// without a material follows one). A reader takes the rest of a "usemtl" or "newmtl"
        /// line without the blanks around it, so a name is written as it comes back: a name
        /// that comes back as it is keeps it, byte for byte; any other is written with its
        /// control characters as spaces and trimmed, an empty one as "material", and numbered
        /// ("_2", "_3", ...) where that would meet another material's name, so that no two
        /// materials share a definition (a material is itself, not its name: two of one name,
        /// or two without one, are two definitions, and one material on many nodes is one).
        /// </summary>
        private static Dictionary<Shading.Material, string> MaterialNames(List<SavedPart> parts, out string fallback)
        {
            var names = new Dictionary<Shading.Material, string>(ReferenceEqualityComparer.Instance);
            var taken = new HashSet<string>(StringComparer.Ordinal);
            // one definition a material, however many nodes share it, and one for each of two
            // materials that share a name, or have none
            var distinct = new List<SavedPart>();
            foreach (SavedPart part in parts)
            {
                if (part.MaterialObject != null && names.TryAdd(part.MaterialObject, null)) distinct.Add(part);
            }
            // the names that come back as they are keep them, the first material of each name
            // first; then the rest, numbered past every name kept
            foreach (SavedPart part in distinct)
            {
                string name = part.Material;
                if (name.Length > 0 && LineNames.Of(name).Trim() == name && taken.Add(name)) names[part.MaterialObject] = name;
            }
            foreach (SavedPart part in distinct)
            {
                if (names[part.MaterialObject] != null) continue;
                string written = LineNames.Of(part.Material).Trim();
                names[part.MaterialObject] = Unique(written.Length > 0 ? written : UnnamedMaterial, taken);
            }
            int first = parts.FindIndex(p => p.Material != null);
            fallback = parts.Skip(first + 1).Any(p => p.Material == null) ? Unique(FallbackName, taken) : null;
            return names;
        }

        private static string Unique(string name, HashSet<string> taken)
        {
            string found = name;
            for (int n = 2; taken.Contains(found); n++) found = name + "_" + n.ToString(CultureInfo.InvariantCulture);
            taken.Add(found);
            return found;
        }
    }
}
