using System;
using System.Buffers;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// The area inside closed loops of corners in a plane cut into triangles between their
    /// corners by one sweep along u (then v) over the corners: the area between two edges
    /// the sweep meets, in the order they lie across it, is filled when the loops wind round
    /// it once, and each filled stretch is a piece that is monotone along the sweep, cut as it
    /// goes with a stack of the corners still waiting on one of its sides. Holes are loops
    /// wound the other way, met by the same sweep: where a corner opens a new stretch inside a
    /// filled one (a hole's first corner, an outline's notch) it is joined to the stretch's
    /// latest corner, which it sees; where two stretches meet at a corner, they are joined to
    /// the next corner met between them. Corners at one place are one corner of the sweep,
    /// whichever loop or pass of a loop gives them, so that loops may touch at corners; an edge
    /// walked both ways (a bridge joining a hole in) bounds nothing and drops out. Loops that
    /// cross or run over one another, or wind round some area other than once, are found
    /// (two edges next to each other across the sweep that meet, a corner on an edge) and
    /// refused: no cut between their corners covers them. Every corner is a corner of the
    /// triangles, none of which is of no area, and every edge of a loop is the edge of exactly one.
    /// Time O(n log n): the edges across the sweep are kept in a randomly balanced tree.
    /// </summary>
    internal sealed class MonotoneSweep
    {
        private double[] _u, _v;
        private int[] _next;
        private int _count;
        private List<int> _triangles;
        private int _mark;
        private List<(int, int)> _joins;

        // the places (sweep corners) in sweep order: their coordinates and a loop corner at each
        private double[] _pu, _pv;
        private int[] _corner;
        private int _places;
        // how far off the line of its neighbours a corner may lie and still be taken as on it
        // when the piece is cut (a share of the corners' reach: what rounding moves a corner by
        // when its polygon is turned in space), so that no triangle is a sliver of rounding
        private double _flat;
        // whether no corner off the line of its neighbours is taken as on it (_flat 0), and
        // whether a triangle was made that does not turn left by the exact turn, which only such
        // a corner leads to: the cut is then made again exactly
        private bool _exact, _against;
        // how near a corner lies to an edge it crosses for a touch that rounding moved (TouchTolerance)
        private double _tol;
        // the edges, by their first place then their turn from it: the places at their ends,
        // +1 where the loops walk them forward along the sweep, the winding above them (on the
        // left of lo -> hi) and the stretch there when filled
        private int[] _lo, _hi, _dir, _wind, _firstRight, _leftCount, _anyLeft;
        private Region[] _stretch;
        // the tree of the edges across the sweep, in their order across it (a treap: Priority)
        private Node[] _nodes;
        private int _root = -1;
        // each step down, up or round the tree and each look-up in it: what a tree out of
        // balance multiplies, counted for the tests that pin the sweep's growth (CutSteps, which
        // also counts each triangle the turn of slivers looks at: Slivers)
        private long _steps;
        [ThreadStatic] internal static long CutSteps;

        // an edge in the tree: its ends' places, for the look-ups down the tree, and its children and parent
        private struct Node
        {
            public double U0, V0, U1, V1;
            public int Left, Right, Up;
        }

        // a thread keeps a sweep, and its arrays up to this size, for its next cut
        private const int Kept = 1 << 14;
        [ThreadStatic] private static MonotoneSweep kept;

        private void Start(double[] u, double[] v, int[] next, int count, List<int> triangles, List<(int, int)> joins, bool exact)
        {
            _exact = exact;
            _against = false;
            _u = u;
            _v = v;
            _next = next;
            _count = count;
            _triangles = triangles;
            _mark = triangles?.Count ?? 0;
            _joins = joins;
            _root = -1;
            _places = _pieces = _cells = 0;
            _steps = 0;
            _report = default;
        }

        private Report _report;

        // the loops refused at the place p: they overlap there (wound round it other than
        // once), or cross at it
        private bool Refuse(int p, bool crossing = false)
        {
            _report = new Report { U = _pu[p], V = _pv[p], Crossing = crossing };
            return false;
        }

        /// <summary>Whether two edges next to each other across the sweep are apart: else the loops are refused where they meet.</summary>
        private bool Apart(int e, int f)
        {
            if (!Meet(e, f)) return true;
            int a = _lo[e], b = _hi[e], c = _lo[f], d = _hi[f];
            double d1 = Turn(a, b, c), d2 = Turn(a, b, d);
            int at = d1 == 0 && c != a && c != b ? c : d2 == 0 && d != a && d != b ? d : Turn(c, d, a) == 0 && a != c && a != d ? a :
                     Turn(c, d, b) == 0 && b != c && b != d ? b : -1;
            if (at >= 0 || d1 == d2) return Refuse(at >= 0 ? at : a == c || a == d ? a : b, true);
            // across each other: where the edge e meets the line of f; by more than a touch
            // (TouchTolerance) unless an end of one lies that near the other
            double t = d1 / (d1 - d2);
            bool clear = !Near(e, c) && !Near(e, d) && !Near(f, a) && !Near(f, b);
            _report = new Report { U = _pu[c] + t * (_pu[d] - _pu[c]), V = _pv[c] + t * (_pv[d] - _pv[c]), Crossing = true, Clear = clear };
            return false;
        }

        /// <summary>
        /// Appends the triangles of the area inside the loops (corner c followed by next[c],
        /// for the first `count` corners), three corners each, counter-clockwise in (u, v), to
        /// `triangles` when given; `joins`, when given, gets a pair of corners for each two
        /// loops the sweep finds touching or joins through a stretch (enough to join every
        /// loop inside a filled outline to it). False, appending nothing, for loops that cross
        /// or run over one another or wind round some area other than once.
        /// </summary>
        public static bool Cut(double[] u, double[] v, int[] next, int count, List<int> triangles, List<(int, int)> joins) =>
            Cut(u, v, next, count, triangles, joins, out _);

        /// <summary>
        /// What the cut found: where loops it refused cross or overlap (U, V), and whether two
        /// of their edges cross or meet there (Crossing), across each other by more than the
        /// tolerance of a touch (Clear: no end of either lies that near the other, so that
        /// no split of touches makes them apart); whether loops it took walk some edge both
        /// ways (BothWays), which then bounds nothing.
        /// </summary>
        public struct Report
        {
            public double U, V;
            public bool Crossing, Clear, BothWays;
        }

        /// <summary>The cut, and what it found of the loops (Report).</summary>
        public static bool Cut(double[] u, double[] v, int[] next, int count, List<int> triangles, List<(int, int)> joins,
                               out Report report)
        {
            int triangleMark = triangles?.Count ?? 0, joinMark = joins?.Count ?? 0;
            // a sweep in use is not kept, so that a cut may start another
            MonotoneSweep sweep = kept ?? new MonotoneSweep();
            kept = null;
            bool done;
            try
            {
                sweep.Start(u, v, next, count, triangles, joins, false);
                done = sweep.Run();
                if (done && sweep._against)
                {
                    // a corner taken as on its neighbours' line that was not (a piece a few roundings
                    // wide) left a corner across one it does not see: cut again by the exact turn alone
                    triangles.RemoveRange(triangleMark, triangles.Count - triangleMark);
                    joins?.RemoveRange(joinMark, joins.Count - joinMark);
                    sweep.Release();
                    CutSteps += sweep._steps;
                    sweep.Start(u, v, next, count, triangles, joins, true);
                    done = sweep.Run();
                }
            }
            finally
            {
                sweep.Release();
                kept = sweep;
                CutSteps += sweep._steps;
            }
            report = sweep._report;
            if (done) return true;
            triangles?.RemoveRange(triangleMark, triangles.Count - triangleMark);
            joins?.RemoveRange(joinMark, joins.Count - joinMark);
            return false;
        }

        // the arrays of a large cut are the shared pool's, given back when it is done: made anew
        // for each large polygon, they cost the collector more than the cut, and the pool lets
        // their memory go when the process needs it; a small cut's are the sweep's own, kept for
        // the next (one in each slot). Each is filled before it is read
        private readonly List<Array> _rented = new List<Array>();
        private readonly Array[] _own = new Array[24];

        private T[] Rent<T>(int slot, int n)
        {
            if (n > Kept)
            {
                T[] lent = ArrayPool<T>.Shared.Rent(n);
                _rented.Add(lent);
                return lent;
            }
            if (_own[slot] is T[] own && own.Length >= n) return own;
            var made = new T[Math.Max(16, n)];
            _own[slot] = made;
            return made;
        }

        private void Release()
        {
            foreach (Array array in _rented)
            {
                switch (array)
                {
                    case int[] a: ArrayPool<int>.Shared.Return(a); break;
                    case long[] a: ArrayPool<long>.Shared.Return(a); break;
                    case double[] a: ArrayPool<double>.Shared.Return(a); break;
                    case bool[] a: ArrayPool<bool>.Shared.Return(a); break;
                    case Region[] a: ArrayPool<Region>.Shared.Return(a); break;
                    case Node[] a: ArrayPool<Node>.Shared.Return(a); break;
                }
            }
            _rented.Clear();
        }

        // a priority for each edge in the tree, scattered by a fixed hash: the same polygon is cut the same way every time
        private static uint Priority(int e)
        {
            uint x = (uint)e * 0x9E3779B1u;
            x ^= x >> 15;
            x *= 0x85EBCA77u;
            return x ^ (x >> 13);
        }

        private double Turn(int a, int b, int c) => Orientation.Turn(_pu[a], _pv[a], _pu[b], _pv[b], _pu[c], _pv[c]);

        // whether the place q lies on the edge e to the tolerance of a touch
        private bool Near(int e, int q) =>
            TouchTolerance.Near(new Vector2(_pu[_lo[e]], _pv[_lo[e]]), new Vector2(_pu[_hi[e]], _pv[_hi[e]]), new Vector2(_pu[q], _pv[q]), _tol);

        private bool Run()
        {
            if (!Places() || !Edges()) return false;
            for (int p = 0; p < _places; p++)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                if (!Pass(p)) return _report.Crossing ? false : Refuse(p);
            }
            return true;
        }

        // the corners in sweep order, those at one place made one
        private bool Places()
        {
            int[] order = Rent<int>(0, _count);
            for (int c = 0; c < _count; c++)
            {
                if (!double.IsFinite(_u[c]) || !double.IsFinite(_v[c]))
                {
                    _report = new Report { U = _u[c], V = _v[c] };
                    return false;
                }
                order[c] = c;
            }
            double[] u = _u, v = _v;
            // by u, then each run of one u by v
            double[] keys = Rent<double>(1, _count);
            Array.Copy(u, keys, _count);
            Array.Sort(keys, order, 0, _count);
            for (int k = 0; k < _count; k++) keys[k] = v[order[k]];
            for (int k = 0, run; k < _count; k += run)
            {
                for (run = 1; k + run < _count && u[order[k + run]] == u[order[k]]; run++)
                {
                }
                if (run > 1) Array.Sort(keys, order, k, run);
            }
            _pu = Rent<double>(2, _count);
            _pv = Rent<double>(3, _count);
            _corner = Rent<int>(4, _count);
            int[] place = Rent<int>(5, _count);
            _places = 0;
            double reach = 0;
            for (int k = 0; k < _count; k++)
            {
                int c = order[k];
                reach = Math.Max(reach, Math.Max(Math.Abs(u[c]), Math.Abs(v[c])));
                if (k == 0 || u[c] != _pu[_places - 1] || v[c] != _pv[_places - 1])
                {
                    _pu[_places] = u[c];
                    _pv[_places] = v[c];
                    _corner[_places] = c;
                    _places++;
                }
                else
                {
                    // a second loop or pass at one place: touching loops are joined there
                    _joins?.Add((_corner[_places - 1], c));
                }
                place[c] = _places - 1;
            }
            _placeOf = place;
            _flat = _exact ? 0 : Flat * reach;
            _tol = TouchTolerance.Tolerance(reach);
            return true;
        }

        private int[] _placeOf;

        // a corner this share of the reach off the line of its neighbours lies on it: a few
        // roundings of a turn in space
        private const double Flat = 1.0 / (1L << 50);

        // the edges between places, each once: walked both ways it drops out, walked twice one way the loops overlap
        private bool Edges()
        {
            long[] keys = Rent<long>(6, _count);
            int[] dirs = Rent<int>(7, _count);
            int edges = 0;
            for (int c = 0; c < _count; c++)
            {
                int a = _placeOf[c], b = _placeOf[_next[c]];
                if (a == b) continue;
                keys[edges] = a < b ? (long)a * _places + b : (long)b * _places + a;
                dirs[edges] = a < b ? 1 : -1;
                edges++;
            }
            Array.Sort(keys, dirs, 0, edges);
            int e = 0;
            _lo = Rent<int>(8, edges);
            _hi = Rent<int>(9, edges);
            _dir = Rent<int>(10, edges);
            for (int k = 0; k < edges;)
            {
                long key = keys[k];
                int sum = 0;
                for (; k < edges && keys[k] == key; k++) sum += dirs[k];
                if (sum == 0)
                {
                    _report.BothWays = true;
                    continue;
                }
                if (sum != 1 && sum != -1) return Refuse((int)(key / _places));
                _lo[e] = (int)(key / _places);
                _hi[e] = (int)(key % _places);
                _dir[e] = sum;
                e++;
            }
            int count = e;
            _firstRight = Rent<int>(11, _places + 1);
            _leftCount = Rent<int>(12, _places);
            _anyLeft = Rent<int>(13, _places);
            Array.Clear(_firstRight, 0, _places + 1);
            Array.Clear(_leftCount, 0, _places);
            for (int k = 0; k < count; k++)
            {
                _firstRight[_lo[k] + 1]++;
                _leftCount[_hi[k]]++;
            }
            for (int p = 0; p < _places; p++) _firstRight[p + 1] += _firstRight[p];
            // the edges leaving a place, upward across the sweep: by their turn from it, all
            // leaving into one half-plane (down along v is the way back)
            for (int p = 0; p < _places; p++)
            {
                int first = _firstRight[p], end = _firstRight[p + 1];
                if (end - first > 1) Order(p, first, end);
                for (int k = first + 1; k < end; k++)
                {
                    // two edges leaving one place the same way run over one another
                    if (!(Turn(p, _hi[k - 1], _hi[k]) > 0)) return Refuse(p, true);
                }
            }
            for (int k = 0; k < count; k++) _anyLeft[_hi[k]] = k;
            _wind = Rent<int>(14, count);
            _stretch = Rent<Region>(15, count);
            // a piece for each edge or corner that begins one; a cell for each piece, and two for each corner added to one
            _top = Rent<int>(16, count + _places + 1);
            _size = Rent<int>(17, count + _places + 1);
            _upper = Rent<bool>(18, count + _places + 1);
            _place = Rent<int>(19, count + 5 * _places + 4);
            _down = Rent<int>(20, count + 5 * _places + 4);
            _nodes = Rent<Node>(21, count);
            for (int k = 0; k < count; k++)
            {
                _nodes[k] = new Node
                {
                    U0 = _pu[_lo[k]], V0 = _pv[_lo[k]], U1 = _pu[_hi[k]], V1 = _pv[_hi[k]], Left = -1, Right = -1, Up = -1,
                };
            }
            return true;
        }

        // the edges first..end - 1, all leaving the place p, from the lowest up
        private void Order(int p, int first, int end)
        {
            if (end - first == 2)
            {
                if (Turn(p, _hi[first], _hi[first + 1]) < 0)
                {
                    (_hi[first], _hi[first + 1]) = (_hi[first + 1], _hi[first]);
                    (_dir[first], _dir[first + 1]) = (_dir[first + 1], _dir[first]);
                }
                return;
            }
            var ends = new (int hi, int dir)[end - first];
            for (int k = first; k < end; k++) ends[k - first] = (_hi[k], _dir[k]);
            Array.Sort(ends, (a, b) =>
            {
                // a turn that is no number (coordinates past the range of its products) orders nothing
                double turn = Turn(p, a.hi, b.hi);
                return turn > 0 ? -1 : turn < 0 ? 1 : 0;
            });
            for (int k = first; k < end; k++) (_hi[k], _dir[k]) = ends[k - first];
        }

        /// <summary>The sweep passing the place p: the stretches its edges end, go on and begin.</summary>
        private bool Pass(int p)
        {
            int lefts = _leftCount[p], first = _firstRight[p], end = _firstRight[p + 1];
            if (lefts == 0 && first == end) return true;
            int below, above;
            Region under = None, over = None;
            if (lefts > 0)
            {
                int any = _anyLeft[p], lowest = any, highest = any, seen = 1;
                for (int q = Before(lowest); q >= 0 && _hi[q] == p; q = Before(q))
                {
                    lowest = q;
                    seen++;
                }
                for (int q = After(highest); q >= 0 && _hi[q] == p; q = After(q))
                {
                    highest = q;
                    seen++;
                }
                // the edges ending here lie together across the sweep, unless some crossed
                if (seen != lefts) return Refuse(p, true);
                below = Before(lowest);
                above = After(highest);
                for (int q = lowest; q != highest; q = After(q))
                {
                    if (_stretch[q].Low >= 0) Close(_stretch[q], p);
                }
                if (below >= 0 && _stretch[below].Low >= 0)
                {
                    AddUpper(ref _stretch[below], p);
                    under = _stretch[below];
                }
                if (_stretch[highest].Low >= 0)
                {
                    AddLower(ref _stretch[highest], p);
                    over = _stretch[highest];
                }
                for (int q = lowest, stop = After(highest); q != stop;)
                {
                    int after = After(q);
                    Remove(q);
                    q = after;
                }
            }
            else
            {
                below = Below(p, out bool onEdge);
                if (onEdge) return Refuse(p, true);
                above = below >= 0 ? After(below) : Lowest();
                if (below >= 0 && _stretch[below].Low >= 0) Split(_stretch[below], p, out under, out over);
            }
            int wind = below >= 0 ? _wind[below] : 0;
            if (first == end)
            {
                if ((under.Low < 0) != (over.Low < 0)) return false;
                if (under.Low >= 0) _stretch[below] = new Region { Low = under.Low, High = over.Low, Merge = p };
                return below < 0 || above < 0 || Apart(below, above);
            }
            int at = below;
            for (int k = first; k < end; k++)
            {
                Insert(at, k);
                at = k;
                wind += _dir[k];
                if (wind != 0 && wind != 1) return false;
                _wind[k] = wind;
                _stretch[k] = k + 1 < end && wind == 1 ? new Region { Low = NewPiece(p), High = -1, Merge = -1 } : None;
            }
            if (below >= 0)
            {
                if ((_wind[below] == 1) != (under.Low >= 0)) return false;
                _stretch[below] = under;
            }
            if ((wind == 1) != (over.Low >= 0)) return false;
            _stretch[end - 1] = over;
            return (below < 0 || Apart(below, first)) && (above < 0 || Apart(end - 1, above));
        }

        // ---- the pieces: a monotone stretch's corners still waiting, on one side

        // A monotone piece being cut: its corners not yet cut off, a stack of cells (a place and
        // the cell below) from its latest corner down, all on one side (the upper when `_upper`)
        // but the lowest, and each turning away from the piece; how many there are.
        private int[] _top, _size, _place, _down;
        private bool[] _upper;
        private int _pieces, _cells;

        /// <summary>
        /// The filled area between two edges next to each other across the sweep: one piece
        /// (Low), or, after two met at the corner `Merge`, the two (Low, High) until the next
        /// corner between them; Low is -1 where the area is not filled.
        /// </summary>
        private struct Region
        {
            public int Low, High, Merge;
        }

        private static readonly Region None = new Region { Low = -1, High = -1, Merge = -1 };

        private int Cell(int place, int down)
        {
            int cell = _cells++;
            _place[cell] = place;
            _down[cell] = down;
            return cell;
        }

        private int NewPiece(int start)
        {
            int piece = _pieces++;
            _top[piece] = Cell(start, -1);
            _size[piece] = 1;
            _upper[piece] = false;
            return piece;
        }

        private void Emit(int a, int b, int c)
        {
            if (_triangles == null) return;
            if (!_exact && !(Turn(a, b, c) > 0)) _against = true;
            _triangles.Add(_corner[a]);
            _triangles.Add(_corner[b]);
            _triangles.Add(_corner[c]);
        }

        // the piece's corners waiting, each two next to each other with p, as a fan
        private void Fan(int piece, int p)
        {
            bool upper = _upper[piece];
            for (int cell = _top[piece]; _down[cell] >= 0; cell = _down[cell])
            {
                int high = _place[cell], low = _place[_down[cell]];
                if (upper) Emit(high, low, p);
                else Emit(low, high, p);
            }
        }

        /// <summary>The corner p on the piece's upper (or lower) side: cuts off what it sees.</summary>
        private void Add(int piece, int p, bool upper)
        {
            int top = _top[piece];
            if (_size[piece] == 1 || _upper[piece] != upper)
            {
                // across from the waiting side: p sees all of it
                Fan(piece, p);
                _down[top] = -1;
                _top[piece] = Cell(p, top);
                _size[piece] = 2;
                _upper[piece] = upper;
                return;
            }
            int last = top, rest = _down[top], size = _size[piece] - 1;
            while (rest >= 0)
            {
                int before = _place[rest];
                int middle = _place[last];
                double turn = Turn(before, middle, p);
                // a corner on the line of its neighbours (to rounding) waits for one across, which
                // sees it; one where the side turns back along that line (up a side of one u and
                // down again) is cut off by the exact turn: waiting, it would leave a stretch that
                // is not monotone, which a corner across cannot see all of
                double flat = _flat * (Math.Abs(_pu[middle] - _pu[before]) + Math.Abs(_pv[middle] - _pv[before]) +
                                       Math.Abs(_pu[p] - _pu[middle]) + Math.Abs(_pv[p] - _pv[middle]));
                if ((_pu[middle] - _pu[before]) * (_pu[p] - _pu[middle]) + (_pv[middle] - _pv[before]) * (_pv[p] - _pv[middle]) < 0)
                    flat = 0;
                if (!(upper ? turn < -flat : turn > flat)) break;
                if (upper) Emit(p, _place[last], before);
                else Emit(before, _place[last], p);
                last = rest;
                rest = _down[rest];
                size--;
            }
            _top[piece] = Cell(p, last);
            _size[piece] = size + 2;
        }

        // the region ends at p, where the sides of its pieces meet
        private void Close(Region region, int p)
        {
            Fan(region.Low, p);
            if (region.High >= 0) Fan(region.High, p);
        }

        // p on the region's upper side: a lower piece waiting since a meeting is joined to p, the upper ends there
        private void AddUpper(ref Region region, int p)
        {
            if (region.High >= 0)
            {
                Fan(region.High, p);
                region.High = region.Merge = -1;
            }
            Add(region.Low, p, true);
        }

        private void AddLower(ref Region region, int p)
        {
            if (region.High >= 0)
            {
                Fan(region.Low, p);
                region.Low = region.High;
                region.High = region.Merge = -1;
            }
            Add(region.Low, p, false);
        }

        /// <summary>
        /// A corner p inside a filled region, where new edges begin: joined to the region's
        /// latest corner (the meeting corner of two pieces waiting), which it sees, the region
        /// parts into the one below p and the one above.
        /// </summary>
        private void Split(Region region, int p, out Region under, out Region over)
        {
            int low = region.Low, high = region.High, latest;
            if (high >= 0)
            {
                latest = region.Merge;
            }
            else
            {
                latest = _place[_top[low]];
                // the side the latest corner is on keeps the waiting corners; the other begins at it
                if (_upper[low] && _size[low] > 1)
                {
                    high = NewPiece(latest);
                }
                else
                {
                    high = low;
                    low = NewPiece(latest);
                }
            }
            _joins?.Add((_corner[p], _corner[latest]));
            Add(low, p, true);
            Add(high, p, false);
            under = new Region { Low = low, High = -1, Merge = -1 };
            over = new Region { Low = high, High = -1, Merge = -1 };
        }

        // ---- the edges across the sweep

        private static bool Within(double a, double b, double x) => Math.Min(a, b) <= x && x <= Math.Max(a, b);

        // whether the place q lies on the edge e (not at its ends), given that it lies on e's line
        private bool OnSegment(int e, int q) =>
            q != _lo[e] && q != _hi[e] && Within(_pu[_lo[e]], _pu[_hi[e]], _pu[q]) && Within(_pv[_lo[e]], _pv[_hi[e]], _pv[q]);

        /// <summary>Whether two edges met next to each other across the sweep share a point other than a common end.</summary>
        private bool Meet(int e, int f)
        {
            int a = _lo[e], b = _hi[e], c = _lo[f], d = _hi[f];
            if (a == c || a == d || b == c || b == d)
            {
                int shared = a == c || a == d ? a : b, x = shared == a ? b : a, y = shared == c ? d : c;
                if (Turn(shared, x, y) != 0) return false;
                // along one line from a common end: they run over one another unless they leave it opposite ways
                return (_pu[x] - _pu[shared]) * (_pu[y] - _pu[shared]) + (_pv[x] - _pv[shared]) * (_pv[y] - _pv[shared]) > 0;
            }
            double d1 = Turn(a, b, c), d2 = Turn(a, b, d), d3 = Turn(c, d, a), d4 = Turn(c, d, b);
            if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
            return (d1 == 0 && OnSegment(e, c)) || (d2 == 0 && OnSegment(e, d)) ||
                   (d3 == 0 && OnSegment(f, a)) || (d4 == 0 && OnSegment(f, b));
        }

        /// <summary>The edge across the sweep just below the place p (-1 for none); onEdge when p lies on one.</summary>
        private int Below(int p, out bool onEdge)
        {
            onEdge = false;
            int below = -1;
            double u = _pu[p], v = _pv[p];
            for (int e = _root; e >= 0; _steps++)
            {
                ref Node node = ref _nodes[e];
                double turn = Orientation.Turn(node.U0, node.V0, node.U1, node.V1, u, v);
                if (turn > 0)
                {
                    below = e;
                    e = _nodes[e].Right;
                }
                else if (turn < 0)
                {
                    e = _nodes[e].Left;
                }
                else
                {
                    onEdge = true;
                    return -1;
                }
            }
            return below;
        }

        private int Lowest()
        {
            int e = _root;
            if (e < 0) return -1;
            for (; _nodes[e].Left >= 0; _steps++) e = _nodes[e].Left;
            return e;
        }

        private int Before(int e)
        {
            _steps++;
            if (_nodes[e].Left >= 0)
            {
                e = _nodes[e].Left;
                for (; _nodes[e].Right >= 0; _steps++) e = _nodes[e].Right;
                return e;
            }
            for (; _nodes[e].Up >= 0 && _nodes[_nodes[e].Up].Left == e; _steps++) e = _nodes[e].Up;
            return _nodes[e].Up;
        }

        private int After(int e)
        {
            _steps++;
            if (_nodes[e].Right >= 0)
            {
                e = _nodes[e].Right;
                for (; _nodes[e].Left >= 0; _steps++) e = _nodes[e].Left;
                return e;
            }
            for (; _nodes[e].Up >= 0 && _nodes[_nodes[e].Up].Right == e; _steps++) e = _nodes[e].Up;
            return _nodes[e].Up;
        }

        // the edge e put just above the edge `at` (at the bottom for -1)
        private void Insert(int at, int e)
        {
            _nodes[e].Left = _nodes[e].Right = -1;
            if (_root < 0)
            {
                _root = e;
                _nodes[e].Up = -1;
                return;
            }
            int parent;
            bool right;
            if (at < 0)
            {
                parent = _root;
                for (; _nodes[parent].Left >= 0; _steps++) parent = _nodes[parent].Left;
                right = false;
            }
            else if (_nodes[at].Right < 0)
            {
                parent = at;
                right = true;
            }
            else
            {
                parent = _nodes[at].Right;
                for (; _nodes[parent].Left >= 0; _steps++) parent = _nodes[parent].Left;
                right = false;
            }
            if (right) _nodes[parent].Right = e;
            else _nodes[parent].Left = e;
            _nodes[e].Up = parent;
            while (_nodes[e].Up >= 0 && Priority(_nodes[e].Up) < Priority(e)) Rotate(e);
        }

        private void Remove(int e)
        {
            while (_nodes[e].Left >= 0 || _nodes[e].Right >= 0)
            {
                int child = _nodes[e].Left < 0 ? _nodes[e].Right : _nodes[e].Right < 0 ? _nodes[e].Left :
                    Priority(_nodes[e].Left) > Priority(_nodes[e].Right) ? _nodes[e].Left : _nodes[e].Right;
                Rotate(child);
            }
            int parent = _nodes[e].Up;
            if (parent < 0) _root = -1;
            else if (_nodes[parent].Left == e) _nodes[parent].Left = -1;
            else _nodes[parent].Right = -1;
            _nodes[e].Up = -1;
        }

        // the node x turned up over its parent
        private void Rotate(int x)
        {
            _steps++;
            int p = _nodes[x].Up, g = _nodes[p].Up;
            if (_nodes[p].Left == x)
            {
                _nodes[p].Left = _nodes[x].Right;
                if (_nodes[x].Right >= 0) _nodes[_nodes[x].Right].Up = p;
                _nodes[x].Right = p;
            }
            else
            {
                _nodes[p].Right = _nodes[x].Left;
                if (_nodes[x].Left >= 0) _nodes[_nodes[x].Left].Up = p;
                _nodes[x].Left = p;
            }
            _nodes[p].Up = x;
            _nodes[x].Up = g;
            if (g < 0) _root = x;
            else if (_nodes[g].Left == p) _nodes[g].Left = x;
            else _nodes[g].Right = x;
        }
    }
}
