"""Instancing: a scene of many nodes under its root that share one box, against as many nodes
with a box each, built through the wrappers, saved as the scene document and opened again.

Each case runs in a fresh interpreter of its own, after a scene of 100 nodes has been built,
saved and opened there the same way, so that the code is compiled and the runtime has started
before anything is measured. Prints one line per case and step (build, save, open):
<case> <step> <ms> <MB peak growth> <MB file>. The peak growth is that of bench_opens.py (the
highest resident size during the step less the size before it). Goal: shared costs no more
than a box each, and both grow in proportion to the nodes.

Usage: bench_instances.py [nodes] [case ...]; 80,000 nodes and both cases (shared, own) by default.
"""
import os
import subprocess
import sys
import tempfile

from peak_growth import CHILD, MB

STEPS = CHILD + """
import io, sys
import zorvik.orbyte as orbyte

document = orbyte.FileFormat.get_format_by_extension(".oscene")

def build(count, shared):
    scene = orbyte.Scene()
    box = orbyte.entities.Box()
    root = scene.root_node
    for i in range(count):
        root.create_child_node("n%06d" % i, box if shared else orbyte.entities.Box())
    return scene

def save(scene):
    out = io.BytesIO()
    scene.save(out, document)
    return out.getvalue()

def opened(data):
    scene = orbyte.Scene()
    scene.open(io.BytesIO(data))
    return scene

count, shared = int(sys.argv[1]), sys.argv[2] == "shared"
opened(save(build(100, shared)))
for step in ("build", "save", "open"):
    print(step, end=" ")
    if step == "build":
        scene = measured(lambda: build(count, shared))
    elif step == "save":
        data = measured(lambda: save(scene))
        del scene
    else:
        measured(lambda: opened(data))
print("bytes", len(data))
"""


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 80000
    asked = sys.argv[2:] or ["shared", "own"]
    for case in asked:
        lines = subprocess.check_output([sys.executable, "-c", STEPS, str(count), case], universal_newlines=True).split("\n")
        steps = dict((line.split()[0], line.split()[1:]) for line in lines if line.strip())
        size = int(steps.pop("bytes")[0])
        for step in ("build", "save", "open"):
            ms, growth = steps[step]
            print("instances_%s_%d %s %.0f %.1f %.1f" % (case, count, step, float(ms), int(growth) / MB, size / MB))


if __name__ == "__main__":
    main()
