using System;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The set of live handles, by their bits: open addressing over a table of a power of two
    /// slots, at most half full, probed in turn from a value's home slot; a removal moves the
    /// values after it back, so that a probe stops at the first empty slot. Zero, which no handle
    /// is, marks an empty slot. It is the assembly's own code, compiled ahead of time: the
    /// framework's set of longs has its removal compiled at run time, at a process's first
    /// release of a handle.
    /// </summary>
    public sealed class HandleSet
    {
        private const int SmallestSize = 16;
        private long[] slots = new long[SmallestSize];
        private int shift = 64 - 4;
        private int count;

        public int Count => count;

        /// <summary>Adds a value that is not zero; false where it is there already.</summary>
        public bool Add(long value)
        {
            if (value == 0) throw new ArgumentOutOfRangeException(nameof(value), "zero is no handle");
            if (count >= slots.Length / 2) Grow();
            int mask = slots.Length - 1;
            for (int i = Home(value);; i = (i + 1) & mask)
            {
                long held = slots[i];
                if (held == value) return false;
                if (held == 0)
                {
                    slots[i] = value;
                    count++;
                    return true;
                }
            }
        }

        public bool Contains(long value) => value != 0 && Find(value) >= 0;

        /// <summary>Removes the value; false where it was not there.</summary>
        public bool Remove(long value)
        {
            if (value == 0) return false;
            int hole = Find(value);
            if (hole < 0) return false;
            int mask = slots.Length - 1;
            // each value after the hole in its run moves into it unless its home lies after the
            // hole, up to the value itself (cyclically): a probe from that home would not pass the hole
            for (int j = (hole + 1) & mask; slots[j] != 0; j = (j + 1) & mask)
            {
                int home = Home(slots[j]);
                bool homeBetween = hole <= j ? hole < home && home <= j : hole < home || home <= j;
                if (homeBetween) continue;
                slots[hole] = slots[j];
                hole = j;
            }
            slots[hole] = 0;
            count--;
            return true;
        }

        private int Find(long value)
        {
            int mask = slots.Length - 1;
            for (int i = Home(value);; i = (i + 1) & mask)
            {
                long held = slots[i];
                if (held == value) return i;
                if (held == 0) return -1;
            }
        }

        // the top bits of the value times 2^64 over the golden ratio: handles, aligned
        // addresses, differ in their middle bits, which the product spreads over the top
        private int Home(long value) => (int)(((ulong)value * 0x9E3779B97F4A7C15UL) >> shift);

        private void Grow()
        {
            long[] old = slots;
            slots = new long[old.Length * 2];
            shift--;
            int mask = slots.Length - 1;
            foreach (long value in old)
            {
                if (value == 0) continue;
                int i = Home(value);
                while (slots[i] != 0) i = (i + 1) & mask;
                slots[i] = value;
            }
        }
    }
}
