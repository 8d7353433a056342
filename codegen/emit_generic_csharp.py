"""C# of the stand-in's generic shims, generated from the element catalogue: one
static class per binding table ("Zorvik.Tesmar.Generic.SiApi<Kind>_<TAG>") over the
real .NET generic collection of the element type, forwarding to GenericShims, and the
probe members that build a managed collection of any tag from Python values."""
import os

from bindings import managed_type_name
import emit_generic_lists_csharp

PATH = os.path.join("managed", "GenericShims.g.cs")

SCALAR_TYPES = {"int16": "short", "int32": "int", "uint16": "ushort", "uint32": "uint", "double": "double",
                "bool": "bool", "string": "string", "bytes": "byte[]", "object": "object",
                "datetime": "global::System.DateTime", "int32array": "int[]"}

# element form -> (native output type, output form) of MoveNext
OUT_FORMS = {"int16": ("short", "Int16Out"), "int32": ("int", "Int32Out"), "uint16": ("ushort", "UInt16Out"),
             "uint32": ("uint", "UInt32Out"), "double": ("double", "DoubleOut"), "bool": ("byte", "BoolOut"),
             "string": ("IntPtr", "StringOut"), "bytes": ("IntPtr", "BytesOut"), "object": ("IntPtr", "ObjectOut"),
             "tagged": ("VariantArg", "TaggedOut<{T}>")}


# element form -> (native type, form) of an element read from Python by a callback
IN_FORMS = {"int16": ("short", "Int16In"), "int32": ("int", "Int32In"), "uint16": ("ushort", "UInt16In"),
            "uint32": ("uint", "UInt32In"), "double": ("double", "DoubleIn"), "bool": ("byte", "BoolIn"),
            "string": ("PyStringArg", "StringIn"), "reference": ("IntPtr", "HandleIn<{T}>")}


def in_form(e, t):
    native, form = IN_FORMS.get(e.form, ("VariantArg", "VariantIn<{T}>"))
    return native, form.format(T=t)


def element_type(e):
    """The managed element type; object while the element type is not described yet."""
    if e.form in SCALAR_TYPES:
        return SCALAR_TYPES[e.form]
    if e.decl is not None:
        return managed_type_name(e.decl)
    return "object"


def out_form(e, t):
    native, form = OUT_FORMS.get(e.form, ("IntPtr", "HandleOut<{T}>"))
    return native, form.format(T=t)


def collection_type(kind, t):
    return {"Iter": "IEnumerator<%s>", "Iterable": "IEnumerable<%s>", "ICol": "ICollection<%s>",
            "IList": "IList<%s>", "Array": "%s[]", "List": "List<%s>"}[kind] % t


def member(lines, signature, body):
    lines.append("        [UnmanagedCallersOnly] public static %s => %s;" % (signature, body))


def shim_class(e, kind, shim, members):
    t = element_type(e)
    short = shim.rsplit(".", 1)[1]
    managed = collection_type(kind, t)
    lines = ["    public static unsafe class %s" % short, "    {",
             '        private static readonly ShimHelpers<%s> Shim = new ShimHelpers<%s>("%s", "a %s");'
             % (managed, managed, short, managed.replace("global::", "")), ""]
    class_form = kind in ("Array", "List")
    for name in members:
        if name == "MoveNext":
            native, form = out_form(e, t)
            member(lines, "int MoveNext(IntPtr enumerator, %s* item)" % native,
                   "GenericShims.MoveNext<%s, %s, %s>(enumerator, item)" % (t, native, form))
        elif name == "GetEnumerator":
            member(lines, "int GetEnumerator(IntPtr enumerable, VariantArg* result)",
                   "GenericShims.GetEnumerator<%s>(enumerable, result)" % t)
        elif name == "btp_TypeOf":
            member(lines, "int btp_TypeOf(IntPtr* type)", "Shim.TypeOf(type)")
        elif name == "btp_CastTo":
            member(lines, "int btp_CastTo(VariantArg* value, IntPtr* result)", "Shim.CastToRecord(value, result)")
        elif name == "btp_CastAs" and class_form:
            member(lines, "int btp_CastAs(IntPtr handle, IntPtr* result)", "Shim.CastAs(handle, result)")
        elif name == "btp_CastAs":
            member(lines, "int btp_CastAs(VariantArg* value, IntPtr* result)", "Shim.CastAsRecord(value, result)")
        elif name == "btp_IsAssignable" and class_form:
            member(lines, "int btp_IsAssignable(IntPtr handle)", "Shim.IsAssignable(handle)")
        elif name == "btp_IsAssignable":
            member(lines, "int btp_IsAssignable(VariantArg* value)", "Shim.IsAssignableRecord(value)")
        elif name == "btp_ReInterpretObj":
            member(lines, "int btp_ReInterpretObj(IntPtr handle, IntPtr* result)", "Shim.ReInterpretObj(handle, result)")
        elif emit_generic_lists_csharp.member(e, kind, name, t, out_form(e, t)):
            member(lines, *emit_generic_lists_csharp.member(e, kind, name, t, out_form(e, t)))
        else:
            # the collection members come with the wrapper kinds that call them
            member(lines, "int %s(IntPtr handle)" % name, 'GenericShims.NotBuilt("%s", "%s")' % (short, name))
    lines.append("    }")
    lines.append("")
    return lines


def probe(catalogue):
    lines = ["namespace Zorvik.Tesmar.Testing", "{",
             "    /// <summary>Managed collections of every element tag, made from Python lists (see GenericSources),",
             "    /// and read back through the typed callbacks.</summary>",
             "    public static unsafe partial class GenericProbe", "    {"]
    for e in catalogue.elements:
        t = element_type(e)
        lines.append("        [UnmanagedCallersOnly]")
        lines.append("        public static IntPtr NewSource_%s(IntPtr list, int mode, int at)" % e.tag)
        lines.append("        {")
        lines.append("            try { return GenericSources.New<%s>(list, mode, at); }" % t)
        lines.append("            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }")
        lines.append("        }")
        lines.append("")
        lines.append("        [UnmanagedCallersOnly]")
        lines.append("        public static IntPtr NewEnumerator_%s(IntPtr list)" % e.tag)
        lines.append("        {")
        lines.append("            try { return GenericSources.NewEnumerator<%s>(list); }" % t)
        lines.append("            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }")
        lines.append("        }")
        lines.append("")
    for e in catalogue.elements:
        if e.callbacks_built():
            lines.extend(callback_probes(catalogue, e))
    lines += ["    }", "}", ""]
    return lines


def callback_probes(catalogue, e):
    t = element_type(e)
    index = {shape: i for i, (shape, tag) in enumerate(catalogue.callback_order) if tag == e.tag}
    native, form = in_form(e, t)
    read = "GenericCallbacks.Read<%s, %s, %s>(source, shape, %d, %d, %d)" % (
        t, native, form, index["pylist"], index["pyseq"], index.get("pyiter", -1))
    if e.form in ("reference", "value", "interface", "tagged", "int32array"):
        result = "Handles.New(((IEnumerable<%s>)%s).GetEnumerator())" % (t, read)
    else:
        result = "Marshalling.ToPython(%s.ConvertAll(x => (object)x))" % read
    lines = ["        /// <summary>The elements of a Python list (shape 0), sequence (1) or iterator (2) read",
             "        /// through the typed callbacks of %s.</summary>" % e.tag,
             "        [UnmanagedCallersOnly]",
             "        public static IntPtr ReadBack_%s(IntPtr source, int shape)" % e.tag, "        {",
             "            try { return %s; }" % result,
             "            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }", "        }", "",
             "        [UnmanagedCallersOnly]",
             "        public static IntPtr GetItem_%s(IntPtr source, int table, int index)" % e.tag, "        {",
             "            try { return Marshalling.PyStr(GenericCallbacks.GetItem<%s, %s, %s>(source, table == 0 ? %d : %d, "
             "table != 0, index)); }" % (t, native, form, index["pylist"], index["pyseq"]),
             "            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }", "        }", ""]
    if e.full_callbacks():
        out_native, out_form_ = out_form(e, t)
        lines += ["        /// <summary>One operation (slot) of the list (table 0) or sequence (1) callbacks with",
                  "        /// the element read from a one-item Python list: \"status\" or \"status|error\".</summary>",
                  "        [UnmanagedCallersOnly]",
                  "        public static IntPtr Operate_%s(IntPtr source, int table, int slot, int index, IntPtr value)"
                  % e.tag, "        {", "            try", "            {",
                  "                %s element = GenericSources.Read<%s>(value)[0];" % (t, t),
                  "                int tableIndex = table == 0 ? %d : %d;" % (index["pylist"], index["pyseq"]),
                  "                return Marshalling.PyStr(GenericCallbacks.Operate<%s, %s, %s>(source, tableIndex, "
                  "table != 0, slot, index, element));" % (t, out_native, out_form_),
                  "            }",
                  "            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }", "        }", ""]
    return lines


def shims(catalogue):
    lines = ["// Generated from api/generic_elements.txt. Do not edit.", "using System;",
             "using System.Collections.Generic;", "using System.Runtime.InteropServices;",
             "using Zorvik.Tesmar.Generic;", "using Zorvik.Tesmar.Interop;", "",
             "namespace Zorvik.Tesmar.Generic", "{"]
    index = {(shape, tag): i for i, (shape, tag) in enumerate(catalogue.callback_order)}
    lines += ["    /// <summary>Where the typed callbacks of the int32 element sit in the generic callback table:",
              "    /// an int32 array handed over as a Python list or sequence is read through them.</summary>",
              "    public static class Int32Tables",
              "    {",
              "        public const int List = %d, Sequence = %d;" % (index.get(("pylist", "1C150A13"), -1),
                                                                   index.get(("pyseq", "1C150A13"), -1)),
              "    }", ""]
    for e, kind, shim, members in catalogue.tables():
        lines.extend(shim_class(e, kind, shim, members))
    lines += ["}", ""]
    lines += probe(catalogue)
    return "\n".join(lines)
