using System;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// New blocks of bytes whose length comes from a caller: a length the runtime cannot
    /// hold in one array is refused up front with what was asked for, rather than surfacing
    /// as the runtime's own complaint about array dimensions.
    /// </summary>
    internal static class ArraySizes
    {
        /// <summary>A zeroed block of the length; `what` names the thing in the refusal ("a buffer of 9 bytes").</summary>
        public static byte[] New(long length, string parameter, string what)
        {
            Check(length, parameter, what);
            return new byte[length];
        }

        /// <summary>Refuses a length that no block could have.</summary>
        public static void Check(long length, string parameter, string what)
        {
            if (length > Array.MaxLength) throw new ArgumentOutOfRangeException(parameter, what + " is too large");
        }
    }
}
