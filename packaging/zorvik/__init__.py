"""The installed package of zorvik.orbyte.

It carries the .NET runtime (runtime/netcore<M>.<m>/) and the managed assemblies
(assemblies/canvora/) the module loads, and names them to the module's host as a platform
package would, before zorvik.orbyte loads: through NETCORE_WRAPPER_NETCORE_DIR_zorvik and
NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik, each only when it is unset or empty (the host reads an
empty one as unset), so that a folder the user names still wins.
"""
import os as _os


def _name_folders():
    package = _os.path.dirname(_os.path.abspath(__file__))
    for variable, folder in (("NETCORE_WRAPPER_NETCORE_DIR_zorvik", "runtime"),
                             ("NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik", "assemblies")):
        if not _os.environ.get(variable):
            _os.environ[variable] = _os.path.join(package, folder)


_name_folders()
del _name_folders
