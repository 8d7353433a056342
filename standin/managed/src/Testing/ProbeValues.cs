using System;
using System.Globalization;
using System.Runtime.InteropServices;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>
    /// Scalar values through the read, write and buffer callback tables, used the way
    /// the interop assembly uses them (through its marshalling helpers): read a Python
    /// object into a managed value, then build a new Python object from that managed
    /// value. A failed read or build returns null with its Python error left pending,
    /// so the tests see the converter's own exception.
    /// </summary>
    public static unsafe partial class Probe
    {
        private const int ValueWriteTable = 1;
        private const int ValueBufferTable = 2;

        /// <summary>A decimal through the write callback, which must leave the record it reads untouched.</summary>
        private static IntPtr WriteDecimalValue(decimal value)
        {
            uint* record = stackalloc uint[4];
            uint* expected = stackalloc uint[4];
            Marshalling.DecimalWords(value, record);
            Marshalling.DecimalWords(value, expected);
            IntPtr result = Marshalling.WriteDecimal(record);
            for (int i = 0; i < 4; i++)
            {
                if (record[i] != expected[i])
                    throw new InvalidOperationException("the decimal write callback changed word " + i + " of its record");
            }
            return result;
        }

        private static IntPtr RoundTripDecimalOf(IntPtr obj, bool fromTuple) =>
            Marshalling.ReadDecimal(obj, fromTuple, out decimal value) ? WriteDecimalValue(value) : IntPtr.Zero;

        // ---------------------------------------------------------- round trips

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripString(IntPtr obj)
        {
            try { return Marshalling.ReadString(obj, out string value) ? Marshalling.StrRaw(value) : IntPtr.Zero; }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripBool(IntPtr obj)
        {
            try
            {
                byte answer = Marshalling.ReadBoolAnswer(obj);
                Marshalling.ThrowIfPythonError("the bool read answered " + answer);
                return ((delegate* unmanaged<byte, IntPtr>)Marshalling.Slot(ValueWriteTable, 1))(answer);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The flexible integer read; `code` receives its result (1 int, 2 long, 3 ulong).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr RoundTripInteger(IntPtr obj, int* code)
        {
            try
            {
                int result = Marshalling.ReadInteger(obj, out long value);
                *code = result;
                switch (result)
                {
                    case 1: return ((delegate* unmanaged<int, IntPtr>)Marshalling.Slot(ValueWriteTable, 2))(checked((int)value));
                    case 2: return ((delegate* unmanaged<long, IntPtr>)Marshalling.Slot(ValueWriteTable, 4))(value);
                    case 3: return ((delegate* unmanaged<ulong, IntPtr>)Marshalling.Slot(ValueWriteTable, 5))(unchecked((ulong)value));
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
                if (!Marshalling.ReadDouble(obj, out double value)) return IntPtr.Zero;
                return ((delegate* unmanaged<double, IntPtr>)Marshalling.Slot(ValueWriteTable, 6))(value);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripDecimal(IntPtr obj)
        {
            try { return RoundTripDecimalOf(obj, false); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripDecimalTuple(IntPtr obj)
        {
            try { return RoundTripDecimalOf(obj, true); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>A naive datetime comes back as a DateTime, an aware one as a DateTimeOffset.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr RoundTripDateTime(IntPtr obj)
        {
            try
            {
                switch (Marshalling.ReadDateTime(obj, out DateTime dateTime, out DateTimeOffset offsetValue))
                {
                    case 1: return Marshalling.WriteDateTime(dateTime);
                    case 2: return Marshalling.WriteDateTimeOffset(offsetValue);
                    default: return IntPtr.Zero;
                }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripDate(IntPtr obj)
        {
            try { return Marshalling.ReadDate(obj, out DateTime value) ? Marshalling.WriteDateTime(value) : IntPtr.Zero; }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The time of day as a TimeSpan; `code` and `offset` receive the read's result and offset.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr RoundTripTime(IntPtr obj, int* code, long* offset)
        {
            try
            {
                int result = Marshalling.ReadTime(obj, out TimeSpan timeOfDay, out TimeSpan utcOffset);
                *code = result;
                if (result == 0) return IntPtr.Zero;
                if (result == 2) *offset = utcOffset.Ticks;
                return Marshalling.WriteTimeSpan(timeOfDay);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripTimeSpan(IntPtr obj)
        {
            try { return Marshalling.ReadTimeSpan(obj, out TimeSpan value) ? Marshalling.WriteTimeSpan(value) : IntPtr.Zero; }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr RoundTripGuid(IntPtr obj)
        {
            try
            {
                Guid value = Marshalling.ReadGuidBytes(obj);
                Marshalling.ThrowIfPythonError("the Guid read failed");
                return Marshalling.WriteGuid(value);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The bytes of any buffer exporter, through the buffer table, as a new bytearray.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr RoundTripBuffer(IntPtr obj)
        {
            try { return Marshalling.ReadBuffer(obj, out byte[] copy) ? Marshalling.WriteBytes(copy) : IntPtr.Zero; }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static int BufferViewSize()
        {
            try { return ((delegate* unmanaged<int>)Marshalling.Slot(ValueBufferTable, 0))(); }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        // -------------------------------------------------- managed values out

        [UnmanagedCallersOnly]
        public static IntPtr WriteChar(ushort unit)
        {
            try { return ((delegate* unmanaged<ushort, IntPtr>)Marshalling.Slot(ValueWriteTable, 13))(unit); }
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
                return Marshalling.WriteVersion(version);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteBool(byte value)
        {
            try { return ((delegate* unmanaged<byte, IntPtr>)Marshalling.Slot(ValueWriteTable, 1))(value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteLong(int value)
        {
            try { return ((delegate* unmanaged<int, IntPtr>)Marshalling.Slot(ValueWriteTable, 2))(value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteULong(uint value)
        {
            try { return ((delegate* unmanaged<uint, IntPtr>)Marshalling.Slot(ValueWriteTable, 3))(value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteLongLong(long value)
        {
            try { return ((delegate* unmanaged<long, IntPtr>)Marshalling.Slot(ValueWriteTable, 4))(value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteULongLong(ulong value)
        {
            try { return ((delegate* unmanaged<ulong, IntPtr>)Marshalling.Slot(ValueWriteTable, 5))(value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteTimeZone(long offsetTicks)
        {
            try { return ((delegate* unmanaged<ushort*, int, long, IntPtr>)Marshalling.Slot(ValueWriteTable, 11))(null, -1, offsetTicks); }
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
                    return ((delegate* unmanaged<ushort*, int, long, IntPtr>)Marshalling.Slot(ValueWriteTable, 11))(
                        (ushort*)units, text.Length, offsetTicks);
                }
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>A DateTime of the given ticks and kind (0 unspecified, 1 UTC, 2 local).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr WriteDateTime(long ticks, int kind)
        {
            try { return Marshalling.WriteDateTime(new DateTime(ticks, (DateTimeKind)kind)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteDateTimeOffset(long wallTicks, long offsetTicks)
        {
            try { return Marshalling.WriteDateTimeOffset(new DateTimeOffset(wallTicks, new TimeSpan(offsetTicks))); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr WriteTimeSpan(long ticks)
        {
            try { return Marshalling.WriteTimeSpan(new TimeSpan(ticks)); }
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
            try { return Marshalling.WriteGuid(Guid.Parse(new string((char*)text, 0, length))); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
