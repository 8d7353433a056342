"""Imports the module, which starts the .NET runtime inside this interpreter, then
uses the object and property model of the managed scene library."""
import zorvik.orbyte as orbyte

print("imported %s %s" % (orbyte.__name__, orbyte.VERSION))

obj = orbyte.CustomObject("lamp")
obj.set_property("wattage", 60)
obj.set_property("colour", "warm white")
obj.set_property("dimmable", True)
print("%s has %d properties:" % (obj.name, obj.properties.count))
for index in range(obj.properties.count):
    prop = obj.properties[index]
    print("  %s = %r" % (prop.name, prop.value))

print("removed 'dimmable':", obj.remove_property("dimmable"))
print("flags:", repr(orbyte.PropertyFlags.ANIMATABLE | orbyte.PropertyFlags.HIDDEN))
print("as a Z3DObject:", orbyte.Z3DObject._cast_to(obj))
