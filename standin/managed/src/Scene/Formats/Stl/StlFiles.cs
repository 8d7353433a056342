using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Runtime.CompilerServices;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// STL text: one solid per node with geometry, its polygons cut into triangles; a node that
    /// holds only point clouds has no surface, and no solid. Binary STL: the facets of every
    /// such node in one run, in the order the text writes them, each number in single precision.
    /// </summary>
    internal static partial class StlFiles
    {
        // Binary STL: an 80-byte header, the facet count (uint32), then 50 bytes a facet: the
        // normal, three vertices (float32 x, y, z each) and a 16-bit attribute, little-endian.
        private const int BinaryHeader = 80, BinaryStart = 84, FacetSize = 50;

        /// <summary>Whether text begins as STL text does: "solid", alone or before a space.</summary>
        public static bool BeginsAsText(string text) =>
            text.StartsWith("solid", StringComparison.Ordinal) && (text.Length == 5 || char.IsWhiteSpace(text[5]));

        /// <summary>
        /// Whether the input (its head, and its whole length or -1) is a binary STL. The header
        /// may begin with "solid" as the text does, so the length decides: the count's facets
        /// fill the input exactly, and a header that begins as text is binary only when the
        /// head is not text. Without the length, only a head beginning as text that is not text.
        /// </summary>
        public static bool IsBinary(byte[] head, long length)
        {
            if (head.Length < BinaryStart) return false;
            bool text = BeginsAsText(Encoding.ASCII.GetString(head, 0, 6));
            if (length < 0) return text && !FormatDetection.IsText(head, head.Length);
            if (BinaryStart + FacetSize * (long)BinaryPrimitives.ReadUInt32LittleEndian(head.AsSpan(BinaryHeader)) != length) return false;
            return !text || !FormatDetection.IsText(head, head.Length);
        }

        private static string BinaryCount(byte[] head, long length) => CountText(BinaryPrimitives.ReadUInt32LittleEndian(head.AsSpan(BinaryHeader)), length);

        /// <summary>
        /// A binary STL as one part named by its header (up to a zero byte, without a leading
        /// "solid"); equal vertices become one point, at the place of its first corner. The
        /// count is checked against the input's length before anything is made, and the facets
        /// are read where they lie in the input (BinaryFacets).
        /// </summary>
        public static List<ScenePart> ReadBinary(byte[] data, StlLoadOptions options)
        {
            uint count = Count(data, data.Length);
            using var facets = new BinaryFacets(count, true);
            facets.Take(data.AsSpan(BinaryStart));
            return facets.Parts(NameOf(data), options);
        }

        /// <summary>
        /// A binary STL of the `length` bytes of an input that seeks, from where it stands, read
        /// through a window of whole facets moved on as they are taken: an open costs the mesh
        /// and its table, no copy of the file. The count is checked against the length as the
        /// whole read checks it, and an input that gives fewer bytes than it told is refused
        /// by the bytes it gave, as a whole read of them would be (an input of a stream that
        /// seeks comes as the DetectedStream that refuses a head changed since detection).
        /// `sized`: the length is the bytes
        /// the input has (a named file's, a stream's gathered whole), so that the mesh may be
        /// sized by the count at once; a stream's told length is taken as the bytes it has once
        /// the stream is seen to hold its last byte, as a Python file object over a file does,
        /// so that it is read as the file by its path is.
        /// </summary>
        public static List<ScenePart> ReadBinary(Stream input, long length, bool sized, StlLoadOptions options)
        {
            sized = sized || (length > 0 && Blocks.Reaches(input, length));
            // the window holds more than a head
            var window = new byte[(int)Math.Min(length, BinaryStart + FacetSize * (long)WindowFacets)];
            int filled = Fill(input, window, 0, window.Length);
            uint count = Count(window.AsSpan(0, filled), filled < window.Length ? filled : length);
            using var facets = new BinaryFacets(count, sized);
            string name = NameOf(window);
            long left = FacetSize * (long)count;
            int at = BinaryStart;
            while (left > 0)
            {
                int whole = (filled - at) / FacetSize * FacetSize;
                facets.Take(window.AsSpan(at, whole));
                left -= whole;
                if (left == 0) break;
                // the part of a facet the window ends in begins the next
                int part = filled - at - whole;
                Array.Copy(window, at + whole, window, 0, part);
                int wanted = (int)Math.Min(left, window.Length);
                int got = Fill(input, window, part, wanted - part);
                if (got < wanted - part)
                    throw new ImportException("STL: not a binary STL" + CountText(count, BinaryStart + FacetSize * facets.Taken + part + got));
                filled = wanted;
                at = 0;
            }
            return facets.Parts(name, options);
        }

        /// <summary>The facets a binary STL's window holds at most: about 64 KiB of them.</summary>
        private const int WindowFacets = Blocks.Size / FacetSize;

        private static int Fill(Stream input, byte[] into, int at, int count)
        {
            int filled = 0;
            for (int read = 1; filled < count && read > 0; filled += read)
                read = Blocks.ReadBlock(input, into, at + filled, Math.Min(Blocks.Size, count - filled));
            return filled;
        }

        /// <summary>The facet count of a binary STL whose first bytes are `head` and whose length is `length`, checked against it.</summary>
        private static uint Count(ReadOnlySpan<byte> head, long length)
        {
            if (length < BinaryStart)
                throw new ImportException("STL: a binary STL begins with " + BinaryStart + " bytes of header and facet count; the input has "
                                          + length);
            uint count = BinaryPrimitives.ReadUInt32LittleEndian(head.Slice(BinaryHeader));
            if (BinaryStart + FacetSize * (long)count != length) throw new ImportException("STL: not a binary STL" + CountText(count, length));
            return count;
        }

        private static string CountText(uint count, long length) =>
            ": its count of " + count + " facets takes " + (BinaryStart + FacetSize * (long)count) + " bytes with the header, the input has "
            + length;

        private static string NameOf(byte[] data)
        {
            int named = Array.IndexOf(data, (byte)0, 0, BinaryHeader);
            string name = Encoding.UTF8.GetString(data, 0, named < 0 ? BinaryHeader : named).Trim();
            return BeginsAsText(name) ? name.Substring(5).Trim() : name;
        }

        /// <summary>
        /// The facets of a binary STL taken in blocks of whole facets, each corner looked up by
        /// its three coordinates' bits: first among the previous facet's corners (neighbouring
        /// facets share corners), then in a small table of recent points, then in an
        /// open-addressing table of point numbers, so that nothing is made for a facet: the
        /// triangles are held as their corners, three a facet (PolygonList), and a mesh's
        /// polygon has no array until it is asked for. Coordinates are equal as numbers are (0
        /// and -0 are one position, as the points they make are equal): the bits are compared,
        /// and two zeros of either sign are alike. A point keeps the bits of its first corner
        /// (its -0 stays), and the points are made once their count is known, after the table is
        /// let go. The table, the points' bits and the corners grow with what has been read,
        /// never by the count alone, which an input that lies about its end could make anything;
        /// where the count is the input's own (`sized`), the corners are sized by it at once and
        /// the table for a surface's points (a closed one has about half as many as facets), so
        /// that neither grows by copies beside the other.
        /// </summary>
        private sealed unsafe class BinaryFacets : IDisposable
        {
            private readonly uint _count;
            private readonly ScenePart _part = new ScenePart();
            private int[] _corners;   // three point numbers a facet taken
            private int _facets;
            private uint[] _bits;     // each point's x, y, z as its first corner has them
            private int* _slots;      // a point's number + 1 where its hash leads, 0 where none
            private int _slotCount;   // a power of two
            private int _points;
            // the previous facet's corners, their bits and their points (-1 before the first)
            private uint _ax, _ay, _az, _bx, _by, _bz, _cx, _cy, _cz;
            private int _a = -1, _b = -1, _c = -1;

            public BinaryFacets(uint count, bool sized)
            {
                _count = count;
                int points = 1024, corners = 3 * 1024;
                if (sized)
                {
                    corners = (int)Math.Min(3L * count, Array.MaxLength);
                    // a closed surface has count / 2 + 2 points, a surface with edges (a grid) some more
                    points = (int)Math.Max(points, Math.Min(count / 2 + count / 16 + 16, 1u << 28));
                }
                // only what is taken is ever read of either: neither needs clearing first
                _corners = GC.AllocateUninitializedArray<int>(corners);
                _bits = GC.AllocateUninitializedArray<uint>(3 * points);
                _slotCount = (int)System.Numerics.BitOperations.RoundUpToPowerOf2((uint)(2 * points));
                _slots = Slots(_slotCount);
            }

            public long Taken => _facets;

            // the facets taken between two counts of work: a check for signals costs a facet's
            // time, and a block of the window holds about 1,300 facets
            private const int Run = 1024;

            /// <summary>Takes the whole facets of the block, in their order.</summary>
            public void Take(ReadOnlySpan<byte> block)
            {
                int facets = block.Length / FacetSize;
                long corners = 3L * (_facets + (long)facets);
                if (corners > Array.MaxLength) throw new ImportException("STL: its count of " + _count + " facets is more than a mesh holds");
                if (_corners.Length < corners)
                    Array.Resize(ref _corners, (int)Math.Min(Math.Min(3L * _count, Array.MaxLength), Math.Max(corners, 2L * _corners.Length)));
                // the runs put their corners unchecked: a block of more facets than the count is refused here
                if (_corners.Length < corners) throw new ImportException("STL: not a binary STL" + CountText(_count, BinaryStart + FacetSize * corners / 3));
                for (int from = 0; from < facets; from += Run)
                {
                    int to = Math.Min(facets, from + Run);
                    Zorvik.Tesmar.Interop.PendingSignals.Work(to - from);
                    TakeRun(block.Slice(FacetSize * from, FacetSize * (to - from)), to - from);
                }
            }

            // the facets whose corners' slots are asked of the memory before they are looked up:
            // a large table's slot is a miss of every cache, which a few facets' work hides
            private const int Ahead = 8;

            private void TakeRun(ReadOnlySpan<byte> block, int facets)
            {
                // the block holds its facets whole and the corners their room (Take): nothing is
                // read or put out of bounds, and nothing is checked again a facet
                ref byte at = ref System.Runtime.InteropServices.MemoryMarshal.GetReference(block);
                ref int into = ref System.Runtime.InteropServices.MemoryMarshal.GetArrayDataReference(_corners);
                into = ref Unsafe.Add(ref into, 3 * _facets);
                // the hashes of the corners of the facets from f on, Ahead of them, by f's low bits
                Span<int> hashes = stackalloc int[3 * Ahead];
                for (int f = 0; f < Math.Min(facets, Ahead); f++) Hashed(ref at, f, hashes);
                for (int f = 0; f < facets; f++)
                {
                    ref byte facet = ref Unsafe.Add(ref at, FacetSize * f + 12);
                    uint x0 = Bits(ref facet, 0), y0 = Bits(ref facet, 4), z0 = Bits(ref facet, 8);
                    uint x1 = Bits(ref facet, 12), y1 = Bits(ref facet, 16), z1 = Bits(ref facet, 20);
                    uint x2 = Bits(ref facet, 24), y2 = Bits(ref facet, 28), z2 = Bits(ref facet, 32);
                    // an exponent of all ones is an infinity or a NaN
                    if (NotFinite(x0) | NotFinite(y0) | NotFinite(z0) | NotFinite(x1) | NotFinite(y1) | NotFinite(z1)
                        | NotFinite(x2) | NotFinite(y2) | NotFinite(z2))
                        throw NotFiniteFacet(x0, y0, z0, x1, y1, z1, x2, y2, z2);
                    int ring = 3 * (f & (Ahead - 1));
                    int ha = hashes[ring], hb = hashes[ring + 1], hc = hashes[ring + 2];
                    if (f + Ahead < facets) Hashed(ref at, f + Ahead, hashes);
                    int a = Recent(x0, y0, z0), b = Recent(x1, y1, z1), c = Recent(x2, y2, z2);
                    // a corner of the facet before, where Hashed saw it, has no hash of its own (Unhashed)
                    if (a < 0) a = PointOf(x0, y0, z0, ha == Unhashed ? Hash(x0, y0, z0) : ha);
                    if (b < 0) b = PointOf(x1, y1, z1, hb == Unhashed ? Hash(x1, y1, z1) : hb);
                    if (c < 0) c = PointOf(x2, y2, z2, hc == Unhashed ? Hash(x2, y2, z2) : hc);
                    into = a;
                    Unsafe.Add(ref into, 1) = b;
                    Unsafe.Add(ref into, 2) = c;
                    into = ref Unsafe.Add(ref into, 3);
                    _facets++;
                    _ax = x0; _ay = y0; _az = z0; _a = a;
                    _bx = x1; _by = y1; _bz = z1; _b = b;
                    _cx = x2; _cy = y2; _cz = z2; _c = c;
                }
            }

            /// <summary>The hashes of facet f's corners into their place in the ring, their slots asked of the memory.</summary>
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private unsafe void Hashed(ref byte at, int f, Span<int> hashes)
            {
                ref byte facet = ref Unsafe.Add(ref at, FacetSize * f + 12);
                int ring = 3 * (f & (Ahead - 1));
                int* slots = _slots;
                int mask = _slotCount - 1;
                ref byte before = ref Unsafe.Subtract(ref facet, FacetSize);
                for (int corner = 0; corner < 3; corner++)
                {
                    uint x = Bits(ref facet, 12 * corner), y = Bits(ref facet, 12 * corner + 4), z = Bits(ref facet, 12 * corner + 8);
                    // a corner the facet before has is found among its corners (Recent): it needs no slot
                    if (f > 0 && (Same(x, y, z, Bits(ref before, 0), Bits(ref before, 4), Bits(ref before, 8))
                                  || Same(x, y, z, Bits(ref before, 12), Bits(ref before, 16), Bits(ref before, 20))
                                  || Same(x, y, z, Bits(ref before, 24), Bits(ref before, 28), Bits(ref before, 32))))
                    {
                        hashes[ring + corner] = Unhashed;
                        continue;
                    }
                    int hash = Hash(x, y, z);
                    hashes[ring + corner] = hash;
                    if (System.Runtime.Intrinsics.X86.Sse.IsSupported) System.Runtime.Intrinsics.X86.Sse.Prefetch0(slots + (hash & mask));
                }
            }

            // what Hashed leaves for a corner it found on the facet before: a hash that is one
            // too is computed again where it is used, which costs only the time
            private const int Unhashed = int.MinValue;

            /// <summary>Whether two positions are one: their bits equal, or apart only in the signs of zeros.</summary>
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private static bool Same(uint x, uint y, uint z, uint ax, uint ay, uint az) => Same(x, ax) && Same(y, ay) && Same(z, az);

            // from where the C library maps a block of its own (by default)
            private const int Mapped = 128 * 1024;

            // the pages a large table is asked to be mapped in where the system has them (2 MiB)
            private const int HugePage = 2 << 20;

            /// <summary>
            /// Slots that read zero, outside the collector's heap, so that their addresses may be
            /// asked of the memory ahead and the table is given back as soon as the points are
            /// made (Dispose). A large table is pages of its own mapping, asked to be held in
            /// large pages: its slots are looked up anywhere in it, and in small pages nearly
            /// every lookup of a table larger than the caches also misses the processor's table
            /// of pages, and each page is a fault of its own as the table is first written.
            /// </summary>
            private static int* Slots(int count)
            {
                nuint bytes = (nuint)count * sizeof(int);
                if (bytes < Mapped || !OperatingSystem.IsLinux()) return (int*)System.Runtime.InteropServices.NativeMemory.AllocZeroed(bytes);
                // readable and writable, private and anonymous: pages that read zero until written
                void* pages = Pages.mmap(null, bytes, 0x1 | 0x2, 0x02 | 0x20, -1, 0);
                if (pages == (void*)-1) throw new OutOfMemoryException("no room for a table of " + count + " points");
                // the whole large pages within the mapping (MADV_HUGEPAGE); a system without them refuses, which changes nothing
                nuint from = ((nuint)pages + HugePage - 1) & ~(nuint)(HugePage - 1), to = ((nuint)pages + bytes) & ~(nuint)(HugePage - 1);
                if (to > from) Pages.madvise((void*)from, to - from, 14);
                return (int*)pages;
            }

            private static void Free(int* slots, int count)
            {
                nuint bytes = (nuint)count * sizeof(int);
                if (bytes < Mapped || !OperatingSystem.IsLinux()) System.Runtime.InteropServices.NativeMemory.Free(slots);
                else Pages.munmap(slots, bytes);
            }

            private static class Pages
            {
                [System.Runtime.InteropServices.DllImport("libc")] public static extern void* mmap(void* address, nuint length, int protection, int flags, int file, nint offset);
                [System.Runtime.InteropServices.DllImport("libc")] public static extern int munmap(void* address, nuint length);
                [System.Runtime.InteropServices.DllImport("libc")] public static extern int madvise(void* address, nuint length, int advice);
            }

            /// <summary>Gives the table back; the facets taken stay.</summary>
            public void Dispose()
            {
                int* slots = _slots;
                _slots = null;
                if (slots != null) Free(slots, _slotCount);
            }

            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private static uint Bits(ref byte facet, int offset)
            {
                uint bits = Unsafe.ReadUnaligned<uint>(ref Unsafe.Add(ref facet, offset));
                return BitConverter.IsLittleEndian ? bits : BinaryPrimitives.ReverseEndianness(bits);
            }

            private static bool NotFinite(uint bits) => (bits & 0x7F800000) == 0x7F800000;

            // the first of the facet's corners that is not finite, as a facet read corner by corner refuses it
            private Exception NotFiniteFacet(uint x0, uint y0, uint z0, uint x1, uint y1, uint z1, uint x2, uint y2, uint z2)
            {
                uint x = x0, y = y0, z = z0;
                if (!(NotFinite(x0) || NotFinite(y0) || NotFinite(z0)))
                {
                    if (NotFinite(x1) || NotFinite(y1) || NotFinite(z1)) (x, y, z) = (x1, y1, z1);
                    else (x, y, z) = (x2, y2, z2);
                }
                return FiniteValues.NotFinitePoint("STL: facet " + _facets + " has the vertex ", Point(x, y, z));
            }

            /// <summary>The point of a corner of the previous facet at the position; -1 where none is.</summary>
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private int Recent(uint x, uint y, uint z)
            {
                if (Same(_ax, x) && Same(_ay, y) && Same(_az, z)) return _a;
                if (Same(_bx, x) && Same(_by, y) && Same(_bz, z)) return _b;
                if (Same(_cx, x) && Same(_cy, y) && Same(_cz, z)) return _c;
                return -1;
            }

            private static Vector3 Point(uint x, uint y, uint z) =>
                new Vector3(BitConverter.UInt32BitsToSingle(x), BitConverter.UInt32BitsToSingle(y), BitConverter.UInt32BitsToSingle(z));

            // the sign of a zero is left out, so that equal numbers hash alike
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private static uint Zeroed(uint bits) => (bits & 0x7FFFFFFF) == 0 ? 0 : bits;

            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private static int Hash(uint x, uint y, uint z) =>
                Entities.BitMix.Final(Entities.BitMix.Round(Entities.BitMix.Round(0, Zeroed(x) | ((ulong)Zeroed(y) << 32)), Zeroed(z)));

            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private static bool Same(uint a, uint b) => a == b || ((a | b) & 0x7FFFFFFF) == 0;

            /// <summary>The number of the point at the position, made the next when there is none.</summary>
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private int PointOf(uint x, uint y, uint z, int hash)
            {
                // the points of the last facets first: neighbouring facets share corners, and
                // the recent ones are at hand where a slot of the whole table is not
                ref int recent = ref _recent[hash & (RecentSize - 1)];
                int seen = recent - 1;
                if (seen >= 0 && Same(_bits[3 * seen], x) && Same(_bits[3 * seen + 1], y) && Same(_bits[3 * seen + 2], z)) return seen;
                int found = Find(hash, x, y, z);
                recent = found + 1;
                return found;
            }

            private const int RecentSize = 1 << 16;
            private readonly int[] _recent = new int[RecentSize];   // a recent point's number + 1 by its hash's low bits, 0 where none

            // A slot holds its point's number + 1 in the bits below the table's length (a point's
            // number is less than half of it) and its hash's bits above them, so that a lookup
            // compares the bits of a point of the same hash only: another's lie anywhere in a
            // large array, a miss of every cache a slot passed.
            private int Find(int hash, uint x, uint y, uint z)
            {
                int mask = _slotCount - 1;
                for (int slot = hash & mask; ; slot = (slot + 1) & mask)
                {
                    int held = (_slots[slot] & mask) - 1;
                    if (held < 0)
                    {
                        int point = _points++;
                        if (3 * _points > _bits.Length) Array.Resize(ref _bits, 2 * _bits.Length);
                        _bits[3 * point] = x;
                        _bits[3 * point + 1] = y;
                        _bits[3 * point + 2] = z;
                        _slots[slot] = (hash & ~mask) | (point + 1);
                        // at most half the slots held, so that a lookup passes few of them
                        if (2 * _points > _slotCount) Grow();
                        return point;
                    }
                    if (((_slots[slot] ^ hash) & ~mask) == 0 && Same(_bits[3 * held], x) && Same(_bits[3 * held + 1], y)
                        && Same(_bits[3 * held + 2], z)) return held;
                }
            }

            private void Grow()
            {
                int* slots = Slots(2 * _slotCount);
                Free(_slots, _slotCount);
                _slots = slots;
                _slotCount *= 2;
                int mask = _slotCount - 1;
                for (int point = 0; point < _points; point++)
                {
                    int hash = Hash(_bits[3 * point], _bits[3 * point + 1], _bits[3 * point + 2]), slot = hash & mask;
                    while (_slots[slot] != 0) slot = (slot + 1) & mask;
                    _slots[slot] = (hash & ~mask) | (point + 1);
                }
            }

            /// <summary>The one part of the facets taken, its points made after the table is let go.</summary>
            public List<ScenePart> Parts(string name, StlLoadOptions options)
            {
                bool flip = options?.FlipCoordinateSystem ?? false;
                Dispose();
                ScenePart part = _part;
                part.Name = name;
                part.Polygons.Hold(_corners, 3, _facets);
                // the points put in place, the list's count set once: no call a point
                part.Points = new List<Vector4>(_points);
                System.Runtime.InteropServices.CollectionsMarshal.SetCount(part.Points, _points);
                Span<Vector4> points = System.Runtime.InteropServices.CollectionsMarshal.AsSpan(part.Points);
                for (int point = 0; point < points.Length; point++)
                {
                    Vector3 p = Point(_bits[3 * point], _bits[3 * point + 1], _bits[3 * point + 2]);
                    if (flip) p = SceneExchange.FlipForLoad(p);
                    points[point] = new Vector4(p.X, p.Y, p.Z, 1.0);
                }
                return new List<ScenePart> { part };
            }
        }

        /// <summary>STL text of bytes held whole, read as the bytes of a stream are.</summary>
        public static List<ScenePart> Read(byte[] data, StlLoadOptions options) =>
            Read(new MemoryStream(data, false), 0, false, options, out _);

        /// <summary>
        /// The solids of the STL text from `start` of a stream that seeks to where it gives no
        /// more (`end`), no further than Blocks.Limit where they are `counted`, each a part;
        /// equal vertices within a solid become one point. The lines are read through a bounded
        /// window over the bytes (WindowLines), their numbers parsed where they stand, so that
        /// an open costs the parts it makes and a window: the input is not held whole.
        /// </summary>
        public static List<ScenePart> Read(Stream input, long start, bool counted, StlLoadOptions options, out long end)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            var lines = new WindowLines(input, start, counted);
            DocumentWindow w = lines.Window;
            // the head, which says why a binary STL whose header begins as text was not read as
            // binary (NoBinary), read through a window of its own: the lines' stays its size
            byte[] head = new DocumentWindow(input, start, -1, FormatDetection.HeadSize).Span(start, start + FormatDetection.HeadSize).ToArray();
            // a byte order mark before the first line is no part of it
            int mark = FormatDetection.MarkLength(head);
            long begin = start + mark;
            while (lines.More(begin) && IsSpace(w.Buffer[w.Index(begin)])) begin++;
            // an input that begins with "solid" and is no binary STL by its count is text, control
            // bytes and all (IsBinary)
            ReadOnlySpan<byte> first = w.Span(begin, begin + 6);
            if (!BeginsAsText(Encoding.ASCII.GetString(first)))
                throw new ImportException("STL: neither STL text (which begins with \"solid\") nor a binary STL"
                                          + (head.Length >= BinaryStart ? BinaryCount(head, Length(lines)) : ""));
            var parts = new List<ScenePart>();
            ScenePart current = null;
            PointIndex seen = null;
            var facet = new List<int>();
            // the solid's triangles as their corners, three a facet, which its mesh keeps as its
            // polygons (PolygonList.Hold), as the binary reader gives them: no array a facet
            int[] corners = Array.Empty<int>();
            int facets = 0;
            int number = 0;
            for (long at = start + mark, next; lines.More(at); at = next)
            {
                ReadOnlySpan<byte> line = lines.Line(at, out next);
                number++;
                int from = 0, to = line.Length;
                while (from < to && IsSpace(line[from])) from++;
                while (to > from && IsSpace(line[to - 1])) to--;
                if (from == to) continue;
                ReadOnlySpan<byte> text = line.Slice(from, to - from);
                ReadOnlySpan<byte> rest = text;
                ReadOnlySpan<byte> keyword = Word(ref rest);
                if (keyword.SequenceEqual("solid"u8))
                {
                    if (current != null)
                        throw new ImportException("STL line " + number + ": the solid " + Echo.Line(current.Name) + " has no end before the next"
                                                  + NoBinary(head, lines));
                    current = new ScenePart { Name = text.Length > 6 ? Encoding.UTF8.GetString(text.Slice(6)) : "" };
                    seen = new PointIndex(current.Points);
                    corners = new int[3 * 64];
                    facets = 0;
                }
                else if (keyword.SequenceEqual("outer"u8))
                {
                    facet.Clear();
                }
                else if (keyword.SequenceEqual("vertex"u8))
                {
                    if (current == null) throw new ImportException("STL line " + number + ": a vertex outside a solid");
                    // a fourth corner makes no triangle, and readers that take the facet anyway differ on what it is
                    if (facet.Count == 3) throw new ImportException("STL line " + number + ": a facet needs three vertices, and this is a fourth");
                    if (!Coordinate(ref rest, out double x) || !Coordinate(ref rest, out double y) || !Coordinate(ref rest, out double z))
                        throw new ImportException("STL line " + number + " is malformed: " + Echo.Line(Encoding.UTF8.GetString(text)));
                    var p = new Vector3(x, y, z);
                    // the facet normal, which is not read, is not checked (FiniteValues)
                    if (!FiniteValues.Finite(p)) throw FiniteValues.NotFiniteLine("STL", number, "vertex", Encoding.UTF8.GetString(text));
                    if (flip) p = SceneExchange.FlipForLoad(p);
                    facet.Add(seen.IndexOf(p));
                }
                else if (keyword.SequenceEqual("endloop"u8))
                {
                    if (current == null || facet.Count < 3)
                        throw new ImportException("STL line " + number + ": a facet needs three vertices, and it has " + facet.Count);
                    if (3 * facets + 3 > corners.Length)
                    {
                        if (3L * facets + 3 > Array.MaxLength) throw new ImportException("STL line " + number + ": the solid has more facets than a mesh holds");
                        Array.Resize(ref corners, (int)Math.Min(Array.MaxLength, 2L * corners.Length));
                    }
                    corners[3 * facets] = facet[0];
                    corners[3 * facets + 1] = facet[1];
                    corners[3 * facets + 2] = facet[2];
                    facets++;
                }
                else if (keyword.SequenceEqual("endsolid"u8) && current != null)
                {
                    current.Polygons.Hold(corners, 3, facets);
                    parts.Add(current);
                    current = null;
                    seen = null;
                    corners = Array.Empty<int>();
                }
            }
            if (current != null) throw new ImportException("STL: the solid " + Echo.Line(current.Name) + " has no end" + NoBinary(head, lines));
            end = w.End;
            return parts;
        }

        // the input's length: where the lines end, once they are read to it
        private static long Length(WindowLines lines)
        {
            DocumentWindow w = lines.Window;
            long at = Math.Max(w.Origin, lines.Start);
            while (lines.More(at)) at = w.Origin + w.Length;
            return at - lines.Start;
        }

        // a binary STL whose header begins with "solid" but whose count is wrong is read as text,
        // and fails as text: the refusal says why it was not read as binary
        private static string NoBinary(byte[] head, WindowLines lines) =>
            head.Length >= BinaryStart && !FormatDetection.IsText(head, head.Length)
                ? ", and the input is no binary STL either" + BinaryCount(head, Length(lines))
                : "";

        private static bool IsSpace(byte b) => b == (byte)' ' || (b >= (byte)'\t' && b <= (byte)'\r');

        /// <summary>
        /// The points of one solid, each kept once: the set holds positions in the part's own
        /// list rather than the points again, a few bytes a point beside the point itself.
        /// </summary>
        private sealed class PointIndex : IEqualityComparer<int>
        {
            private readonly List<Vector4> _points;
            private readonly HashSet<int> _positions;

            public PointIndex(List<Vector4> points)
            {
                _points = points;
                _positions = new HashSet<int>(this);
            }

            /// <summary>The position of an equal point already kept; else the point is appended.</summary>
            public int IndexOf(Vector3 point)
            {
                int added = _points.Count;
                _points.Add(new Vector4(point.X, point.Y, point.Z, 1.0));
                if (_positions.TryGetValue(added, out int kept))
                {
                    _points.RemoveAt(added);
                    return kept;
                }
                _positions.Add(added);
                return added;
            }

            public bool Equals(int a, int b) => _points[a].Equals(_points[b]);

            public int GetHashCode(int position) => _points[position].GetHashCode();
        }

        // the next word of the line, the line's rest after it
        private static ReadOnlySpan<byte> Word(ref ReadOnlySpan<byte> line)
        {
            int from = 0;
            while (from < line.Length && IsSpace(line[from])) from++;
            int to = from;
            while (to < line.Length && !IsSpace(line[to])) to++;
            ReadOnlySpan<byte> word = line.Slice(from, to - from);
            line = line.Slice(to);
            return word;
        }

        private static bool Coordinate(ref ReadOnlySpan<byte> line, out double value) =>
            double.TryParse(Word(ref line), NumberStyles.Float, CultureInfo.InvariantCulture, out value);
    }
}
