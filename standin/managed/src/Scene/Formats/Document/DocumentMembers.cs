using System;
using System.Collections;
using System.Collections.Generic;
using System.Linq;
using System.Linq.Expressions;
using System.Reflection;

namespace Zorvik.Orbyte
{
    /// <summary>
    /// On a public property: a view of state the document carries through other members (an
    /// alias, a back reference, a value computed from others), so it is not written.
    /// </summary>
    [AttributeUsage(AttributeTargets.Property, Inherited = true)]
    internal sealed class NotInDocumentAttribute : Attribute
    {
    }

    /// <summary>
    /// The document's allow-list, written on the model itself. On a class or a struct (read
    /// on the type itself, never inherited): a type whose objects or values the document
    /// writes and reads back, so a document may name it; a document naming any other type is
    /// refused, since reading one makes an object of the type it names and that must not run
    /// code the model did not offer. A class derived from a marked one is not carried unless
    /// it is marked too, and only the properties a marked class declares are carried.
    /// On a non-public property: state no public member sets back as it was, which the document
    /// carries. A late one is set after every other member of every object, when it orders what
    /// those made.
    /// On a non-public field of a marked struct (for an auto-property, [field: InDocument]):
    /// state the document carries with the struct's public fields.
    /// </summary>
    [AttributeUsage(AttributeTargets.Property | AttributeTargets.Class | AttributeTargets.Struct | AttributeTargets.Field)]
    internal sealed class InDocumentAttribute : Attribute
    {
        public bool Late { get; set; }
    }

    /// <summary>
    /// A class of the model whose members the document gives apart but which hold one state
    /// together (a transform's rotation and the angles last set). Once the document has set an
    /// object's members, Settle is told which were given: it makes those left out agree with
    /// them, as the model's own setters do, and refuses members given that disagree, giving the
    /// refusal and the member it names (null when it takes them).
    /// </summary>
    internal interface IDocumentSettled
    {
        string Settle(Func<string, bool> given, out string member);
    }

    internal enum DocumentMemberKind
    {
        /// <summary>Read and set back as a value.</summary>
        Value,

        /// <summary>A list the object owns: its items are written, and set back into it.</summary>
        List,

        /// <summary>An object the owner makes and keeps for its life: its own members are set in place.</summary>
        InPlace,
    }

    /// <summary>
    /// What the scene document carries of an object: its properties, found by reflection, so
    /// that a property a model class gains is carried with no new code. A public property is
    /// carried when it can be set, or when it holds a list or an object of the scene model the
    /// owner keeps (Node.ChildNodes, Node.Transform); a property that only reads is computed
    /// from others. A property the generated member bases declare but the model has not built
    /// has nothing to carry. The attributes above name the exceptions.
    /// </summary>
    internal sealed class DocumentMember
    {
        private DocumentMember(PropertyInfo info, DocumentMemberKind kind)
        {
            Info = info;
            Kind = kind;
            Late = info.GetCustomAttribute<InDocumentAttribute>(true)?.Late ?? false;
            ItemType = kind == DocumentMemberKind.List ? ItemTypeOf(info.PropertyType) : typeof(object);
        }

        public PropertyInfo Info { get; }

        public DocumentMemberKind Kind { get; }

        public string Name => Info.Name;

        /// <summary>The member's place among its type's members (DocumentType.Members), by which a reader marks those given.</summary>
        public int Index { get; private set; }

        // compiled on first use, once a member: a document reads and sets each member of every object
        private Func<object, object> _getter;
        private Action<object, object> _setter;

        public object Get(object owner) => (_getter ??= CompileGetter())(owner);

        /// <summary>Set after every other member of every object (see InDocumentAttribute).</summary>
        public bool Late { get; }

        /// <summary>False for a value only a constructor takes.</summary>
        public bool Settable => Info.GetSetMethod(true) != null;

        public void Set(object owner, object value) => (_setter ??= CompileSetter(Info))(owner, value);

        /// <summary>The member read from an owner given as an object, as the member's own type: the one read every accessor is built on.</summary>
        public Expression Read(ParameterExpression owner) => Expression.Property(Expression.Convert(owner, Info.DeclaringType), Info);

        private Func<object, object> CompileGetter()
        {
            ParameterExpression owner = Expression.Parameter(typeof(object), "owner");
            return Expression.Lambda<Func<object, object>>(Expression.Convert(Read(owner), typeof(object)), owner).Compile();
        }

        private static Action<object, object> CompileSetter(PropertyInfo info)
        {
            ParameterExpression owner = Expression.Parameter(typeof(object), "owner");
            ParameterExpression value = Expression.Parameter(typeof(object), "value");
            Expression write = Expression.Call(Expression.Convert(owner, info.DeclaringType), info.GetSetMethod(true),
                                               Expression.Convert(value, info.PropertyType));
            return Expression.Lambda<Action<object, object>>(write, owner, value).Compile();
        }

        /// <summary>The type of the items of a list member; object when its type does not say.</summary>
        public Type ItemType { get; }

        private static Type ItemTypeOf(Type list)
        {
            foreach (Type face in list.IsInterface ? new[] { list }.Concat(list.GetInterfaces()) : list.GetInterfaces())
            {
                if (face.IsGenericType && face.GetGenericTypeDefinition() == typeof(IEnumerable<>)) return face.GetGenericArguments()[0];
            }
            return typeof(object);
        }

        /// <summary>The members of the type, in a fixed order: those a derived class declares first (found once a type, see DocumentType.Members).</summary>
        internal static List<DocumentMember> Find(Type type)
        {
            var members = new List<DocumentMember>();
            var seen = new HashSet<string>(StringComparer.Ordinal);
            const BindingFlags flags = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.DeclaredOnly;
            // from the type down to its bases: a property a derived class hides or overrides is the one carried
            for (Type at = type; at != null && at != typeof(object); at = at.BaseType)
            {
                foreach (PropertyInfo info in at.GetProperties(flags))
                {
                    if (info.GetIndexParameters().Length > 0 || !seen.Add(info.Name)) continue;
                    DocumentMember member = Classify(type, info);
                    if (member == null) continue;
                    member.Index = members.Count;
                    members.Add(member);
                }
            }
            return members;
        }

        /// <summary>Whether objects of the type are made only by constructors, one of which takes the property.</summary>
        private static bool MadeWith(Type type, PropertyInfo info)
        {
            DocumentType facts = DocumentType.Of(type);
            if (facts.Parameterless != null) return false;
            foreach (ConstructorInfo constructor in facts.Constructors)
            {
                foreach (ParameterInfo parameter in constructor.GetParameters())
                {
                    if (string.Equals(parameter.Name, info.Name, StringComparison.OrdinalIgnoreCase)) return true;
                }
            }
            return false;
        }

        private static DocumentMember Classify(Type owner, PropertyInfo info)
        {
            MethodInfo getter = info.GetGetMethod(true);
            if (getter == null) return null;
            bool carried = info.IsDefined(typeof(InDocumentAttribute), true);
            if (!carried && (!getter.IsPublic || info.IsDefined(typeof(NotInDocumentAttribute), true))) return null;
            // a property the model's classes do not declare (one of the generated bases of members
            // not built yet) has nothing to carry
            if (!DocumentType.Of(info.DeclaringType).IsModelClass) return null;
            MethodInfo setter = info.GetSetMethod(carried);
            if (setter != null || MadeWith(owner, info)) return new DocumentMember(info, DocumentMemberKind.Value);
            Type type = info.PropertyType;
            if (DocumentType.Of(type).IsModelClass && !typeof(IList).IsAssignableFrom(type)) return new DocumentMember(info, DocumentMemberKind.InPlace);
            if (type != typeof(string) && !type.IsArray && typeof(IEnumerable).IsAssignableFrom(type))
                return new DocumentMember(info, DocumentMemberKind.List);
            return null;
        }
    }
}
