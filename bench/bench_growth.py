"""Growth with the size of the input, of work whose cost must stay linear in it: each case
timed at n and at 4n in the same run (the minimum over the repeats, the two sizes
interleaved), in ms.

Prints one line per case: <case>/<4n>_vs_<n> <ms at 4n> <ms at n> <ratio>, with
- text_extrude: LinearExtrusion(text, 1.0).to_mesh() of a line of n characters of the
  built-in font (each a box round a hole), n = 4,000;
- chain_build: a chain of n nodes under the root, each the only child of the one before,
  made with create_child_node from Python, n = 5,000;
- chain_save: saving that scene as the scene document through a file path;
- chain_open: opening that document through a file path.
Linear growth gives a ratio of about 4; the goal is at most 5.
"""
import os
import tempfile
import time

import _orbyte_testing as hooks
import zorvik.orbyte as orbyte

TEXT = 4000
CHAIN = 5000
REPEATS = 3
SENTENCE = "The quick brown fox jumps over the lazy dog, 0123456789 times! "


def best_ms_of_both(measure, n):
    """The minimum ms of measure(n) and of measure(4 n), the two sizes taking turns."""
    small = large = None
    for _ in range(REPEATS):
        ms = measure(n)
        small = ms if small is None else min(small, ms)
        ms = measure(4 * n)
        large = ms if large is None else min(large, ms)
    return large, small


def report(case, n, large, small):
    print("%s/%d_vs_%d %.1f %.1f %.2f" % (case, 4 * n, n, large, small, large / small))


def text_extrude(count):
    text = orbyte.profiles.Text()
    text.content = (SENTENCE * (count // len(SENTENCE) + 1))[:count]
    solid = orbyte.entities.LinearExtrusion(text, 1.0)
    start = time.perf_counter()
    solid.to_mesh()
    return (time.perf_counter() - start) * 1e3


def chain(depth):
    scene = orbyte.Scene()
    node = scene.root_node
    for i in range(depth):
        node = node.create_child_node("n%d" % i)
    return scene


def main():
    hooks.join_runtime()
    text_extrude(100)  # the managed side compiles the members once, before any is timed
    report("text_extrude", TEXT, *best_ms_of_both(text_extrude, TEXT))

    def build(depth):
        start = time.perf_counter()
        chain(depth)
        return (time.perf_counter() - start) * 1e3

    with tempfile.TemporaryDirectory() as folder:
        def path(depth):
            return os.path.join(folder, "chain%d.oscene" % depth)

        def save(depth):
            scene = chain(depth)
            start = time.perf_counter()
            scene.save(path(depth))
            return (time.perf_counter() - start) * 1e3

        def open_(depth):
            start = time.perf_counter()
            orbyte.Scene.from_file(path(depth))
            return (time.perf_counter() - start) * 1e3

        for name, measure in (("chain_build", build), ("chain_save", save), ("chain_open", open_)):
            measure(100)
            report(name, CHAIN, *best_ms_of_both(measure, CHAIN))


if __name__ == "__main__":
    main()
