"""What the package holds after import: per submodule, its static wrapper types (value
types and nested types included), its enumerations and the interfaces Python classes may
implement, by count, with a few of the types of each.

Run it with ./scripts/run-python.sh examples/type_catalogue.py (./scripts/demo.sh does).
"""
import enum

import zorvik.orbyte as orbyte

HEAP_TYPE = 1 << 9  # Py_TPFLAGS_HEAPTYPE: the implementable interfaces are made at run time

SUBMODULES = ["", "animation", "deformers", "entities", "formats", "formats.gltf", "profiles", "render",
              "shading", "utilities", "_tesmar._generic"]
SAMPLE = 4


def submodule(path):
    module = orbyte
    for part in filter(None, path.split(".")):
        module = getattr(module, part)
    return module


def wrapper_types(holder, found):
    """The wrapper types a module or a containing type holds, nested ones after their
    container. Read from the dictionary: a static field's descriptor would call the
    managed side."""
    for name in sorted(vars(holder)):
        value = vars(holder)[name]
        if isinstance(value, type) and value not in found and (
                "_zorvik_clr_host" in vars(value) or hasattr(value, "_type_of")):
            found.append(value)
            if not issubclass(value, enum.Enum):
                wrapper_types(value, found)
    return found


def main():
    print("%-18s %7s %13s %11s  %s" % ("submodule", "static", "enumerations", "interfaces", "for example"))
    for path in SUBMODULES:
        found = wrapper_types(submodule(path), [])
        enumerations = [t for t in found if issubclass(t, enum.Enum)]
        interfaces = [t for t in found if t not in enumerations and t.__flags__ & HEAP_TYPE]
        static = [t for t in found if t not in enumerations and t not in interfaces]
        sample = ", ".join(t.__name__ for t in (static[:SAMPLE - 1] + enumerations[:1] + interfaces[:1]))
        print("%-18s %7d %13d %11d  %s" % (path or "(package)", len(static), len(enumerations), len(interfaces),
                                           sample))


if __name__ == "__main__":
    main()
