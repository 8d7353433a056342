using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Linq.Expressions;
using System.Reflection;
using System.Text;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte
{
    internal static class DocumentTypes
    {
        private static readonly Dictionary<string, Type> byKeyword = new Dictionary<string, Type>(StringComparer.Ordinal)
        {
            ["bool"] = typeof(bool), ["byte"] = typeof(byte), ["sbyte"] = typeof(sbyte), ["short"] = typeof(short),
            ["ushort"] = typeof(ushort), ["int"] = typeof(int), ["uint"] = typeof(uint), ["long"] = typeof(long),
            ["ulong"] = typeof(ulong), ["float"] = typeof(float), ["double"] = typeof(double), ["decimal"] = typeof(decimal),
            ["char"] = typeof(char), ["string"] = typeof(string), ["object"] = typeof(object), ["date"] = typeof(DateTime),
        };

        private static readonly Dictionary<Type, string> keywordOf = Invert();

        private static Dictionary<Type, string> Invert()
        {
            var keywords = new Dictionary<Type, string>();
            foreach (KeyValuePair<string, Type> pair in byKeyword) keywords[pair.Value] = pair.Key;
            return keywords;
        }

        /// <summary>A number type written bare where its type is known.</summary>
        public static bool IsNumber(Type type) => FactsOf(type).Number;

        public static bool IsBare(Type type) => FactsOf(type).Bare;

        /// <summary>The name a type is written by; null for a type the document does not carry.</summary>
        public static string NameOf(Type type) => FactsOf(type).Name;

        /// <summary>Whether the type's values are written by their text alone and compare as they are written (numbers other than decimal, enumerations).</summary>
        public static bool IsPlain(Type type) => FactsOf(type).Plain;

        private sealed class Facts
        {
            public bool Number, Bare, Plain;
            public string Name;
        }

        private static readonly System.Collections.Concurrent.ConcurrentDictionary<Type, Facts> facts =
            new System.Collections.Concurrent.ConcurrentDictionary<Type, Facts>();

        private static Facts FactsOf(Type type) =>
            facts.TryGetValue(type, out Facts known) ? known : facts.GetOrAdd(type, t =>
            {
                bool number = t.IsPrimitive && t != typeof(bool) && t != typeof(IntPtr) && t != typeof(UIntPtr) || t == typeof(decimal);
                return new Facts
                {
                    Number = number,
                    Bare = number || t.IsEnum,
                    Plain = (t.IsPrimitive && t != typeof(IntPtr) && t != typeof(UIntPtr)) || t.IsEnum,
                    Name = FindName(t),
                };
            });

        private static string FindName(Type type)
        {
            if (keywordOf.TryGetValue(type, out string keyword)) return keyword;
            if (type.IsArray && type.GetArrayRank() == 1 && NameOf(type.GetElementType()) != null) return NameOf(type.GetElementType()) + "[]";
            if (type.IsEnum && type.Assembly == typeof(Scene).Assembly) return type.FullName;
            return DocumentMember.IsModelClass(type) || DocumentMember.IsModelValue(type) ? type.FullName : null;
        }

        /// <summary>The type a name written by NameOf stands for; null for any other name.</summary>
        public static Type Named(string name)
        {
            if (byKeyword.TryGetValue(name, out Type type)) return type;
            if (name.EndsWith("[]", StringComparison.Ordinal))
            {
                Type item = Named(name.Substring(0, name.Length - 2));
                return item?.MakeArrayType();
            }
            type = typeof(Scene).Assembly.GetType(name, false);
            return type != null && NameOf(type) == name ? type : null;
        }

        public static string Number(object value) =>
            value switch
            {
                double d => d.ToString("R", CultureInfo.InvariantCulture),
                float f => f.ToString("R", CultureInfo.InvariantCulture),
                char c => ((int)c).ToString(CultureInfo.InvariantCulture),
                _ => Convert.ToString(value, CultureInfo.InvariantCulture),
            };

        public static bool TryNumber(string text, Type type, out object value)
        {
            const NumberStyles integer = NumberStyles.AllowLeadingSign;
            const NumberStyles real = NumberStyles.Float;
            CultureInfo c = CultureInfo.InvariantCulture;
            bool ok;
            if (type == typeof(double)) { ok = double.TryParse(text, real, c, out double v); value = v; }
            else if (type == typeof(float)) { ok = float.TryParse(text, real, c, out float v); value = v; }
            else if (type == typeof(decimal)) { ok = decimal.TryParse(text, real, c, out decimal v); value = v; }
            else if (type == typeof(int)) { ok = int.TryParse(text, integer, c, out int v); value = v; }
            else if (type == typeof(long)) { ok = long.TryParse(text, integer, c, out long v); value = v; }
            else if (type == typeof(short)) { ok = short.TryParse(text, integer, c, out short v); value = v; }
            else if (type == typeof(sbyte)) { ok = sbyte.TryParse(text, integer, c, out sbyte v); value = v; }
            else if (type == typeof(byte)) { ok = byte.TryParse(text, integer, c, out byte v); value = v; }
            else if (type == typeof(ushort)) { ok = ushort.TryParse(text, integer, c, out ushort v); value = v; }
            else if (type == typeof(uint)) { ok = uint.TryParse(text, integer, c, out uint v); value = v; }
            else if (type == typeof(ulong)) { ok = ulong.TryParse(text, integer, c, out ulong v); value = v; }
            else if (type == typeof(char)) { ok = ushort.TryParse(text, integer, c, out ushort v); value = (char)v; }
            else { ok = false; value = null; }
            return ok;
        }

        /// <summary>The fields a value type is written by, in the order it declares them.</summary>
        public static FieldInfo[] FieldsOf(Type type) =>
            fields.GetOrAdd(type, t => t.GetFields(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance));

        private static readonly System.Collections.Concurrent.ConcurrentDictionary<Type, FieldInfo[]> fields =
            new System.Collections.Concurrent.ConcurrentDictionary<Type, FieldInfo[]>();

        /// <summary>Readers of the fields FieldsOf gives, compiled once a type.</summary>
        public static Func<object, object>[] FieldReadersOf(Type type) =>
            readers.GetOrAdd(type, t => Array.ConvertAll(FieldsOf(t), field =>
            {
                var boxed = System.Linq.Expressions.Expression.Parameter(typeof(object), "value");
                var read = System.Linq.Expressions.Expression.Field(System.Linq.Expressions.Expression.Unbox(boxed, t), field);
                return System.Linq.Expressions.Expression.Lambda<Func<object, object>>(
                    System.Linq.Expressions.Expression.Convert(read, typeof(object)), boxed).Compile();
            }));

        private static readonly System.Collections.Concurrent.ConcurrentDictionary<Type, Func<object, object>[]> readers =
            new System.Collections.Concurrent.ConcurrentDictionary<Type, Func<object, object>[]>();
    }
}
