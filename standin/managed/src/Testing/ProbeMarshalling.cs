using System;
using System.Collections.Generic;
using System.Linq;
using System.Runtime.InteropServices;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>
    /// The marshalling helpers the shims call, driven the way a shim drives them:
    /// a System.Object argument record in, a new Python reference out, every failure
    /// reported through the exception callback.
    /// </summary>
    public static unsafe partial class Probe
    {
        /// <summary>Any() then ToPython(): a Python value through its managed form and back.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr MarshalRoundTrip(VariantArg* value)
        {
            try { return Marshalling.ToPython(Marshalling.Any(value)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The managed form Any() gives, described: "Int32", "List[String,Array[Double]]", "null" ...</summary>
        [UnmanagedCallersOnly]
        public static IntPtr MarshalDescribe(VariantArg* value)
        {
            try { return Marshalling.PyStr(MarshalDescription(Marshalling.Any(value))); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        private static string MarshalDescription(object value)
        {
            switch (value)
            {
                case null: return "null";
                case List<object> list: return "List[" + string.Join(",", list.Select(MarshalDescription)) + "]";
                case object[] array: return "Array[" + string.Join(",", array.Select(MarshalDescription)) + "]";
                case DateTime dateTime: return "DateTime(" + dateTime.Kind + ")";
                default: return value.GetType().Name;
            }
        }

        /// <summary>Managed values no Python value reads into, by number, as ToPython() hands them over.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr MarshalManagedSample(int which)
        {
            try { return Marshalling.ToPython(MarshalSample(which)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        private static object MarshalSample(int which)
        {
            switch (which)
            {
                case 0: return null;
                case 1: return 'A';
                case 2: return (short)-7;
                case 3: return (byte)200;
                case 4: return uint.MaxValue;
                case 5: return 1.5f;
                case 6: return new Version(1, 2, 3);
                case 7: return new DateTime(2024, 1, 2, 3, 4, 5, DateTimeKind.Utc);
                case 8: return new List<object> { 1, "two", null, new object[] { 3.5, true }, new List<object>() };
                case 9: return new string[] { "a", "b" };
                case 10:
                {
                    var itself = new List<object> { 1 };
                    itself.Add(new List<object> { itself });
                    return itself;
                }
                case 11: return MarshalNested(Marshalling.MaxNesting);
                case 12: return MarshalNested(Marshalling.MaxNesting + 1);
                case 13: return new List<object> { 1, '\ud800' };
                case 14: return new ProbeItem(14, 0, 0);
                case 15: return new List<object> { new ProbeItem(15, 0, 0), new ProbePoint(1, 5, 0) };
                case 16: return new byte[] { 0, 255 };
                case 17: return "\u20ac\U0001F600";
                case 18: return (sbyte)-128;
                case 19: return (ushort)65535;
                case 20: return new DateTimeOffset(2024, 1, 2, 3, 4, 5, TimeSpan.FromHours(-5));
                default: throw new ArgumentOutOfRangeException(nameof(which), which, "no such sample");
            }
        }

        /// <summary>`depth` lists, each the only item of the one around it.</summary>
        private static List<object> MarshalNested(int depth)
        {
            var outer = new List<object>();
            List<object> current = outer;
            for (int i = 1; i < depth; i++)
            {
                var inner = new List<object>();
                current.Add(inner);
                current = inner;
            }
            return outer;
        }

        /// <summary>
        /// A round trip with the System.Object write callback taken out of its table for
        /// the duration of the call, as it is before that callback is registered.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr MarshalRoundTripWithoutObjects(VariantArg* value)
        {
            IntPtr* write = Native.StaticTables[1];
            IntPtr saved = write[0];
            try
            {
                write[0] = IntPtr.Zero;
                return Marshalling.ToPython(Marshalling.Any(value));
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
            finally { write[0] = saved; }
        }

        /// <summary>Str() of a string view, back as a Python str (None for the null string).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr MarshalStr(PyStringArg* view)
        {
            try { return Marshalling.ToPython(Marshalling.Str(view)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>PyStr(null): zero with no error pending, for the native side to turn into None.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr MarshalNullPyStr()
        {
            try { return Marshalling.PyStr(null); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>FromHandle of the handle as a ProbeItem (0), ProbePoint (1), object (2) or ProbePoint? (3): its string form.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr MarshalFromHandle(IntPtr handle, int which)
        {
            try
            {
                object found;
                switch (which)
                {
                    case 0: found = Marshalling.FromHandle<ProbeItem>(handle); break;
                    case 1: found = Marshalling.FromHandle<ProbePoint>(handle); break;
                    case 2: found = Marshalling.FromHandle<object>(handle); break;
                    case 3: found = Marshalling.FromHandle<ProbePoint?>(handle); break;
                    default: throw new ArgumentOutOfRangeException(nameof(which), which, "no such target type");
                }
                return Marshalling.ToPython(found?.ToString());
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
