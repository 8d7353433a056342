"""The cost of an upcall: the managed side adding to a Python render queue, COUNT times
inside one Python-initiated call (a probe entry that loops), against calling the same
Python method COUNT times from a Python loop, measured in the same run. Each upcall
converts its four arguments, keeps them and the answer in the caller's out-array and
has them released by the managed side.

Prints one line: render-queue-upcall <ns per upcall> <ns per Python call> <ratio>.
"""
import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "python"))

import _orbyte_testing as hooks  # noqa: E402
import support  # noqa: E402
import zorvik.orbyte as orbyte  # noqa: E402

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
REPEATS = 5


def best(run):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        run()
        times.append((time.perf_counter() - start) * 1e9 / COUNT)
    return min(times)


def main():
    hooks.join_runtime()
    render = orbyte.render

    class Queue(render.IRenderQueue):
        def __init__(self):
            self.count = 0

        def add(self, group_id, pipeline, renderable_resource, sub_entity):
            self.count += 1

    queue = Queue()
    loop = support.Probe().function("RenderQueueLoop", ctypes.c_int, ctypes.py_object, ctypes.c_int)
    pipeline = render.Renderer.create_renderer().render_factory.create_pipeline(None, None, None,
                                                                                render.DrawOperation.TRIANGLES)
    group = render.RenderQueueGroupId.MAIN

    def upcalls():
        if loop(queue, COUNT) != COUNT:
            raise RuntimeError("the render queue loop stopped early")

    def python_calls():
        add = queue.add
        for i in range(COUNT):
            add(group, pipeline, "r", i)

    upcall_ns = best(upcalls)
    python_ns = best(python_calls)
    print("render-queue-upcall %.1f %.1f %.2f" % (upcall_ns, python_ns, upcall_ns / python_ns))


if __name__ == "__main__":
    main()
