#!/usr/bin/env python3
"""Writes lib/crystal/density_maps/cube_cases_table.h, the 256 rows of the
iso-surface cube table.

Rows given by the design are copied as they stand (BINDING below); every
other row is derived from the covering rule: the edges of a row are exactly
those joining a marked corner to an unmarked one, and its polygons are the
loops those edges form on the cube faces.  A face with marked corners on one
diagonal only keeps the marked corners apart.  Rows 0-127 (corner 8 never
marked) use the polygon types, rows 128-255 triangles only.

Usage: gen_cube_cases.py [output.h]
"""
import sys
from itertools import combinations

CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
EDGES = [(1, 2), (2, 3), (4, 3), (1, 4), (5, 6), (6, 7), (8, 7), (5, 8), (1, 5), (2, 6), (4, 8), (3, 7)]
# Faces as cyclic corner lists.
FACES = [(1, 2, 3, 4), (5, 6, 7, 8), (1, 2, 6, 5), (4, 3, 7, 8), (1, 4, 8, 5), (2, 3, 7, 6)]
SIZE = {1: 3, 2: 4, 3: 7, 4: 10, 5: 4, 6: 7}

# row: (type, [groups of edges])
BINDING = {
    0: (0, []),
    1: (1, [[1, 4, 9]]),
    3: (2, [[2, 4, 9, 10]]),
    5: (1, [[1, 4, 9], [2, 3, 12]]),
    7: (3, [[9, 10, 12, 3, 4, 9, 12]]),
    15: (2, [[9, 10, 12, 11]]),
    22: (3, [[5, 8, 9, 1, 3, 12, 10]]),
    27: (5, [[2, 5, 10, 3], [8, 11, 3, 5]]),
    30: (4, [[5, 8, 9, 10, 11, 12, 1, 10, 11, 4]]),
    31: (6, [[5, 10, 8, 11, 12, 10, 8]]),
    105: (2, [[1, 3, 11, 9], [5, 7, 12, 10]]),
    127: (1, [[7, 8, 11]]),
    128: (1, [[7, 8, 11]]),
    240: (1, [[9, 10, 11], [10, 11, 12]]),
    248: (1, [[3, 4, 12], [4, 9, 12], [9, 10, 12]]),
    252: (1, [[2, 4, 9], [2, 9, 10]]),
    254: (1, [[1, 4, 9]]),
    255: (0, []),
    45: (4, [[1, 2, 10, 9, 11, 12, 5, 6, 12, 9]]),
    53: (4, [[2, 3, 12, 4, 6, 8, 1, 4, 6, 10]]),
    58: (4, [[3, 4, 11, 2, 6, 8, 1, 2, 8, 9]]),
    75: (4, [[6, 7, 12, 9, 10, 11, 2, 3, 11, 10]]),
    83: (4, [[6, 7, 12, 2, 4, 8, 2, 8, 5, 10]]),
    86: (4, [[5, 8, 9, 1, 3, 7, 1, 7, 6, 10]]),
    89: (4, [[6, 7, 12, 1, 3, 5, 3, 5, 8, 11]]),
    92: (4, [[5, 8, 9, 2, 4, 6, 4, 6, 7, 11]]),
    101: (4, [[1, 4, 9, 3, 5, 7, 2, 3, 5, 10]]),
    106: (4, [[3, 4, 11, 1, 5, 7, 1, 2, 12, 7]]),
    120: (4, [[3, 4, 11, 9, 10, 12, 7, 8, 9, 12]]),
    39: (5, [[4, 5, 9, 3], [6, 3, 12, 5]]),
    78: (5, [[4, 7, 11, 1], [6, 10, 1, 7]]),
    114: (5, [[2, 7, 12, 1], [8, 9, 1, 7]]),
    55: (6, [[4, 8, 6, 12, 4, 3, 6]]),
    59: (6, [[2, 6, 8, 11, 3, 2, 8]]),
}


def crossed(case):
    marked = [(case >> (c - 1)) & 1 for c in range(1, 9)]
    return [e + 1 for e, (a, b) in enumerate(EDGES) if marked[a - 1] != marked[b - 1]], marked


def edge_of(a, b):
    for e, (p, q) in enumerate(EDGES):
        if {p, q} == {a, b}:
            return e + 1
    raise ValueError


def ambiguous_faces(case):
    _, marked = crossed(case)
    return [f for f in FACES
            if [marked[c - 1] for c in f] in ([1, 0, 1, 0], [0, 1, 0, 1])]


def loops(case, joined=()):
    """Polygons (lists of edge numbers) of the surface of a case; the faces
    in joined keep their marked corners together."""
    _, marked = crossed(case)
    link = {}
    for face in FACES:
        sides = [(face[i], face[(i + 1) % 4]) for i in range(4)]
        cut = [edge_of(a, b) for a, b in sides if marked[a - 1] != marked[b - 1]]
        if len(cut) == 2:
            pairs = [tuple(cut)]
        elif len(cut) == 4:
            # corners on a diagonal: cut each marked corner off, or each
            # unmarked one where the face joins the marked corners
            pairs = []
            keep = 0 if face in joined else 1
            for i, c in enumerate(face):
                if marked[c - 1] == keep:
                    pairs.append((edge_of(face[i - 1], c), edge_of(c, face[(i + 1) % 4])))
        else:
            pairs = []
        for a, b in pairs:
            link.setdefault(a, []).append(b)
            link.setdefault(b, []).append(a)
    seen, result = set(), []
    for start in sorted(link):
        if start in seen:
            continue
        loop, prev, cur = [start], None, start
        seen.add(start)
        while True:
            nxt = [e for e in link[cur] if e != prev]
            n = nxt[0] if prev is not None or len(nxt) == 1 else min(nxt)
            if n == start:
                break
            loop.append(n)
            seen.add(n)
            prev, cur = cur, n
        result.append(loop)
    return result


def fan(p):
    return [[p[0], p[i], p[i + 1]] for i in range(1, len(p) - 1)]


def derive(case):
    """Row of a case: the first resolution of its ambiguous faces (marked
    corners apart first, then joined on more and more faces) whose polygons
    the row types can hold.  Hexagons other than the fixed rows are
    four triangles."""
    amb = ambiguous_faces(case)
    for njoin in range(len(amb) + 1):
        for joined in combinations(amb, njoin):
            row = compose(sorted(loops(case, joined), key=len), case >= 128)
            if row:
                return row
    raise ValueError(case)


def compose(polys, triangles_only):
    sizes = [len(p) for p in polys]
    ntri = sum(s - 2 for s in sizes)
    if triangles_only:
        return (1, [t for p in polys for t in fan(p)]) if ntri <= 4 else None
    if all(s == 3 for s in sizes):
        return 1, polys
    if all(s == 4 for s in sizes):
        return 2, polys
    if sizes == [5]:
        p = polys[0]
        return 3, [[p[0], p[1], p[2], p[0], p[2], p[3], p[4]]]
    if sizes == [3, 4]:
        return 3, [polys[0] + polys[1]]
    if sizes == [3, 5]:
        t, p = polys
        return 4, [t + [p[0], p[1], p[2], p[0], p[2], p[3], p[4]]]
    if ntri <= 4:
        return 1, [t for p in polys for t in fan(p)]
    return None


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "lib/crystal/density_maps/cube_cases_table.h"
    rows = []
    for case in range(256):
        if case in BINDING:
            typ, groups = BINDING[case]
            edges = [e for g in groups for e in g]
            ngroups = len(edges) // SIZE[typ] if typ else 0
        else:
            typ, groups = derive(case)
            edges = [e for g in groups for e in g]
            ngroups = len(groups)
        want, _ = crossed(case)
        assert sorted(set(edges)) == want, (case, edges, want)
        assert len(edges) <= 12 and 0 <= ngroups <= 4, (case, edges)
        assert (case < 128) or typ in (0, 1), case
        rows.append((ngroups, typ, edges + [0] * (12 - len(edges))))
    with open(out, "w") as f:
        f.write("// Generated by scripts/generate/cube-cases/gen_cube_cases.py from the covering rule of the\n")
        f.write("// iso-surface cube table and its fixed rows; do not edit.\n")
        f.write("#pragma once\n\n#include <array>\n\n")
        f.write("namespace TELK_Density_Maps::detail {\n\n")
        f.write("struct Cube_Case_Row {\n  int N_Groups;\n  int Group_Type;\n  std::array<int, 12> Edges;\n};\n\n")
        f.write("inline constexpr std::array<Cube_Case_Row, 256> Cube_Cases_Table = {{\n")
        for i, (n, t, e) in enumerate(rows):
            f.write("    {%d, %d, {%s}},  // %d\n" % (n, t, ", ".join(map(str, e)), i))
        f.write("}};\n\n}  // namespace TELK_Density_Maps::detail\n")
    counts = {}
    for i, (n, t, _) in enumerate(rows[:128]):
        counts[t] = counts.get(t, 0) + 1
    print("types of rows 0-127:", dict(sorted(counts.items())))


if __name__ == "__main__":
    main()
