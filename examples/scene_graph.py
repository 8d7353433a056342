"""Builds a small scene through the Python API: a hierarchy of nodes with transforms,
an animation clip whose animation node keys a property of one node, then prints the
tree with each node's global translation and walks the keyframe sequence. Angles are
in radians."""
import math

import zorvik.orbyte as orbyte

animation = orbyte.animation

scene = orbyte.Scene()
root = scene.root_node
body = root.create_child_node("body")
body.transform.set_translation(0.0, 1.0, 0.0)
arm = body.create_child_node("arm")
arm.transform.set_translation(0.5, 0.0, 0.0).set_euler_angles(0.0, 0.0, math.pi / 2)
hand = arm.create_child_node("hand")
hand.transform.set_translation(0.0, 0.4, 0.0).set_scale(0.5, 0.5, 0.5)
root.create_child_node("camera").transform.set_translation(0.0, 2.0, 10.0)


def show(node, depth=0):
    t = node.global_transform.translation
    print("%-12s global translation (%.3f, %.3f, %.3f)" % ("  " * depth + node.name, t.x, t.y, t.z))
    for child in node.child_nodes:
        show(child, depth + 1)


print("scene tree:")
show(root)
print("the hand by path:", orbyte.Node._reinterpret_obj(root.select_single_object("body/arm/hand")))

clip = scene.create_animation_clip("wave")
clip.start, clip.stop = 0.0, 2.0
wave = clip.create_animation_node("wave arm")
sequence = wave.get_keyframe_sequence(arm, "EulerAngles", "Z", True)
sequence.add(0.0, math.pi / 2)
sequence.add(1.0, math.pi / 4, animation.Interpolation.BEZIER)
sequence.add(2.0, math.pi / 2, animation.Interpolation.LINEAR)
sequence.post_behavior.type = animation.ExtrapolationType.CYCLE

print("clip %r from %.1f to %.1f, %s keys:" % (clip.name, clip.start, clip.stop, sequence.bind_point.name))
for frame in sequence:
    print("  t=%.2f value=%.4f %s" % (frame.time, frame.value, frame.interpolation.name))
print("after the last key:", sequence.post_behavior.type.name)
