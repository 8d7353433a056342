using System;
using System.IO;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// Value marshalling for the shims: Python argument records to managed values and
    /// managed results to new Python references, through the callbacks the extension
    /// module registered at start-up. Every public helper either succeeds or throws;
    /// none returns with a Python error left pending (except the raw readers and
    /// writers below, which say so), so a shim's single catch can report any failure.
    /// All of it runs on the thread of a Python call, which holds the interpreter lock.
    /// </summary>
    public static unsafe partial class Marshalling
    {
        /// <summary>View of a contiguous Python buffer, filled by the buffer read callback.</summary>
        [StructLayout(LayoutKind.Sequential)]
        public struct PyBytesArg
        {
            public int Acquired;
            public IntPtr View;
            public IntPtr Data;
            public long Length;
        }

        /// <summary>A System.Version on its way to Python: count (-1 for null), then the parts.</summary>
        [StructLayout(LayoutKind.Sequential)]
        public struct PySysVersionArg
        {
            public int Count;
            public fixed int Parts[4];
        }

        private const int ReadTable = 0, WriteTable = 1, BufferTable = 2, UcolTable = 4, OlistTable = 5,
            OseqTable = 6, TypeFunctionsTable = 8;

        private const int ReadStringSlot = 0, ReadBoolSlot = 1, ReadIntegerSlot = 2, ReadDoubleSlot = 3,
            ReadDecimalSlot = 4, ReadDecimalTupleSlot = 5, ReadDateTimeSlot = 6, ReadDateSlot = 7, ReadTimeSlot = 8,
            ReadTimeSpanSlot = 9, ReadGuidSlot = 10;

        private const int WriteSysObjSlot = 0, WriteBoolSlot = 1, WriteInt32Slot = 2, WriteUInt32Slot = 3,
            WriteInt64Slot = 4, WriteUInt64Slot = 5, WriteDoubleSlot = 6, WriteDecimalSlot = 7, WriteDateTimeSlot = 8,
            WriteDateTimeOffsetSlot = 9, WriteTimeSpanSlot = 10, WriteGuidSlot = 12, WriteCharSlot = 13,
            WriteVersionSlot = 14;

        private const int BufferSizeSlot = 0, BufferCreateSlot = 1, BufferReadSlot = 2, BufferReleaseSlot = 3,
            BufferReadItemsSlot = 4;
        private const int UcolSequenceLengthSlot = 3;
        private const int OlistAddSlot = 2;
        private const int OseqGetItemSlot = 0;
        private const int FromEnumAndTypeSlot = 3;

        private const int ObjApiNone = 0, ObjApiIncRef = 1, ObjApiDecRef = 2, ObjApiIntern = 3, ObjApiIsInterruption = 4;

        private const long TicksMask = (1L << 62) - 1;

        /// <summary>
        /// Lists and tuples nest at most this deep: the conversion recurses, and a
        /// pathological nesting must end in an exception, not in a stack overflow
        /// that takes the interpreter down with it.
        /// </summary>
        public const int MaxNesting = 1000;

        // ------------------------------------------------------------------ plumbing

        internal static IntPtr Slot(int table, int slot)
        {
            if (Native.StaticTables == null) throw new InvalidOperationException("the static callback tables are not registered");
            IntPtr function = Native.StaticTables[table][slot];
            if (function == IntPtr.Zero)
                throw new InvalidOperationException("static callback table " + table + " has no slot " + slot);
            return function;
        }

        private static IntPtr ObjApi(int slot)
        {
            if (Native.ObjApi == null) throw new InvalidOperationException("the object-API table is not registered");
            return Native.ObjApi[slot];
        }

        /// <summary>Takes a Python reference of the managed side's own (null is ignored).</summary>
        public static void IncRef(IntPtr obj)
        {
            if (obj != IntPtr.Zero) ((delegate* unmanaged<IntPtr, void>)ObjApi(ObjApiIncRef))(obj);
        }

        /// <summary>Releases a Python reference the managed side owns (null is ignored).</summary>
        public static void DecRef(IntPtr obj)
        {
            if (obj != IntPtr.Zero) ((delegate* unmanaged<IntPtr, void>)ObjApi(ObjApiDecRef))(obj);
        }

        private static IntPtr NewNone() => ((delegate* unmanaged<IntPtr>)ObjApi(ObjApiNone))();

        // ------------------------------------------------------------------ strings

        /// <summary>The managed string of a str view; null for the null-string length -1.</summary>
        public static string Str(PyStringArg* s)
        {
            if (s == null) throw new ArgumentNullException(nameof(s));
            return ViewText(*s);
        }

        private static string ViewText(PyStringArg view)
        {
            if (view.Length < 0) return null;
            if (view.Length == 0) return string.Empty;
            if (view.Chars == IntPtr.Zero) throw new ArgumentException("a str view of " + view.Length + " characters without characters");
            switch (view.UnitSize)
            {
                case 1:
                {
                    // Latin-1: every unit is the code point of the same number
                    byte* units = (byte*)view.Chars;
                    var chars = new char[view.Length];
                    for (int i = 0; i < chars.Length; i++) chars[i] = (char)units[i];
                    return new string(chars);
                }
                case 2:
                    return new string((char*)view.Chars, 0, view.Length);
                case 4:
                {
                    uint* points = (uint*)view.Chars;
                    var text = new StringBuilder(view.Length);
                    for (int i = 0; i < view.Length; i++)
                    {
                        uint point = points[i];
                        if (point > 0x10FFFF)
                            throw new ArgumentException("a str view holds the code point 0x" + point.ToString("x") + ", beyond Unicode");
                        if (point >= 0x10000)
                        {
                            point -= 0x10000;
                            text.Append((char)(0xD800 + (point >> 10)));
                            text.Append((char)(0xDC00 + (point & 0x3FF)));
                        }
                        else
                        {
                            // lone surrogates stay as they are, as in the two-byte form
                            text.Append((char)point);
                        }
                    }
                    return text.ToString();
                }
                default:
                    throw new ArgumentException("a str view of unknown unit size " + view.UnitSize);
            }
        }

        /// <summary>A new Python str; IntPtr.Zero, with no error, for a null string (the native side makes it None).</summary>
        public static IntPtr PyStr(string s)
        {
            if (s == null) return IntPtr.Zero;
            IntPtr result = StrRaw(s);
            if (result == IntPtr.Zero) throw TakePythonError("cannot build a Python str");
            return result;
        }

        /// <summary>The string builder as it answers: null with the Python error pending on failure.</summary>
        internal static IntPtr StrRaw(string s)
        {
            if (Native.StrBuilder == null) throw new InvalidOperationException("the string builder is not registered");
            fixed (char* units = s)
            {
                return Native.StrBuilder((ushort*)units, s.Length);
            }
        }

        // ------------------------------------------------------------------ handles

        /// <summary>A fresh handle for the native side; IntPtr.Zero for null.</summary>
        public static IntPtr ToHandle(object o) => Handles.New(o);

        /// <summary>The object behind a handle, as T; null (default) for IntPtr.Zero.</summary>
        public static T FromHandle<T>(IntPtr h)
        {
            if (h == IntPtr.Zero)
            {
                if (default(T) == null) return default;
                throw new InvalidCastException("a null handle cannot stand for a " + typeof(T).FullName);
            }
            object target = Handles.Get(h);
            if (target is T value) return value;
            throw new InvalidCastException("the handle 0x" + h.ToString("x") + " refers to a " +
                                           (target?.GetType().FullName ?? "null") + ", not to a " + typeof(T).FullName);
        }

        // ------------------------------------------------- byte arrays, streams, implementations

        /// <summary>A copy of the bytes of a buffer view the native side holds for the call; null for None.</summary>
        public static byte[] Bytes(PyBytesArg* view)
        {
            if (view == null || view->Data == IntPtr.Zero) return null;
            var source = new ReadOnlySpan<byte>((void*)view->Data, checked((int)view->Length));
            // every byte is written by the copy: the array needs no zeroing first
            byte[] copy = GC.AllocateUninitializedArray<byte>(source.Length);
            source.CopyTo(copy);
            return copy;
        }

        /// <summary>A new Python bytes; IntPtr.Zero, with no error, for null (the native side makes it None).</summary>
        public static IntPtr PyBytes(byte[] bytes)
        {
            if (bytes == null) return IntPtr.Zero;
            IntPtr result = WriteBytes(bytes);
            if (result == IntPtr.Zero) throw TakePythonError("cannot build a Python bytes");
            return result;
        }

        /// <summary>
        /// A new immutable Python bytes object; IntPtr.Zero, with no error, for null. The
        /// bytes builder makes bytearrays, so this one is made by the interpreter's own
        /// PyBytes_FromStringAndSize, found once in the process (it runs inside a Python
        /// call, with the interpreter lock held).
        /// </summary>
        public static IntPtr PyBytesObject(byte[] bytes)
        {
            if (bytes == null) return IntPtr.Zero;
            var make = (delegate* unmanaged<byte*, nint, IntPtr>)BytesObjectMaker.Value;
            IntPtr result;
            fixed (byte* p = bytes)
            {
                result = make(p, bytes.Length);
            }
            if (result == IntPtr.Zero) throw TakePythonError("cannot build a Python bytes");
            return result;
        }

        private static readonly Lazy<IntPtr> BytesObjectMaker = new Lazy<IntPtr>(() =>
        {
            if (!NativeLibrary.TryGetExport(NativeLibrary.GetMainProgramHandle(), "PyBytes_FromStringAndSize", out IntPtr found))
                throw new InvalidOperationException("the interpreter's PyBytes_FromStringAndSize is not in the process");
            return found;
        });

        /// <summary>
        /// A stream argument: a managed stream by handle, or a Python file object (kind 2),
        /// borrowed for the call, read and written through the I/O bridge. The proxy of a
        /// Python file leaves the file open and belongs to the call: the shim ends it with
        /// EndStream before it returns, so a managed object that reads the file after the
        /// call takes a proxy of its own (PyStreamProxy.Share).
        /// </summary>
        public static Stream StreamOf(VariantArg* value)
        {
            if (value == null) throw new ArgumentNullException(nameof(value));
            if (value->Kind == 0) return FromHandle<Stream>(value->Value);
            if (value->Kind == 2) return new PyStreamProxy(value->Value, leaveOpen: true);
            throw new ArgumentException("a stream travels as kind 0 or 2, not " + value->Kind);
        }

        /// <summary>
        /// The end of a call's use of a stream argument: the proxy StreamOf made gives its
        /// reference to the Python file back, leaving the file open (the caller owns it); a
        /// managed stream stays as it is.
        /// </summary>
        public static void EndStream(Stream stream)
        {
            if (stream is PyStreamProxy proxy) proxy.Dispose();
        }

        /// <summary>A DateTime from ticks with the kind in bits 62-63 (the native side's form).</summary>
        public static DateTime DateTimeOfTicks(long ticks) =>
            new DateTime(ticks & TicksMask, (DateTimeKind)((ulong)ticks >> 62));

        /// <summary>An optional DateTime result: the Python datetime built here, or no value.</summary>
        public static OptionalObject OptionalDateTime(DateTime? value)
        {
            if (!value.HasValue) return default;
            IntPtr made = WriteDateTime(value.Value);
            if (made == IntPtr.Zero) throw TakePythonError("cannot build a Python datetime");
            return new OptionalObject { HasValue = 1, Value = made };
        }

        /// <summary>A collection result (list or collection interface): a fresh handle (kind 0).</summary>
        public static VariantArg CollectionResult(object collection) =>
            new VariantArg { Kind = 0, Value = ToHandle(collection) };

        /// <summary>A stream result: a fresh handle of the managed stream (kind 0).</summary>
        public static VariantArg StreamResult(Stream stream) => new VariantArg { Kind = 0, Value = ToHandle(stream) };

        /// <summary>
        /// An argument of an interface that Python classes may implement: a bound or managed
        /// implementation by handle (kind 0), or a Python implementation (kind 2), borrowed
        /// for the call and reached through the proxy its model registered.
        /// </summary>
        public static T Implementation<T>(VariantArg* value) where T : class
        {
            if (value == null) throw new ArgumentNullException(nameof(value));
            if (value->Kind == 0) return FromHandle<T>(value->Value);
            if (value->Kind == 2)
            {
                if (Proxies<T>.Make == null) throw new NotSupportedException("no proxy for Python implementations of " + typeof(T).FullName);
                return Proxies<T>.Make(value->Value);
            }
            throw new ArgumentException("an implementation travels as kind 0 or 2, not " + value->Kind);
        }

        // ---------------------------------------------- raw reads (error left pending)

        /// <summary>The str read: false with the Python error pending.</summary>
        internal static bool ReadString(IntPtr obj, out string value)
        {
            PyStringArg view;
            value = null;
            if (((delegate* unmanaged<IntPtr, PyStringArg*, int>)Slot(ReadTable, ReadStringSlot))(obj, &view) == 0)
                return false;
            value = ViewText(view);
            return true;
        }

        /// <summary>The truth test. It cannot say that it failed: the caller checks for a pending error.</summary>
        internal static byte ReadBoolAnswer(IntPtr obj) =>
            ((delegate* unmanaged<IntPtr, byte>)Slot(ReadTable, ReadBoolSlot))(obj);

        /// <summary>The flexible integer read: 1 int32, 2 int64, 3 uint64 (in the bits of `value`), 0 error pending.</summary>
        internal static int ReadInteger(IntPtr obj, out long value)
        {
            long read = 0;
            int code = ((delegate* unmanaged<IntPtr, long*, int>)Slot(ReadTable, ReadIntegerSlot))(obj, &read);
            value = read;
            return code;
        }

        internal static bool ReadDouble(IntPtr obj, out double value)
        {
            double read = 0;
            bool ok = ((delegate* unmanaged<IntPtr, double*, int>)Slot(ReadTable, ReadDoubleSlot))(obj, &read) != 0;
            value = read;
            return ok;
        }

        /// <summary>A Decimal (or a DecimalTuple when `fromTuple`): false with the Python error pending.</summary>
        internal static bool ReadDecimal(IntPtr obj, bool fromTuple, out decimal value)
        {
            uint* words = stackalloc uint[4];
            value = 0;
            int slot = fromTuple ? ReadDecimalTupleSlot : ReadDecimalSlot;
            if (((delegate* unmanaged<IntPtr, uint*, int>)Slot(ReadTable, slot))(obj, words) == 0) return false;
            // the decimal constructor refuses flags that are not a valid decimal
            value = new decimal(new[] { (int)words[0], (int)words[1], (int)words[2], (int)words[3] });
            return true;
        }

        /// <summary>A datetime: 1 naive (`dateTime`), 2 aware (`offsetValue`), 0 error pending.</summary>
        internal static int ReadDateTime(IntPtr obj, out DateTime dateTime, out DateTimeOffset offsetValue)
        {
            long* values = stackalloc long[2];
            dateTime = default;
            offsetValue = default;
            int result = ((delegate* unmanaged<IntPtr, long*, int>)Slot(ReadTable, ReadDateTimeSlot))(obj, values);
            if (result == 1)
                dateTime = new DateTime(values[0] & TicksMask, (DateTimeKind)((ulong)values[0] >> 62));
            else if (result == 2)
                offsetValue = new DateTimeOffset(values[0], new TimeSpan(values[1]));
            return result;
        }

        /// <summary>A date as the DateTime of its midnight: false with the Python error pending.</summary>
        internal static bool ReadDate(IntPtr obj, out DateTime value)
        {
            long ticks = 0;
            value = default;
            if (((delegate* unmanaged<IntPtr, long*, int>)Slot(ReadTable, ReadDateSlot))(obj, &ticks) == 0) return false;
            value = new DateTime(ticks);
            return true;
        }

        /// <summary>A time: its wall-clock time of day, and for an aware time (2) its UTC offset; 0 error pending.</summary>
        internal static int ReadTime(IntPtr obj, out TimeSpan timeOfDay, out TimeSpan offset)
        {
            long* values = stackalloc long[2];
            timeOfDay = offset = TimeSpan.Zero;
            int result = ((delegate* unmanaged<IntPtr, long*, int>)Slot(ReadTable, ReadTimeSlot))(obj, values);
            if (result == 0) return 0;
            if (result == 2) offset = new TimeSpan(values[1]);
            timeOfDay = new TimeSpan(values[0]);
            if (timeOfDay < TimeSpan.Zero || timeOfDay >= TimeSpan.FromDays(1))
                throw new ArgumentOutOfRangeException("time", "not a time of day: " + timeOfDay);
            return result;
        }

        internal static bool ReadTimeSpan(IntPtr obj, out TimeSpan value)
        {
            long ticks = 0;
            value = default;
            if (((delegate* unmanaged<IntPtr, long*, int>)Slot(ReadTable, ReadTimeSpanSlot))(obj, &ticks) == 0) return false;
            value = new TimeSpan(ticks);
            return true;
        }

        /// <summary>The 16 bytes of a UUID in the managed order. The read has no status: the caller checks for an error.</summary>
        internal static Guid ReadGuidBytes(IntPtr obj)
        {
            var bytes = new byte[16];
            fixed (byte* p = bytes)
            {
                ((delegate* unmanaged<IntPtr, byte*, void>)Slot(ReadTable, ReadGuidSlot))(obj, p);
            }
            return new Guid(bytes);
        }

        /// <summary>A copy of the bytes of any buffer exporter: false with the Python error pending.</summary>
        internal static bool ReadBuffer(IntPtr obj, out byte[] copy)
        {
            copy = null;
            int size = ((delegate* unmanaged<int>)Slot(BufferTable, BufferSizeSlot))();
            IntPtr storage = Marshal.AllocHGlobal(size);
            var record = new PyBytesArg { View = storage };
            try
            {
                ((delegate* unmanaged<IntPtr, void>)Slot(BufferTable, BufferCreateSlot))(storage);
                if (((delegate* unmanaged<IntPtr, PyBytesArg*, int>)Slot(BufferTable, BufferReadSlot))(obj, &record) == 0)
                    return false;
                var bytes = new byte[record.Length];
                if (bytes.Length > 0) Marshal.Copy(record.Data, bytes, 0, bytes.Length);
                copy = bytes;
                return true;
            }
            finally
            {
                // a view is acquired also when the read then refuses it
                if (record.Acquired == 1) ((delegate* unmanaged<IntPtr, void>)Slot(BufferTable, BufferReleaseSlot))(storage);
                Marshal.FreeHGlobal(storage);
            }
        }

        /// <summary>
        /// The items of a one-dimensional C-contiguous buffer of T (`kind` 'i', 'u' or 'f', in
        /// the native order) copied in one block, from an exporter whose item read gives each
        /// item's own value: false for any other object, which is then read its usual way.
        /// An interruption while the exporter's code ran is thrown.
        /// </summary>
        internal static bool ReadItemBuffer<T>(IntPtr obj, char kind, out T[] items) where T : unmanaged
        {
            items = null;
            int size = ((delegate* unmanaged<int>)Slot(BufferTable, BufferSizeSlot))();
            byte* storage = stackalloc byte[size];
            var record = new PyBytesArg { View = (IntPtr)storage };
            try
            {
                ((delegate* unmanaged<IntPtr, void>)Slot(BufferTable, BufferCreateSlot))((IntPtr)storage);
                int read = ((delegate* unmanaged<IntPtr, int, int, PyBytesArg*, int>)Slot(BufferTable, BufferReadItemsSlot))(
                    obj, kind, sizeof(T), &record);
                if (read < 0) throw TakePythonError("cannot read the buffer");
                if (read == 0) return false;
                var block = GC.AllocateUninitializedArray<T>(checked((int)(record.Length / sizeof(T))));
                new ReadOnlySpan<T>((void*)record.Data, block.Length).CopyTo(block);
                items = block;
                return true;
            }
            finally
            {
                // a view is acquired also when the read then refuses it
                if (record.Acquired == 1) ((delegate* unmanaged<IntPtr, void>)Slot(BufferTable, BufferReleaseSlot))((IntPtr)storage);
            }
        }

        // -------------------------------------------------------- Python to managed

        /// <summary>
        /// The managed value of a System.Object argument. Kinds 0 and 1 carry a handle;
        /// kinds 2 to 15 a borrowed Python object, read through the registered callbacks.
        /// </summary>
        public static object Any(VariantArg* v)
        {
            if (v == null) throw new ArgumentNullException(nameof(v));
            return ReadVariant(*v, 0, null);
        }

        /// <summary>
        /// A System.Array argument: kinds 0 and 1 a managed array (null for None), 2 a Python
        /// list and 3 another sized sequence, whose items are read during the call into a new
        /// array of objects, each item converted as an `any` argument is.
        /// </summary>
        public static Array ArrayOf(VariantArg* v)
        {
            if (v == null) throw new ArgumentNullException(nameof(v));
            switch (v->Kind)
            {
                case 0:
                case 1:
                    object held = Handles.Get(v->Value);
                    return held == null ? null
                        : held as Array ?? throw new InvalidCastException("a " + held.GetType().FullName + " is no array");
                case 2:
                case 3:
                    if (v->Value == IntPtr.Zero) throw new ArgumentException("an array argument without its Python object");
                    return ReadSequence(v->Value, 0, null).ToArray();
                default:
                    throw new ArgumentException("an array argument of kind " + v->Kind);
            }
        }

        private static object ReadVariant(VariantArg v, int depth, HashSet<IntPtr> open)
        {
            if (v.Kind == 0 || v.Kind == 1) return Handles.Get(v.Value);
            if (v.Kind < 2 || v.Kind > 15) throw new ArgumentException("unknown variant kind " + v.Kind);
            IntPtr obj = v.Value;
            if (obj == IntPtr.Zero) throw new ArgumentException("a variant of kind " + v.Kind + " without its Python object");
            switch (v.Kind)
            {
                case 2:
                    return ReadString(obj, out string text) ? text : throw TakePythonError("cannot read a str");
                case 3:
                    return ReadBuffer(obj, out byte[] bytes) ? bytes : throw TakePythonError("cannot read a bytes-like object");
                case 4:
                {
                    byte answer = ReadBoolAnswer(obj);
                    ThrowIfPythonError("cannot read a bool");
                    return answer != 0;
                }
                case 5:
                    switch (ReadInteger(obj, out long integer))
                    {
                        case 1: return checked((int)integer);
                        case 2: return integer;
                        case 3: return unchecked((ulong)integer);
                        default: throw TakePythonError("cannot read an int");
                    }
                case 6:
                    return ReadDouble(obj, out double real) ? real : throw TakePythonError("cannot read a float");
                case 7:
                case 8:
                    return ReadDecimal(obj, v.Kind == 8, out decimal number) ? number : throw TakePythonError("cannot read a decimal");
                case 9:
                    switch (ReadDateTime(obj, out DateTime dateTime, out DateTimeOffset offsetValue))
                    {
                        case 1: return dateTime;
                        case 2: return offsetValue;
                        default: throw TakePythonError("cannot read a datetime");
                    }
                case 10:
                    return ReadDate(obj, out DateTime date) ? date : throw TakePythonError("cannot read a date");
                case 11:
                    // an aware time keeps its wall-clock time of day; TimeSpan has no room for the offset
                    return ReadTime(obj, out TimeSpan timeOfDay, out _) != 0 ? timeOfDay : throw TakePythonError("cannot read a time");
                case 12:
                    return ReadTimeSpan(obj, out TimeSpan span) ? span : throw TakePythonError("cannot read a timedelta");
                case 13:
                {
                    Guid guid = ReadGuidBytes(obj);
                    ThrowIfPythonError("cannot read a UUID");
                    return guid;
                }
                case 14:
                    return ReadSequence(obj, depth, open);
                default:
                    return ReadSequence(obj, depth, open).ToArray();
            }
        }

        private static List<object> ReadSequence(IntPtr sequence, int depth, HashSet<IntPtr> open)
        {
            if (depth >= MaxNesting)
                throw new InvalidOperationException("lists and tuples nested more than " + MaxNesting + " deep cannot be converted");
            open ??= new HashSet<IntPtr>();
            if (!open.Add(sequence))
                throw new InvalidOperationException("a list or tuple that contains itself cannot be converted");
            try
            {
                int length = ((delegate* unmanaged<IntPtr, int>)Slot(UcolTable, UcolSequenceLengthSlot))(sequence);
                if (length < 0) throw TakePythonError("cannot read the length of a sequence");
                var getItem = (delegate* unmanaged<IntPtr, int, VariantArg*, int>)Slot(OseqTable, OseqGetItemSlot);
                var items = new List<object>(length);
                for (int i = 0; i < length; i++)
                {
                    VariantArg item = default;
                    if (getItem(sequence, i, &item) != 0) throw TakePythonError("cannot read item " + i + " of a sequence");
                    try
                    {
                        items.Add(ReadVariant(item, depth + 1, open));
                    }
                    finally
                    {
                        // the sequence callback hands Python items over as new references
                        if (item.Kind >= 2) DecRef(item.Value);
                    }
                }
                return items;
            }
            finally
            {
                open.Remove(sequence);
            }
        }

        // ------------------------------------------------------- raw writes (error left pending)

        internal static IntPtr WriteDateTime(DateTime value)
        {
            long* record = stackalloc long[2];
            record[0] = value.Ticks | ((long)value.Kind << 62);
            record[1] = value.Kind == DateTimeKind.Local ? TimeZoneInfo.Local.GetUtcOffset(value).Ticks : 0;
            return ((delegate* unmanaged<long*, IntPtr>)Slot(WriteTable, WriteDateTimeSlot))(record);
        }

        internal static IntPtr WriteDateTimeOffset(DateTimeOffset value)
        {
            long* record = stackalloc long[2];
            record[0] = value.Ticks;
            record[1] = value.Offset.Ticks;
            return ((delegate* unmanaged<long*, IntPtr>)Slot(WriteTable, WriteDateTimeOffsetSlot))(record);
        }

        internal static IntPtr WriteTimeSpan(TimeSpan value) =>
            ((delegate* unmanaged<long, IntPtr>)Slot(WriteTable, WriteTimeSpanSlot))(value.Ticks);

        /// <summary>The four words of a managed decimal: low, middle, high, flags.</summary>
        internal static void DecimalWords(decimal value, uint* words)
        {
            int[] bits = decimal.GetBits(value);
            for (int i = 0; i < 4; i++) words[i] = (uint)bits[i];
        }

        internal static IntPtr WriteDecimal(uint* words) =>
            ((delegate* unmanaged<uint*, IntPtr>)Slot(WriteTable, WriteDecimalSlot))(words);

        internal static IntPtr WriteGuid(Guid value)
        {
            byte[] bytes = value.ToByteArray();
            fixed (byte* p = bytes)
            {
                return ((delegate* unmanaged<byte*, IntPtr>)Slot(WriteTable, WriteGuidSlot))(p);
            }
        }

        internal static IntPtr WriteVersion(Version version)
        {
            var record = new PySysVersionArg();
            if (version == null)
            {
                record.Count = -1;
            }
            else
            {
                record.Count = 2 + (version.Build >= 0 ? 1 : 0) + (version.Revision >= 0 ? 1 : 0);
                record.Parts[0] = version.Major;
                record.Parts[1] = version.Minor;
                record.Parts[2] = version.Build;
                record.Parts[3] = version.Revision;
            }
            return ((delegate* unmanaged<PySysVersionArg*, IntPtr>)Slot(WriteTable, WriteVersionSlot))(&record);
        }

        internal static IntPtr WriteBytes(byte[] bytes)
        {
            if (Native.BytesBuilder == null) throw new InvalidOperationException("the bytes builder is not registered");
            fixed (byte* p = bytes)
            {
                return Native.BytesBuilder(p, bytes.Length);
            }
        }

        // -------------------------------------------------------- managed to Python

        /// <summary>
        /// A new Python reference for a managed value returned as System.Object: None,
        /// the Python scalar, str, bytearray or list the value stands for, or else the
        /// managed object itself as a System.Object wrapper.
        /// </summary>
        public static IntPtr ToPython(object value) => WriteValue(value, 0, null);

        private static IntPtr WriteValue(object value, int depth, HashSet<object> open)
        {
            IntPtr result;
            switch (value)
            {
                case null:
                    result = NewNone();
                    break;
                case string s:
                    return PyStr(s);
                case byte[] bytes:
                    result = WriteBytes(bytes);
                    break;
                case bool b:
                    result = ((delegate* unmanaged<byte, IntPtr>)Slot(WriteTable, WriteBoolSlot))(b ? (byte)1 : (byte)0);
                    break;
                case int i:
                    result = WriteInt32(i);
                    break;
                case short i:
                    result = WriteInt32(i);
                    break;
                case sbyte i:
                    result = WriteInt32(i);
                    break;
                case byte i:
                    result = WriteInt32(i);
                    break;
                case ushort i:
                    result = WriteInt32(i);
                    break;
                case uint u:
                    result = ((delegate* unmanaged<uint, IntPtr>)Slot(WriteTable, WriteUInt32Slot))(u);
                    break;
                case long l:
                    result = ((delegate* unmanaged<long, IntPtr>)Slot(WriteTable, WriteInt64Slot))(l);
                    break;
                case ulong u:
                    result = ((delegate* unmanaged<ulong, IntPtr>)Slot(WriteTable, WriteUInt64Slot))(u);
                    break;
                case double d:
                    result = WriteDouble(d);
                    break;
                case float f:
                    result = WriteDouble(f);
                    break;
                case decimal m:
                {
                    uint* words = stackalloc uint[4];
                    DecimalWords(m, words);
                    result = WriteDecimal(words);
                    break;
                }
                case DateTime dt:
                    result = WriteDateTime(dt);
                    break;
                case DateTimeOffset dto:
                    result = WriteDateTimeOffset(dto);
                    break;
                case TimeSpan ts:
                    result = WriteTimeSpan(ts);
                    break;
                case Guid g:
                    result = WriteGuid(g);
                    break;
                case char c:
                    result = ((delegate* unmanaged<ushort, IntPtr>)Slot(WriteTable, WriteCharSlot))(c);
                    break;
                case Version version:
                    result = WriteVersion(version);
                    break;
                case List<object> list:
                    return WriteList(list, depth, open);
                case object[] array when array.GetType() == typeof(object[]):
                    return WriteList(array, depth, open);
                default:
                {
                    if (Native.StaticTables == null) throw new InvalidOperationException("the static callback tables are not registered");
                    IntPtr sysobj = Native.StaticTables[WriteTable][WriteSysObjSlot];
                    if (sysobj == IntPtr.Zero)
                        throw new NotSupportedException("a " + value.GetType().FullName +
                                                        " cannot be handed to Python: the System.Object write callback " +
                                                        "(slot 0 of the write table) is not registered");
                    // the callback takes the handle over, also when it fails
                    result = ((delegate* unmanaged<IntPtr, IntPtr>)sysobj)(Handles.New(value));
                    break;
                }
            }
            if (result == IntPtr.Zero) throw TakePythonError("cannot convert a " + value?.GetType().FullName + " to Python");
            return result;
        }

        private static IntPtr WriteInt32(int value) =>
            ((delegate* unmanaged<int, IntPtr>)Slot(WriteTable, WriteInt32Slot))(value);

        private static IntPtr WriteDouble(double value) =>
            ((delegate* unmanaged<double, IntPtr>)Slot(WriteTable, WriteDoubleSlot))(value);

        /// <summary>
        /// A new Python list of the converted items. No callback builds a list outright,
        /// so the type `list` is called, through the type-lookup callback, on an empty
        /// str; the items are then appended with the list callback, which takes each over.
        /// </summary>
        private static IntPtr WriteList(IList<object> items, int depth, HashSet<object> open)
        {
            if (depth >= MaxNesting)
                throw new InvalidOperationException("lists nested more than " + MaxNesting + " deep cannot be converted");
            open ??= new HashSet<object>(ReferenceEqualityComparer.Instance);
            if (!open.Add(items)) throw new InvalidOperationException("a list that contains itself cannot be converted");
            try
            {
                IntPtr list = NewPythonList();
                bool built = false;
                // A finally rather than a catch-and-rethrow: each rethrow starts a new
                // dispatch on top of the frames below it, which a deep nesting turns
                // into a stack overflow.
                try
                {
                    var add = (delegate* unmanaged<IntPtr, IntPtr, int>)Slot(OlistTable, OlistAddSlot);
                    foreach (object item in items)
                    {
                        IntPtr converted = WriteValue(item, depth + 1, open);
                        if (add(list, converted) < 0) throw TakePythonError("cannot append to a Python list");
                    }
                    built = true;
                    return list;
                }
                finally
                {
                    if (!built) DecRef(list);
                }
            }
            finally
            {
                open.Remove(items);
            }
        }

        private static IntPtr NewPythonList()
        {
            var fromType = (delegate* unmanaged<IntPtr*, IntPtr, IntPtr>)Slot(TypeFunctionsTable, FromEnumAndTypeSlot);
            IntPtr module = Intern("builtins");
            IntPtr type = IntPtr.Zero;
            try
            {
                type = Intern("list");
                IntPtr* names = stackalloc IntPtr[3];
                names[0] = module;
                names[1] = type;
                names[2] = IntPtr.Zero;
                IntPtr list = fromType(names, PyStr(string.Empty));
                if (list == IntPtr.Zero) throw TakePythonError("cannot create a Python list");
                return list;
            }
            finally
            {
                DecRef(type);
                DecRef(module);
            }
        }

        private static IntPtr Intern(string ascii)
        {
            byte* text = stackalloc byte[ascii.Length + 1];
            for (int i = 0; i < ascii.Length; i++) text[i] = (byte)ascii[i];
            text[ascii.Length] = 0;
            IntPtr name = ((delegate* unmanaged<byte*, IntPtr>)ObjApi(ObjApiIntern))(text);
            if (name == IntPtr.Zero) throw TakePythonError("cannot intern '" + ascii + "'");
            return name;
        }

        // ------------------------------------------------------------------ upcalls

        /// <summary>The function in a slot of the module's upcall table.</summary>
        public static IntPtr Upcall(int slot, string member)
        {
            if (Native.Upcalls == null) throw new InvalidOperationException("the upcall table is not registered");
            IntPtr function = Native.Upcalls[slot];
            if (function == IntPtr.Zero)
                throw new NotSupportedException("the upcall " + member + " (slot " + slot + " of the upcall table) is not available");
            return function;
        }

        /// <summary>
        /// Runs a string-valued upcall (a Python implementation's property read) and
        /// returns a copy of the string. The Python object the upcall made is released
        /// once the string is copied, also when the conversion failed.
        /// </summary>
        public static string UpcallString(int slot, string member, IntPtr impl)
        {
            if (impl == IntPtr.Zero) throw new ArgumentNullException(nameof(impl));
            IntPtr function = Upcall(slot, member);
            PyStringArg view = default;
            view.Length = -1;
            IntPtr made = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, PyStringArg*, IntPtr*, int>)function)(impl, &view, &made);
            try
            {
                if (done == 0) throw TakePythonError(member);
                return ViewText(view);
            }
            finally
            {
                DecRef(made);
            }
        }
    }
}
