"""Neighbours within a radius: multisets of distances per atom against
gemmi.NeighborSearch, for structures in several space groups (random sites
and sites on special positions)."""
import random
from collections import Counter

import telk_reference as ref

gemmi = ref.require("gemmi")

CASES = [
    # (cell, symbol for our library, symbol for gemmi, d_max)
    ((7.1, 8.3, 9.7, 90, 104.5, 90), "P 1 21/c 1", "P 1 21/c 1", 3.2),
    ((9.3, 7.2, 8.8, 90, 90, 90), "P n m a", "P n m a", 3.0),
    ((10.1, 10.1, 10.1, 90, 90, 90), "F m -3 m", "F m -3 m", 3.3),
    ((8.6, 8.6, 11.9, 90, 90, 120), "R -3 c", "R -3 c:H", 3.0),
    ((7.9, 7.9, 9.4, 90, 90, 90), "I 41/a m d", "I 41/a m d:2", 3.1),
    ((8.2, 9.1, 10.3, 83, 97, 101), "P -1", "P -1", 3.4),
]


def structure(rng, n, cell, gsym):
    # gemmi merges images of one site that lie closer than about half an
    # angstrom, so general sites are kept away from their own images.
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = gsym
    st.setup_cell_images()
    uc = st.cell
    sites = []
    while len(sites) < n:
        x, y, z = rng.random(), rng.random(), rng.random()
        if uc.is_special_position(gemmi.Fractional(x, y, z), 1.0) == 0:
            sites.append((f"X{len(sites) + 1}", x, y, z))
    # a few special positions
    sites += [("S1", 0.0, 0.0, 0.0), ("S2", 0.5, 0.25, 0.125), ("S3", 0.25, 0.25, 0.25)]
    return sites


def ours(cell, sym, sites, dmax):
    lines = ["neighbours", " ".join(map(str, cell)), sym, str(len(sites))]
    lines += [f"{l} {x:.6f} {y:.6f} {z:.6f}" for l, x, y, z in sites]
    lines.append(str(dmax))
    out = ref.run_driver([], stdin="\n".join(lines) + "\n")
    res = {}
    for ln in out.split("\n"):
        if ln.strip():
            w = ln.split()
            res.setdefault(int(w[0]) - 1, []).append(float(w[3]))
    return res


def theirs(cell, sym, sites, dmax):
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = sym
    for l, x, y, z in sites:
        s = gemmi.SmallStructure.Site()
        s.label = l
        s.type_symbol = "C"
        s.element = gemmi.Element("C")
        s.fract = gemmi.Fractional(round(x, 6), round(y, 6), round(z, 6))
        s.occ = 1.0
        st.add_site(s)
    st.setup_cell_images()
    # gemmi's periodic search looks one grid cell around the point and so
    # misses neighbours when the cell is less than three radii wide: the
    # images of the cell (from gemmi) go into a 2x2x2 supercell in P 1.
    p1 = gemmi.SmallStructure()
    a, b, c, al, be, ga = cell
    p1.cell = gemmi.UnitCell(2 * a, 2 * b, 2 * c, al, be, ga)
    p1.spacegroup_hm = "P 1"
    for s in st.get_all_unit_cell_sites():
        f = s.fract.wrap_to_unit()
        for i in range(2):
            for j in range(2):
                for k in range(2):
                    t = gemmi.SmallStructure.Site()
                    t.label, t.type_symbol, t.element, t.occ = s.label, s.type_symbol, s.element, s.occ
                    t.fract = gemmi.Fractional((f.x + i) / 2, (f.y + j) / 2, (f.z + k) / 2)
                    p1.add_site(t)
    p1.setup_cell_images()
    ns = gemmi.NeighborSearch(p1, dmax).populate()
    res = {}
    for i, s in enumerate(st.sites):
        pos = st.cell.orthogonalize(s.fract)
        ds = []
        for m in ns.find_atoms(pos, "\0", radius=dmax):
            d = ns.dist(pos, m.pos())
            if 0.001 <= d <= dmax:
                ds.append(d)
        res[i] = ds
    return res


rng = random.Random(20261221)
for cell, sym, gsym, dmax in CASES:
    sites = structure(rng, 9, cell, gsym)
    a = ours(cell, sym, sites, dmax)
    b = theirs(cell, gsym, sites, dmax)
    for i in range(len(sites)):
        ca = Counter(round(d, 3) for d in a.get(i, []))
        cb = Counter(round(d, 3) for d in b.get(i, []))
        if ca != cb:
            # tolerate rounding on the third decimal only
            la, lb = sorted(a.get(i, [])), sorted(b.get(i, []))
            same = len(la) == len(lb) and all(abs(x - y) < 2e-4 for x, y in zip(la, lb))
        else:
            same = True
        ref.check(same, f"{sym} atom {sites[i][0]}: {sorted(ca.items())} vs gemmi {sorted(cb.items())}")
ref.finish()
