using System;
using System.Runtime.InteropServices;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>A managed object whose string form, hash code and equality a test chooses.</summary>
    public sealed class ProbeItem
    {
        public const int ThrowOnToString = 1;
        public const int ThrowOnHash = 2;
        public const int ThrowOnEquals = 4;

        public static int EqualsCalls;

        public readonly int Key;
        private readonly int _hash;
        private readonly int _flags;

        public ProbeItem(int key, int hash, int flags)
        {
            Key = key;
            _hash = hash;
            _flags = flags;
        }

        public override string ToString()
        {
            if ((_flags & ThrowOnToString) != 0) throw new InvalidOperationException("ToString failed for item " + Key);
            return "ProbeItem#" + Key;
        }

        public override int GetHashCode()
        {
            if ((_flags & ThrowOnHash) != 0) throw new InvalidOperationException("GetHashCode failed for item " + Key);
            return _hash;
        }

        public override bool Equals(object other)
        {
            EqualsCalls++;
            if ((_flags & ThrowOnEquals) != 0) throw new InvalidOperationException("Equals failed for item " + Key);
            return other is ProbeItem item && item.Key == Key;
        }
    }

    /// <summary>A managed value type, handed out boxed.</summary>
    public readonly struct ProbePoint : IEquatable<ProbePoint>
    {
        public readonly int X;
        public readonly int Y;
        private readonly int _hash;

        public ProbePoint(int x, int y, int hash)
        {
            X = x;
            Y = y;
            _hash = hash;
        }

        public bool Equals(ProbePoint other) => X == other.X && Y == other.Y;
        public override bool Equals(object other) => other is ProbePoint point && Equals(point);
        public override int GetHashCode() => _hash;
        public override string ToString() => "Point(" + X + ", " + Y + ")";
    }

    /// <summary>
    /// Managed objects for the wrapper base types, and the iterator, collection, list,
    /// sequence and type callbacks driven through the registered tables the way the
    /// interop assembly drives them. Each driver writes the callback's status before
    /// returning, so a test can read it even when the call leaves a Python error.
    /// Values that the list and sequence callbacks consume are given a reference of
    /// their own first, as the interop assembly does with the objects it hands in.
    /// </summary>
    public static unsafe partial class Probe
    {
        private const int IterTable = 3;
        private const int OseqTable = 6;
        private const int TypeFunctionsTable = 8;

        private static IntPtr ObjectsSlot(int table, int slot)
        {
            IntPtr function = Native.StaticTables[table][slot];
            if (function == IntPtr.Zero)
                throw new InvalidOperationException("static callback table " + table + " has no slot " + slot);
            return function;
        }

        private static void ObjectsIncRef(IntPtr obj) => ((delegate* unmanaged<IntPtr, void>)Native.ObjApi[1])(obj);
        private static void ObjectsDecRef(IntPtr obj) => ((delegate* unmanaged<IntPtr, void>)Native.ObjApi[2])(obj);

        /// <summary>A null-terminated array of interned names (null entries where the text is null).</summary>
        private static IntPtr[] ObjectsNames(byte* module, byte* type, byte* nested)
        {
            var intern = (delegate* unmanaged<byte*, IntPtr>)Native.ObjApi[3];
            return new[]
            {
                module != null ? intern(module) : IntPtr.Zero,
                type != null ? intern(type) : IntPtr.Zero,
                nested != null ? intern(nested) : IntPtr.Zero,
                IntPtr.Zero,
            };
        }

        private static void ObjectsReleaseNames(IntPtr[] names)
        {
            foreach (IntPtr name in names) ObjectsDecRef(name);
        }

        // ------------------------------------------------------------ managed objects

        [UnmanagedCallersOnly]
        public static IntPtr NewItem(int key, int hash, int flags)
        {
            try { return Handles.New(new ProbeItem(key, hash, flags)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr NewPoint(int x, int y, int hash)
        {
            try { return Handles.New(new ProbePoint(x, y, hash)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>What a handle stands for: an item's key, 1000 * x + y for a point, -1 otherwise, -2 for null.</summary>
        [UnmanagedCallersOnly]
        public static int HandleKey(IntPtr handle)
        {
            try
            {
                switch (Handles.Get(handle))
                {
                    case null: return -2;
                    case ProbeItem item: return item.Key;
                    case ProbePoint point: return 1000 * point.X + point.Y;
                    default: return -1;
                }
            }
            catch (Exception e) { Native.Report(e); return int.MinValue; }
        }

        [UnmanagedCallersOnly] public static int ItemEqualsCalls() => ProbeItem.EqualsCalls;

        // ------------------------------------------------- collection callback drivers

        /// <summary>(object) -> int slots: list length, clear, sequence length, object length.</summary>
        [UnmanagedCallersOnly]
        public static int CallObjectSlot(int table, int slot, IntPtr obj, int* status)
        {
            try { return *status = ((delegate* unmanaged<IntPtr, int>)ObjectsSlot(table, slot))(obj); }
            catch (Exception e) { Native.Report(e); return int.MinValue; }
        }

        /// <summary>(object, index) -> int slots: remove at.</summary>
        [UnmanagedCallersOnly]
        public static int CallIndexSlot(int table, int slot, IntPtr obj, int index, int* status)
        {
            try { return *status = ((delegate* unmanaged<IntPtr, int, int>)ObjectsSlot(table, slot))(obj, index); }
            catch (Exception e) { Native.Report(e); return int.MinValue; }
        }

        /// <summary>(object, consumed value) -> int slots: add, remove, contains, index of.</summary>
        [UnmanagedCallersOnly]
        public static int CallValueSlot(int table, int slot, IntPtr obj, IntPtr value, int* status)
        {
            try
            {
                var function = (delegate* unmanaged<IntPtr, IntPtr, int>)ObjectsSlot(table, slot);
                ObjectsIncRef(value);
                return *status = function(obj, value);
            }
            catch (Exception e) { Native.Report(e); return int.MinValue; }
        }

        /// <summary>(object, index, consumed value) -> int slots: set item, insert.</summary>
        [UnmanagedCallersOnly]
        public static int CallIndexValueSlot(int table, int slot, IntPtr obj, int index, IntPtr value, int* status)
        {
            try
            {
                var function = (delegate* unmanaged<IntPtr, int, IntPtr, int>)ObjectsSlot(table, slot);
                ObjectsIncRef(value);
                return *status = function(obj, index, value);
            }
            catch (Exception e) { Native.Report(e); return int.MinValue; }
        }

        /// <summary>
        /// (object, index, out value) -> int slots: the list's and the sequence's get item.
        /// The sequence callback hands over the reference of a Python value (kinds 2 and
        /// up), which is released here once read; the list's values are borrowed.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int CallGetItem(int table, int slot, IntPtr obj, int index, int* status, int* kind, IntPtr* value)
        {
            try
            {
                var record = new VariantArg { Kind = -1 };
                int result = ((delegate* unmanaged<IntPtr, int, VariantArg*, int>)ObjectsSlot(table, slot))(obj, index, &record);
                *status = result;
                *kind = record.Kind;
                *value = record.Value;
                if (table == OseqTable && result == 0 && record.Kind >= 2) ObjectsDecRef(record.Value);
                return result;
            }
            catch (Exception e) { Native.Report(e); return int.MinValue; }
        }

        /// <summary>Iterator next: the item reference it hands over is released once read.</summary>
        [UnmanagedCallersOnly]
        public static int CallIterNext(IntPtr iterator, int* status, int* kind, IntPtr* value, IntPtr* item)
        {
            try
            {
                var record = new VariantArg { Kind = -1 };
                IntPtr next = IntPtr.Zero;
                int result = ((delegate* unmanaged<IntPtr, IntPtr*, VariantArg*, int>)ObjectsSlot(IterTable, 0))(iterator, &next, &record);
                *status = result;
                *kind = record.Kind;
                *value = record.Value;
                *item = next;
                ObjectsDecRef(next);
                return result;
            }
            catch (Exception e) { Native.Report(e); return int.MinValue; }
        }

        /// <summary>Get enumerator: the new reference to the iterator goes to the caller.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr CallGetEnumerator(int table, int slot, IntPtr obj)
        {
            try { return ((delegate* unmanaged<IntPtr, IntPtr>)ObjectsSlot(table, slot))(obj); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>
        /// UTF-16 units of a str: copies at most `capacity` units; the holder (a new
        /// reference) goes to the caller, with the address the units were read from.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int CallUnicodeUnits(int table, int slot, IntPtr str, int* status, int* count, ushort* buffer,
                                           int capacity, IntPtr* holder, IntPtr* unitsAddress)
        {
            try
            {
                IntPtr kept = IntPtr.Zero;
                int units = 0;
                ushort* data = null;
                var function = (delegate* unmanaged<IntPtr, IntPtr*, int*, ushort**, int>)ObjectsSlot(table, slot);
                int result = function(str, &kept, &units, &data);
                *status = result;
                *holder = kept;
                if (result == 1)
                {
                    *count = units;
                    *unitsAddress = (IntPtr)data;
                    for (int i = 0; i < units && i < capacity; i++) buffer[i] = data[i];
                }
                return result;
            }
            catch (Exception e) { Native.Report(e); return int.MinValue; }
        }

        /// <summary>Extra binding by registered index; `*out` (a new reference) goes to the caller.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr CallTypeExtraBind(int index, int flag, IntPtr* output)
        {
            try
            {
                *output = IntPtr.Zero;
                var function = (delegate* unmanaged<int, int, IntPtr*, IntPtr>)ObjectsSlot(TypeFunctionsTable, 0);
                return function(index, flag, output);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>Extra tie by names (a null text leaves its entry null); `*out` goes to the caller.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr CallTypeExtraTie(byte* module, byte* type, byte* nested, int flag, IntPtr* output)
        {
            try
            {
                *output = IntPtr.Zero;
                IntPtr[] names = ObjectsNames(module, type, nested);
                try
                {
                    fixed (IntPtr* array = names)
                    {
                        var function = (delegate* unmanaged<IntPtr*, int, IntPtr*, IntPtr>)ObjectsSlot(TypeFunctionsTable, 1);
                        return function(array, flag, output);
                    }
                }
                finally { ObjectsReleaseNames(names); }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>Wraps (kind, value) as the named type: kind 0 hands over `value` as a handle.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr CallFromObject(byte* module, byte* type, int kind, IntPtr value)
        {
            try
            {
                IntPtr[] names = ObjectsNames(module, type, null);
                try
                {
                    var record = new VariantArg { Kind = kind, Value = value };
                    fixed (IntPtr* array = names)
                    {
                        var function = (delegate* unmanaged<IntPtr*, VariantArg*, IntPtr>)ObjectsSlot(TypeFunctionsTable, 2);
                        return function(array, &record);
                    }
                }
                finally { ObjectsReleaseNames(names); }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The member of the named enumeration for a Python int (consumed).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr CallFromEnum(byte* module, byte* type, IntPtr value)
        {
            try
            {
                IntPtr[] names = ObjectsNames(module, type, null);
                try
                {
                    fixed (IntPtr* array = names)
                    {
                        var function = (delegate* unmanaged<IntPtr*, IntPtr, IntPtr>)ObjectsSlot(TypeFunctionsTable, 3);
                        ObjectsIncRef(value);
                        return function(array, value);
                    }
                }
                finally { ObjectsReleaseNames(names); }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
