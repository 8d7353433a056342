using System;
using System.Collections;
using System.Collections.Concurrent;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq.Expressions;
using System.Reflection;
using System.Text;
using Zorvik.Orbyte.Utilities;


// The fourth form of the scene document: every object the scene reaches, each once under a
// number, with its members (DocumentMember) as typed values, and a closing line that counts the
// objects, so that a document cut short at any line is told from a whole one. Objects refer to
// each other by number, so an entity under two nodes, a material shared by nodes and the
// property an animation binds stay one object each.
//
//   orbyte-standin-scene 4
//   object 1 Zorvik.Orbyte.Scene
//    Name "my scene"
//    RootNode {
//     ChildNodes list 1 ref 2
//    }
//   object 2 Zorvik.Orbyte.Node
//    Transform {
//     Translation { X 10 Y 0 Z 0 }
//    }
//    ...
//   end 2
//
// Tokens are separated by blanks, lines by LF, CRLF or a lone CR; a string is quoted, with \\,
// \", \n, \r, \t and \uXXXX escapes. A value is null, true, false, a string, or a tagged one:
// "double 1.5" (every number type by its C# keyword), "enum Type 3", "date ticks kind",
// "dateoffset utc-ticks offset-minutes", "timespan ticks", "guid 00000000-0000-0000-0000-000000000000",
// "type Name", "bytes base64", "struct Type { field value... }", "array ItemType count item...",
// "list count item..." (a list of objects, as Python's lists come), "ref number", and "in number
// Member" for an object another holds in place (a scene's root node: "in 1 RootNode"). Where the
// member, field or item type is a number or enumeration type, the value is written bare, and a
// value type of the library as its braced fields alone, each under its name. A NaN other than the
// one the text "NaN" reads as is written by its bits ("NaN:7ff8000000000000"). A member that is a
// list the object owns is "list count item...", one that is an object the owner keeps "{ member
// value... }". A member written as a fresh object of the type (made with its parameterless
// constructor) has it is left out, so a node with the identity transform and no properties costs a
// few lines. The third form differs in writing a value type's fields bare, in the order
// DocumentType states, and in having no closing line.
namespace Zorvik.Orbyte
{
    /// <summary>Writes a scene as the newest form of the document.</summary>
    internal sealed class DocumentWriter
    {
        // values nest only as deep as arrays of arrays a property holds
        private const int MaxNesting = 64;

        // the text is given to the output in pieces of about this many characters
        private const int Piece = 1 << 16;

        private readonly StringBuilder _text = new StringBuilder();
        private readonly Dictionary<object, int> _numbers = new Dictionary<object, int>(ReferenceEqualityComparer.Instance);
        private readonly List<object> _objects = new List<object>();

        // the objects written inside their owner's lines (a scene's root node), which no number names
        private readonly HashSet<object> _inPlace = new HashSet<object>(ReferenceEqualityComparer.Instance);

        // where the text goes; null while the scene is only checked, its text thrown away
        private TextWriter _output;

        // the characters given out before the first one _text holds: positions in the text are counted from the document's start
        private long _given;

        // the members being written that may yet turn out to be written as a fresh object has
        // them, and be taken back: where each starts, and the length of the fresh text
        private readonly List<(long start, int length)> _mayTakeBack = new List<(long, int)>();

        private long Position => _given + _text.Length;

        // The count of every list the check met, in the order met. The writing gives its text out
        // as it goes, and a Python stream's write may change the scene meanwhile: the writing meets
        // each list with the count the check saw, and each list written still has it once every
        // object is written, or the save is refused before its closing line, so that no document
        // names an item of a list that was written shorter (a polygon past the points written).
        private readonly List<int> _counts = new List<int>();
        private readonly List<IList> _written = new List<IList>();
        private int _listsMet;
        private bool _verifying;
        // set once the check has counted the lists
        private bool _counted;

        // while the scene is only checked: the text of numbers, which no check looks at, is left out
        private bool Checking => _output == null && !_fresh;

        /// <summary>
        /// Checks that the document can carry the whole scene, and gives back what writes it, as
        /// UTF-8, to a stream: a save refused is refused here, before its first byte. The check
        /// walks every object and value as the writing does, leaving out only the text of numbers,
        /// which no check looks at. The writing holds about one piece of text at a time (and an
        /// object's member that a fresh object's text could still match, which is short), so a
        /// save costs the same memory at any size.
        /// </summary>
        public static Action<Stream> Prepare(Scene scene, string header)
        {
            var writer = new DocumentWriter();
            writer.Objects(scene);
            writer._counted = true;
            return stream =>
            {
                using (var output = new StreamWriter(stream, new UTF8Encoding(false), Piece, true))
                {
                    output.Write(header);
                    output.Write('\n');
                    writer._output = output;
                    try
                    {
                        writer.Objects(scene);
                    }
                    finally
                    {
                        writer._output = null;
                    }
                }
            };
        }

        /// <summary>Every object the scene reaches, each after its number, then the closing line.</summary>
        private void Objects(Scene scene)
        {
            _written.Clear();
            Walk(scene);
            if (_counted && !SameCounts())
            {
                // the walk again, as the check walks them, text thrown away, names the list that changed
                TextWriter output = _output;
                _output = null;
                _verifying = true;
                try
                {
                    Walk(scene);
                }
                finally
                {
                    _verifying = false;
                    _output = output;
                }
                throw new ExportException("the scene document cannot carry the scene: it changed while it was written");
            }
            _text.Append("end ").Append(_objects.Count.ToString(CultureInfo.InvariantCulture)).Append('\n');
            GiveOut(0);
        }

        private bool SameCounts()
        {
            if (_written.Count != _counts.Count) return false;
            for (int i = 0; i < _written.Count; i++)
            {
                if (_written[i].Count != _counts[i]) return false;
            }
            return true;
        }

        private void Walk(Scene scene)
        {
            _text.Clear();
            _given = 0;
            _listsMet = 0;
            NumberOf(scene, new Where(null, "the scene"));
            for (int i = 0; i < _objects.Count; i++)
            {
                object item = _objects[i];
                _text.Append("object ").Append(i + 1).Append(' ').Append(item.GetType().FullName).Append('\n');
                Members(item, 1, item.GetType(), "");
                GiveOut(0);
            }
        }

        /// <summary>A list's count as it is written: recorded by the check, the same as the check's when written or walked again.</summary>
        private int CountOf(IList list, Where where)
        {
            int count = list.Count;
            if (_fresh) return count;
            if (!_counted)
            {
                _counts.Add(count);
                return count;
            }
            if (!_verifying) _written.Add(list);
            if (_listsMet >= _counts.Count)
                throw new ExportException("the scene document cannot carry the " + where + ": the scene changed while it was written");
            int checkedCount = _counts[_listsMet++];
            if (count != checkedCount)
                throw Changed(where, checkedCount, count, _verifying ? " once" : " as");
            return count;
        }

        private static ExportException Changed(Where where, int counted, int count, string when) =>
            new ExportException("the scene document cannot carry the " + where + ": it held " + counted
                                + (counted == 1 ? " item" : " items") + " when the save began, and " + count + when + " it was written");

        /// <summary>
        /// Passes the text on to the output (or throws it away while checking) once it holds at
        /// least so many characters, all but what may yet be taken back.
        /// </summary>
        private void GiveOut(int atLeast)
        {
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            if (_fresh || _text.Length < atLeast) return;
            long keep = Position;
            foreach ((long start, int length) in _mayTakeBack)
            {
                // text longer than the fresh text already is never taken back
                if (Position - start <= length && start < keep) keep = start;
            }
            int count = (int)(keep - _given);
            if (count <= 0) return;
            if (_output != null)
            {
                int left = count;
                foreach (ReadOnlyMemory<char> chunk in _text.GetChunks())
                {
                    if (left == 0) break;
                    int part = Math.Min(chunk.Length, left);
                    _output.Write(chunk.Span.Slice(0, part));
                    left -= part;
                }
            }
            if (count == _text.Length) _text.Clear();
            else _text.Remove(0, count);
            _given += count;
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
            if (!DocumentType.Of(type).IsModelClass)
                throw new ExportException("the scene document cannot carry " + Describe(item) + " (" + where + ")");
            // written both in place and under a number, it would open as two objects, the second
            // taking what the first holds (a root node's children)
            if (_inPlace.Contains(item)) throw InPlaceReferred(item, where);
            _objects.Add(item);
            number = _objects.Count;
            _numbers.Add(item, number);
            return number;
        }

        private static ExportException InPlaceReferred(object item, Where where) =>
            new ExportException("the scene document cannot carry a reference to " + Describe(item)
                                + ", which its owner holds in place (" + where + ")");

        private void Indent(int depth) => _text.Append(' ', depth);

        /// <summary>
        /// The members of an object, each on its line; a member written as a fresh object has it
        /// is left out, since the reader leaves it as a fresh object has it. The object is one of
        /// the type made (the root) or what a path of members that the root keeps leads to.
        /// </summary>
        private void Members(object owner, int depth, Type root, string path)
        {
            Type type = owner.GetType();
            List<DocumentMember> members = DocumentType.Of(type).Members;
            Fresh[] fresh = FreshOf(root, path, depth, type);
            for (int i = 0; i < members.Count; i++)
            {
                DocumentMember member = members[i];
                Fresh held = fresh[i];
                if (held?.Unchanged != null && held.Unchanged(owner)) continue;
                object value = member.Get(owner);
                // a list is counted even where it is left out as a fresh object's, so that each pass meets the same lists
                if (member.Kind == DocumentMemberKind.List && value is IList counted) CountOf(counted, new Where(owner, member.Name));
                if (held != null && Same(value, held.Value, member.Kind)) continue;
                long start = Position;
                if (held != null) _mayTakeBack.Add((start, held.Text.Length));
                Member(owner, member, value, depth, root, path);
                if (held == null) continue;
                _mayTakeBack.RemoveAt(_mayTakeBack.Count - 1);
                if (Wrote(start, held.Text)) _text.Length = (int)(start - _given);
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
                    Expression read = member.Read(owner);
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
                if (nesting > MaxNesting || !DocumentType.Of(type).IsModelValue) return null;
                Expression all = null;
                foreach (DocumentField field in DocumentType.Of(type).Fields)
                {
                    Expression one = BitsEqual(Expression.Field(read, field.Info), field.Info.GetValue(fresh), nesting + 1);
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
            DocumentType facts = DocumentType.Of(type);
            if (facts.IsPlain) return value.Equals(fresh);
            if (nesting > MaxNesting || !facts.IsModelValue) return false;
            foreach (DocumentField field in facts.Fields)
            {
                object a = field.Read(value), b = field.Read(fresh);
                if (a == null || b == null ? a != b : a.GetType() != b.GetType() || !SameValue(a, b, nesting + 1)) return false;
            }
            return true;
        }

        private bool Wrote(long start, string text)
        {
            // text given out already is longer than the fresh text
            if (Position - start != text.Length || start < _given) return false;
            int at = (int)(start - _given);
            for (int i = 0; i < text.Length; i++)
            {
                if (_text[at + i] != text[i]) return false;
            }
            return true;
        }

        // the members of a fresh object of a type (or of what the path leads to from it), at a
        // depth: none for a type made only by constructors, nor for a member whose fresh value is
        // an object (written by reference)
        private static readonly ConcurrentDictionary<(Type, string, int), Dictionary<string, Fresh>> freshMembers =
            new ConcurrentDictionary<(Type, string, int), Dictionary<string, Fresh>>();

        // set in a writer of fresh objects, whose references have no text
        private bool _fresh;

        private sealed class NoFreshText : Exception
        {
        }

        private static readonly ConcurrentDictionary<(Type, string, int, Type), Fresh[]> freshByMember =
            new ConcurrentDictionary<(Type, string, int, Type), Fresh[]>();

        /// <summary>The fresh members, by the index of each member of the owner's type; null where a fresh object has none.</summary>
        private static Fresh[] FreshOf(Type root, string path, int depth, Type owner) =>
            freshByMember.GetOrAdd((root, path, depth, owner), key =>
            {
                Dictionary<string, Fresh> byName = FreshOf(root, path, depth);
                return DocumentType.Of(owner).Members.ConvertAll(member => byName.TryGetValue(member.Name, out Fresh held) ? held : null).ToArray();
            });

        private static Dictionary<string, Fresh> FreshOf(Type root, string path, int depth) =>
            freshMembers.GetOrAdd((root, path, depth), key =>
            {
                var members = new Dictionary<string, Fresh>(StringComparer.Ordinal);
                DocumentType rootType = DocumentType.Of(root);
                if (rootType.Parameterless == null) return members;
                object made = rootType.MakeFresh();
                foreach (string step in path.Split('/', StringSplitOptions.RemoveEmptyEntries))
                {
                    made = made == null ? null : DocumentType.Of(made.GetType()).Member(step)?.Get(made);
                }
                if (made == null) return members;
                var writer = new DocumentWriter { _fresh = true };
                foreach (DocumentMember member in DocumentType.Of(made.GetType()).Members)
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
                    int count = list.Count;
                    _text.Append("list ").Append(count);
                    if (Checking && OnlyNumbers(item)) break;
                    for (int i = 0; i < count; i++)
                    {
                        _text.Append(' ');
                        Typed(ItemOf(list, i, count, where), item, where, 0);
                        GiveOut(Piece);
                    }
                    break;
                default:
                    if (value == null)
                    {
                        _text.Append("null");
                        break;
                    }
                    if (_numbers.ContainsKey(value)) throw InPlaceReferred(value, where);
                    _inPlace.Add(value);
                    _text.Append("{\n");
                    Members(value, depth + 1, root, path + "/" + member.Name);
                    Indent(depth);
                    _text.Append('}');
                    break;
            }
            _text.Append('\n');
        }

        /// <summary>
        /// Item i of a list whose count is written already: the text goes out as it is made, and a
        /// Python stream's write may change the scene meanwhile, so a list that no longer holds
        /// that many items is refused rather than written short of its count.
        /// </summary>
        private static object ItemOf(IList list, int i, int count, Where where)
        {
            if (list.Count != count) throw Changed(where, count, list.Count, " as");
            return list[i];
        }

        /// <summary>
        /// A value where its type is known: bare when the type is a number or enumeration type, as
        /// its fields alone when it is a value type of the library.
        /// </summary>
        private void Typed(object value, Type known, Where where, int nesting)
        {
            DocumentType facts = DocumentType.Of(known);
            if (Checking && value != null && value.GetType() == known && OnlyNumbers(known)) return;
            if (value != null && facts.IsBare && value.GetType() == known)
                _text.Append(DocumentText.Number(known.IsEnum ? Convert.ChangeType(value, Enum.GetUnderlyingType(known)) : value));
            else if (value != null && facts.IsModelValue && value.GetType() == known) Fields(value, where, nesting);
            else Value(value, where, nesting);
        }

        /// <summary>A value type's fields, each under its name: "{ X 1 Y 2 Z 3 }".</summary>
        private void Fields(object value, Where where, int nesting)
        {
            _text.Append('{');
            foreach (DocumentField field in DocumentType.Of(value.GetType()).Fields)
            {
                _text.Append(' ').Append(field.Name).Append(' ');
                Typed(field.Read(value), field.Info.FieldType, where, nesting + 1);
            }
            _text.Append(" }");
        }

        private static bool OnlyNumbers(Type type) => DocumentType.Of(type).OnlyNumbers;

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
                    DocumentText.Quote(_text, s);
                    return;
                case DateTime date:
                    _text.Append("date ").Append(date.Ticks.ToString(CultureInfo.InvariantCulture)).Append(' ').Append((int)date.Kind);
                    return;
                case DateTimeOffset moment:
                    // the instant, and the offset it was given in, which an equal instant may not share
                    _text.Append("dateoffset ").Append(moment.UtcTicks.ToString(CultureInfo.InvariantCulture)).Append(' ')
                        .Append(((long)moment.Offset.TotalMinutes).ToString(CultureInfo.InvariantCulture));
                    return;
                case List<object> items when items.GetType() == typeof(List<object>):
                    int count = CountOf(items, where);
                    _text.Append("list ").Append(count);
                    for (int i = 0; i < count; i++)
                    {
                        _text.Append(' ');
                        Value(ItemOf(items, i, count, where), where, nesting + 1);
                        GiveOut(Piece);
                    }
                    return;
                case TimeSpan span:
                    _text.Append("timespan ").Append(span.Ticks.ToString(CultureInfo.InvariantCulture));
                    return;
                case Guid id:
                    _text.Append("guid ").Append(id.ToString("D", CultureInfo.InvariantCulture));
                    return;
                case byte[] bytes:
                    _text.Append("bytes ").Append(bytes.Length == 0 ? "=" : Convert.ToBase64String(bytes));
                    return;
                case Type type:
                    string named = DocumentType.Of(type).Name;
                    if (named == null) throw new ExportException("the scene document cannot carry the type " + type + " (" + where + ")");
                    _text.Append("type ").Append(named);
                    return;
            }
            Type kind = value.GetType();
            DocumentType facts = DocumentType.Of(kind);
            if (facts.IsNumber)
            {
                _text.Append(facts.Name).Append(' ').Append(DocumentText.Number(value));
            }
            else if (kind.IsEnum && facts.Name != null)
            {
                _text.Append("enum ").Append(kind.FullName).Append(' ')
                    .Append(DocumentText.Number(Convert.ChangeType(value, Enum.GetUnderlyingType(kind))));
            }
            else if (facts.IsModelValue)
            {
                _text.Append("struct ").Append(kind.FullName).Append(' ');
                Fields(value, where, nesting);
            }
            else if (kind.IsArray && facts.Name != null)
            {
                var array = (Array)value;
                Type item = kind.GetElementType();
                _text.Append("array ").Append(DocumentType.Of(item).Name).Append(' ').Append(array.Length);
                if (Checking && OnlyNumbers(item)) return;
                foreach (object entry in array)
                {
                    _text.Append(' ');
                    Typed(entry, item, where, nesting + 1);
                    GiveOut(Piece);
                }
            }
            else if (value is Node node && node.RootOf is Scene holder)
            {
                // a scene's root node is written in its scene's lines, and named through it
                _text.Append("in ").Append(NumberOf(holder, where)).Append(' ').Append(nameof(Scene.RootNode));
            }
            else
            {
                _text.Append("ref ").Append(NumberOf(value, where));
            }
        }
    }
}
