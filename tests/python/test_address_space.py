"""The module under an address-space limit (RLIMIT_AS, as `ulimit -v` and `prlimit --as` set
it): a child started under the limit imports the module, then opens, saves and renders every
format; each call works or raises a Python exception, and the child ends by itself, never killed
by the runtime for want of room. Below the least limit the import stops at once with its usual
error, the limit named as its cause. The runtime maps no culture data at any limit."""
import json
import os
import resource
import subprocess
import sys
import unittest

import support

MiB = 1024 * 1024
# A limit common on shared machines, and the least one the guide names.
COMMON_LIMIT = 2048 * MiB
LEAST_LIMIT = 512 * MiB
# Less than the runtime needs to start in.
TOO_SMALL = 320 * MiB

CHILD = r'''
import io, json, os, sys, tempfile
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import support
exec(support.DESCRIBE_IMPORT)
imported = describe_import()
if imported["type"] is not None:
    print(json.dumps({"import": imported}))
    sys.exit(0)
import zorvik.orbyte as o
e, u = o.entities, o.utilities
outcome = {}

def attempt(label, call):
    try:
        call()
        outcome[label] = "works"
    except BaseException as failed:
        outcome[label] = "%s: %s" % (type(failed).__name__, failed)

scene = o.Scene()
scene.root_node.create_child_node("box", e.Box())
camera = e.Camera()
scene.root_node.create_child_node("camera", camera).transform.translation = u.Vector3(5.0, 5.0, 5.0)
camera.look_at = u.Vector3(0.0, 0.0, 0.0)
folder = tempfile.mkdtemp()
text_stl = b"solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid x\n"
# the first text STL a process opens, before anything else has used the library's text
attempt("open a text STL from a stream", lambda: o.Scene().open(io.BytesIO(text_stl)))
formats = [("OBJ", o.FileFormat.WAVEFRONT_OBJ), ("PLY", o.FileFormat.PLY),
           ("binary PLY", o.formats.PlySaveOptions(o.FileContentType.BINARY)), ("STL", o.FileFormat.STLASCII),
           ("PDF", o.FileFormat.PDF), ("document", None)]
for name, how in formats:
    path = os.path.join(folder, "scene")
    attempt("save " + name, lambda: scene.save(path) if how is None else scene.save(path, how))
    attempt("open " + name, lambda: o.Scene().open(path))
    if how is not None:
        stream = io.BytesIO()
        attempt("save %s to a stream" % name, lambda: scene.save(stream, how))
        attempt("open %s from a stream" % name, lambda: o.Scene().open(io.BytesIO(stream.getvalue())))
picture = os.path.join(folder, "picture.png")
attempt("render", lambda: scene.render(camera, picture))
attempt("open a PNG", lambda: o.render.TextureData.from_file(picture))
with open("/proc/self/maps") as maps:
    outcome["culture data"] = sorted(set(line.split()[-1] for line in maps if "libicu" in line))
print(json.dumps({"import": imported, "calls": outcome}))
'''


# Imports the module twice and prints each failure's chain of causes: [type, text, the context is the cause].
IMPORT_CHILD = r'''
import json
chains = []
for attempt in range(2):
    try:
        import zorvik.orbyte
    except BaseException as failed:
        chain = []
        while failed is not None:
            chain.append([type(failed).__name__, str(failed), failed.__context__ is failed.__cause__])
            failed = failed.__cause__
        chains.append(chain)
print(json.dumps(chains))
'''


def under_limit(limit, child=CHILD):
    """What the child told, run with its address space limited to `limit` bytes (no limit: None),
    and how it ended."""
    def limited():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    env = dict(os.environ, ORBYTE_TEST_HERE=os.path.dirname(os.path.abspath(__file__)))
    result = subprocess.run([sys.executable, "-c", child], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=limited, timeout=support.PEER_WAIT_TIMEOUT * 4)
    error = result.stderr.decode("utf-8", "replace")
    lines = result.stdout.decode("utf-8", "replace").strip().splitlines()
    return result.returncode, (json.loads(lines[-1]) if lines else None), error


# an address sanitizer reserves terabytes of shadow memory: no limit leaves it room
@unittest.skipIf("libasan" in os.environ.get("LD_PRELOAD", ""), "an address sanitizer's shadow needs no address-space limit")
class AddressSpaceLimit(unittest.TestCase):
    def test_every_format_opens_saves_and_renders_under_a_limit(self):
        for label, limit in (("no limit", None), ("2 GiB", COMMON_LIMIT), ("512 MiB", LEAST_LIMIT)):
            with self.subTest(label):
                code, told, error = under_limit(limit)
                # ended by itself: a runtime that gave up for want of room ends the process
                self.assertEqual(code, 0, error)
                self.assertIsNotNone(told, error)
                self.assertIsNone(told["import"]["type"], told["import"])
                calls = told["calls"]
                self.assertEqual(calls.pop("culture data"), [])
                self.assertEqual(len(calls), 25, calls)
                self.assertEqual({call: said for call, said in calls.items() if said != "works"}, {})

    def test_an_import_without_room_for_the_runtime_names_the_limit(self):
        code, told, error = under_limit(TOO_SMALL, IMPORT_CHILD)
        self.assertEqual(code, 0, error)
        # the first failure, and the same reported again by a second import
        self.assertEqual(len(told), 2)
        for attempt, chain in enumerate(told):
            with self.subTest(attempt=attempt):
                self.assertEqual(chain[0], ["ImportError", support.ROOT_IMPORT_ERROR % -1007, True])
                self.assertEqual(chain[1][0], "TypeError")
                self.assertTrue(chain[1][1].startswith("coreclr_initialize failed (0x8007000e) "
                                                       "[<APP_DOMAIN_NAME>='ZorvikCLRHostDomain',"), chain[1][1])
                self.assertTrue(chain[1][2])
                self.assertEqual(chain[2], ["MemoryError", "the address space is too small for the .NET runtime: the "
                                            "process may map %d bytes at most (RLIMIT_AS, ulimit -v)" % TOO_SMALL, True])
                self.assertEqual(len(chain), 3)

    def test_no_limit_no_cause_of_the_limit(self):
        # a start refused for want of memory without a limit keeps its text alone
        result = support.run_child(IMPORT_CHILD, env={"ORBYTE_STANDIN_INIT_CODE": "0x8007000e"})
        self.assertEqual(result.returncode, 0, result.stderr)
        chains = json.loads(result.stdout.strip().splitlines()[-1])
        self.assertEqual([len(chain) for chain in chains], [2, 2])
        self.assertTrue(chains[0][1][1].startswith("coreclr_initialize failed (0x8007000e) "), chains)
