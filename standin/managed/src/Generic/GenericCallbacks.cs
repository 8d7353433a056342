using System;
using System.Linq;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Generic
{
    /// <summary>How an element read from Python into the native form TArg becomes a managed T.</summary>
    public unsafe interface IElementIn<T, TArg> where TArg : unmanaged
    {
        static abstract T In(TArg* value);
    }

    public struct Int32In : IElementIn<int, int> { public static unsafe int In(int* value) => *value; }
    public struct UInt16In : IElementIn<ushort, ushort> { public static unsafe ushort In(ushort* value) => *value; }
    public struct Int16In : IElementIn<short, short> { public static unsafe short In(short* value) => *value; }
    public struct UInt32In : IElementIn<uint, uint> { public static unsafe uint In(uint* value) => *value; }
    public struct DoubleIn : IElementIn<double, double> { public static unsafe double In(double* value) => *value; }
    public struct BoolIn : IElementIn<bool, byte> { public static unsafe bool In(byte* value) => *value != 0; }
    public struct StringIn : IElementIn<string, PyStringArg> { public static unsafe string In(PyStringArg* value) => Marshalling.Str(value); }

    /// <summary>A handle borrowed from the Python element (a wrapper's own handle).</summary>
    public struct HandleIn<T> : IElementIn<T, IntPtr> { public static unsafe T In(IntPtr* value) => (T)Handles.Get(*value); }

    /// <summary>
    /// A record of a handle kind (0 or 1) borrowed from the Python element, or a Python
    /// implementation itself (kind 2) of an interface Python code implements.
    /// </summary>
    public struct VariantIn<T> : IElementIn<T, VariantArg>
    {
        public static unsafe T In(VariantArg* value) => GenericCallbacks.Element<T>(value);
    }

    /// <summary>
    /// The managed side's use of the typed callbacks of the generic callback table
    /// (registered at start-up): reading a Python list, sequence or iterator whole,
    /// and the list and sequence operations with an element given from here.
    /// </summary>
    public static unsafe class GenericCallbacks
    {
        private const int UcolTable = 4, UcolListLength = 0, UcolSequenceLength = 3, UcolGetEnumerator = 4;

        public const int ListShape = 0, SequenceShape = 1, IteratorShape = 2;

        public static IntPtr* Table(int index)
        {
            if (Native.GenericTables == null) throw new InvalidOperationException("the generic callback table is not registered");
            IntPtr* table = (IntPtr*)Native.GenericTables[index];
            if (table == null) throw new NotSupportedException("the generic callback table has no sub-table " + index + " yet");
            return table;
        }

        private static int Length(IntPtr source, int slot)
        {
            int length = ((delegate* unmanaged<IntPtr, int>)Marshalling.Slot(UcolTable, slot))(source);
            if (length < 0) throw Marshalling.TakePythonError("cannot read the length");
            return length;
        }

        /// <summary>An element read failed: the Python exception's own type and text are the message.</summary>
        private static Exception Failed(string callback, int status) =>
            Marshalling.TakePythonErrorAlone(callback + " answered " + status);

        /// <summary>
        /// An element handed over as a record: a managed object (kinds 0 and 1, null for None), a
        /// Python implementation (2) of an interface Python code implements, or, for an int32
        /// array element, a Python list (2) or sized sequence (3) read through the typed
        /// callbacks of int32.
        /// </summary>
        public static T Element<T>(VariantArg* value)
        {
            // a Python implementation of an interface Python code implements stands as itself
            if (value->Kind == 2 && PythonImplementations.TryStand(value->Value, out T standing)) return standing;
            if (typeof(T) == typeof(int[]) && (value->Kind == 2 || value->Kind == 3))
            {
                int shape = value->Kind == 2 ? ListShape : SequenceShape;
                // the inner list is the outer list's item: reading its elements runs Python
                // code that may take it out of the outer list, so it is held while it is read
                Marshalling.IncRef(value->Value);
                try
                {
                    return (T)(object)Read<int, int, Int32In>(value->Value, shape, Int32Tables.List, Int32Tables.Sequence, -1).ToArray();
                }
                finally
                {
                    Marshalling.DecRef(value->Value);
                }
            }
            if (value->Kind > 1) throw new ArgumentException("a " + typeof(T).Name + " element cannot be made of kind " + value->Kind);
            return (T)Handles.Get(value->Value);
        }

        /// <summary>
        /// A collection argument as an array: kind 0 or 1 a managed object (null for None), 2 a
        /// Python list, 3 another sized Python sequence, both read through the typed callbacks.
        /// </summary>
        public static T[] ArrayArg<T, TArg, F>(VariantArg* value, int listIndex, int sequenceIndex)
            where TArg : unmanaged where F : IElementIn<T, TArg> =>
            Collection<T, TArg, F, T[]>(value, listIndex, sequenceIndex, -1, static items => items as T[] ?? items.ToArray(),
                                         "array", "an array argument");

        /// <summary>
        /// A List&lt;T&gt; argument: null, the managed list itself (any other managed collection of
        /// the element copied into a new one), or a new list of a Python list's or sequence's
        /// elements, read through the typed callbacks during the call.
        /// </summary>
        public static List<T> ListArg<T, TArg, F>(VariantArg* value, int listIndex, int sequenceIndex)
            where TArg : unmanaged where F : IElementIn<T, TArg> =>
            Collection<T, TArg, F, List<T>>(value, listIndex, sequenceIndex, -1, ListOf, "list", "a list argument");

        /// <summary>
        /// An IList&lt;T&gt; argument: null, the managed list itself (any other managed collection of
        /// the element copied into a new list), or a Python list's or sequence's elements, read
        /// whole through the typed callbacks before the member runs.
        /// </summary>
        public static IList<T> IListArg<T, TArg, F>(VariantArg* value, int listIndex, int sequenceIndex, int iteratorIndex)
            where TArg : unmanaged where F : IElementIn<T, TArg> =>
            Collection<T, TArg, F, IList<T>>(value, listIndex, sequenceIndex, iteratorIndex, ListOf, "list",
                                              "a list-interface argument");

        /// <summary>
        /// The one reading of the collection arguments: kind 0 or 1 a managed object (null for
        /// None, a TOwn itself, any other managed collection of the element made one by `own`),
        /// 2 a Python list and 3 another sized Python sequence, read whole through the typed
        /// callbacks and made a TOwn by `own`. `noun` names TOwn in the refusal of another
        /// managed object, `argument` the argument in the refusal of another kind.
        /// </summary>
        private static TOwn Collection<T, TArg, F, TOwn>(VariantArg* value, int listIndex, int sequenceIndex, int iteratorIndex,
                                                         Func<IEnumerable<T>, TOwn> own, string noun, string argument)
            where TArg : unmanaged where F : IElementIn<T, TArg> where TOwn : class
        {
            switch (value->Kind)
            {
                case 0:
                case 1:
                    switch (Handles.Get(value->Value))
                    {
                        case null: return null;
                        case TOwn same: return same;
                        case IEnumerable<T> items: return own(items);
                        case object other: throw new InvalidCastException("a " + other.GetType().FullName + " is no " + noun + " of " + typeof(T).FullName);
                    }
                case 2:
                    return own(Read<T, TArg, F>(value->Value, ListShape, listIndex, sequenceIndex, iteratorIndex));
                case 3:
                    if (ReadBlock<T, F>(value->Value, out T[] block)) return own(block);
                    return own(Read<T, TArg, F>(value->Value, SequenceShape, listIndex, sequenceIndex, iteratorIndex));
                default:
                    throw new ArgumentException(argument + " of kind " + value->Kind);
            }
        }

        /// <summary>
        /// A sequence of numbers whose buffer holds them as the element itself (a memoryview or
        /// array of int32 for an int array, ...) copied in one block: what reading it item by
        /// item would give, without the items. An element form that converts (bool from a
        /// byte, handles, records) never takes it.
        /// </summary>
        private static bool ReadBlock<T, F>(IntPtr source, out T[] items)
        {
            items = null;
            if (typeof(F) == typeof(Int32In)) return Marshalling.ReadItemBuffer(source, 'i', out Unsafe.As<T[], int[]>(ref items));
            if (typeof(F) == typeof(UInt32In)) return Marshalling.ReadItemBuffer(source, 'u', out Unsafe.As<T[], uint[]>(ref items));
            if (typeof(F) == typeof(Int16In)) return Marshalling.ReadItemBuffer(source, 'i', out Unsafe.As<T[], short[]>(ref items));
            if (typeof(F) == typeof(UInt16In)) return Marshalling.ReadItemBuffer(source, 'u', out Unsafe.As<T[], ushort[]>(ref items));
            if (typeof(F) == typeof(DoubleIn)) return Marshalling.ReadItemBuffer(source, 'f', out Unsafe.As<T[], double[]>(ref items));
            return false;
        }

        /// <summary>A list of the items: the fresh list read from Python is kept, anything else copied.</summary>
        private static List<T> ListOf<T>(IEnumerable<T> items) => items as List<T> ?? new List<T>(items);

        /// <summary>
        /// An IEnumerable&lt;T&gt; argument: null, the managed enumerable itself, or every item of a
        /// Python iterable (kind 2), iterated once through the typed iterator callbacks before
        /// the member runs.
        /// </summary>
        public static IEnumerable<T> EnumerableArg<T, TArg, F>(VariantArg* value, int listIndex, int sequenceIndex, int iteratorIndex)
            where TArg : unmanaged where F : IElementIn<T, TArg>
        {
            switch (value->Kind)
            {
                case 0:
                case 1:
                    switch (Handles.Get(value->Value))
                    {
                        case null: return null;
                        case IEnumerable<T> items: return items;
                        case object other: throw new InvalidCastException("a " + other.GetType().FullName + " is no enumerable of " + typeof(T).FullName);
                    }
                case 2:
                    IntPtr iterator = ((delegate* unmanaged<IntPtr, IntPtr>)Marshalling.Slot(UcolTable, UcolGetEnumerator))(value->Value);
                    if (iterator == IntPtr.Zero) throw Marshalling.TakePythonError("cannot iterate the argument");
                    try
                    {
                        return Read<T, TArg, F>(iterator, IteratorShape, listIndex, sequenceIndex, iteratorIndex);
                    }
                    finally
                    {
                        Marshalling.DecRef(iterator);
                    }
                default:
                    throw new ArgumentException("an enumerable argument of kind " + value->Kind);
            }
        }

        /// <summary>Every element of the Python object, read through the sub-table of its shape.</summary>
        public static List<T> Read<T, TArg, F>(IntPtr source, int shape, int listIndex, int sequenceIndex, int iteratorIndex)
            where TArg : unmanaged where F : IElementIn<T, TArg>
        {
            var items = new List<T>();
            if (shape == ListShape)
            {
                var getItem = (delegate* unmanaged<IntPtr, int, TArg*, int>)Table(listIndex)[0];
                int length = Length(source, UcolListLength);
                for (int i = 0; i < length; i++)
                {
                    TArg value = default;
                    int status = getItem(source, i, &value);
                    if (status != 0) throw Failed("pylist get_item", status);
                    items.Add(F.In(&value));
                }
            }
            else if (shape == SequenceShape)
            {
                var getItem = (delegate* unmanaged<IntPtr, int, IntPtr*, TArg*, int>)Table(sequenceIndex)[0];
                int length = Length(source, UcolSequenceLength);
                for (int i = 0; i < length; i++)
                {
                    TArg value = default;
                    IntPtr item = IntPtr.Zero;
                    int status = getItem(source, i, &item, &value);
                    if (status != 0) throw Failed("pyseq get_item", status);
                    try { items.Add(F.In(&value)); }
                    finally { Marshalling.DecRef(item); }
                }
            }
            else
            {
                if (iteratorIndex < 0) throw new NotSupportedException("no iterator table for this element type");
                var next = (delegate* unmanaged<IntPtr, IntPtr*, TArg*, int>)Table(iteratorIndex)[0];
                while (true)
                {
                    TArg value = default;
                    IntPtr item = IntPtr.Zero;
                    int status = next(source, &item, &value);
                    if (status == 1) break;
                    if (status != 0) throw Failed("pyiter iter_next", status);
                    try { items.Add(F.In(&value)); }
                    finally { Marshalling.DecRef(item); }
                }
            }
            return items;
        }

        /// <summary>
        /// One list or sequence operation (slot of the sub-table) with an element given
        /// from here, as "status" or "status|ErrorType: message" (the error taken out).
        /// </summary>
        public static string Operate<T, TOut, F>(IntPtr source, int tableIndex, bool sequence, int slot, int index, T element)
            where TOut : unmanaged where F : IElementOut<T, TOut>
        {
            IntPtr* table = Table(tableIndex);
            IntPtr fn = table[slot];
            int status;
            TOut native = F.Out(element);
            switch (sequence ? -1 : slot)
            {
                case 1:  // set_item
                case 3:  // insert
                    status = ((delegate* unmanaged<IntPtr, int, TOut, int>)fn)(source, index, native);
                    break;
                default:  // add, remove, contains, index_of (list); contains, index_of (sequence)
                    status = ((delegate* unmanaged<IntPtr, TOut, int>)fn)(source, native);
                    break;
            }
            string pending = TakePendingError();
            return pending == null ? status.ToString() : status + "|" + pending;
        }

        /// <summary>
        /// One element read (get_item of the list or sequence table at tableIndex):
        /// "status=value", or "status|error" with the error taken out.
        /// </summary>
        public static string GetItem<T, TArg, F>(IntPtr source, int tableIndex, bool sequence, int index)
            where TArg : unmanaged where F : IElementIn<T, TArg>
        {
            TArg value = default;
            int status;
            IntPtr item = IntPtr.Zero;
            if (sequence)
                status = ((delegate* unmanaged<IntPtr, int, IntPtr*, TArg*, int>)Table(tableIndex)[0])(source, index, &item, &value);
            else
                status = ((delegate* unmanaged<IntPtr, int, TArg*, int>)Table(tableIndex)[0])(source, index, &value);
            try
            {
                string pending = TakePendingError();
                if (pending != null) return status + "|" + pending;
                return status == 0 ? status + "=" + F.In(&value) : status.ToString();
            }
            finally { Marshalling.DecRef(item); }
        }

        /// <summary>The pending Python error as the interpreter formats it (cleared), or null when none is.</summary>
        public static string TakePendingError()
        {
            IntPtr text = IntPtr.Zero;
            PyStringArg view;
            if (Native.CatchAndClearError(&text, &view) != 0) return null;
            try { return (Marshalling.Str(&view) ?? "").TrimEnd('\n'); }
            finally { Marshalling.DecRef(text); }
        }
    }
}
