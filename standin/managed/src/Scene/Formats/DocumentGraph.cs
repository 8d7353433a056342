using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Linq.Expressions;
using System.Reflection;
using System.Text;
using Zorvik.Orbyte.Utilities;

// The third form of the scene document: every object the scene reaches, each once under a
// number, with its members (DocumentMember) as typed values. Objects refer to each other by
// number, so an entity under two nodes, a material shared by nodes and the property an
// animation binds stay one object each.
//
//   orbyte-standin-scene 3
//   object 1 Zorvik.Orbyte.Scene
//    Name "my scene"
//    RootNode {
//     ChildNodes list 1 ref 2
//    }
//   object 2 Zorvik.Orbyte.Node
//    ...
//
// Tokens are separated by blanks; a string is quoted, with \\, \", \n, \r, \t and \uXXXX escapes.
// A value is null, true, false, a string, or a tagged one: "double 1.5" (every number type by
// its C# keyword), "enum Type 3", "date ticks kind", "type Name", "bytes base64", "struct Type
// field...", "array ItemType count item...", "ref number". Where the member, field or item type
// is a number or enumeration type, the value is written bare, and a value type of the library as
// its fields alone. A member that is a list the object owns is "list count item...", one that is
// an object the owner keeps "{ member value... }". A member written as a fresh object of the type
// (made with its parameterless constructor) has it is left out, so a node with the identity
// transform and no properties costs a few lines.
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

    /// <summary>Writes a scene as the third form of the document.</summary>
    internal sealed class DocumentWriter
    {
        // values nest only as deep as arrays of arrays a property holds
        private const int MaxNesting = 64;

        private readonly StringBuilder _text = new StringBuilder();
        private readonly Dictionary<object, int> _numbers = new Dictionary<object, int>(ReferenceEqualityComparer.Instance);
        private readonly List<object> _objects = new List<object>();

        /// <summary>
        /// The document as UTF-8. Each object is written into the writer's text, then passed on
        /// to one buffered encoder, so that the text held at a time is one object's.
        /// </summary>
        public static byte[] Write(Scene scene, string header)
        {
            var writer = new DocumentWriter();
            var bytes = new System.IO.MemoryStream();
            using (var output = new System.IO.StreamWriter(bytes, new UTF8Encoding(false), 1 << 16))
            {
                output.Write(header);
                output.Write('\n');
                writer.NumberOf(scene, new Where(null, "the scene"));
                for (int i = 0; i < writer._objects.Count; i++)
                {
                    object item = writer._objects[i];
                    writer._text.Clear();
                    writer._text.Append("object ").Append(i + 1).Append(' ').Append(item.GetType().FullName).Append('\n');
                    writer.Members(item, 1, item.GetType(), "");
                    output.Write(writer._text);
                }
            }
            return bytes.ToArray();
        }

        /// <summary>Which member a value is written for, said only when it is refused.</summary>
        private readonly struct Where
        {
            private readonly object _owner;
            private readonly string _member;

            public Where(object owner, string member)
            {
                _owner = owner;
                _member = member;
            }

            public override string ToString() => _owner == null ? _member : _member + " of " + Describe(_owner);
        }

        private static string Describe(object item) =>
            item is INamedObject named && !string.IsNullOrEmpty(named.Name) ? item.GetType().Name + " '" + named.Name + "'" : "a " + item.GetType().Name;

        private int NumberOf(object item, Where where)
        {
            if (_fresh) throw new NoFreshText();
            if (_numbers.TryGetValue(item, out int number)) return number;
            Type type = item.GetType();
            if (!DocumentMember.IsCarried(type))
                throw new ExportException("the scene document cannot carry " + Describe(item) + " (" + where + ")");
            _objects.Add(item);
            number = _objects.Count;
            _numbers.Add(item, number);
            return number;
        }

        private void Indent(int depth) => _text.Append(' ', depth);

        /// <summary>
        /// The members of an object, each on its line; a member written as a fresh object has it
        /// is left out, since the reader leaves it as a fresh object has it. The object is one of
        /// the type made (the root) or what a path of members that the root keeps leads to.
        /// </summary>
        private void Members(object owner, int depth, Type root, string path)
        {
            Type type = owner.GetType();
            List<DocumentMember> members = DocumentMember.Of(type);
            Fresh[] fresh = FreshOf(root, path, depth, type);
            for (int i = 0; i < members.Count; i++)
            {
                DocumentMember member = members[i];
                Fresh held = fresh[i];
                if (held?.Unchanged != null && held.Unchanged(owner)) continue;
                object value = member.Get(owner);
                if (held != null && Same(value, held.Value, member.Kind)) continue;
                int start = _text.Length;
                Member(owner, member, value, depth, root, path);
                if (held != null && Wrote(start, held.Text)) _text.Length = start;
            }
        }

        /// <summary>What a member of a fresh object holds, and the text it is written as.</summary>
        private sealed class Fresh
        {
            public readonly object Value;
            public readonly string Text;

            /// <summary>
            /// Whether an owner's member still holds the fresh value, read as its own type with no
            /// boxing; null for a member whose type is not made of numbers alone.
            /// </summary>
            public readonly Func<object, bool> Unchanged;

            public Fresh(object value, string text, DocumentMember member)
            {
                Value = value;
                Text = text;
                if (member.Kind == DocumentMemberKind.Value && value != null && value.GetType() == member.Info.PropertyType)
                {
                    ParameterExpression owner = Expression.Parameter(typeof(object), "owner");
                    Expression read = Expression.Property(Expression.Convert(owner, member.Info.DeclaringType), member.Info);
                    ParameterExpression held = Expression.Variable(read.Type, "held");
                    Expression test = BitsEqual(held, value, 0);
                    if (test != null)
                        Unchanged = Expression.Lambda<Func<object, bool>>(
                            Expression.Block(new[] { held }, Expression.Assign(held, read), test), owner).Compile();
                }
            }

            // a test that a value is the fresh one bit for bit, field by field; null for a type
            // with a field that is no number
            private static Expression BitsEqual(Expression read, object fresh, int nesting)
            {
                Type type = read.Type;
                if (type == typeof(double))
                    return Expression.Equal(Expression.Call(typeof(BitConverter), nameof(BitConverter.DoubleToInt64Bits), null, read),
                                            Expression.Constant(BitConverter.DoubleToInt64Bits((double)fresh)));
                if (type == typeof(float))
                    return Expression.Equal(Expression.Call(typeof(BitConverter), nameof(BitConverter.SingleToInt32Bits), null, read),
                                            Expression.Constant(BitConverter.SingleToInt32Bits((float)fresh)));
                if (type.IsPrimitive && type != typeof(IntPtr) && type != typeof(UIntPtr))
                    return Expression.Equal(read, Expression.Constant(fresh, type));
                if (nesting > MaxNesting || !DocumentMember.IsModelValue(type)) return null;
                Expression all = null;
                foreach (FieldInfo field in DocumentTypes.FieldsOf(type))
                {
                    Expression one = BitsEqual(Expression.Field(read, field), field.GetValue(fresh), nesting + 1);
                    if (one == null) return null;
                    all = all == null ? one : Expression.AndAlso(all, one);
                }
                return all ?? Expression.Constant(true);
            }
        }

        /// <summary>
        /// Whether a value is one a fresh object holds in a way that is sure to be written as the
        /// same text: numbers bit for bit, strings char for char, a list the object owns empty in
        /// both. Any other value is written and its text compared.
        /// </summary>
        private static bool Same(object value, object fresh, DocumentMemberKind kind)
        {
            if (ReferenceEquals(value, fresh)) return kind != DocumentMemberKind.InPlace;
            if (value == null || fresh == null || value.GetType() != fresh.GetType()) return false;
            switch (kind)
            {
                case DocumentMemberKind.List:
                    return value is IList list && list.Count == 0 && ((IList)fresh).Count == 0;
                case DocumentMemberKind.InPlace:
                    return false;
            }
            return SameValue(value, fresh, 0);
        }

        private static bool SameValue(object value, object fresh, int nesting)
        {
            switch (value)
            {
                case string s: return string.Equals(s, (string)fresh, StringComparison.Ordinal);
                case double d: return BitConverter.DoubleToInt64Bits(d) == BitConverter.DoubleToInt64Bits((double)fresh);
                case float f: return BitConverter.SingleToInt32Bits(f) == BitConverter.SingleToInt32Bits((float)fresh);
            }
            Type type = value.GetType();
            if (DocumentTypes.IsPlain(type)) return value.Equals(fresh);
            if (nesting > MaxNesting || !DocumentMember.IsModelValue(type)) return false;
            foreach (Func<object, object> field in DocumentTypes.FieldReadersOf(type))
            {
                object a = field(value), b = field(fresh);
                if (a == null || b == null ? a != b : a.GetType() != b.GetType() || !SameValue(a, b, nesting + 1)) return false;
            }
            return true;
        }

        private bool Wrote(int start, string text)
        {
            if (_text.Length - start != text.Length) return false;
            for (int i = 0; i < text.Length; i++)
            {
                if (_text[start + i] != text[i]) return false;
            }
            return true;
        }

        // the members of a fresh object of a type (or of what the path leads to from it), at a
        // depth: none for a type made only by constructors, nor for a member whose fresh value is
        // an object (written by reference)
        private static readonly System.Collections.Concurrent.ConcurrentDictionary<(Type, string, int), Dictionary<string, Fresh>> freshMembers =
            new System.Collections.Concurrent.ConcurrentDictionary<(Type, string, int), Dictionary<string, Fresh>>();

        // set in a writer of fresh objects, whose references have no text
        private bool _fresh;

        private sealed class NoFreshText : Exception
        {
        }

        private static readonly System.Collections.Concurrent.ConcurrentDictionary<(Type, string, int, Type), Fresh[]> freshByMember =
            new System.Collections.Concurrent.ConcurrentDictionary<(Type, string, int, Type), Fresh[]>();

        /// <summary>The fresh members, by the index of each member of the owner's type; null where a fresh object has none.</summary>
        private static Fresh[] FreshOf(Type root, string path, int depth, Type owner) =>
            freshByMember.GetOrAdd((root, path, depth, owner), key =>
            {
                Dictionary<string, Fresh> byName = FreshOf(root, path, depth);
                return DocumentMember.Of(owner).ConvertAll(member => byName.TryGetValue(member.Name, out Fresh held) ? held : null).ToArray();
            });

        private static Dictionary<string, Fresh> FreshOf(Type root, string path, int depth) =>
            freshMembers.GetOrAdd((root, path, depth), key =>
            {
                var members = new Dictionary<string, Fresh>(StringComparer.Ordinal);
                ConstructorInfo constructor = root.GetConstructor(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance,
                                                                  null, Type.EmptyTypes, null);
                if (constructor == null) return members;
                object made = constructor.Invoke(null);
                foreach (string step in path.Split('/', StringSplitOptions.RemoveEmptyEntries))
                {
                    made = made == null ? null : DocumentMember.Find(made.GetType(), step)?.Get(made);
                }
                if (made == null) return members;
                var writer = new DocumentWriter { _fresh = true };
                foreach (DocumentMember member in DocumentMember.Of(made.GetType()))
                {
                    int start = writer._text.Length;
                    try
                    {
                        object value = member.Get(made);
                        writer.Member(made, member, value, depth, root, path);
                        members[member.Name] = new Fresh(value, writer._text.ToString(start, writer._text.Length - start), member);
                    }
                    catch (NoFreshText)
                    {
                    }
                }
                return members;
            });

        private void Member(object owner, DocumentMember member, object value, int depth, Type root, string path)
        {
            var where = new Where(owner, member.Name);
            Indent(depth);
            _text.Append(member.Name).Append(' ');
            switch (member.Kind)
            {
                case DocumentMemberKind.Value:
                    Typed(value, member.Info.PropertyType, where, 0);
                    break;
                case DocumentMemberKind.List:
                    if (value == null)
                    {
                        _text.Append("null");
                        break;
                    }
                    if (!(value is IList list) || list.IsReadOnly || list.IsFixedSize)
                        throw new ExportException("the scene document cannot carry the " + where + ": it is no list the object owns");
                    Type item = member.ItemType;
                    _text.Append("list ").Append(list.Count);
                    foreach (object entry in list)
                    {
                        _text.Append(' ');
                        Typed(entry, item, where, 0);
                    }
                    break;
                default:
                    if (value == null)
                    {
                        _text.Append("null");
                        break;
                    }
                    _text.Append("{\n");
                    Members(value, depth + 1, root, path + "/" + member.Name);
                    Indent(depth);
                    _text.Append('}');
                    break;
            }
            _text.Append('\n');
        }

        /// <summary>
        /// A value where its type is known: bare when the type is a number or enumeration type, as
        /// its fields alone when it is a value type of the library.
        /// </summary>
        private void Typed(object value, Type known, Where where, int nesting)
        {
            if (value != null && DocumentTypes.IsBare(known) && value.GetType() == known)
                _text.Append(DocumentTypes.Number(known.IsEnum ? Convert.ChangeType(value, Enum.GetUnderlyingType(known)) : value));
            else if (value != null && DocumentMember.IsModelValue(known) && value.GetType() == known) Fields(value, where, nesting);
            else Value(value, where, nesting);
        }

        private void Fields(object value, Where where, int nesting)
        {
            bool first = true;
            Type type = value.GetType();
            FieldInfo[] fields = DocumentTypes.FieldsOf(type);
            Func<object, object>[] readers = DocumentTypes.FieldReadersOf(type);
            for (int i = 0; i < fields.Length; i++)
            {
                if (!first) _text.Append(' ');
                first = false;
                Typed(readers[i](value), fields[i].FieldType, where, nesting + 1);
            }
        }

        private void Value(object value, Where where, int nesting)
        {
            if (nesting > MaxNesting) throw new ExportException("the scene document cannot carry the " + where + ": its values nest too deep");
            switch (value)
            {
                case null:
                    _text.Append("null");
                    return;
                case bool b:
                    _text.Append(b ? "true" : "false");
                    return;
                case string s:
                    Quote(s);
                    return;
                case DateTime date:
                    _text.Append("date ").Append(date.Ticks.ToString(CultureInfo.InvariantCulture)).Append(' ').Append((int)date.Kind);
                    return;
                case byte[] bytes:
                    _text.Append("bytes ").Append(bytes.Length == 0 ? "=" : Convert.ToBase64String(bytes));
                    return;
                case Type type:
                    string named = DocumentTypes.NameOf(type);
                    if (named == null) throw new ExportException("the scene document cannot carry the type " + type + " (" + where + ")");
                    _text.Append("type ").Append(named);
                    return;
            }
            Type kind = value.GetType();
            if (DocumentTypes.IsNumber(kind))
            {
                _text.Append(DocumentTypes.NameOf(kind)).Append(' ').Append(DocumentTypes.Number(value));
            }
            else if (kind.IsEnum && DocumentTypes.NameOf(kind) != null)
            {
                _text.Append("enum ").Append(kind.FullName).Append(' ')
                    .Append(DocumentTypes.Number(Convert.ChangeType(value, Enum.GetUnderlyingType(kind))));
            }
            else if (DocumentMember.IsModelValue(kind))
            {
                _text.Append("struct ").Append(kind.FullName).Append(' ');
                Fields(value, where, nesting);
            }
            else if (kind.IsArray && DocumentTypes.NameOf(kind) != null)
            {
                var array = (Array)value;
                Type item = kind.GetElementType();
                _text.Append("array ").Append(DocumentTypes.NameOf(item)).Append(' ').Append(array.Length);
                foreach (object entry in array)
                {
                    _text.Append(' ');
                    Typed(entry, item, where, nesting + 1);
                }
            }
            else
            {
                _text.Append("ref ").Append(NumberOf(value, where));
            }
        }

        private void Quote(string s)
        {
            _text.Append('"');
            foreach (char c in s)
            {
                switch (c)
                {
                    case '\\': _text.Append("\\\\"); break;
                    case '"': _text.Append("\\\""); break;
                    case '\n': _text.Append("\\n"); break;
                    case '\r': _text.Append("\\r"); break;
                    case '\t': _text.Append("\\t"); break;
                    default:
                        // control characters, and surrogates (a lone one has no UTF-8 form), by their code
                        if (c < ' ' || char.IsSurrogate(c)) _text.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                        else _text.Append(c);
                        break;
                }
            }
            _text.Append('"');
        }
    }
}

namespace Zorvik.Orbyte
{
    /// <summary>
    /// Reads the third form of the document into new objects: every object is made, then every
    /// member set, and only then does the scene take what was read, so that a document refused
    /// on any line leaves the scene as it was. The error names the line.
    /// </summary>
    internal sealed class DocumentReader
    {
        private const int MaxNesting = 64;
        private const BindingFlags AnyConstructor = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance;

        private readonly List<string> _tokens = new List<string>();
        private readonly List<bool> _quoted = new List<bool>();
        private readonly List<int> _lines = new List<int>();
        private int _at;
        private readonly Dictionary<int, Record> _records = new Dictionary<int, Record>();

        private abstract class Parsed
        {
            public int Line;
        }

        private sealed class Literal : Parsed
        {
            public object Value;
        }

        private sealed class Reference : Parsed
        {
            public int Number;
        }

        private sealed class ArrayOf : Parsed
        {
            public Type Item;
            public List<Parsed> Items;
        }

        private sealed class ListOf : Parsed
        {
            public List<Parsed> Items;
        }

        private sealed class Body : Parsed
        {
            public readonly List<(DocumentMember member, Parsed value)> Entries = new List<(DocumentMember, Parsed)>();
        }

        private sealed class Record
        {
            public int Number;
            public Type Type;
            public Body Body;
            public object Made;
            public bool Making;
            public HashSet<DocumentMember> Given;
        }

        private static ImportException Fault(int line, string message) => new ImportException("scene document line " + line + ": " + message);

        /// <summary>Reads the document's text after its header line (the document's line 1) into the scene.</summary>
        public static void Read(Scene into, string text)
        {
            var reader = new DocumentReader();
            reader.Tokenize(text);
            reader.ParseRecords();
            if (!reader._records.TryGetValue(1, out Record scene) || scene.Type != typeof(Scene))
                throw Fault(reader.LastLine, "the document has no scene as its object 1");
            foreach (Record record in reader._records.Values) reader.Make(record, 0);
            foreach (Record record in reader._records.Values) reader.Apply(record.Made, record.Body, record.Given, false);
            foreach (Record record in reader._records.Values) reader.Apply(record.Made, record.Body, record.Given, true);
            into.TakeFrom((Scene)scene.Made);
        }

        private int LastLine => _lines.Count > 0 ? _lines[_lines.Count - 1] : 1;

        private void Tokenize(string text)
        {
            int line = 2;
            int i = 0;
            var token = new StringBuilder();
            while (i < text.Length)
            {
                char c = text[i];
                if (c == '\n')
                {
                    line++;
                    i++;
                    continue;
                }
                if (c == ' ' || c == '\t' || c == '\r')
                {
                    i++;
                    continue;
                }
                token.Clear();
                int start = line;
                bool quoted = c == '"';
                if (quoted)
                {
                    for (i++; ; i++)
                    {
                        if (i >= text.Length || text[i] == '\n') throw Fault(start, "a string without its closing quote");
                        c = text[i];
                        if (c == '"') break;
                        if (c != '\\')
                        {
                            token.Append(c);
                            continue;
                        }
                        char next = ++i < text.Length ? text[i] : '\0';
                        switch (next)
                        {
                            case '\\': token.Append('\\'); break;
                            case '"': token.Append('"'); break;
                            case 'n': token.Append('\n'); break;
                            case 'r': token.Append('\r'); break;
                            case 't': token.Append('\t'); break;
                            case 'u':
                                if (i + 4 >= text.Length || !ushort.TryParse(text.AsSpan(i + 1, 4), NumberStyles.AllowHexSpecifier,
                                        CultureInfo.InvariantCulture, out ushort code))
                                    throw Fault(start, "a malformed \\u escape in a string");
                                token.Append((char)code);
                                i += 4;
                                break;
                            default: throw Fault(start, "an unknown escape in a string");
                        }
                    }
                    i++;
                }
                else
                {
                    while (i < text.Length && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') token.Append(text[i++]);
                }
                _tokens.Add(token.ToString());
                _quoted.Add(quoted);
                _lines.Add(start);
            }
        }

        private bool AtEnd => _at >= _tokens.Count;

        private int Line => AtEnd ? LastLine : _lines[_at];

        private bool Peek(string word) => !AtEnd && !_quoted[_at] && _tokens[_at] == word;

        /// <summary>The next word (not a string); the error says what was expected.</summary>
        private string Word(string expected)
        {
            if (AtEnd) throw Fault(LastLine, "the document ends where " + expected + " was expected");
            if (_quoted[_at]) throw Fault(_lines[_at], expected + " was expected, not a string");
            return _tokens[_at++];
        }

        private void Expect(string word)
        {
            int line = Line;
            string found = Word("'" + word + "'");
            if (found != word) throw Fault(line, "'" + word + "' was expected, not " + Formats.Echo.Line(found));
        }

        private object Number(Type type)
        {
            int line = Line;
            string text = Word("a number");
            Type held = type.IsEnum ? Enum.GetUnderlyingType(type) : type;
            if (!DocumentTypes.TryNumber(text, held, out object value))
                throw Fault(line, "a malformed " + DocumentTypes.NameOf(held) + ": " + Formats.Echo.Line(text));
            return type.IsEnum ? Enum.ToObject(type, value) : value;
        }

        /// <summary>A count of items to come, no more than the tokens left could hold.</summary>
        private int Count()
        {
            int line = Line;
            int count = (int)Number(typeof(int));
            if (count < 0 || count > _tokens.Count - _at) throw Fault(line, "a count of " + count + " items that the document does not hold");
            return count;
        }

        private Type TypeNamed(string what)
        {
            int line = Line;
            string name = Word("a type name");
            return DocumentTypes.Named(name) ?? throw Fault(line, "no " + what + " is called " + Formats.Echo.Line(name));
        }

        private void ParseRecords()
        {
            while (!AtEnd)
            {
                int line = Line;
                Expect("object");
                int number = (int)Number(typeof(int));
                Type type = TypeNamed("object type");
                if (!DocumentMember.IsCarried(type) || type.IsAbstract)
                    throw Fault(line, "the document cannot hold an object of the type " + type.FullName);
                if (number <= 0 || _records.ContainsKey(number)) throw Fault(line, "a second object " + number);
                var record = new Record { Number = number, Type = type };
                record.Body = Members(type, false, line);
                _records.Add(number, record);
            }
        }

        private Body Members(Type type, bool braced, int line)
        {
            var body = new Body { Line = line };
            var seen = new HashSet<DocumentMember>();
            while (true)
            {
                if (braced && Peek("}"))
                {
                    _at++;
                    return body;
                }
                if (!braced && (AtEnd || Peek("object"))) return body;
                int at = Line;
                string name = Word(braced ? "a member or '}'" : "a member");
                DocumentMember member = DocumentMember.Find(type, name);
                if (member == null) throw Fault(at, "a " + type.Name + " has no member " + Formats.Echo.Line(name));
                if (!seen.Add(member)) throw Fault(at, "the member " + name + " is given twice");
                Parsed value;
                if (Peek("null"))
                {
                    _at++;
                    value = new Literal { Line = at };
                }
                else if (member.Kind == DocumentMemberKind.List)
                {
                    Expect("list");
                    int count = Count();
                    var items = new List<Parsed>(count);
                    for (int i = 0; i < count; i++) items.Add(Typed(member.ItemType, 0));
                    value = new ListOf { Line = at, Items = items };
                }
                else if (member.Kind == DocumentMemberKind.InPlace)
                {
                    Expect("{");
                    value = Members(member.Info.PropertyType, true, at);
                }
                else
                {
                    value = Typed(member.Info.PropertyType, 0);
                }
                body.Entries.Add((member, value));
            }
        }

        private Parsed Typed(Type known, int nesting)
        {
            int line = Line;
            if (DocumentMember.IsModelValue(known)) return new Literal { Line = line, Value = Fields(known, line, nesting) };
            if (!DocumentTypes.IsBare(known) || AtEnd) return Value(nesting);
            return new Literal { Line = line, Value = Number(known) };
        }

        private object Fields(Type type, int line, int nesting)
        {
            if (nesting > MaxNesting) throw Fault(line, "values nest too deep");
            object made = Activator.CreateInstance(type);
            foreach (FieldInfo field in DocumentTypes.FieldsOf(type))
            {
                if (!(Typed(field.FieldType, nesting + 1) is Literal literal) || !Fits(literal.Value, field.FieldType))
                    throw Fault(line, "a " + type.Name + " whose " + field.Name + " is of another type");
                field.SetValue(made, literal.Value);
            }
            return made;
        }

        private Parsed Value(int nesting)
        {
            int line = Line;
            if (nesting > MaxNesting) throw Fault(line, "values nest too deep");
            if (AtEnd) throw Fault(line, "the document ends where a value was expected");
            if (_quoted[_at]) return new Literal { Line = line, Value = _tokens[_at++] };
            string word = _tokens[_at++];
            switch (word)
            {
                case "null": return new Literal { Line = line };
                case "true": return new Literal { Line = line, Value = true };
                case "false": return new Literal { Line = line, Value = false };
                case "ref": return new Reference { Line = line, Number = (int)Number(typeof(int)) };
                case "enum":
                {
                    Type type = TypeNamed("enumeration");
                    if (!type.IsEnum) throw Fault(line, type.FullName + " is no enumeration");
                    return new Literal { Line = line, Value = Number(type) };
                }
                case "date":
                {
                    long ticks = (long)Number(typeof(long));
                    int kind = (int)Number(typeof(int));
                    if (ticks < DateTime.MinValue.Ticks || ticks > DateTime.MaxValue.Ticks || kind < 0 || kind > 2)
                        throw Fault(line, "a date out of range");
                    return new Literal { Line = line, Value = new DateTime(ticks, (DateTimeKind)kind) };
                }
                case "type": return new Literal { Line = line, Value = TypeNamed("type") };
                case "bytes":
                {
                    string text = Word("the bytes");
                    if (text == "=") return new Literal { Line = line, Value = Array.Empty<byte>() };
                    try
                    {
                        return new Literal { Line = line, Value = Convert.FromBase64String(text) };
                    }
                    catch (FormatException)
                    {
                        throw Fault(line, "malformed bytes");
                    }
                }
                case "struct":
                {
                    Type type = TypeNamed("value type");
                    if (!DocumentMember.IsModelValue(type)) throw Fault(line, "the document cannot hold a value of the type " + type.FullName);
                    return new Literal { Line = line, Value = Fields(type, line, nesting + 1) };
                }
                case "array":
                {
                    Type item = TypeNamed("item type");
                    int count = Count();
                    var items = new List<Parsed>(count);
                    for (int i = 0; i < count; i++) items.Add(Typed(item, nesting + 1));
                    return new ArrayOf { Line = line, Item = item, Items = items };
                }
            }
            Type number = DocumentTypes.Named(word);
            if (number != null && DocumentTypes.IsNumber(number)) return new Literal { Line = line, Value = Number(number) };
            throw Fault(line, "a value was expected, not " + Formats.Echo.Line(word));
        }

        private static bool Fits(object value, Type type)
        {
            if (value == null) return !type.IsValueType || Nullable.GetUnderlyingType(type) != null;
            return type.IsInstanceOfType(value) || (Nullable.GetUnderlyingType(type)?.IsInstanceOfType(value) ?? false);
        }

        private object Resolve(Parsed parsed, Type type, int depth)
        {
            object value;
            switch (parsed)
            {
                case Literal literal:
                    value = literal.Value;
                    break;
                case Reference reference:
                    if (!_records.TryGetValue(reference.Number, out Record record))
                        throw Fault(parsed.Line, "no object " + reference.Number + " is in the document");
                    value = Make(record, depth + 1);
                    break;
                case ArrayOf array:
                    var made = Array.CreateInstance(array.Item, array.Items.Count);
                    for (int i = 0; i < array.Items.Count; i++) made.SetValue(Resolve(array.Items[i], array.Item, depth), i);
                    value = made;
                    break;
                default:
                    throw Fault(parsed.Line, "a value was expected");
            }
            if (!Fits(value, type))
                throw Fault(parsed.Line, (value == null ? "null" : "a " + value.GetType().Name) + " where a " + type.Name + " belongs");
            return value;
        }

        /// <summary>
        /// The object of a record: made with its parameterless constructor, else with the one whose
        /// parameters are all members the record gives, by name (those members are then given).
        /// </summary>
        private object Make(Record record, int depth)
        {
            if (record.Made != null) return record.Made;
            if (record.Making) throw Fault(record.Body.Line, "the object " + record.Number + " is made from itself");
            if (depth > 256) throw Fault(record.Body.Line, "the objects are made from each other too deep");
            record.Making = true;
            Func<object> plain = PlainConstructor(record.Type);
            if (plain != null)
            {
                try
                {
                    record.Made = plain();
                }
                catch (Exception e)
                {
                    throw Fault(record.Body.Line, "a " + record.Type.Name + " cannot be made: " + e.Message);
                }
                record.Making = false;
                return record.Made;
            }
            ConstructorInfo chosen = null;
            var arguments = new List<object>();
            {
                var constructors = new List<ConstructorInfo>(record.Type.GetConstructors(AnyConstructor));
                constructors.Sort((a, b) => b.GetParameters().Length.CompareTo(a.GetParameters().Length));
                foreach (ConstructorInfo constructor in constructors)
                {
                    var given = new List<(DocumentMember, Parsed, Type)>();
                    foreach (ParameterInfo parameter in constructor.GetParameters())
                    {
                        foreach ((DocumentMember member, Parsed value) in record.Body.Entries)
                        {
                            if (string.Equals(member.Name, parameter.Name, StringComparison.OrdinalIgnoreCase))
                                given.Add((member, value, parameter.ParameterType));
                        }
                    }
                    if (given.Count != constructor.GetParameters().Length) continue;
                    foreach ((DocumentMember member, Parsed value, Type type) in given)
                    {
                        arguments.Add(Resolve(value, type, depth));
                        (record.Given ??= new HashSet<DocumentMember>()).Add(member);
                    }
                    chosen = constructor;
                    break;
                }
                if (chosen == null) throw Fault(record.Body.Line, "a " + record.Type.Name + " cannot be made from the members given");
            }
            try
            {
                record.Made = chosen.Invoke(arguments.ToArray());
            }
            catch (TargetInvocationException e) when (e.InnerException != null)
            {
                throw Fault(record.Body.Line, "a " + record.Type.Name + " cannot be made: " + e.InnerException.Message);
            }
            record.Making = false;
            return record.Made;
        }

        private static readonly System.Collections.Concurrent.ConcurrentDictionary<Type, Func<object>> plainConstructors =
            new System.Collections.Concurrent.ConcurrentDictionary<Type, Func<object>>();

        /// <summary>The type's parameterless constructor, compiled once a type; null when it has none.</summary>
        private static Func<object> PlainConstructor(Type type) =>
            plainConstructors.GetOrAdd(type, t =>
            {
                ConstructorInfo constructor = t.GetConstructor(AnyConstructor, null, Type.EmptyTypes, null);
                if (constructor == null) return null;
                return System.Linq.Expressions.Expression.Lambda<Func<object>>(System.Linq.Expressions.Expression.New(constructor)).Compile();
            });

        private void Apply(object target, Body body, HashSet<DocumentMember> given, bool late)
        {
            foreach ((DocumentMember member, Parsed value) in body.Entries)
            {
                if ((given != null && given.Contains(member)) || (member.Late != late && member.Kind != DocumentMemberKind.InPlace)) continue;
                try
                {
                    Set(target, member, value, late);
                }
                catch (Exception e) when (!(e is ImportException))
                {
                    throw Fault(value.Line, "the " + member.Name + " of a " + target.GetType().Name + " cannot be set: " + e.Message);
                }
            }
        }

        private void Set(object target, DocumentMember member, Parsed value, bool late)
        {
            bool none = value is Literal literal && literal.Value == null;
            switch (member.Kind)
            {
                case DocumentMemberKind.List:
                    if (none) return;
                    if (!(member.Get(target) is IList list) || list.IsReadOnly || list.IsFixedSize)
                        throw Fault(value.Line, "a " + target.GetType().Name + " has no list " + member.Name + " to fill");
                    var items = ((ListOf)value).Items;
                    Type item = member.ItemType;
                    list.Clear();
                    foreach (Parsed entry in items) list.Add(Resolve(entry, item, 0));
                    return;
                case DocumentMemberKind.InPlace:
                    if (none) return;
                    object inner = member.Get(target) ?? throw Fault(value.Line, "a " + target.GetType().Name + " has no " + member.Name);
                    Apply(inner, (Body)value, null, late);
                    return;
                default:
                    if (!member.Settable) throw Fault(value.Line, "the " + member.Name + " of a " + target.GetType().Name + " is given only when it is made");
                    member.Set(target, Resolve(value, member.Info.PropertyType, 0));
                    return;
            }
        }
    }
}
