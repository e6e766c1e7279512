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
"""
import os
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s*(?:"([^"]+)"|<([^>]+)>)')
# Folders of the tree that CMake adds to the include path.
INCLUDE_DIR = re.compile(r"\$\{(PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR)\}([^\s)\"]*)")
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


def include_folders():
    """The tree's folders on the include path: the root and every folder that a
    CMakeLists.txt names in an include_directories call."""
    folders = [ROOT]
    lists = []
    for top, dirs, files in os.walk(ROOT):
        # Build folders and hidden ones hold no source of the tree.
        dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
        if "CMakeLists.txt" in files:
            lists.append(pathlib.Path(top) / "CMakeLists.txt")
    for cmake in lists:
        text = cmake.read_text(errors="replace")
        for call in re.finditer(r"include_directories\s*\(([^)]*)\)", text):
            for m in INCLUDE_DIR.finditer(call.group(1)):
                base = cmake.parent if m.group(1) == "CMAKE_CURRENT_SOURCE_DIR" else ROOT
                folder = pathlib.Path(os.path.normpath(str(base) + m.group(2)))
                if folder.is_dir() and folder not in folders:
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


def includes(path):
    """(line number, file from the root) of each include of the tree's files."""
    for no, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        target = resolve(path, m.group(1) or m.group(2), m.group(1) is not None)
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


def link_violations():
    """Other programs link the control-file layer, not the main program's libraries."""
    for top in PROGRAMS:
        if top == "main/":
            continue
        for path in sorted((ROOT / top).rglob("CMakeLists.txt")):
            for no, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                code = line.split("#", 1)[0]
                m = MAIN_LIBRARIES.search(code)
                if m:
                    yield f"{path.relative_to(ROOT)}:{no}: links {m.group(1)}; the control-file layer is telk_control"


def main():
    bad = (list(layer_violations()) + list(control_layer_violations()) + list(program_violations()) +
           list(link_violations()))
    for line in bad:
        print(line)
    print(f"layering: {len(bad)} include(s) or link(s) against the layers")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
