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
}
