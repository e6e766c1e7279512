"""Z-matrices, connectivity, orientation matrices, reference frames and the
fractional and spherical conversions against pyobjcryst, ase, scipy and numpy."""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import telk_reference as ref  # noqa: E402
import mol_driver as md  # noqa: E402

np = ref.require("numpy")
Rotation = ref.require("scipy.spatial.transform").Rotation
ase = ref.require("ase")
pz = ref.require("pyobjcryst.zscatterer")
pc = ref.require("pyobjcryst.crystal")
ps = ref.require("pyobjcryst.scatteringpower")

rng = random.Random(1405)


def wrap(t):
    """Angle in (-180, 180]."""
    t = math.fmod(t, 360.0)
    if t <= -180:
        t += 360
    if t > 180:
        t -= 360
    return t


def random_zmatrix(n):
    atoms = []
    for i in range(n):
        d = rng.uniform(1.0, 2.0)
        theta = rng.choice([rng.uniform(20, 160), rng.uniform(0.5, 3), rng.uniform(177, 179.5)])
        tau = rng.choice([rng.uniform(-180, 180), rng.uniform(179, 180), rng.uniform(-180, -179), 180.0])
        if i == 0:
            atoms.append(["A1", "C", (0, 0, 0), (0, 0, 0)])
        elif i == 1:
            atoms.append(["A2", "C", (d, 0, 0), (1, 0, 0)])
        elif i == 2:
            atoms.append(["A3", "C", (d, theta, 0), (rng.choice([1, 2]), 0, 0)])
        else:
            refs = rng.sample(range(1, i + 1), 3)
            atoms.append(["A%d" % (i + 1), "C", (d, theta, tau), tuple(refs)])
    return atoms


def zscatterer_positions(atoms):
    """pyobjcryst places the same Z-matrix; its dihedral has the opposite sign."""
    cryst = pc.Crystal(10, 10, 10, "P1")
    sp = ps.ScatteringPowerAtom("C", "C")
    cryst.AddScatteringPower(sp)
    z = pz.ZScatterer("z", cryst)
    for i, (lab, _, (d, th, tau), (n1, n2, n3)) in enumerate(atoms):
        if i == 0:
            z.AddAtom(lab, sp, 0, 0, 0, 0, 0, 0, 1)
        elif i == 1:
            z.AddAtom(lab, sp, 0, d, 0, 0, 0, 0, 1)
        elif i == 2:
            other = 2 if n1 == 1 else 1
            z.AddAtom(lab, sp, n1 - 1 if n1 == 1 else 1, d, other - 1, math.radians(th), 0, 0, 1)
        else:
            z.AddAtom(lab, sp, n1 - 1, d, n2 - 1, math.radians(th), n3 - 1, math.radians(-tau), 1)
    cryst.AddScatterer(z)
    lst = z.GetScatteringComponentList()
    return np.array([[lst[i].X * 10, lst[i].Y * 10, lst[i].Z * 10] for i in range(len(lst))])


# ---- Z-matrix to Cartesian against ZScatterer; Cartesian to Z-matrix against ase
example = ase.Atoms("C4", positions=[(1, 0, 0), (0, 0, 0), (0, 0, 1), (0, 1, 1)])
sign = -1.0 if example.get_dihedral(0, 1, 2, 3) == 90.0 else 1.0  # ours gives -90 there
zcount = 0
for trial in range(40):
    atoms = random_zmatrix(rng.randint(4, 14))
    out = md.run(md.Mol("Z", atoms), ["z2c", "c2z"])
    cart, zmat = out
    if not ref.check(cart.error is None, "z2c failed: %s" % cart.error):
        continue
    ours = np.array([a[2] for a in cart.atoms])
    theirs = zscatterer_positions(atoms)
    dev = np.abs(ours - theirs).max()
    ref.check(dev < 2e-4, "trial %d: Z-matrix placement differs from ZScatterer by %.2e A" % (trial, dev))
    zcount += 1
    # the Z-matrix built from those positions measures what ase measures
    if not ref.check(zmat.error is None, "c2z failed: %s" % zmat.error):
        continue
    pos = {a[0]: a[2] for a in cart.atoms}
    order = [a[0] for a in zmat.atoms]
    mol = ase.Atoms("C%d" % len(order), positions=[pos[l] for l in order])
    for i, (lab, _, (d, th, tau), (n1, n2, n3)) in enumerate(zmat.atoms):
        if i >= 1:
            ref.check(abs(d - mol.get_distance(i, n1 - 1)) < 2e-4, "%s distance" % lab)
        if i >= 2:
            ref.check(abs(th - mol.get_angle(i, n1 - 1, n2 - 1)) < 5e-2, "%s angle %g" % (lab, th))
        if i >= 3:
            t = sign * wrap(mol.get_dihedral(i, n1 - 1, n2 - 1, n3 - 1))
            if abs(t + 180) < 1e-3:
                t = 180.0
            # near-straight angles make the torsion ill-conditioned; compare where it is defined
            s = math.sin(math.radians(th)) * math.sin(math.radians(mol.get_angle(n1 - 1, n2 - 1, n3 - 1)))
            if s > 0.05:
                diff = abs(wrap(tau - t))
                ref.check(diff < 0.05, "%s torsion %g against %g" % (lab, tau, t))
print("Z-matrices compared with ZScatterer:", zcount)

# ---- Connectivity: the choice rules against a distance matrix
for trial in range(15):
    n = rng.randint(4, 12)
    pts = [np.zeros(3)]
    for i in range(1, n):
        base = pts[rng.randrange(len(pts))]
        v = np.array([rng.gauss(0, 1) for _ in range(3)])
        pts.append(base + v / np.linalg.norm(v) * rng.uniform(0.9, 1.6))
    species = [rng.choice(["C", "H", "N", "H"]) for _ in range(n)]
    atoms = [["X%d" % (i + 1), species[i], tuple(pts[i]), (0, 0, 0)] for i in range(n)]
    res = md.run(md.Mol("C", atoms), ["conn"])[0]
    ref.check(res.error is None, "conn failed: %s" % res.error)
    P = np.array([a[2] for a in res.atoms])
    sp = [a[1] for a in res.atoms]
    D = np.linalg.norm(P[:, None, :] - P[None, :, :], axis=2)
    hh = np.array([[sp[i] == "H" and sp[j] == "H" for j in range(n)] for i in range(n)])
    bonded = (D >= 0.6) & (D <= 3.0) & (D > 0) & ~hh
    for m in range(1, n):
        n1, n2, n3 = res.atoms[m][3]
        need = [n1] if m == 1 else [n1, n2] if m == 2 else [n1, n2, n3]
        ref.check(all(1 <= r <= m for r in need) and len(set(need)) == len(need),
                  "trial %d atom %d references %s" % (trial, m + 1, need))
        below = [c for c in range(m) if bonded[m, c]]
        want = min(below, key=lambda c: (D[m, c], c)) + 1 if below else 1
        ref.check(n1 == want, "trial %d atom %d: N1 %d, nearest bonded %d" % (trial, m + 1, n1, want))

# ---- Orientation matrices and their angles against scipy
cmds, cases = [], []
for trial in range(30):
    a = [rng.uniform(-180, 180), rng.uniform(0, 180), rng.uniform(-180, 180)]
    cmds += ["euler P %.9g %.9g %.9g" % tuple(a), "euler E %.9g %.9g %.9g" % tuple(a)]
    cases.append(a)
got = [l for l in md.lines(cmds) if l.startswith("matrix")]
for i, a in enumerate(cases):
    mp = np.array([float(x) for x in got[2 * i].split()[1:]]).reshape(3, 3)
    me = np.array([float(x) for x in got[2 * i + 1].split()[1:]]).reshape(3, 3)
    rp = Rotation.from_euler("ZYZ", a, degrees=True).as_matrix()
    re = Rotation.from_euler("ZXZ", [a[0], -a[1], a[2]], degrees=True).as_matrix()
    ref.check(np.abs(mp - rp).max() < 2e-6, "polar matrix of %s" % a)
    ref.check(np.abs(me - re).max() < 2e-6, "Euler matrix of %s" % a)

mats = [Rotation.random(random_state=rng.randrange(1 << 30)).as_matrix() for _ in range(30)]
special = [Rotation.from_euler("ZYZ", [0, t, c], degrees=True).as_matrix()
           for t in (0, 180) for c in (-150, -40, -1, 35, 120)]
cmds = ["phithechi " + " ".join("%.9g" % x for x in m.ravel()) for m in mats + special]
got = [l.split() for l in md.lines(cmds)]
for m, g in zip(mats, got[:len(mats)]):
    ang = np.array([float(x) for x in g[1:4]])
    want = Rotation.from_matrix(m).as_euler("ZYZ", degrees=True)
    ref.check(np.abs([wrap(x) for x in ang - want]).max() < 2e-3, "angles %s against %s" % (ang, want))
for m, g in zip(special, got[len(mats):]):
    ang = [float(x) for x in g[1:4]]
    back = Rotation.from_euler("ZYZ", ang, degrees=True).as_matrix()
    ref.check(np.abs(back - m).max() < 1e-5, "theta 0/180: angles %s do not give the matrix back" % ang)

# ---- Reference frames against numpy
for trial in range(15):
    n = rng.randint(3, 8)
    P = np.array([[rng.uniform(-3, 3) for _ in range(3)] for _ in range(n)])
    o, x, xy = rng.sample(range(1, n + 1), 3)
    atoms = [["R%d" % (i + 1), "C", tuple(P[i]), (0, 0, 0)] for i in range(n)]
    res = md.run(md.Mol("C", atoms), ["fixorient %d %d %d" % (o, x, xy)])[0]
    ref.check(res.error is None, "fixorient failed: %s" % res.error)
    order = [o - 1, x - 1, xy - 1] + [i for i in range(n) if i not in (o - 1, x - 1, xy - 1)]
    Q = P[order] - P[o - 1]
    e1 = Q[1] / np.linalg.norm(Q[1])
    e3 = np.cross(e1, Q[2])
    e3 /= np.linalg.norm(e3)
    e2 = np.cross(e3, e1)
    A = np.column_stack([e1, e2, e3])
    got = np.array([a[2] for a in res.atoms])
    ref.check([a[0] for a in res.atoms] == ["R%d" % (i + 1) for i in order], "frame atom order")
    ref.check(np.abs(got - Q @ A).max() < 2e-5, "frame coordinates, trial %d" % trial)
    ref.check(np.abs(np.array(res.axes).reshape(3, 3) - A).max() < 2e-6, "frame axes, trial %d" % trial)

# ---- Fractional and spherical coordinates against the cell's matrices
cell = (7.3, 8.9, 10.4, 81.0, 97.0, 112.0)
mats = {l.split()[0]: np.array([float(x) for x in l.split()[1:]]).reshape(3, 3)
        for l in md.lines([md.cell_line(cell), "cellmat"])}
ref.check(np.abs(mats["cr_orth"] @ mats["orth_cr"] - np.eye(3)).max() < 1e-5, "cell matrices are inverse")
for trial in range(10):
    n = rng.randint(1, 6)
    P = np.array([[rng.uniform(-3, 3) for _ in range(3)] for _ in range(n)])
    centre = [rng.uniform(0, 1) for _ in range(3)]
    ang = [rng.uniform(-180, 180), rng.uniform(0, 180), rng.uniform(-180, 180)]
    rot = rng.choice(["P", "E"])
    atoms = [["F%d" % (i + 1), "C", tuple(P[i]), (0, 0, 0)] for i in range(n)]
    frac, sph = md.run(md.Mol("C", atoms, True, rot, centre, ang), ["c2f", "f2s"], cell)
    E = (Rotation.from_euler("ZYZ", ang, degrees=True) if rot == "P"
         else Rotation.from_euler("ZXZ", [ang[0], -ang[1], ang[2]], degrees=True)).as_matrix()
    want = np.array(centre) + (mats["orth_cr"] @ (E @ P.T)).T
    got = np.array([a[2] for a in frac.atoms])
    ref.check(np.abs(got - want).max() < 2e-6, "fractional positions, trial %d" % trial)
    r = np.linalg.norm(P, axis=1)
    th = np.degrees(np.arccos(np.clip(P[:, 2] / r, -1, 1)))
    ph = np.degrees(np.arctan2(P[:, 1], P[:, 0]))
    got = np.array([a[2] for a in sph.atoms])
    ref.check(np.abs(got - np.column_stack([r, th, ph])).max() < 1e-3, "spherical coordinates, trial %d" % trial)

ref.finish()
