"""Cost of tessellation and curve evaluation through the module, each beside a baseline
measured in the same process and run: the same managed entry point called through its
function pointer from C (/direct), or the same evaluation written in plain Python
(/python, de Boor's algorithm on tuples).

Prints one line per case and baseline: <case>/<baseline> <ns per call> <ns baseline> <ratio>.
Goals: sphere_to_mesh/direct at most 1.2 (the tessellation dominates), box_to_mesh/direct
at most 2 (the wrapper of the new mesh dominates), nurbs_evaluate/python at most 0.5.
"""
import ctypes
import sys
import time

import _orbyte_testing as hooks
import zorvik.orbyte as orbyte

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
REPEATS = 5
SHIM = "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Entities.WrpCs_%s"
ASSEMBLY = b"WrpInterop.Zorvik.Orbyte"
PROBE = b"Zorvik.Tesmar.Testing.Probe"

POINTS = [(0.0, 0.0, 0.0, 1.0), (1.0, 2.0, 0.5, 2.0), (2.0, -1.0, 1.0, 0.5), (3.0, 3.0, 0.0, 1.0),
          (4.0, 0.0, -1.0, 3.0), (5.0, 1.0, 0.0, 1.0)]
KNOTS = (0.0, 0.0, 0.0, 0.0, 0.3, 0.5, 1.0, 1.0, 1.0, 1.0)
DEGREE = 3


def best_of(*measures):
    """The minimum of each measure over the repeats, every measure run once per repeat."""
    samples = [[measure() for measure in measures] for _ in range(REPEATS)]
    return [min(column) for column in zip(*samples)]


def timed(loop, count):
    def measure():
        start = time.perf_counter()
        loop(count)
        return (time.perf_counter() - start) * 1e9 / count
    return measure


def define_curve(curve):
    """Gives the curve its control points and knots through the stand-in's probe, as an importer would."""
    import glob
    import os
    stage = os.environ["ORBYTE_STAGE_DIR"]
    library = ctypes.CDLL(glob.glob(os.path.join(stage, "runtime", "netcore*", "libzorvik.embed.coreclrwrap.so"))[0])
    slot = ctypes.c_void_p()
    if library.coreclr_wrap_create_delegate(ASSEMBLY, PROBE, b"NurbsCurveDefine", ctypes.byref(slot)) != 0:
        raise RuntimeError("cannot bind NurbsCurveDefine")
    define = ctypes.PYFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ctypes.c_double), ctypes.c_int,
                               ctypes.POINTER(ctypes.c_double), ctypes.c_int)(slot.value)
    hooks.register_sealed(type(curve))
    flat = (ctypes.c_double * (4 * len(POINTS)))(*[c for p in POINTS for c in p])
    define(hooks.fixed_handle(curve), flat, len(POINTS), (ctypes.c_double * len(KNOTS))(*KNOTS), len(KNOTS))


def de_boor(u):
    k = DEGREE
    while k < len(POINTS) - 1 and KNOTS[k + 1] <= u:
        k += 1
    d = [(x * w, y * w, z * w, w) for x, y, z, w in POINTS[k - DEGREE:k + 1]]
    for r in range(1, DEGREE + 1):
        for j in range(DEGREE, r - 1, -1):
            i = j + k - DEGREE
            alpha = (u - KNOTS[i]) / (KNOTS[i + DEGREE - r + 1] - KNOTS[i])
            a, b = d[j - 1], d[j]
            d[j] = ((1 - alpha) * a[0] + alpha * b[0], (1 - alpha) * a[1] + alpha * b[1],
                    (1 - alpha) * a[2] + alpha * b[2], (1 - alpha) * a[3] + alpha * b[3])
    x, y, z, w = d[DEGREE]
    return x / w, y / w, z / w


def main():
    hooks.join_runtime()
    e = orbyte.entities
    sphere, box = e.Sphere(1.0, 64, 64), e.Box()
    curve = e.NurbsCurve()
    curve.rational = True
    define_curve(curve)

    def sphere_loop(count):
        for _ in range(count):
            sphere.to_mesh()

    def box_loop(count):
        for _ in range(count):
            box.to_mesh()

    def evaluate_loop(count):
        for _ in range(count):
            curve.evaluate(1000)

    def python_loop(count):
        for _ in range(count):
            [de_boor(i / 1000) for i in range(1001)]

    spheres = max(1, COUNT // 200)
    cost, direct = best_of(timed(sphere_loop, spheres),
                           lambda: hooks.to_mesh_direct(SHIM % "Sphere_CC8E6C4D", sphere, spheres))
    print("sphere_to_mesh/direct %.1f %.1f %.2f" % (cost, direct, cost / direct))
    cost, direct = best_of(timed(box_loop, COUNT), lambda: hooks.to_mesh_direct(SHIM % "Box_085FC13A", box, COUNT))
    print("box_to_mesh/direct %.1f %.1f %.2f" % (cost, direct, cost / direct))
    evaluations = max(1, COUNT // 1000)
    cost, python = best_of(timed(evaluate_loop, evaluations), timed(python_loop, evaluations))
    print("nurbs_evaluate/python %.1f %.1f %.2f" % (cost, python, cost / python))


if __name__ == "__main__":
    main()
