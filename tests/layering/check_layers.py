#!/usr/bin/env python3
"""Fails when an include runs against the layers of the tree.

platform/ and lib/ are the bottom: they may not include the window kits or any
program.  The kits (kits/) sit above the library and below the programs.

Above them sit the programs, one folder each: main/, editor/, plot/,
plot-classic/, toolbar/ and every folder under converters/, tools/ and
viewers/.  The control-file layer of the main program (main/model,
main/reader, main/codes, main/writer) is what the other programs share: it
includes only lib/, platform/ and itself.  A program's folder includes no
other program's folder, except programs of one subsystem, and names nothing
of main/ but the control-file layer; its CMakeLists.txt links telk_control,
never the main program's own libraries.

Every include is resolved to the file it names, as the compiler finds it: a
quoted name first beside the including file, then (quoted or in angle
brackets) in the tree's include folders.  The rules are checked on that
file's place in the tree, so "../../main/cycle/background.h" and
<main/cycle/background.h> are the same reach as "main/cycle/background.h".
An include that names no file of the tree (a system header) is left alone.
The include folders are those that any CMake file of the tree (CMakeLists.txt
or .cmake) names, a relative folder taken from that file's folder as CMake
takes it.  An include through a macro is followed to the name that a #define
of the same file gives it; one that the check cannot follow is refused.  The
links are read in every CMake file of a program's folder and in each file
that they include().

With --build FOLDER the check also reads what the build saw: each object's
source and the headers the compiler reported for it (the dependency records
of a Ninja build), and the archives each target links.  A source compiled
into a target of another folder (target_sources naming a file elsewhere), a
header reached by any spelling or by a compiler flag, and an archive built
from another program's sources are judged by the same rules, for the source
and for the folder whose CMake file made the target.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

ARGS = [a for a in sys.argv[1:] if not a.startswith("--build")]
BUILD = next((a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--build=")), None)
ROOT = pathlib.Path(ARGS[0] if ARGS else ".").resolve()
INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s*(?:"([^"]+)"|<([^>]+)>|([A-Za-z_]\w*))')
DEFINE = re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)\s+("[^"]+"|<[^>]+>|[A-Za-z_]\w*)\s*$')
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".c")
PROGRAMS = ("main/", "tools/", "viewers/", "converters/", "plot/", "plot-classic/",
            "editor/", "toolbar/")
FORBIDDEN = {
    "platform": ("kits/", "lib/") + PROGRAMS,
    "lib": ("kits/",) + PROGRAMS,
    "kits": PROGRAMS,
}
CONTROL_LAYER = ("main/model/", "main/reader/", "main/codes/", "main/writer/")
# Programs of one subsystem, which may share a folder's code.
SUBSYSTEMS = (
    {"viewers/density-engine", "viewers/density-viewer"},
    {"tools/pyrvant", "tools/quantrel", "tools/sorvinel", "tools/symmetry-calculator"},
)


def sources(folder):
    for path in sorted((ROOT / folder).rglob("*")):
        if path.suffix in SOURCES and path.is_file():
            yield path


def cmake_files(folder):
    """The CMake files under folder: every CMakeLists.txt and .cmake file."""
    for top, dirs, files in os.walk(folder):
        # Build folders and hidden ones hold no source of the tree.
        dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
        for f in sorted(files):
            if f == "CMakeLists.txt" or f.endswith(".cmake"):
                yield pathlib.Path(top) / f


def cmake_code(path):
    """The text of a CMake file without its comments."""
    return "\n".join(line.split("#", 1)[0] for line in path.read_text(errors="replace").splitlines())


def cmake_calls(path, command):
    """The arguments (quotes taken off) of each call of command in a CMake file."""
    for call in re.finditer(r"(?<![\w$])" + command + r"\s*\(([^)]*)\)", cmake_code(path), re.IGNORECASE):
        yield [a.strip('"') for a in call.group(1).split()]


def cmake_path(cmake, arg):
    """The folder or file that an argument of a CMake file names, as CMake
    takes it (a relative path from the file's folder), or None when it
    depends on a variable that names nothing of the tree."""
    m = re.fullmatch(r"\$<BUILD_INTERFACE:(.*)>", arg)
    if m:
        arg = m.group(1)
    if arg.startswith("$<"):
        return None
    here = str(cmake.parent)
    known = {"PROJECT_SOURCE_DIR": str(ROOT), "CMAKE_SOURCE_DIR": str(ROOT), "CMAKE_CURRENT_SOURCE_DIR": here,
             "CMAKE_CURRENT_LIST_DIR": here}
    text = re.sub(r"\$\{(\w+)\}", lambda v: known.get(v.group(1), "\0"), arg)
    if "\0" in text:
        return None
    return pathlib.Path(os.path.normpath(os.path.join(here, text)))


INCLUDE_DIR_WORDS = {"PRIVATE", "PUBLIC", "INTERFACE", "SYSTEM", "BEFORE", "AFTER"}


def include_folders():
    """The tree's folders on the include path: the root and every folder that a
    CMake file names in an include_directories or target_include_directories
    call (a relative one from that file's folder)."""
    folders = [ROOT]
    for cmake in cmake_files(ROOT):
        for command, skip in (("include_directories", 0), ("target_include_directories", 1)):
            for args in cmake_calls(cmake, command):
                for arg in args[skip:]:
                    if arg in INCLUDE_DIR_WORDS:
                        continue
                    folder = cmake_path(cmake, arg)
                    if folder is not None and folder.is_dir() and folder not in folders:
                        folders.append(folder)
    return folders


FOLDERS = None


def in_tree(path):
    """The path from the root of a file inside the tree, or None."""
    try:
        return pathlib.Path(os.path.realpath(path)).relative_to(ROOT).as_posix()
    except ValueError:
        return None


def resolve(including, name, quoted):
    """The file (path from the root) that an include names, or None when it
    names no file of the tree."""
    global FOLDERS
    if FOLDERS is None:
        FOLDERS = include_folders()
    candidates = ([including.parent] if quoted else []) + FOLDERS
    for folder in candidates:
        path = os.path.normpath(os.path.join(str(folder), name))
        if os.path.isfile(path):
            return in_tree(path)
    # A name that is no file yet: judged by where the spelling points.
    if quoted and name.startswith("."):
        return in_tree(os.path.normpath(os.path.join(str(including.parent), name)))
    return name if quoted and program_of(name) is not None else None


def spliced(lines):
    """The lines as the preprocessor reads them: a line ending in a backslash
    goes on with the next (kept at the number of its first line, the lines it
    took left empty)."""
    out = []
    i = 0
    while i < len(lines):
        line, first = lines[i], len(out)
        while line.endswith("\\") and i + 1 < len(lines):
            i += 1
            line = line[:-1] + lines[i]
            out.append("")
        out.insert(first, line)
        i += 1
    return out


def includes(path):
    """(line number, file from the root) of each include of the tree's files.
    A name that a macro of the file gives is followed; an include through a
    macro that the file does not define gives "?" and the macro's name."""
    lines = spliced(path.read_text(errors="replace").splitlines())
    defines = {}
    for line in lines:
        m = DEFINE.match(line)
        if m:
            defines[m.group(1)] = m.group(2)
    for no, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        quoted, angled, macro = m.groups()
        seen = []
        while macro is not None and macro not in seen:
            seen.append(macro)
            value = defines.get(macro, "")
            if value.startswith('"'):
                quoted, macro = value[1:-1], None
            elif value.startswith("<"):
                angled, macro = value[1:-1], None
            elif value:
                macro = value
            else:
                break
        if macro is not None:
            yield no, "?" + seen[0]
            continue
        target = resolve(path, quoted or angled, quoted is not None)
        if target is not None:
            yield no, target


def program_of(name):
    """The program folder that a path (from the root) lies in, or None."""
    parts = name.split("/")
    if parts[0] in ("converters", "tools", "viewers"):
        return "/".join(parts[:2]) if len(parts) > 2 else None
    if parts[0] in ("main", "editor", "plot", "plot-classic", "toolbar") and len(parts) > 1:
        return parts[0]
    return None


def one_subsystem(a, b):
    return any(a in group and b in group for group in SUBSYSTEMS)


def unfollowed_includes():
    """An include through a macro the check cannot follow hides its reach."""
    for top in ("platform/", "lib/", "kits/") + PROGRAMS:
        for path in sources(top):
            for no, inc in includes(path):
                if inc.startswith("?"):
                    yield (f"{path.relative_to(ROOT)}:{no}: includes through the macro {inc[1:]}, which names no "
                           "file here: spell the file")


def reach(src, inc):
    """Why the file src (path from the root) may not use the file inc, or None."""
    for layer, banned in FORBIDDEN.items():
        if src.startswith(layer + "/") and inc.startswith(banned):
            return f"includes {inc}"
    if src.startswith(CONTROL_LAYER) and inc.startswith(("kits/",) + PROGRAMS) and not inc.startswith(CONTROL_LAYER):
        return f"the control-file layer includes {inc}"
    folder, target = program_of(src), program_of(inc)
    if folder is None or target is None or target == folder:
        return None
    if target == "main":
        return None if inc.startswith(CONTROL_LAYER) else f"includes {inc}, of main/ outside its control-file layer"
    return None if one_subsystem(folder, target) else f"includes {inc}, of another program ({target})"


def layer_violations():
    for layer, banned in FORBIDDEN.items():
        for path in sources(layer):
            for no, inc in includes(path):
                if inc.startswith(banned):
                    yield f"{path.relative_to(ROOT)}:{no}: includes {inc}"


def control_layer_violations():
    for folder in CONTROL_LAYER:
        for path in sources(folder):
            for no, inc in includes(path):
                if inc.startswith(("kits/",) + PROGRAMS) and not inc.startswith(CONTROL_LAYER):
                    yield f"{path.relative_to(ROOT)}:{no}: the control-file layer includes {inc}"


def program_violations():
    folders = sorted({program_of(str(p.relative_to(ROOT))) for top in PROGRAMS for p in sources(top)} - {None})
    for folder in folders:
        for path in sources(folder):
            for no, inc in includes(path):
                target = program_of(inc)
                if target is None or target == folder:
                    continue
                if target == "main":
                    if inc.startswith(CONTROL_LAYER):
                        continue
                    yield f"{path.relative_to(ROOT)}:{no}: includes {inc}, of main/ outside its control-file layer"
                elif not one_subsystem(folder, target):
                    yield f"{path.relative_to(ROOT)}:{no}: includes {inc}, of another program ({target})"


# The main program's libraries beyond its control-file layer (telk_control).
MAIN_LIBRARIES = re.compile(r"\b(telk_main|telk_wzdvk)\b")


def program_cmake_files(top):
    """The CMake files of a folder and every file that they include(), wherever it is."""
    todo = list(cmake_files(ROOT / top))
    done = []
    while todo:
        path = todo.pop(0)
        if path in done or not path.is_file():
            continue
        done.append(path)
        for args in cmake_calls(path, "include"):
            if not args:
                continue
            named = cmake_path(path, args[0])
            module = ROOT / "cmake" / (args[0] + ".cmake")
            for f in ([named] if named is not None else []) + [module]:
                if f.is_file():
                    todo.append(f)
    return done


def link_violations():
    """Other programs link the control-file layer, not the main program's libraries."""
    for top in PROGRAMS:
        if top == "main/":
            continue
        for path in program_cmake_files(top):
            for no, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                code = line.split("#", 1)[0]
                m = MAIN_LIBRARIES.search(code)
                if m:
                    where = in_tree(path) or str(path)
                    yield f"{where}:{no}: links {m.group(1)} for {top}; the control-file layer is telk_control"


def ninja_statements(build):
    """(outputs, rule, explicit inputs, implicit inputs) of each build
    statement of build.ninja."""
    text = (build / "build.ninja").read_text(errors="replace").replace("$\n", "")
    for line in text.splitlines():
        if not line.startswith("build "):
            continue
        head, _, inputs = line[6:].partition(": ")
        words = inputs.replace("$ ", "\0").split()
        words = [w.replace("\0", " ").replace("$:", ":") for w in words]
        if not words:
            continue
        rule, rest = words[0], words[1:]
        explicit, implicit, part = [], [], 0
        for w in rest:
            if w in ("|", "||", "|@"):
                part = {"|": 1, "||": 2, "|@": 2}[w]
            elif part == 0:
                explicit.append(w)
            elif part == 1:
                implicit.append(w)
        yield head.split(), rule, explicit, implicit


def compiler_deps(build):
    """Each object's dependency records: object -> [files], as the compiler wrote them."""
    ninja = shutil.which(os.environ.get("NINJA", "ninja")) or shutil.which("ninja-build")
    if ninja is None:
        return {}
    out = subprocess.run([ninja, "-C", str(build), "-t", "deps"], capture_output=True, text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line[0].isspace():
            current = line.split(":", 1)[0]
            deps[current] = []
        elif line.strip() and current is not None:
            deps[current].append(line.strip())
    return deps


def build_violations():
    """What the compiler and the linker of a Ninja build saw, against the layers."""
    if BUILD is None:
        return
    build = pathlib.Path(BUILD).resolve()
    if not (build / "build.ninja").is_file():
        yield f"{build}: no build.ninja (the build check reads a Ninja build)"
        return

    known = {}

    def tree_file(name):
        if name not in known:
            path = os.path.normpath(os.path.join(str(build), name))
            # System headers and files generated in the build are not the tree's.
            inside = path.startswith(str(ROOT) + os.sep) and not path.startswith(str(build) + os.sep)
            known[name] = in_tree(path) if inside or os.path.islink(path) else None
        return known[name]

    objects, archives, links = {}, {}, []
    for outputs, rule, explicit, implicit in ninja_statements(build):
        if rule.startswith(("CXX_COMPILER__", "C_COMPILER__")) and explicit:
            obj = outputs[0]
            owner = obj.split("/CMakeFiles/", 1)[0] if "/CMakeFiles/" in obj else ""
            objects[obj] = (owner, tree_file(explicit[0]))
        elif "_STATIC_LIBRARY_LINKER__" in rule or "_EXECUTABLE_LINKER__" in rule or "_SHARED_LIBRARY_LINKER__" in rule:
            owned = [o for o in explicit if "/CMakeFiles/" in o]
            if "_STATIC_LIBRARY_LINKER__" in rule:
                archives[outputs[0]] = explicit
            owner = owned[0].split("/CMakeFiles/", 1)[0] if owned else None
            if owner is not None:
                links.append((owner, [a for a in implicit if a.endswith(".a")]))
    deps = compiler_deps(build)
    seen = set()

    def report(line):
        if line not in seen:
            seen.add(line)
            return line
        return None

    for obj, (owner, src) in sorted(objects.items()):
        if src is None:
            continue
        maker = (owner + "/CMakeLists.txt") if owner else "CMakeLists.txt"
        why = reach(maker, src)
        if why is not None:
            line = report(f"{maker}: builds {src} into its target ({why.replace('includes ', '', 1)})")
            if line:
                yield line
        for dep in deps.get(obj, []):
            used = tree_file(dep)
            if used is None or used == src:
                continue
            for who in (src, maker):
                why = reach(who, used)
                if why is not None:
                    line = report(f"{who}: {why} (as the compiler of {obj} saw it)")
                    if line:
                        yield line
                    break
    for owner, linked in links:
        maker = owner + "/CMakeLists.txt"
        for archive in linked:
            for obj in archives.get(archive, []):
                src = objects.get(obj, ("", None))[1]
                why = reach(maker, src) if src is not None else None
                if why is not None:
                    line = report(f"{maker}: links {archive}, built from {src} ({why.replace('includes ', '', 1)})")
                    if line:
                        yield line
                    break


def main():
    bad = (list(unfollowed_includes()) + list(layer_violations()) + list(control_layer_violations()) +
           list(program_violations()) + list(link_violations()) + list(build_violations()))
    for line in bad:
        print(line)
    print(f"layering: {len(bad)} include(s) or link(s) against the layers")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
