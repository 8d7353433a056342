"""Builds a mesh from Python: a quad and a triangle sharing an edge, with a normal per
control point and a UV per polygon corner. Triangulates it and prints the polygon
counts before and after, hangs it under a turned and moved node and prints the node's
bounding box in scene coordinates, then saves the scene as OBJ and prints the file."""
import math
import os
import tempfile

import zorvik.orbyte as orbyte

entities, utilities = orbyte.entities, orbyte.utilities
Vector2, Vector3, Vector4 = utilities.Vector2, utilities.Vector3, utilities.Vector4

mesh = entities.Mesh("panel")
for x, y in [(0, 0), (2, 0), (2, 1), (0, 1), (3, 0.5)]:
    mesh.control_points.append(Vector4(float(x), float(y), 0.0, 1.0))
mesh.create_polygon([0, 1, 2, 3])  # the quad
mesh.create_polygon(1, 4, 2)       # the triangle on its right edge

normals = entities.VertexElementNormal._cast_to(mesh.create_element(entities.VertexElementType.NORMAL)).value
normals.set_data([Vector4(0.0, 0.0, 1.0, 0.0)] * len(mesh.control_points))
uv = mesh.create_element_uv(entities.TextureMapping.DIFFUSE, entities.MappingMode.POLYGON_VERTEX,
                            entities.ReferenceMode.DIRECT)
uv.add_data([Vector2(0.0, 0.0), Vector2(1.0, 0.0), Vector2(1.0, 1.0), Vector2(0.0, 1.0),
             Vector2(0.0, 0.0), Vector2(1.0, 0.5), Vector2(0.0, 1.0)])

triangles = mesh.triangulate()
print("polygons before: %d (sizes %s), after triangulation: %d" % (
    mesh.polygon_count, [mesh.get_polygon_size(i) for i in range(mesh.polygon_count)], triangles.polygon_count))
print("triangles:", [list(t) for t in triangles])
print("UVs carried to the triangle corners:", len(entities.VertexElementUV._cast_to(
    triangles.get_element(entities.VertexElementType.UV)).value.data))

scene = orbyte.Scene()
node = scene.root_node.create_child_node("panel", mesh)
node.transform.set_translation(10.0, 0.0, 0.0).set_euler_angles(0.0, 0.0, math.pi / 2)
box = node.get_bounding_box()
print("node bounding box: min (%.3f, %.3f, %.3f) max (%.3f, %.3f, %.3f)" % (
    box.minimum.x, box.minimum.y, box.minimum.z, box.maximum.x, box.maximum.y, box.maximum.z))

folder = tempfile.mkdtemp()
path = os.path.join(folder, "panel.obj")
try:
    scene.save(path, orbyte.FileFormat.WAVEFRONT_OBJ)
    with open(path) as saved:
        print(saved.read(), end="")
finally:
    if os.path.exists(path):
        os.remove(path)
    os.rmdir(folder)
