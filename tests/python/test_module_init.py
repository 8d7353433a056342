"""The import sequence: companion checks, runtime start, the package and its submodules."""
import enum
import gc
import json
import os
import sys
import unittest
import weakref

import support

DEP = "Unable to import module dependencies. Cannot import the %s module. "
PACKAGE_SNIPPET = support.DESCRIBE_IMPORT + r'''
def chain(e):
    out = []
    for _ in range(20):  # a chain that loops ends here
        if e is None:
            break
        out.append([type(e).__name__, str(e)])
        e = e.__cause__
    return out
def describe_chain():
    try:
        import zorvik.orbyte
    except ImportError as e:
        return chain(e)
    return None
'''


def host_started_snippet():
    return ("import json\nwith open('/proc/self/maps') as f:\n"
            "    started = any(l.rstrip().endswith('libcoreclr.so') for l in f)\n")


class ImportFailures(unittest.TestCase):
    def failure_chain(self, env=None, prelude=""):
        code = PACKAGE_SNIPPET + prelude + "\nresult = describe_chain()\n" + host_started_snippet() + \
            "print(json.dumps([result, started]))\n"
        return support.run_child_json(self, code, env)

    def test_companion_version_contract_failures(self):
        vestrel, tethra = "zorvik.vestrel", "zorvik.tethra"
        cases = [
            ("vestrel lower", {"ORBYTE_STANDIN_VESTREL_VERSION": "25.6.9.9"}, -1009,
             DEP % vestrel + "The %s module found has a version ('25.6.9.9') that is lower than the referenced "
             "version of that module ('25.7.0.0')." % vestrel),
            ("vestrel threshold higher", {"ORBYTE_STANDIN_VESTREL_THRESHOLD": "25.7.0.1"}, -1009,
             DEP % vestrel + "The installed version of the module ('25.7.0.0') is not compatible with the "
             "referenced version of the module ('25.7.0.0'). The installed version of the module is not "
             "compatible with the module versions < '25.7.0.1'."),
            ("vestrel without VERSION", {"ORBYTE_STANDIN_VESTREL_OMIT": "VERSION"}, -1009,
             DEP % vestrel + "The %s module found does not have 'VERSION' attribute to check version "
             "compatibility." % vestrel),
            ("tethra lower", {"ORBYTE_STANDIN_TETHRA_VERSION": "25.6.0.0"}, -1008,
             DEP % tethra + "The %s module found has a version ('25.6.0.0') that is lower than the referenced "
             "version of that module ('25.7.0.0')." % tethra),
            ("tethra without threshold", {"ORBYTE_STANDIN_TETHRA_OMIT": "_BACKWARD_COMPATIBILITY_THRESHOLD"}, -1008,
             DEP % tethra + "The %s module found does not have 'BACKWARD_COMPATIBILITY_THRESHOLD' attribute to "
             "check version compatibility." % tethra),
        ]
        for name, env, code, text in cases:
            with self.subTest(name):
                chain, started = self.failure_chain(env)
                self.assertEqual(chain[0], ["ImportError", support.ROOT_IMPORT_ERROR % code])
                self.assertEqual(chain[1], ["ImportError", text])
                self.assertFalse(started)

    def test_missing_companion_module(self):
        chain, started = self.failure_chain(prelude="sys.modules['zorvik.tethra'] = None\n")
        self.assertEqual(chain[0], ["ImportError", support.ROOT_IMPORT_ERROR % -1008])
        self.assertEqual(chain[1], ["ImportError", DEP % "zorvik.tethra" + "The module not found or errors "
                                    "occurred while initializing it."])
        self.assertIn(chain[2][0], ("ImportError", "ModuleNotFoundError"))  # the interpreter's own failure
        self.assertFalse(started)

    def test_missing_capsule(self):
        chain, started = self.failure_chain({"ORBYTE_STANDIN_TETHRA_OMIT": "_C_APIF"})
        self.assertEqual(chain[0], ["ImportError", support.ROOT_IMPORT_ERROR % -1008])
        self.assertEqual(chain[1], ["ImportError", "can't import capsule 'zorvik.tethra._C_APIF'"])
        self.assertEqual(len(chain), 3)  # chained to the capsule lookup's own error
        self.assertFalse(started)

    def test_host_failure(self):
        chain, started = self.failure_chain({"ORBYTE_STANDIN_LOAD_FAIL": "1"})
        self.assertEqual(chain, [["ImportError", support.ROOT_IMPORT_ERROR % -1007],
                                 ["TypeError", "init coreclr wap"]])

    def test_second_attempt_after_a_failed_companion_import(self):
        snippet = PACKAGE_SNIPPET + r'''
sys.modules['zorvik.vestrel'] = None
first = describe_chain()
del sys.modules['zorvik.vestrel']
second = describe_chain()
import zorvik.orbyte
print(json.dumps([first[0], second, zorvik.orbyte.VERSION.view]))
'''
        first, second, version = support.run_child_json(self, snippet)
        self.assertEqual(first, ["ImportError", support.ROOT_IMPORT_ERROR % -1009])
        self.assertIsNone(second)
        self.assertEqual(version, "25.8.0.0")

    def test_failed_imports_leak_nothing(self):
        snippet = PACKAGE_SNIPPET + r'''
import gc
def attempt():
    assert describe_chain() is not None
def live():
    gc.collect()
    return len(gc.get_objects())
cases = {}
for name, setup in (("vestrel", "sys.modules['zorvik.vestrel'] = None"),
                    ("exchange", "os.environ['ORBYTE_STANDIN_REFUSE'] = 'Zorvik.Tesmar.Interop.ExchangeHost:InitServices=3'")):
    import os
    exec(setup)
    for _ in range(20):
        attempt()
    before = live()
    for _ in range(200):
        attempt()
    cases[name] = live() - before
    sys.modules.pop('zorvik.vestrel', None)
    os.environ.pop('ORBYTE_STANDIN_REFUSE', None)
print(json.dumps(cases))
'''
        growth = support.run_child_json(self, snippet)
        for name, delta in growth.items():
            with self.subTest(name):
                self.assertLess(delta, 20)  # 200 failed attempts leave no objects behind


def own_dict(cls):
    """The dictionary behind a type's mapping proxy."""
    return [r for r in gc.get_referents(cls.__dict__) if type(r) is dict][0]


def static_wrapper_types(orbyte):
    """Every static wrapper type of the package, its submodules and their nested types,
    found through the dictionaries: the interop types, and those carrying the host marker,
    but not the enumerations nor the interfaces, which are heap types."""
    holders = [orbyte, orbyte._tesmar._interop, orbyte._tesmar._generic, orbyte.formats.gltf]
    holders += [getattr(orbyte, name) for name in ("animation", "deformers", "entities", "formats", "profiles",
                                                    "render", "shading", "utilities")]
    # the descriptor and version types of the root are not wrapper types, added as they are
    seen = set(id(getattr(orbyte, name)) for name in ("_FieldDescrType", "_MixMethodDescrType", "_ModuleVersionType"))
    found = []
    while holders:
        holder = holders.pop()
        for value in list(vars(holder).values()):
            if isinstance(value, type) and id(value) not in seen and value.__module__.startswith("zorvik.orbyte") \
                    and not value.__flags__ & (1 << 9):  # Py_TPFLAGS_HEAPTYPE
                seen.add(id(value))
                found.append(value)
                holders.append(value)
    return found


class Collector(unittest.TestCase):
    """What the collector is left to follow: the static wrapper types' members live as long as
    their types and reach no garbage, so neither they nor their dictionaries are tracked."""

    @classmethod
    def setUpClass(cls):
        import zorvik.orbyte
        cls.orbyte = zorvik.orbyte

    def test_the_static_types_members_and_dictionaries_are_untracked(self):
        found = static_wrapper_types(self.orbyte)
        self.assertGreater(len(found), 300)
        members = 0
        for cls in found:
            with self.subTest(cls.__qualname__):
                for name, value in vars(cls).items():
                    self.assertFalse(gc.is_tracked(value), name)
                    if isinstance(value, staticmethod):
                        self.assertFalse(gc.is_tracked(value.__func__), name)
                    members += 1
                self.assertFalse(gc.is_tracked(own_dict(cls)))
        self.assertGreater(members, 5000)

    def test_heap_types_stay_tracked(self):
        # the enumerations and interfaces take attributes: their members are left as they are
        o = self.orbyte
        for cls in (o.Axis, o.PropertyFlags, o.entities.LightType, o.INamedObject):
            with self.subTest(cls.__qualname__):
                self.assertTrue(cls.__flags__ & (1 << 9))
                self.assertTrue(gc.is_tracked(own_dict(cls)))
                self.assertTrue(gc.is_tracked(cls))

    def test_a_static_types_dictionary_cannot_be_given_a_member(self):
        # what makes leaving its members untracked sound: nothing can be put in or taken out
        o = self.orbyte
        for cls in (o.Scene, o.Node, o._tesmar._interop._StreamWrapper, o.entities.Mesh):
            with self.subTest(cls.__qualname__):
                with self.assertRaises(TypeError):
                    cls.extra = []
                with self.assertRaises(TypeError):
                    del cls.__repr__
                with self.assertRaises(TypeError):
                    vars(cls)["extra"] = []

    def test_cycles_through_the_package_objects_are_collected(self):
        class Holder(object):
            pass
        for make in (lambda: self.orbyte.Scene(), lambda: self.orbyte.Node("n"), lambda: self.orbyte.Axis.X_AXIS,
                     lambda: self.orbyte.Scene.__dict__["__new__"], lambda: self.orbyte.Scene.from_file):
            holder = Holder()
            holder.cycle = [holder, make()]
            gone = weakref.ref(holder)
            del holder
            gc.collect()
            self.assertIsNone(gone())

    def test_the_import_runs_no_collection_of_its_own_and_leaves_the_collector_as_it_was(self):
        # the package's types and enumerations are made with automatic collections waiting:
        # about 20 collections otherwise; at most one before the wait and the one it left pending
        code = r"""
import gc, json, sys
state = sys.argv[1]
if state == "disabled":
    gc.disable()
if state == "failing":
    sys.modules["enum"] = None
counted = []
gc.callbacks.append(lambda phase, info: counted.append(phase) if phase == "start" else None)
try:
    import zorvik.orbyte
    failure = None
except ImportError as e:
    failure = str(e)
runs = len(counted)
enabled = gc.isenabled()
retried = None
if state == "failing":
    del sys.modules["enum"]
    import zorvik.orbyte
    retried = zorvik.orbyte.Axis.X_AXIS.name
print(json.dumps([runs, enabled, failure, retried]))
"""
        cases = [
            ("enabled", True, None, None),
            ("disabled", False, None, None),
            ("failing", True, "Type initialization internal error (-1013) <zorvik.orbyte.utilities.VertexFieldSemantic>",
             "X_AXIS"),
        ]
        for state, enabled, failure, retried in cases:
            with self.subTest(state):
                result = support.run_child(code.replace("sys.argv[1]", repr(state)))
                self.assertEqual(result.returncode, 0, result.stderr)
                runs, now_enabled, now_failure, now_retried = json.loads(result.stdout.splitlines()[-1])
                self.assertEqual((now_enabled, now_failure, now_retried), (enabled, failure, retried))
                self.assertLessEqual(runs, 2 if enabled else 0)

    def test_the_import_leaves_few_objects_for_the_collector(self):
        # counted after the modules the import needs of the standard library
        code = ("import enum, gc, json\ngc.collect()\nbefore = len(gc.get_objects())\n"
                "import zorvik.orbyte\ngc.collect()\nprint(json.dumps(len(gc.get_objects()) - before))\n")
        added = support.run_child_json(self, code)
        # about 2,400: the enumerations and their members, the modules, the types' subclass
        # lists; every member of every static type tracked would add about 10,000 more
        self.assertLess(added, 4000)
        self.assertGreater(added, 1000)


# In a fresh interpreter: the package imported, taken out of sys.modules and imported again, as
# test runners and notebook reloaders do; every type of each module, found through the
# modules' dictionaries, in both.
REIMPORT = r"""
import enum, json, pickle, sys, types
import zorvik.orbyte as first
def types_of(module, path, out):
    for name, value in vars(module).items():
        if isinstance(value, types.ModuleType) and value.__name__.startswith(module.__name__ + "."):
            types_of(value, path + name + ".", out)
        elif isinstance(value, type):
            out[path + name] = value
    return out
before = types_of(first, "", {})
del sys.modules["zorvik.orbyte"]
import zorvik.orbyte as second
after = types_of(second, "", {})
flags = second.PropertyFlags
light = second.entities.Light().light_type
print(json.dumps({"new module": second is not first, "bound": sys.modules["zorvik"].orbyte is second,
                  "lost": sorted(set(before) - set(after)), "gained": sorted(set(after) - set(before)),
                  "changed": sorted(n for n in before if n in after and after[n] is not before[n]),
                  "enumerations": sum(1 for v in after.values() if isinstance(v, enum.EnumMeta)),
                  "types": len(after),
                  "used": [flags.HIDDEN.name, pickle.loads(pickle.dumps(flags.HIDDEN)) is flags.HIDDEN,
                           type(light) is second.entities.LightType, light.name]}))
"""


class Reimport(unittest.TestCase):
    def test_an_import_after_the_module_left_sys_modules_keeps_every_type(self):
        result = support.run_child_json(self, REIMPORT)
        self.assertTrue(result["new module"])
        self.assertTrue(result["bound"])
        self.assertEqual((result["lost"], result["gained"], result["changed"]), ([], [], []))
        self.assertEqual(result["enumerations"], 54)
        self.assertGreater(result["types"], 300)
        self.assertEqual(result["used"], ["HIDDEN", True, True, "POINT"])


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import zorvik.orbyte
        cls.orbyte = zorvik.orbyte

    def test_versions_and_package_attributes(self):
        o = self.orbyte
        self.assertIsInstance(o.VERSION, o._ModuleVersionType)
        self.assertEqual((o.VERSION.major, o.VERSION.minor, o.VERSION.patch, o.VERSION.sub), (25, 8, 0, 0))
        self.assertEqual(str(o._BACKWARD_COMPATIBILITY_THRESHOLD), "22.6.0.0")
        self.assertGreater(o.VERSION, o._BACKWARD_COMPATIBILITY_THRESHOLD)
        self.assertEqual(o.__package__, "zorvik.orbyte")
        self.assertEqual(o.__path__, [])
        for name in ("_FieldDescrType", "_MixMethodDescrType", "_ModuleVersionType"):
            self.assertEqual(getattr(o, name).__name__, name)

    def test_submodules_are_attributes_only(self):
        o = self.orbyte
        layout = [
            (o.animation, "zorvik.orbyte.animation", "zorvik.orbyte", False),
            (o.deformers, "zorvik.orbyte.deformers", "zorvik.orbyte", False),
            (o.entities, "zorvik.orbyte.entities", "zorvik.orbyte", False),
            (o.formats, "zorvik.orbyte.formats", "zorvik.orbyte.formats", True),
            (o.formats.gltf, "zorvik.orbyte.formats.gltf", "zorvik.orbyte.formats", False),
            (o.profiles, "zorvik.orbyte.profiles", "zorvik.orbyte", False),
            (o.render, "zorvik.orbyte.render", "zorvik.orbyte", False),
            (o.shading, "zorvik.orbyte.shading", "zorvik.orbyte", False),
            (o.utilities, "zorvik.orbyte.utilities", "zorvik.orbyte", False),
            (o._tesmar, "zorvik.orbyte._tesmar", "zorvik.orbyte", False),
            (o._tesmar._interop, "zorvik.orbyte._tesmar._interop", "zorvik.orbyte._tesmar", False),
            (o._tesmar._generic, "zorvik.orbyte._tesmar._generic", "zorvik.orbyte._tesmar", False),
        ]
        for module, name, package, is_package in layout:
            with self.subTest(name):
                self.assertEqual(module.__name__, name)
                self.assertEqual(module.__package__, package)
                self.assertEqual(hasattr(module, "__path__"), is_package)
                if is_package:
                    self.assertEqual(module.__path__, [])
                self.assertNotIn(name, sys.modules)

    def test_interop_types_in_their_order(self):
        interop = self.orbyte._tesmar._interop
        names = ["_IDisposableWrapper", "_IterWrapper", "_IterableWrapper", "_IColWrapper", "_IListWrapper",
                 "_RoColBaseWrapper", "_ColBaseWrapper", "_ArrayWrapper", "_ArrListWrapper", "_ShlBufferView",
                 "_StreamWrapper"]
        self.assertEqual([n for n in vars(interop) if n.startswith("_") and not n.startswith("__")], names)
        for name in names:
            with self.subTest(name):
                cls = getattr(interop, name)
                self.assertEqual(cls.__name__, name)
                self.assertEqual(cls.__module__, "zorvik.orbyte._tesmar._interop")
                if name == "_ShlBufferView":
                    self.assertNotIn("_zorvik_clr_host", cls.__dict__)
                    self.assertNotIn("_zrvsc2p_handle", cls.__dict__)
                else:
                    self.assertIsNone(cls.__dict__["_zorvik_clr_host"])
                    self.assertIs(cls.__dict__["_zrvsc2p_handle"], Ellipsis)
                    with self.assertRaises(TypeError):
                        cls()
                with self.assertRaises(TypeError):
                    type("Sub", (cls,), {})

    def test_generated_types_are_registered(self):
        o = self.orbyte
        self.assertIs(o.Z3DObject.__dict__["_zrvsc2p_handle"], Ellipsis)
        self.assertIs(o.animation.AnimationChannel.__base__, o.animation.KeyframeSequence)
        self.assertIs(o.deformers.SkinDeformer.__base__, o.deformers.Deformer)
        self.assertEqual(o.INamedObject.__module__, "zorvik.orbyte")
        self.assertNotIn("Z3DObject", vars(o._tesmar._generic))

    def test_pyinstaller_hook_dirs(self):
        folder = os.path.dirname(self.orbyte.__file__)
        self.assertEqual(self.orbyte.get_pyinstaller_hook_dirs(), [
            os.path.join(folder, "__pyinstaller"),
            os.path.join(folder, "orbyte", "__pyinstaller"),
            os.path.join(folder, "vestrel", "__pyinstaller"),
            os.path.join(folder, "tethra", "__pyinstaller"),
            os.path.join(folder, "nexbase", "__pyinstaller"),
        ])
        self.assertRaises(TypeError, self.orbyte.get_pyinstaller_hook_dirs, 1)


if __name__ == "__main__":
    unittest.main()
