"""tesvalor against gemmi, numpy, scipy and pymatgen.

The pyobjcryst test structures, with charges from pymatgen's BVAnalyzer,
written as .tkr files (DISTANCE, VDIST) and run by tesvalor:
- every bond-valence sum of <code>_sum.bvs equals a numpy recomputation from
  gemmi NeighborSearch distances with d0 and b of the published table
  (tests/reference/data) and Shannon's ionic radii, never the listing's (the
  values it prints are checked against them), ligands of opposite sign within
  (1 + tol/100) (r1 + r2);
- plausibility: each sum is within 0.6 of the formal valence or 0.5 of
  pymatgen's calculate_bv_sum (other parameters) for the same site;
- the bond-length distributions (counts per element pair, 0.001 A groups)
  equal gemmi NeighborSearch up to dmax;
- the polyhedron volumes of TiO6 (rutile, CaTiO3) and CaF8 (fluorite) equal
  scipy's ConvexHull of the ligands, with the centroid measures from numpy.
The large 1517474.cif (no charges) runs to its end from the CIF, says on the
screen why there are no sums and ends normally with its distance listing.
"""
import math
import os
import re
import shutil
import subprocess
import tempfile
import warnings

import telk_reference as ref

np, gemmi, scipy_spatial = ref.require("numpy", "gemmi", "scipy.spatial")
warnings.filterwarnings("ignore")
from pymatgen.io.cif import CifParser  # noqa: E402
from pymatgen.analysis.bond_valence import BVAnalyzer, calculate_bv_sum  # noqa: E402
import bv_published  # noqa: E402

tesvalor = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
testdata = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"
work = tempfile.mkdtemp(prefix="tesvalor-ref-")
CASES = ["TiO2_rutile", "TiO2_anatase", "CaTiO3", "SrTiO3_tausonite", "BaTiO3", "CeO2", "CaF2_fluorite",
         "NaCl", "PbS_galena", "ZnS_sphalerite"]
DMAX, TOL = 3.2, 30.0
failures = []
polyhedra_checked = []


def check(cond, msg):
    if not cond:
        failures.append(msg)


def run(code):
    res = subprocess.run([tesvalor, code], cwd=work, capture_output=True, text=True, input="")
    return res.returncode, res.stdout


def text(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def charges_of(cif):
    s = CifParser(cif).get_structures(primitive=False)[0]
    val = BVAnalyzer().get_valences(s)
    q = {}
    for site, v in zip(s, val):
        q[site.specie.symbol] = v
    return s, q


def expand(st, ops):
    """The atoms of the unit cell: (label, element, fractional position)."""
    out = []
    for site in st.sites:
        seen = []
        for t in ops:
            f = np.array(gemmi.Op(t).apply_to_xyz([site.fract.x, site.fract.y, site.fract.z])) % 1.0
            if not any(np.all(np.abs(((f - g) + 0.5) % 1.0 - 0.5) < 1e-4) for g in seen):
                seen.append(f)
                out.append((site.label, site.element.name, f))
    return out


def cif_operators(cif):
    block = gemmi.cif.read(cif).sole_block()
    for tag in ("_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"):
        vals = [gemmi.cif.as_string(v) for v in block.find_values(tag)]
        if vals:
            return [gemmi.Op(v).triplet() for v in vals]
    return None


def write_tkr(code, st, q, cif):
    # The group as its operators (any setting); Occ as the library input file
    # holds it: site multiplicity over the general multiplicity.
    ops = cif_operators(cif) or [op.triplet() for op in st.find_spacegroup().operations()]
    lines = ["TITLE " + code, "Cell %.5f %.5f %.5f %.4f %.4f %.4f" % st.cell.parameters]
    lines += ["Symm " + op for op in ops]
    images = {}
    for label, _, _ in expand(st, ops):
        images[label] = images.get(label, 0) + 1
    for site in st.sites:
        el = site.element.name
        sign = "+" if q[el] > 0 else "-"
        occ = site.occ * images[site.label] / len(ops)
        lines.append("Atom %s %s%s%d %.6f %.6f %.6f 0.5 %.6f" % (site.label, el, sign, abs(q[el]), *site.fract, occ))
    lines += ["DISTANCE", "VDIST", "DMAX %.2f 0.0" % DMAX]
    with open(os.path.join(work, code + ".tkr"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return ops


def listing_tables(lst):
    d0b, radius = {}, {}
    for m in re.finditer(r"Type\s*\d+: (\S+)\s+with type\s*\d+: (\S+)\s+d0=\s*([\d.]+)\s+B0=\s*([\d.]+)", lst):
        d0b[(m.group(1), m.group(2))] = (float(m.group(3)), float(m.group(4)))
    for m in re.finditer(r"(?:Cation|Anion) +\(Eff\. radius\): (\S+) *\(\s*([\d.]+)\)", lst):
        radius[m.group(1)] = float(m.group(2))
    return d0b, radius


def sums_file(code):
    out = {}
    for line in text(code + "_sum.bvs").splitlines():
        w = line.split()
        if len(w) >= 7 and re.match(r"^[A-Za-z]", w[0]) and re.match(r"^-?\d", w[-2] if "(" not in w[-1] else "0"):
            # label eff d_aver(s) distort valence bvs(sigma)
            m = re.match(r"\s+(\S+)\s+([\d.]+)\s+([\d.]+)\(\s*\d+\)\s+(-?[\d.]+)\s+(-?[\d.]+)\s+([\d.]+)\(", line)
            if m:
                out[m.group(1)] = float(m.group(6))
    return out


def species_name(el, q):
    return "%s%s%d" % (el.upper(), "+" if q > 0 else "-", abs(q))


def neighbours(st, ops, dmax):
    """Per asymmetric site: (site, Cartesian position, [(element, distance, Cartesian position)]) of
    every atom within dmax, from gemmi's unit-cell expansion and all lattice translations in reach."""
    frac_to_cart = np.array(st.cell.orth.mat.tolist())
    cell_sites = expand(st, ops)
    fx = np.array([f for _, _, f in cell_sites])
    els = [e for _, e, _ in cell_sites]
    reach = [int(math.ceil(dmax / l)) + 1 for l in (st.cell.a, st.cell.b, st.cell.c)]
    shifts = np.array([(i, j, k) for i in range(-reach[0], reach[0] + 1) for j in range(-reach[1], reach[1] + 1)
                       for k in range(-reach[2], reach[2] + 1)], dtype=float)
    res = []
    for site in st.sites:
        p = np.array([site.fract.x, site.fract.y, site.fract.z])
        pc = frac_to_cart @ p
        found = []
        for el, f in zip(els, fx):
            cart = (frac_to_cart @ (f[None, :] + shifts).T).T
            d = np.linalg.norm(cart - pc, axis=1)
            for dd, cc in zip(d, cart):
                if 0.01 < dd <= dmax:
                    found.append((el, float(dd), cc))
        res.append((site, pc, found))
    return res


def ligands(center_el, neigh, q, radius):
    f = 1 + TOL / 100
    out = []
    rc = radius[species_name(center_el, q[center_el])]
    for el, d, cart in neigh:
        if (q[el] > 0) == (q[center_el] > 0):
            continue
        if d > f * (rc + radius[species_name(el, q[el])]):
            continue
        out.append((el, d, cart))
    return out


def polyhedron_block(lst, label):
    at = lst.find(" Central Atom (Fract. & Cartesian Coord.): " + label + " ")
    if at < 0:
        return None
    return lst[at:lst.find("\n \n", at)]


def value(block, label):
    m = re.search(re.escape(label) + r"\s*(-?[\d.]+)", block)
    return float(m.group(1)) if m else None


def sums_against_numpy(case, code, st, ops, q):
    """The listing's d0, b and radii against the published tables, and every
    sum of <code>_sum.bvs against numpy over gemmi's expansion."""
    lst = text(code + ".bvs")
    listed_d0b, listed_radius = listing_tables(lst)
    d0b = {pair: bv_published.d0b(*pair) for pair in listed_d0b}
    radius = {ion: bv_published.ionic_radius(ion) for ion in listed_radius}
    for pair, (d0, bb) in listed_d0b.items():
        want = d0b[pair]
        check(want is not None and abs(d0 - want[0]) <= 6e-4 and abs(bb - want[1]) <= 6e-4,
              "%s: listed d0, b of %s %s, published %s" % (case, pair, (d0, bb), want))
    for ion, r in listed_radius.items():
        check(radius[ion] is not None and abs(r - radius[ion]) <= 6e-4,
              "%s: listed radius of %s %s, published %s" % (case, ion, r, radius[ion]))
    sums = sums_file(code)
    neigh = neighbours(st, ops, DMAX)
    numpy_bvs = {}
    for site, pos, found in neigh:
        el = site.element.name
        bvs = 0.0
        for e2, d, _ in ligands(el, found, q, radius):
            cat, an = (species_name(el, q[el]), species_name(e2, q[e2])) if q[el] > 0 else \
                (species_name(e2, q[e2]), species_name(el, q[el]))
            d0, bb = d0b[(cat, an)]
            bvs += math.exp((d0 - d) / bb)
        numpy_bvs[site.label] = bvs
        got = sums.get(site.label)
        check(got is not None, "%s %s: no sum in the summary file" % (case, site.label))
        if got is not None:
            check(abs(got - bvs) <= 6e-4, "%s %s: BVS %.4f, numpy %.4f" % (case, site.label, got, bvs))
    return lst, sums, neigh, radius, numpy_bvs


for case in CASES:
    cif = os.path.join(testdata, case + ".cif")
    st = gemmi.read_small_structure(cif)
    st.setup_cell_images()
    pmg, q = charges_of(cif)
    code = case
    ops = write_tkr(code, st, q, cif)
    status, screen = run(code)
    check(status == 0, "%s: exit status %d\n%s" % (case, status, screen))
    if status != 0:
        continue
    lst, sums, neigh, radius, numpy_bvs = sums_against_numpy(case, code, st, ops, q)
    for site, pos, found in neigh:
        el = site.element.name
        got, bvs = sums.get(site.label), numpy_bvs[site.label]
        if got is None:
            continue
        # plausibility against pymatgen's own parameters
        idx = [k for k, s in enumerate(pmg) if s.distance_from_point(pmg.lattice.get_cartesian_coords(
            [site.fract.x, site.fract.y, site.fract.z])) < 1e-3]
        if idx:
            psite = pmg[idx[0]]
            nn = pmg.get_neighbors(psite, 3.0)
            pm = calculate_bv_sum(psite, nn)
            formal = abs(q[el])
            check(abs(got - formal) < 0.6 or abs(got - abs(pm)) < 0.5,
                  "%s %s: BVS %.3f, formal %d (pymatgen %.3f)" % (case, site.label, got, formal, abs(pm)))
            print("  %-4s BVS %.3f  numpy %.3f  pymatgen %.3f  formal %d" % (site.label, got, bvs, abs(pm), formal))
    # Bond-length distributions: counts and groups per element pair.
    pairs = {}
    for site, pos, found in neigh:
        for el, d, _ in found:
            pairs.setdefault((site.element.name.upper(), el.upper()), []).append(d)
    for (a, b), ds in pairs.items():
        m = re.search(r" Bond type: %-2s - %-2s      Num:\s*(\d+)\n  Num. Bonds         Distance\n((?:   .*\n)+)"
                      % (re.escape(a), re.escape(b)), lst)
        check(m is not None, "%s: no distribution %s-%s" % (case, a, b))
        if not m:
            continue
        check(int(m.group(1)) == len(ds), "%s %s-%s: %s bonds, gemmi %d" % (case, a, b, m.group(1), len(ds)))
        ds = sorted(ds)
        groups = []
        for d in ds:
            if groups and abs(d - groups[-1][0]) <= 0.001:
                groups[-1][1] += 1
            else:
                groups.append([d, 1])
        got = [(float(l.split()[1]), int(l.split()[0])) for l in m.group(2).splitlines()]
        check(len(got) == len(groups), "%s %s-%s: %d groups, gemmi %d" % (case, a, b, len(got), len(groups)))
        for (gd, gn), (rd, rn) in zip(got, groups):
            check(gn == rn and abs(gd - rd) < 2e-4, "%s %s-%s: group %d at %.4f, gemmi %d at %.4f"
                  % (case, a, b, gn, gd, rn, rd))
    # Polyhedra of TiO6 and CaF8 against scipy and numpy.
    for label in {"TiO2_rutile": ["Ti1", "Ti"], "CaTiO3": ["Ti1"], "CaF2_fluorite": ["Ca1", "Ca"]}.get(case, []):
        block = polyhedron_block(lst, label)
        if block is None:
            continue
        site, pos, found = next(n for n in neigh if n[0].label == label)
        lig = np.array([c for _, _, c in ligands(site.element.name, found, q, radius)])
        n = len(lig)
        check(value(block, " Coordination number:") == n, "%s %s: coordination %s, numpy %d"
              % (case, label, value(block, " Coordination number:"), n))
        vol = scipy_spatial.ConvexHull(lig).volume
        check(abs(value(block, " Polyhedron volume:") - vol) < 1.5e-3, "%s %s: volume %s, scipy %.4f"
              % (case, label, value(block, " Polyhedron volume:"), vol))
        # Least-squares sphere centre of the ligands.
        A = np.hstack([2 * lig, np.ones((n, 1))])
        sol = np.linalg.lstsq(A, (lig ** 2).sum(1), rcond=None)[0]
        c = sol[:3]
        r = np.linalg.norm(lig - c, axis=1)
        d, s = r.mean(), r.std(ddof=1)
        e = np.linalg.norm(c - pos)
        k = {4: 0.5132002, 6: 1.3333334, 8: 1.81571}[n]
        vi = k * d ** 3
        for lab, want in [(" Distance of the central atom to Centroid:", e), (" Linear eccentricity:", e / d),
                          (" Linear  asphericity:", s / d), (" Linear   sphericity:", 1 - s / d),
                          (" Volume of the idealized Polyhedron:", vi),
                          (" Volume   discrepancy factor (v%)  :", 100 * (vi - vol) / vi),
                          (" Volume  asphericity:", 3 * s / d)]:
            got = value(block, lab)
            check(got is not None and abs(got - want) < 1.5e-3, "%s %s:%s %s, numpy %.4f" % (case, label, lab, got, want))
        polyhedra_checked.append(case + " " + label)
        m = re.search(r" Average distance from Centroid: ([\d.]+)", block)
        check(m and abs(float(m.group(1)) - d) < 1.5e-3, "%s %s: average distance %s, numpy %.4f"
              % (case, label, m and m.group(1), d))
    print("%-18s checked" % case)

# A valence-sum map of H+ in rutile: the grid read with numpy equals a numpy
# recomputation with the map's own d0 and b (printed to 3 decimals: 0.15 %); the VESTA file's CIF reads in
# gemmi with the cell and its grid is there.
with open(os.path.join(root, "tools/bond-valence/tests/data/rutile.tkr")) as fh:
    tkr = fh.read()
with open(os.path.join(work, "rmap.tkr"), "w") as fh:
    fh.write(tkr + "MAP 6 6 4 H+1 8.0\n")
status, screen = run("rmap")
check(status == 0, "rutile map: exit status %d\n%s" % (status, screen))
if status == 0:
    raw = open(os.path.join(work, "rmap_bvs.pgrid"), "rb").read()
    dims = np.frombuffer(raw[112:124], dtype="<i4")
    grid = np.frombuffer(raw[152:], dtype="<f4")
    check(list(dims) == [6, 6, 4], "rutile map: grid %s" % list(dims))
    d0, b = map(float, re.search(r"H\+1  with type  \d: O-2  d0=\s*(\S+)\s+B0=\s*(\S+)",
                                 text("rmap.map")).groups())
    st = gemmi.read_small_structure(os.path.join(root, "tools/bond-valence/tests/data/rutile.cif"))
    ops = cif_operators(os.path.join(root, "tools/bond-valence/tests/data/rutile.cif"))
    st.sites[1].fract = gemmi.Fractional(0.3051, 0.3051, 0.0)
    M = np.array([[4.593, 0, 0], [0, 4.593, 0], [0, 0, 2.959]])
    oxygens = np.array([f for _, el, f in expand(st, ops) if el == "O"])
    t = np.stack(np.meshgrid(*[np.arange(-4, 5)] * 3, indexing="ij"), -1).reshape(-1, 3)
    n = 0
    for k in range(4):
        for j in range(6):
            for i in range(6):
                P = np.array([i / 6, j / 6, k / 4])
                v = 0.0
                for X in oxygens:
                    d = np.linalg.norm((X + t - P) @ M.T, axis=1)
                    d = d[(d <= 8.0) & (d > 1e-4)]
                    v += np.sum(np.exp((d0 - d) / b))
                check(abs(grid[n] - v) <= 1e-4 + 1.5e-3 * v,  # d0 and b are printed to 3 decimals
                      "rutile map at %s: %.5f, numpy %.5f" % (P, grid[n], v))
                n += 1
    vesta = text("rmap_str.vesta").splitlines()
    check(vesta[8] == "rmap_gen.cif" and vesta[11] == "+1.000000E+000 rmap_bvs.pgrid", "rutile map: VESTA file")
    gen = gemmi.read_small_structure(os.path.join(work, "rmap_gen.cif"))
    check(abs(gen.cell.a - 4.593) < 1e-4 and abs(gen.cell.c - 2.959) < 1e-4 and len(gen.sites) == 2,
          "rutile map: generated CIF")
    print("rutile H+ map: %d grid points checked" % n)

# The same map within 0.2 of the valence of H+: a point keeps its sum only
# when |V - 1| <= 0.2 and the repulsion sum (rho/d)^18 of the Ti ions, rho
# = 0.99 (r(H+) + r(Ti4+)) from the map's own radii, is at most 0.01.
with open(os.path.join(work, "rmapd.tkr"), "w") as fh:
    fh.write(tkr + "MAP 12 12 8 H+1 4.0 0.2\n")
status, screen = run("rmapd")
check(status == 0, "rutile map within 0.2: exit status %d\n%s" % (status, screen))
if status == 0 and "oxygens" in globals():  # the oxygens and cell of the map above
    grid = np.frombuffer(open(os.path.join(work, "rmapd_bvs.pgrid"), "rb").read()[152:], dtype="<f4")
    mp = text("rmapd.map")
    d0, b = map(float, re.search(r"H\+1  with type  \d: O-2  d0=\s*(\S+)\s+B0=\s*(\S+)", mp).groups())
    rh, rti = (float(re.search(r"Cation \(Eff\. radius\): %s *\(\s*([\d.]+)\)" % ion, mp).group(1))
               for ion in (r"H\+1", r"TI\+4"))
    titans = np.array([f for _, el, f in expand(st, ops) if el == "Ti"])
    t = np.stack(np.meshgrid(*[np.arange(-2, 3)] * 3, indexing="ij"), -1).reshape(-1, 3)
    n = kept = 0
    want_max = 0.0
    for k in range(8):
        for j in range(12):
            for i in range(12):
                P = np.array([i / 12, j / 12, k / 8])
                v = rep = 0.0
                for X in oxygens:
                    d = np.linalg.norm((X + t - P) @ M.T, axis=1)
                    v += np.sum(np.exp((d0 - np.maximum(d[d <= 4.0], 1e-4)) / b))
                for X in titans:
                    d = np.linalg.norm((X + t - P) @ M.T, axis=1)
                    rep += np.sum((0.99 * (rh + rti) / np.maximum(d[d <= 4.0], 1e-4)) ** 18)
                want = v if abs(v - 1.0) <= 0.2 and rep <= 0.01 else 0.0
                want_max = max(want_max, want)
                check(abs(grid[n] - want) <= 1e-4 + 1.5e-3 * want,
                      "rutile map within 0.2 at %s: %.5f, numpy %.5f" % (P, grid[n], want))
                kept += want > 0
                n += 1
    check(kept > 0 and want_max > 1.15, "rutile map within 0.2: %d points kept, largest %.3f" % (kept, want_max))
    print("rutile H+ map within 0.2: %d of %d points kept, largest %.3f" % (kept, n, want_max))

# The large structure from its CIF: no charges, distances only, a normal end.
shutil.copy(os.path.join(root, "lib/io/structure_files/tests/data/1517474.cif"), os.path.join(work, "zn2dobdc.cif"))
with open(os.path.join(work, "zn2dobdc.bvs"), "w") as fh:
    fh.write("earlier listing\n")
status, screen = run("zn2dobdc")
check(status == 0 and "No bond-valence sums: ionic charges must be provided" in screen,
      "1517474.cif: exit status %d (no sums: 0) or no reason on the screen\n%s" % (status, screen))
check(os.path.exists(os.path.join(work, "TKR_file.tkr")), "1517474.cif: no starting TKR_file.tkr")
listing = text("zn2dobdc.bvs")
check("Bond-Valence calculations imposible: ionic charges must be provided!" in listing and
      "Distances less than" in listing, "1517474.cif: the listing holds no distances or no reason for the missing sums")

# Cation and anion on one site: neither has a ligand, so the summary has no
# row for either and gives no instability index (not 0.00).
with open(os.path.join(work, "onesite.tkr"), "w") as fh:
    fh.write("Cell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na1 Na+1 0 0 0 1 0.02083\n"
             "Atom Cl1 Cl-1 0 0 0 1 0.02083\n")
status, screen = run("onesite")
summary = text("onesite_sum.bvs") if os.path.exists(os.path.join(work, "onesite_sum.bvs")) else ""
rows = [l.split()[0] for l in summary.splitlines() if l.startswith("    Na1") or l.startswith("    Cl1")]
check(rows == [] and "Title:" in summary and "No Global Instability Index" in summary and "GII(a)" not in summary,
      "cation and anion on one site: summary\n%s" % summary)

# A lone cation with no ligand adds no term to the instability indices but
# stays in their divisors (Num_Atoms and N_Atoms_UCell, 4 here): TiO2
# molecule and a Na far from it in P1.  The indices from the summary's own
# sums (three decimals; r1 = BVS - |q|, mult 1, occupancy 1).
with open(os.path.join(work, "lone.tkr"), "w") as fh:
    fh.write("Cell 20 20 20 90 90 90\nSpgr P 1\nAtom Ti1 Ti+4 0 0 0 1 1\nAtom O1 O-2 0.1 0 0 1 1\n"
             "Atom O2 O-2 0 0.1 0 1 1\nAtom Na1 Na+1 0.5 0.5 0.5 1 1\n")
status, screen = run("lone")
summary = text("lone_sum.bvs") if os.path.exists(os.path.join(work, "lone_sum.bvs")) else ""
rows = [re.match(r"^    (Ti1|O1|O2) .*\)\s+[-\d.]+\s+([-\d.]+)\s+([-\d.]+)\(", l) for l in summary.splitlines()]
r1 = [float(m.group(3)) - abs(float(m.group(2))) for m in rows if m]
gii = {}
for l in summary.splitlines():
    m = re.search(r"(Old Global Instability Index|GII\([abc]\)).*=\s*([-\d.]+) (/100|%)$", l)
    if m:
        gii[m.group(1)] = float(m.group(2))
want = {"Old Global Instability Index": 100 * math.sqrt(sum(x * x for x in r1) / 4),
        "GII(a)": 100 * sum(abs(x) for x in r1) / 4,
        "GII(b)": 100 * sum(abs(x) / q for x, q in zip(r1, (4, 2, 2))) / 4,
        "GII(c)": 100 * math.sqrt(sum(x * x for x in r1) / 4)}
check(status == 0 and len(r1) == 3 and not any(l.startswith("    Na1") for l in summary.splitlines()) and
      all(k in gii and abs(gii[k] - v) < 0.06 for k, v in want.items()),
      "lone Na: indices %s, from the sums of the 3 bonded atoms over 4 %s\n%s" % (gii, want, summary))

# Charges given by the CIF itself: type symbols (Ti4+, O2-), the atom-type
# list's oxidation numbers, or both.  The run reads them, its sums equal numpy
# and its starting .tkr carries them in the Charge column.
for code, cif, q in [("rutile_ions", os.path.join(root, "tools/bond-valence/tests/data/rutile_ions.cif"),
                      {"Ti": 4, "O": -2}),
                     ("catio3_cif", os.path.join(testdata, "CaTiO3.cif"), {"Ca": 2, "Ti": 4, "O": -2}),
                     ("quartz", os.path.join(root, "tools/bond-valence/tests/data/quartz.cif"), {"Si": 4, "O": -2})]:
    shutil.copy(cif, os.path.join(work, code + ".cif"))
    status, screen = run(code)
    check(status == 0 and os.path.exists(os.path.join(work, code + "_sum.bvs")),
          "%s.cif: exit status %d, no sums\n%s" % (code, status, screen))
    if status != 0:
        continue
    st = gemmi.read_small_structure(cif)
    ops = cif_operators(cif) or [op.triplet() for op in st.find_spacegroup().operations()]
    sums_against_numpy(code + ".cif", code, st, ops, q)
    atoms = [l.split() for l in text("TKR_file.tkr").splitlines() if l.upper().startswith("ATOM")]
    check(len(atoms) == len(st.sites), "%s.cif: TKR_file.tkr has %d atoms" % (code, len(atoms)))
    for w, site in zip(atoms, st.sites):
        check(abs(float(w[9]) - q[site.element.name]) < 1e-3,
              "%s.cif: TKR_file.tkr charge of %s %s, the CIF gives %d" % (code, w[1], w[9], q[site.element.name]))
    print("%s.cif: charges read, %d sums checked" % (code, len(sums_file(code))))

check(len(polyhedra_checked) == 3, "polyhedra checked: %s" % polyhedra_checked)
print("polyhedra checked:", ", ".join(polyhedra_checked))
for f in failures:
    print("FAIL:", f)
print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
raise SystemExit(1 if failures else 0)
