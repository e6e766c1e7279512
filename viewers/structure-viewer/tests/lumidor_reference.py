"""What lumidor builds from scene files and CIFs against independent packages:
atoms in the display box against gemmi's and cctbx's expansion of the cell,
bond segments against the pairs within the same cut-off (cctbx's sites, scipy's
k-d tree; also bonds several cell edges long), polyhedra against
scipy.spatial.ConvexHull (qhull), moments against a numpy evaluation of the
magnetic block, and the round trip of every scene.

Usage: lumidor_reference.py DRIVER   (fixtures in TELK_TEST_DATA_DIR)
"""
import math
from fractions import Fraction
import os
import subprocess
import sys
import tempfile

import numpy as np

try:
    import gemmi
    from cctbx import crystal, sgtbx
    from scipy.spatial import ConvexHull, cKDTree
except ImportError as e:  # pragma: no cover
    print("SKIP:", e)
    sys.exit(77)

DRIVER = sys.argv[1]
DATA = os.environ.get("TELK_TEST_DATA_DIR", os.path.join(os.path.dirname(__file__), "data"))
BOX = (-0.15, 1.15)
failures = []


def run(*args):
    r = subprocess.run([DRIVER, *args], capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"{args}: {r.stderr}")
    return r.stdout


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def in_box(p, box=(BOX,) * 3):
    return all(lo - 1e-6 <= x <= hi + 1e-6 for x, (lo, hi) in zip(p, box))


def box_copies(sites, box=(BOX,) * 3):
    """(label, element, frac) of every lattice copy of the unit-cell sites in the box."""
    lo = np.array([math.floor(b[0]) - 1 for b in box])
    n = [math.ceil(b[1]) + 1 - int(l) + 1 for b, l in zip(box, lo)]
    out = []
    for lab, el, f in sites:
        for t in np.ndindex(*n):
            p = np.array(f) + np.array(t) + lo
            if in_box(p, box):
                out.append((lab, el, p))
    return out


def match(ours, theirs, tol=2e-3):
    """Every point of one list has its own partner in the other, label by label."""
    if len(ours) != len(theirs):
        return False
    by = {}
    for lab, p in theirs:
        by.setdefault(lab, []).append(np.array(p))
    for lab, p in ours:
        cand = by.get(lab, [])
        k = next((i for i, q in enumerate(cand) if np.max(np.abs(q - p)) < tol), None)
        if k is None:
            return False
        cand.pop(k)
    return True


def driver_atoms(path):
    out = []
    for line in run("atoms", path).splitlines():
        w = line.split()
        out.append((w[0], np.array([float(x) for x in w[1:4]])))
    return out


def gemmi_sites(path):
    st = gemmi.read_small_structure(path)
    sites = [(s.label, s.type_symbol, [s.fract.x, s.fract.y, s.fract.z]) for s in st.get_all_unit_cell_sites()]
    cell = st.cell
    return sites, [cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma], st


def cctbx_sites(cell, symbol_or_ops, atoms):
    """Unit-cell sites by cctbx's space group: (label, element, frac) mod 1, duplicates removed."""
    if isinstance(symbol_or_ops, str):
        group = sgtbx.space_group_info(symbol_or_ops).group()
    else:
        group = sgtbx.space_group()
        for op in symbol_or_ops:
            group.expand_smx(sgtbx.rt_mx(op))
    sym = crystal.symmetry(unit_cell=cell, space_group=group)
    out = []
    for lab, el, x in atoms:
        seen = []
        for op in sym.space_group().all_ops():
            y = np.array(op * tuple(x)) % 1.0
            y[np.abs(y - 1) < 1e-6] = 0
            if not any(np.max(np.abs(((y - s) + 0.5) % 1 - 0.5)) < 1e-4 for s in seen):
                seen.append(y)
        out += [(lab, el, s) for s in seen]
    return out, sym.unit_cell()


def orth(uc):
    return np.array(uc.orthogonalization_matrix()).reshape(3, 3)


def reference_segments(copies, M, e1, e2, dmin, dmax):
    """Unordered pairs of in-box copies with elements e1-e2 and distance in range."""
    pts = np.array([c[2] for c in copies])
    cart = pts @ M.T
    tree = cKDTree(cart)
    segs = set()
    for i, j in tree.query_pairs(dmax + 1e-4):
        a, b = copies[i], copies[j]
        if {a[1], b[1]} != {e1, e2} and not (a[1] == e1 and b[1] == e2):
            continue
        d = np.linalg.norm(cart[i] - cart[j])
        if dmin <= d <= dmax and d > 0.01:
            segs.add(frozenset([tuple(np.round(pts[i], 3)), tuple(np.round(pts[j], 3))]))
    return segs


def driver_segments(path, e1, e2, dmin, dmax):
    """The drawn segments as a set; each bond is drawn once."""
    segs = set()
    lines = run("bonds", path, e1, e2, str(dmin), str(dmax)).splitlines()
    for line in lines:
        v = [float(x) for x in line.split()[1:7]]
        segs.add(normalise([[v[:3], v[3:]]]).pop())
    check(len(lines) == len(segs), f"{os.path.basename(path)}: {len(lines)} {e1}-{e2} segments drawn"
                                   f" in {dmin}-{dmax} A, {len(segs)} distinct")
    return segs


def round3(p):
    # Our positions carry the 0.0001 floor of the orbit rule.
    return tuple(np.round(np.where(np.abs(p) < 2e-4, 0.0, p), 3))


def normalise(segs):
    return {frozenset(round3(np.array(p)) for p in s) for s in segs}


def driver_polys(path, centre, e1, e2, dmin, dmax):
    polys, cur = [], None
    for line in run("polys", path, centre, e1, e2, str(dmin), str(dmax)).splitlines():
        w = line.split()
        if w[0] == "poly":
            cur = {"centre": [float(x) for x in w[2:5]], "ok": w[5] == "1", "v": [], "f": []}
            polys.append(cur)
        elif w[0] == "v":
            cur["v"].append([float(x) for x in w[1:4]])
        elif w[0] == "f":
            cur["f"].append([int(x) for x in w[1:4]])
    return polys


def hull_measures(v, faces):
    v = np.array(v)
    area = vol = 0.0
    for a, b, c in faces:
        x = np.cross(v[b] - v[a], v[c] - v[a])
        area += 0.5 * np.linalg.norm(x)
        vol += np.dot(v[a], x) / 6.0
    return area, vol


def check_polys(name, path, centre, e1, e2, dmin, dmax, want_vertices):
    polys = driver_polys(path, centre, e1, e2, dmin, dmax)
    check(len(polys) > 0, f"{name}: polyhedra on {centre}")
    for p in polys:
        check(len(p["v"]) == want_vertices, f"{name}: {centre} copy {p['centre']} has {len(p['v'])} ligands")
        h = ConvexHull(np.array(p["v"]))
        area, vol = hull_measures(p["v"], p["f"])
        check(abs(area - h.area) < 1e-3 * h.area and abs(vol - h.volume) < 1e-3 * h.volume,
              f"{name}: hull of {centre} copy: area {area:.4f} vs qhull {h.area:.4f}, volume {vol:.4f} vs {h.volume:.4f}")
        hv = set(h.vertices.tolist())
        ours = {i for f in p["f"] for i in f}
        check(ours == hv, f"{name}: hull vertices of {centre} equal qhull's")


def cif_case(name, e1, e2, dmin, dmax, centre=None, ligands=0):
    path = os.path.join(DATA, name)
    sites, cellp, st = gemmi_sites(path)
    ours = driver_atoms(path)
    ref = [(lab, p) for lab, el, p in box_copies(sites)]
    check(match(ours, ref), f"{name}: {len(ours)} atoms in the box, gemmi expands {len(ref)}")
    atoms = [(s.label, s.type_symbol, [s.fract.x, s.fract.y, s.fract.z]) for s in st.sites]
    ops = [op.triplet() for op in st.find_spacegroup().operations()] if st.find_spacegroup() else ["x,y,z"]
    csites, uc = cctbx_sites(cellp, ops, atoms)
    ref2 = [(lab, p) for lab, el, p in box_copies(csites)]
    check(match(ours, ref2), f"{name}: atoms in the box equal cctbx's expansion ({len(ref2)})")
    # Bonds: elements as the viewer stores them (two characters, first capital).
    el = {lab: e for lab, e, _ in csites}
    copies = [(lab, el[lab], p) for lab, e, p in box_copies(csites)]
    ref_segs = normalise(reference_segments(copies, orth(uc), e1, e2, dmin, dmax))
    our_segs = normalise(driver_segments(path, e1, e2, dmin, dmax))
    check(our_segs == ref_segs and len(ref_segs) > 0,
          f"{name}: {len(our_segs)} {e1}-{e2} bonds in {dmin}-{dmax} A, cctbx sites + k-d tree give {len(ref_segs)}")
    if centre:
        check_polys(name, path, centre, e1, e2, dmin, dmax, ligands)


# ---- Scene files of the main program: the symmetry of their SPACEG line.

def scene_lines(path):
    """Cell, symmetry (a symbol, or the SYMM list before the magnetic block),
    ATOM lines and box of a scene file."""
    cell, symbol, atoms, box, ops, block = None, None, [], None, [], False
    for raw in open(path):
        line = raw.strip()
        if not line or line[0] in "!#":
            continue
        w = line.split()
        key = w[0].upper()
        if line[0] == "{" or "MAG_STRUCTURE" in line.upper():
            block = True
        if key == "SYMM" and not block and symbol is None:
            ops.append(line[4:].strip())
        if key == "CELL":
            cell = [float(x) for x in w[1:7]]
        elif key == "SPACEG":
            symbol = line[6:].strip()
        elif key == "BOX":
            b = [float(x) for x in w[1:7]]
            box = ((b[0], b[1]), (b[2], b[3]), (b[4], b[5]))
        elif key == "ATOM":
            atoms.append((w[1], w[2], [float(x.split("(")[0]) for x in w[3:6]]))
    return cell, symbol or ops, atoms, box


def scene_case(name):
    path = os.path.join(DATA, name)
    cell, symbol, atoms, box = scene_lines(path)
    ours = driver_atoms(path)
    sites, _ = cctbx_sites(cell, symbol, atoms)
    ref = [(lab, p) for lab, el, p in box_copies(sites, box or (BOX,) * 3)]
    check(match(ours, ref), f"{name}: {len(ours)} atoms in the box, cctbx expands {len(ref)}")
    gops = list(gemmi.SpaceGroup(symbol).operations()) if isinstance(symbol, str) else \
        list(gemmi.GroupOps([gemmi.Op(o.replace(" ", "")) for o in symbol]))
    gs = []
    for lab, el, x in atoms:
        seen = []
        for op in gops:
            y = np.array(op.apply_to_xyz(x)) % 1.0
            if not any(np.max(np.abs(((y - s) + 0.5) % 1 - 0.5)) < 1e-4 for s in seen):
                seen.append(y)
        gs += [(lab, el, s) for s in seen]
    ref2 = [(lab, p) for lab, el, p in box_copies(gs, box or (BOX,) * 3)]
    check(match(ours, ref2), f"{name}: atoms in the box equal gemmi's expansion ({len(ref2)})")
    out = os.path.join(tempfile.mkdtemp(), "round.ykvx")
    r = subprocess.run([DRIVER, "roundtrip", path, out], capture_output=True, text=True)
    check(r.stdout.strip() == "same", f"{name}: read, written, read again: the same model")
    if r.stdout.strip() != "same":
        print(r.stdout[:3000])
    # What was written holds every value as the file gave it (positions
    # reduced into the cell), as 32-bit floats.
    was, now = file_values(path), file_values(out)
    for key in was:
        a, b = was[key], now.get(key)
        same = b is not None and len(a) == len(b) and all(
            (x == y) if not isinstance(x, np.ndarray) else bool(np.all(x == y)) for x, y in zip(a, b))
        check(same, f"{name}: {key} as read: {a[:4]} written as {None if b is None else b[:4]}")


def file_values(path):
    """Title, cell, box, propagation vectors, atom and moment positions and
    the moment terms of a scene file, as float32."""
    f32 = lambda ws: np.array([np.float32(float(x.split("(")[0])) for x in ws], dtype=np.float32)
    def cell_pos(ws):
        x = f32(ws)
        return np.where((x >= 0) & (x < 1), x, np.float32(x % np.float32(1)))
    v = {}
    block = False
    for raw in open(path):
        line = raw.strip()
        up = line.upper()
        if up.startswith("!TITLE:") and "title" not in v:
            v["title"] = [line[7:].strip()]
        if not line or line[0] in "!#":
            continue
        if line[0] == "{" or "MAG_STRUCTURE" in up:
            block = True
        w = line.split()
        key = w[0].upper()
        if key == "CELL":
            v["cell"] = [f32(w[1:7])]
        elif key == "BOX":
            v["box"] = [f32(w[1:7])]
        elif key == "ATOM" and not block:
            v.setdefault("atoms", []).append(cell_pos(w[3:6]))
        elif key == "K" and block:
            v.setdefault("k", []).append(f32(w[1:4]))
        elif key == "MATOM":
            v.setdefault("matoms", []).append(cell_pos(w[3:6]))
        elif key == "SKP":
            v.setdefault("terms", []).append(f32(w[3:9]))
    return v


# ---- Moments: the listing against numpy over the magnetic block.

def magnetic_block(path):
    k, symm, msym, groups, cur, lattice = [], [], [], [], None, "P"
    inside = False
    for raw in open(path):
        line = raw.strip()
        up = line.upper()
        if line.startswith("{") or "MAG_STRUCTURE" in up:
            inside = True
        if line.startswith("}") or "END_MAG_STRUCTURE" in up:
            inside = False
            continue
        if not inside:
            continue
        w = line.split()
        if not w:
            continue
        key = w[0].upper()
        if key == "LATTICE":
            lattice = w[1].lstrip("-")
        elif key == "K":
            k.append([float(x) for x in w[1:4]])
        elif key == "SYMM":
            symm.append(line[4:].strip())
            msym.append([])
        elif key == "MSYM":
            msym[-1].append(line[4:].strip())
        elif key == "MATOM":
            cur = {"x": [float(x) for x in w[3:6]], "terms": []}
            groups.append(cur)
        elif key == "SKP" and cur is not None:
            v = [float(x) for x in w[1:10]]
            cur["terms"].append(v)
    return lattice, k, symm, msym, groups


def parse_op(text, moment=False):
    """Rotation, translation and phase of an x,y,z (or u,v,w,phase) operator text."""
    parts = text.replace(" ", "").lower().split(",")
    phase = float(Fraction(parts[3])) if moment and len(parts) > 3 else 0.0
    xyz = [p.replace("u", "x").replace("v", "y").replace("w", "z") for p in parts[:3]] if moment else parts[:3]
    op = gemmi.Op(",".join(xyz))
    return np.array(op.rot, dtype=float) / op.DEN, np.array(op.tran, dtype=float) / op.DEN, phase


def moment_case(name):
    path = os.path.join(DATA, name)
    lattice, ks, symm, msym, groups = magnetic_block(path)
    listing = run("moments", path).splitlines()
    check(len(groups) > 0 and len(listing) > 3, f"{name}: {len(groups)} moment groups listed")
    # The listing's totals, in order: one per position and translation in the box.
    totals = [[float(x) for x in l.split()[:3]] for l in listing if l.startswith(" " * 56) and "---" not in l]
    cells = [tuple(int(v) for v in l.strip()[1:-1].split(",")) for l in listing if l.startswith(" " * 30 + "(")]
    cell, symbol, atoms, box = scene_lines(path)
    box = box or (BOX,) * 3
    cen = {"P": [[0, 0, 0]], "I": [[0, 0, 0], [.5, .5, .5]], "C": [[0, 0, 0], [.5, .5, 0]],
           "A": [[0, 0, 0], [0, .5, .5]], "B": [[0, 0, 0], [.5, 0, .5]],
           "F": [[0, 0, 0], [0, .5, .5], [.5, 0, .5], [.5, .5, 0]]}[lattice.upper()[:1] or "P"]
    want, n_sites = [], 0
    for g in groups:
        r0 = np.array(g["x"])
        r = r0 % 1.0
        t0 = r - r0
        sites = []  # (u, coefficients of every term at u), one per operator and centring
        for c in cen:
            for j, op in enumerate(symm):
                R, t, _ = parse_op(op)
                q = R @ r + t
                u = (q + c) % 1.0
                d = u - q
                coef = []
                for kn, st, *v in g["terms"]:
                    K = np.array(ks[int(kn) - 1])
                    Rm, _, ph = parse_op(msym[j][int(st) - 1], True)
                    S = Rm @ (np.array(v[0:3]) + 1j * np.array(v[3:6]))
                    coef.append(S * np.exp(-2j * np.pi * K.dot(d)) * np.exp(-2j * np.pi * ph))
                # Every position is listed, also one that repeats an earlier site.
                sites.append((u, coef))
        n_sites += len(sites)
        for u, coef in sites:
            for L in np.ndindex(*(int(math.trunc(hi)) - int(math.trunc(lo)) + 3 for lo, hi in box)):
                L = np.array(L) + np.array([int(math.trunc(lo)) - 1 for lo, hi in box])
                if not in_box(u + L, box):
                    continue
                M = np.zeros(3)
                for (kn, st, *v), S in zip(g["terms"], coef):
                    K = np.array(ks[int(kn) - 1])
                    phase = v[6] + K.dot(t0)
                    M += (S * np.exp(-2j * np.pi * (K.dot(L) + phase))).real
                want.append(M)
    listed = sum(1 for l in listing if len(l) == 27 and len(l.split()) == 3)
    check(listed == n_sites, f"{name}: {listed} positions listed: numpy finds {n_sites}")
    check(len(totals) == len(want) == len(cells) and len(want) > 0,
          f"{name}: {len(totals)} moments listed, numpy finds {len(want)} in the box")
    if len(totals) == len(want):
        err = max(float(np.max(np.abs(np.array(a) - b))) for a, b in zip(totals, want))
        check(err < 2e-3, f"{name}: listed moments equal numpy's within {err:.2e}")


# ---- Bonds longer than a cell edge: every cell image within the cut-off.

def long_bond_case(name, e1, e2, dmin, dmax, centre=None, neighbours=None):
    path = os.path.join(DATA, name)
    cell, symbol, atoms, box = scene_lines(path)
    sites, uc = cctbx_sites(cell, symbol, atoms)
    copies = box_copies(sites, box)
    M = orth(uc)
    ref_segs = normalise(reference_segments(copies, M, e1, e2, dmin, dmax))
    our_segs = normalise(driver_segments(path, e1, e2, dmin, dmax))
    check(our_segs == ref_segs and len(ref_segs) > 0,
          f"{name}: {len(our_segs)} {e1}-{e2} bonds in {dmin}-{dmax} A, k-d tree over the box gives {len(ref_segs)}")
    if centre is not None:
        # Bonds at one atom whose whole cut-off sphere lies in the box.
        pts = np.array([c[2] for c in copies])
        tree = cKDTree(pts @ M.T)
        want = len(tree.query_ball_point(M @ np.array(centre), dmax + 1e-4)) - 1
        c = round3(np.array(centre))
        got = sum(1 for s in our_segs if c in s)
        check(got == want == neighbours, f"{name}: {got} bonds at {centre} within {dmax} A, k-d tree {want}")


# ---- Cut-offs on both sides of each real distance (cctbx's distances):
# just above a distance its bonds are drawn, just below they are not.

def cctbx_distances(path, e1, e2, dmax):
    from cctbx import xray
    xs = list(xray.structure.from_cif(file_path=path).values())[0]
    sc = xs.scatterers()
    info = xs.show_distances(pair_asu_table=xs.pair_asu_table(distance_cutoff=dmax), out=open(os.devnull, "w"))
    return sorted({round(x.distance, 4) for x in info.distances_info
                   if {sc[x.i_seq].element_symbol(), sc[x.j_seq].element_symbol()} == {e1, e2}})


def cutoff_sides_case(name, e1, e2, dmax):
    path = os.path.join(DATA, name)
    ds = cctbx_distances(path, e1, e2, dmax)
    check(len(ds) > 0, f"{name}: cctbx finds {e1}-{e2} distances below {dmax} A: {ds}")
    sites, cellp, st = gemmi_sites(path)
    atoms = [(s.label, s.type_symbol, [s.fract.x, s.fract.y, s.fract.z]) for s in st.sites]
    ops = [op.triplet() for op in st.find_spacegroup().operations()]
    csites, uc = cctbx_sites(cellp, ops, atoms)
    el = {lab: e for lab, e, _ in csites}
    copies = [(lab, el[lab], p) for lab, e, p in box_copies(csites)]
    for i, d in enumerate(ds):
        gap = min([abs(d - o) for o in ds if o != d] + [0.01])
        eps = min(0.003, gap / 3)
        counts = []
        for lo, hi in ((0.0, d + eps), (0.0, d - eps), (d - eps, dmax), (d + eps, dmax)):
            ref = normalise(reference_segments(copies, orth(uc), e1, e2, lo, hi))
            ours = normalise(driver_segments(path, e1, e2, lo, hi))
            check(ours == ref, f"{name}: {len(ours)} {e1}-{e2} bonds in {lo:.4f}-{hi:.4f} A (a distance {d}), "
                               f"the k-d tree gives {len(ref)}")
            counts.append(len(ref))
        check(counts[0] > counts[1] and counts[2] > counts[3],
              f"{name}: the {d} A bonds come and go across the cut-offs ({counts})")


cutoff_sides_case("rutile.cif", "Ti", "O", 2.1)
cutoff_sides_case("catio3.cif", "Ti", "O", 2.2)
cutoff_sides_case("zn2dobdc.cif", "Zn", "O", 2.3)
long_bond_case("cu_short_cell.ykvx", "Cu", "Cu", 0.0, 4.1, (1, 1, 1), 32)
long_bond_case("cu_short_cell.ykvx", "Cu", "Cu", 0.0, 4.5, (1, 1, 1), 56)
long_bond_case("triclinic_short_cell.ykvx", "Cu", "Zn", 0.0, 4.6)
long_bond_case("triclinic_short_cell.ykvx", "Zn", "Zn", 2.5, 5.0)
long_bond_case("na_triclinic.ykvx", "Na", "Na", 2.5, 3.1)
cif_case("rutile.cif", "Ti", "O", 0.0, 2.1, "Ti1", 6)
cif_case("catio3.cif", "Ti", "O", 0.0, 2.3, "Ti1", 6)
cif_case("zn2dobdc.cif", "Zn", "O", 0.0, 2.3, "Zn1", 5)
for scene in sorted(f for f in os.listdir(DATA) if f.endswith(".ykvx")):
    scene_case(scene)
for scene in sorted(f for f in os.listdir(DATA) if f.endswith(".ykvx")):
    if "MATOM" in open(os.path.join(DATA, scene)).read().upper():
        moment_case(scene)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
