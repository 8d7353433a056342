"""Round trips: a scene saved as OBJ, opened and saved again is written the same, its library
too, for a sphere (whose poles repeat points no face uses) and every kind of material; a
material without a name keeps its faces' colour; a point cloud saved as PLY, or any PLY of
points without faces, opens as a point cloud in every encoding."""
import io
import os
import struct
import tempfile
import unittest

import support
from scene_files import attributed, cloud_of, diffuse_of, files_of, joined, mesh_of, saved, vec3

orbyte = None

TRIANGLE = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
SCAN = [(0.5, -1.0, 2.0), (3.0, 0.25, -4.5), (0.0, 0.0, 0.0), (-7.0, 8.0, 1e-3)]


def setUpModule():
    global orbyte, F, f, e, s
    orbyte = joined()
    F, f, e, s = orbyte.FileFormat, orbyte.formats, orbyte.entities, orbyte.shading


def textured(material, slot, file_name):
    texture = orbyte.shading.Texture(slot)
    texture.file_name = file_name
    material.set_texture(slot, texture)
    return material


def xyz(v):
    return (v.x, v.y, v.z)


class SecondSaves(support.HandleAccounting):
    """What an OBJ and its library hold opens into a scene that saves the same bytes again."""

    def scene_rows(self):
        """(label, [(node name, entity, material)], the diffuse colour each material opens with)."""
        lambert = s.LambertMaterial("matte")
        lambert.diffuse_color, lambert.ambient_color = vec3(0.5, 0.25, 0.125), vec3(0.1, 0.1, 0.1)
        phong = s.PhongMaterial("shiny")
        phong.specular_color, phong.shininess, phong.transparency = vec3(0.5, 0.5, 0.5), 20.0, 0.25
        metal = s.PbrMaterial()
        metal.name = "metal"
        metal.albedo, metal.emissive_color, metal.transparency = vec3(0.25, 0.5, 0.75), vec3(0, 0.125, 0), 0.1
        albedo = s.Texture("albedo")
        albedo.file_name = "albedo.png"
        metal.albedo_texture = albedo
        textured(metal, s.Material.MAP_NORMAL, "bumps.png")
        gloss = s.PbrSpecularMaterial()
        gloss.name = "gloss"
        gloss.diffuse, gloss.emissive_color, gloss.transparency = vec3(0.75, 0.5, 0.25), vec3(0.5, 0, 0), 0.5
        textured(gloss, s.Material.MAP_DIFFUSE, "wood.png")
        shader = textured(s.ShaderMaterial("shader"), s.Material.MAP_EMISSIVE, "glow.png")

        def triangle():
            return mesh_of("m", TRIANGLE, [(0, 1, 2)])

        loose = mesh_of("loose", [(5, 5, 5), (6, 5, 5), (5, 6, 5), (9, 9, 9)], [(0, 1, 2)])
        cloud = e.PointCloud("scan")
        cloud.control_points.extend([orbyte.utilities.Vector4(x, y, z, 1.0) for x, y, z in SCAN])
        # the last texture coordinate and normal of the elements are no corner's
        spare = attributed(mesh_of("spare", TRIANGLE, [(0, 1, 2)]), e.MappingMode.POLYGON_VERTEX,
                           e.ReferenceMode.INDEX_TO_DIRECT, uvs=[(0, 0), (1, 0), (0, 1), (0.5, 0.5)],
                           normals=[(0, 0, 1), (0, 0, 1), (0, 0, 1), (1, 0, 0)], indices=[0, 1, 2])
        return [
            ("a sphere", [("ball", e.Sphere(), None)], None),
            # several objects, each keeping the points that no face uses where they are written
            ("two spheres, a point cloud and a mesh between",
             [("big", e.Sphere(2.0, 12, 6), None), ("scan", cloud, None), ("loose", loose, None),
              ("small", e.Sphere(0.5, 5, 3), None)], None),
            ("points without faces", [("bare", mesh_of("bare", SCAN, []), None)], None),
            ("texture coordinates and normals no corner uses", [("spare", spare, None)], None),
            ("a Lambert material", [("n", triangle(), lambert)], [(0.5, 0.25, 0.125)]),
            ("a Phong material", [("n", triangle(), phong)], [(1.0, 1.0, 1.0)]),
            ("a metallic-roughness material", [("n", triangle(), metal)], [(0.25, 0.5, 0.75)]),
            ("a specular-glossiness material", [("n", triangle(), gloss)], [(0.75, 0.5, 0.25)]),
            ("a shader material", [("n", triangle(), shader)], None),
            ("every kind, and a node without one after them",
             [("a", triangle(), metal), ("b", triangle(), gloss), ("c", triangle(), shader), ("d", triangle(), lambert),
              ("e", triangle(), None)], [(0.25, 0.5, 0.75), (0.75, 0.5, 0.25), None, (0.5, 0.25, 0.125), (0.8, 0.8, 0.8)]),
        ]

    def test_a_second_save_writes_the_same_bytes(self):
        for label, nodes, colours in self.scene_rows():
            with self.subTest(label):
                scene = orbyte.Scene()
                for number, (name, entity, material) in enumerate(nodes):
                    node = scene.root_node.create_child_node(name, entity, material)
                    node.transform.set_translation(3.0 * number, 0.0, 0.0)
                with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
                    scene.save(os.path.join(first, "scene.obj"), F.WAVEFRONT_OBJ)
                    written = files_of(first)
                    again = orbyte.Scene.from_file(os.path.join(first, "scene.obj"))
                    again.save(os.path.join(second, "scene.obj"), F.WAVEFRONT_OBJ)
                    self.assertEqual(files_of(second), written)
                # every control point was written, none lost on the way
                points = sum(len(entity.control_points) for _, entity, _ in nodes
                             if e.Sphere._cast_as(entity).value is None)
                points += sum(len(entity.to_mesh().control_points) for _, entity, _ in nodes
                              if e.Sphere._cast_as(entity).value is not None)
                self.assertEqual(written["scene.obj"].count(b"\nv "), points)
                if colours is not None:
                    opened = again.root_node.child_nodes
                    self.assertEqual([xyz(diffuse_of(n)) if c is not None else None for n, c in zip(opened, colours)],
                                     colours)
                    del opened
                del scene, node, again


class NamelessMaterials(support.HandleAccounting):
    """A material without a name is written as one with a blank name: as "material", numbered
    past a material that has that name, so that the faces keep their colour."""

    def test_a_material_without_a_name_keeps_its_colour(self):
        rows = [
            # (the materials' names, each node's, usemtl names, newmtl names)
            ("no name", [None], ["material"], ["material"]),
            ("a blank name", ["  "], ["material"], ["material"]),
            ("no name after a named one", ["red", None], ["red", "material"], ["red", "material"]),
            ("no name beside the name it would take", [None, "material"], ["material_2", "material"],
             ["material_2", "material"]),
        ]
        colours = [(0.2, 0.4, 0.6), (1.0, 0.0, 0.5)]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "painted.obj")
            for label, names, used, defined in rows:
                with self.subTest(label):
                    scene = orbyte.Scene()
                    for number, (name, rgb) in enumerate(zip(names, colours)):
                        material = s.LambertMaterial() if name is None else s.LambertMaterial(name)
                        material.diffuse_color = vec3(*rgb)
                        scene.root_node.create_child_node("n%d" % number, mesh_of("m", TRIANGLE, [(0, 1, 2)]), material)
                    scene.save(path, F.WAVEFRONT_OBJ)
                    written = files_of(folder)
                    obj = written["painted.obj"].decode().splitlines()
                    self.assertEqual([line for line in obj if line.startswith(("mtllib ", "usemtl "))],
                                     ["mtllib painted.mtl"] + ["usemtl " + name for name in used])
                    mtl = written["painted.mtl"].decode().split("newmtl ")[1:]
                    self.assertEqual([(d.splitlines()[0], d.splitlines()[2]) for d in mtl],
                                     [(name, "Kd %g %g %g" % rgb) for name, rgb in zip(defined, colours)])
                    nodes = orbyte.Scene.from_file(path).root_node.child_nodes
                    self.assertEqual([(n.material.name, xyz(diffuse_of(n))) for n in nodes], list(zip(used, colours)))
                    del scene, material, nodes


def points_ply(fmt, faces, normals=None):
    """A PLY of the SCAN points (with a normal each, where given) and, by `faces`, no face
    element ("none") or a face element of no rows ("empty")."""
    header = ["ply", "format %s 1.0" % fmt, "element vertex %d" % len(SCAN), "property double x",
              "property double y", "property double z"]
    if normals is not None:
        header += ["property float nx", "property float ny", "property float nz"]
    if faces == "empty":
        header += ["element face 0", "property list uchar int vertex_indices"]
    head = ("\n".join(header + ["end_header"]) + "\n").encode()
    rows = [p + (normals[k] if normals is not None else ()) for k, p in enumerate(SCAN)]
    if fmt == "ascii":
        return head + "".join(" ".join(repr(float(v)) for v in row) + "\n" for row in rows).encode()
    order = "<" if fmt == "binary_little_endian" else ">"
    layout = order + "ddd" + ("fff" if normals is not None else "")
    return head + b"".join(struct.pack(layout, *row) for row in rows)


class PlyPointClouds(support.HandleAccounting):
    """A PLY of points without faces (no face element, or one of no rows: what a point cloud
    is saved as, with the point_cloud option or without) opens as a point cloud."""

    def test_a_point_cloud_comes_back_through_ply(self):
        cloud = e.PointCloud("scan")
        cloud.control_points.extend([orbyte.utilities.Vector4(x, y, z, 1.0) for x, y, z in SCAN])
        scene = orbyte.Scene()
        scene.root_node.create_child_node("scan", cloud)
        for content in (orbyte.FileContentType.ASCII, orbyte.FileContentType.BINARY):
            for point_cloud in (False, True):
                with self.subTest(content=str(content), point_cloud=point_cloud):
                    options = f.PlySaveOptions(content)
                    options.point_cloud = point_cloud
                    data = saved(scene, options)
                    self.assertEqual(b"element face" in data, not point_cloud)
                    again = orbyte.Scene()
                    again.open(io.BytesIO(data))
                    nodes = again.root_node.child_nodes
                    self.assertEqual([(n.name, cloud_of(n)) for n in nodes], [("scan", SCAN)])
                    self.assertIsNotNone(e.PointCloud._cast_as(nodes[0].entity).value)
                    self.assertEqual(saved(again, options), data)
                    # the format's own decoder gives the point cloud too
                    decoded = F.PLY.decode(io.BytesIO(data))
                    self.assertEqual([xyz(p) for p in e.PointCloud._cast_to(decoded).value.control_points], SCAN)
                    del options, again, nodes, decoded
        del scene, cloud

    def test_points_without_faces_in_every_encoding(self):
        normals = [(0.0, 0.0, 1.0), (1.0, 0.0, 0.0), (0.0, -1.0, 0.0), (0.5, 0.5, 0.0)]
        for fmt in ("ascii", "binary_little_endian", "binary_big_endian"):
            for faces in ("none", "empty"):
                for with_normals in (None, normals):
                    with self.subTest(fmt=fmt, faces=faces, normals=with_normals is not None):
                        data = points_ply(fmt, faces, with_normals)
                        decoded = e.PointCloud._cast_to(F.PLY.decode(io.BytesIO(data))).value
                        self.assertEqual([xyz(p) for p in decoded.control_points], SCAN)
                        element = decoded.get_element(e.VertexElementType.NORMAL)
                        if with_normals is None:
                            self.assertIsNone(element)
                        else:
                            # a point cloud has no corners: a normal per point
                            element = e.VertexElementNormal._cast_to(element).value
                            self.assertEqual((element.mapping_mode, element.reference_mode),
                                             (e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT))
                            self.assertEqual([xyz(n) for n in element.data], with_normals)
                        del decoded, element


if __name__ == "__main__":
    unittest.main()
