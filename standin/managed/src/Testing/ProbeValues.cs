using System;
using System.Globalization;
using System.Runtime.InteropServices;
using System.Text;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>View of a Python buffer: acquired flag, view storage, data, length.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct PyBytesArgRecord
    {
        public int Acquired;
        public IntPtr View;
        public IntPtr Data;
        public long Length;
    }

    /// <summary>A System.Version crossing the boundary: count (-1 for null), then four parts.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal unsafe struct PySysVersionArgRecord
    {
        public int Count;
        public fixed int Parts[4];
    }

    /// <summary>
    /// Scalar values through the read, write and buffer callback tables, used the way
    /// the interop assembly uses them: read a Python object into a managed value, then
    /// build a new Python object from that managed value.
    /// </summary>
    public static unsafe partial class Probe
    {
        private const int ReadTable = 0;
        private const int WriteTable = 1;
        private const int BufferTable = 2;
        private const long TicksMask = (1L << 62) - 1;

        private static IntPtr ValueSlot(int table, int slot)
        {
            IntPtr function = Native.StaticTables[table][slot];
            if (function == IntPtr.Zero)
                throw new InvalidOperationException("static callback table " + table + " has no slot " + slot);
            return function;
        }

        /// <summary>The managed text of a str view (null for the null-string length -1).</summary>
        private static string ViewText(PyStringArg view)
        {
            if (view.Length < 0) return null;
            switch (view.UnitSize)
            {
                case 1:
                {
                    byte* units = (byte*)view.Chars;
                    var chars = new char[view.Length];
                    for (int i = 0; i < view.Length; i++) chars[i] = (char)units[i];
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
                        if (point >= 0x10000)
                        {
                            point -= 0x10000;
                            text.Append((char)(0xD800 + (point >> 10)));
                            text.Append((char)(0xDC00 + (point & 0x3FF)));
                        }
                        else
                        {
                            text.Append((char)point);
                        }
                    }
                    return text.ToString();
                }
                default:
                    throw new InvalidOperationException("unknown unit size " + view.UnitSize);
            }
        }

        /// <summary>Collects a pending Python error the way the interop assembly does and throws it.</summary>
        private static void ThrowIfPythonError(string context)
        {
            IntPtr text;
            PyStringArg view;
            if (Native.CatchAndClearError(&text, &view) != 0) return;
            string message = ViewText(view);
            ((delegate* unmanaged<IntPtr, void>)Native.ObjApi[2])(text);
            throw new InvalidOperationException(context + ": " + message);
        }

        private static IntPtr WriteDateTimeValue(DateTime value)
        {
            long* record = stackalloc long[2];
            record[0] = value.Ticks | ((long)value.Kind << 62);
            record[1] = value.Kind == DateTimeKind.Local ? TimeZoneInfo.Local.GetUtcOffset(value).Ticks : 0;
            return ((delegate* unmanaged<long*, IntPtr>)ValueSlot(WriteTable, 8))(record);
        }

        private static IntPtr WriteDateTimeOffsetValue(DateTimeOffset value)
        {
            long* record = stackalloc long[2];
            record[0] = value.Ticks;
            record[1] = value.Offset.Ticks;
            return ((delegate* unmanaged<long*, IntPtr>)ValueSlot(WriteTable, 9))(record);
        }

        private static IntPtr WriteTimeSpanValue(TimeSpan value) =>
            ((delegate* unmanaged<long, IntPtr>)ValueSlot(WriteTable, 10))(value.Ticks);

        private static IntPtr WriteDecimalValue(decimal value)
        {
            int[] bits = decimal.GetBits(value);
            uint* record = stackalloc uint[4];
            for (int i = 0; i < 4; i++) record[i] = (uint)bits[i];
            IntPtr result = ((delegate* unmanaged<uint*, IntPtr>)ValueSlot(WriteTable, 7))(record);
            for (int i = 0; i < 4; i++)
            {
                if (record[i] != (uint)bits[i])
                    throw new InvalidOperationException("the decimal write callback changed word " + i + " of its record");
            }
            return result;
        }

        private static IntPtr ReadDecimal(IntPtr obj, int slot)
        {
            uint* words = stackalloc uint[4];
            if (((delegate* unmanaged<IntPtr, uint*, int>)ValueSlot(ReadTable, slot))(obj, words) == 0) return IntPtr.Zero;
            // the decimal constructor refuses flags that are not a valid decimal
            var value = new decimal(new[] { (int)words[0], (int)words[1], (int)words[2], (int)words[3] });
            return WriteDecimalValue(value);
        }

        // ---------------------------------------------------------- round trips

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripString(IntPtr obj)
        {
            try
            {
                PyStringArg view;
                if (((delegate* unmanaged<IntPtr, PyStringArg*, int>)ValueSlot(ReadTable, 0))(obj, &view) == 0)
                    return IntPtr.Zero;
                string value = ViewText(view);
                fixed (char* units = value)
                {
                    return Native.StrBuilder((ushort*)units, value.Length);
                }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripBool(IntPtr obj)
        {
            try
            {
                byte answer = ((delegate* unmanaged<IntPtr, byte>)ValueSlot(ReadTable, 1))(obj);
                ThrowIfPythonError("the bool read answered " + answer);
                return ((delegate* unmanaged<byte, IntPtr>)ValueSlot(WriteTable, 1))(answer);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The flexible integer read; `code` receives its result (1 int, 2 long, 3 ulong).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr RoundTripInteger(IntPtr obj, int* code)
        {
            try
            {
                long value;
                int result = ((delegate* unmanaged<IntPtr, long*, int>)ValueSlot(ReadTable, 2))(obj, &value);
                *code = result;
                switch (result)
                {
                    case 1: return ((delegate* unmanaged<int, IntPtr>)ValueSlot(WriteTable, 2))(checked((int)value));
                    case 2: return ((delegate* unmanaged<long, IntPtr>)ValueSlot(WriteTable, 4))(value);
                    case 3: return ((delegate* unmanaged<ulong, IntPtr>)ValueSlot(WriteTable, 5))(unchecked((ulong)value));
                    default: return IntPtr.Zero;
                }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripDouble(IntPtr obj)
        {
            try
            {
                double value;
                if (((delegate* unmanaged<IntPtr, double*, int>)ValueSlot(ReadTable, 3))(obj, &value) == 0)
                    return IntPtr.Zero;
                return ((delegate* unmanaged<double, IntPtr>)ValueSlot(WriteTable, 6))(value);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripDecimal(IntPtr obj)
        {
            try { return ReadDecimal(obj, 4); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripDecimalTuple(IntPtr obj)
        {
            try { return ReadDecimal(obj, 5); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>A naive datetime comes back as a DateTime, an aware one as a DateTimeOffset.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr RoundTripDateTime(IntPtr obj)
        {
            try
            {
                long* values = stackalloc long[2];
                int result = ((delegate* unmanaged<IntPtr, long*, int>)ValueSlot(ReadTable, 6))(obj, values);
                switch (result)
                {
                    case 1:
                        return WriteDateTimeValue(new DateTime(values[0] & TicksMask, (DateTimeKind)((ulong)values[0] >> 62)));
                    case 2:
                        return WriteDateTimeOffsetValue(new DateTimeOffset(values[0], new TimeSpan(values[1])));
                    default:
                        return IntPtr.Zero;
                }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripDate(IntPtr obj)
        {
            try
            {
                long ticks;
                if (((delegate* unmanaged<IntPtr, long*, int>)ValueSlot(ReadTable, 7))(obj, &ticks) == 0)
                    return IntPtr.Zero;
                return WriteDateTimeValue(new DateTime(ticks));
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The time of day as a TimeSpan; `code` and `offset` receive the read's result and offset.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr RoundTripTime(IntPtr obj, int* code, long* offset)
        {
            try
            {
                long* values = stackalloc long[2];
                int result = ((delegate* unmanaged<IntPtr, long*, int>)ValueSlot(ReadTable, 8))(obj, values);
                *code = result;
                if (result == 0) return IntPtr.Zero;
                if (result == 2) *offset = new TimeSpan(values[1]).Ticks;
                var timeOfDay = new TimeSpan(values[0]);
                if (timeOfDay < TimeSpan.Zero || timeOfDay >= TimeSpan.FromDays(1))
                    throw new ArgumentOutOfRangeException("time", "not a time of day: " + timeOfDay);
                return WriteTimeSpanValue(timeOfDay);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripTimeSpan(IntPtr obj)
        {
            try
            {
                long ticks;
                if (((delegate* unmanaged<IntPtr, long*, int>)ValueSlot(ReadTable, 9))(obj, &ticks) == 0)
                    return IntPtr.Zero;
                return WriteTimeSpanValue(new TimeSpan(ticks));
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripGuid(IntPtr obj)
        {
            try
            {
                var bytes = new byte[16];
                fixed (byte* p = bytes)
                {
                    ((delegate* unmanaged<IntPtr, byte*, void>)ValueSlot(ReadTable, 10))(obj, p);
                }
                ThrowIfPythonError("the Guid read failed");
                byte[] back = new Guid(bytes).ToByteArray();
                fixed (byte* p = back)
                {
                    return ((delegate* unmanaged<byte*, IntPtr>)ValueSlot(WriteTable, 12))(p);
                }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The bytes of any buffer exporter, through the buffer table, as a new bytearray.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr RoundTripBuffer(IntPtr obj)
        {
            try
            {
                int size = ((delegate* unmanaged<int>)ValueSlot(BufferTable, 0))();
                IntPtr storage = Marshal.AllocHGlobal(size);
                var record = new PyBytesArgRecord { View = storage };
                byte[] copy = null;
                try
                {
                    ((delegate* unmanaged<IntPtr, void>)ValueSlot(BufferTable, 1))(storage);
                    if (((delegate* unmanaged<IntPtr, PyBytesArgRecord*, int>)ValueSlot(BufferTable, 2))(obj, &record) != 0)
                    {
                        copy = new byte[record.Length];
                        Marshal.Copy(record.Data, copy, 0, copy.Length);
                    }
                }
                finally
                {
                    if (record.Acquired == 1) ((delegate* unmanaged<IntPtr, void>)ValueSlot(BufferTable, 3))(storage);
                    Marshal.FreeHGlobal(storage);
                }
                if (copy == null) return IntPtr.Zero;
                fixed (byte* p = copy)
                {
                    return Native.BytesBuilder(p, copy.Length);
                }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static int BufferViewSize()
        {
            try { return ((delegate* unmanaged<int>)ValueSlot(BufferTable, 0))(); }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        // -------------------------------------------------- managed values out

        [UnmanagedCallersOnly]
        public static IntPtr WriteChar(ushort unit)
        {
            try { return ((delegate* unmanaged<ushort, IntPtr>)ValueSlot(WriteTable, 13))(unit); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>A System.Version (null when isNull is set; build or revision -1 when absent).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr WriteSysVersion(byte isNull, int major, int minor, int build, int revision)
        {
            try
            {
                Version version = isNull != 0 ? null
                    : build < 0 ? new Version(major, minor)
                    : revision < 0 ? new Version(major, minor, build)
                    : new Version(major, minor, build, revision);
                var record = new PySysVersionArgRecord();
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
                return ((delegate* unmanaged<PySysVersionArgRecord*, IntPtr>)ValueSlot(WriteTable, 14))(&record);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteBool(byte value)
        {
            try { return ((delegate* unmanaged<byte, IntPtr>)ValueSlot(WriteTable, 1))(value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteLong(int value)
        {
            try { return ((delegate* unmanaged<int, IntPtr>)ValueSlot(WriteTable, 2))(value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteULong(uint value)
        {
            try { return ((delegate* unmanaged<uint, IntPtr>)ValueSlot(WriteTable, 3))(value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteLongLong(long value)
        {
            try { return ((delegate* unmanaged<long, IntPtr>)ValueSlot(WriteTable, 4))(value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteULongLong(ulong value)
        {
            try { return ((delegate* unmanaged<ulong, IntPtr>)ValueSlot(WriteTable, 5))(value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteTimeZone(long offsetTicks)
        {
            try { return ((delegate* unmanaged<ushort*, int, long, IntPtr>)ValueSlot(WriteTable, 11))(null, -1, offsetTicks); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteNamedTimeZone(ushort* name, int length, long offsetTicks)
        {
            try
            {
                string text = new string((char*)name, 0, length);
                fixed (char* units = text)
                {
                    return ((delegate* unmanaged<ushort*, int, long, IntPtr>)ValueSlot(WriteTable, 11))(
                        (ushort*)units, text.Length, offsetTicks);
                }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>A DateTime of the given ticks and kind (0 unspecified, 1 UTC, 2 local).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr WriteDateTime(long ticks, int kind)
        {
            try { return WriteDateTimeValue(new DateTime(ticks, (DateTimeKind)kind)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteDateTimeOffset(long wallTicks, long offsetTicks)
        {
            try { return WriteDateTimeOffsetValue(new DateTimeOffset(wallTicks, new TimeSpan(offsetTicks))); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteTimeSpan(long ticks)
        {
            try { return WriteTimeSpanValue(new TimeSpan(ticks)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>A managed decimal parsed from invariant text, as a Python Decimal.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr WriteDecimal(ushort* text, int length)
        {
            try
            {
                decimal value = decimal.Parse(new string((char*)text, 0, length), NumberStyles.Float, CultureInfo.InvariantCulture);
                return WriteDecimalValue(value);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteGuid(ushort* text, int length)
        {
            try
            {
                byte[] bytes = Guid.Parse(new string((char*)text, 0, length)).ToByteArray();
                fixed (byte* p = bytes)
                {
                    return ((delegate* unmanaged<byte*, IntPtr>)ValueSlot(WriteTable, 12))(p);
                }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
