"""Saving and opening a 10,000-node scene as Wavefront OBJ through a path and through an
io.BytesIO (each node holds one small mesh), in ms; and reading a static format
(FileFormat.WAVEFRONT_OBJ) against the same managed static getter called from C
(/direct), in ns.

Prints: <case> <ms through the stream> <ms through the path> <ratio> (goal: at most 1.5),
and: <case>/direct <ns per read> <ns per direct call> <ratio> (goal: at most 2), then
<case>/floor against the direct call plus an empty C-API getter read from Python, the
part of a static read that no wrapper can avoid.
"""
import io
import os
import sys
import tempfile
import time

import _orbyte_testing as hooks
import zorvik.orbyte as orbyte

NODES = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
READS = 200000
REPEATS = 9
FORMAT_SHIM = "WrpNs_Zorvik.WrpNs_Orbyte.WrpCs_FileForm_D008C472"


def best_ms(run, repeats=REPEATS):
    best = None
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        elapsed = (time.perf_counter() - start) * 1e3
        best = elapsed if best is None else min(best, elapsed)
    return best


def scene_of_meshes():
    u = orbyte.utilities
    scene = orbyte.Scene()
    root = scene.root_node
    for i in range(NODES):
        mesh = orbyte.entities.Mesh("m")
        for point in ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)):
            mesh.control_points.append(u.Vector4(point[0], point[1], point[2], 1.0))
        mesh.create_polygon(0, 1, 2)
        root.create_child_node("node%d" % i, mesh)
    return scene


def main():
    hooks.join_runtime()
    obj = orbyte.FileFormat.WAVEFRONT_OBJ
    scene = scene_of_meshes()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "scene.obj")

        def save_path():
            scene.save(path, obj)

        def save_stream():
            scene.save(io.BytesIO(), obj)

        save_path()
        with open(path, "rb") as f:
            data = f.read()

        def open_path():
            orbyte.Scene().open(path)

        def open_stream():
            orbyte.Scene().open(io.BytesIO(data))

        for name, by_stream, by_path in (("save_obj", save_stream, save_path), ("open_obj", open_stream, open_path)):
            by_path()
            by_stream()
            # interleaved, so that both see the same load of the machine
            stream_ms = path_ms = None
            for _ in range(REPEATS):
                stream_ms = min(filter(None, (stream_ms, best_ms(by_stream, 1))))
                path_ms = min(filter(None, (path_ms, best_ms(by_path, 1))))
            print("%s/bytesio_vs_path %.1f %.1f %.2f" % (name, stream_ms, path_ms, stream_ms / path_ms))

    file_format = orbyte.FileFormat

    def read_static():
        for _ in range(READS):
            file_format.WAVEFRONT_OBJ

    read_static()
    hooks.static_getter_call(FORMAT_SHIM, "getsa_WavefrontOBJ", READS)
    empty = hooks.floor_type()()

    def read_empty():
        for _ in range(READS):
            empty.value

    def ns_per_read(loop):
        start = time.perf_counter()
        loop()
        return (time.perf_counter() - start) * 1e9 / READS

    # interleaved, so that all see the same load of the machine
    cost = direct = capi = None
    for _ in range(REPEATS * 2):
        cost = min(filter(None, (cost, ns_per_read(read_static))))
        direct = min(filter(None, (direct, hooks.static_getter_call(FORMAT_SHIM, "getsa_WavefrontOBJ", READS))))
        capi = min(filter(None, (capi, ns_per_read(read_empty))))
    print("static_format/direct %.1f %.1f %.2f" % (cost, direct, cost / direct))
    print("static_format/floor %.1f %.1f %.2f" % (cost, capi + direct, cost / (capi + direct)))


if __name__ == "__main__":
    main()
