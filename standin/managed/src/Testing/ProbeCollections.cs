using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>A CollectionBase that refuses the string "refused", as a validating collection may.</summary>
    public sealed class ProbeCollection : CollectionBase
    {
        protected override void OnValidate(object value)
        {
            if (value is string text && text == "refused")
                throw new ArgumentException("ProbeCollection refuses 'refused'");
        }
    }

    public sealed class ProbeReadOnlyCollection : ReadOnlyCollectionBase
    {
        public ProbeReadOnlyCollection(IEnumerable<object> items)
        {
            foreach (object item in items) InnerList.Add(item);
        }
    }

    /// <summary>An ICollection whose enumeration gives `skew` items more (or fewer) than its Count.</summary>
    public sealed class MiscountedCollection : ICollection
    {
        private readonly object[] _items;
        private readonly int _skew;

        public MiscountedCollection(object[] items, int skew)
        {
            _items = items;
            _skew = skew;
        }

        public int Count => _items.Length;
        public bool IsSynchronized => false;
        public object SyncRoot => this;
        public void CopyTo(Array array, int index) => _items.CopyTo(array, index);

        public IEnumerator GetEnumerator()
        {
            int yielded = Math.Max(0, _items.Length + _skew);
            for (int i = 0; i < yielded; i++) yield return i < _items.Length ? _items[i] : "extra";
        }
    }

    /// <summary>An IList that knows its count and fails at everything else.</summary>
    public sealed class ThrowingList : IList
    {
        private readonly int _count;

        public ThrowingList(int count) => _count = count;

        private static Exception Failure(string member) => new InvalidOperationException("ThrowingList." + member + " failed");

        public int Count => _count;
        public bool IsFixedSize => false;
        public bool IsReadOnly => false;
        public bool IsSynchronized => false;
        public object SyncRoot => this;

        public object this[int index]
        {
            get => throw Failure("get");
            set => throw Failure("set");
        }

        public int Add(object value) => throw Failure("Add");
        public void Clear() => throw Failure("Clear");
        public bool Contains(object value) => throw Failure("Contains");
        public int IndexOf(object value) => throw Failure("IndexOf");
        public void Insert(int index, object value) => throw Failure("Insert");
        public void Remove(object value) => throw Failure("Remove");
        public void RemoveAt(int index) => throw Failure("RemoveAt");
        public void CopyTo(Array array, int index) => throw Failure("CopyTo");
        public IEnumerator GetEnumerator() => throw Failure("GetEnumerator");
    }

    /// <summary>
    /// Managed collections for the collection, list and array wrappers, the switches of
    /// the collection shims, and a text form of a collection's contents that does not go
    /// through the wrappers being tested.
    /// </summary>
    public static unsafe partial class Probe
    {
        private const int ListLengthTable = 4;
        private const int ListItemTable = 5;

        public const int KindArrayList = 0;
        public const int KindObjectList = 1;
        public const int KindObjectArray = 2;
        public const int KindIntArray = 3;
        public const int KindCollectionBase = 4;
        public const int KindReadOnlyCollectionBase = 5;
        public const int KindShortCollection = 6;
        public const int KindLongCollection = 7;
        public const int KindThrowingList = 8;
        public const int KindQueue = 9;

        /// <summary>The items of a Python list, read through the list callbacks.</summary>
        private static object[] CollectionsItemsOf(IntPtr list)
        {
            int length = ((delegate* unmanaged<IntPtr, int>)Native.StaticTables[ListLengthTable][0])(list);
            if (length < 0) throw new PythonErrorPending();
            var items = new object[length];
            var getItem = (delegate* unmanaged<IntPtr, int, VariantArg*, int>)Native.StaticTables[ListItemTable][0];
            for (int i = 0; i < length; i++)
            {
                var record = new VariantArg();
                if (getItem(list, i, &record) != 0) throw new PythonErrorPending();
                items[i] = SiApiCollectionSupport.FromVariant(&record);
            }
            return items;
        }

        /// <summary>A fresh handle to a new managed collection of the given kind holding the list's items.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewCollection(int kind, IntPtr list)
        {
            try
            {
                object[] items = CollectionsItemsOf(list);
                object collection;
                switch (kind)
                {
                    case KindArrayList: collection = new ArrayList(items); break;
                    case KindObjectList: collection = new List<object>(items); break;
                    case KindObjectArray: collection = items; break;
                    case KindIntArray: collection = items.Select(x => Convert.ToInt32(x, CultureInfo.InvariantCulture)).ToArray(); break;
                    case KindCollectionBase:
                    {
                        var bag = new ProbeCollection();
                        foreach (object item in items) ((IList)bag).Add(item);
                        collection = bag;
                        break;
                    }
                    case KindReadOnlyCollectionBase: collection = new ProbeReadOnlyCollection(items); break;
                    case KindShortCollection: collection = new MiscountedCollection(items, -1); break;
                    case KindLongCollection: collection = new MiscountedCollection(items, 1); break;
                    case KindThrowingList: collection = new ThrowingList(items.Length); break;
                    case KindQueue: collection = new Queue(items); break;
                    default: throw new ArgumentOutOfRangeException(nameof(kind), "no collection kind " + kind);
                }
                return Handles.New(collection);
            }
            catch (Exception e) { return SiApiCollectionSupport.FailPtr(e); }
        }

        private static string CollectionsRepr(object item)
        {
            switch (item)
            {
                case null: return "None";
                case bool flag: return flag ? "True" : "False";
                case string text: return "'" + text + "'";
                case double real: return CollectionsFloatRepr(real);
                case IFormattable number: return number.ToString(null, CultureInfo.InvariantCulture);
                default: return item.ToString();
            }
        }

        /// <summary>Python's repr of a float: the shortest round-trip digits, positioned as Python does.</summary>
        private static string CollectionsFloatRepr(double real)
        {
            if (double.IsNaN(real)) return "nan";
            if (double.IsInfinity(real)) return real > 0 ? "inf" : "-inf";
            string sign = real < 0 || (real == 0 && double.IsNegative(real)) ? "-" : "";
            string shortest = Math.Abs(real).ToString("R", CultureInfo.InvariantCulture);
            int e = shortest.IndexOf('E');
            int exponent = e < 0 ? 0 : int.Parse(shortest.Substring(e + 1), CultureInfo.InvariantCulture);
            string mantissa = e < 0 ? shortest : shortest.Substring(0, e);
            int dot = mantissa.IndexOf('.');
            string digits = mantissa.Replace(".", "");
            // the digits stand for 0.digits * 10^point
            int point = (dot < 0 ? mantissa.Length : dot) + exponent;
            int leading = 0;
            while (leading < digits.Length - 1 && digits[leading] == '0') leading++;
            digits = digits.Substring(leading).TrimEnd('0');
            point -= leading;
            if (digits.Length == 0) return sign + "0.0";
            string text;
            if (point > -4 && point <= 16)
            {
                if (point <= 0) text = "0." + new string('0', -point) + digits;
                else if (point >= digits.Length) text = digits + new string('0', point - digits.Length) + ".0";
                else text = digits.Substring(0, point) + "." + digits.Substring(point);
            }
            else
            {
                int power = point - 1;
                text = digits.Substring(0, 1) + (digits.Length > 1 ? "." + digits.Substring(1) : "") + "e" +
                       (power < 0 ? "-" : "+") + Math.Abs(power).ToString("00", CultureInfo.InvariantCulture);
            }
            return sign + text;
        }

        /// <summary>The contents of a collection as the repr of the equal Python list (a new str).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr DescribeCollection(IntPtr handle)
        {
            try
            {
                var items = (IEnumerable)Handles.Get(handle);
                var text = new StringBuilder("[");
                foreach (object item in items)
                {
                    if (text.Length > 1) text.Append(", ");
                    text.Append(CollectionsRepr(item));
                }
                return Native.PyString(text.Append(']').ToString());
            }
            catch (Exception e) { return SiApiCollectionSupport.FailPtr(e); }
        }

        /// <summary>The capacity of an ArrayList.</summary>
        [UnmanagedCallersOnly]
        public static int ArrayListCapacity(IntPtr handle)
        {
            try { return ((ArrayList)Handles.Get(handle)).Capacity; }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>Non-zero: the collection shims decline every bulk source.</summary>
        [UnmanagedCallersOnly]
        public static void CollectionShimsDecline(byte on) => SiApiCollectionSupport.DeclineBulk = on != 0;

        /// <summary>Non-zero: the generic List and array shims hand back no object for a string, byte-array or object element.</summary>
        [UnmanagedCallersOnly]
        public static void CollectionShimsNoObject(byte on) => SiApiCollectionSupport.NoObjectElements = on != 0;

        /// <summary>The shim member of that name throws from now on; an empty name ends it.</summary>
        [UnmanagedCallersOnly]
        public static void CollectionShimsFail(ushort* member, int length) =>
            SiApiCollectionSupport.FailMember = length > 0 ? new string((char*)member, 0, length) : null;

        /// <summary>Starts (non-zero) or stops recording the shim calls; both clear the record.</summary>
        [UnmanagedCallersOnly]
        public static void CollectionCallsRecord(byte on)
        {
            SiApiCollectionSupport.Calls.Clear();
            SiApiCollectionSupport.Recording = on != 0;
        }

        /// <summary>The recorded calls, "Shim.Member(arguments)" separated by ";" (a new str).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr CollectionCalls()
        {
            try { return Native.PyString(string.Join(";", SiApiCollectionSupport.Calls)); }
            catch (Exception e) { return SiApiCollectionSupport.FailPtr(e); }
        }
    }
}
