"""Functions run by the worker processes of the multiprocessing tests (importable by 'spawn' workers)."""


def describe_object(name):
    """Uses the module in the worker: a fresh process that starts its own runtime."""
    import zorvik.orbyte as orbyte

    obj = orbyte.Z3DObject(name)
    obj.set_property("length", len(name))
    other = orbyte.CustomObject(name.upper())
    obj.set_property("other", other)
    return [obj.name, obj.get_property("length"), str(obj), obj.properties.count,
            orbyte.Z3DObject._reinterpret_obj(obj.get_property("other")) == other]
