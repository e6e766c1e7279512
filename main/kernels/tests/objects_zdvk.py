"""Form-factor objects end to end through zdvk (neutrons, one object at the
origin of a P 1 cell, occupancy 1, B 0): F^2 of every reflection of the
.hkl file (Hkl 4) against the square of the object's transform integrated
numerically in numpy (Gauss-Legendre grids over the shape in its own frame,
q in the phase's Cartesian frame: a along x, c* along z).

cyli    two coaxial cylinders, axis along c (q along and across the axis in
        the list) and, in a monoclinic cell, tilted by Phi, Th, Chi; the form
        is half the transform of the cylinders (pi H, not 2 pi H).
para    two boxes of opposite densities, tilted.
elli    a spheroid of three shells (densities added), tilted.
sphe    a uniform sphere of scale a: a times its transform over its volume.
sphs    a spherical shell on nickel's scattering length.
sash    a spherical-harmonic expansion (l = 0, 1, 2) on nickel's scattering
        length in rotated local axes, against scipy's spherical_jn; the
        atom table lists the expansion, its axes and its terms.
refine  the radius of a sphere refined from a pattern calculated at another
        (refine_negative: the same with N_t -4, the rewritten file rerun;
        refine_modulated: the sphere as the atom of a modulated phase).
modulated  a spheroid and two cylinders as atoms of a modulated phase.
shubnikov  a spheroid in a crystal-and-magnetic phase with a Shubnikov group.
species    form-factor lines on a plain species (N_t 4, -4, 5, -5), and a
           refinable magnetic form factor, which scatters with its label's element.
"""
import os
import re
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()


def cart_matrix(a, b, c, al, be, ga):
    """Columns: the cell axes in the phase's Cartesian frame (a along x, c* along z)."""
    ca, cb, cg = np.cos(np.radians([al, be, ga]))
    sb, sg = np.sin(np.radians([be, ga]))
    cas = (cb * cg - ca) / (sb * sg)
    return np.array([[a, b * cg, c * cb], [0, b * sg, -c * sb * cas], [0, 0, c * sb * np.sqrt(1 - cas * cas)]])


def rot(phi, th, chi):
    def rz(x):
        return np.array([[np.cos(x), -np.sin(x), 0], [np.sin(x), np.cos(x), 0], [0, 0, 1]])

    ry = np.array([[np.cos(th), 0, np.sin(th)], [0, 1, 0], [-np.sin(th), 0, np.cos(th)]])
    return rz(phi) @ ry @ rz(chi)


def gl(n, lo, hi):
    x, w = np.polynomial.legendre.leggauss(n)
    return 0.5 * (hi - lo) * x + 0.5 * (hi + lo), 0.5 * (hi - lo) * w


def ft(points, weights, q):
    """Sum of w exp(2 pi i q.r) over the grid, for every q (rows)."""
    return (np.exp(2j * np.pi * (q @ points.T)) * weights).sum(axis=1)


def cylinder_grid(R, H, n=32):
    r, wr = gl(n, 0.0, R)
    z, wz = gl(n, -H, H)
    t = np.linspace(0, 2 * np.pi, 2 * n, endpoint=False)
    Rr, Tt, Zz = np.meshgrid(r, t, z, indexing="ij")
    W = (wr * r)[:, None, None] * (2 * np.pi / (2 * n)) * wz[None, None, :] * np.ones_like(Tt)
    P = np.stack([Rr * np.cos(Tt), Rr * np.sin(Tt), Zz], axis=-1).reshape(-1, 3)
    return P, W.reshape(-1)


def box_grid(a, b, c, n=28):
    (x, wx), (y, wy), (z, wz) = gl(n, -a, a), gl(n, -b, b), gl(n, -c, c)
    X, Y, Z = np.meshgrid(x, y, z, indexing="ij")
    W = wx[:, None, None] * wy[None, :, None] * wz[None, None, :]
    return np.stack([X, Y, Z], axis=-1).reshape(-1, 3), W.reshape(-1)


def ball_grid(R, e, n=30):
    r, wr = gl(n, 0.0, 1.0)
    ct, wt = gl(n, -1.0, 1.0)
    p = np.linspace(0, 2 * np.pi, 2 * n, endpoint=False)
    Rr, Cc, Pp = np.meshgrid(r, ct, p, indexing="ij")
    S = np.sqrt(1 - Cc * Cc)
    W = (wr * r * r)[:, None, None] * wt[None, :, None] * (2 * np.pi / (2 * n)) * np.ones_like(Pp)
    P = np.stack([R * Rr * S * np.cos(Pp), R * Rr * S * np.sin(Pp), e * R * Rr * Cc], axis=-1).reshape(-1, 3)
    return P, (W * R ** 3 * e).reshape(-1)


def control(typ, p19, p26, cell, job=1, ncy=1, codes19=None, n_ref=0, hkl=4, data_ranges=(5.0, 0.05, 60.0), label="Obj",
            extra=(), nt=4, modulated=False, shubnikov=False):
    c19 = codes19 or [0.0] * 7
    if shubnikov:
        # Type 10 with its group as a Shubnikov block (P1): the
        # crystal-and-magnetic layout of the atom.
        phase = ["   1   0   0 0.0 0.0 1.0  10   0   2   0   0        0.000     0   7   0",
                 "P1                 <--Magnetic Space group symbol",
                 "Transform to standard: a,b,c;0,0,0   <--Basis transformation",
                 "Parent Space Group: P 1  IT_number:    1    <--Non-magnetic Parent Space group",
                 "Transform from Parent: a,b,c;0,0,0", "! Nsym   Cen  N_Clat N_Ant", "   1      1     0     0",
                 "! Symmetry operators", "  1  x,y,z        u,v,w      +1",
                 "!Atom Typ  Mag Vek    X      Y      Z     Biso     Occ    N_t Spc",
                 f"{label:<6} {typ:<6} 0   0  0.00000  0.00000  0.00000  0.00000  1.00000 {nt:4d}    0"]
    elif modulated:
        # Type 15 with the identity written as integers, no waves: the
        # modulated layout of the atom (Mag, Vek, then N_type and Nki).
        phase = ["   1   0   0 0.0 0.0 1.0  15   0   1   0   0        0.000     0   7   0",
                 "P 1                      <--Space group symbol", "!Nsym Cen Laue DepMat MagMat", "   1   1   1   0   0",
                 "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000",
                 f"{label:<6} {typ:<6} 0   0  0.00000  0.00000  0.00000  0.00000  1.00000 {nt:4d}    0"]
    else:
        phase = ["   1   0   0 0.0 0.0 1.0   0   0   0   0   0        0.000     0   7   0",
                 "P 1                      <--Space group symbol",
                 f"{label:<6} {typ:<6} 0.00000  0.00000  0.00000  0.00000  1.00000   0   0{nt:4d}    0"]
    L = [f"{typ} object test", "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
         f"{job:4d}   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
         "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
         f"   0   0   1   0   1   0   0   0   0   3  10   0   0{hkl:4d}   0   0   0",
         " 1.540000 1.540000  0.00000  40.000 12.0000  0.0000  0.0000   0.00    0.0000  0.0000",
         f"{ncy:3d}  0.10  1.00  1.00  1.00  1.00 {data_ranges[0]:10.3f} {data_ranges[1]:9.4f} {data_ranges[2]:10.3f}   0.000   0.000",
         f"{n_ref:5d}    !Number of refined parameters",
         "  0.00000   0.00  0.00000   0.00  0.00000   0.00 1.540000   0.00   0",
         "    50.00   0.000   0.000   0.000   0.000   0.000",
         "     0.00    0.00    0.00    0.00    0.00    0.00",
         "Object", *phase,
         "                  0.00     0.00     0.00     0.00     0.00",
         "".join(f"{v:10.5f}" for v in p19), "".join(f"{v:10.2f}" for v in c19),
         "".join(f"{v:10.5f}" for v in p26), "".join(f"{0.0:10.2f}" for _ in p26), *extra,
         "  1.0000       0.0000   0.00000   0.00000   0.00000   0.00000       0",
         "     0.000       0.000     0.000     0.000     0.000     0.000",
         "   0.020000  -0.010000   0.012000   0.000000   0.000000   0.000000   0.000000    0",
         "     0.000       0.000      0.000      0.000      0.000      0.000      0.000",
         "".join(f"{v:11.6f}" for v in cell),
         "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
         "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
         "     0.00     0.00     0.00     0.00     0.00     0.00"]
    return "\n".join(L) + "\n"


def write_data(path, x, y):
    with open(path, "w") as f:
        f.write("XYDATA\nTITLE objects\n!\n!\n!\n!\n")
        for a, b in zip(x, y):
            f.write(f"{a:.4f} {b:.2f} {max(np.sqrt(abs(b)), 1.0):.4f}\n")


def run(work, code, data, text):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    res = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"zdvk {code}: {res.stdout[-1500:]}")
    return res


def hkl_rows(path):
    rows = [l for l in open(path).read().splitlines()[4:] if l.strip()]
    return np.array([[int(l[0:4]), int(l[4:8]), int(l[8:12])] for l in rows]), np.array([float(l[12:24]) for l in rows])


def compare(case, typ, p19, p26, cell, transform, **kw):
    work = tempfile.mkdtemp(prefix=f"objects-{case}-")
    write_data(os.path.join(work, "flat.dat"), np.arange(5.0, 60.0001, 0.05), np.full(1101, 50.0))
    res = run(work, case, "flat", control(typ, p19, p26, cell, **kw))
    ref.check("not available" not in res.stdout, f"{case}: no refusal")
    H, F2 = hkl_rows(os.path.join(work, case + ".hkl"))
    A = cart_matrix(*cell)
    q = H @ np.linalg.inv(A)  # rows: h . A^-1, the Cartesian reciprocal vectors
    R = rot(*p26[:3]) if typ != "SASH" else np.eye(3)
    u = transform(q @ R)  # q in the object frame: R^T q
    want = np.abs(u) ** 2
    # The file holds F^2 with four decimals.
    excess = np.abs(F2 - want) - (3e-3 * want + 1e-4)
    worst = int(np.argmax(excess))
    ref.check(len(H) > 30 and excess.max() <= 0.0,
              f"{case}: F^2 against the numerical transform, worst at {H[worst]} ({F2[worst]} against {want[worst]})")
    return H, F2, want, work


def case_cyli():
    Rin, Rout, Hh, D1, D2 = 1.2, 2.0, 1.5, 0.8, 1.2

    def tr(qo):
        out = 0.0
        for Rk, Dk in ((Rin, D1), (Rout, D2)):
            P, W = cylinder_grid(Rk, Hh)
            out = out + Dk * ft(P, W, qo)
        return 0.5 * out

    # Axis along c: (0 0 l) along it, (h 0 0) across it.
    H, F2, want, _ = compare("cyli_axis", "CYLI", [Rin, Rout, Hh, 0, 0, 0, 0], [0, 0, 0, D1, D2, 0, 0],
                          (9.0, 10.0, 11.0, 90.0, 90.0, 90.0), tr)
    for hk in ((0, 0, 2), (3, 0, 0)):
        i = [k for k, h in enumerate(H) if tuple(h) == hk]
        ref.check(i and abs(F2[i[0]] - want[i[0]]) < 3e-3 * want[i[0]] and want[i[0]] > 0.1,
                  f"cylinder {hk}: {F2[i[0]] if i else None} against {want[i[0]] if i else None}")
    compare("cyli_tilted", "CYLI", [Rin, Rout, Hh, 0, 0, 0, 0], [0.4, 0.9, -0.3, D1, D2, 0, 0],
            (9.0, 10.0, 11.0, 90.0, 104.0, 90.0), tr)


def case_para():
    def tr(qo):
        P1, W1 = box_grid(1.5, 1.0, 2.0)
        P2, W2 = box_grid(0.8, 0.5, 1.0)
        return 1.0 * ft(P1, W1, qo) - 0.6 * ft(P2, W2, qo)

    compare("para", "PARA", [1.5, 1.0, 2.0, 0.8, 0.5, 1.0, 0], [0.3, 1.2, 0.5, 1.0, -0.6, 0, 0],
            (9.0, 10.0, 11.0, 90.0, 104.0, 90.0), tr)


def case_elli():
    e = 1.7

    def tr(qo):
        out = 0.0
        for Rk, Dk in ((0.8, 0.5), (1.4, 1.0), (2.0, 0.3)):
            P, W = ball_grid(Rk, e)
            out = out + Dk * ft(P, W, qo)
        return out

    compare("elli", "ELLI", [0.8, 1.4, 2.0, e, 0, 0, 0], [0.2, 0.8, 0.4, 0.5, 1.0, 0.3, 0],
            (9.0, 10.0, 11.0, 90.0, 104.0, 90.0), tr)


def case_sphe():
    Rs, a = 2.2, 3.0

    def tr(qo):
        P, W = ball_grid(Rs, 1.0)
        return a * ft(P, W, qo) / (4.0 / 3.0 * np.pi * Rs ** 3)

    compare("sphe", "SPHE", [Rs, a, 1.0, 0, 0, 0, 0], [0, 0, 0, 0, 0, 0, 0], (9.0, 10.0, 11.0, 90.0, 104.0, 90.0), tr)


def case_sash():
    """Terms l = 0, 1, 2 (m = 0, cosine type) on nickel (b = 1.03 fm... 10^-12 cm),
    local axes rotated by a quarter turn about x: S = sum i^l c y_l0(v) j_l(Q r)."""
    from scipy import special
    r, a, c = 1.2, 2.0, (1.0, 0.8, 0.5)
    Mt = np.array([[1, 0, 0], [0, 0, 1], [0, -1, 0]], float)
    b_ni = 1.03

    def tr(q):
        qn = np.linalg.norm(q, axis=1)
        v = (q / np.maximum(qn, 1e-12)[:, None]) @ Mt.T
        ct = v[:, 2]
        x = 2 * np.pi * qn * r
        y = [np.full_like(ct, 1 / np.sqrt(4 * np.pi)), np.sqrt(3 / (4 * np.pi)) * ct,
             np.sqrt(5 / (16 * np.pi)) * (3 * ct * ct - 1)]
        S = sum((1j) ** l * c[l] * y[l] * special.spherical_jn(l, x) for l in range(3))
        return np.sqrt(4 * np.pi) * a * b_ni * S

    block = ["ylmp   3   1.0  0.0  0.0   0.0  0.0  1.0   0.0 -1.0  0.0", "  0 0 1   1 0 1   2 0 1"]
    H, F2, _, work = compare("sash", "SASH", [r, a, c[0], c[1], c[2], 0, 0], [0, 0, 0, 0, 0, 0, 0],
                             (9.0, 10.0, 11.0, 90.0, 104.0, 90.0), tr, label="Ni1", extra=block)
    # The atom table of the listing shows the block: model, count, matrix, terms.
    out = open(os.path.join(work, "sash.out"), errors="replace").read()
    want = ["  Symmetry Adapted Spherical Harmonics: ylmp   Number of coefficients:   3",
            "  Transformation matrix to local cartesian axes: "] + \
        ["               " + "".join(f"{v:10.4f}" for v in row) for row in Mt] + ["  Indices of ylmp (l,m,p):  (0,0,1) (1,0,1) (2,0,1)"]
    ref.check("\n".join(want) in out, "the atom table lists the SASH block")
    # The rewritten control file keeps the block and runs to the same F^2.
    pcr = open(os.path.join(work, "sash.pcr")).read()
    ref.check("ylmp   3" in pcr, "the rewritten file holds the SASH block")
    res = subprocess.run([zdvk, "sash", "flat"], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"rerun of the rewritten file: {res.stdout[-800:]}")
    H2, F22 = hkl_rows(os.path.join(work, "sash.hkl"))
    ref.check(np.array_equal(H, H2) and np.allclose(F2, F22, atol=2e-4), "the rerun gives the same F^2")


def case_sphs():
    """A shell of radius R on nickel: b a times the shell's transform over its area."""
    Rs, a, b_ni = 1.8, 1.5, 1.03

    def tr(qo):
        ct, wt = gl(40, -1.0, 1.0)
        p = np.linspace(0, 2 * np.pi, 80, endpoint=False)
        C, P = np.meshgrid(ct, p, indexing="ij")
        S = np.sqrt(1 - C * C)
        pts = Rs * np.stack([S * np.cos(P), S * np.sin(P), C], axis=-1).reshape(-1, 3)
        w = (wt[:, None] * (2 * np.pi / 80) * np.ones_like(P)).reshape(-1) / (4 * np.pi)
        return b_ni * a * ft(pts, w, qo)

    compare("sphs", "SPHS", [Rs, a, 0, 0, 0, 0, 0], [0] * 7, (9.0, 10.0, 11.0, 90.0, 104.0, 90.0), tr, label="Ni1")


def case_xray_species():
    """X-rays: a shell labelled Ni1 takes nickel's X-ray coefficients, listed
    under the object's code; one labelled O1 finds no species o1 (the digit
    stays in the key), takes zero coefficients and f' 1, and lists none."""
    for label, tabled in (("Ni1", True), ("O1", False)):
        work = tempfile.mkdtemp(prefix=f"objects-xray-{label}-")
        write_data(os.path.join(work, "flat.dat"), np.arange(5.0, 60.0001, 0.05), np.full(1101, 50.0))
        run(work, "xsp", "flat", control("SPHS", [1.8, 1.5, 0, 0, 0, 0, 0], [0] * 7, (9.0, 10.0, 11.0, 90.0, 104.0, 90.0),
                                       job=0, label=label))
        out = open(os.path.join(work, "xsp.out")).read()
        head = "\n SPHS   Form-factor of an user-supplied object\n"
        ref.check(head in out and f" {label:<6}   SPHS" not in out, f"{label}: the object line under its code")
        after = out[out.find(head) + len(head):].split("\n")
        chem = after[0] == " => X-ray chemical Species form-factor associated to the object:"
        ref.check(chem == tabled, f"{label}: the species line {'expected' if tabled else 'not expected'}: {after[:2]}")
        if tabled:
            v = [float(x) for x in after[1].split()[1:]]
            ref.check(after[1].startswith(" NI ") and len(v) == 13 and v[10] == 28.0 and abs(v[9] - 28.0) < 0.05,
                      f"{label}: nickel's coefficients: {after[1]!r}")


def case_modulated():
    """A spheroid and a pair of cylinders, tilted, as the atoms of a modulated
    phase (type 15, operators as integers): the same transforms."""
    e = 1.7

    def spheroid(qo):
        out = 0.0
        for Rk, Dk in ((0.8, 0.5), (1.4, 1.0), (2.0, 0.3)):
            P, W = ball_grid(Rk, e)
            out = out + Dk * ft(P, W, qo)
        return out

    compare("elli_mod", "ELLI", [0.8, 1.4, 2.0, e, 0, 0, 0], [0.2, 0.8, 0.4, 0.5, 1.0, 0.3, 0],
            (9.0, 10.0, 11.0, 90.0, 104.0, 90.0), spheroid, modulated=True)

    def cylinders(qo):
        out = 0.0
        for Rk, Dk in ((1.2, 0.8), (2.0, 1.2)):
            P, W = cylinder_grid(Rk, 1.5)
            out = out + Dk * ft(P, W, qo)
        return 0.5 * out

    compare("cyli_mod", "CYLI", [1.2, 2.0, 1.5, 0, 0, 0, 0], [0.4, 0.9, -0.3, 0.8, 1.2, 0, 0],
            (9.0, 10.0, 11.0, 90.0, 104.0, 90.0), cylinders, modulated=True, nt=5,
            extra=("   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000",
                   "      0.00      0.00      0.00      0.00      0.00      0.00"))


def case_shubnikov():
    """A tilted spheroid as an atom of a crystal-and-magnetic phase whose
    group is a Shubnikov block: the nuclear part takes the object's factor."""
    e = 1.7

    def spheroid(qo):
        out = 0.0
        for Rk, Dk in ((0.8, 0.5), (1.4, 1.0), (2.0, 0.3)):
            P, W = ball_grid(Rk, e)
            out = out + Dk * ft(P, W, qo)
        return out

    compare("elli_shub", "ELLI", [0.8, 1.4, 2.0, e, 0, 0, 0], [0.2, 0.8, 0.4, 0.5, 1.0, 0.3, 0],
            (9.0, 10.0, 11.0, 90.0, 104.0, 90.0), spheroid, shubnikov=True)


def case_species():
    """Form-factor lines on a plain species (Ni, not an object): read and
    kept, and the atom scatters as the species, with its betas for N_t 5 and
    its Biso turned into betas for N_t -5; a DIPO atom labelled Ni1 scatters
    with nickel's length.  F^2 of each against the same atom without
    form-factor lines (N_t 0 or 2)."""
    cell = (9.0, 10.0, 11.0, 90.0, 104.0, 90.0)
    betas = ("   0.00400   0.00300   0.00500   0.00050  -0.00020   0.00010",
             "      0.00      0.00      0.00      0.00      0.00      0.00")
    runs = {}
    for name, nt, extra, b, typ in (("plain", 0, (), 0.8, "Ni"), ("ff4", 4, (), 0.8, "Ni"), ("ffm4", -4, (), 0.8, "Ni"),
                                    ("ffm5", -5, (), 0.8, "Ni"), ("aniso", 2, betas, 0.0, "Ni"), ("ff5", 5, betas, 0.0, "Ni"),
                                    ("dipo", 4, (), 0.8, "DIPO")):
        work = tempfile.mkdtemp(prefix=f"objects-{name}-")
        write_data(os.path.join(work, "flat.dat"), np.arange(5.0, 60.0001, 0.05), np.full(1101, 50.0))
        text = control(typ, [2.2, 3.0, 1.0, 0, 0, 0, 0], [0.5, 0.4, 0.3, 0.2, 0.1, 0, 0], cell, nt=nt, extra=extra,
                       label="Ni1").replace("0.00000  0.00000  0.00000  0.00000  1.00000", f"0.11000  0.23000  0.37000  {b:.5f}  1.00000", 1)
        if nt in (0, 2):
            # No form-factor lines: the betas follow the codes of the atom line.
            lines = text.split("\n")
            i = next(k for k, l in enumerate(lines) if l.startswith("Ni1"))
            del lines[i + 2:i + 6]
            text = "\n".join(lines)
        res = run(work, name, "flat", text)
        ref.check("cannot run" not in res.stdout and "Not treated" not in res.stdout, f"{name}: no refusal")
        runs[name] = hkl_rows(os.path.join(work, name + ".hkl"))
        if nt in (4, 5):
            pcr = open(os.path.join(work, name + ".pcr")).read()
            ref.check("! Form-factor refinable parameters" in pcr and "   0.5000    0.4000" in pcr,
                      f"{name}: the rewritten file keeps the form-factor lines")
            again = subprocess.run([zdvk, name, "flat"], cwd=work, capture_output=True, text=True)
            ref.check(again.returncode == 0 and np.allclose(hkl_rows(os.path.join(work, name + ".hkl"))[1], runs[name][1]),
                      f"{name}: the rewritten file reruns to the same F^2")
    for name, same in (("ff4", "plain"), ("ffm4", "plain"), ("ffm5", "plain"), ("ff5", "aniso"), ("dipo", "plain")):
        (H1, F1), (H2, F2) = runs[name], runs[same]
        ref.check(len(H1) > 30 and np.array_equal(H1, H2) and np.allclose(F1, F2, rtol=2e-4, atol=2e-4),
                  f"{name} scatters as {same}: worst {np.max(np.abs(F1 - F2)) if len(F1) == len(F2) else None}")


def case_refine(nt=4, modulated=False):
    work = tempfile.mkdtemp(prefix="objects-refine-")
    cell = (9.0, 10.0, 11.0, 90.0, 104.0, 90.0)
    write_data(os.path.join(work, "flat.dat"), np.arange(5.0, 60.0001, 0.05), np.full(1101, 50.0))
    run(work, "truth", "flat", control("SPHE", [2.2, 3.0, 1.0, 0, 0, 0, 0], [0] * 7, cell, job=3, hkl=0, modulated=modulated)
        .replace("    50.00   0.000", "     0.00   0.000", 1))
    prf = open(os.path.join(work, "truth.prf")).read().splitlines()
    head = next(i for i, l in enumerate(prf) if l.startswith(" 2Theta"))
    npt = int(prf[1].split()[1])
    pts = np.array([[float(v) for v in l.split("\t")[:3]] for l in prf[head + 1:head + 1 + npt]])
    rng = np.random.default_rng(2811)
    write_data(os.path.join(work, "sim.dat"), pts[:, 0], rng.poisson(pts[:, 2] * 200.0 + 20.0).astype(float))
    text = control("SPHE", [2.35, 3.0, 1.0, 0, 0, 0, 0], [0] * 7, cell, ncy=12, codes19=[11.0, 0, 0, 0, 0, 0, 0],
                   n_ref=2, hkl=0, nt=nt, modulated=modulated)
    text = text.replace("  1.0000       0.0000   0.00000", "150.0000       0.0000   0.00000", 1)
    text = text.replace("     0.000       0.000     0.000     0.000     0.000     0.000\n   0.020000",
                        "    21.000       0.000     0.000     0.000     0.000     0.000\n   0.020000", 1)
    text = text.replace("    50.00   0.000", "    20.00   0.000", 1)
    run(work, "fit", "sim", text)
    pcr = open(os.path.join(work, "fit.pcr")).read()
    m = re.search(r"^Obj\s+SPHE.*\n.*\n(?:!.*\n)?\s*(\S+)", pcr, re.M)
    r = float(m.group(1)) if m else None
    out = open(os.path.join(work, "fit.out")).read()
    sig = re.findall(r"^ Obj(?:\s+\S+){18}\s+(\S+)\s+(\S+)\s+(\S+)", out, re.M)
    s_r = float(sig[-1][2]) if sig else 0.0
    print(f"sphere radius {r} +- {s_r}")
    ref.check(r is not None and s_r > 0 and abs(r - 2.2) < 2 * s_r + 1e-4, f"refined sphere radius {r} +- {s_r}, truth 2.2")
    if nt != 4:
        # The rewritten file reads back with its N_t and refines no further.
        ref.check(re.search(rf"^Obj\s+SPHE(\s+\S+){{7}}\s+{nt}\s", pcr, re.M), f"N_t {nt} written back")
        run(work, "fit", "sim", pcr)
        m2 = re.search(r"^Obj\s+SPHE.*\n.*\n(?:!.*\n)?\s*(\S+)", open(os.path.join(work, "fit.pcr")).read(), re.M)
        ref.check(m2 and abs(float(m2.group(1)) - r) < 0.05 * s_r + 1e-5, f"rerun radius {m2.group(1) if m2 else None} against {r}")


if __name__ == "__main__":
    {"cyli": case_cyli, "para": case_para, "elli": case_elli, "sphe": case_sphe, "sash": case_sash, "sphs": case_sphs,
     "refine": case_refine, "refine_negative": lambda: case_refine(-4),
     "refine_modulated": lambda: case_refine(modulated=True), "modulated": case_modulated, "shubnikov": case_shubnikov,
     "species": case_species, "xray_species": case_xray_species}[ref.args()[0]]()
    ref.finish()
