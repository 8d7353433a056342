using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Generic
{
    /// <summary>How one element of type T leaves for the native side, in the native form TOut.</summary>
    public interface IElementOut<T, TOut> where TOut : unmanaged
    {
        static abstract TOut Out(T value);
    }

    public struct Int32Out : IElementOut<int, int> { public static int Out(int value) => value; }
    public struct UInt16Out : IElementOut<ushort, ushort> { public static ushort Out(ushort value) => value; }
    public struct Int16Out : IElementOut<short, short> { public static short Out(short value) => value; }
    public struct UInt32Out : IElementOut<uint, uint> { public static uint Out(uint value) => value; }
    public struct DoubleOut : IElementOut<double, double> { public static double Out(double value) => value; }
    public struct BoolOut : IElementOut<bool, byte> { public static byte Out(bool value) => value ? (byte)1 : (byte)0; }

    /// <summary>A new Python str; a null string crosses as no object at all.</summary>
    public struct StringOut : IElementOut<string, IntPtr> { public static IntPtr Out(string value) => Marshalling.PyStr(value); }

    /// <summary>A new Python bytes-like object; a null array crosses as no object at all.</summary>
    public struct BytesOut : IElementOut<byte[], IntPtr>
    {
        public static IntPtr Out(byte[] value) => value == null ? IntPtr.Zero : Marshalling.ToPython(value);
    }

    /// <summary>The Python object a managed value stands for (None for null).</summary>
    public struct ObjectOut : IElementOut<object, IntPtr> { public static IntPtr Out(object value) => Marshalling.ToPython(value); }

    /// <summary>A fresh handle (boxed for value types); null for a null reference.</summary>
    public struct HandleOut<T> : IElementOut<T, IntPtr> { public static IntPtr Out(T value) => Handles.New(value); }

    /// <summary>A tagged value: the Python implementation itself (kind 2) or a fresh handle (kind 0).</summary>
    public struct TaggedOut<T> : IElementOut<T, VariantArg>
    {
        public static VariantArg Out(T value) =>
            value is IPythonBacked python
                ? new VariantArg { Kind = 2, Value = python.Python }
                : new VariantArg { Kind = 0, Value = Handles.New(value) };
    }

    /// <summary>A managed object that stands for a Python object (borrowed from whoever made it).</summary>
    public interface IPythonBacked
    {
        IntPtr Python { get; }
    }

    /// <summary>
    /// Marks a managed interface that Python code implements: a Python implementation
    /// handed over as itself (VariantArg kind 2) becomes an instance of `Proxy`, made
    /// with the Python object.
    /// </summary>
    [AttributeUsage(AttributeTargets.Interface)]
    public sealed class PythonImplementedAttribute : Attribute
    {
        public PythonImplementedAttribute(Type proxy)
        {
            Proxy = proxy;
        }

        public Type Proxy { get; }
    }

    /// <summary>
    /// The managed stand-in of a Python implementation of an interface. It may be kept
    /// in a managed collection beyond the call that made it, so it holds a reference to
    /// the Python object; having no thread with the interpreter lock to let go of it on,
    /// the stand-in keeps it (one per Python object, see PythonImplementations) for the
    /// life of the process.
    /// </summary>
    public abstract unsafe class PythonImplementation : IPythonBacked, IDisposable
    {
        private bool _released;

        protected PythonImplementation(IntPtr python)
        {
            if (python == IntPtr.Zero) throw new ArgumentNullException(nameof(python));
            ((delegate* unmanaged<IntPtr, void>)Native.ObjApi[1])(python);
            Python = python;
        }

        public IntPtr Python { get; }

        /// <summary>Gives the Python reference back (once); a stand-in that was disposed calls nothing more.</summary>
        public void Dispose()
        {
            if (_released) return;
            _released = true;
            Marshalling.DecRef(Python);
        }

        /// <summary>Two stand-ins of one Python object are the same implementation.</summary>
        public override bool Equals(object other) => other is PythonImplementation same && same.Python == Python;

        public override int GetHashCode() => Python.GetHashCode();
    }

    public static class PythonImplementations
    {
        /// <summary>The managed stand-in of a Python implementation of T, when T is implementable from Python.</summary>
        public static bool TryStand<T>(IntPtr python, out T standing)
        {
            var marker = (PythonImplementedAttribute)Attribute.GetCustomAttribute(typeof(T), typeof(PythonImplementedAttribute));
            if (marker == null || python == IntPtr.Zero)
            {
                standing = default;
                return false;
            }
            var key = (marker.Proxy, python);
            if (!Made.TryGetValue(key, out object made))
                Made[key] = made = Activator.CreateInstance(marker.Proxy, python);
            standing = (T)made;
            return true;
        }

        /// <summary>One stand-in per Python object and interface, so each holds one reference.</summary>
        private static readonly System.Collections.Generic.Dictionary<(Type, IntPtr), object> Made =
            new System.Collections.Generic.Dictionary<(Type, IntPtr), object>();
    }

    /// <summary>
    /// The members of the generic shims, written once over the element type and its
    /// native form; the generated shim classes (one per kind and element tag) forward here.
    /// </summary>
    public static unsafe class GenericShims
    {
        /// <summary>0 with the next element in `*item`, 1 at the end, 2 on failure (reported).</summary>
        public static int MoveNext<T, TOut, F>(IntPtr enumerator, TOut* item)
            where TOut : unmanaged where F : IElementOut<T, TOut>
        {
            try
            {
                var source = (IEnumerator<T>)Handles.Get(enumerator);
                if (!source.MoveNext()) return 1;
                *item = F.Out(source.Current);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 2); }
        }

        /// <summary>
        /// 0 with the enumerator in `*result`: a fresh handle (kind 0, null when the
        /// enumerable gives none) or the Python object a proxy stands for (kind 2);
        /// -1 on failure (reported).
        /// </summary>
        public static int GetEnumerator<T>(IntPtr enumerable, VariantArg* result)
        {
            try
            {
                object target = Handles.Get(enumerable);
                if (target is IPythonBacked python)
                {
                    *result = new VariantArg { Kind = 2, Value = python.Python };
                    return 0;
                }
                IEnumerator<T> enumerator = ((IEnumerable<T>)target).GetEnumerator();
                *result = new VariantArg { Kind = 0, Value = Handles.New(enumerator) };
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>A member whose behaviour comes with the wrapper kind that uses it: fails, reported.</summary>
        public static int NotBuilt(string shim, string member)
        {
            Native.Report(new NotSupportedException(shim + "." + member + " is not built yet"));
            return -1;
        }
    }

    /// <summary>
    /// Elements the test probe collects from a Python list: read through the untyped
    /// list callbacks as System.Object values, then converted to the element type.
    /// </summary>
    public static unsafe class GenericSources
    {
        private const int UcolTable = 4, UcolListLength = 0, OlistTable = 5, OlistGetItem = 0;

        public static List<T> Read<T>(IntPtr list)
        {
            int length = ((delegate* unmanaged<IntPtr, int>)Marshalling.Slot(UcolTable, UcolListLength))(list);
            if (length < 0) throw Marshalling.TakePythonError("cannot read the length of the list");
            var getItem = (delegate* unmanaged<IntPtr, int, VariantArg*, int>)Marshalling.Slot(OlistTable, OlistGetItem);
            var items = new List<T>(length);
            for (int i = 0; i < length; i++)
            {
                VariantArg value;
                if (getItem(list, i, &value) != 0) throw Marshalling.TakePythonError("cannot read item " + i);
                items.Add(Coerce<T>(Marshalling.Any(&value)));
            }
            return items;
        }

        public static T Coerce<T>(object value)
        {
            if (value == null || value is T) return (T)value;
            return (T)Convert.ChangeType(value, typeof(T));
        }

        /// <summary>
        /// A probe enumerable of the given behaviour (mode): 0 the list itself; 1 an
        /// enumerator that throws before element `at`; 2 GetEnumerator throws; 3
        /// GetEnumerator gives null; 4 stands for the Python object itself; 5 an array of the elements.
        /// </summary>
        public static IntPtr New<T>(IntPtr list, int mode, int at)
        {
            switch (mode)
            {
                case 0: return Handles.New(Read<T>(list));
                case 1: return Handles.New(new ProbeSource<T>(Read<T>(list), mode, at));
                case 2:
                case 3: return Handles.New(new ProbeSource<T>(new List<T>(), mode, at));
                case 4: return Handles.New(new PythonBackedSource<T>(list));
                case 5: return Handles.New(Read<T>(list).ToArray());
                default: throw new ArgumentOutOfRangeException(nameof(mode), mode, "unknown probe source mode");
            }
        }

        /// <summary>A fresh handle to a new enumerator over the elements of the list.</summary>
        public static IntPtr NewEnumerator<T>(IntPtr list) => Handles.New(((IEnumerable<T>)Read<T>(list)).GetEnumerator());
    }

    public sealed class ProbeSource<T> : IEnumerable<T>
    {
        private readonly List<T> _items;
        private readonly int _mode;
        private readonly int _at;

        public ProbeSource(List<T> items, int mode, int at)
        {
            _items = items;
            _mode = mode;
            _at = at;
        }

        public IEnumerator<T> GetEnumerator()
        {
            if (_mode == 2) throw new InvalidOperationException("GetEnumerator failed on request");
            if (_mode == 3) return null;
            return Enumerate();
        }

        private IEnumerator<T> Enumerate()
        {
            for (int i = 0; i < _items.Count; i++)
            {
                if (i == _at) throw new InvalidOperationException("MoveNext failed on request at " + i);
                yield return _items[i];
            }
        }

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();
    }

    public sealed class PythonBackedSource<T> : IEnumerable<T>, IPythonBacked
    {
        public PythonBackedSource(IntPtr python)
        {
            Python = python;
        }

        public IntPtr Python { get; }

        public IEnumerator<T> GetEnumerator() =>
            throw new NotSupportedException("a Python-backed enumerable is enumerated from Python only");

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();
    }
}

namespace Zorvik.Tesmar.Testing
{
    public static unsafe partial class GenericProbe
    {
        /// <summary>
        /// A fresh handle to a new scene object of the given type name (under Zorvik.Orbyte,
        /// "+" before a nested type's name) made with the name, or without arguments for a
        /// negative name length.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewNamed(ushort* type, int typeLength, ushort* name, int nameLength)
        {
            try
            {
                Type found = typeof(Zorvik.Orbyte.Node).Assembly.GetType("Zorvik.Orbyte." + new string((char*)type, 0, typeLength), true);
                object made = nameLength < 0
                    ? Activator.CreateInstance(found)
                    : Activator.CreateInstance(found, new string((char*)name, 0, nameLength));
                return Handles.New(made);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
