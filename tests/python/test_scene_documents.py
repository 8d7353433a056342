"""The stand-in's own scene document: every form opens, what it carries comes back whole
(shared objects, custom values, numbers bit for bit), and a damaged document is refused whole,
naming its line."""
import ctypes
import datetime
import io
import math
import os
import random
import re
import shutil
import struct
import tempfile
import unittest
import uuid

import support
from scene_files import Comparison, children, demo_scene, joined, rich_scene, saved, vec3
from stream_support import Rewritten

orbyte = None
ROOT_ADOPTED = "the root node of a scene cannot become a child of another node"


def setUpModule():
    global orbyte, F, u
    orbyte = joined()
    F, u = orbyte.FileFormat, orbyte.utilities


def assert_same_scene(test, first, second):
    """Every object and property Python reaches from the first scene is met in the second, alike."""
    comparison = Comparison(orbyte)
    comparison.same(first, second, "scene")
    test.assertEqual(comparison.differences, [])
    test.assertGreater(comparison.compared, 50)
    comparison.clear()


class SceneDocuments(support.HandleAccounting):
    """The stand-in's own scene document: both of its forms read, and names holding its
    separators kept whole."""

    def open_error(self, call):
        with self.assertRaises(RuntimeError) as caught:
            call()
        return str(caught.exception)

    def test_scene_documents(self):
        # the first form, indented by depth, is read as the second
        old = ("orbyte-standin-scene 1\nRootNode\n  a\tT 1 2 3 S 1 1 1 R 1 0 0 0\n    b\n  c\n").encode()
        self.assertEqual(str(F.detect(io.BytesIO(old), None)), "OrbyteSceneDocument")
        scene = orbyte.Scene()
        scene.open(io.BytesIO(old))
        a = scene.root_node.child_nodes[0]
        self.assertEqual([n.name for n in scene.root_node.child_nodes], ["a", "c"])
        self.assertEqual((a.child_nodes[0].name, a.transform.translation), ("b", vec3(1, 2, 3)))
        # names holding the document's own separators come back whole
        named = orbyte.Scene()
        odd = ["tab\there", "line\nfeed\r", "back\\slash\\n", " spaced ", "", "caf\u00e9"]
        for name in odd:
            named.root_node.create_child_node(name)
        stream = io.BytesIO()
        named.save(stream, F.detect(io.BytesIO(old), None))
        stream.seek(0)
        again = orbyte.Scene()
        again.open(stream)
        self.assertEqual([n.name for n in again.root_node.child_nodes], odd)
        cases = [
            ("a zero rotation", "orbyte-standin-scene 2\n0 RootNode\n1 a\tT 0 0 0 S 1 1 1 R 0 0 0 0\n",
             "scene document line 3: malformed transform, a rotation quaternion cannot be zero: 'T 0 0 0 S 1 1 1 R 0 0 0 0'"),
            ("a zero rotation, first form", "orbyte-standin-scene 1\nRootNode\n  a\n  b\tT 0 0 0 S 1 1 1 R 0 0 0 0\n",
             "scene document line 4: malformed transform, a rotation quaternion cannot be zero: 'T 0 0 0 S 1 1 1 R 0 0 0 0'"),
            ("a depth too deep", "orbyte-standin-scene 2\n0 RootNode\n2 a\n", "scene document line 3: malformed node line: '2 a'"),
            ("no depth", "orbyte-standin-scene 2\nRootNode\n", "scene document line 2: malformed node line: 'RootNode'"),
            ("a second root", "orbyte-standin-scene 2\n0 RootNode\n0 again\n", "scene document line 3: a second root node: 'again'"),
            ("a first node below the root", "orbyte-standin-scene 2\n1 a\n0 b\n",
             "scene document line 2: the first node must be the root: '1 a'"),
            ("a first node below the root, first form", "orbyte-standin-scene 1\n  a\nb\n",
             "scene document line 2: the first node must be the root: '  a'"),
            ("an unknown escape", "orbyte-standin-scene 2\n0 RootNode\n1 a\\x\n", "scene document line 3: malformed node name: '1 a\\\\x'"),
            ("odd indentation", "orbyte-standin-scene 1\nRootNode\n   a\x01\n", "scene document line 3: malformed node line: '   a\\x01'"),
        ]
        for label, text, message in cases:
            with self.subTest(label):
                found = self.open_error(lambda: orbyte.Scene().open(io.BytesIO(text.encode())))
                self.assertEqual(found, "Proxy error(Zorvik.Orbyte.ImportException): " + message)
        del scene, a, named, again


    def test_a_third_form_document_opens_as_it_did(self):
        # as the last release wrote it: a value type's fields bare, in the order it wrote them,
        # an end point's and a bounding box's non-public ones too
        old = "\n".join([
            "orbyte-standin-scene 3",
            "object 1 Zorvik.Orbyte.Scene",
            " RootNode {",
            "  ChildNodes list 1 ref 2",
            " }",
            "object 2 Zorvik.Orbyte.Node",
            " Transform {",
            "  Translation 1 2 3",
            "  Scaling 4 5 6",
            " }",
            ' Name "a"',
            " OwnProperties array Zorvik.Orbyte.Property 4 ref 3 ref 4 ref 5 ref 6",
            "object 3 Zorvik.Orbyte.Property",
            ' Name "point"',
            " Value struct Zorvik.Orbyte.Entities.EndPoint 1 2 3 0 true",
            "object 4 Zorvik.Orbyte.Property",
            ' Name "parameter"',
            " Value struct Zorvik.Orbyte.Entities.EndPoint 0 0 0 7.5 false",
            "object 5 Zorvik.Orbyte.Property",
            ' Name "box"',
            " Value struct Zorvik.Orbyte.Utilities.BoundingBox 1 2 3 4 5 6 1",
            "object 6 Zorvik.Orbyte.Property",
            ' Name "turn"',
            " Value struct Zorvik.Orbyte.Utilities.Quaternion 0.5 0.25 0.125 2",
            ""]).encode()
        scene = orbyte.Scene()
        scene.open(io.BytesIO(old))
        # and the same values saved again, in the newest form, each field under its name
        again = orbyte.Scene()
        again.open(io.BytesIO(saved(scene, F.detect(io.BytesIO(old), None))))
        for form, opened in [("third", scene), ("newest", again)]:
            with self.subTest(form):
                node = opened.root_node.child_nodes[0]
                self.assertEqual((node.name, node.transform.translation, node.transform.scaling), ("a", vec3(1, 2, 3), vec3(4, 5, 6)))
                held = lambda kind, name: kind._cast_to(node.get_property(name)).value  # noqa: E731
                point, parameter = held(orbyte.entities.EndPoint, "point"), held(orbyte.entities.EndPoint, "parameter")
                self.assertEqual((point.is_cartesian_point, point.as_point), (True, vec3(1, 2, 3)))
                self.assertEqual((parameter.is_cartesian_point, parameter.as_value), (False, 7.5))
                box = held(u.BoundingBox, "box")
                self.assertEqual((box.extent, box.minimum, box.maximum), (u.BoundingBoxExtent.FINITE, vec3(1, 2, 3), vec3(4, 5, 6)))
                turn = held(u.Quaternion, "turn")
                self.assertEqual((turn.w, turn.x, turn.y, turn.z), (0.5, 0.25, 0.125, 2.0))
                del node, held, point, parameter, box, turn
        del scene, again

    def test_a_document_is_read_whatever_its_lines_end_with(self):
        for ending in ("\n", "\r\n", "\r"):
            with self.subTest(ending=ending):
                text = ending.join(["orbyte-standin-scene 2", "0 RootNode", "1 a", "2 b", ""]).encode()
                self.assertEqual(str(F.detect(io.BytesIO(text), None)), "OrbyteSceneDocument")
                scene = orbyte.Scene()
                scene.open(io.BytesIO(text))
                self.assertEqual([n.name for n in scene.root_node.child_nodes], ["a"])
                self.assertEqual([n.name for n in scene.root_node.child_nodes[0].child_nodes], ["b"])
                del scene
        # the later forms, whose lines a line feed, a carriage return and line feed, or a lone
        # carriage return ends alike; a string holding each of them keeps it (written escaped)
        scene = demo_scene()
        scene.root_node.get_child("empty").name = "ends\r\n\r\n"
        text = saved(scene, F.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None)).decode()
        third = "orbyte-standin-scene 3\n" + re.sub(r"\{ ([^{}\n]*) \}", lambda fields: " ".join(fields.group(1).split()[1::2]),
                                                  "".join(text.splitlines(True)[1:-1]))
        for form, document in [("fourth", text), ("third", third)]:
            for ending in ("\n", "\r\n", "\r"):
                with self.subTest(form=form, ending=ending):
                    again = orbyte.Scene()
                    again.open(io.BytesIO(document.replace("\n", ending).encode()))
                    assert_same_scene(self, scene, again)
                    del again
        del scene


class SceneDocumentsCarryTheScene(support.HandleAccounting):
    """A scene holding every kind the stand-in's own document carries, saved through the
    document and the PDF container, to a file and to bytes, opens as it was saved: compared
    property by property from Python (scene_files.Comparison), kind by kind."""

    # the kinds the rich scene holds, each met in the comparison with no property differing
    KINDS = [
        # nodes and their transforms, custom properties, metadata, asset information
        "Scene", "Node", "Transform", "Property", "CustomObject", "AssetInfo", "AxisSystem",
        # primitives
        "Box", "Cylinder", "Dish", "Plane", "Pyramid", "RectangularTorus", "Sphere", "Torus",
        # curves and NURBS
        "Circle", "Ellipse", "Line", "NurbsCurve", "TransformedCurve", "TrimmedCurve", "CompositeCurve",
        "CompositeCurve+Segment", "NurbsSurface", "NurbsDirection", "Patch", "PatchDirection",
        # profiles
        "CircleShape", "HollowRectangleShape", "HShape", "ArbitraryProfile", "CenterLineProfile", "MirroredProfile", "Text",
        "FontFile",
        # extrusions and other solids
        "LinearExtrusion", "RevolvedAreaSolid", "SweptAreaSolid", "BooleanOperator", "BooleanOperand", "HalfSpace",
        # meshes, their vertex elements in several mapping and reference modes, deformers, point clouds
        "Mesh", "VertexElementNormal", "VertexElementUV", "VertexElementVertexColor", "VertexElementSmoothingGroup",
        "VertexElementVisibility", "VertexElementEdgeCrease", "VertexElementUserData", "VertexElementMaterial",
        "SkinDeformer", "Bone", "MorphTargetDeformer", "MorphTargetChannel", "Shape", "PointCloud",
        # triangle meshes: their vertex declarations and the vertices read back through them
        "TriMesh", "VertexDeclaration", "VertexField", "Vertex",
        # cameras, lights, skeletons
        "Camera", "Light", "Skeleton",
        # materials and their texture slots
        "LambertMaterial", "PhongMaterial", "PbrMaterial", "PbrSpecularMaterial", "ShaderMaterial", "ShaderTechnique",
        "TextureSlot", "Texture",
        # animation
        "AnimationClip", "AnimationNode", "BindPoint", "AnimationChannel", "KeyframeSequence", "KeyFrame", "Extrapolation",
        "Pose", "BonePose",
    ]

    def routes(self, folder):
        o = orbyte
        document = F.detect(io.BytesIO(b"orbyte-standin-scene 3\n"), None)

        def by_path(name, how):
            def reopen(scene):
                path = os.path.join(folder, name)
                scene.save(path, how)
                return o.Scene.from_file(path)
            return reopen

        def by_bytes(how):
            def reopen(scene):
                again = o.Scene()
                again.open(io.BytesIO(saved(scene, how)))
                return again
            return reopen

        def extracted(scene):
            scenes = F.PDF.extract_scene(io.BytesIO(saved(scene, F.PDF)), None)
            self.assertEqual(len(scenes), 1)
            return scenes[0]

        return [("document, a .scene file", by_path("rich.scene", None)), ("document, bytes", by_bytes(document)),
                ("PDF, a file", by_path("rich.pdf", F.PDF)), ("PDF, bytes", by_bytes(F.PDF)),
                ("PDF, its scene extracted", extracted)]

    def method_roots(self, scene):
        full = scene.root_node.get_child("full")
        animation = scene.animation_clips[0].animations[0]
        weight = animation.find_bind_point(full, "weight")
        spin = animation.find_bind_point(full.get_child("child"), "spin")
        return [("weight channel x", weight.get_channel("x")), ("weight sequence x", weight.get_keyframe_sequence("x")),
                ("spin channel", spin.get_channel("spin"))]

    def method_state(self, scene):
        """What the rich scene holds that Python reads through methods rather than properties."""
        e = orbyte.entities
        full = scene.root_node.get_child("full")
        weight = full.find_property("weight")
        mesh = e.Mesh._cast_to([n.entity for n in scene.root_node.child_nodes if n.entity is not None
                                 and n.entity.name == "mesh"][0]).value
        bone = orbyte.deformers.SkinDeformer._cast_to(mesh.deformers[0]).value.bones[0]
        bind_point = scene.animation_clips[0].animations[0].find_bind_point(full, "weight")
        channel = bind_point.get_channel("x")
        phong = orbyte.shading.PhongMaterial._cast_to(scene.root_node.get_child("n1").materials[1]).value
        text = orbyte.profiles.Text._cast_to([n.entity for n in scene.root_node.child_nodes if n.entity is not None
                                              and orbyte.profiles.Text._cast_as(n.entity).status][0]).value
        # the glyphs drawn with the text's own font
        lettered = orbyte.entities.LinearExtrusion(text, 1.0).to_mesh()
        return {
            "text outline": [(p.x, p.y, p.z) for p in lettered.control_points],
            "property extra": weight.get_extra("unit"),
            "custom vector": orbyte.utilities.Vector3._cast_to(full.get_property("where")).value,
            "bone weights": [bone.get_weight(i) for i in range(bone.weight_count)],
            "UV texture mapping": mesh.get_vertex_element_of_uv(e.TextureMapping.SPECULAR) is not None,
            "channel": (channel.name, channel.default_value, [(k.time, k.value) for k in channel]),
            "slots": [(slot.slot_name, slot.texture.name) for slot in phong],
            "euler angles": full.transform.euler_angles,
        }

    def test_a_rich_scene_opens_as_it_was_saved(self):
        scene = rich_scene(orbyte)
        expected_state = self.method_state(scene)
        with tempfile.TemporaryDirectory() as folder:
            for route, reopen in self.routes(folder):
                again = reopen(scene)
                comparison = Comparison(orbyte)
                comparison.same(scene, again, "scene")
                # the animation's channels and sequences, which Python reaches through methods
                for (path, first), (_, second) in zip(self.method_roots(scene), self.method_roots(again)):
                    comparison.same(first, second, path)
                for kind in self.KINDS:
                    with self.subTest(route=route, kind=kind):
                        self.assertIn(kind, comparison.kinds)
                        self.assertEqual([d for d in comparison.differences if d[0] == kind], [])
                with self.subTest(route=route, kind="every other"):
                    self.assertEqual(comparison.differences, [])
                    self.assertGreater(comparison.compared, 1000)
                with self.subTest(route=route, kind="read through methods"):
                    self.assertEqual(self.method_state(again), expected_state)
                comparison.clear()
                del again, comparison
        del scene, expected_state

    def test_lists_and_aware_datetimes_come_back_with_their_offsets(self):
        """Custom property values Python sets as a list or a timezone-aware datetime open equal
        as Python sees them, each datetime in the offset it was set in (an equal instant in
        another offset would compare equal too, so the offsets are compared apart)."""
        def zone(hours, minutes=0):
            return datetime.timezone(datetime.timedelta(hours=hours, minutes=minutes))

        moments = [datetime.datetime(2024, 2, 29, 23, 59, 59, 999999, zone(hours, minutes))
                   for hours, minutes in [(0, 0), (5, 30), (-3, -30), (5, 45), (-9, -30), (-12, 0), (1, 0)]]
        # the ends of the range: the first instant, in the farthest offset east; the last, west
        moments += [datetime.datetime(1, 1, 1, 14, 0, tzinfo=zone(14)),
                    datetime.datetime(9999, 12, 31, 9, 59, 59, 999999, tzinfo=zone(-14))]
        values = [("a list", [1, 2.5, "three"]), ("an empty list", []),
                  ("nested lists", [[1, [2, [3, []]]], [], "x", [True, None, 2 ** 40]]),
                  ("moments in lists", [moments[1], [moments[2], moments[4]], datetime.datetime(2001, 1, 1)])]
        values += [("moment at %s" % moment.utcoffset(), moment) for moment in moments]

        def seen(value):
            if isinstance(value, datetime.datetime):
                return value, value.utcoffset()
            if isinstance(value, list):
                return [seen(item) for item in value]
            return value, type(value)

        scene = orbyte.Scene()
        node = scene.root_node.create_child_node("valued")
        for name, value in values:
            node.set_property(name, value)
        with tempfile.TemporaryDirectory() as folder:
            for route, reopen in self.routes(folder):
                again = reopen(scene).root_node.get_child("valued")
                for name, value in values:
                    with self.subTest(route=route, value=name):
                        self.assertEqual(seen(again.get_property(name)), seen(value))
                del again
        del scene, node


    # past the 256 levels the reader once stopped at; the reader and the writer take any depth
    CHAIN = 3000

    def test_root_references_time_spans_and_deep_chains_come_back(self):
        """A camera aimed at the root node, a custom property holding it and a sub-scene's root
        node in the library open as those roots, their children kept; time spans (which a
        Python time becomes) come back to the microsecond, and a UUID as itself; a chain of
        mirrored profiles each made from the next opens whole at any length; a property's list
        of objects among other values, an object first or a value, opens in its order."""
        e, p = orbyte.entities, orbyte.profiles
        scene = orbyte.Scene()
        scene.root_node.create_child_node("child").create_child_node("grandchild")
        camera = e.Camera("aimed")
        scene.root_node.create_child_node("camera", camera)
        camera.target = scene.root_node
        holder = scene.root_node.create_child_node("holder")
        holder.set_property("root", scene.root_node)
        child = scene.root_node.get_child("child")
        holder.set_property("mixed", [child, holder, scene.root_node, "text", 3, child])
        holder.set_property("value first", ["text", child])
        sub = orbyte.Scene(scene, "sub")
        sub.root_node.create_child_node("inner")
        scene.library.append(sub.root_node)
        spans = [datetime.timedelta(0), datetime.timedelta(microseconds=-1), datetime.timedelta(days=-3, microseconds=7),
                 datetime.timedelta(days=10675199, seconds=10085, microseconds=477580),
                 datetime.timedelta(days=-10675199), datetime.time(1, 2, 3, 4),
                 datetime.time(23, 59, 59, 999999)]
        for i, span in enumerate(spans):
            holder.set_property("span %d" % i, span)
        # a time is set as the span since midnight, which is what comes back
        expected = [span if isinstance(span, datetime.timedelta) else
                    datetime.timedelta(hours=span.hour, minutes=span.minute, seconds=span.second, microseconds=span.microsecond)
                    for span in spans]
        self.assertEqual([holder.get_property("span %d" % i) for i in range(len(spans))], expected)
        chain = p.CircleShape(1.0)
        for _ in range(self.CHAIN):
            chain = p.MirroredProfile(chain)
        holder.set_property("chain", chain)
        identity = uuid.UUID("12345678-9abc-def0-1234-56789abcdef0")
        holder.set_property("id", identity)
        with tempfile.TemporaryDirectory() as folder:
            for route, reopen in self.routes(folder):
                with self.subTest(route=route):
                    again = reopen(scene)
                    root = again.root_node
                    self.assertEqual([n.name for n in root.child_nodes], ["child", "camera", "holder"])
                    target = e.Camera._cast_to(root.get_child("camera").entity).value.target
                    held = root.get_child("holder").get_property("root")
                    self.assertEqual((target, held), (root, root))
                    self.assertEqual([n.name for n in orbyte.Node._cast_to(held).value.get_child("child").child_nodes], ["grandchild"])
                    shelved = again.library[0]
                    self.assertEqual(shelved, again.sub_scenes[0].root_node)
                    self.assertEqual([n.name for n in orbyte.Node._cast_to(shelved).value.child_nodes], ["inner"])
                    found = [root.get_child("holder").get_property("span %d" % i) for i in range(len(spans))]
                    self.assertEqual([(type(f), f.days, f.seconds, f.microseconds) for f in found],
                                     [(datetime.timedelta, s.days, s.seconds, s.microseconds) for s in expected])
                    self.assertEqual(root.get_child("holder").get_property("id"), identity)
                    mixed, first = (root.get_child("holder").get_property(name) for name in ("mixed", "value first"))
                    kept = root.get_child("child")
                    self.assertEqual((mixed[0] == kept, mixed[1] == root.get_child("holder"), mixed[2] == root, mixed[3:5],
                                      mixed[5] == kept, len(mixed)), (True, True, True, ["text", 3], True, 6))
                    self.assertEqual((first[0], first[1] == kept, len(first)), ("text", True, 2))
                    link, depth = root.get_child("holder").get_property("chain"), 0
                    while p.MirroredProfile._cast_as(link).status:
                        link, depth = p.MirroredProfile._cast_to(link).value.base_profile, depth + 1
                    self.assertEqual((depth, p.CircleShape._cast_to(link).value.radius), (self.CHAIN, 1.0))
                    del again, root, target, held, shelved, found, link, mixed, first, kept
        del scene, camera, holder, sub, chain, child


class SceneDocumentNumbersBitForBit(support.HandleAccounting):
    """The document leaves out a member that holds what a fresh object holds; a -0.0 or a NaN
    where a fresh object holds 0.0 is no such member, and comes back bit for bit."""

    def test_negative_zero_and_nan_members(self):
        e = orbyte.entities
        nan = float("nan")
        bits = lambda value: struct.pack("<d", value)  # noqa: E731
        scene = orbyte.Scene()
        # a member of numbers in a value type, and members that are numbers themselves
        signed = scene.root_node.create_child_node("signed")
        signed.transform.translation = vec3(-0.0, 0.0, 0.0)
        scene.root_node.create_child_node("not a number").transform.translation = vec3(0.0, nan, 0.0)
        light = e.Light("lamp", e.LightType.SPOT)
        light.hot_spot, light.falloff = -0.0, nan
        scene.root_node.create_child_node("lit", light)
        document = F.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None)
        for how in (document, F.PDF):
            with self.subTest(how=str(how)):
                again = orbyte.Scene()
                again.open(io.BytesIO(saved(scene, how)))
                signed, not_a_number, lit = again.root_node.child_nodes
                light = e.Light._cast_to(lit.entity).value
                found = [signed.transform.translation.x, not_a_number.transform.translation.y, light.hot_spot, light.falloff]
                self.assertEqual([bits(v) for v in found], [bits(-0.0), bits(nan), bits(-0.0), bits(nan)])
                del again, signed, not_a_number, lit, light
        del scene


class SceneDocumentRotations(support.HandleAccounting):
    """A transform's rotation is carried as its quaternion and the Euler angles last set, which
    the quaternion alone does not give back: the one a document gives alone sets the other as
    the setters do, and both given come back as they were set, bit for bit."""

    def document(self, transform):
        return ("orbyte-standin-scene 4\nobject 1 Zorvik.Orbyte.Scene\n RootNode {\n  ChildNodes list 1 ref 2\n }\n"
                "object 2 Zorvik.Orbyte.Node\n Transform {\n%s }\n Name \"beam\"\nend 2\n" % transform).encode()

    @staticmethod
    def state(transform):
        """The angles, the quaternion and the matrix, bit for bit."""
        e, q = transform.euler_angles, transform.rotation
        return ([struct.pack("<d", v) for v in (e.x, e.y, e.z, q.w, q.x, q.y, q.z)], str(transform.transform_matrix))

    def test_the_one_given_alone_sets_the_other(self):
        V, Q = u.Vector3, u.Quaternion
        rows = [
            # (what, the transform's lines, how a node is set alike from Python)
            ("angles of a quarter turn about x", "  HeldEulerAngles { X -1.5707963267948966 Y 0 Z 0 }\n",
             lambda t: setattr(t, "euler_angles", V(-1.5707963267948966, 0.0, 0.0))),
            ("angles about every axis", "  HeldEulerAngles { X 0.25 Y -1.5 Z 3 }\n",
             lambda t: setattr(t, "euler_angles", V(0.25, -1.5, 3.0))),
            ("a quaternion", "  HeldRotation { W 0.5 X 0.5 Y 0.5 Z 0.5 }\n", lambda t: setattr(t, "rotation", Q(0.5, 0.5, 0.5, 0.5))),
            ("a quaternion not of unit length", "  HeldRotation { W 2 X 0 Y 0 Z 2 }\n",
             lambda t: setattr(t, "rotation", Q(2.0, 0.0, 0.0, 2.0))),
        ]
        for what, lines, set_alike in rows:
            with self.subTest(what):
                scene = orbyte.Scene()
                scene.open(io.BytesIO(self.document(lines)))
                expected = orbyte.Scene().root_node.create_child_node("beam").transform
                set_alike(expected)
                self.assertEqual(self.state(scene.root_node.child_nodes[0].transform), self.state(expected))
                self.assertNotEqual(str(expected.transform_matrix), str(orbyte.Scene().root_node.transform.transform_matrix))
                del scene, expected

    def test_rotations_set_either_way_open_as_set(self):
        # seeded angles and quaternions, quarter turns about y (where the angles a quaternion
        # gives are least precise) among them: none is refused, each comes back as it was set
        rng = random.Random(11)
        V, Q = u.Vector3, u.Quaternion
        scene = orbyte.Scene()
        expected = []
        for i in range(300):
            transform = scene.root_node.create_child_node("n%d" % i).transform
            if i % 3 == 0:
                pitch = rng.choice([math.pi / 2, -math.pi / 2, rng.uniform(-7.0, 7.0)])
                transform.euler_angles = V(rng.uniform(-7.0, 7.0), pitch, rng.uniform(-7.0, 7.0))
            elif i % 3 == 1:
                transform.rotation = Q(*[rng.uniform(-3.0, 3.0) for _ in range(4)])
            else:
                # about a quarter turn about y: x and z of the angles run together
                half = math.pi / 4 + rng.uniform(-1e-7, 1e-7)
                turn = rng.uniform(-math.pi, math.pi) / 2
                transform.rotation = Q(math.cos(half) * math.cos(turn), math.sin(turn) * math.cos(half),
                                       math.sin(half) * math.cos(turn), math.sin(half) * math.sin(turn))
            expected.append(self.state(transform))
        for how in (F.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None), F.PDF):
            with self.subTest(how=str(how)):
                again = orbyte.Scene()
                again.open(io.BytesIO(saved(scene, how)))
                found = [self.state(node.transform) for node in again.root_node.child_nodes]
                self.assertEqual([i for i, (a, b) in enumerate(zip(found, expected)) if a != b], [])
                del again
        del scene, transform


class SceneDocumentWindows(support.HandleAccounting):
    """The reader reads a document through a bounded window refilled from the file or stream;
    the probe makes the window a few bytes, so that tokens, escapes, line breaks (a carriage
    return and line feed among them) and characters of several bytes fall across its refills at
    every offset: every document opens as it does through the whole window, and a damaged one is
    refused alike, naming the same line, by path, by a stream that seeks and by one that does
    not, in the document and in the PDF."""

    def setUp(self):
        super(SceneDocumentWindows, self).setUp()
        probe = support.Probe()
        self.window = probe.function("SetDocumentWindow", ctypes.c_int, ctypes.c_int)
        self.addCleanup(probe.function("ResetFileLayer", None))
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def outcome(self, data, how):
        """The scene the bytes open as, saved again, or the refusal's text."""
        scene = orbyte.Scene()
        try:
            if how == "path":
                path = os.path.join(self.folder, "opened")
                with open(path, "wb") as file:
                    file.write(data)
                scene.open(path)
            else:
                scene.open(io.BytesIO(data) if how == "stream" else support.RawFile(data, seekable=False))
        except RuntimeError as e:
            # an open by path names the file first
            return str(e).replace("'%s' cannot be opened: " % os.path.join(self.folder, "opened"), "")
        return saved(scene, F.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None))

    def test_every_offset_of_a_small_window_reads_as_the_whole(self):
        scene = rich_scene(orbyte)
        node = scene.root_node.create_child_node("caf\u00e9 \U0001f600")
        for i, value in enumerate(["tab\there", "quote \" and back\\slash", "line\nfeed\r", "\u00e9\u4e2d\U0001f600",
                                   "\x01\x7f", "x" * 300]):
            node.set_property("odd %d" % i, value)
        document = saved(scene, F.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None))
        del scene, node
        endings = [("document", document), ("crlf", document.replace(b"\n", b"\r\n")), ("cr", document.replace(b"\n", b"\r"))]
        texts = list(endings)
        # damage at a seeded sample of offsets, in each ending of lines: cut there, or a byte
        # there changed to one the reader minds (the refusals name lines after it)
        rng = random.Random(31)
        for ending, text in endings:
            for offset in rng.sample(range(len(text)), 10):
                texts.append(("%s cut at %d" % (ending, offset), text[:offset]))
                texts.append(("%s changed at %d" % (ending, offset),
                              text[:offset] + rng.choice([b'"', b"\\", b"\xff", b"\xe2\x82", b"\r", b" ", b"x"]) + text[offset + 1:]))
        pdf = "%%PDF-1.7\n%%orbyte stand-in 3D container\n1 0 obj\n<< /Type /3D /Subtype /OrbyteScene /RenderMode /Solid /Length %d >>\nstream\n"
        for label, text in texts[:3] + texts[3::12]:
            texts.append(("the PDF of " + label, (pdf % len(text)).encode() + text + b"\nendstream\nendobj\n%%EOF\n"))
        opened = 0
        for label, text in texts:
            whole = self.outcome(text, "stream")
            opened += not isinstance(whole, str)
            for size in (1, 2, 3, 5, 8, 13):
                self.window(size)
                for how in ("stream", "path", "cannot seek"):
                    with self.subTest(label, window=size, how=how):
                        self.assertEqual(self.outcome(text, how), whole)
                self.window(1 << 16)
        # the whole documents open, and most damage is refused
        self.assertGreaterEqual(opened, 3 + 3)


    def test_a_stream_that_changes_between_readings_is_refused(self):
        # the window reads the stream again for each pass: one whose bytes are cut short once
        # the check has read them (past twice its length given) is refused, not read as a shorter scene
        document = saved(rich_scene(orbyte), F.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None))
        lines = document.splitlines(True)
        shorter = b"".join(lines[:len(lines) * 3 // 5])

        self.window(1024)
        scene = orbyte.Scene()
        with self.assertRaises(RuntimeError) as caught:
            scene.open(Rewritten(document, shorter, 2 * len(document) + 8192))
        self.assertIn("the document changed while it was read", str(caught.exception))
        self.assertEqual(len(scene.root_node.child_nodes), 0)


class SceneDocumentRefusals(support.HandleAccounting):
    """A damaged document of the later forms is refused whole, naming its line, and the scene
    it was opened into is left as it was; saving what the document cannot carry is refused,
    naming it, and writes nothing."""

    def test_damaged_documents(self):
        document = F.detect(io.BytesIO(b"orbyte-standin-scene 3\n"), None)
        text = saved(demo_scene(), document).decode()
        lines = text.splitlines(True)
        objects = text.count("\nobject ")
        self.assertEqual(lines[-1], "end %d\n" % objects)

        def changed(old, new):
            self.assertIn(old, text)
            return text.replace(old, new, 1), text[:text.index(old)].count("\n") + 1

        # the third form, which has no closing line and writes a value type's fields bare
        third = re.sub(r"\{ ([^{}\n]*) \}", lambda fields: " ".join(fields.group(1).split()[1::2]),
                       "orbyte-standin-scene 3\n" + "".join(lines[1:-1]))

        def cut(after):
            end = third.index(after) + len(after)
            return third[:end], third[:end].count("\n") + 1

        unreferred = text.replace(" ChildNodes list 1 ref 4\n", "", 1)
        head = "orbyte-standin-scene 3\nobject 1 Zorvik.Orbyte.Scene\n"
        # a custom property of the root node, whose value is the text given
        valued = (head + ' RootNode {\n  OwnProperties array Zorvik.Orbyte.Property 1 ref 2\n }\nobject 2 Zorvik.Orbyte.Property\n'
                  ' Name "p"\n Value %s\n')

        def ended(damage, ending):
            """A damaged document with its lines ended otherwise: the same line is named."""
            return damage[0].replace("\n", ending), damage[1]

        # a type name of more array levels than the model uses, in the fourth and third forms and in a PDF container
        deep = "object 1 object" + "[]" * 10000 + "\n"

        def in_pdf(document):
            return ("%%PDF-1.7\n%%orbyte stand-in 3D container\n1 0 obj\n<< /Type /3D /Subtype /OrbyteScene /RenderMode /Solid"
                    " /Length %d >>\nstream\n%s\nendstream\nendobj\n%%%%EOF\n" % (len(document), document))

        # a sub-scene (object 7) whose root node two nodes list as their child
        shared = (changed(' Name "empty"', ' ChildNodes list 1 in 7 RootNode\n Name "empty"')[0]
                  .replace("ChildNodes list 1 ref 4", "ChildNodes list 2 ref 4 in 7 RootNode", 1)
                  .replace(" }\n", " }\n SubScenes list 1 ref 7\n", 1)
                  .replace("end %d\n" % objects, "object 7 Zorvik.Orbyte.Scene\nend 7\n"))
        # a sub-scene (object 7) whose root node a node lists as its child, on the list's line or the next
        sub_root = (changed(' Name "empty"', ' ChildNodes list 1 in 7 RootNode\n Name "empty"')[0]
                    .replace(" }\n", " }\n SubScenes list 1 ref 7\n", 1)
                    .replace("end %d\n" % objects, "object 7 Zorvik.Orbyte.Scene\nend 7\n"))
        sub_root_below = sub_root.replace("ChildNodes list 1 in 7 RootNode", "ChildNodes list 1\n in 7 RootNode", 1)

        def line_of(damaged, item):
            return damaged, damaged[:damaged.index(item)].count("\n") + 1
        levels = "a type name of %d levels of arrays, past the 4 the document carries: "
        nothing = changed("ChildNodes list 1 ref 4", "ChildNodes list 1 ref 9")
        self.assertEqual(nothing[1], 7)
        cases = [
            # the fourth form is whole or refused: cut after any line, it has lost its closing line
            ("cut after each line", [ended(("".join(lines[:n]), n), ending) for n in range(1, len(lines)) for ending in ("\n", "\r")],
             "the document ends without its closing line 'end <count of objects>'"),
            ("a closing line of another count",
             [ended(changed("end %d\n" % objects, "end %d\n" % (objects + 1)), ending) for ending in ("\n", "\r", "\r\n")],
             "the closing line counts %d objects, the document holds %d" % (objects + 1, objects)),
            ("an object after the closing line",
             [ended((text + "object %d Zorvik.Orbyte.Node\n" % (objects + 1), len(lines) + 1), ending) for ending in ("\n", "\r")]
             + [(text + "\n\n end\n", len(lines) + 3)]
             # the closing line given twice: the second is a line after the first
             + [ended((text + "end %d\n" % objects, len(lines) + 1), ending) for ending in ("\n", "\r\n")],
             "a line follows the closing line 'end %d' (line %d), which must be the document's last" % (objects, len(lines))),
            # a miscounted list or array is named at its count's line, not at the line that
            # follows it, with the count against the items the line holds
            ("a list counted one too many",
             [ended(changed("Entities list 1 ref 5", "Entities list 2 ref 5"), ending) for ending in ("\n", "\r")]
             + [changed("ChildNodes list 1 ref 4", "ChildNodes list 2 ref 4"),
                ended((third.replace("ChildNodes list 1 ref 4", "ChildNodes list 2 ref 4", 1), 7), "\r")],
             "the list gives the count 2, and its line holds 1 item"),
            ("a list counted one too few", [changed("ChildNodes list 2 ref 2 ref 3", "ChildNodes list 1 ref 2 ref 3"),
                                            (valued % 'list 1 "a" "b"', 8)],
             "the list gives the count 1, and its line holds 2 items"),
            ("an array counted one too many", [changed("Node 1 ref 2\n", "Node 2 ref 2\n"), changed("Node 1 ref 4\n", "Node 2 ref 4\n")],
             "the array gives the count 2, and its line holds 1 item"),
            ("an array counted one too few", changed("Node 1 ref 2\n", "Node 0 ref 2\n"),
             "the array gives the count 0, and its line holds 1 item"),
            ("an array in a list counted one too few", changed("array int 4 0 1 2 3", "array int 3 0 1 2 3"),
             "the array gives the count 3, and its line holds 4 items"),
            ("an array in a list counted one too many", changed("array int 4 0 1 2 3", "array int 5 0 1 2 3"),
             "the array gives the count 5, and its line holds 4 items"),
            ("a list of arrays counted one too few", changed("list 1 array int 4 0 1 2 3", "list 1 array int 2 0 1 array int 2 2 3"),
             "the list gives the count 1, and its line holds 2 items"),
            # an error on line 7 is named line 7 whatever ends the lines, in the third form too
            ("lines ended otherwise", [ended(nothing, ending) for ending in ("\r", "\r\n")]
             + [ended((third.replace("ChildNodes list 1 ref 4", "ChildNodes list 1 ref 9", 1), 7), ending) for ending in ("\r", "\n")],
             "no object 9 is in the document"),
            ("a type name too deep", [("orbyte-standin-scene 4\n" + deep + "end 1\n", 2), ("orbyte-standin-scene 3\n" + deep, 2),
                                      (in_pdf("orbyte-standin-scene 4\n" + deep + "end 1\n"), 2)],
             levels % 10000 + "'" + ("object" + "[]" * 10000)[:80] + "'..."),
            ("a type name one level too deep", (head + " Name array object[][][][][] 0\n", 3), levels % 5 + "'object[][][][][]'"),
            ("a type name of arrays alone", (head + "object 2 []\n", 3), "no object type is called '[]'"),
            # only the model's public enumerations are named: not the library's internal ones, nor those the tests see
            ("an internal enumeration", (valued % "enum Zorvik.Orbyte.DocumentMemberKind 1", 8),
             "no enumeration is called 'Zorvik.Orbyte.DocumentMemberKind'"),
            ("an enumeration the tests see", (valued % "enum Zorvik.Orbyte.Testing.Mode 1", 8),
             "no enumeration is called 'Zorvik.Orbyte.Testing.Mode'"),
            ("an offset that overflows", (valued % "dateoffset 0 -2147483648", 8), "a date out of range"),
            ("a malformed UUID", (valued % "guid 12345678-9abc-def0-1234-56789abcdefg", 8),
             "a malformed UUID: '12345678-9abc-def0-1234-56789abcdefg'"),
            # an object another holds in place is named through its holder: only what it holds so
            ("a member that holds nothing in place", (valued % "in 1 Name", 8), "a Scene holds no object in place as 'Name'"),
            ("a holder that is not there", (valued % "in 9 RootNode", 8), "no object 9 is in the document"),
            # a scene's root node stays its scene's root: refused on the line of the item that
            # lists it as a child, its own scene's root and a sub-scene's alike
            ("the root node as its child's child", changed("ChildNodes list 1 ref 4", "ChildNodes list 2 ref 4 in 1 RootNode"),
             "the ChildNodes of a Node cannot be set: " + ROOT_ADOPTED),
            ("a sub-scene's root node as a child", line_of(sub_root, "in 7 RootNode"),
             "the ChildNodes of a Node cannot be set: " + ROOT_ADOPTED),
            ("a sub-scene's root node on a line of its own", line_of(sub_root_below, "in 7 RootNode"),
             "the ChildNodes of a Node cannot be set: " + ROOT_ADOPTED),
            ("a sub-scene's root node in two parents", (shared, 8), "the ChildNodes of a Node cannot be set: " + ROOT_ADOPTED),
            # the line that refers to the node "tri" deleted: it, and its mesh that only it refers to, are cut off
            ("the reference to an object deleted", (unreferred, unreferred[:unreferred.index("object 4 ")].count("\n") + 1),
             "nothing in the scene refers to the object 4 (Zorvik.Orbyte.Node)"),
            ("a node in two parents", changed(' Name "empty"', ' ChildNodes list 1 ref 4\n Name "empty"'),
             "the node 4 is listed a second time (first on line 7): a node has one parent"),
            ("a byte that is not UTF-8", [ended(changed('"box"', '"b\udcffx"'), ending) for ending in ("\n", "\r", "\r\n")],
             "the text is not UTF-8"),
            ("cut within a list, third form", cut("ControlPoints list 4 0 0"), "a count of 4 items that the document does not hold"),
            ("cut within a value, third form", cut("Translation 10 0"), "the document ends where a value was expected"),
            ("an unknown member", changed(' Name "empty"', ' Nmae "empty"'), "a Node has no member 'Nmae'"),
            ("a reference of another kind", changed("ChildNodes list 1 ref 4", "ChildNodes list 1 ref 5"),
             "a Mesh where a Node belongs"),
            ("a reference to nothing", changed("ChildNodes list 1 ref 4", "ChildNodes list 1 ref 9"),
             "no object 9 is in the document"),
            ("a malformed number", changed("Translation { X 10", "Translation { X 1x"), "a malformed double: '1x'"),
            ("an unknown type", changed("Zorvik.Orbyte.Entities.Mesh", "Zorvik.Orbyte.Entities.Mush"),
             "no object type is called 'Zorvik.Orbyte.Entities.Mush'"),
            ("a string without its end", changed('Name "box"', 'Name "box'), "a string without its closing quote"),
            ("a zero rotation", changed("Scaling { X 2 Y 2 Z 2 }", "Scaling { X 2 Y 2 Z 2 } HeldRotation { W 0 X 0 Y 0 Z 0 }"),
             "the HeldRotation of a Transform cannot be set: a rotation quaternion cannot be zero"),
            # a transform's angles and its quaternion given as two rotations: named at the angles' line
            ("a rotation and angles apart",
             (changed("  Scaling { X 2 Y 2 Z 2 }\n", "  Scaling { X 2 Y 2 Z 2 }\n  HeldEulerAngles { X -1.5707963267948966 Y 0 Z 0 }\n"
                      "  HeldRotation { W 1 X 0 Y 0 Z 0 }\n")[0], 12),
             "the HeldEulerAngles of a Transform cannot be set: they turn it otherwise than its HeldRotation does"),
            ("angles apart from the rotation after them",
             (changed("  Scaling { X 2 Y 2 Z 2 }\n", "  Scaling { X 2 Y 2 Z 2 }\n  HeldRotation { W 0.5 X 0.5 Y 0.5 Z 0.5 }\n"
                      "  HeldEulerAngles { X 0 Y 0 Z 0.001 }\n")[0], 13),
             "the HeldEulerAngles of a Transform cannot be set: they turn it otherwise than its HeldRotation does"),
            # a number where the member's type does not say which is written after its type
            ("a bare number", (valued % "12.5", 8),
             "a value was expected, not '12.5': where the type is not known, a number is written after its type, as 'double 12.5'"),
            ("a bare whole number in a list", (valued % "list 2 int 1 7", 8),
             "a value was expected, not '7': where the type is not known, a number is written after its type, as 'double 7'"),
            # a header with a blank or a tab after its form is a document's, refused at its line
            ("a blank after the header's form", ("orbyte-standin-scene 4 \n" + "".join(lines[1:]), 1),
             "the header has blanks after its form: 'orbyte-standin-scene 4 '"),
            ("a tab after the header's form", ("orbyte-standin-scene 3\t\r\n" + "".join(lines[1:]), 1),
             "the header has blanks after its form: 'orbyte-standin-scene 3\\t'"),
            ("a member given twice", changed(' Name "empty"', ' Name "empty" Name "again"'),
             "the member Name is given twice"),
            ("no scene first", ("orbyte-standin-scene 3\nobject 1 Zorvik.Orbyte.Node\n", 2),
             "the document has no scene as its object 1"),
            ("a second object of a number", (head + "object 1 Zorvik.Orbyte.Node\n", 3), "a second object 1"),
            ("an object the document cannot hold", (head + "object 2 Zorvik.Orbyte.Utilities.Vector3\n", 3),
             "the document cannot hold an object of the type Zorvik.Orbyte.Utilities.Vector3"),
            ("an object made from itself", (head + "object 2 Zorvik.Orbyte.Profiles.MirroredProfile\n BaseProfile ref 2\n", 3),
             "the object 2 is made from itself"),
            ("values nested too deep", (head + " Name " + "array object 1 " * 70 + "null\n", 3), "values nest too deep"),
            # a document names only what the model marks as carried: no internal class or struct
            # of the library is made, whatever its namespace
            ("an internal class as a property's value",
             (head + ' RootNode {\n  OwnProperties array Zorvik.Orbyte.Property 1 ref 2\n }\nobject 2 Zorvik.Orbyte.Property\n'
              ' Name "p"\n Value ref 3\nobject 3 Zorvik.Orbyte.GlobalMatrices\n', 9),
             "no object type is called 'Zorvik.Orbyte.GlobalMatrices'"),
            ("the document's own writer", (head + "object 2 Zorvik.Orbyte.DocumentWriter\n", 3),
             "no object type is called 'Zorvik.Orbyte.DocumentWriter'"),
            ("an internal struct as a property's value",
             (head + ' RootNode {\n  OwnProperties array Zorvik.Orbyte.Property 1 ref 2\n }\nobject 2 Zorvik.Orbyte.Property\n'
              ' Name "p"\n Value struct Zorvik.Orbyte.Entities.FaceTurn { }\n', 8),
             "no value type is called 'Zorvik.Orbyte.Entities.FaceTurn'"),
            # a value type's fields are read by name, each of them once
            ("an unknown field", changed("Translation { X 10 Y 0 Z 0 }", "Translation { X 10 W 0 Z 0 }"),
             "a Vector3 has no field 'W'"),
            ("a missing field", changed("Translation { X 10 Y 0 Z 0 }", "Translation { X 10 Y 0 }"),
             "a Vector3 without its field Z"),
            ("a field given twice", changed("Translation { X 10 Y 0 Z 0 }", "Translation { X 10 Y 0 Y 0 Z 0 }"),
             "the field Y of a Vector3 is given twice"),
        ]
        before = demo_scene()
        for label, damages, why in cases:
            # a row is one damaged document, or several refused alike: (text, the line named)
            for damaged, line in damages if isinstance(damages, list) else [damages]:
                with self.subTest(label, line=line):
                    scene = demo_scene()
                    with self.assertRaises(RuntimeError) as caught:
                        scene.open(io.BytesIO(damaged.encode("utf-8", "surrogateescape")))
                    self.assertEqual(str(caught.exception),
                                     "Proxy error(Zorvik.Orbyte.ImportException): scene document line %d: %s" % (line, why))
                    assert_same_scene(self, before, scene)
                    del scene
        # a list laid over two lines by hand still opens: only a count its items miss is refused
        spread = orbyte.Scene()
        spread.open(io.BytesIO(changed("ChildNodes list 2 ref 2 ref 3", "ChildNodes list 2 ref 2\n  ref 3")[0].encode()))
        assert_same_scene(self, before, spread)
        del before, spread

    def test_a_count_one_off_is_named_at_its_line(self):
        # the count of each member's list or array on a line of a rich scene's document, one
        # more and one less, in a seeded sample: refused at its own line, with its count
        # against the items the line holds, whatever the items are
        text = saved(rich_scene(orbyte), F.detect(io.BytesIO(b"orbyte-standin-scene 3\n"), None)).decode()
        lines = text.splitlines(True)
        counted = re.compile(r"^( +\w+ (?:list|array \S+) )(\d+)")
        cases = [(number, match, change) for number, match in enumerate(counted.match(line) for line in lines)
                 if match for change in (1, -1) if int(match.group(2)) + change >= 0]
        self.assertGreater(len(cases), 300)
        for number, match, change in random.Random(7).sample(cases, 60):
            count = int(match.group(2))
            line = lines[number]
            damaged = "".join(lines[:number]) + match.group(1) + str(count + change) + line[match.end():] + "".join(lines[number + 1:])
            with self.subTest(line=number + 1, change=change):
                with self.assertRaises(RuntimeError) as caught:
                    orbyte.Scene().open(io.BytesIO(damaged.encode()))
                self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): scene document line %d: the %s "
                                 "gives the count %d, and its line holds %d item%s" % (
                                     number + 1, "list" if " list " in match.group(1) else "array", count + change, count,
                                     "" if count == 1 else "s"))

    def test_an_array_one_off_among_others_on_its_line_is_named_at_its_line(self):
        # every array of a line that holds several, one more and one less, the first, those
        # between and the last alike: a mesh's polygons of three to six corners
        scene = orbyte.Scene()
        mesh = orbyte.entities.Mesh("mixed")
        for i in range(8):
            mesh.control_points.append(u.Vector4(float(i), float(i * i % 5), 0.0, 1.0))
        for polygon in ([0, 1, 2], [1, 2, 3, 4], [2, 3, 4, 5, 6], [5, 6, 7], [0, 3, 5, 7], [0, 1, 2, 3, 4, 5]):
            mesh.create_polygon(polygon)
        node = scene.root_node.create_child_node("mixed", mesh)
        text = saved(scene, F.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None)).decode()
        lines = text.splitlines(True)
        counted = re.compile(r"array (\S+) (\d+)")
        cases = []
        for number, line in enumerate(lines):
            found = list(counted.finditer(line))
            if len(found) < 2:
                continue
            for match in found:
                for change in (1, -1):
                    cases.append((number, line, match, change))
        self.assertEqual(len(cases), 2 * 6)
        for number, line, match, change in cases:
            count = int(match.group(2))
            damaged = line[:match.start(2)] + str(count + change) + line[match.end(2):]
            with self.subTest(line=number + 1, at=match.start(), change=change):
                with self.assertRaises(RuntimeError) as caught:
                    orbyte.Scene().open(io.BytesIO("".join(lines[:number] + [damaged] + lines[number + 1:]).encode()))
                self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): scene document line %d: the array "
                                 "gives the count %d, and its line holds %d item%s" % (number + 1, count + change, count,
                                                                                       "" if count == 1 else "s"))
        del scene, mesh, node

    def test_what_the_document_cannot_carry_is_refused(self):
        # a custom property holding an object outside the scene model
        optioned = demo_scene()
        options = orbyte.formats.PdfSaveOptions()
        optioned.root_node.create_child_node("optioned").set_property("p", options)
        # lists nested deeper than the document nests values, met at the end of the scene,
        # after every object before it was written (or would have been)
        nested = demo_scene()
        deep = []
        for _ in range(70):
            deep = [deep]
        nested.root_node.get_child("box").get_child("tri").set_property("deep", deep)
        cases = [
            ("an object outside the model", optioned, "cannot carry a PdfSaveOptions (Value of Property 'p')"),
            ("values nested too deep", nested, "cannot carry the Value of Property 'deep': its values nest too deep"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for row, (label, scene, why) in enumerate(cases):
                for name, how in [("refused.scene", None), ("refused.pdf", F.PDF)]:
                    # a refused save writes nothing, to a file or to a stream
                    path = os.path.join(folder, "%d-%s" % (row, name))
                    stream = io.BytesIO()
                    for target, written in [(path, lambda: os.path.exists(path)), (stream, stream.getvalue)]:
                        with self.subTest(label, file=name, to=type(target).__name__):
                            with self.assertRaises(RuntimeError) as caught:
                                scene.save(target, how or F.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None))
                            self.assertEqual(str(caught.exception),
                                             "Proxy error(Zorvik.Orbyte.ExportException): the scene document " + why)
                            self.assertFalse(written())
        del optioned, options, nested, scene

if __name__ == "__main__":
    unittest.main()
