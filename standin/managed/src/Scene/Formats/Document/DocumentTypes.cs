using System;
using System.Collections.Concurrent;
using System.Collections.Generic;
using System.Globalization;
using System.Linq.Expressions;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Text;
using System.Threading;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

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

        private Array _noItems;

        /// <summary>An array of the type of no items, one for every array of none read: none can be changed.</summary>
        public Array NoItems => _noItems ??= Array.CreateInstance(Type, 0);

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

        // 0 until found, then 1 or 2 (see OnlyNumbers)
        private int _onlyNumbers;

        /// <summary>
        /// Whether every value of the type is written as numbers alone, which nothing the
        /// document refuses can be: a number or enumeration type, or a value type of the library
        /// whose fields are such.
        /// </summary>
        public bool OnlyNumbers
        {
            get
            {
                if (_onlyNumbers == 0) _onlyNumbers = FieldsAreNumbers() ? 1 : 2;
                return _onlyNumbers == 1;
            }
        }

        private bool FieldsAreNumbers()
        {
            if (IsBare) return true;
            if (!IsModelValue) return false;
            foreach (DocumentField field in Fields)
            {
                if (!Of(field.Info.FieldType).OnlyNumbers) return false;
            }
            return true;
        }

        /// <summary>The name the type is written by; null for a type the document does not carry.</summary>
        public string Name { get; }

        /// <summary>The constructor with no parameters, of any access; null when the class has none (and for a value type).</summary>
        public ConstructorInfo Parameterless { get; }

        private Func<object> _makeFresh;

        /// <summary>A fresh object made with the parameterless constructor, compiled on first use.</summary>
        public object MakeFresh() =>
            (_makeFresh ?? LazyInitializer.EnsureInitialized(ref _makeFresh, () => Expression.Lambda<Func<object>>(Expression.New(Parameterless)).Compile()))();

        private ConstructorInfo[] _constructors;

        /// <summary>Every constructor, of any access, those with the most parameters first.</summary>
        public ConstructorInfo[] Constructors =>
            _constructors ?? LazyInitializer.EnsureInitialized(ref _constructors, () => SortedConstructors(Type));

        private ParameterInfo[][] _parameters;

        /// <summary>The parameters of each constructor, in the order of Constructors.</summary>
        public ParameterInfo[][] Parameters =>
            _parameters ?? LazyInitializer.EnsureInitialized(ref _parameters, () => Array.ConvertAll(Constructors, c => c.GetParameters()));

        private static ConstructorInfo[] SortedConstructors(Type type)
        {
            var constructors = new List<ConstructorInfo>(type.GetConstructors(AnyConstructor));
            constructors.Sort((a, b) => b.GetParameters().Length.CompareTo(a.GetParameters().Length));
            return constructors.ToArray();
        }

        // what is found on first use is published once (LazyInitializer), so that every reader
        // of a type's members or fields holds the same objects, which the reader's sets of them rely on
        private List<DocumentMember> _members;
        private Dictionary<string, DocumentMember> _membersByName;

        /// <summary>The members the document carries of the type's objects, in a fixed order: those a derived class declares first.</summary>
        public List<DocumentMember> Members => _members ?? LazyInitializer.EnsureInitialized(ref _members, () => DocumentMember.Find(Type));

        /// <summary>The member of the name; null when the type has none.</summary>
        public DocumentMember Member(string name) => Member(name.AsSpan());

        /// <summary>The member of the name, given as characters (nothing is made to look it up); null when the type has none.</summary>
        public DocumentMember Member(ReadOnlySpan<char> name) =>
            (_membersByName ?? LazyInitializer.EnsureInitialized(ref _membersByName, () => ByName(Members))).GetAlternateLookup<ReadOnlySpan<char>>()
                .TryGetValue(name, out DocumentMember member) ? member : null;

        private static Dictionary<string, DocumentMember> ByName(List<DocumentMember> members)
        {
            var byName = new Dictionary<string, DocumentMember>(StringComparer.Ordinal);
            foreach (DocumentMember member in members) byName.Add(member.Name, member);
            return byName;
        }

        private DocumentField[] _fields;
        private Dictionary<string, DocumentField> _fieldsByName;
        private DocumentField[] _formThreeFields;

        /// <summary>
        /// The fields a value type is written by: its public fields and the non-public ones marked
        /// [InDocument], in the order the type declares them. The fourth form writes each under its
        /// name and reads it back by that name, so their order in the runtime's reflection is never
        /// what places a value.
        /// </summary>
        public DocumentField[] Fields => _fields ?? LazyInitializer.EnsureInitialized(ref _fields, () => CarriedFields(Type));

        /// <summary>The carried field of the name the document writes it by; null when the type has none.</summary>
        public DocumentField Field(string name) => Field(name.AsSpan());

        /// <summary>The carried field of the name, given as characters; null when the type has none.</summary>
        public DocumentField Field(ReadOnlySpan<char> name) =>
            (_fieldsByName ?? LazyInitializer.EnsureInitialized(ref _fieldsByName, () => FieldsByName(Fields))).GetAlternateLookup<ReadOnlySpan<char>>()
                .TryGetValue(name, out DocumentField field) ? field : null;

        /// <summary>
        /// The fields of a value in a document of the third form, in the order it wrote them
        /// (stated below, for each value type it carried); null for a type it did not carry.
        /// </summary>
        public DocumentField[] FormThreeFields
        {
            get
            {
                // empty where the third form carried no such type: null would be found again each time
                DocumentField[] stated = _formThreeFields ?? LazyInitializer.EnsureInitialized(ref _formThreeFields,
                    () => FormThreeOrder(this) ?? Array.Empty<DocumentField>());
                return stated.Length > 0 ? stated : null;
            }
        }

        private static DocumentField[] CarriedFields(Type type)
        {
            var carried = new List<FieldInfo>();
            foreach (FieldInfo info in type.GetFields(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance))
            {
                if (info.IsPublic || info.IsDefined(typeof(InDocumentAttribute), false)) carried.Add(info);
            }
            // the declaration order, which metadata keeps: it fixes the text written, not what a value means
            carried.Sort((a, b) => a.MetadataToken.CompareTo(b.MetadataToken));
            var fields = new DocumentField[carried.Count];
            for (int i = 0; i < fields.Length; i++) fields[i] = new DocumentField(type, carried[i], i);
            return fields;
        }

        private static Dictionary<string, DocumentField> FieldsByName(DocumentField[] fields)
        {
            var byName = new Dictionary<string, DocumentField>(StringComparer.Ordinal);
            foreach (DocumentField field in fields) byName.Add(field.Name, field);
            return byName;
        }

        // The third form wrote a value type's fields, the non-public ones too, in the order the
        // runtime's reflection gave them, which for these types was their declaration order; it is
        // written down here so that what an old document means no longer rests on that order.
        private static readonly Dictionary<Type, string[]> formThreeFieldOrder = new Dictionary<Type, string[]>
        {
            [typeof(Vector2)] = new[] { "X", "Y" },
            [typeof(Vector3)] = new[] { "X", "Y", "Z" },
            [typeof(Vector4)] = new[] { "X", "Y", "Z", "W" },
            [typeof(FVector2)] = new[] { "X", "Y" },
            [typeof(FVector3)] = new[] { "X", "Y", "Z" },
            [typeof(FVector4)] = new[] { "X", "Y", "Z", "W" },
            [typeof(Rect)] = new[] { "X", "Y", "Width", "Height" },
            [typeof(RelativeRectangle)] = new[]
                { "ScaleX", "ScaleY", "ScaleWidth", "ScaleHeight", "OffsetX", "OffsetY", "OffsetWidth", "OffsetHeight" },
            [typeof(Matrix4)] = MatrixElements,
            [typeof(FMatrix4)] = MatrixElements,
            [typeof(Quaternion)] = new[] { "W", "X", "Y", "Z" },
            [typeof(BoundingBox)] = new[] { "minimum", "maximum", "Extent" },
            [typeof(BoundingBox2D)] = new[] { "minimum", "maximum", "Extent" },
            [typeof(EndPoint)] = new[] { "_point", "_value", "IsCartesianPoint" },
        };

        private static string[] MatrixElements => new[]
        {
            "m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13", "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33",
        };

        private static DocumentField[] FormThreeOrder(DocumentType type)
        {
            if (!type.IsModelValue || !formThreeFieldOrder.TryGetValue(type.Type, out string[] names)) return null;
            return Array.ConvertAll(names, name => type.Field(name)
                ?? throw new InvalidOperationException("the third form's order of the fields of " + type.Type + " names no field " + name));
        }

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

        /// <summary>
        /// The most levels of arrays of arrays a type name may give: the model's members hold at
        /// most arrays of arrays of numbers, so a few; a name past it is refused before any type is
        /// made of it, at a cost that does not grow with its levels.
        /// </summary>
        public const int MaxArrayLevels = 4;

        // the namespace of the types that only the tests see, none of them part of the model
        private static readonly string testingNamespace = typeof(Zorvik.Orbyte.Testing.Blank).Namespace;

        private string NameOf(Type type)
        {
            if (keywordOf.TryGetValue(type, out string keyword)) return keyword;
            if (type.IsArray)
            {
                // the item type under every level, found without a step of recursion a level
                Type item = type;
                int levels = 0;
                while (item.IsArray)
                {
                    if (item.GetArrayRank() != 1 || ++levels > MaxArrayLevels) return null;
                    item = item.GetElementType();
                }
                string named = Of(item).Name;
                return named == null ? null : named + ArraySuffix(levels);
            }
            // only the model's own enumerations: neither the library's internal ones nor those the tests see
            if (type.IsEnum)
                return type.Assembly == typeof(Scene).Assembly && type.IsVisible && type.Namespace != testingNamespace ? type.FullName : null;
            return IsModelClass || IsModelValue ? type.FullName : null;
        }

        // the runtime's lookup refuses some names (an empty one) by an exception rather than by null
        private static Type Lookup(string name)
        {
            try
            {
                return typeof(Scene).Assembly.GetType(name, false);
            }
            catch (ArgumentException)
            {
                return null;
            }
        }

        private static string ArraySuffix(int levels)
        {
            var suffix = new StringBuilder(2 * levels);
            for (int i = 0; i < levels; i++) suffix.Append("[]");
            return suffix.ToString();
        }

        /// <summary>The levels of arrays a type name gives by its trailing "[]"s; its item type's name is the rest.</summary>
        public static int ArrayLevels(string name)
        {
            int end = name.Length;
            while (end >= 2 && name[end - 1] == ']' && name[end - 2] == '[') end -= 2;
            return (name.Length - end) / 2;
        }

        /// <summary>The type a name the document writes stands for; null for any other name, and for one past MaxArrayLevels.</summary>
        public static Type Named(string name)
        {
            int levels = ArrayLevels(name);
            if (levels > MaxArrayLevels) return null;
            string itemName = levels == 0 ? name : name.Substring(0, name.Length - 2 * levels);
            if (!byKeyword.TryGetValue(itemName, out Type type))
            {
                type = Lookup(itemName);
                if (type == null || Of(type).Name != itemName) return null;
            }
            for (int i = 0; i < levels; i++) type = type.MakeArrayType();
            return type;
        }
    }

    /// <summary>A field of a value type the document carries, with the name it is written by.</summary>
    internal sealed class DocumentField
    {
        public DocumentField(Type owner, FieldInfo info, int index)
        {
            Info = info;
            Index = index;
            Name = WrittenName(info);
            ParameterExpression boxed = Expression.Parameter(typeof(object), "value");
            Expression read = Expression.Field(Expression.Unbox(boxed, owner), info);
            Read = Expression.Lambda<Func<object, object>>(Expression.Convert(read, typeof(object)), boxed).Compile();
        }

        public FieldInfo Info { get; }

        /// <summary>The field's place among its type's carried fields (DocumentType.Fields).</summary>
        public int Index { get; }

        /// <summary>The field's name; for the field behind an auto-property, the property's.</summary>
        public string Name { get; }

        /// <summary>Reads the field of a boxed value.</summary>
        public Func<object, object> Read { get; }

        private static string WrittenName(FieldInfo info)
        {
            string name = info.Name;
            int end = name.IndexOf(">k__BackingField", StringComparison.Ordinal);
            return name.StartsWith("<", StringComparison.Ordinal) && end > 1 && info.IsDefined(typeof(CompilerGeneratedAttribute), false)
                ? name.Substring(1, end - 1) : name;
        }
    }
}
