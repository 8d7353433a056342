"""The examples of docs/guide.md and the README's quick start, run as a reader pastes
them (tests/python/guide_examples.py, in a fresh interpreter each), and the runner's own
rules on a small document. Under an interpreter without numpy the numpy examples are
skipped; CTest runs them with the system's python3 and numpy (guide-numpy-X.Y)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUNNER = os.path.join(ROOT, "tests", "python", "guide_examples.py")

try:
    import numpy  # noqa: F401
    HAVE_NUMPY = True
except ImportError:
    HAVE_NUMPY = False


def run_examples(*arguments):
    result = subprocess.run([sys.executable, RUNNER] + list(arguments), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=600)
    return result.returncode, result.stdout.decode("utf-8", "replace") + result.stderr.decode("utf-8", "replace")


class Documents(unittest.TestCase):
    def test_every_example_of_the_guide_runs_and_prints_what_it_shows(self):
        status, output = run_examples(os.path.join(ROOT, "docs", "guide.md"))
        self.assertEqual(status, 0, output)
        if not HAVE_NUMPY:
            self.assertIn("skipped, this example needs numpy", output)

    def test_the_readme_quick_start_runs(self):
        status, output = run_examples(os.path.join(ROOT, "README.md"))
        self.assertEqual(status, 0, output)
        self.assertIn("=== 1 examples ran", output)


SAMPLE = '''# A sample

```python
total = 2
print("total", total)
```

```text
total 2
```

```python
print("in", "/tmp/abc/x")
```

```text
in .../x
```

```python
print("the shown output is wrong")
```

```text
something else
```

```python
raise ValueError("an uncaught error")
```

```python numpy
import numpy
print(numpy.arange(3).tolist())
```

```python
import os
print("still the same namespace:", total, os.listdir("."))
```

```text
still the same namespace: 2 []
```

```sh
echo a shell block is not run
```
'''


class Runner(unittest.TestCase):
    def setUp(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        self.document = os.path.join(folder, "sample.md")
        with open(self.document, "w") as f:
            f.write(SAMPLE)

    def test_failures_are_listed_and_the_next_examples_still_run(self):
        status, output = run_examples(self.document)
        self.assertEqual(status, 1, output)
        failed = [line.strip() for line in output.split("failed", 1)[1].splitlines()[1:]]
        self.assertEqual([line.rsplit(":", 1)[1] for line in failed], ["21", "29"])
        self.assertIn("where the document shows:\nsomething else", output)
        self.assertIn('ValueError: an uncaught error', output)
        self.assertIn("still the same namespace: 2 []", output)
        self.assertNotIn("a shell block is not run", output)
        if HAVE_NUMPY:
            self.assertIn("[0, 1, 2]", output)
            self.assertIn("=== 6 examples ran, 0 skipped, 2 failed", output)
        else:
            self.assertIn("sample.md:33: skipped, this example needs numpy", output)
            self.assertIn("=== 5 examples ran, 1 skipped, 2 failed", output)

    @unittest.skipIf(HAVE_NUMPY, "numpy is installed for this interpreter")
    def test_numpy_examples_fail_when_numpy_is_required(self):
        status, output = run_examples("--require-numpy", self.document)
        self.assertEqual(status, 1, output)
        self.assertIn("numpy cannot be imported", output)
        self.assertIn("sample.md:33", output.split("failed", 1)[1])



def api_types():
    """Each type of api/*.api by (module, name): its base's name and its member lines."""
    types = {}
    folder = os.path.join(ROOT, "api")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".api"):
            continue
        module, current = None, None
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.startswith("module "):
                    module = line.split()[1][len("zorvik."):]
                    continue
                header = re.match(r"(?:class|struct|enum|interface|pyinterface|bare) (\S+) [0-9A-F]{8}"
                                  r"(?: : (\S+))?", line)
                if header:
                    current = {"base": header.group(2), "lines": []}
                    types[(module, header.group(1))] = current
                elif line.startswith("  ") and current is not None:
                    current["lines"].append(line.strip())
    return types


def everyday_rows():
    """The rows of the guide's table of everyday calls: (module, type, [forms])."""
    with open(os.path.join(ROOT, "docs", "guide.md"), encoding="utf-8") as f:
        section = f.read().split("\n## Everyday calls\n", 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("| `") or len(cells) != 3:
            continue
        qualified = cells[0].strip("`")
        rows.append((qualified.rsplit(".", 1)[0], qualified.rsplit(".", 1)[1], re.findall(r"`([^`]+)`", cells[1])))
    return rows


def signature_lines(form, type_name):
    """What a form of the table must match among a type's api lines, and whether bases count."""
    tail = r"(?: upcall \S+)?(?: later)?$"
    if form.startswith("."):
        name = form[1:]
        if re.match(r"\w+: ", name):
            return re.compile(r"property \S+ " + re.escape(name) + r"(?: rw)?" + tail), True
        return re.compile(r"method \S+ " + re.escape(name) + tail), True
    if form.startswith(type_name + "."):
        return re.compile(r"method \S+ " + re.escape(form[len(type_name) + 1:]) + " static" + tail), True
    if form.startswith(type_name + "("):
        return re.compile(r"ctor " + re.escape(form[len(type_name):]) + tail), False
    return None, False


class EverydayCalls(unittest.TestCase):
    """The guide's table of everyday calls states every form exactly as api/*.api declares it."""

    def test_every_form_of_the_table_is_declared_by_its_type(self):
        types = api_types()
        rows = everyday_rows()
        self.assertTrue({"Scene", "Node", "Transform", "Mesh", "VertexElementNormal", "VertexElementUV", "TextureData",
                         "Camera", "Light", "LambertMaterial", "PhongMaterial", "PbrMaterial"}
                        <= {type_name for _, type_name, _ in rows})
        for module, type_name, forms in rows:
            key = ("orbyte" if module == "orbyte" else "orbyte." + module, type_name)
            with self.subTest(type=type_name):
                self.assertIn(key, types)
                self.assertTrue(forms)
            for form in forms:
                with self.subTest(type=type_name, form=form):
                    pattern, inherited = signature_lines(form, type_name)
                    self.assertIsNotNone(pattern, "a form is Type(...), Type.static(...), .method(...) or .name: T")
                    lines, base = list(types[key]["lines"]), types[key]["base"]
                    while inherited and base:
                        found = [k for k in types if k[1] == base]
                        base_key = (key[0], base) if (key[0], base) in types else found[0]
                        lines += types[base_key]["lines"]
                        base = types[base_key]["base"]
                    self.assertTrue(any(pattern.match(line) for line in lines),
                                    "%s.%s declares no %s" % (module, type_name, form))

    def test_the_check_refuses_forms_the_api_does_not_declare(self):
        types = api_types()
        node = types[("orbyte", "Node")]["lines"] + types[("orbyte", "SceneObject")]["lines"]
        cases = [(".create_child_node(node_name: str, entity: Entity) -> Node", True),
                 (".create_child_node(entity: Entity, node_name: str) -> Node", False),  # the order swapped
                 (".create_child_node(name: str) -> Node", False),                         # another parameter name
                 (".add_child_node(node: Node) -> Node", False),                           # a result it has not
                 (".scene: Scene", True),                                                  # inherited
                 ("Node(name: str)", True),
                 ("Node(name: str, entity: Entity)", True),
                 ("Node(entity: Entity)", False),
                 ("Node.from_file(file_name: str) -> Node", False)]
        for form, declared in cases:
            with self.subTest(form=form):
                pattern, _ = signature_lines(form, "Node")
                self.assertEqual(any(pattern.match(line) for line in node), declared)


if __name__ == "__main__":
    unittest.main()
