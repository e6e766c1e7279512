"""Bond-valence sums, distortions and the four global instability indices of
Calc_BVS, and the costs, against a numpy calculation from gemmi neighbour
distances with d0, b of the published tables (tests/reference/data) and
the ionic radii of the cut-off (Shannon's, pymatgen's copy, and the tables'
anion radii)
and the same radius rule; charges from pymatgen's
BVAnalyzer; pymatgen's own sums as a plausibility check.  The atomic
properties table against periodictable and pymatgen's Element."""
import math
import re

import telk_reference as ref

gemmi, np = ref.require("gemmi", "numpy")
pmg_core, pmg_bv, periodictable = ref.require("pymatgen.core", "pymatgen.analysis.bond_valence", "periodictable")
from bv_gemmi import small_structure  # noqa: E402 (needs gemmi)
import bv_published  # noqa: E402

STRUCTURES = {
    "rutile": ((4.594, 4.594, 2.959, 90, 90, 90), "P 42/m n m",
               [("Ti1", "Ti", 0, 0, 0), ("O1", "O", 0.3053, 0.3053, 0)]),
    "anatase": ((3.785, 3.785, 9.514, 90, 90, 90), "I 41/a m d:2",
                [("Ti1", "Ti", 0, 0.75, 0.125), ("O1", "O", 0, 0.75, 0.3333)]),
    "CaTiO3": ((5.4424, 7.6417, 5.3807, 90, 90, 90), "P n m a",
               [("Ca1", "Ca", 0.0065, 0.25, 0.9935), ("Ti1", "Ti", 0, 0, 0.5), ("O1", "O", 0.5711, 0.25, 0.0161),
                ("O2", "O", 0.2897, 0.0373, 0.7107)]),
    "SrTiO3": ((3.905, 3.905, 3.905, 90, 90, 90), "P m -3 m",
               [("Sr1", "Sr", 0.5, 0.5, 0.5), ("Ti1", "Ti", 0, 0, 0), ("O1", "O", 0.5, 0, 0)]),
    "BaTiO3": ((3.9945, 3.9945, 4.0335, 90, 90, 90), "P 4 m m",
               [("Ba1", "Ba", 0, 0, 0), ("Ti1", "Ti", 0.5, 0.5, 0.512), ("O1", "O", 0.5, 0.5, 0.975),
                ("O2", "O", 0.5, 0, 0.485)]),
    "CeO2": ((5.411, 5.411, 5.411, 90, 90, 90), "F m -3 m", [("Ce1", "Ce", 0, 0, 0), ("O1", "O", 0.25, 0.25, 0.25)]),
    "CaF2": ((5.463, 5.463, 5.463, 90, 90, 90), "F m -3 m", [("Ca1", "Ca", 0, 0, 0), ("F1", "F", 0.25, 0.25, 0.25)]),
    "NaCl": ((5.64, 5.64, 5.64, 90, 90, 90), "F m -3 m", [("Na1", "Na", 0, 0, 0), ("Cl1", "Cl", 0.5, 0.5, 0.5)]),
    "PbS": ((5.936, 5.936, 5.936, 90, 90, 90), "F m -3 m", [("Pb1", "Pb", 0, 0, 0), ("S1", "S", 0.5, 0.5, 0.5)]),
    "ZnS": ((5.409, 5.409, 5.409, 90, 90, 90), "F -4 3 m", [("Zn1", "Zn", 0, 0, 0), ("S1", "S", 0.25, 0.25, 0.25)]),
}
OUR_SYMBOL = {"I 41/a m d:2": "I 41/a m d"}
D_MAX = 4.2
# Sums of either parameter set within this of the formal valence (Ba in BaTiO3 and
# Ce in CeO2 are 0.6-0.75 away with the tabulated d0).
PLAUSIBLE = 0.75


def pmg_structure(cell, sym, sites):
    """The whole cell (gemmi's images of the sites) as a pymatgen structure."""
    st = small_structure(cell, sym, sites)
    images = st.get_all_unit_cell_sites()
    return pmg_core.Structure(pmg_core.Lattice.from_parameters(*cell), [s.type_symbol for s in images],
                              [s.fract.wrap_to_unit().tolist() for s in images])


def charges(pst, sites):
    val = pmg_bv.BVAnalyzer().get_valences(pst)
    out = {}
    for lbl, el, *x in sites:
        for site, v in zip(pst, val):
            d = np.array(site.frac_coords) - np.array(x)
            if site.specie.symbol == el and np.allclose(d - np.round(d), 0, atol=1e-3):
                out[lbl] = v
                break
    return out


def run_ours(cell, sym, sites, q):
    lines = ["bvs", " ".join(map(str, cell)), OUR_SYMBOL.get(sym, sym), str(len(sites))]
    lines += [f"{l} {e} {q[l]} {x} {y} {z}" for l, e, x, y, z in sites]
    lines.append(str(D_MAX))
    out = ref.run_driver([], stdin="\n".join(lines) + "\n")
    head, listing = out.split("LISTING\n")
    info = {"species": {}, "pair": {}, "atom": {}}
    for ln in head.split("\n"):
        w = ln.split()
        if not w:
            continue
        if w[0] == "species":
            info["species"][int(w[1])] = (w[2], float(w[3]))
        elif w[0] == "pair":
            info["pair"][(int(w[1]), int(w[2]))] = (float(w[3]), float(w[4]))
        elif w[0] == "atom":
            info["atom"][w[1]] = (int(w[2]), int(w[3]), float(w[4]))
        elif w[0] == "ucell":
            info["ucell"] = float(w[1])
        elif w[0] == "cost":
            info["cost"] = [float(v) for v in w[1:]]
    return info, listing


def neighbours(cell, sym, sites):
    """Per asymmetric atom: (distance, label) of every site within D_MAX (gemmi)."""
    st = small_structure(cell, sym, sites)
    # a 3x3x3 supercell in P 1 keeps gemmi's one-cell search complete in small cells
    p1 = gemmi.SmallStructure()
    a, b, c, al, be, ga = cell
    p1.cell = gemmi.UnitCell(3 * a, 3 * b, 3 * c, al, be, ga)
    p1.spacegroup_hm = "P 1"
    for s in st.get_all_unit_cell_sites():
        f = s.fract.wrap_to_unit()
        for i in range(3):
            for j in range(3):
                for k in range(3):
                    t = gemmi.SmallStructure.Site()
                    t.label, t.type_symbol, t.element, t.occ = s.label, s.type_symbol, s.element, s.occ
                    t.fract = gemmi.Fractional((f.x + i) / 3, (f.y + j) / 3, (f.z + k) / 3)
                    p1.add_site(t)
    p1.setup_cell_images()
    ns = gemmi.NeighborSearch(p1, D_MAX).populate()
    res = {}
    for s in st.sites:
        pos = st.cell.orthogonalize(s.fract)
        found = []
        for m in ns.find_atoms(pos, "\0", radius=D_MAX):
            d = ns.dist(pos, m.pos())
            if 0.001 <= d <= D_MAX:
                found.append((d, m.to_site(p1).label))
        res[s.label] = found
    return res


def expected(info, q, nb):
    """Sums, distortions and indices by the bond rule of the report."""
    sp = {l: v[0] for l, v in info["atom"].items()}
    occ = {l: v[2] for l, v in info["atom"].items()}
    mult = {l: v[1] for l, v in info["atom"].items()}
    # d0, b and the radii of the cut-off from the published tables, never from the listing
    name = {k: v[0] for k, v in info["species"].items()}
    rad = {k: bv_published.ionic_radius(n) for k, n in name.items()}
    F = 1.2
    per, g = {}, [0.0, 0.0, 0.0, 0.0]
    for l, found in nb.items():
        bonds = []
        for d, k in found:
            if (q[l] >= 0) == (q[k] >= 0) or d > (rad[sp[l]] + rad[sp[k]]) * F:
                continue
            d0, b = bv_published.d0b(name[sp[l]], name[sp[k]]) if q[l] > 0 else bv_published.d0b(name[sp[k]], name[sp[l]])
            bonds.append((d, occ[k] * math.exp((d0 - d) / b), occ[k]))
        if not bonds:
            continue
        d = np.array([x[0] for x in bonds])
        v = np.array([x[1] for x in bonds])
        n = len(bonds)
        bvs, eff = v.sum(), sum(x[2] for x in bonds)
        r1 = bvs - abs(q[l])
        dev = abs(r1 / q[l]) * 100
        w = mult[l] * occ[l]
        per[l] = dict(n=n, eff=eff, davg=d.mean(), dist=((d ** 2).mean() / d.mean() ** 2 - 1) * 1e4, bvs=bvs, r1=r1,
                      dev=dev, r2=math.sqrt(abs((v ** 2).mean() - v.mean() ** 2)))
        g[0] += r1 * r1
        g[1] += abs(r1) * w
        g[2] += dev * w
        g[3] += w * r1 * r1
    U = info["ucell"]
    gii = [math.sqrt(g[0] / len(nb)) * 100, g[1] * 100 / U, g[2] / U, math.sqrt(g[3] / U) * 100]
    return per, gii


def parse_listing(listing):
    blocks = {}
    for blk in listing.split(" => Bond-valence and coordination of atom: ")[1:]:
        lbl = blk.split()[0]
        def num(pat):
            m = re.search(pat, blk)
            return [float(x) for x in m.groups()] if m else None
        blocks[lbl] = dict(
            n=num(r"Coordination number:\s+(\d+)\s+Eff.Coor. number:\s+(\S+)"),
            davg=num(r"Average distance  :\s*(\S+)\(\s*\d+\)  Distortion:\s+(\S+)"),
            bvs=num(r"Sums:\s+(\S+)\("),
            r1=num(r"\(r1,%dev\):\s*(\S+)\s+(\S+)"),
            r2=num(r"\(r2\):\s*(\S+)"))
    gii = [float(x) for x in re.findall(r"N_Atoms_UCell.?=\s*(\S+) |Num_Atoms\} \) =\s*(\S+) ", listing) for x in x if x]
    return blocks, gii


def close(a, b, tol):
    return abs(a - b) <= tol


for name, (cell, sym, sites) in STRUCTURES.items():
    pst = pmg_structure(cell, sym, sites)
    q = charges(pst, sites)
    ref.check(len(q) == len(sites), f"{name}: BVAnalyzer charges {q}")
    if len(q) != len(sites):
        continue
    info, listing = run_ours(cell, sym, sites, q)
    per, gii = expected(info, q, neighbours(cell, sym, sites))
    got, ggot = parse_listing(listing)
    for l, e in per.items():
        o = got.get(l)
        if not ref.check(o is not None and o["n"] is not None, f"{name} {l}: no block in the listing"):
            continue
        ref.check(o["n"][0] == e["n"] and close(o["n"][1], e["eff"], 6e-3), f"{name} {l}: coordination {o['n']} vs {e}")
        ref.check(close(o["davg"][0], e["davg"], 6e-5 + 1e-4), f"{name} {l}: d_avg {o['davg'][0]} vs {e['davg']}")
        # the distortion cancels in 32-bit reals: a few 1e-3 of its 1e-4 units
        ref.check(close(o["davg"][1], e["dist"], 5e-3), f"{name} {l}: distortion {o['davg'][1]} vs {e['dist']}")
        ref.check(close(o["bvs"][0], e["bvs"], 6e-4), f"{name} {l}: BVS {o['bvs'][0]} vs {e['bvs']}")
        ref.check(close(o["r1"][0], e["r1"], 6e-4) and close(o["r1"][1], e["dev"], 6e-4 + 1e-4),
                  f"{name} {l}: r1 {o['r1']} vs {e['r1']}, {e['dev']}")
        ref.check(close(o["r2"][0], e["r2"], 6e-4), f"{name} {l}: r2 {o['r2'][0]} vs {e['r2']}")
        ref.check(abs(e["bvs"] - abs(q[l])) < PLAUSIBLE, f"{name} {l}: sum {e['bvs']} far from valence {q[l]}")
    ref.check(len(ggot) == 4 and all(close(a, b, 6e-3) for a, b in zip(ggot, gii)), f"{name}: GII {ggot} vs {gii}")
    cost, rms = info["cost"][0], info["cost"][1]
    ref.check(close(cost, gii[1], 1e-4 * max(1, gii[1])) and close(rms, gii[3], 1e-4 * max(1, gii[3])),
              f"{name}: costs {cost} {rms} vs GII(a) {gii[1]} GII(c) {gii[3]}")
    # pymatgen's sums use other parameters: both must be plausible
    for l, e, *x in sites:
        idx = next(i for i, s in enumerate(pst) if s.specie.symbol == e and
                   np.allclose((np.array(s.frac_coords) - x) - np.round(np.array(s.frac_coords) - x), 0, atol=1e-3))
        nn = pst.get_neighbors(pst[idx], 3.5)
        v = pmg_bv.calculate_bv_sum(pst[idx], nn)
        ref.check(abs(abs(v) - abs(q[l])) < PLAUSIBLE or e in ("O", "F", "Cl", "S"),
                  f"{name} {l}: pymatgen sum {v} vs valence {q[l]}")

# ---- atomic properties against periodictable and pymatgen ----------------------------
out = ref.run_driver([], stdin="props\n")
PSEUDO = {"NH+1", "DU-1"}


def eight_group(el):
    if el.is_lanthanoid or el.is_actinoid:
        return 0
    g = el.group
    return {1: 1, 2: 2, 8: 8, 9: 8, 10: 8, 11: 1, 12: 2, 18: 8}.get(g, g if g < 8 else g - 10)


for ln in out.split("\n"):
    w = ln.split()
    if not w:
        continue
    z, key, mass, n, grp, block = int(w[0]), w[1], float(w[2]), int(w[3]), int(w[4]), int(w[5])
    if key in PSEUDO:
        continue
    pt = periodictable.D if key == "D+1" else periodictable.elements[z]
    # the table keeps older standard atomic weights (Zn 65.39, Ge 72.61)
    ref.check(abs(pt.mass - mass) < 0.05, f"{key}: mass {mass} vs {pt.mass}")
    el = pmg_core.Element.from_Z(z)
    if key not in ("LI+1", "B+3"):
        ref.check(n == el.row if z < 58 or z > 71 else n == 6, f"{key}: principal number {n} vs row {el.row}")
    want_block = 0 if z == 1 else {"s": 1, "p": 1, "d": 2, "f": 3}[el.block]
    if z == 71:
        want_block = 2
    if z == 57:
        want_block = 3
    ref.check(block == want_block, f"{key}: block {block} vs {el.block}")
    ref.check(grp == eight_group(el) or z in (57, 71), f"{key}: group {grp} vs {el.group}")
ref.finish()
