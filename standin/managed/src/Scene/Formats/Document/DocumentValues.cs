using System;
using System.Collections;
using System.Collections.Generic;
using Zorvik.Orbyte.Formats;

namespace Zorvik.Orbyte
{
    internal sealed partial class DocumentReader
    {
        /// <summary>
        /// The members of an object, up to the next object (braced: up to its '}'), each set on
        /// the target as it is read where it can be; what cannot be set yet (all of it while the
        /// target is null: an object a constructor makes) is kept, in the body given back (null
        /// when nothing is).
        /// </summary>
        private Body Members(object target, Type type, bool braced, int line)
        {
            Body body = target == null ? Fresh(line) : null;
            DocumentType facts = DocumentType.Of(type);
            var given = new MemberSet(facts.Members.Count);
            // the lines of the members given, for a type that settles them once they are set
            int[] lines = target is IDocumentSettled ? new int[facts.Members.Count] : null;
            // a value read, set once the token after it is found to be no item a count left out
            (DocumentMember member, Parsed value) pending = default;
            while (true)
            {
                if (braced && Peek("}"u8))
                {
                    _t.Next();
                    break;
                }
                if (!braced && (AtEnd || Peek("object"u8))) break;
                int at = Line;
                long token = _t.At.Taken;
                if (!AtEnd && _t.At.Quoted && CountedShort(token) is ImportException quoted) throw quoted;
                Wordy(braced ? "a member or '}'" : "a member");
                DocumentMember member = facts.Member(_t.Chars());
                if (member == null)
                {
                    string name = _t.Text();
                    throw CountedShort(token) ?? Fault(at, "a " + type.Name + " has no member " + Echo.Line(name));
                }
                if (pending.member != null)
                {
                    SetNow(target, pending.member, pending.value);
                    Spare(pending.value);
                }
                pending = default;
                if (!given.Add(member.Index)) throw Fault(at, "the member " + member.Name + " is given twice");
                if (lines != null) lines[member.Index] = at;
                _t.Next();
                Parsed kept = MemberValue(target, member, at, out bool now);
                if (now) pending = (member, kept);
                else if (kept != null)
                {
                    body ??= new Body { Line = line };
                    body.Entries.Add((member, kept));
                }
            }
            if (pending.member != null)
            {
                SetNow(target, pending.member, pending.value);
                Spare(pending.value);
            }
            if (lines != null) Settle((IDocumentSettled)target, facts, given, lines);
            return body;
        }

        // the body of the last object a constructor made as soon as its members were read, emptied
        private Body _spare;

        // the values set as soon as they were read, which nothing holds any longer: the next values read are made in them
        private readonly Stack<Literal> _spareLiterals = new Stack<Literal>();

        private Literal Lit(int line, object value)
        {
            Literal literal = _spareLiterals.Count > 0 ? _spareLiterals.Pop() : new Literal();
            literal.Line = line;
            literal.Value = value;
            return literal;
        }

        /// <summary>Gives back a value that was set, and that nothing holds any more, to be made again.</summary>
        private void Spare(Parsed value)
        {
            if (!(value is Literal literal)) return;
            literal.Value = null;
            _spareLiterals.Push(literal);
        }

        private Body Fresh(int line)
        {
            Body body = _spare ?? new Body();
            _spare = null;
            body.Line = line;
            return body;
        }

        /// <summary>Has an object whose members agree only together settle those given, refused at the line of the member it names.</summary>
        private void Settle(IDocumentSettled target, DocumentType facts, MemberSet given, int[] lines)
        {
            string refusal = target.Settle(name => facts.Member(name) is DocumentMember m && given.Contains(m.Index), out string at);
            if (refusal == null) return;
            DocumentMember member = facts.Member(at);
            throw _refusedSet = Fault(lines[member.Index], "the " + member.Name + " of a " + facts.Type.Name + " cannot be set: " + refusal);
        }

        /// <summary>
        /// A member's value: what is to be set on the target now (now), a list's items read into
        /// the list the target owns already (null), or what is kept to set later. A value refused where a count on its line explains it is
        /// refused as that miscount (Recounted).
        /// </summary>
        private Parsed MemberValue(object target, DocumentMember member, int at, out bool now)
        {
            DocumentTokens.Place start = _t.At;
            _open.Clear();
            try
            {
                return MemberValueAsRead(target, member, at, out now);
            }
            catch (ImportException e) when (e != _miscounted && e != _refusedSet && _recountAt < 0 && _t.At.PreviousLine == at
                                            && member.Kind != DocumentMemberKind.InPlace)
            {
                throw Recounted(start, member, at) ?? e;
            }
        }

        private Parsed MemberValueAsRead(object target, DocumentMember member, int at, out bool now)
        {
            now = target != null && !member.Late;
            if (Peek("null"u8))
            {
                _t.Next();
                var none = Lit(at, null);
                // a list or an object held in place given as null is left as it is
                if (member.Kind == DocumentMemberKind.Value) return none;
                now = false;
                return target == null ? none : null;
            }
            switch (member.Kind)
            {
                case DocumentMemberKind.List:
                {
                    Expect("list", "list"u8);
                    Type item = member.ItemType;
                    Reading reading = Reading.Of(item);
                    if (reading.Direct)
                    {
                        bool into = now;
                        now = false;
                        IList filled = reading.List(this, into ? ListToFill(target, member, at) : null, target, member);
                        return into ? null : Lit(at, filled);
                    }
                    var list = new ListOf { Line = at, Items = Items("list", item, 0) };
                    now = now && list.Items.AllLiteral;
                    return list;
                }
                case DocumentMemberKind.InPlace:
                {
                    Expect("{", "{"u8);
                    now = false;
                    if (target == null) return Members(null, member.Info.PropertyType, true, at);
                    object inner = member.Get(target) ?? throw Fault(at, "a " + target.GetType().Name + " has no " + member.Name);
                    return Members(inner, member.Info.PropertyType, true, at);
                }
                default:
                {
                    Parsed value = Typed(member.Info.PropertyType, 0);
                    now = now && HoldsNoReference(value);
                    return value;
                }
            }
        }

        /// <summary>Sets a member's value that refers to no object as it is read (once the token after it is read).</summary>
        private void SetNow(object target, DocumentMember member, Parsed value)
        {
            try
            {
                Set(target, member, value, false);
            }
            catch (Exception e) when (!(e is ImportException))
            {
                throw _refusedSet = CannotSet(value.Line, target, member, e);
            }
            catch (ImportException e) when (e != _miscounted)
            {
                throw _refusedSet = e;
            }
        }

        /// <summary>A value of a type known where it stands (a member's, a field's, an item's).</summary>
        private Parsed Typed(Type known, int nesting)
        {
            int line = Line;
            DocumentType facts = DocumentType.Of(known);
            if (facts.IsModelValue) return Lit(line, Reading.Of(known).One(this, nesting));
            if (!facts.IsBare || AtEnd) return Value(nesting);
            return Lit(line, Number(known));
        }

        /// <summary>A value of a type known where it stands, as Typed reads it, given as the type: one that refers to an object, which cannot be one, is refused once the objects are made.</summary>
        private T Fitted<T>(Parsed parsed)
        {
            if (parsed is Literal literal)
            {
                if (!Fits(literal.Value, typeof(T))) throw NotFitting(parsed.Line, literal.Value, typeof(T));
                return (T)literal.Value;
            }
            _doomed.Add((parsed, typeof(T)));
            return default;
        }

        /// <summary>A value type of the library as its fields, each read through what it is boxed in (see Reading for the others).</summary>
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
            Expect("{", "{"u8);
            var given = new MemberSet(facts.Fields.Length);
            while (!Peek("}"u8))
            {
                int at = Line;
                DocumentField field = NextField(facts, at, ref given);
                Field(facts, field, made, at, nesting);
            }
            _t.Next();
            FieldsGiven(facts, given, line);
        }

        /// <summary>The field a value names next, taken; refused when the type has none of the name or it was given already.</summary>
        private DocumentField NextField(DocumentType facts, int at, ref MemberSet given)
        {
            Wordy("a field or '}'");
            DocumentField field = facts.Field(_t.Chars());
            if (field == null) throw Fault(at, "a " + facts.Type.Name + " has no field " + Echo.Line(_t.Text()));
            if (!given.Add(field.Index)) throw Fault(at, "the field " + field.Name + " of a " + facts.Type.Name + " is given twice");
            _t.Next();
            return field;
        }

        private static void FieldsGiven(DocumentType facts, MemberSet given, int line)
        {
            foreach (DocumentField field in facts.Fields)
            {
                if (!given.Contains(field.Index)) throw Fault(line, "a " + facts.Type.Name + " without its field " + field.Name);
            }
        }

        private void Field(DocumentType facts, DocumentField field, object made, int line, int nesting)
        {
            Type type = field.Info.FieldType;
            if (!(Typed(type, nesting + 1) is Literal literal) || !Fits(literal.Value, type)) throw OtherField(facts, field, line);
            field.Info.SetValue(made, literal.Value);
        }

        private static ImportException OtherField(DocumentType facts, DocumentField field, int line) =>
            Fault(line, "a " + facts.Type.Name + " whose " + field.Name + " is of another type");

        private Parsed Value(int nesting)
        {
            int line = Line;
            if (nesting > MaxNesting) throw Fault(line, "values nest too deep");
            if (AtEnd) throw Fault(line, "the document ends where a value was expected");
            if (_t.At.Quoted)
            {
                string text = _t.At.Text;
                _t.Next();
                return Lit(line, text);
            }
            ReadOnlySpan<byte> word = _t.Bytes;
            if (word.SequenceEqual("array"u8))
            {
                _t.Next();
                return ArrayValue(TypeNamed("item type"), line, nesting);
            }
            if (word.SequenceEqual("ref"u8))
            {
                _t.Next();
                return new Reference { Line = line, Number = Number<int>() };
            }
            if (word.SequenceEqual("null"u8))
            {
                _t.Next();
                return Lit(line, null);
            }
            if (word.SequenceEqual("true"u8) || word.SequenceEqual("false"u8))
            {
                bool value = word[0] == 't';
                _t.Next();
                return Lit(line, value);
            }
            if (word.SequenceEqual("list"u8))
            {
                _t.Next();
                ParsedList items = Items("list", null, nesting + 1);
                if (!items.AllLiteral) return new ListOf { Line = line, Items = items };
                var made = new List<object>(items.Count);
                foreach (Parsed item in items) made.Add(((Literal)item).Value);
                return Lit(line, made);
            }
            string keyword = _t.Text();
            _t.Next();
            switch (keyword)
            {
                case "in":
                {
                    int holder = Number<int>();
                    return new Held { Line = line, Number = holder, Member = Word("the member that holds it") };
                }
                case "timespan": return Lit(line, new TimeSpan(Number<long>()));
                case "guid":
                {
                    string text = Word("a UUID");
                    if (!Guid.TryParseExact(text, "D", out Guid id)) throw Fault(line, "a malformed UUID: " + Echo.Line(text));
                    return Lit(line, id);
                }
                case "enum":
                {
                    Type type = TypeNamed("enumeration");
                    if (!type.IsEnum) throw Fault(line, type.FullName + " is no enumeration");
                    return Lit(line, Number(type));
                }
                case "date":
                {
                    long ticks = Number<long>();
                    int kind = Number<int>();
                    if (ticks < DateTime.MinValue.Ticks || ticks > DateTime.MaxValue.Ticks || kind < 0 || kind > 2)
                        throw Fault(line, "a date out of range");
                    return Lit(line, new DateTime(ticks, (DateTimeKind)kind));
                }
                case "dateoffset":
                {
                    long ticks = Number<long>();
                    int minutes = Number<int>();
                    if (ticks < DateTime.MinValue.Ticks || ticks > DateTime.MaxValue.Ticks || minutes < -14 * 60 || minutes > 14 * 60)
                        throw Fault(line, "a date out of range");
                    try
                    {
                        var offset = TimeSpan.FromMinutes(minutes);
                        return Lit(line, new DateTimeOffset(ticks + offset.Ticks, offset));
                    }
                    catch (ArgumentException)
                    {
                        throw Fault(line, "a date out of range");
                    }
                }
                case "type": return Lit(line, TypeNamed("type"));
                case "bytes":
                {
                    Wordy("the bytes");
                    if (_t.Bytes.SequenceEqual("="u8))
                    {
                        _t.Next();
                        return Lit(line, Array.Empty<byte>());
                    }
                    if (!_t.TryBase64(out byte[] bytes)) throw Fault(line, "malformed bytes");
                    _t.Next();
                    return Lit(line, bytes);
                }
                case "struct":
                {
                    Type type = TypeNamed("value type");
                    if (!DocumentType.Of(type).IsModelValue) throw Fault(line, "the document cannot hold a value of the type " + type.FullName);
                    return Lit(line, Reading.Of(type).One(this, line, nesting + 1));
                }
            }
            Type number = DocumentType.Named(keyword);
            if (number != null && DocumentType.Of(number).IsNumber) return Lit(line, Number(number));
            if (DocumentText.TryNumber(System.Text.Encoding.UTF8.GetBytes(keyword), typeof(double), out _))
                throw Fault(line, "a value was expected, not " + Echo.Line(keyword) + ": where the type is not known, a number is written after"
                                  + " its type, as " + Echo.Line("double " + keyword));
            throw Fault(line, "a value was expected, not " + Echo.Line(keyword));
        }

        private static bool Fits(object value, Type type)
        {
            if (value == null) return !type.IsValueType || Nullable.GetUnderlyingType(type) != null;
            return type.IsInstanceOfType(value) || (Nullable.GetUnderlyingType(type)?.IsInstanceOfType(value) ?? false);
        }

        private static ImportException NotFitting(int line, object value, Type type) =>
            Fault(line, (value == null ? "null" : "a " + value.GetType().Name) + " where a " + type.Name + " belongs");

        private void Apply(object target, Body body, MemberSet given, bool late)
        {
            if (body == null) return;
            foreach ((DocumentMember member, Parsed value) in body.Entries)
            {
                if (given.Contains(member.Index) || (member.Late != late && member.Kind != DocumentMemberKind.InPlace)) continue;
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
                    list.Clear();
                    if (value is Literal read)
                    {
                        // the items as they were read, before the object could take them
                        foreach (object taken in (IList)read.Value) Add(list, taken, value.Line, target, member);
                        return;
                    }
                    Type item = member.ItemType;
                    foreach (Parsed entry in ((ListOf)value).Items) Add(list, Resolve(entry, item), entry.Line, target, member);
                    return;
                case DocumentMemberKind.InPlace:
                    if (none) return;
                    object inner = member.Get(target) ?? throw Fault(value.Line, "a " + target.GetType().Name + " has no " + member.Name);
                    if (value is Body body) Apply(inner, body, default, late);
                    return;
                default:
                    if (!member.Settable) throw Fault(value.Line, "the " + member.Name + " of a " + target.GetType().Name + " is given only when it is made");
                    member.Set(target, Resolve(value, member.Info.PropertyType));
                    return;
            }
        }

        // a list may refuse an item (a node's children, a scene's root node): named on the item's line
        private static void Add(IList list, object item, int line, object target, DocumentMember member)
        {
            try
            {
                list.Add(item);
            }
            catch (Exception e) when (!(e is ImportException))
            {
                throw CannotSet(line, target, member, e);
            }
        }
    }
}
