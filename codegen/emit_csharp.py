"""C# shims of the stand-in interop assembly: one static class per wrapped type,
named and shaped by the same derivations as the C++ side, forwarding to the
hand-written managed scene model through Zorvik.Tesmar.Interop.Marshalling."""
from api_model import ApiError
from bindings import binding_order, managed_type_name, shim_type_name
from catalogue import crossing

FAILURE = {"IntPtr": "IntPtr.Zero", "byte": "0", "int": "0", "uint": "0", "double": "0", "float": "0", "void": None}


def failure(cs_result):
    """What a shim answers when its body throws (the error is reported first)."""
    return FAILURE.get(cs_result, "default")

# The status a helper answers when its body throws.
HELPER_FAILURE = {"TypeOf": "0", "CastTo": "-1", "CastFrom": "-1", "CastAs": "-1", "ReInterpretObj": "0", "IsAssignable": "0",
                  "GetType": "0", "AsUniEnum": "0", "GetTpExtraBind": "IntPtr.Zero", "GetTpExtraTie": "IntPtr.Zero"}


class Shim(object):
    def __init__(self, decl, by_name):
        self.decl = decl
        self.by_name = by_name
        self.managed = managed_type_name(decl)
        self.lines = []
        self.bodies = []

    def cross(self, type_name):
        return crossing(type_name, self.by_name, self.decl.source)

    def member(self, result, name, params, body, failure, forward=True):
        """An entry point; forwarding, its body is an ordinary method of the class Bodies."""
        lines = ['Zorvik.Tesmar.Testing.Switches.Note("%s.%s");' % (self.decl.qualified_name, name), "try", "{"]
        lines += ["    " + line for line in body] + ["}", "catch (Exception e)", "{", "    Native.Report(e);"]
        if failure is not None:
            lines.append("    return %s;" % failure)
        lines.append("}")
        if forward:
            self.entry(result, name, params)
            self.bodies += ["            [MethodImpl(MethodImplOptions.NoInlining)]",
                            "            internal static %s %s(%s)" % (result, name, ", ".join(params)), "            {"]
            self.bodies += ["                " + line for line in lines] + ["            }", ""]
        else:
            self.lines += ["        [UnmanagedCallersOnly]",
                           "        public static %s %s(%s)" % (result, name, ", ".join(params)), "        {"]
            self.lines += ["            " + line for line in lines] + ["        }", ""]

    def entry(self, result, name, params):
        """The entry point the native side binds, forwarding to the body of that name."""
        args = ", ".join(p.rsplit(" ", 1)[1] for p in params)
        self.lines.append("        [UnmanagedCallersOnly]")
        self.lines.append("        public static %s %s(%s) => Bodies.%s(%s);" % (result, name, ", ".join(params), name, args))
        self.lines.append("")

    def body_class(self):
        """The bodies of the entry points, ordinary methods: the runtime compiles a busy one
        again, optimised, whereas an entry point keeps the code it first got (the one
        compiled ahead of time, which calls across assemblies and reads statics the slow
        way). Not inlined, so that no entry point's code holds a body for good."""
        if not self.bodies:
            return []
        return ["", "        private static class Bodies", "        {"] + self.bodies[:-1] + ["        }"]

    def call_body(self, expression, result_type, after=()):
        """Calls, then fills the out slots, then converts the result (read once)."""
        if result_type == "void":
            return [expression + ";"] + list(after)
        c = self.cross(result_type)
        if c.cs_out is None:
            raise ApiError("%s: %s cannot be a result" % (self.decl.source, result_type))
        return ["var result = %s;" % expression] + list(after) + ["return %s;" % c.cs_out.format("result")]

    def params(self, params):
        """Native parameters, managed arguments, the lines around the call that an out or
        by-reference parameter needs (its slot is filled only after success), and the
        arguments whose managed value the call must end (see `held`)."""
        native, managed, before, after, held = [], [], [], [], []
        for i, p in enumerate(params):
            c = self.cross(p.type)
            name = "a%d" % i
            if p.mode:
                local = "o%d" % i
                native.append("%s* %s" % (c.cs_result, name))
                before.append("%s %s = default;" % (c.cs_type, local))
                managed.append("%s %s" % (p.mode, local))
                after.append("*%s = %s;" % (name, c.cs_out.format(local)))
                continue
            if c.cs_param is None:
                raise ApiError("%s: %s cannot be a parameter" % (self.decl.source, p.type))
            native.append("%s %s" % (c.cs_param, name))
            if c.cs_end is not None:
                local = "h%d" % i
                held.append((local, c.cs_type, c.cs_in.format(name), c.cs_end.format(local)))
                managed.append(local)
                continue
            managed.append(c.cs_in.format(name))
        return native, managed, before, after, held

    @staticmethod
    def held(held, body):
        """The body inside a try whose finally ends the held values (the proxy of a Python
        file, which holds a reference to it), the last made first: the shim returns with
        nothing of the call's arguments kept, whether the call succeeded or failed."""
        if not held:
            return body
        lines = ["%s %s = null;" % (cs_type, local) for local, cs_type, _, _ in held]
        lines += ["try", "{"] + ["    %s = %s;" % (local, made) for local, _, made, _ in held]
        lines += ["    " + line for line in body] + ["}", "finally", "{"]
        lines += ["    " + end for _, _, _, end in reversed(held)] + ["}"]
        return lines

    def single(self, type_name):
        """The crossing of a setter's or indexer's value, which has no call to end it in."""
        c = self.cross(type_name)
        if c.cs_end is not None:
            raise ApiError("%s: %s cannot be a property or element type" % (self.decl.source, type_name))
        return c

    def self_line(self):
        if self.decl.kind == "struct":
            # the box behind the handle itself: setters and mutating methods change it
            return "ref var self = ref ValueBoxes.Ref<%s>(handle);" % self.managed
        return "var self = Marshalling.FromHandle<%s>(handle);" % self.managed


def shim_class(decl, by_name):
    sh = Shim(decl, by_name)
    m = sh.managed
    for b in binding_order(decl):
        if getattr(b.target, "later", False):
            # bound now so the order stays whole; no Python member calls it yet
            sh.lines.append("        [UnmanagedCallersOnly]")
            sh.lines.append("        public static void %s()" % b.name)
            sh.lines.append("        {")
            sh.lines.append('            Native.Report(new NotSupportedException("%s.%s is not wrapped yet"));' % (
                decl.name, b.name))
            sh.lines.append("        }")
            sh.lines.append("")
        elif b.role == "ctor":
            native, managed, before, after, held = sh.params(b.target)
            sh.member("IntPtr", b.name, native,
                      sh.held(held, before + ["var made = new %s(%s);" % (m, ", ".join(managed))] + after
                              + ["return Marshalling.ToHandle(made);"]), "IntPtr.Zero")
        elif b.role == "method":
            method = b.target
            native, managed, before, after, held = sh.params(method.params)
            rc = sh.cross(method.result)
            call = "%s(%s)" % (method.managed, ", ".join(managed))
            if method.static:
                body = sh.held(held, before + sh.call_body("%s.%s" % (m, call), method.result, after))
            else:
                native = ["IntPtr handle"] + native
                body = [sh.self_line()] + sh.held(held, before + sh.call_body("self." + call, method.result, after))
            sh.member(rc.cs_result, b.name, native, body, failure(rc.cs_result))
        elif b.role == "get":
            prop = b.target
            rc = sh.cross(prop.type)
            sh.member(rc.cs_result, b.name, ["IntPtr handle"],
                      [sh.self_line()] + sh.call_body("self." + prop.managed, prop.type), failure(rc.cs_result))
        elif b.role == "set":
            prop = b.target
            c = sh.single(prop.type)
            sh.member("void", b.name, ["IntPtr handle", "%s value" % c.cs_param],
                      [sh.self_line(), "self.%s = %s;" % (prop.managed, c.cs_in.format("value"))], None)
        elif b.role == "static":
            field = b.target
            rc = sh.cross(field.type)
            sh.member(rc.cs_result, b.name, [], sh.call_body("%s.%s" % (m, field.managed), field.type),
                      failure(rc.cs_result))
        elif b.role == "sq_get":
            c = sh.cross(b.target.type)
            params = ["IntPtr handle", "int index", "%s* value" % c.cs_result]
            sh.entry("int", b.name, params)
            sh.bodies += indexer_body(b.name, params, "%s *value = %s; return 0;" % (sh.self_line(),
                                                                                       c.cs_out.format("self[index]")))
        elif b.role == "sq_set":
            c = sh.single(b.target.type)
            params = ["IntPtr handle", "int index", "%s value" % c.cs_param]
            sh.entry("int", b.name, params)
            sh.bodies += indexer_body(b.name, params, "%s self[index] = %s; return 0;" % (sh.self_line(),
                                                                                            c.cs_in.format("value")))
        else:
            helper(sh, decl, b)
    full = shim_type_name(decl)
    namespace, name = full.rsplit(".", 1)
    out = ["namespace %s" % namespace, "{", "    /// <summary>Shim of %s (%s).</summary>" % (decl.python_name, decl.kind),
           "    public static unsafe class %s" % name, "    {"]
    return out + sh.lines[:-1] + sh.body_class() + ["    }", "}", ""]


def indexer_body(name, params, access):
    return ["            [MethodImpl(MethodImplOptions.NoInlining)]",
            "            internal static int %s(%s)" % (name, ", ".join(params)),
            "            {",
            "                if (Zorvik.Tesmar.Testing.Switches.SilentIndexerFailure) return 3;",
            "                try { %s }" % access,
            "                catch (ArgumentOutOfRangeException) { return 2; }",
            "                catch (Exception e) { Native.Report(e); return 1; }",
            "            }",
            ""]


def helper(sh, decl, b):
    """The type helpers: real type tests and casts over the managed hierarchy."""
    m = sh.managed
    h = b.target
    enum = decl.kind == "enum"
    value = ("byte" if decl.byte_based else "int") if enum else None
    reference = decl.kind in ("class", "enum")  # CastAs and IsAssignable take a handle
    fail = HELPER_FAILURE[h]
    silent = "if (Zorvik.Tesmar.Testing.Switches.SilentHelperFailure) return 0;"
    # The type's own handle, asked at a type's first use: a body of its own would only add a
    # second method for the runtime to ready then, with nothing to optimise in it.
    if h == "TypeOf":
        sh.member("int", b.name, ["IntPtr* type"],
                  [silent, "*type = Marshalling.ToHandle(typeof(%s));" % m, "return 1;"], fail, forward=False)
    elif h in ("CastTo", "CastAs"):
        if h == "CastAs" and reference:
            arg, source = "IntPtr handle", "Handles.Get(handle)"
        else:
            arg, source = "VariantArg* value", "Marshalling.Any(value)"
        out = "%s* result" % (value if enum else "IntPtr")
        if enum:
            body = ["object source = %s;" % source,
                    "if (!(source is %s cast)) return 0;" % m,
                    "*result = (%s)cast;" % value, "return 1;"]
        else:
            body = ["object source = %s;" % source,
                    "if (source == null) { *result = IntPtr.Zero; return 1; }",
                    "if (!(source is %s cast)) return 0;" % m,
                    "*result = Marshalling.ToHandle(cast);", "return 1;"]
        sh.member("int", b.name, [arg, out], body, fail)
    elif h == "ReInterpretObj":
        out = "%s* result" % (value if enum else "IntPtr")
        if enum:
            body = [silent, "object source = Handles.Get(handle);",
                    "*result = (%s)Convert.ChangeType(source, typeof(%s));" % (value, value), "return 1;"]
        else:
            body = [silent, "var cast = (%s)Handles.Get(handle);" % m, "*result = Marshalling.ToHandle(cast);",
                    "Zorvik.Tesmar.Interop.SiApiCollectionSupport.RefuseReinterpretResult();", "return 1;"]
        sh.member("int", b.name, ["IntPtr handle", out], body, fail)
    elif h == "IsAssignable":
        if reference:
            arg, source = "IntPtr handle", "Handles.Get(handle)"
        else:
            arg, source = "VariantArg* value", "Marshalling.Any(value)"
        sh.member("int", b.name, [arg], ["Zorvik.Tesmar.Testing.Switches.ThrowIfTypeTestRefused();",
                                         "return %s is %s ? 1 : 0;" % (source, m)], fail)
    elif h == "CastFrom":
        sh.member("int", b.name, ["IntPtr handle", "IntPtr type", "IntPtr* result"],
                  ["object converted = ValueBoxes.ConvertTo(Handles.Get(handle), Marshalling.FromHandle<Type>(type));",
                   "if (converted == null) return 0;", "*result = Marshalling.ToHandle(converted);", "return 1;"], fail)
    elif h == "GetType":
        if enum:
            sh.member("int", b.name, ["%s value" % value, "IntPtr* type"],
                      [silent, "*type = Marshalling.ToHandle(((%s)value).GetType());" % m, "return 1;"], fail)
        else:
            sh.member("int", b.name, ["IntPtr handle", "IntPtr* type"],
                      [silent, "*type = Marshalling.ToHandle(Handles.Get(handle).GetType());", "return 1;"], fail)
    elif h == "AsUniEnum":
        sh.member("int", b.name, ["%s value" % value, "IntPtr* result"],
                  [silent, "*result = Marshalling.ToHandle((Enum)(%s)value);" % m, "return 1;"], fail)
    elif h in ("GetTpExtraBind", "GetTpExtraTie"):
        sh.member("IntPtr", b.name, [], ["return Marshalling.ToHandle(typeof(%s));" % m], fail, forward=False)
    else:
        raise ApiError("%s: no shim for helper %s" % (decl.source, h))


# The members every managed object has: a description naming one overrides it.
OBJECT_MEMBERS = {("ToString", ()), ("GetHashCode", ()), ("Equals", ("object",))}


def model_base_name(decl):
    """`<Name>Members`, or `<Container>_<Name>Members` for a nested type."""
    return (decl.container + "_" if decl.container else "") + decl.name + "Members"


def _ancestors(decl, by_name):
    """The described types whose members the model class inherits (base classes, or the
    interfaces an interface extends, transitively)."""
    seen, pending = [], [decl.base] if decl.base else list(decl.extends)
    while pending:
        other = by_name.get(pending.pop(0))
        if other is None or other in seen:
            continue
        seen.append(other)
        pending.extend([other.base] if other.base else other.extends)
    return seen


def constructors(decl, by_name, name, type_of):
    """A member base's constructors: one forwarding to each constructor its base describes
    (the base model has those), else a parameterless one."""
    base = by_name[decl.base] if decl.base else None
    overloads = [c for c in base.ctors if not c.later] if base is not None else []
    if not overloads:
        return ["        protected %s()" % name, "        {", "        }", ""]
    lines = []
    for params in overloads:
        lines += ["        protected %s(%s)" % (name, ", ".join("%s %s" % (type_of(p.type), p.name) for p in params)),
                  "            : base(%s)" % ", ".join(p.name for p in params), "        {", "        }", ""]
    return lines


def model_base(decl, by_name):
    """The abstract base (or, for a sealed interface, the interface of default members)
    a stand-in model class derives from: every member the shim calls, throwing
    NotImplementedException until the model provides it. Members marked `later` are left
    out (their shims call nothing)."""
    sh = Shim(decl, by_name)
    interface = decl.kind == "interface"
    name = model_base_name(decl)
    # what a member of the base would hide: a property or indexer by its name, a method by
    # its name and parameter types (or any member by a property's name)
    def type_of(type_name):
        return sh.cross(type_name).cs_type

    inherited_methods, inherited_names = set(), set()
    for other in _ancestors(decl, by_name):
        for m in other.methods:
            if not m.later and not m.static:
                inherited_methods.add((m.managed, tuple(type_of(p.type) for p in m.params)))
        inherited_names.update(p.managed for p in other.properties if not p.later)
        if other.indexer is not None:
            inherited_names.add("Item")
    method_names = {name for name, _ in inherited_methods}

    def throw(member):
        return 'throw new NotImplementedException("%s.%s is not built yet")' % (decl.qualified_name, member)

    def modifiers(member, static, key=None):
        if static:
            return "public static"
        if key is not None:
            hides = key in inherited_methods or member in inherited_names
        else:
            hides = member in inherited_names or member in method_names
        if interface:
            # a default member: a class implementing the model interface may provide its own
            return "public new" if hides else "public"
        if key in OBJECT_MEMBERS:
            return "public override"
        return "public new virtual" if hides else "public virtual"

    body = []
    for method in decl.methods:
        if method.later:
            continue
        params = []
        for i, p in enumerate(method.params):
            params.append("%s%s %s" % (p.mode + " " if p.mode else "", type_of(p.type), p.name))
        key = (method.managed, tuple(type_of(p.type) for p in method.params))
        result = "void" if method.result == "void" else type_of(method.result)
        body.append("        %s %s %s(%s) => %s;" % (modifiers(method.managed, method.static, key), result,
                                                   method.managed, ", ".join(params), throw(method.managed)))
    for prop in decl.properties:
        if prop.later:
            continue
        accessors = "get => %s;" % throw(prop.managed)
        if prop.writable:
            accessors += " set => %s;" % throw(prop.managed)
        body.append("        %s %s %s { %s }" % (modifiers(prop.managed, False), type_of(prop.type), prop.managed,
                                                 accessors))
    for field in decl.fields:
        if field.later:
            continue
        body.append("        public static %s %s => %s;" % (type_of(field.type), field.managed, throw(field.managed)))
    if decl.indexer is not None:
        accessors = "get => %s;" % throw("Item")
        if decl.indexer.writable:
            accessors += " set => %s;" % throw("Item")
        body.append("        %s %s this[int index] { %s }" % (modifiers("Item", False), type_of(decl.indexer.type),
                                                            accessors))
    namespace = managed_type_name(decl)[len("global::"):].rsplit(".", 2 if decl.container else 1)[0]
    if interface:
        bases = [managed_type_name(by_name[e]) for e in decl.extends]
        head = "    public interface %s%s" % (name, " : " + ", ".join(bases) if bases else "")
    else:
        base = managed_type_name(by_name[decl.base]) if decl.base else "object"
        head = "    public abstract class %s : %s" % (name, base)
        body[:0] = constructors(decl, by_name, name, type_of)
    return (["namespace %s" % namespace, "{",
             "    /// <summary>Members of %s not built yet in the model (which derives from this).</summary>" %
             decl.python_name, head, "    {"] + body + ["    }", "}", ""])


def shims(types, by_name):
    out = ["// Generated from api/. Do not edit.", "using System;", "using System.Runtime.CompilerServices;",
           "using System.Runtime.InteropServices;",
           "using Zorvik.Tesmar.Interop;", ""]
    for decl in types:
        out.extend(shim_class(decl, by_name))
    for decl in types:
        if decl.model_base:
            out.extend(model_base(decl, by_name))
    return "\n".join(out)
