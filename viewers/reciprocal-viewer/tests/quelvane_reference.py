"""quelvane's core against cctbx and numpy.

- lattice points of triclinic, monoclinic and hexagonal P1 cells: the index
  set equals cctbx miller.build_set (d >= d_min, Friedel mates apart), each d
  equals unit_cell.d, and |Plane_Xyz| = 1/d (the frame matrix keeps lengths);
- a zone plane: its points are the brute-force numpy set of k r1 + l r2
  with d >= d_min, and their frame coordinates keep every inner product;
- the generated list of a P21/c structure: its indices equal cctbx's set
  without systematic absences (expand_to_p1 of build_set), its largest
  1/d is 1/D_min, and Fcalc follows cctbx direct summation.
"""
import math
import os
import tempfile

import telk_reference as ref

np, cctbx = ref.require("numpy", "cctbx")
from cctbx import crystal, miller, uctbx, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

fails = []


def check(cond, what):
    if not cond:
        fails.append(what)


def run(tkr_text, *argv):
    with tempfile.TemporaryDirectory() as d:
        p = os.path.join(d, "x.tkr")
        with open(p, "w") as f:
            f.write(tkr_text)
        out = ref.run_driver([p, *argv])
    rows = {"REF": [], "EST": [], "SPOT": []}
    for line in out.splitlines():
        w = line.split()
        if w and w[0] in rows:
            rows[w[0]].append([float(x) for x in w[1:]])
    return {k: np.array(v) for k, v in rows.items()}


CELLS = {
    "triclinic": (5.1, 6.3, 7.2, 78.0, 84.0, 71.0),
    "monoclinic": (7.1, 9.2, 11.6, 90.0, 97.4, 90.0),
    "hexagonal": (4.9, 4.9, 5.4, 90.0, 90.0, 120.0),
}
DMIN = 1.1

for name, cell in CELLS.items():
    text = "cell %s\nspgr P 1\nD_MIN %g\n" % (" ".join(map(str, cell)), DMIN)
    r = run(text, "lattice")
    est = r["EST"]
    uc = uctbx.unit_cell(cell)
    sym = crystal.symmetry(unit_cell=uc, space_group_symbol="P1")
    ms = miller.build_set(sym, anomalous_flag=True, d_min=DMIN)
    want = set(ms.indices())
    got = set(tuple(int(x) for x in row[:3]) for row in est)
    check(got == want, f"{name}: lattice indices {len(got)} vs cctbx {len(want)}")
    d_ref = np.array(uc.d(flex.miller_index([tuple(int(x) for x in row[:3]) for row in est])))
    check(np.allclose(est[:, 3], d_ref, rtol=2e-5), f"{name}: d-spacings")
    check(np.allclose(np.linalg.norm(est[:, 4:7], axis=1), 1 / d_ref, rtol=2e-5), f"{name}: frame lengths")
    # A zone plane, brute force.
    r1, r2 = np.array([1, 1, 0]), np.array([0, -1, 1])
    rp = run(text, "plane", *r1, *r2, DMIN)["EST"]
    F = np.array(uc.fractionalization_matrix()).reshape(3, 3)
    G = F @ F.T  # reciprocal metric
    brute = set()
    for k in range(-40, 41):
        for l in range(-40, 41):
            h = k * r1 + l * r2
            if (k or l) and 1 / math.sqrt(h @ G @ h) >= DMIN:
                brute.add(tuple(int(x) for x in h))
    check(set(tuple(int(x) for x in row[:3]) for row in rp) == brute, f"{name}: zone plane points")
    H = rp[:, :3]
    check(np.allclose(rp[:, 4:7] @ rp[:, 4:7].T, H @ G @ H.T, atol=2e-5), f"{name}: plane inner products")
    check(np.allclose(rp[:, 6], 0, atol=1e-5), f"{name}: plane points at z = 0")

# A P21/c structure: absences and structure factors.
cell = (7.1, 9.2, 11.6, 90.0, 97.4, 90.0)
atoms = [("C1", "C", (0.10, 0.20, 0.30), 1.2), ("O1", "O", (0.33, 0.12, 0.41), 0.9),
         ("N1", "N", (0.27, 0.38, 0.15), 1.5)]
text = "cell %s\nspgr P 21/c\nD_MIN 1.5\n" % " ".join(map(str, cell))
for lab, el, xyz, b in atoms:
    text += "atom %s %s %g %g %g %g\n" % (lab, el, *xyz, b)
r = run(text, "none")["REF"]
sym = crystal.symmetry(unit_cell=cell, space_group_symbol="P 1 21/c 1")
ms = miller.build_set(sym, anomalous_flag=True, d_min=1.5).expand_to_p1()
got = [tuple(int(x) for x in row[:3]) for row in r]
check(set(got) == set(ms.indices()), f"P21/c list {len(set(got))} vs cctbx {ms.size()}")
check(len(got) == len(set(got)), "P21/c list repeats indices")
check(abs(2 * r[:, 3].max() - 1 / 1.5) < 1e-3, f"P21/c list reaches 1/d = {2 * r[:, 3].max():.4f}")
sc = []
for lab, el, xyz, b in atoms:
    sc.append(xray.scatterer(label=lab, site=xyz, u=b / (8 * math.pi ** 2), scattering_type=el))
xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(sc))
xs.scattering_type_registry(table="it1992")
idx = flex.miller_index(got)
fset = miller.set(sym, idx, anomalous_flag=True)
fref = np.abs(np.array(fset.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()))
ours = r[:, 5]
scale = np.median(ours / np.maximum(fref, 1e-9))
check(abs(scale - 1) < 0.02, f"Fcalc scale to cctbx |F|: {scale:.4f}")
big = fref > 0.1 * fref.max()
check(np.allclose(ours[big], fref[big], rtol=0.02), "Fcalc follows cctbx direct summation")


# Cell search from ED tilt series about a common reciprocal axis.
def recip_basis(cell):
    uc = uctbx.unit_cell(cell)
    F = np.array(uc.fractionalization_matrix()).reshape(3, 3)
    return F.T  # columns a*, b*, c* in Cartesian inverse angstroms


def ed_series(cell, axis, zones, noise, rng):
    B = recip_basis(cell)
    u1 = B @ np.array(axis, float)
    e1 = u1 / np.linalg.norm(u1)
    lines, y = [], None
    for zone in zones:
        # the plane of the zone through the axis: u2 = axis x zone in index space, reduced
        h2 = np.cross(np.array(zone), np.array(axis))
        g = np.gcd.reduce(np.abs(h2[h2 != 0]))
        u2 = B @ (h2 / g)
        perp = u2 - (u2 @ e1) * e1
        if y is None:
            y = perp / np.linalg.norm(perp)
            z = np.cross(e1, y)
        phi = math.degrees(math.atan2(perp @ z, perp @ y))
        ang = math.degrees(math.acos(u1 @ u2 / np.linalg.norm(u1) / np.linalg.norm(u2)))
        m1, m2 = np.linalg.norm(u1), np.linalg.norm(u2)
        if noise:
            # the tilt axis is common to every plane; the other basis vector
            # of each pattern carries the measuring error
            m2 *= 1 + rng.uniform(-noise, noise)
            ang *= 1 + rng.uniform(-noise / 4, noise / 4)
        lines.append("%.6f %.6f %.4f %.4f P ! zone %s" % (m1, m2, ang, phi, zone))
    return "reciprocal_bases\n" + "\n".join(lines) + "\nend_reciprocal_bases\n"


def search(ed_text):
    with tempfile.TemporaryDirectory() as d:
        ed = os.path.join(d, "x.eld")
        with open(ed, "w") as f:
            f.write(ed_text)
        p = os.path.join(d, "x.tkr")
        with open(p, "w") as f:
            f.write("cell 10 10 10 90 90 90\nspgr P 1\nD_MIN 0.7\nELDFIL %s\n" % ed)
        out = ref.run_driver([p, "search"])
    cell = None
    ctype = ""
    for line in out.splitlines():
        if line.startswith("CELL "):
            cell = tuple(float(x) for x in line.split()[1:])
        if line.startswith(" -> Cell #   1:"):
            ctype = line.split("Cell-Type:")[1].strip()
    return cell, ctype, out


from cctbx.sgtbx import lattice_symmetry  # noqa: E402

rng = np.random.default_rng(7)
SEARCH = [
    ("orthorhombic", (5.2, 7.3, 9.1, 90, 90, 90), (1, 0, 0), [(0, 0, 1), (0, 1, 0), (0, 1, 1), (0, 1, -1), (0, 1, 2)]),
    ("monoclinic", (6.1, 7.9, 9.4, 90, 103.0, 90), (0, 1, 0), [(1, 0, 0), (0, 0, 1), (1, 0, 1), (1, 0, -1), (2, 0, 1)]),
]
for name, cell, axis, zones in SEARCH:
    true = uctbx.unit_cell(cell)
    want_sys = lattice_symmetry.group(true.niggli_cell(), max_delta=1.0).crystal_system()
    for noise in (0.0, 0.02):
        found, ctype, out = search(ed_series(cell, axis, zones, noise, rng))
        tag = f"{name} noise {noise}"
        if found is None:
            fails.append(f"{tag}: no cell found\n{out}")
            continue
        fn, tn = uctbx.unit_cell(found).niggli_cell(), true.niggli_cell()
        if noise == 0:
            ok = fn.is_similar_to(tn, 0.01, 1.0)
        else:
            # near 90 degrees noise may flip the Niggli form (all acute or all
            # obtuse): compare lengths and the departures of the angles from 90
            fp, tp = np.array(fn.parameters()), np.array(tn.parameters())
            ok = (np.allclose(np.sort(fp[:3]), np.sort(tp[:3]), rtol=0.02)
                  and np.allclose(np.sort(abs(fp[3:] - 90)), np.sort(abs(tp[3:] - 90)), atol=1.0))
        check(ok, f"{tag}: found {found} not similar to {cell}")
        check(want_sys.lower() in ctype.lower(), f"{tag}: type '{ctype}' not {want_sys}")

if fails:
    print("\n".join(fails))
    raise SystemExit(1)
print("quelvane core: lattices, planes, absences and Fcalc agree with cctbx")
