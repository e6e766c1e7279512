"""Rigid-body phases (phase type 4), end to end through zdvk.

A P2_1/c cell (monoclinic, neutrons): a free Zn, a standard group C1..C4 in
spherical internal coordinates, a TLS group O1..O3 in Cartesian coordinates
with its angles in degrees, and a Z-matrix molecule N1..N5.

f2        nothing refined, Hkl 4: the F^2 zdvk lists equal cctbx direct
          summation of the explicit structure, the group atoms placed in numpy
          (Rz(phi) Ry(theta) Rz(chi) from the angles), the TLS atoms with the
          U of mmtbx u_cart_from_tls; the molecule written back keeps its
          Z-matrix distances, angles and torsions (numpy); the verification
          file lists the TLS betas of cctbx u_cart_as_beta; the rewritten
          control file reads back to the same F^2.
refine    a pattern simulated by zdvk from the explicit structure (phase type
          0) with Poisson noise (numpy, fixed seed); the rigid-body phase
          refines the scale, the group origin and angles, a molecule's
          centre and angles and T11 of the TLS group from a wrong start back
          to the truth within 3 sigma; the listing and the summary list
          T11 under the TLS heading.
zn2dobdc  the bundled example with its linker (C1..C4, O1..O3, H) as one
          rigid group defined by a frame of three of its atoms refines to an
          Rwp within 5 % of the free-atom run and keeps every distance within
          the group.
hand      a chiral molecule of known torsions (+60, -60, 180) placed as
          numpy NeRF places it (torsions counted as the library's
          Dihedral_Angle counts them), and dorvane's Z-matrix of that molecule
          read back by zdvk with the same hand.
cime      pyobjcryst's cime.fhz (17 atoms, torsions 186, 354.9 and 360
          degrees) as a molecule with its angles in degrees: the placed atoms
          against pyobjcryst's own Z-matrix import, 1e-3 A.
bad_input broken groups stop zdvk with exit 1 and a message naming the atom;
          the control file is left as it was.
layered   the same phase as a layered structure along c (LAYER_C), the z of
          every group origin given in angstroms (only the first atom of each
          body is converted; the free atom keeps its fractional z): the F^2
          of the phase in fractions, and the rewritten control file keeps
          those z in angstroms (the free atom's z and the group atoms'
          internal coordinates as they were); the listing gives the origin of
          a group without the angle switch in fractions, as stored.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")

CELL = (7.1, 9.3, 8.2, 90.0, 104.0, 90.0)
D2R = np.pi / 180.0
# Standard group: origin, theta, phi, chi (radians), atoms (label, species, B, r, theta, phi)
G1 = dict(origin=(0.25, 0.15, 0.35), ang=(0.7, 0.3, 0.4),
          atoms=[("C1", "C", 0.8, (1.40, 1.2, 0.5)), ("C2", "C", 0.9, (1.45, 2.0, -0.8)),
                 ("C3", "C", 1.0, (1.35, 0.6, 2.5)), ("C4", "C", 1.1, (2.10, 1.7, 1.1))])
# TLS group: angles in degrees, Cartesian offsets
G2 = dict(origin=(0.70, 0.55, 0.15), ang=(40.0, -25.0, 70.0),
          atoms=[("O1", "O", 0.7, (0.3, -0.4, 1.1)), ("O2", "O", 0.7, (1.2, 0.3, -0.2)), ("O3", "O", 0.7, (-0.5, 1.1, 0.6))])
TLS_NAMES = ["T11", "T22", "T33", "T12", "T13", "T23", "L11", "L22", "L33", "L12", "L13", "L23",
             "S11", "S22", "S33", "S12", "S13", "S23", "S21", "S31", "S32"]
TLS = [0.01, 0.012, 0.015, 0.001, 0.002, -0.001, 0.002, 0.003, 0.001, 0.0005, -0.0003, 0.0002,
       0.001, 0.0, -0.0005, 0.0008, -0.0004, 0.0003, 0.0002, -0.0006, 0.0005]
# Molecule: centre, theta, phi, chi; atoms (label, species, conn, d, bond angle, torsion) in radians
MOL = dict(origin=(0.60, 0.40, 0.20), ang=(0.5, 0.2, 0.1),
           atoms=[("N1", "N", (0, 0, 0), 0.0, 0.0, 0.0), ("N2", "N", (1, 0, 0), 1.3, 0.0, 0.0),
                  ("N3", "C", (2, 1, 0), 1.4, 2.0, 0.0), ("N4", "C", (3, 2, 1), 1.5, 1.9, 3.5),
                  ("N5", "O", (4, 3, 2), 1.1, 1.95, -1.0)])
ZN = (0.1, 0.2, 0.3)


def metric():
    a, b, c, al, be, ga = CELL
    al, be, ga = al * D2R, be * D2R, ga * D2R
    # Crystal to Cartesian: a along x, b in the xy plane.
    cx = c * np.cos(be)
    cy = c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)
    C = np.array([[a, b * np.cos(ga), cx], [0, b * np.sin(ga), cy], [0, 0, np.sqrt(c * c - cx * cx - cy * cy)]])
    return C, np.linalg.inv(C)


def rz(a):
    return np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])


def ry(a):
    return np.array([[np.cos(a), 0, np.sin(a)], [0, 1, 0], [-np.sin(a), 0, np.cos(a)]])


def euler(t, p, x):
    return rz(p) @ ry(t) @ rz(x)


def group_sites(g, cart_kind, deg=False):
    """Fractional sites and Cartesian offsets of a group."""
    C, M = metric()
    t, p, x = (np.array(g["ang"]) * (D2R if deg else 1.0))
    E = euler(t, p, x)
    out, offs = [], []
    for _, _, _, v in g["atoms"]:
        if cart_kind:
            u = np.array(v)
        else:
            r, th, ph = v
            u = r * np.array([np.sin(th) * np.cos(ph), np.sin(th) * np.sin(ph), np.cos(th)])
        c = E @ u
        offs.append(c)
        out.append(M @ c + np.array(g["origin"]))
    return out, offs


def tls_u(offsets):
    """U_cart of the TLS atoms from mmtbx (L in deg^2, S in deg A there)."""
    from mmtbx.tls import tools
    from scitbx.array_family import flex
    T = TLS[0:6]
    L = [v / D2R ** 2 for v in TLS[6:12]]
    s11, s33 = TLS[12], TLS[14]
    S = [s11, TLS[15], TLS[16], TLS[18], -(s11 + s33), TLS[17], TLS[19], TLS[20], s33]
    S = [v / D2R for v in S]
    tl = tools.tlso(t=tuple(T), l=tuple(L), s=tuple(S), origin=(0, 0, 0))
    u = tools.u_cart_from_tls(flex.vec3_double([tuple(o) for o in offsets]), [flex.size_t(range(len(offsets)))], [tl])
    return [tuple(x) for x in u]


def control(job=1, rigid=True, sites=None, codes=None, scale=(1.0, 0.0), ncy=1, hkl=0, start=None, p6=None, zn=None,
            extra=None, limits=None, dum=0):
    """The control file: the rigid-body phase, or (rigid False) the explicit structure.
    p6: option words by group ("G1", "G2"); zn: (P6, P7, P8, six anisotropic terms) of the free Zn;
    extra: further free atoms (label, species, x, P6, P8); limits: (parameter, low, high, step, name)."""
    codes = codes or {}
    start = start or {}
    p6 = dict({"G1": 1.0, "G2": 5.0}, **(p6 or {}))
    extra = extra or []
    limits = limits or []
    g1 = dict(G1, **start.get("G1", {}))
    mol = dict(MOL, **start.get("MOL", {}))
    tls = list(TLS)
    if "T11" in start:
        tls[0] = start["T11"]
    nref = sum(1 for v in codes.values() if v) + (1 if scale[1] else 0)
    nat = 13 + (len(extra) if rigid else 0)
    L = ["COMM P21/c rigid-body test, neutrons 1.54 A",
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
         f"{job:4d}   7   1   0   0   0   0{dum:4d}   0   0   0   0   0{len(limits):4d}   0   0   0   0   0",
         "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
         f"   0   0   1   0   1   0   0   0   0   3  10   0   0{hkl:4d}   0   0   0",
         " 1.540000 1.540000  0.00000  40.000  8.0000  0.0000  0.0000   0.00    0.0000  0.0000",
         f"{ncy:3d}  0.10  1.00  1.00  1.00  1.00     10.000    0.0500    110.000   0.000   0.000",
         f"{nref:5d}    !Number of refined parameters",
         "  0.00000   0.00  0.00000   0.00  0.00000   0.00 1.540000   0.00   0",
         "   100.00   0.000   0.000   0.000   0.000   0.000",
         "     0.00    0.00    0.00    0.00    0.00    0.00",
         "P21c",
         f"{nat:4d}   0   0 0.0 0.0 1.0{4 if rigid else 0:4d}   0   0   0{21 if rigid else 0:4d}        0.000     0   7   0",
         "P 1 21/c 1               <--Space group symbol"]
    cd = lambda k: codes.get(k, 0.0)
    if rigid:
        z6, z7, z8, zb = zn or (0.0, 0.0, 0.0, None)
        L.append(f"Zn     Zn    {ZN[0]:9.5f}{ZN[1]:9.5f}{ZN[2]:9.5f}{0.5:9.5f}{1:9.5f}{z6:9.5f}{z7:9.5f}{z8:9.5f}  0")
        L.append("             " + "     0.00" * 5)
        if zb is not None:
            L.append("    " + "".join(f"{v:9.5f}" for v in zb))
            L.append("    " + "     0.00" * 6)
        for lab, typ, x, e6, e8 in extra:
            L.append(f"{lab:<6} {typ:<4}  {x[0]:9.5f}{x[1]:9.5f}{x[2]:9.5f}{0.5:9.5f}{1:9.5f}{e6:9.5f}{0:9.5f}{e8:9.5f}  0")
            L.append("             " + "     0.00" * 5)

        def head(g, lab, typ, b, p6, v, deg, kind, pre):
            t, p, x = g["ang"]
            o = g["origin"]
            L.append(f"{lab:<6} {typ:<4}  {0:9.5f}{0:9.5f}{0:9.5f}{b:9.5f}{1:9.5f}{p6:9.5f}{t:9.5f}{p:9.5f}  0")
            L.append("             " + "".join(f"{c:9.2f}" for c in [0, 0, 0, 0, 0, 0, cd(pre + "t"), cd(pre + "p")]))
            L.append(f"    {v[0]:9.5f}{v[1]:9.5f}{v[2]:9.5f}{o[0]:9.5f}{o[1]:9.5f}{o[2]:9.5f}{x:9.5f}{0:9.5f}{deg:6d}{kind:6d}")
            L.append("    " + "".join(f"{c:9.2f}" for c in [0, 0, 0, cd(pre + "x"), cd(pre + "y"), cd(pre + "z"), cd(pre + "c")]))

        def member(lab, typ, b, p678, v):
            L.append(f"{lab:<6} {typ:<4}  {0:9.5f}{0:9.5f}{0:9.5f}{b:9.5f}{1:9.5f}{p678[0]:9.5f}{p678[1]:9.5f}{p678[2]:9.5f}  0")
            L.append("             " + "     0.00" * 5)
            L.append(f"    {v[0]:9.5f}{v[1]:9.5f}{v[2]:9.5f}")
            L.append("    " + "     0.00" * 3)

        for i, (lab, typ, b, v) in enumerate(g1["atoms"]):
            head(g1, lab, typ, b, p6["G1"], v, 0, 0, "g") if i == 0 else member(lab, typ, b, (0, 0, 0), v)
        g2 = dict(G2, **start.get("G2", {}))
        for i, (lab, typ, b, v) in enumerate(g2["atoms"]):
            head(g2, lab, typ, b, p6["G2"], v, 1, 1, "o") if i == 0 else member(lab, typ, b, (0, 0, 0), v)
        for i, (lab, typ, conn, d, a, t) in enumerate(mol["atoms"]):
            head(mol, lab, typ, 0.6, 4.0, (d, a, t), 0, 3, "m") if i == 0 else member(lab, typ, 0.6, conn, (d, a, t))
    else:
        for lab, typ, x, b, beta in sites:
            L.append(f"{lab:<6} {typ:<4}  {x[0]:9.5f}{x[1]:9.5f}{x[2]:9.5f}{b:9.5f}{1:10.5f}   0   0{2 if beta else 0:4d}    0")
            L.append("                  0.00     0.00     0.00     0.00      0.00")
            if beta:
                L.append("    " + "".join(f"{v:9.5f}" for v in beta[:5]) + f"{beta[5]:10.5f}")
                L.append("    " + "     0.00" * 5 + "      0.00")
    L += [f"{scale[0]:9.4f}       0.0000   0.00000   0.00000   0.00000   0.00000       0",
          f"{scale[1]:10.3f}       0.000     0.000     0.000     0.000     0.000",
          "   0.020000  -0.010000   0.012000   0.010000   0.015000   0.000000   0.000000    0",
          "     0.000       0.000      0.000      0.000      0.000      0.000      0.000",
          "   7.100000   9.300000   8.200000  90.000000 104.000000  90.000000",
          "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
          "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
          "     0.00     0.00     0.00     0.00     0.00     0.00"]
    if rigid:
        for n, v in zip(TLS_NAMES, tls):
            L.append(f"{'O_' + n:<8} {v:14.6f}{codes.get(n, 0.0):10.2f}")
    for n, lo, hi, step, name in limits:
        L.append(f"{n:4d}{lo:12.4f}{hi:12.4f}{step:12.4f}   0  {name}")
    return "\n".join(L) + "\n"


def run(work, code, data, check=True):
    res = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True)
    if check:
        ref.check(res.returncode == 0, f"zdvk {code}: status {res.returncode}: {res.stdout[-2000:]}")
    return res


def read(path):
    with open(path) as f:
        return f.read()


def write_data(path, x, y):
    with open(path, "w") as f:
        f.write("XYDATA\nTITLE simulated rigid-body pattern\n! numpy Poisson counts\n!\n!\n!\n")
        for a, b in zip(x, y):
            f.write(f"{a:.4f} {b:.1f} {max(np.sqrt(b), 1.0):.4f}\n")


def prf_points(path):
    prf = read(path).splitlines()
    head = next(i for i, l in enumerate(prf) if l.startswith(" 2Theta"))
    npt = int(prf[1].split()[1])
    return np.array([[float(v) for v in l.split("\t")[:3]] for l in prf[head + 1:head + 1 + npt]])


def pcr_sites(text):
    """x, y, z of every atom line of a written control file."""
    out = {}
    for l in text.splitlines():
        m = re.match(r"^(\S+)\s+(\S+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+\d+\.\d+\s+\d+\.\d+", l)
        if m and m.group(1)[0].isalpha() and m.group(1) not in ("P",):
            out[m.group(1)] = np.array([float(m.group(k)) for k in (3, 4, 5)])
    return out


def truth_structure(mol_sites):
    """label, species, site, B, betas (None or b11..b23) of the explicit structure."""
    from cctbx import adptbx, uctbx
    uc = uctbx.unit_cell(CELL)
    s1, _ = group_sites(G1, False)
    s2, o2 = group_sites(G2, True, deg=True)
    u2 = tls_u(o2)
    rows = [("Zn", "Zn", ZN, 0.5, None)]
    rows += [(a[0], a[1], x, a[2], None) for a, x in zip(G1["atoms"], s1)]
    rows += [(a[0], a[1], x, a[2], adptbx.u_cart_as_beta(uc, u)) for a, x, u in zip(G2["atoms"], s2, u2)]
    rows += [(a[0], a[1], mol_sites[a[0]], 0.6, None) for a in MOL["atoms"]]
    return rows, u2


def hkl_rows(path):
    h = read(path).splitlines()
    return [(int(l[0:4]), int(l[4:8]), int(l[8:12]), float(l[12:24])) for l in h[4:] if l.strip()]


def dihedral(p0, p1, p2, p3):
    """The right-hand-rule (IUPAC) dihedral angle, radians."""
    b1, b2, b3 = p1 - p0, p2 - p1, p3 - p2
    return np.arctan2(np.linalg.norm(b2) * b1 @ np.cross(b2, b3), np.cross(b1, b2) @ np.cross(b2, b3))


def torsion(p0, p1, p2, p3):
    """A Z-matrix torsion as the suite counts it (the library's Dihedral_Angle):
    the opposite of the right-hand rule."""
    return -dihedral(p0, p1, p2, p3)


def nerf(rows):
    """Cartesian atoms of a Z-matrix (conn, d, bond angle, torsion in degrees) by
    the natural-extension reference frame: atom 1 at the origin, atom 2 on x,
    atom 3 in the xy plane (y > 0); torsions with the suite's sign."""
    x = [np.zeros(3), np.array([rows[1][1], 0.0, 0.0])]
    (n1, _, _), d, a, _ = rows[2]
    a = np.radians(a)
    x.append(np.array([d * np.cos(a), d * np.sin(a), 0.0]) if n1 == 1 else
             np.array([x[1][0] - d * np.cos(a), d * np.sin(a), 0.0]))
    for (n1, n2, n3), d, a, t in rows[3:]:
        A, B, C = x[n1 - 1], x[n2 - 1], x[n3 - 1]
        bc = (A - B) / np.linalg.norm(A - B)
        n = np.cross(B - C, bc)
        n /= np.linalg.norm(n)
        m = np.array([bc, np.cross(n, bc), n]).T
        a, t = np.radians(a), -np.radians(t)  # the right-hand-rule angle of NeRF
        x.append(A + m @ np.array([-d * np.cos(a), d * np.sin(a) * np.cos(t), d * np.sin(a) * np.sin(t)]))
    return np.array(x)


def zmatrix_pcr(title, atoms, cell, centre, angles=(0.0, 0.0, 0.0)):
    """A P 1 control file whose one rigid-body phase is the Z-matrix molecule
    atoms (label, species, conn, d, bond angle, torsion; angles in degrees),
    its orientation angles (theta, phi, chi) in degrees, nothing refined."""
    L = [f"COMM {title}, neutrons 1.54 A",
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
         "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
         "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
         "   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0",
         " 1.540000 1.540000  0.00000  40.000  8.0000  0.0000  0.0000   0.00    0.0000  0.0000",
         "  1  0.10  1.00  1.00  1.00  1.00     10.000    0.0500     30.000   0.000   0.000",
         "    0    !Number of refined parameters",
         "  0.00000   0.00  0.00000   0.00  0.00000   0.00 1.540000   0.00   0",
         "   100.00   0.000   0.000   0.000   0.000   0.000",
         "     0.00    0.00    0.00    0.00    0.00    0.00",
         title,
         f"{len(atoms):4d}   0   0 0.0 0.0 1.0   4   0   0   0   0        0.000     0   7   0",
         "P 1                      <--Space group symbol"]
    th, ph, ch = angles
    for k, (lab, el, conn, d, a, t) in enumerate(atoms):
        if k == 0:
            L.append(f"{lab:<6} {el:<4}  {0:9.5f}{0:9.5f}{0:9.5f}{1.0:9.5f}{1:9.5f}{4.0:9.5f}{th:9.3f}{ph:9.3f}  0")
            L.append("             " + "     0.00" * 8)
            L.append(f"    {0:9.5f}{0:9.3f}{0:9.3f}{centre[0]:9.5f}{centre[1]:9.5f}{centre[2]:9.5f}{ch:9.3f}{0:9.5f}{1:6d}{3:6d}")
            L.append("    " + "     0.00" * 7)
        else:
            L.append(f"{lab:<6} {el:<4}  {0:9.5f}{0:9.5f}{0:9.5f}{1.0:9.5f}{1:9.5f}{conn[0]:9.5f}{conn[1]:9.5f}{conn[2]:9.5f}  0")
            L.append("             " + "     0.00" * 5)
            L.append(f"    {d:9.5f}{a:9.3f}{t:9.3f}")
            L.append("    " + "     0.00" * 3)
    L += ["  1.0000       0.0000   0.00000   0.00000   0.00000   0.00000       0",
          "     0.000       0.000     0.000     0.000     0.000     0.000",
          "   0.020000  -0.010000   0.012000   0.010000   0.015000   0.000000   0.000000    0",
          "     0.000       0.000      0.000      0.000      0.000      0.000      0.000",
          f"  {cell[0]:10.6f}  {cell[1]:10.6f}  {cell[2]:10.6f}  90.000000  90.000000  90.000000",
          "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
          "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
          "     0.00     0.00     0.00     0.00     0.00     0.00"]
    return "\n".join(L) + "\n"


def placed_molecule(work, code, labels, cell, centre):
    """zdvk run once on code.pcr: the molecule's atoms in angstroms from its centre."""
    write_data(os.path.join(work, "flat.dat"), np.arange(10.0, 30.0001, 0.05), np.full(401, 100.0))
    run(work, code, "flat")
    sites = pcr_sites(read(os.path.join(work, code + ".pcr")))
    return np.array([(sites[lab] - np.array(centre)) * np.array(cell) for lab in labels])


def kabsch_rmsd(p, q):
    """RMSD of q fitted onto p by a proper rotation and a shift."""
    p, q = p - p.mean(0), q - q.mean(0)
    u, _, vt = np.linalg.svd(q.T @ p)
    d = np.sign(np.linalg.det(u @ vt))
    r = u @ np.diag([1.0, 1.0, d]) @ vt
    return np.sqrt(np.mean(np.sum((q @ r - p) ** 2, axis=1)))


# A chiral molecule with known torsions: a stereocentre C2 (H, F, Cl, C3) and
# a chain C3-C4-O1 whose torsions are +60, -60 and 180 degrees.
CHIRAL = [("M1", "C", (0, 0, 0), 0.0, 0.0, 0.0), ("M2", "C", (1, 0, 0), 1.54, 0.0, 0.0),
          ("M3", "C", (2, 1, 0), 1.53, 111.0, 0.0), ("M4", "C", (3, 2, 1), 1.52, 112.0, 60.0),
          ("M5", "O", (4, 3, 2), 1.43, 109.0, -60.0), ("M6", "F", (2, 3, 4), 1.39, 108.0, 180.0),
          ("M7", "Cl", (2, 3, 4), 1.78, 109.0, 60.0), ("M8", "H", (4, 3, 2), 1.09, 110.0, 180.0)]


def case_hand():
    """The hand of a Z-matrix molecule: against NeRF in numpy, and through
    dorvane's Z-matrix of the Cartesian molecule read back by zdvk."""
    work = tempfile.mkdtemp(prefix="rigid-hand-")
    cell, centre = (20.0, 22.0, 24.0), (0.3, 0.35, 0.4)
    labels = [a[0] for a in CHIRAL]
    want = nerf([a[2:] for a in CHIRAL])
    # The fourth atom of torsion +60 lies on the side of u3 (+0.866 d sin(theta) along u3).
    a, b, c = want[2], want[1], want[0]
    u1 = (b - a) / np.linalg.norm(b - a)
    u3 = np.cross(b - a, c - b)
    u3 /= np.linalg.norm(u3)
    side = (want[3] - a) @ u3 / (1.52 * np.sin(np.radians(112.0)))
    ref.check(abs(side - np.sin(np.radians(60.0))) < 1e-9, f"numpy NeRF: atom 4 at {side:.4f} of d sin(theta) along u3")
    with open(os.path.join(work, "chiral.pcr"), "w") as f:
        f.write(zmatrix_pcr("chiral", CHIRAL, cell, centre))
    got = placed_molecule(work, "chiral", labels, cell, centre)
    worst = np.abs(got - want).max()
    ref.check(worst < 1e-3, f"the molecule against numpy NeRF: worst {worst:.1e} A (a mirror image is 1 A off)")
    # dorvane's Z-matrix of the same molecule (Cartesian in a P 1 cell), placed by zdvk: the same hand.
    frac = want / np.array(cell) + np.array(centre)
    tkr = ["title chiral molecule", f"cell {cell[0]} {cell[1]} {cell[2]} 90 90 90", "spgr P 1",
           f"MOLEX {len(CHIRAL)} chiral F", "0.0 0.0 0.0 0.0 0.0 0.0 P ISO", "0 0 0 0 0 0"]
    tkr += [f"{lab} {el} {x:.6f} {y:.6f} {z:.6f}" for (lab, el, *_), (x, y, z) in zip(CHIRAL, frac)]
    tkr.append("xyz_frame " + "  ".join(" ".join(f"{v:.6f}" for v in frac[i]) for i in (1, 0, 2)))
    with open(os.path.join(work, "chiral_f.tkr"), "w") as f:
        f.write("\n".join(tkr) + "\n")
    res = subprocess.run([dorvane, "chiral_f"], cwd=work, capture_output=True, text=True, input="\n")
    ref.check(res.returncode == 0, f"dorvane chiral_f: status {res.returncode}: {res.stdout[-1000:]}")
    block = read(os.path.join(work, "chiral_f.tpcr")).split(" => Z-matrix type: distance - bond angle - torsion angle")[1]
    rows = [l for l in block.splitlines() if l.strip() and not l.startswith("!")][:4 * len(CHIRAL)]
    atoms, angles, zcentre = [], (0.0, 0.0, 0.0), centre
    for k in range(len(CHIRAL)):
        head, third = rows[4 * k].split(), rows[4 * k + 2].split()
        d, ang, tor = (float(v) for v in third[:3])
        conn = (0, 0, 0) if k == 0 else tuple(int(v) for v in head[7:10])
        atoms.append((labels[k], head[1], conn, d, ang, tor))
        if k == 0:
            angles = (float(head[8]), float(head[9]), float(third[6]))
            zcentre = tuple(float(v) for v in third[3:6])
    ref.check([a[1].capitalize() for a in atoms] == [a[1] for a in CHIRAL], f"dorvane's Z-matrix keeps the atoms: {atoms}")
    with open(os.path.join(work, "round.pcr"), "w") as f:
        f.write(zmatrix_pcr("round trip", atoms, cell, zcentre, angles))
    back = placed_molecule(work, "round", labels, cell, zcentre)
    rmsd, mirror = kabsch_rmsd(want, back), kabsch_rmsd(want * np.array([1, 1, -1]), back)
    ref.check(rmsd < 1e-3, f"dorvane's Z-matrix read back by zdvk: {rmsd:.1e} A from the molecule by a proper rotation "
                           f"({mirror:.1e} A from its mirror image)")


def case_f2():
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    work = tempfile.mkdtemp(prefix="rigid-f2-")
    with open(os.path.join(work, "rigid.pcr"), "w") as f:
        f.write(control(ncy=1, hkl=4))
    write_data(os.path.join(work, "flat.dat"), np.arange(10.0, 110.0001, 0.05), np.full(2001, 100.0))
    res = run(work, "rigid", "flat")
    ref.check("not set up" not in res.stdout and "not available" not in res.stdout, "no refusal")
    pcr = read(os.path.join(work, "rigid.pcr"))
    sites = pcr_sites(pcr)
    C, _ = metric()
    # The molecule: its Z-matrix geometry in numpy from the written positions.
    xyz = [C @ sites[a[0]] for a in MOL["atoms"]]
    for k, (lab, _, conn, d, ang, tor) in enumerate(MOL["atoms"]):
        if k == 0:
            continue
        a = xyz[conn[0] - 1]
        ref.check(abs(np.linalg.norm(xyz[k] - a) - d) < 2e-4, f"{lab}: distance to N{conn[0]}")
        if k >= 2:
            b = xyz[conn[1] - 1]
            u, v = xyz[k] - a, b - a
            got = np.arccos(u @ v / np.linalg.norm(u) / np.linalg.norm(v))
            ref.check(abs(got - ang) < 2e-4, f"{lab}: bond angle {got} against {ang}")
        if k >= 3:
            got = torsion(xyz[k], a, xyz[conn[1] - 1], xyz[conn[2] - 1])
            want = np.arctan2(np.sin(tor), np.cos(tor))
            ref.check(abs(np.angle(np.exp(1j * (got - want)))) < 2e-3, f"{lab}: torsion {got} against {want}")
    rows, _ = truth_structure(sites)
    # The verification file: the free atom and the TLS atoms with the betas used.
    ort = read(os.path.join(work, "rigid1.ort")).splitlines()
    ref.check(len(ort) == 8 and ort[0].startswith("ATOM      Zn 1") and ort[2].startswith("ATOM      O  6"),
              f"rigid1.ort lists Zn and O1..O3: {ort[:3]}")
    for k, (lab, _, _, _, beta) in enumerate(rows[5:8]):
        got = [float(ort[3 + 2 * k][15 + 8 * i:23 + 8 * i]) for i in range(6)]
        ref.check(np.allclose(got, beta, atol=2e-5), f"{lab}: betas {got} against cctbx {beta}")
    for lab, _, x, _, _ in rows[:8]:
        ref.check(np.allclose(sites[lab], x, atol=2e-5), f"{lab}: written {sites[lab]} against numpy {x}")
    sym = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21/c 1")
    scat = []
    for lab, typ, x, b, beta in rows:
        s = xray.scatterer(label=lab, site=tuple(x), b=b, occupancy=1.0, scattering_type=typ)
        scat.append(s)
    xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(scat))
    xs.scattering_type_registry(table="neutron")
    hk = hkl_rows(os.path.join(work, "rigid.hkl"))
    ref.check(len(hk) > 100, f"{len(hk)} reflections in the .hkl")
    ms = miller.set(sym, flex.miller_index([r[:3] for r in hk]), anomalous_flag=False)
    from cctbx import adptbx
    # Isotropic B with the TLS betas on top: cctbx takes them together as U_star.
    for s, (_, _, _, b, beta) in zip(xs.scatterers(), rows):
        if beta is not None:
            ustar = adptbx.beta_as_u_star(beta)
            uiso = adptbx.b_as_u(b)
            uc = xs.unit_cell()
            ucart = adptbx.u_star_as_u_cart(uc, ustar)
            s.u_star = adptbx.u_cart_as_u_star(uc, tuple(np.array(ucart) + np.array([uiso] * 3 + [0] * 3)))
            s.flags.set_use_u_iso(False)
            s.flags.set_use_u_aniso(True)
    fc = np.array([abs(c) / 10.0 for c in ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()])
    F2 = np.array([r[3] for r in hk])
    strong = fc ** 2 > 1e-3 * (fc ** 2).max()
    rel = np.abs(F2[strong] - fc[strong] ** 2) / fc[strong] ** 2
    ref.check(rel.max() < 3e-3, f"F^2 against cctbx on the explicit structure: worst {rel.max():.2e}")
    # The TLS matters: without it the F^2 differ.
    for s in xs.scatterers():
        if s.flags.use_u_aniso():
            s.flags.set_use_u_aniso(False), s.flags.set_use_u_iso(True)
            s.u_iso = adptbx.b_as_u(0.7)
    f0 = np.array([abs(c) / 10.0 for c in ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()])
    ref.check(np.abs(F2[strong] - f0[strong] ** 2).max() > 0.01 * (fc ** 2).max(), "the TLS tensors are used")
    # The rewritten control file: angles of the degree group in degrees; read back, same F^2.
    ref.check(re.search(r"^O1\s+O\s+.*\s40\.000\s+-25\.000", pcr, re.M) is not None, "degrees written back")
    shutil.copy(os.path.join(work, "rigid.pcr"), os.path.join(work, "again.pcr"))
    run(work, "again", "flat")
    again = hkl_rows(os.path.join(work, "again.hkl"))
    ref.check(len(again) == len(hk) and all(abs(a[3] - b[3]) <= 1e-4 * b[3] + 2e-4 for a, b in zip(again, hk)),
              "the rewritten control file gives the same F^2")
    # A TLS group whose tensors are all zero still has its atoms in the verification file.
    global TLS
    kept, TLS = TLS, [0.0] * 21
    try:
        text = control(ncy=1)
    finally:
        TLS = kept
    zero = tempfile.mkdtemp(prefix="rigid-f2-zero-")
    with open(os.path.join(zero, "rigid.pcr"), "w") as f:
        f.write(text)
    write_data(os.path.join(zero, "flat.dat"), np.arange(10.0, 110.0001, 0.05), np.full(2001, 100.0))
    run(zero, "rigid", "flat")
    ort = read(os.path.join(zero, "rigid1.ort")).splitlines()
    ref.check(len(ort) == 8 and ort[2].startswith("ATOM      O  6") and ort[3] == "BETA      O  6 " + " 0.00000" * 6,
              f"rigid1.ort of zero TLS tensors lists O1..O3: {ort[:4]}")


def simulate(work):
    """sim.dat in `work`: the pattern of the explicit structure with Poisson noise."""
    write_data(os.path.join(work, "flat.dat"), np.arange(10.0, 110.0001, 0.05), np.full(2001, 100.0))
    # The molecule placed by the program itself (checked in case f2), then the explicit structure.
    with open(os.path.join(work, "place.pcr"), "w") as f:
        f.write(control(ncy=1))
    run(work, "place", "flat")
    sites = pcr_sites(read(os.path.join(work, "place.pcr")))
    rows, _ = truth_structure(sites)
    with open(os.path.join(work, "truth.pcr"), "w") as f:
        f.write(control(job=3, rigid=False, sites=rows).replace("   100.00   0.000", "     0.00   0.000"))
    run(work, "truth", "flat")
    pts = prf_points(os.path.join(work, "truth.prf"))
    rng = np.random.default_rng(4141)
    y = rng.poisson(np.maximum(pts[:, 2] * 20.0, 0.0) + 50.0).astype(float)
    write_data(os.path.join(work, "sim.dat"), pts[:, 0], y)


def case_refine():
    work = tempfile.mkdtemp(prefix="rigid-refine-")
    simulate(work)
    codes = {"gx": 21.0, "gy": 31.0, "gz": 41.0, "gt": 51.0, "gp": 61.0, "gc": 71.0, "mt": 81.0, "mp": 91.0,
             "mx": 101.0, "T11": 111.0}
    start = {"G1": dict(origin=(0.26, 0.14, 0.355), ang=(0.75, 0.25, 0.45)),
             "MOL": dict(origin=(0.595, 0.40, 0.20), ang=(0.55, 0.15, 0.1)), "T11": 0.02}
    with open(os.path.join(work, "rigid.pcr"), "w") as f:
        f.write(control(codes=codes, scale=(15.0, 11.0), ncy=20, start=start).replace("   100.00   0.000", "    50.00   0.000"))
    res = run(work, "rigid", "sim")
    rwp = [float(v) for v in re.findall(r"=> R-Factors:\s+\S+\s+(\S+)", res.stdout)]
    print("Rwp", rwp[:1], "->", rwp[-1:])
    out = read(os.path.join(work, "rigid.out"))
    pcr = read(os.path.join(work, "rigid.pcr"))
    # Values from the rewritten control file; sigmas from the listing's parameter list.
    lines = pcr.splitlines()
    def head_values(lab):
        i = next(k for k, l in enumerate(lines) if l.startswith(lab + " "))
        first = [float(v) for v in lines[i].split()[2:10]]
        third = [float(v) for v in lines[i + 2].split()[:8]]
        return first, third
    f1, t1 = head_values("C1")
    fm, tm = head_values("N1")
    got = {"gx": t1[3], "gy": t1[4], "gz": t1[5], "gt": f1[6], "gp": f1[7], "gc": t1[6], "mt": fm[6], "mp": fm[7],
           "mx": tm[3]}
    m = re.search(r"^! TLS parameters: \n(?:.*\n)*?O_T11\s+(-?\d+\.\d+)", pcr, re.M)
    got["T11"] = float(m.group(1)) if m else None
    truth = {"gx": G1["origin"][0], "gy": G1["origin"][1], "gz": G1["origin"][2], "gt": G1["ang"][0], "gp": G1["ang"][1],
             "gc": G1["ang"][2], "mt": MOL["ang"][0], "mp": MOL["ang"][1], "mx": MOL["origin"][0], "T11": TLS[0]}
    sig = {}
    for k, c in codes.items():
        n = int(c) // 10
        mm = re.findall(rf"Parameter number\s+{n} : \S+\s+(\S+?)\s*\( \+/-\s+(\S+)\s*\)", out)
        sig[k] = float(mm[-1][1]) if mm else None
    print("refined:", {k: (got[k], sig[k]) for k in got})
    for k in codes:
        ref.check(got[k] is not None and sig[k] is not None and 0 < sig[k] < 0.01, f"{k}: sigma {sig[k]}")
        ref.check(got[k] is not None and abs(got[k] - truth[k]) < 3 * (sig[k] or 0) + 2e-5,
                  f"{k}: {got[k]} +- {sig[k]}, truth {truth[k]}")
    ref.check(" =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):" in read(os.path.join(work, "rigid.sum")),
              "the summary lists the rigid-body parameters")
    ref.check(rwp and rwp[-1] < 0.5 * rwp[0], f"Rwp falls: {rwp[:1]} to {rwp[-1:]}")
    # The TLS terms under their heading: T11 with its value and sigma.
    summary = read(os.path.join(work, "rigid.sum"))
    for text, head, row in ((out, " => TLS parameters ==>\n     Name            Value         Shift         Sigma\n",
                             r"^    O_T11\s+(\S+)\s+\S+\s+(\S+)$"),
                            (summary, " => TLS parameters  ==>\n        Name               Value         Sigma\n",
                             r"^     O_T11\s+(\S+)\s+(\S+)\s*$")):
        rows = re.findall(row, text[text.rfind(head):], re.M)
        ref.check(head in text and rows and abs(float(rows[0][0]) - got["T11"]) < 2e-6
                  and abs(float(rows[0][1]) - sig["T11"]) < 2e-6, f"the TLS block: T11 rows {rows[:1]}")

def lines_after(text, head, n):
    """The n lines after the first line that starts with `head`."""
    t = text.splitlines()
    i = next(k for k, l in enumerate(t) if l.startswith(head))
    return t[i + 1:i + 1 + n]


def job_switch(pcr, k):
    """Item k (0-based) of the job line of a written control file."""
    return int(lines_after(pcr, "!Job Npr", 1)[0].split()[k])


def case_report():
    """Groups of negative option reported in every cycle, their TL tables in the
    summary once, in the last cycle; free atoms asking for their line (P6 < 0)
    and for their betas (PHI < 0) after the Uij conversion, which sets Dum 1."""
    from cctbx import adptbx, uctbx
    work = tempfile.mkdtemp(prefix="rigid-report-")
    write_data(os.path.join(work, "flat.dat"), np.arange(10.0, 110.0001, 0.05), np.full(2001, 100.0))
    U = (0.010, 0.012, 0.015, 0.002, -0.001, 0.003)
    opts = dict(p6={"G1": -1.0, "G2": -5.0}, zn=(2.0, 1.0, -1.0, U), extra=[("OW", "O", (0.45, 0.05, 0.6), -1.0, 0.0)])
    with open(os.path.join(work, "rigid.pcr"), "w") as f:
        f.write(control(ncy=6, scale=(2.0, 11.0), **opts))
    res = run(work, "rigid", "flat")
    out, summ = read(os.path.join(work, "rigid.out")), read(os.path.join(work, "rigid.sum"))
    # The set-up reports the first cycle; a refinement converged early reports the last pass again.
    ran = res.stdout.count(">>> CYCLE:")
    want = ran + (1 if ran < 6 else 0)
    shown = out.count(" ==> Standard option : rigid-body group C  Nr  1")
    ref.check(ran >= 2 and shown == want and out.count(" ==> Standard option : rigid-body group O  Nr  2") == want,
              f"the groups reported in each of {ran} cycles: {shown} times")
    ref.check(out.count(" Nr   X     Y     Z     Biso      D     Alpha     Rz") == 2 * want, "column lines of both groups")
    ref.check(" ==> TLS option: coord. of centre of mass: 0.700 0.550 0.150" in out, "TLS centre at the origin (IPG 0)")
    ref.check("    |0.0100 0.0010 0.0020 |" in out and " T= |       0.0120 -.0010 |" in out, "the T tensor in the listing")
    ref.check("   |0.0100 0.0010 0.0020 |" in res.stdout and " T=|       0.0120 -.0010 |" in res.stdout, "the T tensor on the screen")
    ref.check(summ.count(" => TL-tensors of RBG defined for the refined phase(s) below:") == 1,
              "the TL tables go to the summary once")
    # The set-up lists the phase's TLS parameters: name, value and codeword.
    tls_got = lines_after(out, " => TLS parameters : ", 1 + len(TLS_NAMES))[1:]
    tls_want = [f"  {'O_' + n:<14}{v:12.4f}{0.0:12.4f}" for n, v in zip(TLS_NAMES, TLS)]
    # S22 is set to -(S11 + S33).
    bad = [(g, w) for g, w in zip(tls_got, tls_want) if g != w and "O_S22 " not in w]
    ref.check(len(tls_got) == len(tls_want) and not bad, f"the TLS lines of the set-up: {len(tls_got)} lines, {bad[:2]}")
    T = np.array([[TLS[0], TLS[3], TLS[4]], [TLS[3], TLS[1], TLS[5]], [TLS[4], TLS[5], TLS[2]]])
    L = np.array([[TLS[6], TLS[9], TLS[10]], [TLS[9], TLS[7], TLS[11]], [TLS[10], TLS[11], TLS[8]]])
    for head, A in ((" => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 2(O )", 100.0 * T),
                    (" => Diagonalization of L-tensor(degrees**2) of RBG no. 2(O )", 3282.8064 * L)):
        for text, where in ((out, "listing"), (summ, "summary")):
            rows = [[float(v) for v in l.replace("----", " ").split()] for l in lines_after(text, head, 4)[1:]]
            got = sorted(r[0] for r in rows)
            exact = sorted(np.linalg.eigvalsh(A))
            ref.check(np.allclose(got, exact, atol=2e-4), f"{where}: eigenvalues {got} against numpy {exact}")
            for r in rows:
                v = np.array(r[1:])
                ref.check(np.linalg.norm(A @ v - r[0] * v) < 2e-3 * max(1.0, abs(r[0])), f"{where}: eigenvector {r}")
    ref.check(re.search(r"^ OW    \s+0\.450\s*0\.050\s*0\.600  Biso: 0\.500$", out, re.M) is not None, "the atom line of OW")
    beta = adptbx.u_cart_as_beta(uctbx.unit_cell(CELL), U)
    shown = re.findall(r"^ Betaij: (.*)$", out, re.M)
    ref.check(len(shown) == want and out.count("==> Converting Uij factors into Betaij factors") == 1,
              f"betas of Zn in every cycle, converted once: {len(shown)}")
    got = [float(shown[0][10 * k:10 * k + 10]) for k in range(6)]
    ref.check(np.allclose(got, beta, atol=2e-5), f"Zn betas {got} against cctbx u_cart_as_beta {beta}")
    pcr = read(os.path.join(work, "rigid.pcr"))
    ref.check(job_switch(pcr, 7) == 1, "the Uij conversion sets Dum 1")
    zn = lines_after(pcr, "!Atom   Typ", 4)[1:]
    p = [float(v) for v in zn[0].split()[2:10]]
    ref.check(p[6] == 0.0 and p[7] == -1.0, f"Zn keeps PHI -1 and its betas flag: {p}")
    ref.check(np.allclose([float(v) for v in zn[2].split()], beta, atol=2e-5), f"betas written: {zn[2]}")
    # Read again with one cycle: no conversion left; the TL tables of the only cycle in the summary.
    text = pcr.splitlines()
    i = next(k for k, l in enumerate(text) if l.startswith("!NCY"))
    text[i + 1] = "  1" + text[i + 1][3:]
    with open(os.path.join(work, "again.pcr"), "w") as f:
        f.write("\n".join(text) + "\n")
    run(work, "again", "flat")
    out = read(os.path.join(work, "again.out"))
    ref.check("Converting" not in out and out.count(" Betaij: ") == 1, "the betas converted once for good")
    ref.check(read(os.path.join(work, "again.sum")).count(" => Diagonalization of L-tensor(degrees**2) of RBG no. 2(O )") == 1,
              "NCY 1: the set-up writes the TL tables to the summary")
    # A Dum the user gave is kept.
    with open(os.path.join(work, "dum3.pcr"), "w") as f:
        f.write(control(ncy=1, dum=3, **opts))
    run(work, "dum3", "flat")
    ref.check(job_switch(read(os.path.join(work, "dum3.pcr")), 7) == 3, "Dum 3 kept through the conversion")


def case_limits():
    """Limits of a refined angle given in degrees follow its value into radians
    and are written back in degrees."""
    work = tempfile.mkdtemp(prefix="rigid-limits-")
    simulate(work)
    start = {"G2": dict(ang=(42.0, -25.0, 70.0))}
    lim = [(2, 35.0, 45.0, 0.5, "ThRGB_O1")]
    with open(os.path.join(work, "rigid.pcr"), "w") as f:
        f.write(control(codes={"ot": 21.0}, scale=(15.0, 11.0), ncy=10, start=start, limits=lim)
                .replace("   100.00   0.000", "    50.00   0.000"))
    run(work, "rigid", "sim")
    out = read(os.path.join(work, "rigid.out"))
    ref.check("WARNING! (Angular parameters changed internally to radians: " in out, "the conversion warning")
    # The warning follows the rows of O1, the atom whose angle it converts.
    tab = out[out.index(" => Initial parameters ==>"):]
    o1 = tab.find("\n O1 ")
    nxt = re.search(r"\n [A-Za-z]\w* +[A-Za-z]+ +-?\d", tab[o1 + 1:])
    warn = tab.find("WARNING! (Angular parameters")
    ref.check(o1 >= 0 and nxt is not None and o1 < warn < o1 + 1 + nxt.start(),
              f"the conversion warning at {warn}, not between the rows of O1 ({o1}) and the next atom")
    m = re.search(r"Limits and step for Simulated Annealing: ThRGB_O1\s+(\S+)\s+(\S+)\s+(\S+)", out)
    ref.check(m is not None and np.allclose([float(v) for v in m.groups()], np.array([35.0, 45.0, 0.5]) * D2R, atol=1e-4),
              f"limits in radians: {m.groups() if m else None}")
    pcr = read(os.path.join(work, "rigid.pcr"))
    lines = pcr.splitlines()
    o1 = next(l for l in lines if l.startswith("O1 "))
    theta = float(o1.split()[8])
    ref.check(abs(theta - 40.0) < 0.5, f"theta refined within its limits back to 40 degrees: {theta}")
    back = [l for l in lines if "ThRGB_O1" in l]
    ref.check(len(back) == 1 and np.allclose([float(v) for v in back[0].split()[1:3]], [35.0, 45.0]),
              f"the limit line written in degrees: {back}")


def case_bad_input():
    """Faults of the groups stop the run: the stops of the group set-up with
    their own screen lines and stop text (then the atom named), the others
    naming the atom."""
    C1 = "C1     C       0.00000  0.00000  0.00000  0.80000  1.00000  1.00000"
    O1 = "O1     O       0.00000  0.00000  0.00000  0.70000  1.00000  5.00000"
    stop = lambda t: " => " + t + "\n"
    bad = [(control(), "C3     C   ", "N3     C   ",
            [' =>PB : Atoms in a group must have the same label i.e "C "\n => atom N3 (phase  1)\n',
             stop("  Atoms in a group must have the same label")]),
           (control(), C1, C1[:-8] + " 7.00000",
            [" => Group No 1 unknown option\n => atom C1 (phase  1)\n", stop(" abs(P6) must be equal to: 1, 2, 3, 4 OR 5")]),
           # O1 a satellite of group 1 without its reference atom (P16 0), then of group 3, which follows it
           (control(), O1, O1[:-8] + " 2.01000",
            [" => The satellite group No 2 has not a reference group\n =>    or the reference group is not correct\n"
             " => atom O1 (phase  1)\n", stop(" Satellite group without ref. group")]),
           (control(), O1, O1[:-8] + " 2.03000", ["=> atom O1 (phase  1)\n" + stop("Put Main Group before its satellites")]),
           # The centre of mass (IPG 1) of a group holding a species outside the element table
           (control(p6={"G2": 5.01}), "O2     O   ", "O2     O2- ",
            [" => Undefined atom : O2-  in centre of mass calculations\n => atom O2 (phase  1)\n",
             stop(" Problem with IPG=1 option")]),
           # Anisotropic terms of a free atom neither betas (THETA 0) nor Uij (THETA 1)
           (control(zn=(2.0, 2.0, 0.0, (0.01, 0.012, 0.015, 0.001, 0.0, 0.0))), "", "",
            [" => Error in converting atomic temperature factors\n => atom Zn has THETA   2.000 (0: betas, 1: Uij) (phase  1)\n",
             stop("Parameter xl(iat,15) is 1 (Uij)")]),
           (control(), C1, C1[:-8] + " 2.51000", ["decimals of .50"]),
           (control(), "  3.00000  2.00000  1.00000  0", "  5.00000  2.00000  1.00000  0", ["atom N4"])]
    for text, frm, to, says in bad:
        work = tempfile.mkdtemp(prefix="rigid-bad-")
        ref.check(frm in text, f"fixture holds {frm!r}")
        text = text.replace(frm, to, 1)
        with open(os.path.join(work, "bad.pcr"), "w") as f:
            f.write(text)
        write_data(os.path.join(work, "flat.dat"), np.arange(10.0, 110.0001, 0.05), np.full(2001, 100.0))
        res = run(work, "bad", "flat", check=False)
        ref.check(res.returncode == 1, f"{to!r}: exit {res.returncode}")
        for what in says:
            ref.check(what in res.stdout, f"{to!r}: {what!r} in {res.stdout[-600:]!r}")
        ref.check(read(os.path.join(work, "bad.pcr")) == text, f"{to!r}: the control file is kept")


def case_phases():
    """Group numbers run on across rigid-body phases: a satellite of the second
    phase names its reference group by that number (the first phase holds
    groups 1 to 3), and its lines report it so."""
    O1 = "O1     O       0.00000  0.00000  0.00000  0.70000  1.00000  5.00000"
    def two(p6):
        t = control().splitlines(keepends=True)
        i = next(k for k, l in enumerate(t) if l.startswith("P21c"))
        head, block = t[:i], "".join(t[i:])
        head[2] = head[2][:8] + "   2" + head[2][12:]
        # O1 of phase 2 a satellite on atom 15 (C1 of phase 2) with the orientation of its reference group
        second = block.replace(O1, O1[:-8] + p6, 1).replace("70.00000  0.00000     1     1", "70.00000 15.00000     1     1", 1)
        ref.check(second.count(p6) == 1 and second.count(" 15.00000 ") == 1, "the second phase holds the satellite")
        return "".join(head) + block + second
    work = tempfile.mkdtemp(prefix="rigid-phases-")
    write_data(os.path.join(work, "flat.dat"), np.arange(10.0, 110.0001, 0.05), np.full(2001, 100.0))
    with open(os.path.join(work, "two.pcr"), "w") as f:
        f.write(two("-2.04000"))
    res = run(work, "two", "flat")
    ref.check(" ==> Satellite group O  Nr  5  -> reference atoms : (C1    ,C1    ) of group Nr  4\n" in res.stdout,
              f"the satellite line: {res.stdout[:1500]!r}")
    pcr = read(os.path.join(work, "two.pcr")).splitlines()
    c1 = [l for l in pcr if l.startswith("C1 ")]
    o = re.search(r"^ =>  O  :\s*(\S+)\s+(\S+)\s+(\S+)\s+Theta : 0\.700  Phi : 0\.300", res.stdout, re.M)
    ref.check(len(c1) == 2 and o is not None and np.allclose([float(v) for v in o.groups()],
                                                             [float(v) for v in c1[1].split()[2:5]], atol=6e-4),
              f"the satellite's origin on C1 of its phase, angles of its reference group: {o.groups() if o else None} {c1}")
    # Group 1 is the first phase's: no reference group for a satellite of the second.
    with open(os.path.join(work, "one.pcr"), "w") as f:
        f.write(two(" 2.01000"))
    res = run(work, "one", "flat", check=False)
    ref.check(res.returncode == 1 and " => The satellite group No 5 has not a reference group\n" in res.stdout and
              " =>  Satellite group without ref. group\n" in res.stdout, f"group 1 refused: {res.stdout[-600:]!r}")


def case_zn2dobdc():
    """The bundled zn2dobdc example with its linker as one frame-defined rigid group."""
    ex = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples", "zn2dobdc")
    work = tempfile.mkdtemp(prefix="rigid-zn2dobdc-")
    for f in ("zn2dobdc_rigid.pcr", "zn2dobdc_atoms.pcr", "zn2dobdc.dat"):
        shutil.copy(os.path.join(ex, f), work)
    start = read(os.path.join(work, "zn2dobdc_rigid.pcr"))
    res = run(work, "zn2dobdc_rigid", "zn2dobdc")
    free = run(work, "zn2dobdc_atoms", "zn2dobdc")
    last = lambda r: [float(v) for v in re.findall(r"=> R-Factors:\s+\S+\s+(\S+)", r.stdout)]
    rigid_rwp, free_rwp = last(res)[-1], last(free)[-1]
    print(f"Rwp rigid {rigid_rwp}, free atoms {free_rwp}")
    ref.check(rigid_rwp < 1.05 * free_rwp, f"the rigid linker fits within 5 % of the free atoms: {rigid_rwp} against {free_rwp}")
    # The linker keeps its geometry: every distance within the group as it started.
    a, b, c = 25.9292, 25.9292, 6.7962
    C = np.array([[a, -0.5 * b, 0], [0, b * np.sqrt(3) / 2, 0], [0, 0, c]])
    def group(text):
        return {l[:2]: C @ np.array([float(v) for v in l.split()[2:5]]) for l in text.splitlines() if re.match(r"^L\d\s", l)}
    g0, g1 = group(start), group(read(os.path.join(work, "zn2dobdc_rigid.pcr")))
    ref.check(len(g0) == 8 and set(g0) == set(g1), f"eight group atoms: {sorted(g1)}")
    worst = max(abs(np.linalg.norm(g0[p] - g0[q]) - np.linalg.norm(g1[p] - g1[q])) for p in g0 for q in g0)
    ref.check(worst < 2e-3, f"distances within the group kept: worst change {worst:.1e} A")
    moved = max(np.linalg.norm(g0[p] - g1[p]) for p in g0)
    ref.check(moved > 1e-3, f"the group moved in the refinement: {moved:.3f} A")
    # The atom table of a rigid-body phase: the group's Theta and Phi (slots 7 and 8, radians here, DEG 0)
    # on a line of their own with shift and sigma in the listing, value and 100000 x sigma in the summary.
    pcr = read(os.path.join(work, "zn2dobdc_rigid.pcr"))
    out, summ = read(os.path.join(work, "zn2dobdc_rigid.out")), read(os.path.join(work, "zn2dobdc_rigid.sum"))
    t1 = [float(v) for v in next(l for l in pcr.splitlines() if l.startswith("L1 ")).split()[8:10]]
    ref.check(" Atom        x1     dx1     sx1       y2     dy2     sy2       z3     dz3     sz3       b4     db4     sb4"
              "     o5     do5     so5\n          Thet7     dP7     sT7     Phi8     dP8     sP8" in out, "the rigid-body columns")
    block = out[out.rfind("Thet7     dP7"):]
    i = block.find("\n L1  ")
    line = block[i + 1:].splitlines()[1] if i >= 0 else ""
    got = [float(line[9 + 8 * k + (k // 3):17 + 8 * k + (k // 3)]) for k in range(6)] if line else []
    ref.check(len(got) == 6 and abs(got[0] - t1[0]) < 2e-5 and abs(got[3] - t1[1]) < 2e-5,
              f"listing Theta and Phi {got[:1]} {got[3:4]} against the written file {t1}")
    ref.check(len(got) == 6 and got[2] > 0 and got[5] > 0, f"the angles carry sigmas: {got}")
    ref.check(summ.count("   ==> ATOM PARAMETERS (Rigid Body description) :") >= 1 and
              "  Name      x1      sx1     y2    sy2      z3    sz3     b4  sb4    o5   so5   Mult\n"
              "            Thet7   sT7    Phi8   sP8" in summ, "the rigid-body heading of the summary")
    block = summ[summ.rfind("Thet7   sT7"):]
    i = block.find("\n L1 ")
    sline = block[i + 1:].splitlines()[1] if i >= 0 else ""
    m_ = re.match(r"^ {8}\s*(\S+)\(\s*(\d+)\) \s*(\S+)\(\s*(\d+)\) $", sline)
    ref.check(m_ is not None, f"the summary line of the angles: {sline!r}")
    if m_ and len(got) == 6:
        ref.check(abs(float(m_.group(1)) - got[0]) < 2e-5 and abs(float(m_.group(3)) - got[3]) < 2e-5,
                  f"summary angles {m_.group(1)}, {m_.group(3)} against the listing")
        ref.check(abs(int(m_.group(2)) - 1e5 * got[2]) <= 1.5 and abs(int(m_.group(4)) - 1e5 * got[5]) <= 1.5,
                  f"summary sigmas {m_.group(2)}, {m_.group(4)} against 100000 x {got[2]}, {got[5]}")
    # The rewritten file: a standard group (P6 1) that refines on from where it ended.
    ref.check(re.search(r"^L1\s+C\s+(\S+\s+){5}1\.00000", pcr, re.M) is not None, "the frame group is written as a standard one")
    shutil.copy(os.path.join(work, "zn2dobdc_rigid.pcr"), os.path.join(work, "again.pcr"))
    again = last(run(work, "again", "zn2dobdc"))
    ref.check(abs(again[0] - rigid_rwp) < 0.02 * rigid_rwp, f"the second run starts where the first ended: {rigid_rwp} then {again[0]}")


def case_cime():
    """pyobjcryst's cime.fhz (17 atoms, torsions above 180 degrees) as a Z-matrix molecule in degrees."""
    import pyobjcryst
    from pyobjcryst.crystal import Crystal
    from pyobjcryst.molecule import ImportFenskeHallZMatrix
    fhz = os.path.join(os.path.dirname(pyobjcryst.__file__), "tests", "testdata", "cime.fhz")
    ref.check(os.path.exists(fhz), f"pyobjcryst ships {fhz}")
    rows = [l.split() for l in read(fhz).splitlines()[2:] if l.strip()]
    ref.check(len(rows) == 17, f"{len(rows)} atoms in cime.fhz")
    cell = (20.0, 22.0, 24.0)
    centre = (0.3, 0.35, 0.4)
    atoms = []
    for k, r in enumerate(rows):
        vals = [float(v) for v in r[1:]]
        conn = [int(vals[i]) for i in (0, 2, 4) if i < len(vals)] + [0, 0, 0]
        # pyobjcryst counts torsions by the right-hand rule, the suite the other way round.
        d, a, t = (vals[1] if len(vals) > 1 else 0.0), (vals[3] if len(vals) > 3 else 0.0), (-vals[5] if len(vals) > 5 else 0.0)
        atoms.append((f"M{k + 1}", r[0], conn[:3], d, a, t))
    work = tempfile.mkdtemp(prefix="rigid-cime-")
    with open(os.path.join(work, "cime.pcr"), "w") as f:
        f.write(zmatrix_pcr("cime.fhz as a Z-matrix molecule", atoms, cell, centre))
    write_data(os.path.join(work, "flat.dat"), np.arange(10.0, 30.0001, 0.05), np.full(401, 100.0))
    run(work, "cime", "flat")
    sites = pcr_sites(read(os.path.join(work, "cime.pcr")))
    ours = np.array([(sites[f"M{k + 1}"] - np.array(centre)) * np.array(cell) for k in range(17)])
    mol = ImportFenskeHallZMatrix(Crystal(30, 30, 30, "P1"), fhz)
    theirs = np.array([[mol.GetAtom(k).X, mol.GetAtom(k).Y, mol.GetAtom(k).Z] for k in range(mol.GetNbAtoms())])
    worst = np.abs(ours - theirs).max()
    ref.check(worst < 1e-3, f"the molecule against pyobjcryst's own Z-matrix import: worst {worst:.1e} A")


def case_layered():
    work = tempfile.mkdtemp(prefix="rigid-layered-")
    write_data(os.path.join(work, "flat.dat"), np.arange(10.0, 110.0001, 0.05), np.full(2001, 100.0))
    with open(os.path.join(work, "plain.pcr"), "w") as f:
        f.write(control(ncy=1, hkl=4))
    c = CELL[2]
    in_a = lambda o: (o[0], o[1], round(o[2] * c, 5))
    start = {"G1": {"origin": in_a(G1["origin"])}, "G2": {"origin": in_a(G2["origin"])},
             "MOL": {"origin": in_a(MOL["origin"])}}
    text = control(ncy=1, hkl=4, start=start)
    ref.check("\nP21c\n" in text, "the phase name line")
    with open(os.path.join(work, "layered.pcr"), "w") as f:
        f.write(text.replace("\nP21c\n", "\nP21c\nCOMMANDS\nLAYER_C 1\nEND COMMANDS\n", 1))
    run(work, "plain", "flat")
    run(work, "layered", "flat")
    plain, lay = hkl_rows(os.path.join(work, "plain.hkl")), hkl_rows(os.path.join(work, "layered.hkl"))
    worst = max((abs(a[3] - b[3]) / max(b[3], 1e-3) for a, b in zip(lay, plain)), default=1.0)
    ref.check(len(plain) > 100 and len(lay) == len(plain) and worst < 1e-3,
              f"layered F^2 against the phase in fractions: {len(lay)}/{len(plain)} reflections, worst {worst:.2e}")
    written = read(os.path.join(work, "layered.pcr")).splitlines()
    zn_line = next(l for l in written if l.startswith("Zn "))
    ref.check(abs(float(zn_line.split()[4]) - ZN[2]) < 2e-5, f"the free atom Zn written with its fractional z: {zn_line!r}")
    # The group heads: their third line holds the internal vector, then the origin.
    for lab, g in (("C1", G1), ("O1", G2), ("N1", MOL)):
        k = next(i for i, l in enumerate(written) if l.startswith(lab + " "))
        got = [float(v) for v in written[k + 2].split()[3:6]]
        ref.check(np.allclose(got, in_a(g["origin"]), atol=2e-4), f"{lab}: origin written {got}, {in_a(g['origin'])} A")
    k = next(i for i, l in enumerate(written) if l.startswith("C2 "))
    got = [float(v) for v in written[k + 2].split()[:3]]
    ref.check(np.allclose(got, G1["atoms"][1][3], atol=2e-4), f"C2: internal coordinates written {got}")
    # Without the angle switch the listing gives the group's slots as stored: the
    # origin of C1 in fractions, not times the print factor c of the layer axis.
    out = read(os.path.join(work, "layered.out")).splitlines()
    k = max(i for i, l in enumerate(out) if l.startswith(" C1 ") and len(l.split()) == 10)
    zo = float(out[k + 1].split()[6])
    ref.check(abs(zo - G1["origin"][2]) < 2e-5, f"C1: Zo14 listed {zo}, stored {G1['origin'][2]}")
    shutil.copy(os.path.join(work, "layered.pcr"), os.path.join(work, "again.pcr"))
    run(work, "again", "flat")
    again = hkl_rows(os.path.join(work, "again.hkl"))
    ref.check(len(again) == len(lay) and all(abs(a[3] - b[3]) <= 1e-4 * b[3] + 2e-4 for a, b in zip(again, lay)),
              "the rewritten layered control file gives the same F^2")


if __name__ == "__main__":
    zdvk = ref.driver()
    case = ref.args()[0]
    if case in ("f2", "refine", "report", "limits"):
        ref.require("cctbx")
        ref.require("mmtbx")
    if case == "cime":
        ref.require("pyobjcryst")
    if case == "hand":
        dorvane = ref.args()[1]
    {"hand": case_hand, "f2": case_f2, "refine": case_refine, "bad_input": case_bad_input, "phases": case_phases, "report": case_report, "limits": case_limits, "zn2dobdc": case_zn2dobdc, "cime": case_cime, "layered": case_layered}[case]()
    ref.finish()
