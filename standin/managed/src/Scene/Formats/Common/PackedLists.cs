using System;
using System.Collections.Generic;
using System.Numerics;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// A list a reader fills item by item before it knows how many there are, in blocks of a
    /// fixed size: it grows without copying what it holds past its first block, and leaves no
    /// outgrown array on the large-object heap (a List of a large file's items would leave each
    /// doubling there until a full collection). The first block starts small and doubles up to
    /// the fixed size, so that a list of a few items (a corner list of each of an OBJ's many
    /// small groups) costs what it holds, not a block.
    /// </summary>
    internal sealed class PackedList<T>
    {
        private const int Shift = 12, Block = 1 << Shift, Mask = Block - 1, First = 16;
        private readonly List<T[]> blocks = new List<T[]>();

        public int Count { get; private set; }

        public void Add(T item)
        {
            int at = Count & Mask;
            if (Count >> Shift == blocks.Count) blocks.Add(new T[Count == 0 ? First : Block]);
            else if (at == blocks[0].Length && blocks.Count == 1)
            {
                // only the first block is ever short: its copies stay below a block, off the large-object heap
                T[] grown = blocks[0];
                Array.Resize(ref grown, Math.Min(Block, 2 * grown.Length));
                blocks[0] = grown;
            }
            blocks[Count >> Shift][at] = item;
            Count = checked(Count + 1);
        }

        public T this[int index]
        {
            get => (uint)index < (uint)Count ? blocks[index >> Shift][index & Mask] : throw new ArgumentOutOfRangeException(nameof(index));
            set
            {
                if ((uint)index >= (uint)Count) throw new ArgumentOutOfRangeException(nameof(index));
                blocks[index >> Shift][index & Mask] = value;
            }
        }
    }

    /// <summary>
    /// A set of the numbers below a bound, one bit a number, that numbers its members in
    /// order: a member's Rank is how many members are below it. What a reader needs to take
    /// the items some statements name out of a file's list, in the file's order, at an eighth
    /// of a byte an item. Clear empties it at the cost of the range its members spanned.
    /// </summary>
    internal sealed class NumberSet
    {
        private readonly ulong[] bits;
        private readonly int[] before;       // the members in the words before each word, once Ranked
        private int low = int.MaxValue, high = -1;

        public NumberSet(int bound)
        {
            bits = new ulong[(bound + 63) >> 6];
            before = new int[bits.Length];
        }

        public int Count { get; private set; }

        public void Add(int number)
        {
            int word = number >> 6;
            ulong bit = 1UL << (number & 63);
            if ((bits[word] & bit) != 0) return;
            bits[word] |= bit;
            Count++;
            low = Math.Min(low, word);
            high = Math.Max(high, word);
        }

        /// <summary>
        /// Adds each of the numbers, a bit each with no count kept, then counts the members
        /// once: what a set of many numbers, most of them added more than once (the points a
        /// mesh's corners name), costs. False where one is not below `bound` (nor in the set's
        /// range), after which the set holds those before it.
        /// </summary>
        public bool AddAll(ReadOnlySpan<int> numbers, int bound)
        {
            uint limit = (uint)Math.Min(bound, bits.Length * 64L);
            // numbers in a row mostly fall in one word, whose every update waits for the one
            // before it: four words of four sets (a number in four to each), merged once the
            // numbers are in, are updated at once
            ulong[] second = new ulong[bits.Length], third = new ulong[bits.Length], fourth = new ulong[bits.Length];
            int k = 0;
            for (; k + 4 <= numbers.Length; k += 4)
            {
                uint a = (uint)numbers[k], b = (uint)numbers[k + 1], c = (uint)numbers[k + 2], d = (uint)numbers[k + 3];
                // the four in order, one at a time, where one is past the bound: the set then holds those before it
                if (a >= limit || b >= limit || c >= limit || d >= limit) break;
                bits[a >> 6] |= 1UL << (int)(a & 63);
                second[b >> 6] |= 1UL << (int)(b & 63);
                third[c >> 6] |= 1UL << (int)(c & 63);
                fourth[d >> 6] |= 1UL << (int)(d & 63);
            }
            bool within = true;
            for (; k < numbers.Length; k++)
            {
                uint number = (uint)numbers[k];
                if (number >= limit)
                {
                    within = false;
                    break;
                }
                bits[number >> 6] |= 1UL << (int)(number & 63);
            }
            int count = 0;
            for (int word = 0; word < bits.Length; word++)
            {
                ulong all = bits[word] | second[word] | third[word] | fourth[word];
                if (all == 0) continue;
                bits[word] = all;
                count += BitOperations.PopCount(all);
                if (word < low) low = word;
                if (word > high) high = word;
            }
            Count = count;
            return within;
        }

        public bool Contains(int number) => (bits[number >> 6] & (1UL << (number & 63))) != 0;

        /// <summary>Numbers the members in order; Rank holds until the next Add.</summary>
        public void Number()
        {
            for (int word = low, count = 0; word <= high; word++)
            {
                before[word] = count;
                count += BitOperations.PopCount(bits[word]);
            }
        }

        /// <summary>A member's place among the members, counted from 0 (after Number).</summary>
        public int Rank(int number)
        {
            int word = number >> 6;
            ulong below = (1UL << (number & 63)) - 1;
            return before[word] + BitOperations.PopCount(bits[word] & below);
        }

        /// <summary>The least member; the set holds one at least.</summary>
        public int Lowest() => (low << 6) + BitOperations.TrailingZeroCount(bits[low]);

        /// <summary>The greatest member; the set holds one at least.</summary>
        public int Highest() => (high << 6) + 63 - BitOperations.LeadingZeroCount(bits[high]);

        /// <summary>The members in order.</summary>
        public IEnumerable<int> Members()
        {
            for (int word = low; word <= high; word++)
            {
                for (ulong rest = bits[word]; rest != 0; rest &= rest - 1)
                    yield return (word << 6) + BitOperations.TrailingZeroCount(rest);
            }
        }

        public void Clear()
        {
            if (high >= low) Array.Clear(bits, low, high - low + 1);
            low = int.MaxValue;
            high = -1;
            Count = 0;
        }
    }
}
