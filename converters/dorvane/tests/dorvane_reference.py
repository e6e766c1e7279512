"""dorvane against numpy and ase on the zn2dobdc half linker and caffeine.

For each framed molecule: the frame matrix of the listing against the frame
built with numpy from the three points and the listed crystal-to-Cartesian
matrix (itself checked against the cell's metric); the Cartesian block against
E^T M (x - P3); the spherical block against r, theta, phi of those; the
Z-matrix block's distances, angles and torsions against ase (whose torsions
turn the other way); the fractional columns of every block equal to the input
within 1e-4.  The linker's Cartesian and spherical blocks, given back as C
and S molecules with the same frame, return the input's fractional
coordinates; its Z-matrix, given back as a Z molecule, the input's geometry
(the frame places the Z-matrix's own axes).
"""
import math
import os
import subprocess
import tempfile

import telk_reference as ref

np, gemmi, ase = ref.require("numpy", "gemmi", "ase")
dorvane = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="dorvane-ref-")

LINKER_CELL = [25.9292, 25.9292, 6.7962, 90, 90, 120]
LINKER = [("O1", "O", 0.33050, 0.29680, 0.38160), ("O2", "O", 0.29990, 0.22730, 0.60270),
          ("O3", "O", 0.35410, 0.27230, 0.00130), ("C1", "C", 0.31660, 0.24500, 0.42870),
          ("C2", "C", 0.32670, 0.20580, 0.28590), ("C3", "C", 0.34410, 0.22350, 0.09400),
          ("C4", "C", 0.35210, 0.18450, -0.02940), ("H", "H", 0.36510, 0.19420, -0.15800)]
TITLES = {"S": " => Spherical internal coordinates r,the,phi", "C": " => Cartesian internal coordinates xc,yc,zc",
          "Z": " => Z-matrix type: distance - bond angle - torsion angle"}


def tkr(name, cell, kind, centre, angles, atoms, frame):
    lines = ["cell " + " ".join(f"{v}" for v in cell), f"MOLEX {len(atoms)} {name} {kind}",
             " ".join(f"{v:.6f}" for v in (*centre, *angles)) + " P ISO", "0 0 0 0 0 0"]
    for a in atoms:
        lines.append(" ".join(str(v) if isinstance(v, (str, int)) else f"{v:.6f}" for v in a))
    lines.append("xyz_frame " + "  ".join(" ".join(f"{v:.6f}" for v in p) for p in frame))
    with open(os.path.join(work, name + ".tkr"), "w") as f:
        f.write("\n".join(lines) + "\n")


def run(name):
    res = subprocess.run([dorvane, name], cwd=work, capture_output=True, text=True)
    ok = ref.check(res.returncode == 0, f"dorvane {name}: status {res.returncode}: {res.stdout[-1000:]}")
    return open(os.path.join(work, name + ".tpcr")).read().splitlines() if ok else None


def frame_listing(lines):
    i = next(k for k, l in enumerate(lines) if l.startswith(" => Euler Matrix (get_euler_from_fract)"))
    rows = [[float(v) for v in lines[i + 1 + k].split()] for k in range(3)]
    e = np.array([r[0:3] for r in rows])
    p = np.array([r[3:6] for r in rows])
    m = np.array([r[6:9] for r in rows])
    return e, p, m


def block(lines, kind):
    """Per atom: label, fractional x y z, internal coordinates, connectivity;
    and the first line's THETA, PHI and the third line's X0 Y0 Z0 CHI."""
    i = lines.index(TITLES[kind]) + 4
    atoms, head = [], {}
    first = True
    while i < len(lines) and lines[i] and not lines[i].startswith("!"):
        l = lines[i]
        frac = [float(l[11 + 9 * c:20 + 9 * c]) for c in range(3)]
        conn = [0, 0, 0]
        if first:
            w = l[11:].split()
            head["theta"], head["phi"] = float(w[6]), float(w[7])
            third = lines[i + 2].split()
            internal = [float(v) for v in third[:3]]
            head["centre"] = [float(v) for v in third[3:6]]
            head["chi"] = float(third[6])
            i += 4
        else:
            if kind == "Z":
                conn = [int(l[64 + 4 * c:68 + 4 * c]) for c in range(3)]
            internal = [float(v) for v in lines[i + 2].split()]
            i += 4
        atoms.append({"label": l[:4].strip(), "frac": frac, "internal": internal, "conn": conn})
        first = False
    return atoms, head


def metric(cell):
    a, b, c = cell[:3]
    al, be, ga = (math.radians(v) for v in cell[3:])
    return np.array([[a * a, a * b * math.cos(ga), a * c * math.cos(be)],
                     [a * b * math.cos(ga), b * b, b * c * math.cos(al)],
                     [a * c * math.cos(be), b * c * math.cos(al), c * c]])


def check_molecule(name, cell, atoms, frame_points):
    lines = run(name)
    if lines is None:
        return None
    e, p, m = frame_listing(lines)
    ref.check(np.allclose(m.T @ m, metric(cell), rtol=1e-4, atol=1e-3), f"{name}: Cr_Orth_cel against the metric")
    ref.check(np.allclose(p, frame_points, atol=6e-6), f"{name}: listed points")
    p1, p2, p3 = (np.array(v) for v in frame_points)
    z = m @ (p1 - p3)
    z /= np.linalg.norm(z)
    y = np.cross(z, m @ (p2 - p3))
    y /= np.linalg.norm(y)
    x = np.cross(y, z)
    want_e = np.column_stack([x, y, z])
    ref.check(np.allclose(e, want_e, atol=2e-5), f"{name}: frame matrix\n{e}\nnumpy\n{want_e}")
    frac_in = np.array([a[2:5] for a in atoms], float)
    cart = (want_e.T @ (m @ (frac_in - p3).T)).T
    blocks = {k: block(lines, k) for k in "SCZ"}
    for k, (bl, head) in blocks.items():
        ref.check(len(bl) == len(atoms), f"{name} {k}: {len(bl)} atoms")
        by_label = {a[0][:4]: np.array(a[2:5], float) for a in atoms}
        for at in bl:
            ref.check(np.allclose(at["frac"], by_label[at["label"]], atol=1e-4),
                      f"{name} {k}: {at['label']} fractional {at['frac']}")
        if k == "Z":
            continue  # a Z-matrix has its own centre (its first atom) and angles
        theta = math.degrees(math.acos(max(-1.0, min(1.0, want_e[2, 2]))))
        ref.check(abs(head["theta"] - theta) <= 2e-3, f"{name} {k}: THETA {head['theta']} against {theta}")
        ref.check(np.allclose(head["centre"], p3, atol=6e-6), f"{name} {k}: centre {head['centre']}")
    # Cartesian and spherical blocks (same atom order as the input).
    for at, want in zip(blocks["C"][0], cart):
        ref.check(np.allclose(at["internal"], want, atol=6e-4), f"{name}: {at['label']} Cartesian {at['internal']} {want}")
    for at, v in zip(blocks["S"][0], cart):
        r = np.linalg.norm(v)
        if r < 1e-3:
            continue
        want = [r, math.degrees(math.acos(v[2] / r)), math.degrees(math.atan2(v[1], v[0]))]
        d = [at["internal"][0] - want[0], at["internal"][1] - want[1], (at["internal"][2] - want[2] + 180) % 360 - 180]
        ref.check(abs(d[0]) <= 1e-4 and abs(d[1]) <= 2e-3 and (abs(d[2]) <= 2e-3 or abs(math.sin(math.radians(want[1]))) < 1e-3),
                  f"{name}: {at['label']} spherical {at['internal']} against {want}")
    # Z-matrix against ase on the Cartesian positions (atoms in the block's order).
    zb = blocks["Z"][0]
    pos = {a[0][:4]: c for a, c in zip(atoms, cart)}
    mol = ase.Atoms(positions=[pos[at["label"]] for at in zb])
    for i, at in enumerate(zb):
        n1, n2, n3 = (c - 1 for c in at["conn"])
        d, ang, tor = at["internal"]
        if i >= 1:
            ref.check(abs(d - mol.get_distance(i, n1)) <= 2e-4, f"{name}: {at['label']} distance {d}")
        if i >= 2:
            ref.check(abs(ang - mol.get_angle(i, n1, n2)) <= 2e-3, f"{name}: {at['label']} angle {ang}")
        if i >= 3:
            # The library's torsion turns the other way round from ase's.
            want = -mol.get_dihedral(i, n1, n2, n3)
            ref.check(abs((tor - want + 180) % 360 - 180) <= 2e-3, f"{name}: {at['label']} torsion {tor}, ase {want}")
    return blocks


frame = [LINKER[4][2:5], LINKER[0][2:5], LINKER[3][2:5]]  # C2, O1, C1
tkr("linkf", LINKER_CELL, "F", [0, 0, 0], [0, 0, 0], LINKER, frame)
blocks = check_molecule("linkf", LINKER_CELL, LINKER, frame)
if blocks:
    # The other three forms, each from a block of the first run.
    _, head = blocks["C"]
    angles = [head["phi"], head["theta"], head["chi"]]
    for kind in "CSZ":
        bl = blocks["Z" if kind == "Z" else kind][0]
        atoms = []
        for at in bl:
            row = [at["label"], at["label"][0], *at["internal"]]
            if kind == "Z":
                row += at["conn"]
            atoms.append(tuple(row))
        tkr("link" + kind.lower(), LINKER_CELL, kind, frame[2], angles, atoms, frame)
        out = run("link" + kind.lower())
        if not out:
            continue
        if kind != "Z":
            back, _ = block(out, "S")
            want = {a[0]: a[2:5] for a in LINKER}
            ref.check(all(np.allclose(at["frac"], want[at["label"]], atol=1e-4) for at in back),
                      f"link{kind.lower()}: fractional coordinates differ from the input")
        else:
            # The frame places the Z-matrix's own axes: its geometry is the input's.
            back, _ = block(out, "C")
            m = np.array(gemmi.UnitCell(*LINKER_CELL).orth.mat.tolist())
            order = [next(a for a in LINKER if a[0] == at["label"]) for at in back]
            ref_xyz = np.array([m @ np.array(a[2:5]) for a in order])
            got = np.array([at["internal"] for at in back])
            d_ref = np.linalg.norm(ref_xyz[:, None] - ref_xyz[None], axis=2)
            d_got = np.linalg.norm(got[:, None] - got[None], axis=2)
            ref.check(np.allclose(d_got, d_ref, atol=2e-3), "linkz: distances of the Cartesian block")

# Caffeine from lib/molecules' CIF.
st = gemmi.read_small_structure(os.path.join(root, "lib", "molecules", "mol_types", "tests", "data", "caffeine.cif"))
cell = list(st.cell.parameters)
atoms = [(s.label[:4], s.element.name, *s.fract.tolist()) for s in st.sites]
heavy = [a for a in atoms if a[1] != "H"]
frame = [heavy[1][2:5], heavy[2][2:5], heavy[0][2:5]]
tkr("caffeine", cell, "F", [0, 0, 0], [0, 0, 0], atoms, frame)
check_molecule("caffeine", cell, atoms, frame)
ref.finish()
