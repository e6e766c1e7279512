"""Diffractometer geometry against xrayutilities and cctbx.

xrayutilities' QConversion(['z-','y+','z-'], ['z-','x+'], [0,1,0]) has the
frames of the module (omega, chi, phi; gamma, nu; beam along +y): its Q / 2 pi
is the phi-axis vector.  The angle routines are fed back through it; the B
matrix and the cell of a UB matrix are compared with cctbx; the UB builders
must recover random U B; pixels are compared with its area detector (flat)
and with a ray model of the curved detectors.
"""
import math

import telk_reference as ref

np, xu = ref.require("numpy", "xrayutilities")
uctbx = ref.require("cctbx.uctbx")
Rotation = ref.require("scipy.spatial.transform").Rotation

rng = np.random.default_rng(7)
qc = xu.experiment.QConversion(['z-', 'y+', 'z-'], ['z-', 'x+'], [0, 1, 0])
TWO_PI = 2 * math.pi


def q4(om, chi, phi, g, nu, lam):
    return np.array(qc(om, chi, phi, g, nu, wl=lam)) / TWO_PI


cmds, expect = [], []


def cmd(text, check):
    cmds.append(text)
    expect.append(check)


def close(a, b, tol):
    return np.allclose(np.asarray(a, float), np.asarray(b, float), atol=tol, rtol=0)


def fmt(*v):
    return " ".join(repr(float(x)) for x in np.concatenate([np.ravel(np.asarray(a, float)) for a in v]))


# Every transform: Z4_From_Normal_Beam (and the closed four-circle form) vs Q / 2 pi.
for _ in range(40):
    lam = rng.uniform(0.5, 2.5)
    chi, phi, om = rng.uniform(-180, 180, 3)
    g, nu = rng.uniform(5, 150), rng.uniform(-30, 30)
    z = q4(om, chi, phi, g, nu, lam)
    zfc = q4(om, chi, phi, g, 0.0, lam)
    cmd(f"z4nb {fmt(lam, chi, phi, g, om, nu)}",
        lambda out, z=z, zfc=zfc: close(out[:3], z, 2e-5) and close(out[3:6], zfc, 2e-5))


def feed(name, builder):
    for _ in range(30):
        lam = rng.uniform(0.7, 2.0)
        z = rng.normal(size=3)
        z *= rng.uniform(0.1, 1.5 / lam) / np.linalg.norm(z)
        text, check = builder(lam, z)
        cmd(text, check)


# Bisecting angles fed back give the vector.
feed("bisect", lambda lam, z: (f"bisect {fmt(lam, z)}",
     lambda o, z=z, lam=lam: o[0] == 0 and close(q4(o[2], o[3], o[4], o[1], 0, lam), z, 2e-5)))
# Normal beam: z2 at omega with chi = phi = 0.
feed("nbeam", lambda lam, z: (f"nbeam {fmt(lam, z)}",
     lambda o, z=z, lam=lam: o[0] != 0 or close(q4(o[2], 0, 0, o[1], o[3], lam), z, 2e-5)))


# Fixed nu: a lifting detector at elevation nu.
def fixnu(lam, z):
    nu = rng.uniform(-20, 20)
    return (f"fixnu {fmt(lam, z, nu)}",
            lambda o, z=z, lam=lam, nu=nu: o[0] != 0 or close(q4(o[4], o[1], o[2], o[3], nu, lam), z, 2e-5))


feed("fixnu", fixnu)


# Laue: the wavelength and detector angles that make z2 diffract.
def laue(lam, z):
    z = z.copy()
    z[1] = -abs(z[1]) - 0.05
    return (f"laue {fmt(z)}",
            lambda o, z=z: o[0] == 0 and close(q4(0, 0, 0, o[2], o[3], o[1]), z, 5e-5 * max(1, np.abs(z).max())))


feed("laue", laue)


def random_cell():
    a, b, c = rng.uniform(3, 15, 3)
    al, be, ga = rng.uniform(70, 110, 3)
    return (a, b, c, al, be, ga)


# B matrix = the cell's BL_M = cctbx reciprocal orthogonalization matrix.
for _ in range(20):
    p = random_cell()
    B = np.array(uctbx.unit_cell(p).reciprocal().orthogonalization_matrix()).reshape(3, 3)
    cmd(f"bmat {fmt(p)}", lambda o, B=B: close(o[:9], B.ravel(), 2e-6) and close(o[9:18], B.ravel(), 2e-6))

# Cell from UB = U B: cctbx unit_cell(metrical_matrix = UB^T UB) and its reciprocal.
for _ in range(20):
    p = random_cell()
    B = np.array(uctbx.unit_cell(p).reciprocal().orthogonalization_matrix()).reshape(3, 3)
    U = Rotation.random(random_state=rng).as_matrix()
    UB = U @ B
    G = UB.T @ UB
    rc = uctbx.unit_cell(metrical_matrix=(G[0, 0], G[1, 1], G[2, 2], G[0, 1], G[0, 2], G[1, 2]))
    dc = rc.reciprocal().parameters()
    cmd(f"cellub {fmt(UB)}",
        lambda o, dc=dc, rc=rc.parameters(): close(o[:3], dc[:3], 2e-4 * max(dc[:3])) and close(o[3:6], dc[3:], 5e-3)
        and close(o[6:9], rc[:3], 2e-6) and close(o[9:12], rc[3:], 5e-3))

# UB builders recover a random U B.
for _ in range(20):
    p = random_cell()
    B = np.array(uctbx.unit_cell(p).reciprocal().orthogonalization_matrix()).reshape(3, 3)
    U = Rotation.random(random_state=rng).as_matrix()
    hA, hB = rng.integers(-4, 5, 3), rng.integers(-4, 5, 3)
    if np.linalg.norm(np.cross(hA, hB)) < 1e-6:
        continue
    tA, tB = U @ B @ hA, U @ B @ hB
    cmd(f"ubvec {fmt(p, hA, hB, tA, tB)}", lambda o, UB=U @ B: o[0] == 0 and close(o[1:10], UB.ravel(), 2e-5))

# Two reflections: hB diffracts in the equatorial plane at omegaB, UB hA lies horizontal.
for _ in range(20):
    p = random_cell()
    lam = 1.2
    hA, hB = rng.integers(-3, 4, 3), rng.integers(-3, 4, 3)
    if np.linalg.norm(np.cross(hA, hB)) < 1e-6:
        continue
    omB = rng.uniform(-60, 60)

    def check(o, hA=hA, hB=hB, omB=omB, lam=lam):
        if o[0] != 1:
            return False
        UB = np.array(o[1:10]).reshape(3, 3)
        zB, zA = UB @ hB, UB @ hA
        sB = np.linalg.norm(zB)
        th = math.degrees(math.asin(lam * sB / 2))
        return close(q4(omB, 0, 0, 2 * th, 0, lam), zB, 3e-5) and abs(zA[2]) < 3e-5

    cmd(f"ubrefl {fmt(lam, p, hA, hB, omB)}", check)

# Flat detector: Pixel_To_Z4 vs xrayutilities' area detector.
D, w, h, nh, nv = 500.0, 0.8, 0.6, 101, 81
lam, om, chi, phi, g0 = 1.3, 12.0, 25.0, -40.0, 35.0
qca = xu.experiment.QConversion(['z-', 'y+', 'z-'], ['z-', 'x+'], [0, 1, 0])
qca.init_area('z+', 'x-', cch1=(nv - 1) / 2, cch2=(nh - 1) / 2, Nch1=nv, Nch2=nh, distance=D, pwidth1=h,
              pwidth2=w)
qx, qy, qz = (np.array(a) / TWO_PI for a in qca.area(om, chi, phi, g0, 0.0, wl=lam))
for _ in range(30):
    pv, ph = int(rng.integers(1, nv - 1)), int(rng.integers(1, nh - 1))
    z = (qx[pv, ph], qy[pv, ph], qz[pv, ph])
    cmd(f"pixz4 2 {fmt(D, w, h)} {nh} {nv} {fmt(lam, om, chi, phi, g0)} {pv} {ph}",
        lambda o, z=z: o[0] == 0 and close(o[1:4], z, 2e-5))


# Curved detectors: a ray to the pixel on the cylinder, turned by the arm angle.
def ray(kind, px, pz, g0):
    xc, zc = (nh - 1) / 2, (nv - 1) / 2
    if kind == 1:  # axis horizontal, along x
        x, a = (xc - px) * w, (zc - pz) * h / D
        P = np.array([x, D * math.cos(a), D * math.sin(a)])
    else:  # axis vertical
        b, z = (xc - px) * w / D, (zc - pz) * h
        P = np.array([D * math.sin(b), D * math.cos(b), z])
        # the arc length gives the horizontal angle; the height is seen from the axis
        return g0 + math.degrees(b), math.degrees(math.atan2(z, D))
    gz = math.radians(g0)
    R = np.array([[math.cos(gz), math.sin(gz), 0], [-math.sin(gz), math.cos(gz), 0], [0, 0, 1]])
    d = R @ P / np.linalg.norm(P)
    return math.degrees(math.atan2(d[0], d[1])), math.degrees(math.asin(d[2]))


for kind in (1, 3):
    for _ in range(20):
        px, pz = rng.uniform(1, nh - 2), rng.uniform(1, nv - 2)
        g, n = ray(kind, px, pz, g0)
        cmd(f"pixel {kind} {fmt(D, w, h)} {nh} {nv} {fmt(g0, px, pz)}",
            lambda o, g=g, n=n, px=px, pz=pz: close(o[:2], (g, n), 2e-4) and o[2] == 0 and close(o[3:5], (px, pz), 2e-2))

out = ref.run_driver([], stdin="\n".join(cmds) + "\n").splitlines()
ref.check(len(out) == len(cmds), "one output line per command")
for text, line, check in zip(cmds, out, expect):
    vals = [float(v) for v in line.split()]
    ref.check(check(vals), f"{text} -> {line}")
ref.finish()
