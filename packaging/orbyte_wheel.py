"""The wheel of zorvik.orbyte, built for the interpreter that runs this file.

As the build backend of pyproject.toml (pip install / pip wheel), or as a command for a pip
that reads no build backend from the tree (CPython 3.6's):

    python3.6 packaging/orbyte_wheel.py [--from-build BUILD-FOLDER] WHEEL-FOLDER

The module is built by the project's CMake build, restricted to this interpreter, in a folder
of its own under build/wheel/ (one per interpreter build: its version, headers and extension
suffix), which later builds reuse. --from-build (or ORBYTE_WHEEL_FROM_BUILD) packs the stage
of a build folder scripts/build.sh made instead, once it has built this interpreter's targets
again, and only when that folder was configured for a CPython of this one's version and ABI.

The wheel holds the package zorvik (its __init__.py supplies the runtime and assembly folders
to the host), the extension, the companion modules, the .NET runtime the build ran against
with the runtime-wrapper library in the host's netcore<M>.<m> layout, the managed assemblies,
and PyInstaller hooks. Only the Python standard library is used: no package index is needed.
Its source archive (build_sdist) is the files git tracks, or the tree's but what builds leave.
"""
import base64
import contextlib
import gzip
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "zorvik.orbyte"
DIST = "zorvik_orbyte"
WRAPPER_LIBRARY = "libzorvik.embed.coreclrwrap.so"
COMPANIONS = ("vestrel", "tethra")
# the folders get_pyinstaller_hook_dirs() names, relative to the package, and the module whose
# hook each holds
HOOK_FOLDERS = (("__pyinstaller", "zorvik"), ("orbyte/__pyinstaller", "zorvik.orbyte"),
                ("vestrel/__pyinstaller", "zorvik.vestrel"), ("tethra/__pyinstaller", "zorvik.tethra"),
                ("nexbase/__pyinstaller", "zorvik.nexbase"))
# the runtime's licence and notices, from the .NET folder the runtime came from
RUNTIME_LICENCE_FILES = ("LICENSE.txt", "ThirdPartyNotices.txt")
LOG_TAIL_LINES = 40


class BuildError(Exception):
    pass


# ------------------------------------------------------------------ the interpreter
def interpreter():
    """What the built module must match: version, ABI, headers, and the wheel's tag."""
    major, minor = sys.version_info[:2]
    abi_flags = getattr(sys, "abiflags", "")
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return {
        "version": "%d.%d" % (major, minor),
        "tag": "%d%d" % (major, minor),
        "suffix": sysconfig.get_config_var("EXT_SUFFIX"),
        "include": sysconfig.get_paths()["include"],
        "wheel_tag": "cp%d%d-cp%d%d%s-%s" % (major, minor, major, minor, abi_flags, platform),
        "executable": sys.executable,
    }


def module_version(root=ROOT):
    with open(os.path.join(root, "src", "module", "module_init.cpp")) as source:
        found = re.search(r'add_version\(root, "VERSION", \d+, \d+, "([0-9.]+)"', source.read())
    if found is None:
        raise BuildError("the module's VERSION was not found in src/module/module_init.cpp")
    return found.group(1)


# ------------------------------------------------------------------ the build
def say(text):
    print("build: " + text, flush=True)


class Stages(object):
    """One line a stage; the commands' output into the log, whose end a failure shows."""

    def __init__(self, log_path):
        self.log_path = log_path
        with open(log_path, "w"):
            pass

    def run(self, text, command, env=None):
        say(text)
        with open(self.log_path, "a") as log:
            log.write("$ " + " ".join(command) + "\n")
            log.flush()
            try:
                code = subprocess.call(command, stdout=log, stderr=subprocess.STDOUT, env=env)
            except OSError as error:
                raise BuildError("FAILED while building %s: %s cannot be run (%s)" % (text, command[0], error))
        if code != 0:
            with open(self.log_path, errors="replace") as log:
                tail = log.readlines()[-LOG_TAIL_LINES:]
            raise BuildError("FAILED while building %s; the end of %s:\n%s"
                             % (text, self.log_path, "".join(tail)))


@contextlib.contextmanager
def locked(folder):
    """Two builds in one folder at once would write each other's files."""
    import fcntl
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "wheel.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def jobs():
    return os.environ.get("ORBYTE_JOBS") or str(os.cpu_count() or 1)


def own_build_folder(info):
    # a folder per interpreter build, so that a module is never packed for another one
    key = "\0".join((sys.version, info["include"], info["suffix"] or ""))
    digest = hashlib.sha256(key.encode("utf-8", "surrogateescape")).hexdigest()[:12]
    return os.path.join(ROOT, "build", "wheel", "cp%s-%s" % (info["tag"], digest))


def cached_home(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("CMAKE_HOME_DIRECTORY:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return None


def build_own(info, build):
    """Configure (for this interpreter alone) and build what the wheel holds."""
    home = cached_home(build)
    if home is not None and os.path.realpath(home) != os.path.realpath(ROOT):
        # a folder of another checkout (one copied or moved): CMake would refuse it
        shutil.rmtree(build)
    os.makedirs(build, exist_ok=True)
    stages = Stages(os.path.join(build, "build.log"))
    stages.run("configuring (CMake: CPython %s at %s, the .NET SDK, generated sources)"
               % (info["version"], info["executable"]),
               ["cmake", "-S", ROOT, "-B", build,
                "-DORBYTE_PYTHON_EXECUTABLES=" + info["executable"],
                "-DORBYTE_PYTHON_VERSIONS=" + info["version"],
                "-DORBYTE_NATIVE_TESTS=OFF"])
    build_targets(stages, info, build)


def build_targets(stages, info, build):
    def target(*names):
        return ["cmake", "--build", build, "-j", jobs(), "--target"] + list(names)
    stages.run("the wrapper sources generated from api/", target("orbyte_generate"))
    stages.run("the stand-in runtime-wrapper library", target("orbyte_standin_runtime"))
    stages.run("the stand-in managed assembly (dotnet build)", target("orbyte_standin_managed"))
    stages.run("the runtime host", target("orbyte_host"))
    stages.run("CPython %s: companion packages, interop runtime, extension module" % info["version"],
               target("orbyte_py" + info["tag"]))


def staged_interpreter_matches(info, build):
    """True when the build folder staged this CPython version and ABI (another build of it,
    as the system's python3 is of pyenv's 3.11, is the same ABI)."""
    try:
        with open(os.path.join(build, "stage", "py" + info["tag"], "interpreter")) as named:
            staged = named.read().strip()
        answer = subprocess.check_output(
            [staged, "-c", "import sys, sysconfig; print('%d.%d' % sys.version_info[:2]);"
                           "print(sysconfig.get_config_var('EXT_SUFFIX'))"],
            universal_newlines=True, stderr=subprocess.DEVNULL).split()
    except (OSError, subprocess.CalledProcessError):
        return False
    return answer == [info["version"], info["suffix"]]


def build_from(info, build):
    if not staged_interpreter_matches(info, build):
        raise BuildError("%s has no stage of CPython %s with the extension suffix %s "
                         "(scripts/build.sh builds it)" % (build, info["version"], info["suffix"]))
    stages = Stages(os.path.join(build, "wheel-build.log"))
    say("CPython %s from the build folder %s" % (info["version"], build))
    build_targets(stages, info, build)


# ------------------------------------------------------------------ the files of the wheel
def cmake_strip(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("CMAKE_STRIP:"):
                    value = line.split("=", 1)[1].strip()
                    if value:
                        return value
    except OSError:
        pass
    return shutil.which("strip") or "strip"


def netcore_folder(runtime):
    """The runtime folder the host would take: the highest netcore<M>.<m> holding the wrapper."""
    best = None
    for name in os.listdir(runtime):
        found = re.match(r"netcore(\d+)\.(\d+)$", name)
        if found and os.path.isfile(os.path.join(runtime, name, WRAPPER_LIBRARY)):
            version = (int(found.group(1)), int(found.group(2)))
            if best is None or version > best[0]:
                best = (version, name)
    if best is None:
        raise BuildError("no netcore<M>.<m> folder holding %s in %s" % (WRAPPER_LIBRARY, runtime))
    return best[1]


def regular_files(folder):
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        for name in sorted(filenames):
            yield os.path.join(dirpath, name)


def hook_text(module, depth):
    return '''\
# PyInstaller hook of %(module)s: the .NET runtime and the managed assemblies the module loads,
# kept in the package's own folders, where its __init__ finds them in a frozen application too.
import os

_package = os.path.abspath(__file__)
for _ in range(%(depth)d):
    _package = os.path.dirname(_package)

datas = []
binaries = []
for _folder in ("runtime", "assemblies"):
    for _dirpath, _dirnames, _filenames in os.walk(os.path.join(_package, _folder)):
        _target = os.path.join("zorvik", os.path.relpath(_dirpath, _package))
        for _name in sorted(_filenames):
            _entry = (os.path.join(_dirpath, _name), _target)
            (binaries if _name.endswith(".so") else datas).append(_entry)
%(hidden)s''' % {"module": module, "depth": depth,
                 "hidden": 'hiddenimports = ["zorvik.vestrel", "zorvik.tethra", "zorvik.nexbase"]\n'
                           if module == "zorvik.orbyte" else ""}


def wheel_files(info, build, scratch):
    """(name in the wheel, bytes or a file's path, made here) of every file, debug sections
    stripped off the native libraries built here, links into the machine's .NET folder copied
    whole; the .NET folder is returned too."""
    stage = os.path.join(build, "stage")
    strip = cmake_strip(build)
    stripped = []

    def stripped_copy(path):
        target = os.path.join(scratch, "%d-%s" % (len(stripped), os.path.basename(path)))
        try:
            code = subprocess.call([strip, "--strip-debug", "-o", target, path])
        except OSError as error:
            raise BuildError("%s cannot be run (%s)" % (strip, error))
        if code != 0:
            raise BuildError("%s --strip-debug failed on %s" % (strip, path))
        stripped.append(target)
        return target

    files = []
    with open(os.path.join(HERE, "zorvik", "__init__.py"), "rb") as init:
        files.append(("zorvik/__init__.py", init.read(), True))
    package = os.path.join(stage, "py" + info["tag"], "zorvik")
    for module in ("orbyte",) + COMPANIONS:
        path = os.path.join(package, module + info["suffix"])
        if not os.path.isfile(path):
            raise BuildError("%s was not built" % path)
        files.append(("zorvik/" + module + info["suffix"], stripped_copy(path), True))
    files.append(("zorvik/nexbase.py", os.path.join(package, "nexbase.py"), True))

    runtime = os.path.join(stage, "runtime")
    netcore = netcore_folder(runtime)
    framework = None
    for path in regular_files(os.path.join(runtime, netcore)):
        name = "zorvik/runtime/%s/%s" % (netcore, os.path.relpath(path, os.path.join(runtime, netcore)))
        if os.path.basename(path) == WRAPPER_LIBRARY:
            files.append((name, stripped_copy(path), True))
            continue
        real = os.path.realpath(path)
        if real != path:
            # a stage left by a build against another runtime would mix two
            if not os.path.isfile(real) or framework not in (None, os.path.dirname(real)):
                raise BuildError("%s links to %s, not a file of the runtime the other links name (%s): the "
                                 "stage was made against another .NET runtime; remove %s and build again"
                                 % (path, real, framework, build))
            framework = os.path.dirname(real)
        files.append((name, real, False))
    if framework is None:
        raise BuildError("no file of the .NET runtime in %s" % os.path.join(runtime, netcore))
    # <dotnet>/shared/Microsoft.NETCore.App/<version>
    dotnet_root = os.path.dirname(os.path.dirname(os.path.dirname(framework)))
    for licence in RUNTIME_LICENCE_FILES:
        path = os.path.join(dotnet_root, licence)
        if not os.path.isfile(path):
            raise BuildError("the .NET runtime's %s is not in %s: the runtime is not carried "
                             "without its licence" % (licence, dotnet_root))
        files.append(("zorvik/runtime/" + licence, path, False))

    assemblies = os.path.join(stage, "assemblies")
    for path in regular_files(assemblies):
        if not path.endswith(".pdb"):
            files.append(("zorvik/assemblies/" + os.path.relpath(path, assemblies), path, True))

    for folder, module in HOOK_FOLDERS:
        depth = folder.count("/") + 2  # up from the hook file past its folders to the package
        files.append(("zorvik/%s/hook-%s.py" % (folder, module), hook_text(module, depth).encode(), True))
    return files, dotnet_root


def read(content):
    if isinstance(content, bytes):
        return content
    with open(content, "rb") as source:
        return source.read()


def executable(content):
    return not isinstance(content, bytes) and os.access(content, os.X_OK)


def check_no_build_paths(files, build, dotnet_root):
    """No file made here may name the checkout, the build folder or the machine's .NET folder.
    (The runtime's own files are Microsoft's as they were shipped.)"""
    folders = (ROOT, build, dotnet_root)
    needles = {os.path.realpath(p).encode() for p in folders}
    needles |= {os.path.abspath(p).encode() for p in folders}
    for name, content, made_here in files:
        if not made_here:
            continue
        data = read(content)
        for needle in needles:
            if needle in data:
                raise BuildError("%s names the build machine's path %s" % (name, needle.decode()))


# ------------------------------------------------------------------ the wheel's zip
def metadata_text(version):
    return ("Metadata-Version: 2.2\n"
            "Name: %s\n"
            "Version: %s\n"
            "Summary: A 3D scene library hosted on the .NET runtime, which the package carries\n"
            "Requires-Python: >=3.6\n"
            "Platform: linux\n" % (NAME, version))


def wheel_text(tag):
    return ("Wheel-Version: 1.0\n"
            "Generator: zorvik.orbyte packaging/orbyte_wheel.py\n"
            "Root-Is-Purelib: false\n"
            "Tag: %s\n" % tag)


def record_hash(data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "sha256=" + digest


def write_wheel(wheel_directory, info, files, version):
    dist_info = "%s-%s.dist-info" % (DIST, version)
    file_name = "%s-%s-%s.whl" % (DIST, version, info["wheel_tag"])
    entries = [(name, content) for name, content, _ in files] + [
        (dist_info + "/METADATA", metadata_text(version).encode()),
        (dist_info + "/WHEEL", wheel_text(info["wheel_tag"]).encode()),
        (dist_info + "/top_level.txt", b"zorvik\n"),
        # where PyInstaller looks for a package's hook folders
        (dist_info + "/entry_points.txt",
         b"[pyinstaller40]\nhook-dirs = zorvik.orbyte:get_pyinstaller_hook_dirs\n"),
    ]
    os.makedirs(wheel_directory, exist_ok=True)
    final = os.path.join(wheel_directory, file_name)
    partial = final + ".part"
    when = time.localtime(int(os.environ.get("SOURCE_DATE_EPOCH", time.time())))[:6]
    when = max(when, (1980, 1, 1, 0, 0, 0))
    record = io.StringIO()
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, content in entries:
            data = read(content)
            entry = zipfile.ZipInfo(name, date_time=when)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = (0o100755 if executable(content) else 0o100644) << 16
            wheel.writestr(entry, data)
            record.write("%s,%s,%d\n" % (name, record_hash(data), len(data)))
        record.write(dist_info + "/RECORD,,\n")
        entry = zipfile.ZipInfo(dist_info + "/RECORD", date_time=when)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o100644 << 16
        wheel.writestr(entry, record.getvalue())
    os.replace(partial, final)
    return file_name


def make_wheel(wheel_directory, from_build=None):
    info = interpreter()
    version = module_version()
    if from_build is None:
        from_build = os.environ.get("ORBYTE_WHEEL_FROM_BUILD") or None
    if from_build is not None:
        build = os.path.abspath(from_build)
    else:
        build = own_build_folder(info)
    with locked(build):
        if from_build is not None:
            build_from(info, build)
        else:
            build_own(info, build)
        say("the wheel for CPython %s (%s)" % (info["version"], info["wheel_tag"]))
        scratch = tempfile.mkdtemp(prefix="orbyte-wheel-")
        try:
            files, dotnet_root = wheel_files(info, build, scratch)
            check_no_build_paths(files, build, dotnet_root)
            file_name = write_wheel(wheel_directory, info, files, version)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    say("done: " + os.path.join(wheel_directory, file_name))
    return file_name


def fail(error):
    print("build: " + str(error), file=sys.stderr, flush=True)
    sys.exit(1)


# ------------------------------------------------------------------ the source archive
# what a checkout that is no git clone leaves out (.gitignore's folders)
WALK_SKIPPED_FOLDERS = ("__pycache__", ".git")
WALK_SKIPPED_TOP = re.compile(r"build($|-)|dist$")
WALK_SKIPPED_PATHS = ("standin/managed/bin", "standin/managed/obj")


def git_toplevel(root):
    try:
        top = subprocess.check_output(["git", "-C", root, "rev-parse", "--show-toplevel"],
                                      stderr=subprocess.DEVNULL, universal_newlines=True).strip()
    except (OSError, subprocess.CalledProcessError):
        return None
    return top if os.path.realpath(top) == os.path.realpath(root) else None


def tracked_files(root):
    """The files git tracks, as they stand in the checkout (one deleted there is left out)."""
    listed = subprocess.check_output(["git", "-C", root, "ls-files", "-z", "--cached"])
    names = sorted({n.decode("utf-8", "surrogateescape") for n in listed.split(b"\0") if n})
    # a submodule's folder holds no source here
    return [n for n in names if os.path.islink(os.path.join(root, n)) or os.path.isfile(os.path.join(root, n))]


def walked_files(root, skipped=()):
    """The tree's files but what a build leaves (build folders, __pycache__, .pyc) and git's folder."""
    skipped = {os.path.realpath(s) for s in skipped}
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        relative = os.path.relpath(dirpath, root)
        relative = "" if relative == "." else relative.replace(os.sep, "/") + "/"
        found.extend(relative + d for d in dirnames if os.path.islink(os.path.join(dirpath, d)))
        dirnames[:] = sorted(
            d for d in dirnames if not os.path.islink(os.path.join(dirpath, d))
            if d not in WALK_SKIPPED_FOLDERS and (relative + d) not in WALK_SKIPPED_PATHS
            and not (relative == "" and WALK_SKIPPED_TOP.match(d))
            and os.path.realpath(os.path.join(dirpath, d)) not in skipped)
        found.extend(relative + n for n in filenames if not n.endswith(".pyc"))
    return sorted(found)


def source_time(root, is_git):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    if is_git:
        try:
            return int(subprocess.check_output(["git", "-C", root, "log", "-1", "--format=%ct"],
                                               stderr=subprocess.DEVNULL).strip())
        except (OSError, subprocess.CalledProcessError, ValueError):
            pass
    # an unpacked archive: its files all bear the archive's time (its links the time unpacked)
    paths = [os.path.join(root, n) for n in walked_files(root)]
    return max([int(os.lstat(p).st_mtime) for p in paths if not os.path.islink(p)] or [0])


def write_sdist(sdist_directory, root, names, version, when):
    """zorvik_orbyte-VERSION.tar.gz: the files under zorvik_orbyte-VERSION/ with PKG-INFO, in
    name order, every entry of one time and owner, so that one tree makes one archive."""
    top = "%s-%s" % (DIST, version)
    file_name = top + ".tar.gz"
    real_root = os.path.realpath(root)
    os.makedirs(sdist_directory, exist_ok=True)
    final = os.path.join(sdist_directory, file_name)
    partial = final + ".part"

    def entry(name, kind=tarfile.REGTYPE, mode=0o644, size=0):
        info = tarfile.TarInfo(top + "/" + name)
        info.type, info.mode, info.size, info.mtime = kind, mode, size, when
        info.uid = info.gid = 0
        info.uname = info.gname = ""
        return info

    try:
        with open(partial, "wb") as raw, \
                gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=when) as packed, \
                tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as archive:
            metadata = metadata_text(version).encode()
            archive.addfile(entry("PKG-INFO", size=len(metadata)), io.BytesIO(metadata))
            for name in sorted(set(names) - {"PKG-INFO"}):
                if os.path.isabs(name) or ".." in name.split("/"):
                    raise BuildError("%s is not a path inside the tree" % name)
                path = os.path.join(root, name)
                if os.path.islink(path):
                    target = os.readlink(path)
                    inside = os.path.realpath(os.path.join(os.path.dirname(path), target))
                    if os.path.isabs(target) or not inside.startswith(real_root + os.sep):
                        raise BuildError("%s links to %s, outside the tree" % (name, target))
                    link = entry(name, tarfile.SYMTYPE, 0o777)
                    link.linkname = target
                    archive.addfile(link)
                    continue
                mode = 0o755 if os.stat(path).st_mode & 0o111 else 0o644
                with open(path, "rb") as source:
                    data = source.read()
                archive.addfile(entry(name, mode=mode, size=len(data)), io.BytesIO(data))
        os.replace(partial, final)
    finally:
        if os.path.exists(partial):
            os.unlink(partial)
    return file_name


def make_sdist(sdist_directory, root=ROOT):
    if not os.path.isfile(os.path.join(root, "src", "module", "module_init.cpp")):
        raise BuildError("%s holds no source of the module" % root)
    version = module_version(root)
    is_git = git_toplevel(root) is not None
    names = tracked_files(root) if is_git else walked_files(root, skipped=(sdist_directory,))
    file_name = write_sdist(sdist_directory, root, names, version, source_time(root, is_git))
    say("done: " + os.path.join(sdist_directory, file_name))
    return file_name


# ------------------------------------------------------------------ the build backend's hooks
def get_requires_for_build_sdist(config_settings=None):
    return []


def build_sdist(sdist_directory, config_settings=None):
    try:
        return make_sdist(os.path.abspath(sdist_directory))
    except BuildError as error:
        fail(error)


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = interpreter()
    try:
        version = module_version()
    except BuildError as error:
        fail(error)
    dist_info = "%s-%s.dist-info" % (DIST, version)
    folder = os.path.join(metadata_directory, dist_info)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "METADATA"), "w") as out:
        out.write(metadata_text(version))
    with open(os.path.join(folder, "WHEEL"), "w") as out:
        out.write(wheel_text(info["wheel_tag"]))
    return dist_info


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    try:
        return make_wheel(wheel_directory)
    except BuildError as error:
        fail(error)


def main(arguments):
    import argparse
    parser = argparse.ArgumentParser(description="Build the wheel of zorvik.orbyte for this interpreter.")
    parser.add_argument("--from-build", metavar="BUILD-FOLDER",
                        help="pack the stage of this build folder (scripts/build.sh's) instead")
    parser.add_argument("wheel_directory", metavar="WHEEL-FOLDER")
    options = parser.parse_args(arguments)
    try:
        make_wheel(os.path.abspath(options.wheel_directory), options.from_build)
    except BuildError as error:
        fail(error)


if __name__ == "__main__":
    main(sys.argv[1:])
