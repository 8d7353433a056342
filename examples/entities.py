"""Parametric entities in a scene: a box, a sphere, a cylinder and an extruded L-shaped
profile become meshes; a camera is aimed at the box by setting its look-at point; a light
shines down; a NURBS curve is evaluated at a few parameters. Lengths are in scene units,
angles in radians."""
import ctypes
import glob
import os

import zorvik.orbyte as orbyte

e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities

scene = orbyte.Scene()
root = scene.root_node

box_node = root.create_child_node("box", e.Box(2.0, 2.0, 2.0))
box_node.transform.set_translation(0.0, 1.0, 0.0)
root.create_child_node("sphere", e.Sphere(1.0, 24, 12)).transform.set_translation(4.0, 1.0, 0.0)
root.create_child_node("cylinder", e.Cylinder(0.5, 3.0)).transform.set_translation(-4.0, 1.5, 0.0)
angle = p.LShape()
angle.depth, angle.width, angle.thickness = 2.0, 1.5, 0.25
root.create_child_node("angle", e.LinearExtrusion(angle, 3.0)).transform.set_translation(0.0, 0.0, -4.0)

camera = e.Camera("camera")
root.create_child_node("camera", camera).transform.set_translation(0.0, 5.0, 10.0)
camera.look_at = box_node.global_transform.translation
light = e.Light("sun", e.LightType.DIRECTIONAL)
root.create_child_node("sun", light).transform.set_translation(0.0, 20.0, 0.0)
light.look_at = u.Vector3(0.0, 0.0, 0.0)

print("meshes:")
for node in root.child_nodes:
    entity = node.entity
    for kind in (e.Box, e.Sphere, e.Cylinder, e.LinearExtrusion):
        cast = kind._cast_as(entity)
        if cast.value is not None:
            mesh = cast.value.to_mesh()
            print("  %-9s %-16s %4d control points %4d polygons" % (node.name, kind.__name__, len(mesh.control_points),
                                                                     mesh.polygon_count))
d = camera.direction
print("camera at (0, 5, 10) looks along (%.4f, %.4f, %.4f)" % (d.x, d.y, d.z))
d = light.direction
print("the sun looks along (%.1f, %.1f, %.1f) with intensity %.1f" % (d.x, d.y, d.z, light.intensity))


def give_control_points(curve, points, knots):
    """The Python API sets no control points of a NURBS curve (file importers fill them);
    the demo fills them through the stand-in library's test probe."""
    import _orbyte_testing as hooks
    stage = os.environ["ORBYTE_STAGE_DIR"]
    library = ctypes.CDLL(glob.glob(os.path.join(stage, "runtime", "netcore*", "libzorvik.embed.coreclrwrap.so"))[0])
    slot = ctypes.c_void_p()
    if library.coreclr_wrap_create_delegate(b"WrpInterop.Zorvik.Orbyte", b"Zorvik.Tesmar.Testing.Probe",
                                            b"NurbsCurveDefine", ctypes.byref(slot)) != 0:
        raise RuntimeError("the stand-in's probe is not there")
    define = ctypes.PYFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ctypes.c_double), ctypes.c_int,
                               ctypes.POINTER(ctypes.c_double), ctypes.c_int)(slot.value)
    hooks.register_sealed(type(curve))
    flat = (ctypes.c_double * (4 * len(points)))(*[c for point in points for c in point])
    define(hooks.fixed_handle(curve), flat, len(points), (ctypes.c_double * len(knots))(*knots), len(knots))


# a quarter of the unit circle as a rational quadratic curve (the middle weight is cos 45 degrees)
arc = e.NurbsCurve("quarter circle")
arc.degree, arc.rational = 2, True
give_control_points(arc, [(1.0, 0.0, 0.0, 1.0), (1.0, 1.0, 0.0, 0.5 ** 0.5), (0.0, 1.0, 0.0, 1.0)],
                    [0.0, 0.0, 0.0, 1.0, 1.0, 1.0])
print("NURBS quarter circle:")
for t in (0.0, 0.25, 0.5, 0.75, 1.0):
    point = arc.evaluate_at(t)
    print("  u=%.2f  (%.4f, %.4f, %.4f)  distance from the centre %.6f" % (t, point.x, point.y, point.z,
                                                                           (point.x ** 2 + point.y ** 2) ** 0.5))
