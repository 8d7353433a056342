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
            LazyInitializer.EnsureInitialized(ref _makeFresh, () => Expression.Lambda<Func<object>>(Expression.New(Parameterless)).Compile())();

        private ConstructorInfo[] _constructors;

        /// <summary>Every constructor, of any access, those with the most parameters first.</summary>
        public ConstructorInfo[] Constructors =>
            LazyInitializer.EnsureInitialized(ref _constructors, () => SortedConstructors(Type));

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
        public List<DocumentMember> Members => LazyInitializer.EnsureInitialized(ref _members, () => DocumentMember.Find(Type));

        /// <summary>The member of the name; null when the type has none.</summary>
        public DocumentMember Member(string name) =>
            LazyInitializer.EnsureInitialized(ref _membersByName, () => ByName(Members)).TryGetValue(name, out DocumentMember member) ? member : null;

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
        public DocumentField[] Fields => LazyInitializer.EnsureInitialized(ref _fields, () => CarriedFields(Type));

        /// <summary>The carried field of the name the document writes it by; null when the type has none.</summary>
        public DocumentField Field(string name) =>
            LazyInitializer.EnsureInitialized(ref _fieldsByName, () => FieldsByName(Fields)).TryGetValue(name, out DocumentField field) ? field : null;

        /// <summary>
        /// The fields of a value in a document of the third form, in the order it wrote them
        /// (stated below, for each value type it carried); null for a type it did not carry.
        /// </summary>
        public DocumentField[] FormThreeFields
        {
            get
            {
                // empty where the third form carried no such type: null would be found again each time
                DocumentField[] stated = LazyInitializer.EnsureInitialized(ref _formThreeFields,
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
            return carried.ConvertAll(info => new DocumentField(type, info)).ToArray();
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

    /// <summary>A field of a value type the document carries, with the name it is written by.</summary>
    internal sealed class DocumentField
    {
        public DocumentField(Type owner, FieldInfo info)
        {
            Info = info;
            Name = WrittenName(info);
            ParameterExpression boxed = Expression.Parameter(typeof(object), "value");
            Expression read = Expression.Field(Expression.Unbox(boxed, owner), info);
            Read = Expression.Lambda<Func<object, object>>(Expression.Convert(read, typeof(object)), boxed).Compile();
        }

        public FieldInfo Info { get; }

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
