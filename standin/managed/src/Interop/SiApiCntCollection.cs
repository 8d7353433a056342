using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>A Python error is already pending: the shim returns its failure value without reporting.</summary>
    internal sealed class PythonErrorPending : Exception
    {
    }

    /// <summary>
    /// What the collection shims share: values between the VariantArg records and managed
    /// objects, Python-style index arithmetic, and the test switches (declining bulk
    /// operations, failing a chosen member, recording the calls).
    /// </summary>
    internal static unsafe class SiApiCollectionSupport
    {
        private const int ReadTable = 0;
        private const int WriteTable = 1;

        /// <summary>When set, SqInplaceConcat and MpSetItems answer "not handled".</summary>
        public static bool DeclineBulk;
        /// <summary>When set, elements handed over as finished Python objects come back as no object, without an error.</summary>
        public static bool NoObjectElements;
        /// <summary>The member (e.g. "btp_IsAssignable") that throws on its next calls; null for none.</summary>
        public static string FailMember;
        /// <summary>
        /// When set, btp_ReInterpretObj fails after it delivered its result handle (status 0,
        /// the error reported): the caller owns that handle and must release it, once.
        /// </summary>
        public static bool ReinterpretResultRefused;
        public static bool Recording;
        public static readonly List<string> Calls = new List<string>();

        public static void Enter(string shim, string member, params object[] arguments)
        {
            if (Recording)
                Calls.Add(shim + "." + member + (arguments.Length == 0 ? "" : "(" + string.Join(",", arguments) + ")"));
            if (FailMember != null && FailMember == member)
                throw new InvalidOperationException(shim + "." + member + " failed on request");
        }

        public static void RefuseReinterpretResult()
        {
            if (ReinterpretResultRefused) throw new InvalidOperationException("the reinterpreted result was refused on request");
        }

        /// <summary>The failure value of a shim, after reporting the exception unless Python already has one.</summary>
        public static int Fail(Exception e, int value)
        {
            if (!(e is PythonErrorPending)) Native.Report(e);
            return value;
        }

        public static IntPtr FailPtr(Exception e)
        {
            if (!(e is PythonErrorPending)) Native.Report(e);
            return IntPtr.Zero;
        }

        public static T Target<T>(IntPtr handle, string kind) where T : class
        {
            object target = Handles.Get(handle);
            if (target is T typed) return typed;
            throw new InvalidCastException("the handle does not refer to " + kind + " (" +
                                           (target == null ? "null" : target.GetType().FullName) + ")");
        }

        // ------------------------------------------------------------ Python to managed

        /// <summary>The managed value of a System.Object record, read through the read callbacks.</summary>
        public static object FromVariant(VariantArg* value)
        {
            switch (value->Kind)
            {
                case 0:
                case 1:
                    return Handles.Get(value->Value);
                case 2:
                {
                    PyStringArg view;
                    if (((delegate* unmanaged<IntPtr, PyStringArg*, int>)Marshalling.Slot(ReadTable, 0))(value->Value, &view) != 1)
                        throw new PythonErrorPending();
                    return Text(view);
                }
                case 4:
                    return Marshalling.ReadBoolAnswer(value->Value) != 0;
                case 5:
                    switch (Marshalling.ReadInteger(value->Value, out long wide))
                    {
                        case 1:
                        case 2:
                            // one managed form per number, so that equal Python numbers stay equal
                            if (wide >= int.MinValue && wide <= int.MaxValue) return (int)wide;
                            return wide;
                        case 3:
                            throw new OverflowException("the collections hold integers of at most 64 bits, signed");
                        default:
                            throw new PythonErrorPending();
                    }
                case 6:
                    return Marshalling.ReadDouble(value->Value, out double real) ? real : throw new PythonErrorPending();
                default:
                    throw new NotSupportedException("the collections hold no values of kind " + value->Kind);
            }
        }

        /// <summary>The managed object behind a source record of kind 0 or 1, else null.</summary>
        public static object FromSource(VariantArg* source) =>
            source != null && source->Kind <= 1 ? Handles.Get(source->Value) : null;

        private static string Text(PyStringArg view)
        {
            if (view.Length < 0) return null;
            switch (view.UnitSize)
            {
                case 1:
                {
                    var chars = new char[view.Length];
                    for (int i = 0; i < view.Length; i++) chars[i] = (char)((byte*)view.Chars)[i];
                    return new string(chars);
                }
                case 2:
                    return new string((char*)view.Chars, 0, view.Length);
                default:
                {
                    var text = new StringBuilder(view.Length);
                    for (int i = 0; i < view.Length; i++) text.Append(char.ConvertFromUtf32((int)((uint*)view.Chars)[i]));
                    return text.ToString();
                }
            }
        }

        // ------------------------------------------------------------ managed to Python

        /// <summary>
        /// A new reference to the Python form of a managed element: the scalars the write
        /// table knows, a str, or else the object itself as a System.Object. A builder's
        /// failure leaves its Python error pending (PythonErrorPending).
        /// </summary>
        public static IntPtr ToPython(object value)
        {
            IntPtr result;
            switch (value)
            {
                case null:
                    result = ((delegate* unmanaged<IntPtr>)Native.ObjApi[0])();
                    break;
                case bool flag:
                    result = ((delegate* unmanaged<byte, IntPtr>)Marshalling.Slot(WriteTable, 1))(flag ? (byte)1 : (byte)0);
                    break;
                case int number:
                    result = ((delegate* unmanaged<int, IntPtr>)Marshalling.Slot(WriteTable, 2))(number);
                    break;
                case long wide:
                    result = ((delegate* unmanaged<long, IntPtr>)Marshalling.Slot(WriteTable, 4))(wide);
                    break;
                case double real:
                    result = ((delegate* unmanaged<double, IntPtr>)Marshalling.Slot(WriteTable, 6))(real);
                    break;
                case string text:
                    result = Marshalling.StrRaw(text);
                    break;
                default:
                    result = ((delegate* unmanaged<IntPtr, IntPtr>)Marshalling.Slot(WriteTable, 0))(Handles.New(value));
                    break;
            }
            if (result == IntPtr.Zero) throw new PythonErrorPending();
            return result;
        }

        public static void Release(IntPtr obj) => Marshalling.DecRef(obj);

        // ------------------------------------------------------------ searching

        public static int CountOf(IEnumerable items, object value)
        {
            int count = 0;
            foreach (object item in items)
                if (Equals(item, value)) count++;
            return count;
        }

        public static bool Contains(IEnumerable items, object value)
        {
            foreach (object item in items)
                if (Equals(item, value)) return true;
            return false;
        }

        /// <summary>list.index over [start, stop): bounds given as Python gives them, negatives from the end.</summary>
        public static int IndexBy(IList list, int startGiven, int start, int stopGiven, int stop, object value)
        {
            int n = list.Count;
            int from = startGiven != 0 ? Bound(start, n) : 0;
            int to = stopGiven != 0 ? Bound(stop, n) : n;
            for (int i = from; i < to; i++)
                if (Equals(list[i], value)) return i;
            return -1;
        }

        private static int Bound(int index, int n)
        {
            long bound = index < 0 ? (long)index + n : index;
            return (int)Math.Max(0, Math.Min(bound, n));
        }

        /// <summary>Where list.insert puts an element: negatives from the end, clamped to the ends.</summary>
        public static int InsertPosition(int index, int n) => Bound(index, n);

        /// <summary>The elements in Python's order, stably, descending when asked.</summary>
        public static object[] Sorted(IList list, int reversed) => PythonOrder.Sorted(list, reversed != 0);

        public static object[] Snapshot(ICollection items)
        {
            var copy = new object[items.Count];
            items.CopyTo(copy, 0);
            return copy;
        }

        public static void WriteBack(IList list, object[] items)
        {
            for (int i = 0; i < items.Length; i++) list[i] = items[i];
        }

        public static void ReverseInPlace(IList list)
        {
            object[] items = Snapshot(list);
            Array.Reverse(items);
            WriteBack(list, items);
        }

        // ------------------------------------------------------------ shared list members

        public static int GetItem(IList list, int index, IntPtr* item)
        {
            if (index < 0 || index >= list.Count) return 2;
            *item = ToPython(list[index]);
            return 0;
        }

        public static int SetItem(IList list, int index, VariantArg* value)
        {
            if (index < 0 || index >= list.Count) return 2;
            list[index] = FromVariant(value);
            return 0;
        }

        public static int Pop(IList list, int indexGiven, int index, IntPtr* item)
        {
            int n = list.Count;
            if (n == 0) return 1;
            int position = indexGiven != 0 ? (index < 0 ? index + n : index) : n - 1;
            if (position < 0 || position >= n) return 2;
            IntPtr converted = ToPython(list[position]);
            try
            {
                list.RemoveAt(position);
            }
            catch
            {
                Release(converted);
                throw;
            }
            *item = converted;
            return 0;
        }

        /// <summary>Stores source[k] at start + k * step; the source is copied first, since it may be the list itself.</summary>
        public static void SetItems(IList list, ICollection source, int start, int step)
        {
            object[] items = Snapshot(source);
            for (int k = 0; k < items.Length; k++) list[start + k * step] = items[k];
        }

        /// <summary>Removes count elements from start downwards by step (negative); higher indexes go first.</summary>
        public static void RemoveItems(IList list, int start, int count, int step)
        {
            if (count == 0) return;
            if (step >= 0) throw new ArgumentOutOfRangeException(nameof(step), "a slice deletion runs downwards");
            for (int k = 0; k < count; k++) list.RemoveAt(start + k * step);
        }

        public static void Repeat(IList list, int count)
        {
            if (count <= 0)
            {
                list.Clear();
                return;
            }
            object[] items = Snapshot(list);
            for (int copy = 1; copy < count; copy++)
                foreach (object item in items) list.Add(item);
        }
    }

    /// <summary>The fixed shim of the non-generic ICollection.</summary>
    public static unsafe class SiApiCntCollection
    {
        private static readonly CollectionShim<ICollection> Shim = new CollectionShim<ICollection>("Collection", "an ICollection");

        [UnmanagedCallersOnly]
        public static int SqLength(IntPtr handle) => Shim.SqLength(handle);

        [UnmanagedCallersOnly]
        public static int SqContains(IntPtr handle, VariantArg* value) => Shim.SqContainsByEquals(handle, value);

        [UnmanagedCallersOnly]
        public static int CountOf(IntPtr handle, VariantArg* value) => Shim.CountOf(handle, value);

        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(VariantArg* value) => Shim.IsAssignableSource(value);

        [UnmanagedCallersOnly]
        public static int btp_TypeOf(IntPtr* type) => Shim.TypeOf(type);

        [UnmanagedCallersOnly]
        public static int btp_CastTo(VariantArg* value, IntPtr* result) => Shim.CastSource("btp_CastTo", value, result);

        [UnmanagedCallersOnly]
        public static int btp_CastAs(VariantArg* value, IntPtr* result) => Shim.CastSource("btp_CastAs", value, result);
    }
}
