"""The scene graph through the generated wrappers and the stand-in scene model: scenes,
node trees, entities, asset information, axis systems, transforms, poses, animation,
key frames, deformers and bones."""
import ctypes
import gc
import io
import math
import os
import random
import struct
import tempfile
import unittest

import support



def setUpModule():
    global orbyte, animation, deformers, vestrel, hooks, probe, attach_entity
    global key_value, type_test_refused, silent_indexer
    import zorvik.orbyte as orbyte
    animation = orbyte.animation
    deformers = orbyte.deformers
    import zorvik.vestrel as vestrel
    import _orbyte_testing as hooks
    hooks.join_runtime()
    probe = support.Probe()
    attach_entity = probe.function("AttachProbeEntity", None, ctypes.c_void_p)
    key_value = probe.function("ProbeKeyValue", ctypes.c_double, ctypes.c_void_p)
    type_test_refused = probe.function("SetTypeTestRefused", None, ctypes.c_int)
    silent_indexer = probe.function("SetSilentIndexerFailure", None, ctypes.c_int)


def new_entity(name):
    """A probe entity, reached through a node's entity property (entities have no constructor)."""
    holder = orbyte.Node()
    attach_entity(handle_of(holder))
    entity = holder.entity
    entity.name = name
    holder.entity = None
    return entity


def handle_of(wrapper):
    """The managed handle of a sealed wrapper record: it follows the object header."""
    return ctypes.c_void_p.from_address(id(wrapper) + object.__basicsize__).value


def single(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


class OverloadResolution(support.ShimTrace):
    """Overloads are tried in declaration order; the first that parses runs."""

    def check(self, cases):
        for label, call, expected in cases:
            with self.subTest(label):
                members, _ = self.ran(call)
                self.assertEqual(members[:1], [expected])

    def test_scene(self):
        entity = new_entity("e")
        parent = orbyte.Scene()
        self.check([
            ("no argument", lambda: orbyte.Scene(), "Scene.ctor_000_Scene"),
            ("an entity", lambda: orbyte.Scene(entity), "Scene.ctor_001_Scene"),
            ("None", lambda: orbyte.Scene(None), "Scene.ctor_001_Scene"),
            ("a scene and a name", lambda: orbyte.Scene(parent, "sub"), "Scene.ctor_002_Scene"),
            ("keywords", lambda: orbyte.Scene(parent_scene=parent, name="k"), "Scene.ctor_002_Scene"),
            ("open by name", lambda: self.assertRaises(RuntimeError, parent.open, "/nonexistent/x"),
             "Scene.call_002_Open"),
            ("from_file with None", lambda: self.assertRaises(RuntimeError, orbyte.Scene.from_file, None),
             "Scene.call_000_FromFile"),
        ])
        with self.assertRaises(TypeError) as caught:
            orbyte.Scene(1)
        self.assertIsInstance(caught.exception.args[0], list)
        self.assertEqual(len(caught.exception.args[0]), 3)
        self.assertEqual(orbyte.Scene(entity).root_node.entity.name, "e")
        self.assertEqual(orbyte.Scene(parent, "sub").name, "sub")

    def test_node(self):
        entity = new_entity("e")
        node = orbyte.Node("n")
        node.create_child_node("x")
        self.check([
            ("no argument", lambda: orbyte.Node(), "Node.ctor_000_Node"),
            ("a name and an entity", lambda: orbyte.Node("a", entity), "Node.ctor_001_Node"),
            ("a name", lambda: orbyte.Node("a"), "Node.ctor_002_Node"),
            ("None", lambda: orbyte.Node(None), "Node.ctor_002_Node"),
            ("child: no argument", lambda: node.create_child_node(), "Node.call_000_CreateChildNode"),
            ("child: a name", lambda: node.create_child_node("c"), "Node.call_001_CreateChildNode"),
            ("child: None", lambda: node.create_child_node(None), "Node.call_001_CreateChildNode"),
            ("child: only the entity keyword", lambda: node.create_child_node(entity=entity),
             "Node.call_002_CreateChildNode"),
            ("child: a name and an entity", lambda: node.create_child_node("d", entity),
             "Node.call_003_CreateChildNode"),
            ("child: a name, an entity and no material", lambda: node.create_child_node("e", entity, None),
             "Node.call_004_CreateChildNode"),
            ("get_child: an index", lambda: node.get_child(0), "Node.call_000_GetChild"),
            ("get_child: a name", lambda: node.get_child("x"), "Node.call_001_GetChild"),
        ])
        with self.assertRaises(TypeError) as caught:
            node.get_child(2147483648)
        errors = caught.exception.args[0]
        self.assertEqual(len(errors), 2)
        self.assertIn("INT32", errors[0])        # the range error of overload 000 comes first
        self.assertIn("String", errors[1])
        with self.assertRaises(TypeError) as caught:
            node.create_child_node(1)
        # every overload reports, the one with a material included
        self.assertEqual(len(caught.exception.args[0]), 5)
        with self.assertRaises(TypeError) as caught:
            orbyte.Node(1)
        self.assertEqual(len(caught.exception.args[0]), 3)

    def test_axis_system(self):
        cs, axis = orbyte.CoordinateSystem, orbyte.Axis
        self.check([
            ("three members", lambda: orbyte.AxisSystem(cs.LEFT_HANDED, axis.Z_AXIS, axis.X_AXIS),
             "AxisSystem.ctor_000_AxisSystem"),
            ("system and up", lambda: orbyte.AxisSystem(cs.RIGHT_HANDED, axis.Y_AXIS), "AxisSystem.ctor_001_AxisSystem"),
            ("two axes", lambda: orbyte.AxisSystem(axis.Y_AXIS, axis.Z_AXIS), "AxisSystem.ctor_002_AxisSystem"),
            ("an axis and None", lambda: orbyte.AxisSystem(axis.Z_AXIS, None), "AxisSystem.ctor_002_AxisSystem"),
            ("three Nones", lambda: orbyte.AxisSystem(None, None, None), "AxisSystem.ctor_003_AxisSystem"),
            ("system and Nones", lambda: orbyte.AxisSystem(cs.LEFT_HANDED, None, None), "AxisSystem.ctor_003_AxisSystem"),
        ])
        made = orbyte.AxisSystem(cs.LEFT_HANDED, axis.Z_AXIS, axis.X_AXIS)
        self.assertEqual((made.coordinate_system, made.up, made.front), (cs.LEFT_HANDED, axis.Z_AXIS, axis.X_AXIS))
        self.assertIs(type(made.up), orbyte.Axis)
        defaulted = orbyte.AxisSystem(axis.Z_AXIS, None)
        self.assertEqual((defaulted.coordinate_system, defaulted.front), (cs.RIGHT_HANDED, axis.NEGATIVE_Y_AXIS))
        with self.assertRaises(TypeError) as caught:
            orbyte.AxisSystem()
        self.assertEqual(len(caught.exception.args[0]), 4)
        with self.assertRaises(TypeError):
            orbyte.AxisSystem(cs.RIGHT_HANDED, 1)           # plain integers are no members
        with self.assertRaises(RuntimeError):               # up and front on one axis describe no system
            orbyte.AxisSystem(axis.Y_AXIS, axis.NEGATIVE_Y_AXIS)

    def test_pose(self):
        self.check([
            ("a name", lambda: orbyte.Pose("p"), "Pose.ctor_000_Pose"),
            ("no argument", lambda: orbyte.Pose(), "Pose.ctor_001_Pose"),
            ("name None", lambda: orbyte.Pose(name=None), "Pose.ctor_000_Pose"),
        ])
        with self.assertRaises(TypeError) as caught:
            orbyte.Pose(1)
        self.assertEqual(len(caught.exception.args[0]), 2)

    def test_bind_point(self):
        scene = orbyte.Scene()
        target = orbyte.Z3DObject("t")
        target.set_property("x", 1.5)
        point = animation.BindPoint(scene, target.find_property("x"))
        float_type = orbyte.Node._type_of()
        self.check([
            ("name and value", lambda: point.add_channel("a", 1.0), "BindPoint.call_000_AddChannel"),
            ("name, type, value", lambda: point.add_channel("b", float_type, 2.0), "BindPoint.call_001_AddChannel"),
            ("all by keyword", lambda: point.add_channel(name="c", type=float_type, value=3.0),
             "BindPoint.call_001_AddChannel"),
        ])
        self.assertEqual(point.channels_count, 3)
        self.assertIs(point.add_channel("a", 5.0), False)      # the name is taken
        self.assertEqual(point.property.name, "x")
        channel = point.get_channel("a")
        self.assertIs(type(channel), animation.AnimationChannel)
        self.assertEqual(channel.default_value, 1.0)
        self.assertIs(type(point.get_channel("b").component_type), vestrel.Type)
        self.assertIsNone(point.get_channel("missing"))
        with self.assertRaises(TypeError) as caught:
            point.add_channel(1)
        self.assertEqual(len(caught.exception.args[0]), 2)
        point.reset_channels()
        self.assertEqual(point.channels_count, 0)

    def test_keyframe_sequence_and_animation_node(self):
        seq = animation.KeyframeSequence()
        target = orbyte.Z3DObject("t")
        anim = animation.AnimationNode()
        self.check([
            ("sequence: no argument", lambda: animation.KeyframeSequence(), "KeyframeSequence.ctor_001_KeyframeSequence"),
            ("sequence: a name", lambda: animation.KeyframeSequence("s"), "KeyframeSequence.ctor_000_KeyframeSequence"),
            ("add: two floats", lambda: seq.add(1.0, 2.0), "KeyframeSequence.call_000_Add"),
            ("add: and an interpolation", lambda: seq.add(2.0, 2.0, animation.Interpolation.BEZIER),
             "KeyframeSequence.call_001_Add"),
            ("anim node: no argument", lambda: animation.AnimationNode(), "AnimationNode.ctor_001_AnimationNode"),
            ("get_keyframe_sequence: four", lambda: anim.get_keyframe_sequence(target, "p", "X", True),
             "AnimationNode.call_000_GetKeyframeSequence"),
            ("get_keyframe_sequence: three", lambda: anim.get_keyframe_sequence(target, "q", True),
             "AnimationNode.call_001_GetKeyframeSequence"),
        ])
        with self.assertRaises(TypeError) as caught:
            seq.add(1, 2.0)                 # an integer time fails both overloads
        self.assertEqual(len(caught.exception.args[0]), 2)
        with self.assertRaises(TypeError):
            seq.add(1.0, 2.0, 1)            # a plain integer is no interpolation


class SceneTree(support.ShimTrace):
    def build(self):
        scene = orbyte.Scene()
        root = scene.root_node
        a = root.create_child_node("a")
        b = a.create_child_node("b")
        c = a.create_child_node("c")
        d = root.create_child_node("d")
        return scene, root, a, b, c, d

    def names(self, node):
        out, i = [], 0
        while True:
            child = node.get_child(i)
            if child is None:
                return out
            out.append(child.name)
            i += 1

    def test_tree_building_and_walking(self):
        scene, root, a, b, c, d = self.build()
        self.assertEqual(self.names(root), ["a", "d"])
        self.assertEqual(self.names(a), ["b", "c"])
        self.assertEqual(b.parent_node.name, "a")
        self.assertIsNone(root.parent_node)
        self.assertEqual(root.get_child("d").name, "d")
        self.assertIsNone(root.get_child("zz"))
        self.assertIsNone(root.get_child(5))
        self.assertIsNone(root.get_child(-1))
        self.assertEqual(b.scene.root_node.name, root.name)
        # the wrappers are new each time, the managed node the same
        self.assertIsNot(a.get_child(0), b)
        self.assertEqual(a.get_child(0), b)

    def test_moving_nodes(self):
        scene, root, a, b, c, d = self.build()
        d.add_child_node(b)                       # moves b from a to d
        self.assertEqual(self.names(a), ["c"])
        self.assertEqual(self.names(d), ["b"])
        c.parent_node = root
        self.assertEqual(self.names(root), ["a", "d", "c"])
        c.parent_node = None
        self.assertEqual(self.names(root), ["a", "d"])
        self.assertIsNone(c.scene)
        with self.assertRaises(RuntimeError):
            b.add_child_node(d)                   # d is b's ancestor: no cycles
        with self.assertRaises(RuntimeError):
            a.add_child_node(a)
        with self.assertRaises(RuntimeError):
            a.add_child_node(None)
        root.merge(d)                             # d's children come over to root
        self.assertEqual(self.names(root), ["a", "d", "b"])
        self.assertEqual(self.names(d), [])

    def test_a_scenes_root_node_becomes_no_child(self):
        # another scene's root (a sub-scene's among them) or the scene's own, by every way a
        # node is made a child: refused, and both trees stay as they were, each save sound
        refused = "Proxy error(System.ArgumentException): the root node of a scene cannot become a child of another node"
        document = orbyte.FileFormat.get_format_by_extension(".oscene")

        def append(node, root):
            node.child_nodes.append(root)

        def insert(node, root):
            node.child_nodes.insert(0, root)

        def store(node, root):
            node.child_nodes[0] = root

        def add(node, root):
            node.add_child_node(root)

        def parent(node, root):
            root.parent_node = node

        for how in (append, insert, store, add, parent):
            for whose in ("another scene's", "a sub-scene's", "its own scene's"):
                with self.subTest(how.__name__, root=whose):
                    scene, root, a, b, c, d = self.build()
                    other = orbyte.Scene(scene, "sub") if whose == "a sub-scene's" else orbyte.Scene()
                    other.root_node.create_child_node("inside")
                    adopted = root if whose == "its own scene's" else other.root_node
                    with self.assertRaises(RuntimeError) as caught:
                        how(a, adopted)
                    self.assertEqual(str(caught.exception), refused)
                    self.assertIsNone(adopted.parent_node)
                    self.assertEqual(adopted.scene.root_node, adopted)
                    self.assertEqual((self.names(root), self.names(a), self.names(other.root_node)),
                                     (["a", "d"], ["b", "c"], ["inside"]))
                    for saved in (scene, other):
                        for fmt in (document, orbyte.FileFormat.PDF):
                            saved.save(io.BytesIO(), fmt)
                    del scene, root, a, b, c, d, other, adopted
        # a root no longer its scene's (the scene was cleared) is a node like any other
        scene, root, a, b, c, d = self.build()
        scene.clear()
        holder = orbyte.Node("holder")
        holder.add_child_node(root)
        self.assertEqual((self.names(holder), self.names(root)), (["RootNode"], ["a", "d"]))
        del scene, root, a, b, c, d, holder

    def test_entities(self):
        e1, e2 = new_entity("e1"), new_entity("e2")
        node = orbyte.Node("n", e1)
        self.assertEqual(node.entity.name, "e1")
        self.assertIs(type(node.entity), orbyte.Entity)
        node.add_entity(e2)
        other = orbyte.Node("o")
        other.add_entity(e1)                      # one entity under two nodes
        self.assertEqual(e1.parent_node.name, "n")
        node.entity = e2                          # replaces every entity of the node
        self.assertEqual(e1.parent_node.name, "o")
        e2.parent_node = None
        self.assertIsNone(node.entity)
        e1.excluded = True
        self.assertIs(e1.excluded, True)
        with self.assertRaises(TypeError) as caught:
            orbyte.Entity()
        self.assertEqual(str(caught.exception), "type has no available constructor")

    def test_selection_paths(self):
        scene, root, a, b, c, d = self.build()
        b.create_child_node("c")
        cases = [
            ("a/b", root, "Node(b)"),
            ("/a/c", b, "Node(c)"),
            ("*/c", root, "Node(c)"),
            ("..", b, "Node(a)"),
            (".", d, "Node(d)"),
            ("//c", root, "Node(c)"),       # the first in tree order: a/b/c
            ("a/zz", root, None),
        ]
        for path, start, expected in cases:
            with self.subTest(path):
                found = start.select_single_object(path)
                if found is not None:
                    found = repr(orbyte.Node._reinterpret_obj(found))
                self.assertEqual(found, expected)
        self.assertIsNone(root.select_single_object("a/b/c/d"))
        with self.assertRaises(RuntimeError):
            root.select_single_object(None)

    def test_node_flags_and_deletion(self):
        node = orbyte.Node("n")
        self.assertIs(node.visible, True)
        node.visible = False
        self.assertIs(node.visible, False)
        with self.assertRaises(TypeError):
            node.visible = 1
        with self.assertRaises(AttributeError) as caught:
            del node.visible
        self.assertEqual(str(caught.exception),
                         "'zorvik.orbyte.Node' object does not support deletion of 'visible' property")
        self.assertIs(type(node.transform), orbyte.Transform)
        self.assertIs(type(node.global_transform), orbyte.GlobalTransform)

    def test_scene_members(self):
        scene = orbyte.Scene()
        clip = scene.create_animation_clip("walk")
        self.assertEqual(scene.get_animation_clip("walk"), clip)
        self.assertIsNone(scene.get_animation_clip("run"))
        self.assertIsNone(scene.current_animation_clip)
        scene.current_animation_clip = clip
        self.assertEqual(scene.current_animation_clip.name, "walk")
        info = orbyte.AssetInfo("info")
        scene.asset_info = info
        self.assertEqual(scene.asset_info.name, "info")
        scene.clear()
        self.assertIsNone(scene.get_animation_clip("walk"))
        self.assertIsNone(scene.asset_info)
        self.assertEqual(orbyte.Scene.VERSION, scene.VERSION)
        members, _ = self.ran(lambda: (orbyte.Scene.VERSION, scene.VERSION))
        self.assertEqual(members, ["Scene.getsa_Version", "Scene.getsa_Version"])

    def test_save_and_open(self):
        scene, root, a, b, c, d = self.build()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "tree.txt")
            scene.save(path)
            again = orbyte.Scene.from_file(path)
            self.assertEqual(self.names(again.root_node), ["a", "d"])
            self.assertEqual(self.names(again.root_node.get_child("a")), ["b", "c"])
            with open(path, "rb") as stream:
                third = orbyte.Scene()
                third.open(stream)
            self.assertEqual(self.names(third.root_node.get_child(0)), ["b", "c"])
            bad = os.path.join(folder, "bad.txt")
            with open(bad, "w") as f:
                f.write("something else\n")
            with self.assertRaises(RuntimeError) as caught:
                orbyte.Scene.from_file(bad)
            self.assertIn("cannot be opened: OBJ: no line is an OBJ statement", str(caught.exception))

    def test_deep_chains(self):
        """A chain of 100,000 nodes is built downwards and upwards, saved, opened, walked and
        taken apart without running out of stack, and its document grows by the node, not by
        its depth."""
        import io
        depth = 100000
        scene = orbyte.Scene()
        leaf = scene.root_node
        for _ in range(depth):
            leaf = leaf.create_child_node("n")
        top = orbyte.Node("up")
        for _ in range(depth - 1):
            parent = orbyte.Node("up")
            parent.add_child_node(top)
            top = parent
        scene.root_node.add_child_node(top)
        self.assertEqual(top.scene, scene)
        with self.assertRaises(RuntimeError):
            leaf.add_child_node(scene.root_node.get_child(0))   # an ancestor, 100,000 levels up
        with self.assertRaises(RuntimeError):
            leaf.add_child_node(leaf)
        stream = io.BytesIO()
        scene.save(stream, orbyte.FileFormat.detect(io.BytesIO(b"orbyte-standin-scene 2\n"), None))
        # a plain node is its number, type, parent's list of children and name: under 80 bytes
        self.assertLess(len(stream.getvalue()), 2 * depth * 80)
        stream.seek(0)
        again = orbyte.Scene()
        again.open(stream)
        self.assertEqual(len(again.root_node.select_objects("//")), 2 * depth + 1)
        self.assertEqual(len(again.root_node.select_objects("/n//up")), 0)
        self.assertEqual(len(again.root_node.select_objects("//up")), depth)
        top.parent_node = None
        self.assertIsNone(top.scene)
        self.assertEqual(len(scene.root_node.select_objects("//")), depth + 1)

    def test_groups_and_errors(self):
        self.assertEqual(orbyte.Group("g").name, "g")
        self.assertIsNone(orbyte.Group("g").parent)
        with self.assertRaises(TypeError) as caught:
            orbyte.Group()
        self.assertNotIsInstance(caught.exception.args[0], list)   # a single overload raises its own error
        for cls in (orbyte.ImportException, orbyte.ExportException):
            made = cls("broken")
            self.assertEqual(cls.__mro__, (cls, object))
            self.assertNotIsInstance(made, BaseException)


class OptionalValues(support.ShimTrace):
    def test_optional_properties_set_read_and_cleared(self):
        info = orbyte.AssetInfo()
        cases = [("coordinate_system", orbyte.CoordinateSystem.LEFT_HANDED),
                 ("up_vector", orbyte.Axis.Z_AXIS),
                 ("front_vector", orbyte.Axis.NEGATIVE_X_AXIS)]
        for name, value in cases:
            with self.subTest(name):
                self.assertIsNone(getattr(info, name))
                setattr(info, name, value)
                self.assertIs(getattr(info, name), value)
                setattr(info, name, None)
                self.assertIsNone(getattr(info, name))
                with self.assertRaises(TypeError):
                    setattr(info, name, 1)            # plain integers are no members
        info.up_vector = orbyte.Axis.Z_AXIS
        derived = orbyte.AxisSystem.from_asset_info(info)
        self.assertEqual((derived.up, derived.front), (orbyte.Axis.Z_AXIS, orbyte.Axis.NEGATIVE_Y_AXIS))

    def test_asset_info_strings_and_numbers(self):
        info = orbyte.AssetInfo()
        info.author = "me"
        self.assertEqual(info.author, "me")
        info.author = None
        self.assertIsNone(info.author)
        info.unit_scale_factor = 2.5
        self.assertEqual(info.unit_scale_factor, 2.5)
        with self.assertRaises(TypeError):
            info.unit_scale_factor = 2
        with self.assertRaises(AttributeError):
            del info.axis_system
        system = orbyte.AxisSystem(orbyte.Axis.Y_AXIS, orbyte.Axis.Z_AXIS)
        info.axis_system = system
        self.assertEqual(orbyte.AxisSystem.from_asset_info(info), system)
        with self.assertRaises(RuntimeError):
            orbyte.AxisSystem.from_asset_info(None)


class Animation(support.ShimTrace):
    def test_key_frames_keep_time_value_and_interpolation(self):
        seq = animation.KeyframeSequence("x")
        seq.add(2.0, 20.0)
        seq.add(0.0, 0.1, animation.Interpolation.CONSTANT)
        seq.add(1.0, 10.0, animation.Interpolation.BEZIER)
        seq.add(1.0, 11.0, animation.Interpolation.BEZIER)    # the same time replaces the value
        frames = list(seq)
        self.assertTrue(all(type(f) is animation.KeyFrame for f in frames))
        self.assertEqual([(f.time, f.value, f.interpolation) for f in frames],
                         [(0.0, single(0.1), animation.Interpolation.CONSTANT),
                          (1.0, 11.0, animation.Interpolation.BEZIER),
                          (2.0, 20.0, animation.Interpolation.LINEAR)])
        frames[2].time = 0.5                                   # moving a key keeps the order
        self.assertEqual([f.time for f in seq], [0.0, 0.5, 1.0])
        loose = animation.KeyFrame(seq, 3.0)                   # a key made on a sequence joins it
        self.assertEqual([f.time for f in seq], [0.0, 0.5, 1.0, 3.0])
        self.assertEqual(animation.KeyFrame(None, 4.0).time, 4.0)
        del loose
        seq.reset()
        self.assertEqual(list(seq), [])
        with self.assertRaises(TypeError):
            len(seq)

    def test_keys_in_any_order_find_their_place(self):
        # times from a small set, so that many keys land on a time already held, in random
        # order, with the ends of the line and both zeros among them; a key made on the
        # sequence replaces the frame at its time; checked against a dict kept in order by Python
        rng = random.Random(7)
        times = [k * 0.5 for k in range(-40, 40)] + [float("inf"), float("-inf"), -0.0]
        seq = animation.KeyframeSequence("k")
        model = {}
        for step in range(600):
            time = rng.choice(times)
            if step % 10 == 9 and time != 0.0:
                animation.KeyFrame(seq, time)
                model.pop(time, None)
                model[time] = 0.0
            else:
                seq.add(time, float(step))
                model[time] = float(step)
        want = sorted(model.items())
        self.assertEqual([(f.time, f.value) for f in seq], want)
        self.assertEqual([math.copysign(1.0, f.time) for f in seq], [math.copysign(1.0, t) for t, _ in want])
        del seq

    def test_single_precision_rounding_on_write(self):
        frame = animation.KeyFrame(None, 0.0)
        for name in ("value", "out_weight", "next_in_weight", "tension", "continuity", "bias"):
            with self.subTest(name):
                setattr(frame, name, 0.1)
                self.assertEqual(getattr(frame, name), single(0.1))
                self.assertNotEqual(getattr(frame, name), 0.1)
        self.assertEqual(key_value(handle_of(frame)), single(0.1))
        frame.value = 1e300                                    # beyond single precision: infinity
        self.assertEqual(frame.value, float("inf"))

    def test_key_frame_enumerations_and_flags(self):
        frame = animation.KeyFrame(None, 0.0)
        mode = animation.WeightedMode
        frame.tangent_weight_mode = mode.OUT_WEIGHT | mode.NEXT_IN_WEIGHT
        self.assertIs(frame.tangent_weight_mode, mode.BOTH)
        frame.step_mode = animation.StepMode.NEXT_VALUE
        self.assertIs(frame.step_mode, animation.StepMode.NEXT_VALUE)
        with self.assertRaises(TypeError) as caught:
            frame.interpolation = 2
        self.assertEqual(str(caught.exception), "can't build Interpolation value from 'int'")
        frame.flat = True
        self.assertIs(frame.flat, True)
        with self.assertRaises(AttributeError) as caught:
            del frame.time
        self.assertIn("'time' property", str(caught.exception))

    def test_extrapolation(self):
        seq = animation.KeyframeSequence()
        pre = seq.pre_behavior
        pre.type = animation.ExtrapolationType.CYCLE
        pre.repeat_count = 3
        self.assertEqual((seq.pre_behavior.type, seq.pre_behavior.repeat_count),
                         (animation.ExtrapolationType.CYCLE, 3))
        self.assertEqual(seq.post_behavior.type, animation.ExtrapolationType.CONSTANT)
        with self.assertRaises(OverflowError):
            pre.repeat_count = 2147483648
        self.assertEqual(pre.repeat_count, 3)
        with self.assertRaises(TypeError) as caught:
            animation.Extrapolation()
        self.assertEqual(str(caught.exception), "type has no available constructor")

    def test_clip_nodes_bind_points_and_channels(self):
        scene = orbyte.Scene()
        clip = scene.create_animation_clip("walk")
        clip.start, clip.stop = 0.0, 2.0
        clip.description = "a walk"
        self.assertEqual((clip.start, clip.stop, clip.description), (0.0, 2.0, "a walk"))
        with self.assertRaises(TypeError):
            clip.start = 2
        anim = clip.create_animation_node("legs")
        node = scene.root_node.create_child_node("leg")
        self.assertIsNone(anim.find_bind_point(node, "Translation"))
        self.assertIsNone(anim.get_bind_point(node, "Translation", False))
        point = anim.create_bind_point(node, "Translation")
        self.assertEqual(anim.find_bind_point(node, "Translation"), point)
        self.assertEqual(anim.get_bind_point(node, "Translation", True), point)
        seq = anim.get_keyframe_sequence(node, "Translation", "X", True)
        seq.add(0.0, 1.0)
        self.assertEqual(point.get_keyframe_sequence("X"), seq)
        self.assertEqual(seq.bind_point, point)
        self.assertEqual([f.value for f in anim.get_keyframe_sequence(node, "Translation", "X", False)], [1.0])
        channel = point.get_channel("X")
        self.assertIs(type(channel), animation.AnimationChannel)
        self.assertEqual(channel.keyframe_sequence, seq)
        channel.keyframe_sequence = None
        self.assertEqual(point.get_keyframe_sequence("X"), channel)   # the channel's own keys
        channel.add(5.0, 7.0)
        self.assertEqual([f.time for f in channel], [5.0])
        # the property's own view of its animation
        prop = node.find_property("Translation")
        self.assertEqual(prop.get_bind_point(anim, False), point)
        with self.assertRaises(TypeError):
            animation.AnimationChannel()


class DeformersAndBones(support.ShimTrace):
    def test_bone_weights_and_indexer(self):
        bone = deformers.Bone("b")
        bone.set_weight(2, 0.5)                 # grows the weights with zeros
        self.assertEqual(bone.weight_count, 3)
        self.assertEqual([bone.get_weight(i) for i in range(3)], [0.0, 0.0, 0.5])
        self.assertEqual(bone[2], 0.5)
        bone[0] = 0.25
        self.assertEqual(list(bone), [0.25, 0.0, 0.5])          # legacy iteration ends at status 2
        with self.assertRaises(IndexError) as caught:
            bone[3]
        self.assertEqual(str(caught.exception), "list index out of range")
        with self.assertRaises(IndexError):
            bone[-1]                             # passed unchanged: the type has no length
        with self.assertRaises(IndexError):
            bone[3] = 1.0
        with self.assertRaises(RuntimeError):
            bone.get_weight(7)
        with self.assertRaises(OverflowError):
            bone.get_weight(2147483648)
        with self.assertRaises(TypeError):
            bone.get_weight(1.0)

    def test_bone_item_assignment_checks_deletion_range_value_in_that_order(self):
        bone = deformers.Bone()
        bone.set_weight(0, 1.0)
        cases = [
            ("deletion beyond the range", lambda: bone.__delitem__(2147483648), TypeError,
             "'zorvik.orbyte.deformers.Bone' object does not support item deletion"),
            ("deletion", lambda: bone.__delitem__(0), TypeError,
             "'zorvik.orbyte.deformers.Bone' object does not support item deletion"),
            ("range before value", lambda: bone.__setitem__(2147483648, 1), OverflowError,
             "the index (2147483648) is out of the INT32 range"),
            ("value", lambda: bone.__setitem__(0, 1), TypeError, "numeric argument expected, got 'int'"),
            ("read range", lambda: bone[2147483648], OverflowError, "the index (2147483648) is out of the INT32 range"),
        ]
        for label, call, error, text in cases:
            with self.subTest(label):
                with self.assertRaises(error) as caught:
                    call()
                self.assertEqual(str(caught.exception), text)
        self.assertEqual(bone[0], 1.0)

    def test_indexer_failing_without_an_error_raises_a_clear_error(self):
        bone = deformers.Bone()
        bone.set_weight(0, 1.0)
        silent_indexer(1)
        try:
            with self.assertRaises(RuntimeError) as read:
                bone[0]
            with self.assertRaises(RuntimeError) as write:
                bone[0] = 2.0
        finally:
            silent_indexer(0)
        for caught in (read, write):
            self.assertIn("without an error", str(caught.exception))
        self.assertEqual(bone[0], 1.0)

    def test_bone_members(self):
        bone = deformers.Bone()
        bone.link_mode = deformers.BoneLinkMode.TOTAL_ONE
        self.assertIs(bone.link_mode, deformers.BoneLinkMode.TOTAL_ONE)
        with self.assertRaises(TypeError) as caught:
            bone.link_mode = 2
        self.assertEqual(str(caught.exception), "can't build BoneLinkMode value from 'int'")
        node = orbyte.Node("n")
        bone.node = node
        self.assertEqual(bone.node, node)
        bone.node = None
        self.assertIsNone(bone.node)

    def test_deformers_and_channels(self):
        for cls in (deformers.SkinDeformer, deformers.MorphTargetDeformer):
            with self.subTest(cls.__name__):
                self.assertEqual(cls("d").name, "d")
                self.assertIsNone(cls().name)
                self.assertTrue(issubclass(cls, deformers.Deformer))
        with self.assertRaises(TypeError):
            deformers.Deformer()
        channel = deformers.MorphTargetChannel("c")
        self.assertEqual(channel.channel_weight, deformers.MorphTargetChannel.DEFAULT_WEIGHT)
        channel.channel_weight = 50.0
        self.assertEqual(channel.channel_weight, 50.0)
        members, _ = self.ran(lambda: (deformers.MorphTargetChannel.DEFAULT_WEIGHT, channel.DEFAULT_WEIGHT))
        self.assertEqual(members, ["MorphTargetChannel.getsa_DefaultWeight"] * 2)


class MaterialsAndMorphTargets(support.ShimTrace):
    """The members over materials and shapes, whose own types are declared without members
    yet; their objects come from the stand-in."""

    def stand_in(self, path, type_, name):
        return support.new_stand_in(probe, path, type_, name)

    def test_node_materials(self):
        red = self.stand_in("Shading.Material", orbyte.shading.Material, "red")
        blue = self.stand_in("Shading.Material", orbyte.shading.Material, "blue")
        node = orbyte.Node("n")
        self.assertIsNone(node.material)
        self.assertIs(type(node.materials), orbyte._tesmar._generic._IListWrapper_C1EA6C92)
        node.material = red
        node.materials.append(blue)
        self.assertEqual([m.name for m in node.materials], ["red", "blue"])
        self.assertIs(type(node.material), orbyte.shading.Material)
        node.material = None
        self.assertEqual(node.material.name, "blue")
        child = node.create_child_node("c", None, red)
        self.assertEqual((child.name, child.material.name, child.parent_node.name), ("c", "red", "n"))
        for wrong in (orbyte.Node("x"), 5):
            with self.assertRaises(TypeError) as caught:
                node.material = wrong
            self.assertEqual(str(caught.exception), "can't build Material value from '%s'" % type(wrong).__name__
                             .replace("Node", "zorvik.orbyte.Node"))
        with self.assertRaises(AttributeError):
            del node.material

    def test_morph_target_weights(self):
        channel = deformers.MorphTargetChannel("ch")
        first = self.stand_in("Entities.Shape", orbyte.entities.Shape, "first")
        second = self.stand_in("Entities.Shape", orbyte.entities.Shape, "second")
        channel.set_weight(first, 0.25)
        channel.set_weight(second, 0.75)
        channel.set_weight(first, 0.5)
        self.assertEqual((channel.get_weight(first), channel.get_weight(second)), (0.5, 0.75))
        self.assertEqual(list(channel.weights), [0.5, 0.75])
        self.assertEqual([t.name for t in channel.targets], ["first", "second"])
        with self.assertRaises(RuntimeError):  # None reaches the managed side as a null reference
            channel.get_weight(None)
        with self.assertRaises(TypeError) as caught:
            channel.get_weight(orbyte.Node("q"))
        self.assertEqual(str(caught.exception), "can't build Shape value from 'zorvik.orbyte.Node'")
        with self.assertRaises(TypeError):
            channel.set_weight(first, 1)  # an int is no float


class PosesAndTransforms(support.ShimTrace):
    def test_pose_and_bone_pose(self):
        pose = orbyte.Pose("p")
        self.assertIs(pose.pose_type, orbyte.PoseType.BIND_POSE)
        pose.pose_type = orbyte.PoseType.SNAPSHOT
        self.assertIs(pose.pose_type, orbyte.PoseType.SNAPSHOT)
        with self.assertRaises(TypeError) as caught:
            pose.pose_type = 1
        self.assertEqual(str(caught.exception), "can't build PoseType value from 'int'")
        bone_pose = orbyte.BonePose()
        bone_pose.is_local = True
        self.assertIs(bone_pose.is_local, True)
        with self.assertRaises(TypeError):
            bone_pose.is_local = 1
        with self.assertRaises(TypeError):
            orbyte.BonePose(1)

    def test_transform_setters_chain_and_take_floats_only(self):
        node = orbyte.Node("n")
        transform = node.transform
        members, result = self.ran(lambda: transform.set_translation(tx=1.0, ty=2.0, tz=3.0))
        self.assertEqual(members, ["Transform.call_000_SetTranslation"])
        self.assertIs(type(result), orbyte.Transform)
        self.assertEqual(result, transform)
        with self.assertRaises(TypeError) as caught:
            transform.set_translation(1, 2, 3)
        self.assertEqual(str(caught.exception), "numeric argument expected, got 'int'")
        transform.set_geometric_translation(x=1.0, y=0.0, z=0.0).set_rotation(1.0, 0.0, 0.0, 0.0)
        with self.assertRaises(TypeError):
            transform.set_geometric_translation(tx=1.0, ty=0.0, tz=0.0)
        for cls in (orbyte.Transform, orbyte.GlobalTransform):
            with self.assertRaises(TypeError) as caught:
                cls()
            self.assertEqual(str(caught.exception), "type has no available constructor")


class ConverterTypeTest(support.ShimTrace):
    def test_a_failing_type_test_raises_its_own_error(self):
        node = orbyte.Node("n")
        stranger = orbyte.Z3DObject("z")
        with self.assertRaises(TypeError) as caught:
            node.add_child_node(stranger)
        self.assertEqual(str(caught.exception), "can't build Node value from 'zorvik.orbyte.Z3DObject'")
        type_test_refused(1)
        try:
            with self.assertRaises(RuntimeError) as caught:
                node.add_child_node(stranger)
        finally:
            type_test_refused(0)
        self.assertIn("the type test was refused", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
