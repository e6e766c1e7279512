#!/usr/bin/env python3
"""Fails when an include runs up the layers of the tree.

platform/ and lib/ are the bottom: they may not include the window kits or any
program.  The kits (kits/) sit above the library and below the programs.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
PROGRAMS = ("main/", "tools/", "viewers/", "converters/", "plot/", "plot-classic/",
            "editor/", "toolbar/")
FORBIDDEN = {
    "platform": ("kits/", "lib/") + PROGRAMS,
    "lib": ("kits/",) + PROGRAMS,
    "kits": PROGRAMS,
}


def violations():
    for layer, banned in FORBIDDEN.items():
        for path in sorted((ROOT / layer).rglob("*")):
            if path.suffix not in (".h", ".hpp", ".cpp", ".cc", ".c"):
                continue
            for no, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if m and m.group(1).startswith(banned):
                    yield f"{path.relative_to(ROOT)}:{no}: includes {m.group(1)}"


def main():
    bad = list(violations())
    for line in bad:
        print(line)
    print(f"layering: {len(bad)} include(s) against the layers")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
