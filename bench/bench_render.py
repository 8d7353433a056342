"""Two rendering costs, each beside a baseline measured in the same run:

- render_demo_256/direct: rendering the demo scene (examples/render_scene.py) at
  256 x 256 into a TextureData through `Scene.render(camera, bitmap, options)`, in ms,
  against the same managed member (Scene.call_004_Render) called from C. Goal: at most 1.1.
- render-queue-upcall: the managed side adding to a Python render queue, COUNT times
  inside one Python-initiated call (a probe entry that loops), against calling the same
  Python method COUNT times from a Python loop. Each upcall converts its four arguments,
  keeps them and the answer in the caller's out-array and has them released by the
  managed side. Goal: at most 4.

Prints: render_demo_256/direct <ms per render> <ms direct> <ratio>, then
render-queue-upcall <ns per upcall> <ns per Python call> <ratio>.
"""
import ctypes
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "python"))
sys.path.insert(0, os.path.join(ROOT, "examples"))

import _orbyte_testing as hooks  # noqa: E402
import support  # noqa: E402
import zorvik.orbyte as orbyte  # noqa: E402
import render_scene  # noqa: E402

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
REPEATS = 5
RENDERS = 20
SCENE_SHIM = "WrpNs_Zorvik.WrpNs_Orbyte.WrpCs_Scene_2B399D41"


def best(run):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        run()
        times.append((time.perf_counter() - start) * 1e9 / COUNT)
    return min(times)


def render_demo():
    """ms per render of the demo scene at 256 x 256, through the wrapper and from C (minimums)."""
    scene, camera, options = render_scene.demo_scene()
    bitmap = orbyte.render.TextureData(256, 256, orbyte.render.PixelFormat.R8G8B8A8)
    scene.render(camera, bitmap, options)  # warm up both paths
    hooks.render_direct(SCENE_SHIM, "call_004_Render", scene, camera, bitmap, options, 1)
    wrapped, direct = [], []
    for _ in range(REPEATS):
        start = time.perf_counter()
        for _ in range(RENDERS):
            scene.render(camera, bitmap, options)
        wrapped.append((time.perf_counter() - start) * 1e3 / RENDERS)
        direct.append(hooks.render_direct(SCENE_SHIM, "call_004_Render", scene, camera, bitmap, options, RENDERS) / 1e6)
    return min(wrapped), min(direct)


def main():
    hooks.join_runtime()
    render = orbyte.render
    wrapped_ms, direct_ms = render_demo()
    print("render_demo_256/direct %.3f %.3f %.2f" % (wrapped_ms, direct_ms, wrapped_ms / direct_ms))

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
