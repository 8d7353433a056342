"""Saves a small scene in the formats the stand-in writes (Wavefront OBJ, PLY, STL text)
into a folder and as OBJ into a BytesIO, prints each result's detected format
and size, opens each again and prints its nodes with their control-point counts, and
attaches glTF structural metadata to the scene and finds it again.

Usage: formats.py [FOLDER]   (writes the files into FOLDER; a temporary folder, removed
afterwards, by default)
"""
import io
import os
import sys
import tempfile

import zorvik.orbyte as orbyte

FileFormat = orbyte.FileFormat
Vector4 = orbyte.utilities.Vector4


def pyramid(name):
    mesh = orbyte.entities.Mesh(name)
    for x, y, z in ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 0.0, 1.0), (0.0, 0.0, 1.0), (0.5, 1.0, 0.5)):
        mesh.control_points.append(Vector4(x, y, z, 1.0))
    mesh.create_polygon([0, 1, 2, 3])
    for a, b in ((0, 1), (1, 2), (2, 3), (3, 0)):
        mesh.create_polygon(a, b, 4)
    return mesh


scene = orbyte.Scene()
root = scene.root_node
body = root.create_child_node("body", pyramid("body mesh"))
body.transform.set_translation(0.0, 1.0, 0.0)
arm = body.create_child_node("arm", pyramid("arm mesh"))
arm.transform.set_translation(0.5, 0.0, 0.0).set_scale(0.5, 0.5, 0.5)
root.create_child_node("camera").transform.set_translation(0.0, 2.0, 10.0)


def describe(opened):
    for node in opened.root_node.child_nodes:
        entity = node.entity
        points = len(orbyte.entities.Geometry._cast_to(entity).value.control_points) if entity is not None else 0
        print("    %-8s %d control points" % (node.name, points))


def save_each(folder):
    for name, how in (("scene.obj", FileFormat.WAVEFRONT_OBJ), ("scene.ply", FileFormat.PLY),
                      ("binary.ply", orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY)),
                      ("scene.stl", FileFormat.STLASCII)):
        path = os.path.join(folder, name)
        scene.save(path, how)
        print("%-10s detected as %-12s %5d bytes" % (name, FileFormat.detect(path), os.path.getsize(path)))
        describe(orbyte.Scene.from_file(path))


if len(sys.argv) > 1:
    save_each(sys.argv[1])
else:
    with tempfile.TemporaryDirectory() as temporary:
        save_each(temporary)

stream = io.BytesIO()
scene.save(stream, FileFormat.WAVEFRONT_OBJ)
stream.seek(0)
print("%-10s detected as %-12s %5d bytes" % ("BytesIO", FileFormat.detect(stream, None), len(stream.getvalue())))
again = orbyte.Scene()
again.open(stream)
describe(again)

gltf = orbyte.formats.gltf
metadata = gltf.StructuralMetadata()
building = metadata.create_class("building")
building.add_property("height", orbyte.utilities.Vector3)
table = metadata.create_property_table("buildings", building)
table.add_value("height", 12.5)
metadata.attach(scene)
found = gltf.StructuralMetadata.from_address(scene)
print("structural metadata found again:", found == metadata,
      "- tables:", [t.name for t in found.property_tables], "- height:", found.property_tables[0].get_value("height"))
