"""Every name the generated code gives a symbol, derived in one place.

The declarations (`declarations.h`, `generic_declarations.h`), the units that define
the symbols and the tables that reference them all spell a name through these
functions, so that a declaration and its definition cannot drift apart. The families
(`docs/generator.md` lists what each holds):

    wrpPy_<family>_<TAG>_<Class>[_<what>]          a declared type's symbols
    wrpPy_<family>_<TAG>_<Class>_<NNN>_<member>    one of its members (NNN: 000)
    rwpPy_<family>_<TAG>_<Interface>_<NNN>_<member>  an upcall, exported to the managed side
    wrpPy_conv_<py_to_clr|clr_to_py>_<TAG>_<Class> its converters
    PyHost_cs_<TAG>_<Class>                        its binding table
    wrpPygn_<family>_<TAG>_<what>                  the generic wrappers of an element tag
    wrpPygn_conv_<py_to_clr|clr_to_py>_<what>_<TAG>  their converters
    PyHost_gn_<Kind>_<TAG>                         their binding tables
    wrpPye_<family>_<what>                         the hand-written fixed wrappers
"""
import os


def stem(decl):
    """What every symbol of a declared type carries: its tag and its name."""
    return "%s_%s" % (decl.tag, decl.name)


# ------------------------------------------------------------- declared types

def symbol(family, s, *what):
    """`wrpPy_<family>_<stem>[_<what>...]`: a type-level symbol (tyds, tymd, typd, tysd,
    tpsb, bltp, uafn, sgsf, slts, spec, eypi)."""
    return "_".join(("wrpPy", family, s) + what)


def member(family, s, python, number=0):
    """`wrpPy_<family>_<stem>_<NNN>_<member>`: a member function (pafn, mtfn, mgfn,
    phfn, hgfn, htgn, spvg, blts)."""
    return "wrpPy_%s_%s_%03d_%s" % (family, s, number, python)


def upcall(family, s, python, number=0):
    """`rwpPy_<family>_<stem>_<NNN>_<member>`: an implementable interface's member
    exported to the managed side through the upcall table (pafn, mtfn)."""
    return "rwpPy_%s_%s_%03d_%s" % (family, s, number, python)


def shim_type_name(decl):
    """The stand-in's shim class of a declared type, by which its binding table binds."""
    parts = ["WrpNs_Zorvik", "WrpNs_Orbyte"] + ["WrpNs_" + segment for segment in decl.namespace]
    return ".".join(parts) + ".WrpCs_%s_%s" % (decl.name[:8], decl.tag)


def to_clr(s):
    return "wrpPy_conv_py_to_clr_" + s


def to_py(s):
    return "wrpPy_conv_clr_to_py_" + s


def binding_table(s):
    return "PyHost_cs_" + s


def table_name(decl):
    """A declared type's binding table, as the documented binding orders name it."""
    return binding_table(stem(decl))


def slot(binding):
    """A slot of the binding table as the units reference it: its number, and beside it
    the managed member it binds, so that a reviewer reads `12 /* get_Name */`."""
    return "%d /* %s */" % (binding.slot, binding.name)


# ---------------------------------------------------------- generic wrappers

def generic(family, tag, *what):
    """`wrpPygn_<family>_<TAG>[_<what>...]`."""
    return "_".join(("wrpPygn", family, tag) + what)


def generic_type(kind, tag):
    """The static type object of a generic wrapper kind (`Iter`, `IList`, ...)."""
    return "wrpPygn_tyds_%s_%sWrapper" % (tag, kind)


def generic_to_clr(what, tag):
    return "wrpPygn_conv_py_to_clr_%s_%s" % (what, tag)


def generic_to_py(what, tag):
    return "wrpPygn_conv_clr_to_py_%s_%s" % (what, tag)


GENERIC_TABLE_PREFIX = "PyHost_gn_"


def generic_table(kind, tag):
    return "%s%s_%s" % (GENERIC_TABLE_PREFIX, kind, tag)


def generic_shim(shim_kind, tag):
    """The stand-in's shim class of a generic binding table."""
    return "Zorvik.Tesmar.Generic.SiApi%s_%s" % (shim_kind, tag)


def generic_python_name(kind, tag):
    """The attribute name in `_tesmar._generic`: `_IterWrapper_<TAG>`."""
    return "_%sWrapper_%s" % (kind, tag)


GENERIC_MODULE = "zorvik.orbyte._tesmar._generic"


def nullable_arg(tag):
    """The optional-value argument record of an element tag."""
    return "NullBlittPyToCsArg_" + tag


def nullable_result(tag):
    return "NullBlittCsToPyArg_" + tag


def nullable_to_clr(tag):
    return generic_to_clr("NullBlittPyToCsArg", tag)


def nullable_to_py(tag):
    return generic_to_py("NullBlittCsToPyArg", tag)


def typed_callback(shape, tag, callback):
    """A typed callback through which the managed side reads or changes a Python
    collection of the element tag (`pylist`, `pyseq`, `pyiter` shapes)."""
    return "fn_clbk_%s_%s_%s" % (shape, tag, callback)


def typed_callback_table(shape, tag):
    return "m_pygn_%s_%s_pytocsfx" % (shape, tag)


def generic_unit(tag, element):
    """The unit of one element tag's generic wrappers, named by tag and element (the
    catalogue's element type with its path separators as underscores: `int32[]` is
    `int32_array`, `entities.CompositeCurve.Segment` `entities_CompositeCurve_Segment`)."""
    readable = element.replace("[]", "_array").replace(".", "_")
    return os.path.join("wrappers", "_generic", "gn_%s_%s.cpp" % (tag, readable))


# ------------------------------------------------- the hand-written fixed wrappers

def fixed(family, *what):
    """`wrpPye_<family>_<what>`: a symbol of the hand-written fixed wrappers."""
    return "_".join(("wrpPye", family) + what)


# ------------------------------------------------------------------- modules

def module_constant(submodule):
    """The `Submodule` constant of a module below the package ("" for the package):
    `formats.gltf` is kGltfModule, `_tesmar._generic` kGenericModule."""
    if not submodule:
        return "kRootModule"
    last = submodule.rsplit(".", 1)[-1].lstrip("_")
    return "k%s%sModule" % (last[:1].upper(), last[1:])
