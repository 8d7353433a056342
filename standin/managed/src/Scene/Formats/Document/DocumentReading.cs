using System;
using System.Collections;
using System.Collections.Concurrent;
using System.Linq.Expressions;
using System.Reflection;

namespace Zorvik.Orbyte
{
    internal sealed partial class DocumentReader
    {
        /// <summary>
        /// How the reader reads a value where its type is known, found once a type. A number, an
        /// enumeration, a value type of the library and an array of such are read straight
        /// (Direct): as the type itself, with nothing boxed or kept but the value, so that a
        /// list of a million points costs the list. No value of them can refer to an object.
        /// </summary>
        private abstract class Reading
        {
            private static readonly ConcurrentDictionary<Type, Reading> known = new ConcurrentDictionary<Type, Reading>();

            public static Reading Of(Type type) =>
                known.TryGetValue(type, out Reading reading)
                    ? reading
                    : known.GetOrAdd(type, t => (Reading)Activator.CreateInstance(typeof(Reading<>).MakeGenericType(t), true));

            public abstract bool Direct { get; }

            public abstract int FewestTokens { get; }

            /// <summary>A value read, boxed.</summary>
            public abstract object One(DocumentReader reader, int nesting);

            /// <summary>A value read, boxed, a value type's refusals naming the line given.</summary>
            public abstract object One(DocumentReader reader, int line, int nesting);

            /// <summary>An array's count and items, after "array ItemType".</summary>
            public abstract Array Array(DocumentReader reader, int nesting);

            /// <summary>A list member's count and items, into the list (or a new one: null), which is given back.</summary>
            public abstract IList List(DocumentReader reader, IList into, object target, DocumentMember member);
        }

        private sealed class Reading<T> : Reading
        {
            public delegate T ReadOne(DocumentReader reader, int line, int nesting);

            private static readonly ReadOne read;
            private static readonly bool direct;

            /// <summary>A number, an enumeration or a value type of the library: read as a field of a value is.</summary>
            public static readonly bool Plain;

            /// <summary>The fewest tokens a value of the type is written in: a number's one, a value type's numbers, an array's three.</summary>
            public static readonly int Tokens = 1;

            static Reading()
            {
                Type type = typeof(T);
                DocumentType facts = DocumentType.Of(type);
                direct = Plain = true;
                if (facts.IsNumber) read = (reader, line, nesting) => reader.DirectNumber<T>(nesting);
                else if (type.IsEnum) read = (reader, line, nesting) => reader.DirectEnum<T>(nesting);
                else if (facts.IsModelValue)
                {
                    Tokens = 0;
                    foreach (DocumentField field in facts.Fields) Tokens += Reading.Of(field.Info.FieldType).FewestTokens;
                    Tokens = Math.Max(Tokens, 1);
                    // a field only a constructor sets (an end point's) is set through what the value is boxed in
                    if (System.Array.TrueForAll(facts.Fields, field => !field.Info.IsInitOnly))
                        read = typeof(ValueOf<>).MakeGenericType(type).GetMethod(nameof(ValueOf<int>.Read)).CreateDelegate<ReadOne>();
                    else read = (reader, line, nesting) => (T)reader.Fields(type, line, nesting);
                }
                else
                {
                    Plain = false;
                    direct = type.IsSZArray && Reading.Of(type.GetElementType()).Direct;
                    if (direct)
                    {
                        Tokens = 3;
                        MethodInfo array = typeof(DocumentReader).GetMethod(nameof(DirectArray), BindingFlags.NonPublic | BindingFlags.Instance)
                            .MakeGenericMethod(type.GetElementType());
                        read = (ReadOne)Delegate.CreateDelegate(typeof(ReadOne), null, array);
                    }
                    else read = (reader, line, nesting) => reader.Fitted<T>(reader.Typed(type, nesting));
                }
            }

            public static T Read(DocumentReader reader, int nesting) => read(reader, reader.Line, nesting);

            public override bool Direct => direct;

            public override int FewestTokens => Tokens;

            public override object One(DocumentReader reader, int nesting) => Read(reader, nesting);

            public override object One(DocumentReader reader, int line, int nesting) => read(reader, line, nesting);

            public override Array Array(DocumentReader reader, int nesting) => reader.DirectItems<T>("array", nesting);

            public override IList List(DocumentReader reader, IList into, object target, DocumentMember member) =>
                reader.DirectList<T>(into, target, member);
        }

        /// <summary>A value type of the library read field by field into the value itself, each field set by code compiled once a field.</summary>
        private static class ValueOf<T> where T : struct
        {
            private delegate void FieldRead(ref T value, DocumentReader reader, int line, int nesting);

            private static readonly DocumentType facts = DocumentType.Of(typeof(T));

            // the value a fresh one holds, which each value read starts from
            private static readonly T fresh = (T)Activator.CreateInstance(typeof(T));

            private static readonly FieldRead[] fields = System.Array.ConvertAll(facts.Fields, Compile);

            public static T Read(DocumentReader reader, int line, int nesting)
            {
                if (nesting > MaxNesting) throw Fault(line, "values nest too deep");
                T made = fresh;
                if (reader._form >= 4)
                {
                    reader.Expect("{", "{"u8);
                    var given = new MemberSet(fields.Length);
                    while (!reader.Peek("}"u8))
                    {
                        int at = reader.Line;
                        DocumentField field = reader.NextField(facts, at, ref given);
                        fields[field.Index](ref made, reader, at, nesting);
                    }
                    reader._t.Next();
                    FieldsGiven(facts, given, line);
                    return made;
                }
                DocumentField[] stated = facts.FormThreeFields ?? throw Fault(line, "the document cannot hold a value of the type " + typeof(T).FullName);
                foreach (DocumentField field in stated) fields[field.Index](ref made, reader, line, nesting);
                return made;
            }

            private static FieldRead Compile(DocumentField field)
            {
                ParameterExpression value = Expression.Parameter(typeof(T).MakeByRefType(), "value");
                ParameterExpression reader = Expression.Parameter(typeof(DocumentReader), "reader");
                ParameterExpression line = Expression.Parameter(typeof(int), "line");
                ParameterExpression nesting = Expression.Parameter(typeof(int), "nesting");
                MethodInfo read = typeof(DocumentReader).GetMethod(nameof(FieldValue), BindingFlags.NonPublic | BindingFlags.Instance)
                    .MakeGenericMethod(field.Info.FieldType);
                Expression call = Expression.Call(reader, read, Expression.Constant(facts), Expression.Constant(field), line, nesting);
                return Expression.Lambda<FieldRead>(Expression.Assign(Expression.Field(value, field.Info), call), value, reader, line, nesting)
                    .Compile();
            }
        }

        /// <summary>A field's value as Field reads it: a number, an enumeration or a value type straight, any other checked to be of the field's type.</summary>
        private F FieldValue<F>(DocumentType owner, DocumentField field, int line, int nesting)
        {
            if (Reading<F>.Plain) return Reading<F>.Read(this, nesting + 1);
            if (!(Typed(typeof(F), nesting + 1) is Literal literal) || !Fits(literal.Value, typeof(F))) throw OtherField(owner, field, line);
            return (F)literal.Value;
        }

        /// <summary>A number where its type is known, as Typed reads it.</summary>
        private T DirectNumber<T>(int nesting)
        {
            if (AtEnd) Value(nesting);
            return Number<T>();
        }

        private T DirectEnum<T>(int nesting)
        {
            if (AtEnd) Value(nesting);
            return (T)Number(typeof(T));
        }

        /// <summary>An array where its type is known, as Value reads one: "array ItemType count item...", its items read straight when they are of that type.</summary>
        private T[] DirectArray<T>(int line, int nesting)
        {
            line = Line;
            if (nesting > MaxNesting) throw Fault(line, "values nest too deep");
            if (AtEnd) throw Fault(line, "the document ends where a value was expected");
            if (!Peek("array"u8)) return Fitted<T[]>(Value(nesting));
            _t.Next();
            Type item = TypeNamed("item type");
            if (item == typeof(T)) return DirectItems<T>("array", nesting + 1);
            return Fitted<T[]>(ArrayValue(item, line, nesting));
        }

        /// <summary>The members or fields of a type given so far, by their index.</summary>
        private struct MemberSet
        {
            private ulong _bits;
            private readonly bool[] _more;

            public MemberSet(int count)
            {
                _bits = 0;
                _more = count > 64 ? new bool[count] : null;
            }

            /// <summary>Marks the index given; false when it was already.</summary>
            public bool Add(int index)
            {
                if (_more != null)
                {
                    if (_more[index]) return false;
                    return _more[index] = true;
                }
                ulong bit = 1UL << index;
                if ((_bits & bit) != 0) return false;
                _bits |= bit;
                return true;
            }

            public bool Contains(int index) => _more != null ? _more[index] : index < 64 && (_bits & (1UL << index)) != 0;
        }
    }
}
