using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>A disposable that counts its disposals and can fail them.</summary>
    public sealed class FixedProbeDisposable : IDisposable
    {
        public readonly int Key;
        public readonly bool FailDispose;
        public int DisposeCount;

        public FixedProbeDisposable(int key, bool failDispose)
        {
            Key = key;
            FailDispose = failDispose;
        }

        public void Dispose()
        {
            DisposeCount++;
            if (FailDispose) throw new InvalidOperationException("Dispose failed for disposable " + Key);
        }

        public override string ToString() => "disposable#" + Key;
    }

    /// <summary>A plain managed object: neither disposable nor enumerable.</summary>
    public sealed class FixedProbeToken
    {
        public readonly int Key;
        public FixedProbeToken(int key) => Key = key;
        public override string ToString() => "token#" + Key;
    }

    /// <summary>Yields `count` numbers, then fails as its mode says.</summary>
    public sealed class FixedProbeFailingEnumerator : IEnumerator
    {
        public const int ThrowOnMoveNext = 0;
        public const int UndecodableItem = 1;

        private readonly int _count;
        private readonly int _mode;
        private int _position = -1;

        public FixedProbeFailingEnumerator(int count, int mode)
        {
            _count = count;
            _mode = mode;
        }

        public bool MoveNext()
        {
            _position++;
            if (_position >= _count && _mode == ThrowOnMoveNext)
                throw new InvalidOperationException("enumeration failed after " + _count + " items");
            return true;
        }

        // a lone surrogate: the string builder cannot decode it
        public object Current => _position < _count ? (object)_position : "bad\ud800";

        public void Reset() => _position = -1;
    }

    /// <summary>An enumerable that cannot hand out an enumerator.</summary>
    public sealed class FixedProbeFailingEnumerable : IEnumerable
    {
        public IEnumerator GetEnumerator() => throw new InvalidOperationException("no enumerator today");
    }

    /// <summary>Managed objects for the disposable, enumerator, enumerable and reflection tests.</summary>
    public static unsafe partial class Probe
    {
        /// <summary>The mixed items the enumerator and enumerable probes hand out.</summary>
        private static List<object> FixedMixedItems() =>
            new List<object> { 7, "two", 2.5, new FixedProbeToken(41), null, true, 1L << 40 };

        [UnmanagedCallersOnly]
        public static IntPtr NewFixedDisposable(int key, byte failDispose)
        {
            try { return Handles.New(new FixedProbeDisposable(key, failDispose != 0)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static int FixedDisposeCount(IntPtr handle)
        {
            try { return ((FixedProbeDisposable)Handles.Get(handle)).DisposeCount; }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr NewFixedToken(int key)
        {
            try { return Handles.New(new FixedProbeToken(key)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>An enumerator over the mixed items (a List enumerator, which is also disposable).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewFixedMixedEnumerator()
        {
            try { return Handles.New(((IEnumerable)FixedMixedItems()).GetEnumerator()); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr NewFixedFailingEnumerator(int count, int mode)
        {
            try { return Handles.New(new FixedProbeFailingEnumerator(count, mode)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The mixed items as a List (an IEnumerable that is not IDisposable).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewFixedMixedEnumerable()
        {
            try { return Handles.New(FixedMixedItems()); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr NewFixedFailingEnumerable()
        {
            try { return Handles.New(new FixedProbeFailingEnumerable()); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>An enumerable standing for a Python object, which the caller keeps alive.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewFixedPythonEnumerable(IntPtr python, byte standsForIterator)
        {
            try { return Handles.New(new SiApiEnumerable.PythonBacked(python, standsForIterator != 0)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>A System.Type: 0 FixedProbeDisposable, 1 IDisposable, 2 String.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewFixedTypeHandle(int which)
        {
            try
            {
                Type[] types = { typeof(FixedProbeDisposable), typeof(IDisposable), typeof(string) };
                return Handles.New(types[which]);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr NewFixedEnumValue(int value)
        {
            try { return Handles.New((DayOfWeek)value); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>
        /// What a (borrowed) handle stands for, as a new Python str: "null", "Type:" and
        /// the full name for a System.Type, else the full type name, ":" and the text.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr DescribeFixedHandle(IntPtr handle)
        {
            try
            {
                object target = Handles.Get(handle);
                string text = target switch
                {
                    null => "null",
                    Type type => "Type:" + type.FullName,
                    _ => target.GetType().FullName + ":" + target,
                };
                return Native.PyString(text);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
