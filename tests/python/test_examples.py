"""The examples under examples/, run for real with the interpreter the suite runs under, as
scripts/demo.sh runs them: each in a new folder that is its working folder and TMPDIR, given
that folder as its argument where the demo gives it. Each ends without an error and leaves
exactly the files it says it wrote, at the sizes and image sizes it says."""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(ROOT, "examples")

# What each example leaves in its folder. The others write nothing that stays (mesh.py
# removes the OBJ file it prints).
WRITTEN = {
    "formats": ["binary.ply", "scene.obj", "scene.ply", "scene.stl"],
    "materials": ["checker.png"],
    "render_scene": ["scene.png"],
}

# How the examples say what they wrote: a file name or path, its size in bytes or its
# image size in pixels.
ANNOUNCEMENTS = [
    re.compile(r"^(?P<path>\S+) +detected as +\S+ +(?P<size>\d+) bytes$"),  # formats.py; a name in the folder
    re.compile(r"^checkerboard written to (?P<path>.+) \((?P<size>\d+) bytes, (?P<width>\d+) x (?P<height>\d+) "),
    re.compile(r"^rendered the scene to (?P<path>.+) \((?P<width>\d+) x (?P<height>\d+) pixels\)$"),
]

# What each kind of file the examples write holds: its signature, or for OBJ a vertex line.
CONTENT = {".png": re.compile(rb"\A\x89PNG\r\n\x1a\n"), ".ply": re.compile(rb"\Aply\n"),
           ".stl": re.compile(rb"\Asolid "), ".obj": re.compile(rb"(?m)^v \S+ \S+ \S+$")}


def demo_examples():
    """(example name, whether the demo gives it its folder) in the order scripts/demo.sh runs them."""
    with open(os.path.join(ROOT, "scripts", "demo.sh")) as f:
        return [(m.group(1), bool(m.group(2)))
                for m in re.finditer(r'"\$root/examples/(\w+)\.py"( "\$out")?\s*$', f.read(), re.MULTILINE)]


def png_size(data):
    """The width and height in an PNG file's header chunk."""
    if data[12:16] != b"IHDR":
        raise ValueError("no PNG header chunk")
    return struct.unpack(">II", data[16:24])


class Examples(unittest.TestCase):
    def test_the_demo_runs_every_example(self):
        names = sorted(os.path.splitext(os.path.basename(p))[0] for p in glob.glob(os.path.join(EXAMPLES, "*.py")))
        self.assertEqual(sorted(name for name, _ in demo_examples()), names)
        # the demo gives its folder to the examples that write files into it, only to them
        self.assertEqual(sorted(name for name, given in demo_examples() if given), sorted(WRITTEN))

    def test_each_example_writes_the_files_it_announces(self):
        for name, given in demo_examples():
            with self.subTest(name):
                folder = tempfile.mkdtemp()
                self.addCleanup(shutil.rmtree, folder)
                result = subprocess.run([sys.executable, os.path.join(EXAMPLES, name + ".py")] + ([folder] if given else []),
                                        cwd=folder, env=dict(os.environ, TMPDIR=folder), stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=300)
                output = result.stdout.decode("utf-8", "replace")
                self.assertEqual((result.returncode, result.stderr.decode("utf-8", "replace")), (0, ""), output)
                announced = {}
                for line in output.splitlines():
                    for pattern in ANNOUNCEMENTS:
                        found = pattern.match(line)
                        if found and found.group("path") != "BytesIO":
                            announced[os.path.join(folder, found.group("path"))] = found.groupdict()
                self.assertEqual(sorted(os.path.basename(path) for path in announced), WRITTEN.get(name, []), output)
                # what is in the folder is what was announced, nothing left beside it
                left = sorted(os.path.join(top, f) for top, _, files in os.walk(folder) for f in files)
                self.assertEqual(left, sorted(announced))
                for path, said in sorted(announced.items()):
                    with open(path, "rb") as f:
                        data = f.read()
                    self.assertTrue(CONTENT[os.path.splitext(path)[1]].search(data), (path, data[:32]))
                    if said.get("size") is not None:
                        self.assertEqual(len(data), int(said["size"]), path)
                    if said.get("width") is not None:
                        self.assertEqual(png_size(data), (int(said["width"]), int(said["height"])), path)


if __name__ == "__main__":
    unittest.main()
