using System;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>One tagged value crossing the boundary: kind 0 object handle, 1 boxed value, 2+ Python object.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct VariantArg
    {
        public int Kind;
        public IntPtr Value;
    }

    /// <summary>Zero-copy view of a Python str: length in code points (-1 for None), unit size, characters.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct PyStringArg
    {
        public int Length;
        public int UnitSize;
        public IntPtr Chars;
    }

    /// <summary>
    /// Makes the managed stand-in of a Python implementation of an interface (kind 2
    /// arguments): set by the model that knows the interface's upcalls.
    /// </summary>
    public static class Proxies<T> where T : class
    {
        public static Func<IntPtr, T> Make;
    }

    // Optional values crossing by value: the has-value flag, then the value.
    [StructLayout(LayoutKind.Sequential)]
    public struct NullableInt32
    {
        public int HasValue;
        public int Value;
        public static NullableInt32 Of(int value) => new NullableInt32 { HasValue = 1, Value = value };
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct NullableUInt32
    {
        public int HasValue;
        public uint Value;
        public static NullableUInt32 Of(uint value) => new NullableUInt32 { HasValue = 1, Value = value };
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct NullableDouble
    {
        public int HasValue;
        public double Value;
        public static NullableDouble Of(double value) => new NullableDouble { HasValue = 1, Value = value };
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct NullableSingle
    {
        public int HasValue;
        public float Value;
        public static NullableSingle Of(float value) => new NullableSingle { HasValue = 1, Value = value };
    }

    /// <summary>An optional DateTime toward the managed side: ticks with the kind in bits 62-63.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct NullableTicks
    {
        public int HasValue;
        public long Ticks;
    }

    /// <summary>An optional value type toward the managed side: the record holding the boxed value.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public unsafe struct NullableValueArg
    {
        public int HasValue;
        public VariantArg* Value;
    }

    /// <summary>An optional result already built as a Python object (a new reference).</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct OptionalObject
    {
        public int HasValue;
        public IntPtr Value;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct NullableByte
    {
        public int HasValue;
        public byte Value;
        public static NullableByte Of(byte value) => new NullableByte { HasValue = 1, Value = value };
    }
}
