"""Gives the nodes of a small scene materials: a Phong material on the body and a
metallic-roughness material with a checkerboard texture on the arm, prints the
materials read back through the nodes, and writes the checkerboard image as a PNG file
that any image viewer opens.

Usage: materials.py [FOLDER]   (writes FOLDER/checker.png; a new temporary folder by default)
"""
import os
import sys
import tempfile

import zorvik.orbyte as orbyte

shading, render, utilities = orbyte.shading, orbyte.render, orbyte.utilities

scene = orbyte.Scene()
root = scene.root_node
body = root.create_child_node("body")
arm = body.create_child_node("arm")

# a 64 x 64 checkerboard of 8-pixel squares, orange and dark blue, as R, G, B, A bytes
SIDE, SQUARE = 64, 8
orange, blue = bytes([240, 140, 30, 255]), bytes([20, 40, 90, 255])
pixels = b"".join(orange if (x // SQUARE + y // SQUARE) % 2 == 0 else blue for y in range(SIDE) for x in range(SIDE))
checker = render.TextureData(SIDE, SIDE, SIDE * 4, 4, render.PixelFormat.R8G8B8A8, pixels)

phong = shading.PhongMaterial("painted metal")
phong.diffuse_color = utilities.Vector3(0.8, 0.1, 0.1)
phong.specular_color = utilities.Vector3(1.0, 1.0, 1.0)
phong.shininess = 40.0
body.material = phong

texture = shading.Texture("checker")
texture.file_name = "checker.png"
texture.wrap_mode_u = texture.wrap_mode_v = shading.WrapMode.WRAP
texture.set_scale(4.0, 4.0)
pbr = shading.PbrMaterial(utilities.Vector3(1.0, 1.0, 1.0))
pbr.name = "checkered plastic"
pbr.metallic_factor, pbr.roughness_factor = 0.0, 0.6
pbr.albedo_texture = texture
arm.material = pbr


def colour(v):
    return "(%.2f, %.2f, %.2f)" % (v.x, v.y, v.z)


print("materials read back through the nodes:")
for node in (body, arm):
    material = node.material  # arrives as a Material; the cast helpers give its real type
    print("  %-5s %-20s %s" % (node.name, material.name, type(material).__name__))
    status, as_phong = shading.PhongMaterial._cast_as(material)
    if status:
        print("        Phong: diffuse %s, shininess %.1f" % (colour(as_phong.diffuse_color), as_phong.shininess))
    status, as_pbr = shading.PbrMaterial._cast_as(material)
    if status:
        print("        PBR: albedo %s, metallic %.1f, roughness %.1f" % (colour(as_pbr.albedo), as_pbr.metallic_factor,
                                                                    as_pbr.roughness_factor))
    for slot in material:
        print("        texture slot %-8s %s" % (slot.slot_name, slot.texture.name))

converted = shading.PbrMaterial.from_material(phong)
print("the Phong material as metallic-roughness: albedo %s, roughness %.3f"
      % (colour(converted.albedo), converted.roughness_factor))

folder = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="orbyte-materials-")
path = os.path.join(folder, "checker.png")
checker.save(path)
again = render.TextureData.from_file(path)
print("checkerboard written to %s (%d bytes, %d x %d %s, read back %s)"
      % (path, os.path.getsize(path), again.width, again.height, again.pixel_format.name,
         "equal" if again.data == checker.data else "DIFFERENT"))
