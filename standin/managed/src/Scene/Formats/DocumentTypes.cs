using System;
using System.Collections.Concurrent;
using System.Collections.Generic;
using System.Globalization;
using System.Linq.Expressions;
using System.Reflection;
using System.Text;

namespace Zorvik.Orbyte
{
    /// <summary>
    /// What the scene document knows of a type, found once a type: the document asks it of
    /// every value it writes or reads, so this is the one cache of facts about types the
    /// document code keeps.
    /// </summary>
    internal sealed class DocumentType
    {
        private static readonly ConcurrentDictionary<Type, DocumentType> known = new ConcurrentDictionary<Type, DocumentType>();

        public static DocumentType Of(Type type) =>
            known.TryGetValue(type, out DocumentType facts) ? facts : known.GetOrAdd(type, t => new DocumentType(t));

        private const BindingFlags AnyConstructor = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance;

        private DocumentType(Type type)
        {
            Type = type;
            IsNumber = type.IsPrimitive && type != typeof(bool) && type != typeof(IntPtr) && type != typeof(UIntPtr) || type == typeof(decimal);
            IsBare = IsNumber || type.IsEnum;
            IsPlain = (type.IsPrimitive && type != typeof(IntPtr) && type != typeof(UIntPtr)) || type.IsEnum;
            bool allowed = type.IsDefined(typeof(InDocumentAttribute), false);
            IsModelClass = type.IsClass && allowed;
            IsModelValue = type.IsValueType && !type.IsEnum && allowed;
            Name = NameOf(type);
            Parameterless = type.IsValueType ? null : type.GetConstructor(AnyConstructor, null, Type.EmptyTypes, null);
        }

        public Type Type { get; }

        /// <summary>A number type, written bare where its type is known.</summary>
        public bool IsNumber { get; }

        /// <summary>Written bare where its type is known: a number or an enumeration.</summary>
        public bool IsBare { get; }

        /// <summary>Whether the type's values are written by their text alone and compare as they are written (numbers other than decimal, enumerations).</summary>
        public bool IsPlain { get; }

        /// <summary>A class of the scene model (marked [InDocument]), whose objects the document writes by reference and may make.</summary>
        public bool IsModelClass { get; }

        /// <summary>A value type of the library marked [InDocument] (vectors, matrices, end points), written field by field.</summary>
        public bool IsModelValue { get; }

        /// <summary>The name the type is written by; null for a type the document does not carry.</summary>
        public string Name { get; }

        /// <summary>The constructor with no parameters, of any access; null when the class has none (and for a value type).</summary>
        public ConstructorInfo Parameterless { get; }

        private Func<object> _makeFresh;

        /// <summary>A fresh object made with the parameterless constructor, compiled on first use.</summary>
        public object MakeFresh() =>
            (_makeFresh ??= Expression.Lambda<Func<object>>(Expression.New(Parameterless)).Compile())();

        private ConstructorInfo[] _constructors;

        /// <summary>Every constructor, of any access, those with the most parameters first.</summary>
        public ConstructorInfo[] Constructors =>
            _constructors ??= SortedConstructors(Type);

        private static ConstructorInfo[] SortedConstructors(Type type)
        {
            var constructors = new List<ConstructorInfo>(type.GetConstructors(AnyConstructor));
            constructors.Sort((a, b) => b.GetParameters().Length.CompareTo(a.GetParameters().Length));
            return constructors.ToArray();
        }

        private List<DocumentMember> _members;
        private Dictionary<string, DocumentMember> _membersByName;

        /// <summary>The members the document carries of the type's objects, in a fixed order: those a derived class declares first.</summary>
        public List<DocumentMember> Members => _members ??= DocumentMember.Find(Type);

        /// <summary>The member of the name; null when the type has none.</summary>
        public DocumentMember Member(string name) =>
            (_membersByName ??= ByName(Members)).TryGetValue(name, out DocumentMember member) ? member : null;

        private static Dictionary<string, DocumentMember> ByName(List<DocumentMember> members)
        {
            var byName = new Dictionary<string, DocumentMember>(StringComparer.Ordinal);
            foreach (DocumentMember member in members) byName.Add(member.Name, member);
            return byName;
        }

        private FieldInfo[] _fields;
        private Func<object, object>[] _fieldReaders;

        /// <summary>The fields a value type is written by, in the order it declares them.</summary>
        public FieldInfo[] Fields => _fields ??= Type.GetFields(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance);

        /// <summary>Readers of the fields, compiled once a type.</summary>
        public Func<object, object>[] FieldReaders =>
            _fieldReaders ??= Array.ConvertAll(Fields, info =>
            {
                ParameterExpression boxed = Expression.Parameter(typeof(object), "value");
                Expression read = Expression.Field(Expression.Unbox(boxed, Type), info);
                return Expression.Lambda<Func<object, object>>(Expression.Convert(read, typeof(object)), boxed).Compile();
            });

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

        private string NameOf(Type type)
        {
            if (keywordOf.TryGetValue(type, out string keyword)) return keyword;
            if (type.IsArray && type.GetArrayRank() == 1)
            {
                string item = Of(type.GetElementType()).Name;
                return item != null ? item + "[]" : null;
            }
            if (type.IsEnum && type.Assembly == typeof(Scene).Assembly) return type.FullName;
            return IsModelClass || IsModelValue ? type.FullName : null;
        }

        /// <summary>The type a name the document writes stands for; null for any other name.</summary>
        public static Type Named(string name)
        {
            if (byKeyword.TryGetValue(name, out Type type)) return type;
            if (name.EndsWith("[]", StringComparison.Ordinal))
            {
                Type item = Named(name.Substring(0, name.Length - 2));
                return item?.MakeArrayType();
            }
            type = typeof(Scene).Assembly.GetType(name, false);
            return type != null && Of(type).Name == name ? type : null;
        }
    }

    /// <summary>The text of the document's values: numbers, and strings with their escapes.</summary>
    internal static class DocumentText
    {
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

        /// <summary>A string quoted, with \\, \", \n, \r, \t and \uXXXX escapes.</summary>
        public static void Quote(StringBuilder text, string s)
        {
            text.Append('"');
            foreach (char c in s)
            {
                switch (c)
                {
                    case '\\': text.Append("\\\\"); break;
                    case '"': text.Append("\\\""); break;
                    case '\n': text.Append("\\n"); break;
                    case '\r': text.Append("\\r"); break;
                    case '\t': text.Append("\\t"); break;
                    default:
                        // control characters, and surrogates (a lone one has no UTF-8 form), by their code
                        if (c < ' ' || char.IsSurrogate(c)) text.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                        else text.Append(c);
                        break;
                }
            }
            text.Append('"');
        }

        /// <summary>
        /// Reads the escape whose backslash is at text[at] into the string being read, and gives
        /// the index of its last character; false when it is malformed. Every form knows \\, \t,
        /// \r and \n; the third form's quoted strings \" and \uXXXX too.
        /// </summary>
        public static bool TryUnescape(string text, ref int at, bool quoted, StringBuilder into)
        {
            char next = at + 1 < text.Length ? text[at + 1] : '\0';
            switch (next)
            {
                case '\\': into.Append('\\'); break;
                case 't': into.Append('\t'); break;
                case 'r': into.Append('\r'); break;
                case 'n': into.Append('\n'); break;
                case '"' when quoted: into.Append('"'); break;
                case 'u' when quoted:
                    if (at + 5 >= text.Length || !ushort.TryParse(text.AsSpan(at + 2, 4), NumberStyles.AllowHexSpecifier,
                            CultureInfo.InvariantCulture, out ushort code))
                        return false;
                    into.Append((char)code);
                    at += 4;
                    break;
                default:
                    return false;
            }
            at++;
            return true;
        }
    }
}
