"""The examples of docs/guide.md and the README's quick start, run as a reader pastes
them (tests/python/guide_examples.py, in a fresh interpreter each), and the runner's own
rules on a small document. Under an interpreter without numpy the numpy examples are
skipped; CTest runs them with the system's python3 and numpy (guide-numpy-X.Y)."""
import os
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


if __name__ == "__main__":
    unittest.main()
