using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>Optional value result: a has-value flag and the handle of the boxed value.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct OptionalHandle
    {
        public int HasValue;
        public IntPtr Value;
    }

    /// <summary>
    /// Boxing discipline of value types. A value-type wrapper's handle names one box that
    /// belongs to that wrapper alone: setters and mutating methods change that box in place,
    /// every result and static member is boxed afresh, and a value argument is copied out of
    /// its box, never kept.
    /// </summary>
    public static unsafe class ValueBoxes
    {
        /// <summary>The boxed value behind a wrapper's handle, by reference.</summary>
        public static ref T Ref<T>(IntPtr handle) where T : struct
        {
            object box = Handles.Get(handle);
            if (box is T) return ref Unsafe.Unbox<T>(box);
            throw new InvalidCastException("the handle 0x" + handle.ToString("x") + " refers to a " +
                                           (box?.GetType().FullName ?? "null") + ", not to a " + typeof(T).FullName);
        }

        /// <summary>A copy of a value argument.</summary>
        public static T Value<T>(VariantArg* v) where T : struct
        {
            object value = Marshalling.Any(v);
            if (value is T copy) return copy;
            throw new InvalidCastException("a " + (value?.GetType().FullName ?? "null") + " is no " + typeof(T).FullName);
        }

        /// <summary>A fresh box of the value.</summary>
        public static IntPtr Box<T>(T value) where T : struct => Handles.New(value);

        /// <summary>
        /// An array argument: null, a managed array, or a Python list or sequence read item by item.
        /// </summary>
        public static T[] ArrayOf<T>(VariantArg* v)
        {
            object value = Marshalling.Any(v);
            switch (value)
            {
                case null: return null;
                case T[] array: return array;
                case IEnumerable items:
                    var list = new List<T>();
                    foreach (object item in items) list.Add((T)item);
                    return list.ToArray();
                default:
                    throw new InvalidCastException("a " + value.GetType().FullName + " is no array of " + typeof(T).FullName);
            }
        }

        public static OptionalHandle Optional<T>(T? value) where T : struct =>
            value.HasValue ? new OptionalHandle { HasValue = 1, Value = Handles.New(value.Value) } : default;

        /// <summary>
        /// A value converted to another type: itself when it already is one, else through a public
        /// constructor of the target taking the value's type; null when neither exists.
        /// </summary>
        public static object ConvertTo(object value, Type target)
        {
            if (value == null) return null;
            if (target == null || target.IsInstanceOfType(value)) return value;
            var ctor = target.GetConstructor(new[] { value.GetType() });
            return ctor?.Invoke(new[] { value });
        }
    }
}
