using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Text;
using Zorvik.Orbyte.Formats;

namespace Zorvik.Orbyte
{
    /// <summary>
    /// Reads the third and later forms of the document into new objects: every object is made,
    /// then every member set, and only then does the scene take what was read, so that a document
    /// refused on any line leaves the scene as it was. The error names the line. A document is
    /// taken whole or not at all: the fourth form's closing line must count its objects, every
    /// object must be reached from the scene, and no node may be listed twice.
    /// </summary>
    internal sealed class DocumentReader
    {
        private const int MaxNesting = 64;

        // the form the document declares: from the fourth on, a value type's fields are named
        private readonly int _form;
        private readonly List<string> _tokens = new List<string>();
        private readonly List<bool> _quoted = new List<bool>();
        private readonly List<int> _lines = new List<int>();
        private int _at;
        private readonly Dictionary<int, Record> _records = new Dictionary<int, Record>();

        // the lists and arrays whose items end just before the token at _endedAt, innermost
        // first; and the refusal of a miscounted one, which those holding it pass on as it is
        private readonly List<Collection> _ended = new List<Collection>();
        private int _endedAt = -1;
        private ImportException _miscounted;

        /// <summary>A list or an array read: where its count stands, the count, and how an item is read (ItemOf).</summary>
        private readonly struct Collection
        {
            public readonly string Kind;
            public readonly int Line, Count, Nesting;
            public readonly Type Item;

            public Collection(string kind, int line, int count, Type item, int nesting)
            {
                Kind = kind;
                Line = line;
                Count = count;
                Item = item;
                Nesting = nesting;
            }
        }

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

        /// <summary>An object another holds in place, named by its holder and the member that holds it: "in 1 RootNode".</summary>
        private sealed class Held : Parsed
        {
            public int Number;
            public string Member;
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

            // while it is made with a constructor: the constructor, its arguments as written, and
            // the objects they refer to, the next of which to make first
            public ConstructorInfo Chosen;
            public List<(Parsed value, Type type)> Arguments;
            public List<int> Needs;
            public int Needed;
        }

        internal static ImportException Fault(int line, string message) => new ImportException("scene document line " + line + ": " + message);

        private DocumentReader(int form)
        {
            _form = form;
        }

        /// <summary>Reads the document's text after its header line (the document's line 1), of the form the header gives, into the scene.</summary>
        public static void Read(Scene into, string text, int form)
        {
            var reader = new DocumentReader(form);
            reader.Tokenize(text);
            (int count, int line) closing = form >= 4 ? reader.ClosingLine() : (0, 0);
            reader.ParseRecords();
            if (form >= 4 && closing.count != reader._records.Count)
                throw Fault(closing.line, "the closing line counts " + closing.count + " objects, the document holds " + reader._records.Count);
            if (!reader._records.TryGetValue(1, out Record scene) || scene.Type != typeof(Scene))
                throw Fault(reader.LastLine, "the document has no scene as its object 1");
            foreach (Record record in reader._records.Values) reader.Make(record);
            foreach (Record record in reader._records.Values) reader.Apply(record.Made, record.Body, record.Given, false);
            foreach (Record record in reader._records.Values) reader.Apply(record.Made, record.Body, record.Given, true);
            reader.CheckListedOnce();
            reader.CheckReached();
            into.TakeFrom((Scene)scene.Made);
        }

        /// <summary>
        /// The fourth form's closing line, "end count", which must be the document's last: its
        /// count and line. Its tokens are taken off, so that the objects are read up to it.
        /// </summary>
        private (int count, int line) ClosingLine()
        {
            int n = _tokens.Count;
            // looked for before the last line too: a closing line given twice has a line after the first
            for (int at = 0; at < n - 2; at++)
            {
                if (IsClosingLine(at))
                    throw Fault(_lines[at + 2], "a line follows the closing line " + Echo.Line("end " + _tokens[at + 1])
                                                + " (line " + _lines[at] + "), which must be the document's last");
            }
            if (!IsClosingLine(n - 2)) throw Fault(LastLine, "the document ends without its closing line 'end <count of objects>'");
            int line = _lines[n - 1];
            if (_quoted[n - 1] || !int.TryParse(_tokens[n - 1], NumberStyles.None, CultureInfo.InvariantCulture, out int count))
                throw Fault(line, "a malformed count on the closing line: " + Formats.Echo.Line(_tokens[n - 1]));
            _tokens.RemoveRange(n - 2, 2);
            _quoted.RemoveRange(n - 2, 2);
            _lines.RemoveRange(n - 2, 2);
            return (count, line);
        }

        /// <summary>Whether the tokens from the one at an index are a line of their own, "end" and one more (its count).</summary>
        private bool IsClosingLine(int at)
        {
            int line = at >= 0 && at + 1 < _tokens.Count ? _lines[at] : -1;
            return line >= 0 && !_quoted[at] && _tokens[at] == "end" && _lines[at + 1] == line
                   && (at == 0 || _lines[at - 1] != line) && (at + 2 == _tokens.Count || _lines[at + 2] != line);
        }

        /// <summary>
        /// Refuses a node that lists of nodes (children) hold twice, which the second list would
        /// take from the first without a word: a node has one parent.
        /// </summary>
        private void CheckListedOnce()
        {
            var listed = new Dictionary<int, int>();
            foreach (Record record in _records.Values) ListedIn(record.Body, listed);
        }

        private static void ListedIn(Body body, Dictionary<int, int> listed)
        {
            foreach ((DocumentMember member, Parsed value) in body.Entries)
            {
                if (value is Body inner) ListedIn(inner, listed);
                if (member.Kind != DocumentMemberKind.List || !(value is ListOf list) || !typeof(Node).IsAssignableFrom(member.ItemType)) continue;
                // a node held in place (a scene's root) never gets this far: the model refuses it
                // as a child when the list is applied
                foreach (Parsed item in list.Items)
                {
                    if (!(item is Reference reference)) continue;
                    if (listed.TryGetValue(reference.Number, out int first))
                        throw Fault(item.Line, "the node " + reference.Number + " is listed a second time (first on line " + first + "): a node has one parent");
                    listed.Add(reference.Number, item.Line);
                }
            }
        }

        /// <summary>
        /// Refuses an object no reference from the scene reaches, which would be dropped without a
        /// word: named, where it can be, one that nothing in the document refers to, the top of
        /// what is cut off.
        /// </summary>
        private void CheckReached()
        {
            var references = new Dictionary<int, List<int>>();
            var referred = new HashSet<int>();
            foreach (Record record in _records.Values)
            {
                var found = new List<int>();
                ReferencesIn(record.Body, found);
                references.Add(record.Number, found);
                referred.UnionWith(found);
            }
            var reached = new HashSet<int> { 1 };
            var pending = new Stack<int>();
            pending.Push(1);
            while (pending.Count > 0)
            {
                foreach (int number in references[pending.Pop()])
                {
                    if (_records.ContainsKey(number) && reached.Add(number)) pending.Push(number);
                }
            }
            if (reached.Count == _records.Count) return;
            Record cut = null;
            foreach (Record record in _records.Values)
            {
                if (reached.Contains(record.Number)) continue;
                cut ??= record;
                if (!referred.Contains(record.Number))
                {
                    cut = record;
                    break;
                }
            }
            throw Fault(cut.Body.Line, "nothing in the scene refers to the object " + cut.Number + " (" + cut.Type.FullName + ")");
        }

        private static void ReferencesIn(Parsed parsed, List<int> found)
        {
            switch (parsed)
            {
                case Reference reference:
                    found.Add(reference.Number);
                    break;
                case Held held:
                    found.Add(held.Number);
                    break;
                case ArrayOf array:
                    foreach (Parsed item in array.Items) ReferencesIn(item, found);
                    break;
                case ListOf list:
                    foreach (Parsed item in list.Items) ReferencesIn(item, found);
                    break;
                case Body body:
                    foreach ((DocumentMember _, Parsed value) in body.Entries) ReferencesIn(value, found);
                    break;
            }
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
                // a line ends at a line feed, a carriage return and line feed, or a carriage return alone
                if (c == '\n' || c == '\r')
                {
                    line++;
                    i += c == '\r' && i + 1 < text.Length && text[i + 1] == '\n' ? 2 : 1;
                    continue;
                }
                if (c == ' ' || c == '\t')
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
                        if (i >= text.Length || text[i] == '\n' || text[i] == '\r') throw Fault(start, "a string without its closing quote");
                        c = text[i];
                        if (c == '"') break;
                        if (c != '\\')
                        {
                            token.Append(c);
                            continue;
                        }
                        if (!DocumentText.TryUnescape(text, ref i, true, token))
                            throw Fault(start, i + 1 < text.Length && text[i + 1] == 'u' ? "a malformed \\u escape in a string" : "an unknown escape in a string");
                    }
                    i++;
                }
                else
                {
                    while (i < text.Length && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') token.Append(text[i++]);
                }
                Zorvik.Tesmar.Interop.PendingSignals.Work();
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
            if (found != word) throw Fault(line, "'" + word + "' was expected, not " + Echo.Line(found));
        }

        private object Number(Type type)
        {
            int line = Line;
            string text = Word("a number");
            Type held = type.IsEnum ? Enum.GetUnderlyingType(type) : type;
            if (!DocumentText.TryNumber(text, held, out object value))
                throw Fault(line, "a malformed " + DocumentType.Of(held).Name + ": " + Echo.Line(text));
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

        /// <summary>
        /// A list's or an array's count and its items, each read by ItemOf. A save writes them on
        /// the count's line, so an item that cannot be read where that line has ended after the
        /// items before it is one the count has too many: the refusal names the count's line, not
        /// the next, with the count against the items the line holds.
        /// </summary>
        private List<Parsed> Items(string kind, Type item, int nesting)
        {
            int line = Line;
            int count = Count();
            var items = new List<Parsed>(count);
            for (int i = 0; i < count; i++)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                bool past = _lines[_at - 1] == line && (AtEnd || _lines[_at] != line);
                try
                {
                    items.Add(ItemOf(item, nesting));
                }
                catch (ImportException e) when (past && e != _miscounted)
                {
                    throw _miscounted = Fault(line, Miscount(kind, count, i));
                }
            }
            if (_endedAt != _at)
            {
                _ended.Clear();
                _endedAt = _at;
            }
            _ended.Add(new Collection(kind, line, count, item, nesting));
            return items;
        }

        /// <summary>An item of a collection: of the type given, or (null) any value, as a list held by a property is.</summary>
        private Parsed ItemOf(Type item, int nesting) => item != null ? Typed(item, nesting) : Value(nesting);

        /// <summary>
        /// The refusal of a list or array counted short, for the token at `at`, which cannot stand
        /// where it does: when it goes on the line of collections whose items end just before it,
        /// the first of them (innermost first) whose items the line's rest is. Null when none is:
        /// the token is damage of its own.
        /// </summary>
        private ImportException CountedShort(int at)
        {
            if (_endedAt != at || at >= _tokens.Count || _lines[at] != _lines[at - 1]) return null;
            int line = _lines[at];
            // read ahead only to find which count is short: the document is refused either way
            foreach (Collection collection in _ended.ToArray())
            {
                if (collection.Line != line) continue;
                _at = at;
                int more = 0;
                try
                {
                    for (; !AtEnd && _lines[_at] == line; more++) ItemOf(collection.Item, collection.Nesting);
                }
                catch (ImportException)
                {
                    continue;
                }
                if (_lines[_at - 1] == line) return Fault(line, Miscount(collection.Kind, collection.Count, collection.Count + more));
            }
            return null;
        }

        private static string Miscount(string kind, int count, int held) =>
            "the " + kind + " gives the count " + count + ", and its line holds " + held + (held == 1 ? " item" : " items");

        private Type TypeNamed(string what)
        {
            int line = Line;
            string name = Word("a type name");
            int levels = DocumentType.ArrayLevels(name);
            if (levels > DocumentType.MaxArrayLevels)
                throw Fault(line, "a type name of " + levels + " levels of arrays, past the " + DocumentType.MaxArrayLevels
                                  + " the document carries: " + Echo.Line(name));
            return DocumentType.Named(name) ?? throw Fault(line, "no " + what + " is called " + Echo.Line(name));
        }

        private void ParseRecords()
        {
            while (!AtEnd)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                int line = Line;
                Expect("object");
                int number = (int)Number(typeof(int));
                Type type = TypeNamed("object type");
                if (!DocumentType.Of(type).IsModelClass || type.IsAbstract)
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
                int at = Line, token = _at;
                if (!AtEnd && _quoted[_at] && CountedShort(token) is ImportException quoted) throw quoted;
                string name = Word(braced ? "a member or '}'" : "a member");
                DocumentMember member = DocumentType.Of(type).Member(name);
                if (member == null) throw CountedShort(token) ?? Fault(at, "a " + type.Name + " has no member " + Echo.Line(name));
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
                    value = new ListOf { Line = at, Items = Items("list", member.ItemType, 0) };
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
            DocumentType facts = DocumentType.Of(known);
            if (facts.IsModelValue) return new Literal { Line = line, Value = Fields(known, line, nesting) };
            if (!facts.IsBare || AtEnd) return Value(nesting);
            return new Literal { Line = line, Value = Number(known) };
        }

        private object Fields(Type type, int line, int nesting)
        {
            if (nesting > MaxNesting) throw Fault(line, "values nest too deep");
            object made = Activator.CreateInstance(type);
            DocumentType facts = DocumentType.Of(type);
            if (_form >= 4)
            {
                NamedFields(facts, made, line, nesting);
                return made;
            }
            DocumentField[] stated = facts.FormThreeFields ?? throw Fault(line, "the document cannot hold a value of the type " + type.FullName);
            foreach (DocumentField field in stated) Field(facts, field, made, line, nesting);
            return made;
        }

        /// <summary>The fields of a value each under its name, "{ X 1 Y 2 Z 3 }": every field the type carries, each once.</summary>
        private void NamedFields(DocumentType facts, object made, int line, int nesting)
        {
            Expect("{");
            var given = new HashSet<DocumentField>();
            while (!Peek("}"))
            {
                int at = Line;
                string name = Word("a field or '}'");
                DocumentField field = facts.Field(name);
                if (field == null) throw Fault(at, "a " + facts.Type.Name + " has no field " + Echo.Line(name));
                if (!given.Add(field)) throw Fault(at, "the field " + name + " of a " + facts.Type.Name + " is given twice");
                Field(facts, field, made, at, nesting);
            }
            _at++;
            foreach (DocumentField field in facts.Fields)
            {
                if (!given.Contains(field)) throw Fault(line, "a " + facts.Type.Name + " without its field " + field.Name);
            }
        }

        private void Field(DocumentType facts, DocumentField field, object made, int line, int nesting)
        {
            Type type = field.Info.FieldType;
            if (!(Typed(type, nesting + 1) is Literal literal) || !Fits(literal.Value, type))
                throw Fault(line, "a " + facts.Type.Name + " whose " + field.Name + " is of another type");
            field.Info.SetValue(made, literal.Value);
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
                case "in":
                {
                    int holder = (int)Number(typeof(int));
                    return new Held { Line = line, Number = holder, Member = Word("the member that holds it") };
                }
                case "timespan": return new Literal { Line = line, Value = new TimeSpan((long)Number(typeof(long))) };
                case "guid":
                {
                    string text = Word("a UUID");
                    if (!Guid.TryParseExact(text, "D", out Guid id)) throw Fault(line, "a malformed UUID: " + Echo.Line(text));
                    return new Literal { Line = line, Value = id };
                }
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
                case "dateoffset":
                {
                    long ticks = (long)Number(typeof(long));
                    int minutes = (int)Number(typeof(int));
                    if (ticks < DateTime.MinValue.Ticks || ticks > DateTime.MaxValue.Ticks || minutes < -14 * 60 || minutes > 14 * 60)
                        throw Fault(line, "a date out of range");
                    try
                    {
                        var offset = TimeSpan.FromMinutes(minutes);
                        return new Literal { Line = line, Value = new DateTimeOffset(ticks + offset.Ticks, offset) };
                    }
                    catch (ArgumentException)
                    {
                        throw Fault(line, "a date out of range");
                    }
                }
                case "list": return new ListOf { Line = line, Items = Items("list", null, nesting + 1) };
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
                    if (!DocumentType.Of(type).IsModelValue) throw Fault(line, "the document cannot hold a value of the type " + type.FullName);
                    return new Literal { Line = line, Value = Fields(type, line, nesting + 1) };
                }
                case "array":
                {
                    Type item = TypeNamed("item type");
                    return new ArrayOf { Line = line, Item = item, Items = Items("array", item, nesting + 1) };
                }
            }
            Type number = DocumentType.Named(word);
            if (number != null && DocumentType.Of(number).IsNumber) return new Literal { Line = line, Value = Number(number) };
            throw Fault(line, "a value was expected, not " + Echo.Line(word));
        }

        private static bool Fits(object value, Type type)
        {
            if (value == null) return !type.IsValueType || Nullable.GetUnderlyingType(type) != null;
            return type.IsInstanceOfType(value) || (Nullable.GetUnderlyingType(type)?.IsInstanceOfType(value) ?? false);
        }

        private object Resolve(Parsed parsed, Type type)
        {
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            object value;
            switch (parsed)
            {
                case Literal literal:
                    value = literal.Value;
                    break;
                case Reference reference:
                    if (!_records.TryGetValue(reference.Number, out Record record))
                        throw Fault(parsed.Line, "no object " + reference.Number + " is in the document");
                    value = Make(record);
                    break;
                case Held held:
                    value = HeldObject(held);
                    break;
                case ArrayOf array:
                    var made = Array.CreateInstance(array.Item, array.Items.Count);
                    for (int i = 0; i < array.Items.Count; i++) made.SetValue(Resolve(array.Items[i], array.Item), i);
                    value = made;
                    break;
                case ListOf list:
                    var items = new List<object>(list.Items.Count);
                    foreach (Parsed item in list.Items) items.Add(Resolve(item, typeof(object)));
                    value = items;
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
        /// The objects a constructor's arguments refer to are made before it, on a stack of the
        /// records being made rather than by recursion, so that a chain of objects each made from
        /// the next (profiles mirrored from profiles) may be as long as the document is.
        /// </summary>
        private object Make(Record first)
        {
            if (first.Made != null) return first.Made;
            var making = new Stack<Record>();
            first.Making = true;
            making.Push(first);
            while (making.Count > 0)
            {
                Record record = making.Peek();
                DocumentType type = DocumentType.Of(record.Type);
                if (type.Parameterless != null)
                {
                    try
                    {
                        record.Made = type.MakeFresh();
                    }
                    catch (Exception e)
                    {
                        throw Fault(record.Body.Line, "a " + record.Type.Name + " cannot be made: " + e.Message);
                    }
                }
                else
                {
                    if (record.Chosen == null) Choose(record, type);
                    Record next = NextNeeded(record);
                    if (next != null)
                    {
                        next.Making = true;
                        making.Push(next);
                        continue;
                    }
                    var arguments = new object[record.Arguments.Count];
                    for (int i = 0; i < arguments.Length; i++) arguments[i] = Resolve(record.Arguments[i].value, record.Arguments[i].type);
                    try
                    {
                        record.Made = record.Chosen.Invoke(arguments);
                    }
                    catch (TargetInvocationException e) when (e.InnerException != null)
                    {
                        throw Fault(record.Body.Line, "a " + record.Type.Name + " cannot be made: " + e.InnerException.Message);
                    }
                    record.Arguments = null;
                    record.Needs = null;
                }
                record.Making = false;
                making.Pop();
            }
            return first.Made;
        }

        /// <summary>The constructor a record is made with: the first whose parameters the record's members all give.</summary>
        private void Choose(Record record, DocumentType type)
        {
            foreach (ConstructorInfo constructor in type.Constructors)
            {
                ParameterInfo[] parameters = constructor.GetParameters();
                var given = new List<(DocumentMember member, Parsed value, Type type)>();
                foreach (ParameterInfo parameter in parameters)
                {
                    foreach ((DocumentMember member, Parsed value) in record.Body.Entries)
                    {
                        if (string.Equals(member.Name, parameter.Name, StringComparison.OrdinalIgnoreCase))
                            given.Add((member, value, parameter.ParameterType));
                    }
                }
                if (given.Count != parameters.Length) continue;
                record.Chosen = constructor;
                record.Arguments = new List<(Parsed, Type)>();
                record.Needs = new List<int>();
                foreach ((DocumentMember member, Parsed value, Type parameter) in given)
                {
                    record.Arguments.Add((value, parameter));
                    ReferencesIn(value, record.Needs);
                    (record.Given ??= new HashSet<DocumentMember>()).Add(member);
                }
                return;
            }
            throw Fault(record.Body.Line, "a " + record.Type.Name + " cannot be made from the members given");
        }

        /// <summary>
        /// The next object a record's constructor arguments refer to that is not made yet; null
        /// when every one is (a number that names no object is refused where it is resolved).
        /// </summary>
        private Record NextNeeded(Record record)
        {
            while (record.Needed < record.Needs.Count)
            {
                if (_records.TryGetValue(record.Needs[record.Needed], out Record needed) && needed.Made == null)
                {
                    if (needed.Making) throw Fault(needed.Body.Line, "the object " + needed.Number + " is made from itself");
                    return needed;
                }
                record.Needed++;
            }
            return null;
        }

        /// <summary>The object a record holds in place under a member, "in 1 RootNode": a scene's root node, its children with it.</summary>
        private object HeldObject(Held held)
        {
            if (!_records.TryGetValue(held.Number, out Record record))
                throw Fault(held.Line, "no object " + held.Number + " is in the document");
            DocumentMember member = DocumentType.Of(record.Type).Member(held.Member);
            if (member == null || member.Kind != DocumentMemberKind.InPlace)
                throw Fault(held.Line, "a " + record.Type.Name + " holds no object in place as " + Echo.Line(held.Member));
            return member.Get(Make(record));
        }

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
                    throw CannotSet(value.Line, target, member, e);
                }
            }
        }

        private static ImportException CannotSet(int line, object target, DocumentMember member, Exception e) =>
            Fault(line, "the " + member.Name + " of a " + target.GetType().Name + " cannot be set: " + e.Message);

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
                    foreach (Parsed entry in items)
                    {
                        object resolved = Resolve(entry, item);
                        // a list may refuse an item (a node's children, a scene's root node): named on the item's line
                        try
                        {
                            list.Add(resolved);
                        }
                        catch (Exception e) when (!(e is ImportException))
                        {
                            throw CannotSet(entry.Line, target, member, e);
                        }
                    }
                    return;
                case DocumentMemberKind.InPlace:
                    if (none) return;
                    object inner = member.Get(target) ?? throw Fault(value.Line, "a " + target.GetType().Name + " has no " + member.Name);
                    Apply(inner, (Body)value, null, late);
                    return;
                default:
                    if (!member.Settable) throw Fault(value.Line, "the " + member.Name + " of a " + target.GetType().Name + " is given only when it is made");
                    member.Set(target, Resolve(value, member.Info.PropertyType));
                    return;
            }
        }
    }
}
