"""Renders a small scene to an image file: a red Phong box, a blue metallic-roughness
sphere, a green Lambert cylinder and a grey extruded L-shaped profile standing on a
sand-coloured ground plane, seen by a perspective camera from above and in front, lit by
a sun from the upper left, on a sky-blue background. The stand-in's software rasteriser
draws it with a depth test and flat shading (one colour a face).

Usage: render_scene.py [FOLDER]   (writes FOLDER/scene.png; a new temporary folder by default)
"""
import os
import sys
import tempfile

import zorvik.orbyte as orbyte

e, p, u, shading = orbyte.entities, orbyte.profiles, orbyte.utilities, orbyte.shading

WIDTH, HEIGHT = 640, 480
SKY = u.Vector3(0.55, 0.75, 0.95)


def lambert(r, g, b):
    material = shading.LambertMaterial("lambert")
    material.diffuse_color = u.Vector3(r, g, b)
    return material


def demo_scene():
    """The scene, its camera and the render options (the background colour)."""
    scene = orbyte.Scene()
    root = scene.root_node

    root.create_child_node("ground", e.Plane("ground", 16.0, 12.0, 16, 12), lambert(0.85, 0.78, 0.6))
    phong = shading.PhongMaterial("red paint")
    phong.diffuse_color = u.Vector3(0.85, 0.15, 0.1)
    phong.shininess = 40.0
    box_node = root.create_child_node("box", e.Box(2.0, 2.0, 2.0), phong)
    box_node.transform.set_translation(0.0, 1.0, 0.0)
    blue = shading.PbrMaterial(u.Vector3(0.15, 0.35, 0.9))
    root.create_child_node("sphere", e.Sphere(1.0, 32, 16), blue).transform.set_translation(3.5, 1.0, 0.5)
    root.create_child_node("cylinder", e.Cylinder(0.6, 3.0), lambert(0.2, 0.7, 0.3)).transform.set_translation(
        -3.5, 1.5, 0.0)
    angle = p.LShape()
    angle.depth, angle.width, angle.thickness = 2.0, 1.5, 0.25
    root.create_child_node("angle", e.LinearExtrusion(angle, 3.0), lambert(0.6, 0.6, 0.65)).transform.set_translation(
        -1.6, 0.0, -5.5)

    camera = e.Camera("camera")
    root.create_child_node("camera", camera).transform.set_translation(0.0, 6.0, 11.0)
    camera.look_at = u.Vector3(0.0, 0.5, -0.5)
    sun = e.Light("sun", e.LightType.DIRECTIONAL)
    root.create_child_node("sun", sun)
    sun.direction = u.Vector3(0.5, -1.0, -0.6)
    sun.intensity = 0.85
    fill = e.Light("fill", e.LightType.POINT)
    fill.intensity = 0.25
    root.create_child_node("fill", fill).transform.set_translation(-6.0, 8.0, 10.0)

    options = orbyte.ImageRenderOptions()
    options.background_color = SKY
    return scene, camera, options


def main(argv):
    folder = argv[1] if len(argv) > 1 else tempfile.mkdtemp(prefix="orbyte-render-")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "scene.png")
    scene, camera, options = demo_scene()
    scene.render(camera, path, u.Vector2(float(WIDTH), float(HEIGHT)), "png", options)
    image = orbyte.render.TextureData.from_file(path)
    print("rendered the scene to %s (%d x %d pixels)" % (path, image.width, image.height))


if __name__ == "__main__":
    main(sys.argv)
