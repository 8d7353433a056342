"""A fresh process's first open of each format the library reads (after the program's first open,
of a PLY of one triangle from memory, which starts the save's warm-up) and its first save of each
format it writes run code compiled ahead of time: in a build compiled so, the runtime compiles
none of the library's methods while the call runs, and of the framework's at most a few named ones
(what the runtime lists in its map of compiled code, `DOTNET_PerfMapEnabled`, from the call's start
to its end). Counted, not timed: a regression shows as a method named, whatever the machine's load."""
import json
import os
import struct
import sys
import tempfile
import unittest
import zlib

import support

SIDE = 10

# a fresh child: the import, a first open of a PLY of one triangle from memory (which starts the
# save's warm-up), the warm-up's threads waited for, a save's scene opened, then the call, the
# runtime's map read before and after it: what the call itself left to the runtime
CHILD = r"""
import ctypes, io, json, os, struct, sys
sys.path.insert(0, %(tests)r)
import zorvik.orbyte as orbyte
import support
folder, case = %(folder)r, %(case)r
kind, _, name = case.partition("_")
head = ("ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
        "element face 1\nproperty list uchar int vertex_indices\nend_header\n").encode()
orbyte.Scene().open(io.BytesIO(head + struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0) + struct.pack("<B3i", 3, 0, 1, 2)))
support.Probe().function("WarmupWait", ctypes.c_int)()
files = {"stl_binary": "grid.stl", "stl_text": "grid_text.stl", "ply_binary": "grid.ply", "ply_text": "grid_text.ply",
         "obj": "grid.obj", "png": "grid.png"}
path = os.path.join(folder, files[name])
saved = os.path.join(folder, "saved_" + files[name])
if name == "png":
    if kind == "open":
        call = lambda: orbyte.render.TextureData.from_file(path)
    else:
        texture = orbyte.render.TextureData.from_file(path)
        call = lambda: texture.save(saved, "png")
elif kind == "open":
    call = lambda: orbyte.Scene.from_file(path)
else:
    how = {"stl_binary": orbyte.FileFormat.STL_BINARY, "stl_text": orbyte.FileFormat.STLASCII,
           "ply_binary": orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
           "ply_text": orbyte.formats.PlySaveOptions(orbyte.FileContentType.ASCII),
           "obj": orbyte.FileFormat.WAVEFRONT_OBJ}[name]
    scene = orbyte.Scene.from_file(os.path.join(folder, "grid.ply"))
    call = lambda: scene.save(saved, how)
mapped = os.path.join(folder, "perf-%%d.map" %% os.getpid())
size = os.path.getsize(mapped)
call()
with open(mapped) as f:
    f.seek(size)
    lines = f.read().splitlines()
print(json.dumps(lines))
"""

# The framework's methods a first call may still leave to the runtime: the static constructor of
# a list of the library's values (which sets the framework's shared empty array), the framework's
# search for values outside a range (whose code compiled ahead of time the machine's vectors rule
# out, compiled at its first use in the process), and its stub for a large array's allocation.
FRAMEWORK = ("System.Collections.Generic.List`1[", "System.SpanHelpers::NonPackedIndexOfAnyInRangeUnsignedNumber(",
             "System.SpanHelpers+Negate`1[System.UInt32]::NegateIfNeeded(", "dynamicClass::IL_STUB_PInvoke(native int,int32,System.GC/")

def grid():
    points = [(x * 0.5, y * 0.25, ((x * y) % 7) * 0.125) for y in range(SIDE) for x in range(SIDE)]
    triangles = []
    for y in range(SIDE - 1):
        for x in range(SIDE - 1):
            c = y * SIDE + x
            triangles += [(c, c + 1, c + SIDE + 1), (c, c + SIDE + 1, c + SIDE)]
    return points, triangles


def write_files(folder):
    points, triangles = grid()
    head = ("ply\nformat %%s 1.0\nelement vertex %d\nproperty float x\nproperty float y\nproperty float z\n"
            "element face %d\nproperty list uchar int vertex_indices\nend_header\n" % (len(points), len(triangles)))
    with open(os.path.join(folder, "grid.ply"), "wb") as out:
        out.write((head % "binary_little_endian").encode())
        out.write(b"".join(struct.pack("<3f", *p) for p in points) + b"".join(struct.pack("<B3i", 3, *t) for t in triangles))
    with open(os.path.join(folder, "grid_text.ply"), "w") as out:
        out.write(head % "ascii" + "".join("%r %r %r\n" % p for p in points) + "".join("3 %d %d %d\n" % t for t in triangles))
    with open(os.path.join(folder, "grid.obj"), "w") as out:
        out.write("".join("v %r %r %r\n" % p for p in points) + "".join("f %d %d %d\n" % tuple(i + 1 for i in t) for t in triangles))
    with open(os.path.join(folder, "grid.stl"), "wb") as out:
        out.write(b"\0" * 80 + struct.pack("<I", len(triangles)))
        out.write(b"".join(struct.pack("<3f", 0, 0, 1) + b"".join(struct.pack("<3f", *points[i]) for i in t) + b"\0\0"
                           for t in triangles))
    with open(os.path.join(folder, "grid_text.stl"), "w") as out:
        out.write("solid grid\n" + "".join("facet normal 0 0 1\nouter loop\n" + "".join("vertex %r %r %r\n" % points[i] for i in t)
                                           + "endloop\nendfacet\n" for t in triangles) + "endsolid grid\n")
    side = 16
    rows = b"".join(b"\0" + bytes(v for x in range(side) for v in (x * 16, y * 16, x + y, 255)) for y in range(side))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(os.path.join(folder, "grid.png"), "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class FirstCalls(unittest.TestCase):
    CASES = ["%s_%s" % (kind, name) for name in ("stl_binary", "stl_text", "ply_binary", "ply_text", "obj", "png")
             for kind in ("open", "save")]

    def compiled(self, folder, case):
        """The methods the runtime compiled while the child's first call ran, as its map names
        them with their tier; its background recompilations of busy methods (tiers Tier1 and
        Instrumented) and its stubs of calls aside."""
        code = CHILD % {"tests": os.path.dirname(os.path.abspath(__file__)), "folder": folder, "case": case}
        lines = support.run_child_json(self, code, env={"DOTNET_PerfMapEnabled": "3", "DOTNET_PerfMapShowOptimizationTiers": "1",
                                                        "DOTNET_PerfMapJitDumpPath": folder})
        made = []
        for line in lines:
            name = line.split(" ", 2)[2]
            if not name.startswith("stub ") and "Tier1" not in name and "Instrumented" not in name:
                made.append(name)
        return made

    @unittest.skipUnless(sys.platform.startswith("linux"), "the runtime writes its map of compiled code on Linux")
    def test_a_first_open_and_save_compile_none_of_the_library(self):
        if not support.compiled_ahead_of_time():
            self.skipTest("the staged assembly was not compiled ahead of time")
        with tempfile.TemporaryDirectory() as folder:
            write_files(folder)
            for case in self.CASES:
                made = self.compiled(folder, case)
                with self.subTest(case):
                    self.assertTrue(all("::" in m for m in made), made)  # the map is read as the runtime writes it
                    ours = [m for m in made if "[WrpInterop.Zorvik.Orbyte]" in m]
                    theirs = [m for m in made if "[WrpInterop.Zorvik.Orbyte]" not in m]
                    self.assertEqual(ours, [])
                    self.assertEqual([m for m in theirs if not any(f in m for f in FRAMEWORK)], [])
                    self.assertLessEqual(len(theirs), 3, theirs)


if __name__ == "__main__":
    unittest.main()
