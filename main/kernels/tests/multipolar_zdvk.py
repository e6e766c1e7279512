"""Flipping ratios refined end to end by zdvk with refinable form factors.

Debian ships no polarised-neutron data, so numpy makes them: N by cctbx
direct summation with neutron lengths, M = 0.269542 f(Q) exp(-B s^2) with f
from a density built on a grid (the d(z^2) case) or from periodictable's
<j0>, <j2> (the MPOL case), R = I+/I- with the beam polarisations, noise of
0.5 %.

dz2       a 3d(z^2) spin density (QUAD, hydrogen-like n = 3) at the origin of
          a tetragonal cell: Occ and Zeff refined from a wrong start come back
          to the truth within 2 sigma; in an orthorhombic cell a d(x^2-y^2)
          admixture A(22+) as well; the moment listed is the refined Occ.
mpol      Fe3+ with MPOL weights c0, c2 of <j0>, <j2>: refined from a wrong
          start to the truth within 2 sigma.
mult      a multipole expansion (MULT): its further coefficients and its
          moment A(00+) + B(00+) listed.
frame     a QUAD object turned by 30 degrees about c: the atom table says what
          its coefficients are, its radial model and its axes; its local
          frame is listed under its atom as a rotation by 30 degrees about c.
species   two MPOL atoms of iron: each listed as a refinable magnetic form
          factor with its Fermi length, one <j0> species, which the second
          atom lists as the one it reuses.
values    the flipping ratios zdvk lists at the true model against numpy, for
          extinction model 0 and 1 and unequal polarisations.
agreement RFlip, RFlipW, R(1-Flip), R(1-Flip)W and Chi2(I+/I-) that zdvk
          writes to the .out and the .sum at the true model against numpy of
          the same sums over the ratios of the file (noise of 3 %).
rerun     the flipping example refined, its rewritten control file refined
          again: the same values and the same agreement block; its magnetic
          CIF in P1 read by gemmi and cif_parse.
map       with Fou 4 the map CODE_dens.pgrid read back equals a direct Fourier
          sum of the refined model's coefficients (quad radial integrals,
          sympy Gaunt numbers) at 100 grid points and peaks at the site.
simulate  Cry 4: the flipping ratios of the generated reflections against
          numpy at the model, each listed as its own observation.
images    a turned d orbital on a general site of P 4: M against numpy's
          sum over the four images of the turned density.
object    an SPHE object beside the d(z^2) atom: the ratios against numpy
          with its nuclear part times the sphere's form factor.
bad_input each refusal stops zdvk with exit 1 and a message naming the atom
          or the line: zero orbital norm, Zeff <= 0, Slater power out of
          range, a refined position; a scale code above 6 warns and
          gives R = 1.
"""
import math
import os
import re
import subprocess
import sys
import tempfile

import telk_reference as ref

np = ref.require("numpy")
pt = ref.require("periodictable")
cctbx_xray = ref.require("cctbx.xray")
from cctbx import crystal, miller  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import multipolar_reference as mref  # noqa: E402

zdvk = work = None
rng = np.random.default_rng(11)
A, C = 3.9, 5.8
CELL = {"P 4/m m m": (A, A, C), "P m m m": (3.9, 4.3, 5.8)}
LAMBDA = 0.84
MUB = 0.269542


def write(name, text):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)


def reflections(sg="P 4/m m m", smax=0.55):
    a, b, c = CELL[sg]
    out = []
    for h in range(0, 5):
        for k in range(0, (h + 1) if sg == "P 4/m m m" else 5):
            for l in range(0, 6):
                if h == k == l == 0:
                    continue
                s = 0.5 * math.sqrt((h / a) ** 2 + (k / b) ** 2 + (l / c) ** 2)
                if s < smax:
                    out.append((h, k, l, s))
    return out


def nuclear(refl, mag_label, mag_el, B, sg="P 4/m m m"):
    xs = crystal.symmetry(unit_cell=CELL[sg] + (90, 90, 90), space_group_symbol=sg)
    sc = [cctbx_xray.scatterer(mag_label, (0, 0, 0), u=B / (8 * math.pi ** 2), scattering_type=mag_el),
          cctbx_xray.scatterer("O1", (0, 0, 0.5), u=0.5 / (8 * math.pi ** 2), scattering_type="O")]
    st = cctbx_xray.structure(crystal_symmetry=xs, scatterers=cctbx_xray.flex.xray_scatterer(sc))
    st.scattering_type_registry(table="neutron")
    ms = miller.set(xs, miller.flex.miller_index([r[:3] for r in refl]), anomalous_flag=True)
    f = ms.structure_factors_from_scatterers(st, algorithm="direct").f_calc().data()
    return np.array([complex(v) for v in f]) / 10.0  # fm -> 10^-12 cm


def ratio(N, M, q, Pp, Pm, ext=0.0, s=None):
    X = (N * np.conj(M)).real
    N2, M2 = abs(N) ** 2, abs(M) ** 2
    if ext == 0.0:
        return (N2 + q * M2 + 2 * Pp * q * X) / (N2 + q * M2 - 2 * Pm * q * X)
    sin2 = (s * LAMBDA) ** 2
    c = 0.001 * LAMBDA ** 3 / (2 * np.sqrt(sin2 * (1 - sin2)))
    I = [N2 + q * (M2 + 2 * X), N2 + q * (M2 - 2 * X), M2 * q * (1 - q)]
    y = [1 / np.sqrt(1 + ext * c * i) for i in I]
    Ip, Im, Is = N2 + q * q * M2 + 2 * q * X, N2 + q * q * M2 - 2 * q * X, q * (1 - q) * M2
    u = 0.5 * ((1 + Pp) * y[0] * Ip + (1 - Pp) * y[1] * Im) + y[2] * Is
    t = 0.5 * ((1 - Pm) * y[0] * Ip + (1 + Pm) * y[1] * Im) + y[2] * Is
    return u / t


def dz2_form_factor(refl, occ, a22, zeff, sg="P 4/m m m"):
    """f of d(z^2) + a22 d(x^2-y^2): invariant under the site symmetry mmm."""
    a, b, c = CELL[sg]
    xl = np.zeros(32)
    xl[0], xl[20 - 19], xl[27 - 19] = occ, a22, 1.0  # Occ, A(22+), A(20+)
    xl[29 - 19] = zeff
    rho, rmax = mref.make_density("QUAD", [0, 3, 0, 0, 0, 0], xl)
    Qs = []
    for h, k, l, s in refl:
        Qs.append(2 * np.pi * np.array([h / a, k / b, l / c]))
    return mref.density_form_factor(rho, rmax, np.eye(3), np.array(Qs))


def mpol_form_factor(refl, c0, c2):
    ff = pt.Fe.ion[3].magnetic_ff[3]
    Q = np.array([4 * np.pi * r[3] for r in refl])
    return c0 * ff.j0_Q(Q) + c2 * ff.j2_Q(Q)


def code(n):
    return 0.0 if n == 0 else 10.0 * n + 1.0


def atom_block(kind, start, codes):
    """The magnetic atom's lines: QUAD (Occ, A(22+), Zeff) or MPOL (c0, c2)."""
    if kind == "quad":
        occ, a22, zeff = start
        c_occ, c_a22, c_z = codes
        return (f"Ni3    QUAD   0   0   0.00000   0.00000   0.00000   0.30000   0.06250   4   0\n"
                "                0.00      0.00      0.00      0.00      0.00\n"
                "!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)\n"
                f"{occ:10.5f}{a22:10.5f}   0.00000   0.00000   0.00000   0.00000   0.00000\n"
                f"{code(c_occ):10.2f}{code(c_a22):10.2f}      0.00      0.00      0.00      0.00      0.00\n"
                "! Phi(21-)    A(20+)  Phi(20+)      Zeff\n"
                f"   0.00000   1.00000   0.00000{zeff:10.5f}   0.00000   0.00000   0.00000\n"
                f"      0.00      0.00      0.00{code(c_z):10.2f}      0.00      0.00      0.00\n"
                "! Exponent(n) & Radial Model :\n  0  3\n"
                "! Angle and axis of rotation matrix to local orthogonal frame\n  0.0000    0.0000  0.0000  1.0000\n")
    if kind == "mult":
        # A(00+), B(00+); every other coefficient 0, the exponents 7.5.
        a00, b00 = start
        z = "   7.50000"
        rows = [f"{a00:10.5f}{z}{b00:10.5f}{z}   0.00000   0.00000   0.00000",
                z + "   0.00000" * 5 + z, "   0.00000" * 7, z + "   0.00000" * 6, "   0.00000" * 3 + z + "   0.00000" * 3]
        lines = [f"Ni3    MULT   0   0   0.00000   0.00000   0.00000   0.30000   0.06250   4   0",
                 "                0.00      0.00      0.00      0.00      0.00"]
        for k, row in enumerate(rows):
            lines += [row, (f"{code(codes[0]):10.2f}" if k == 0 else "      0.00") + "      0.00" * 6]
        return "\n".join(lines) + ("\n! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):\n  4  4  4  4  4  4\n"
                                   "! Angle and axis of rotation matrix to local orthogonal frame\n  0.0000    0.0000  0.0000  1.0000\n")
    c0, c2 = start
    return (f"Fe3    MPOL   0   0   0.00000   0.00000   0.00000   0.30000   0.06250   4   0\n"
            "                0.00      0.00      0.00      0.00      0.00\n"
            f"{c0:10.5f}{c2:10.5f}   0.00000   0.00000   0.00000   0.00000   0.00000\n"
            f"{code(codes[0]):10.2f}{code(codes[1]):10.2f}      0.00      0.00      0.00      0.00      0.00\n"
            "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n"
            "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n")


def pcr(name, kind, start, codes, ncy, ext=0.0, ext_model=0, pol=(1.0, 1.0), nref=None, sg="P 4/m m m", fou=0, hkl=0):
    a, b, c = CELL[sg]
    nref = max(codes) if nref is None else nref
    text = ("COMM flipping ratios\n"
            "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
            "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0\n"
            "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
            f"   0   0   0   0   1   0   0   0   0   0   0   0   0 {hkl:3d} {fou:3d}   0   0\n"
            "!NCY  Eps  R_at  R_an  R_pr  R_gl\n"
            f"{ncy:4d}  0.01  1.00  1.00  1.00  1.00\n"
            f"{nref:8d}    !Number of refined parameters\n"
            "!-------------------------------------------------------------------------------\n"
            "ff phase\n"
            "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
            "   2   0   0 0.0 0.0 1.0  10   4   0   0   0         0.000   0   0   0\n"
            f"{sg}                  <--Space group symbol\n"
            "!Atom   Typ  Mag Vek     X         Y         Z       Biso      Occ   N_t  Spc\n"
            + atom_block(kind, start, codes) +
            "O1     O      0   0   0.00000   0.00000   0.50000   0.50000   0.06250   0   0\n"
            "                0.00      0.00      0.00      0.00      0.00\n"
            "!-------> Profile Parameters for Pattern #  1\n"
            "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale\n"
            "    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1\n"
            "        0.00        0.00        0.00        0.00        0.00        0.00\n"
            "!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model\n"
            f"{ext:11.6f}     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000{ext_model:4d}\n"
            "       0.00       0.00       0.00       0.00       0.00       0.00       0.00\n"
            "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
            f"{a:11.6f}{b:11.6f}{c:11.6f}  90.000000  90.000000  90.000000\n"
            "       0.00       0.00       0.00       0.00       0.00       0.00\n"
            "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n"
            f"  {LAMBDA:.5f}  2  0  {pol[0]:.4f}  {pol[1]:.4f}  0\n"
            "!  x-Lamb1_2   Par36      Par37      Par38      Par39\n"
            "   0.00000     0.0000     0.0000     0.0000     0.0000\n"
            "      0.00       0.00       0.00       0.00       0.00\n")
    write(name + ".pcr", text)


def write_int(name, refl, R, sig, q, pol=(1.0, 1.0), icod=1):
    lines = ["flipping ratios", "(3i4,2f12.6,i4,5f8.4)", f"{LAMBDA} 2 0 {pol[0]} {pol[1]} 0 0 0"]
    for (h, k, l, s), r, e, g in zip(refl, R, sig, q):
        lines.append(f"{h:4d}{k:4d}{l:4d}{r:12.6f}{e:12.6f}{icod:4d}{g:8.4f}  0.0000  0.0000  0.0000  0.0000")
    lines.append("   0   0   0")
    write(name + ".int", "\n".join(lines) + "\n")


def run(name, expect=0):
    res = subprocess.run([zdvk, name, name], cwd=work, capture_output=True, text=True, timeout=300)
    ref.check(res.returncode == expect, f"zdvk {name} ended with {res.returncode}, not {expect}: {res.stdout[-1500:]}")
    return res


def listing(name):
    with open(os.path.join(work, name + ".out"), errors="replace") as f:
        return f.read()


def refined(name):
    """Final values and sigmas by parameter number."""
    out = {}
    for m in re.finditer(r"->  Parameter number\s+(\d+) : (\S+)\s+(\S+)\s+\( \+/-\s+(\S+)\s*\)", listing(name)):
        out[int(m.group(1))] = (float(m.group(3)), float(m.group(4)))
    return out


def calculated(name):
    rows = {}
    t = listing(name)
    block = t[t.rindex("=> List of integrated intensities"):]
    for m in re.finditer(r"^\s+\d+\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+\d+\s+(\S+)\s+(\S+)\s+(\S+)", block, re.M):
        rows[(int(m.group(1)), int(m.group(2)), int(m.group(3)))] = float(m.group(6))
    return rows


def synthetic(kind, truth, pol=(1.0, 1.0), ext=0.0, sg="P 4/m m m"):
    refl = reflections(sg)
    B = 0.3
    N = nuclear(refl, "Ni3" if kind == "quad" else "Fe3", "Ni" if kind == "quad" else "Fe", B, sg)
    f = dz2_form_factor(refl, *truth, sg) if kind == "quad" else mpol_form_factor(refl, *truth)
    s = np.array([r[3] for r in refl])
    M = MUB * f * np.exp(-B * s * s)
    q = rng.uniform(0.6, 1.0, size=len(refl))
    R = ratio(N, M, q, pol[0], pol[1], ext, s)
    return refl, R, q


def refine_case(kind, truth, start, codes, sg="P 4/m m m", tag=""):
    refl, R, q = synthetic(kind, truth, sg=sg)
    sig = 0.005 * R
    Rn = R + rng.normal(size=len(R)) * sig
    name = "ff_" + kind + tag
    write_int(name, refl, Rn, sig, q)
    pcr(name, kind, start, codes, 12, sg=sg)
    res = run(name)
    if res.returncode != 0:
        return
    got = refined(name)
    for i, c in enumerate(codes):
        if c == 0:
            continue
        v, e = got.get(c, (float("nan"), 0.0))
        ref.check(abs(v - truth[i]) < 2 * e + 1e-4 and e > 0, f"{kind}: parameter {c} = {v} +/- {e}, truth {truth[i]}")
        print(f"{kind}: parameter {c} refined {v:.5f} +/- {e:.5f} (truth {truth[i]}, start {start[i]})")
    t = listing(name)
    ref.check(" => Initial magnetic form-factor for atom: " in t and "100 values starting at sinTheta/Lambda=0.01" in t,
              f"{kind}: the initial form factor is listed")
    ref.check(" => Refined magnetic form-factor for atom: " in t, f"{kind}: the refined form factor is listed")
    # A QUAD object's moment is its refined population (parameter 1); an
    # MPOL atom has none.
    with open(os.path.join(work, name + ".sum"), errors="replace") as f:
        summary = f.read()
    moment = "        Magnetic Moment: %10.4f (+/- %10.4f) Bohr magnetons" % got.get(1, (float("nan"), 0.0))
    if kind == "quad":
        ref.check(moment in t and moment in summary, f"{kind}: the moment line {moment!r} in the .out and the .sum")
    else:
        ref.check("Magnetic Moment: " not in t, f"{kind}: no moment line")
    # Every cycle's screen block follows the fit: Chi2 falls from the wrong
    # start, and the last block is the listing's last.
    screen, last = flip_screen(res.stdout), flip_block(t)
    ref.check(len(screen) >= 2 and screen[-1][1][4] < 0.5 * screen[0][1][4],
              f"{kind}: Chi2(I+/I-) on the screen by cycle {[s[1][4] for s in screen]}")
    if screen:
        for key, g in zip(FLIP_KEYS, screen[-1][1]):
            v = last[key]
            ref.check(v is not None and abs(g - v) <= 1e-4 + 2e-3 * abs(v), f"{kind}: screen {key} {g}, listing {v}")


def case_prf():
    """The .prf of flipping ratios (Prf 1) keeps six decimals: the sigmas of
    the file (0.1 % of ratios near 1) come back from its Sigma column."""
    refl, R, q = synthetic("quad", (0.9, 0.0, 7.5))
    sig = np.round(0.001 * R, 6)
    name = "ff_prf"
    write_int(name, refl, R, sig, q)
    pcr(name, "quad", (0.9, 0.0, 7.5), (0, 0, 0), 1, nref=0)
    with open(os.path.join(work, name + ".pcr")) as f:
        text = f.read()
    text = text.replace("   0   0   0   0   1   0   0   0   0   0   0   0   0", "   0   0   0   0   1   0   0   0   0   1   0   0   0", 1)
    write(name + ".pcr", text)
    if run(name).returncode != 0:
        return
    with open(os.path.join(work, name + ".prf")) as f:
        rows = f.read().splitlines()[2:]
    want = {(h, k, l): e for (h, k, l, _), e in zip(refl, sig)}
    got = {}
    for l in rows:
        if len(l) < 72:
            continue
        got[(int(l[60:64]), int(l[64:68]), int(l[68:72]))] = float(l[36:48])
    ref.check(len(got) > 10 and set(got) <= set(want), f"prf: {len(got)} rows of the .prf, {len(want)} ratios")
    worst = max((abs(got[h] - want[h]) for h in got), default=1.0)
    ref.check(worst < 2e-6, f"prf: the Sigma column against the file's sigmas: {worst:.2e}")


def case_dz2():
    # Occ, A(22+), Zeff: truth and a wrong start.  Under 4/mmm an admixture
    # of d(x^2-y^2) averages out to first order, so A(22+) stays fixed there;
    # the orthorhombic site refines it too.
    refine_case("quad", (0.9, 0.0, 7.5), (0.6, 0.0, 6.0), (1, 0, 2))
    refine_case("quad", (0.9, 0.35, 7.5), (0.6, 0.1, 6.0), (1, 2, 3), sg="P m m m", tag="_mmm")
    quad_negative_phase()


def quad_negative_phase():
    """A QUAD phase angle given below zero (Phi(22-) = -30) stays -30 in the
    rewritten control file: angles are reduced keeping their sign."""
    refl, R, q = synthetic("quad", (0.9, 0.0, 7.5))
    write_int("qphi", refl, R, 0.005 * R, q)
    pcr("qphi", "quad", (0.6, 0.0, 6.0), (1, 0, 2), 3)
    path = os.path.join(work, "qphi.pcr")
    with open(path) as f:
        text = f.read()
    old = "   0.60000   0.00000   0.00000   0.00000"
    ref.check(text.count(old) == 1, "qphi: the Occ, A(22+), A(22-), Phi(22-) line to change")
    with open(path, "w") as f:
        f.write(text.replace(old, "   0.60000   0.00000   0.00000 -30.00000", 1))
    if run("qphi").returncode != 0:
        return
    with open(path) as f:
        lines = f.read().splitlines()
    k = next((n for n, l in enumerate(lines) if l.startswith("!      Occ    A(22+)")), None)
    phi = float(lines[k + 1][30:40]) if k is not None else float("nan")
    ref.check(abs(phi + 30.0) < 1e-3, f"qphi: Phi(22-) {phi} in the rewritten control file, not -30")


def frame_matrix(name, label):
    """The rows of the listed rotation matrix to the local frame of an atom."""
    t = listing(name)
    at = t.find(" => Rotation matrix to local cartesian axis for atom: " + label)
    if at < 0:
        return None
    return np.array([[float(v) for v in l.split()] for l in t[at:].splitlines()[1:4]])


def case_frame():
    """The local frame of a QUAD object turned by 30 degrees about [1 0 1]:
    listed under its atom and species, the rotation by minus 30 degrees
    about that axis taken to Cartesian axes with the tetragonal cell (a != c)."""
    refl, R, q = synthetic("quad", (0.9, 0.0, 7.5))
    write_int("fr", refl, R, 0.005 * R, q)
    pcr("fr", "quad", (0.9, 0.0, 7.5), (0, 0, 0), 1, nref=0)
    with open(os.path.join(work, "fr.pcr")) as f:
        text = f.read()
    write("fr.pcr", text.replace("  0.0000    0.0000  0.0000  1.0000\n", " 30.0000    1.0000  0.0000  1.0000\n", 1))
    if run("fr").returncode != 0:
        return
    # The atom table describes the object's coefficients, radial model and axes.
    t = listing("fr")
    want = ["   Scattering density from a d-orbital (l=2) ", "   List of 10+1 coefficients read:",
            "            Occ, A(22+),   A(22-), Phi(22-), A(21+), Phi(21+), A(21-)",
            "       Phi(21-), A(20+), Phi(20+), Zeff", "   Radial Model (n):  3", "   Rotation to local cartesian axes: ",
            "                -> Angle:    30.0000    -> Axis:     1.0000    0.0000    1.0000"]
    ref.check("\n".join(want) in t, "frame: the QUAD object's description in the atom table")
    # The initial form factor: label and species, the count line between
    # blank lines, then ten values of 12 columns a line.
    head = "\n => Initial magnetic form-factor for atom: Ni3     Ni  \n"
    at = t.find(head)
    ref.check(at >= 0, "frame: the initial form-factor heading with label and species")
    if at >= 0:
        rows = t[at + len(head):].splitlines()
        ref.check(rows[0].startswith("    100 values starting at sinTheta/Lambda=0.01") and rows[1] == "" and
                  all(len(r) == 120 and len(r.split()) == 10 for r in rows[2:12]),
                  f"frame: the initial form-factor table: {rows[:4]}")
    M = frame_matrix("fr", "Ni3     Ni  ")
    ref.check(M is not None and M.shape == (3, 3), "frame: no rotation matrix listed for Ni3")
    if M is not None and M.shape == (3, 3):
        a, _, c = CELL["P 4/m m m"]
        u = np.array([a, 0.0, c]) / np.hypot(a, c)
        w = np.radians(-30.0)
        K = np.array([[0, -u[2], u[1]], [u[2], 0, -u[0]], [-u[1], u[0], 0]])
        want_M = np.cos(w) * np.eye(3) + np.sin(w) * K + (1 - np.cos(w)) * np.outer(u, u)
        ref.check(np.allclose(M, want_M, atol=2e-4), f"frame: {M} where the rotation by -30 degrees about [1 0 1] gives {want_M}")
    # A frame from atoms (axes 1 and 2; A-B along c, C-D along a): the listed
    # matrix has the local axes u = c, t = a and n = b as its columns.
    write_int("fa", refl, R, 0.005 * R, q)
    pcr("fa", "quad", (0.9, 0.0, 7.5), (0, 0, 0), 1, nref=0)
    with open(os.path.join(work, "fa.pcr")) as f:
        text = f.read()
    o2 = ("O2     O      0   0   0.50000   0.00000   0.00000   0.50000   0.06250   0   0\n"
          "                0.00      0.00      0.00      0.00      0.00\n")
    text = text.replace("  0.0000    0.0000  0.0000  1.0000\n", "  1  2  Ni3  O1  Ni3  O2\n", 1)
    text = text.replace("   2   0   0 0.0 0.0 1.0  10", "   3   0   0 0.0 0.0 1.0  10", 1)
    text = text.replace("!-------> Profile Parameters", o2 + "!-------> Profile Parameters", 1)
    write("fa.pcr", text)
    if run("fa").returncode != 0:
        return
    M = frame_matrix("fa", "Ni3     Ni  ")
    want_M = np.array([[0, 1, 0], [0, 0, 1], [1, 0, 0]], dtype=float)
    ref.check(M is not None and M.shape == (3, 3) and np.allclose(M, want_M, atol=1e-4),
              f"frame from atoms: listed {M}, columns u, t, n give {want_M}")


def case_mpol():
    refine_case("mpol", (1.0, 0.25), (0.7, 0.0), (1, 2))


def case_mult():
    """A multipole expansion (MULT) refining A(00+) on the d(z^2) ratios:
    its 18 further coefficients listed with shift and sigma, and its moment
    A(00+) + B(00+) with the sigma of A(00+); the non-magnetic O1 listed
    after it."""
    refl, R, q = synthetic("quad", (0.9, 0.0, 7.5))
    write_int("mult", refl, R, 0.005 * R, q)
    pcr("mult", "mult", (0.6, 0.2), (1,), 2)
    res = run("mult")
    if res.returncode != 0:
        return
    t = listing("mult")
    hit = re.search(r"Parameter number\s+1 : FF1_Ni3_ph1\s+(\S+?)\(\s*\+/-\s+(\S+)\s*\)", t)
    v, e = (float(hit.group(1)), float(hit.group(2))) if hit else (float("nan"), 0.0)
    block = t[t.rindex("Form-Factor Parameters and ADPs:"):].splitlines()
    k = next((i for i, line in enumerate(block) if "Magnetic Moment: " in line), 0)
    moment = "        Magnetic Moment: %10.4f (+/- %10.4f) Bohr magnetons" % (v + 0.2, e)
    ref.check(k > 0 and block[k] == moment, f"mult: the moment line {block[k]!r}, not {moment!r}")
    # Slots 33 to 50 by two (value, shift, sigma) a row: Zed(3) and Zed(4) at 40 and 50.
    rows = [line.split() for line in block[k - 10:k - 1]]
    ref.check(len(rows) == 9 and all(len(r) == 6 for r in rows) and float(rows[3][3]) == 7.5 and float(rows[8][3]) == 7.5,
              f"mult: the 18 further coefficients: {block[k - 10:k - 1]}")
    # The block lists every atom of a phase that is not a rigid body: O1 too, after Ni3.
    o1 = [line for line in block[k:] if line.startswith(" O1 ")]
    ref.check(len(o1) == 1 and len(o1[0].split()) == 7, f"mult: O1 in the form-factor block: {o1}")


def case_species():
    """Two MPOL atoms of one element share its <j0> species: the second says so."""
    refl, R, q = synthetic("mpol", (1.0, 0.25))
    write_int("sp", refl, R, 0.005 * R, q)
    pcr("sp", "mpol", (1.0, 0.25), (0, 0), 1, nref=0)
    with open(os.path.join(work, "sp.pcr")) as f:
        text = f.read()
    block = atom_block("mpol", (1.0, 0.25), (0, 0))
    text = text.replace(block, block + block.replace("Fe3   ", "Fe3b  ", 1).replace("0.06250", "0.00000", 1), 1)
    text = text.replace("   2   0   0 0.0 0.0 1.0  10", "   3   0   0 0.0 0.0 1.0  10", 1)
    write("sp.pcr", text)
    if run("sp").returncode != 0:
        return
    t = listing("sp")
    for lab in ("Fe3   ", "Fe3b  "):
        ref.check(f" {lab}   MPOL   User-supplied Refinable Magnetic Form-factor  \n => Associated Fermi length: FE      0.9450"
                  in t, f"species: the object line of {lab.strip()} with its Fermi length")
    j0 = re.search(r"^ MFE3 <j0>: (.*)$", t, re.M)
    ref.check(t.count(" MFE3   Magnetic Form-factor of an user-supplied object\n") == 1 and j0 is not None,
              "species: one <j0> species for Fe")
    if j0:
        ref.check(" => Spin component of the magnetic moment <j0> :\n MFE3 " + j0.group(1) in t,
                  "species: the second atom lists the <j0> coefficients it reuses")


def case_values():
    for tag, pol, ext, model in (("m0", (0.95, 0.90), 0.0, 0), ("m1", (1.0, 0.92), 0.3, 1)):
        truth = (0.9, 0.0, 7.5)
        refl, R, q = synthetic("quad", truth, pol, ext)
        name = "val_" + tag
        write_int(name, refl, R, 0.005 * R, q, pol)
        pcr(name, "quad", truth, (0, 0, 0), 1, ext, model, pol, nref=0, hkl=2 if model == 0 else 0)
        if run(name).returncode != 0:
            continue
        calc = calculated(name)
        # The flipping-ratio listing, and with Hkl 2 the same lines without ivk in CODE.hkl.
        head = " => Flipping Ratios (I+/I-):\n"
        cols = ("   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)      Mag(A)      Mag(B)"
                "   Extinction(y)     Sinthet/lamb    q2=sin^2(alpha)")
        t = listing(name)
        at = t.rfind(head + cols + "\n")
        ref.check(at >= 0, f"{tag}: the flipping-ratio listing heading")
        lines = t[at:].splitlines()[2:2 + len(refl)]
        got = {tuple(int(x) for x in l[:12].split()): l for l in lines}
        worst = max((abs(float(got[(h, k, l)][34:46]) - r) for (h, k, l, s), r in zip(refl, R) if (h, k, l) in got), default=1.0)
        ref.check(len(got) == len(refl) and worst < 2e-3, f"{tag}: {len(got)} listed ratios, (I+/I-)cal from numpy by {worst:.2e}")
        path = os.path.join(work, name + ".hkl")
        ref.check(os.path.exists(path) == (model == 0), f"{tag}: {name}.hkl written only with Hkl 2")
        if model == 0 and os.path.exists(path):
            with open(path) as f:
                h_lines = f.read().splitlines()
            ref.check(h_lines[:2] == [head.strip("\n"), cols.replace("   h   k   l ivk", "   h   k   l")],
                      f"{tag}: the heading of {name}.hkl {h_lines[:2]}")
            ref.check(h_lines[2:] == [l[:12] + l[16:] for l in lines], f"{tag}: {name}.hkl holds the listing's lines without ivk")
        worst = 0.0
        for (h, k, l, s), r in zip(refl, R):
            c = calc.get((h, k, l))
            if c is None:
                ref.check(False, f"{tag}: {h} {k} {l} not listed")
                continue
            worst = max(worst, abs(c - r))
        ref.check(worst < 2e-3, f"{tag}: largest difference of the listed ratios from numpy {worst:.2e}")
        print(f"{tag}: largest difference {worst:.2e} over {len(refl)} ratios")


def case_object():
    """A form-factor object (SPHE) in the phase scatters with its shape: its
    nuclear part is the O length times a F(Q R), F the homogeneous sphere,
    at each operator; with the scale a = 0 the ratios are those of the phase
    without it."""
    truth, pol = (0.9, 0.0, 7.5), (0.95, 0.90)
    refl, R0, q = synthetic("quad", truth, pol)
    xs = crystal.symmetry(unit_cell=CELL["P 4/m m m"] + (90, 90, 90), space_group_symbol="P 4/m m m")
    sc = [cctbx_xray.scatterer("O2", (0.5, 0.5, 0.0), u=0.4 / (8 * math.pi ** 2), scattering_type="O")]
    st = cctbx_xray.structure(crystal_symmetry=xs, scatterers=cctbx_xray.flex.xray_scatterer(sc))
    st.scattering_type_registry(table="neutron")
    ms = miller.set(xs, miller.flex.miller_index([r[:3] for r in refl]), anomalous_flag=True)
    n_o2 = np.array([complex(v) for v in ms.structure_factors_from_scatterers(st, algorithm="direct").f_calc().data()]) / 10.0
    B, radius = 0.3, 2.2
    s = np.array([r[3] for r in refl])
    N = nuclear(refl, "Ni3", "Ni", B)
    M = MUB * dz2_form_factor(refl, *truth) * np.exp(-B * s * s)
    x = 4 * np.pi * s * radius
    sphere = 3 * (np.sin(x) - x * np.cos(x)) / x ** 3
    for scale in (0.0, 1.5):
        name = f"obj{int(10 * scale)}"
        R = ratio(N + scale * sphere * n_o2, M, q, *pol)
        write_int(name, refl, R, 0.005 * R, q, pol)
        pcr(name, "quad", truth, (0, 0, 0), 1, 0.0, 0, pol, nref=0)
        path = os.path.join(work, name + ".pcr")
        with open(path) as f:
            text = f.read()
        text = text.replace("   2   0   0 0.0 0.0 1.0  10", "   3   0   0 0.0 0.0 1.0  10", 1)
        o1 = "O1     O      0   0   0.00000   0.00000   0.50000   0.50000   0.06250   0   0\n" + " " * 16 + "0.00" + "      0.00" * 4 + "\n"
        zero = "   0.00000" * 7 + "\n" + "      0.00" * 7 + "\n"
        text = text.replace(o1, o1 + "O2     SPHE   0   0   0.50000   0.50000   0.00000   0.40000   0.06250   4   0\n" + " " * 16 + "0.00"
                            + "      0.00" * 4 + "\n" + f"{radius:10.5f}{scale:10.5f}   1.00000" + "   0.00000" * 4 + "\n" + "      0.00" * 7
                            + "\n" + zero, 1)
        ref.check("SPHE" in text, f"{name}: the object's lines")
        write(name + ".pcr", text)
        if run(name).returncode != 0:
            continue
        calc = calculated(name)
        worst = max((abs(calc[(h, k, l)] - r) for (h, k, l, _), r in zip(refl, R) if (h, k, l) in calc), default=1.0)
        ref.check(len(calc) == len(refl) and worst < 2e-3, f"{name}: {len(calc)} ratios, from numpy by {worst:.2e}")
        if scale == 0.0:
            worst = max(abs(calc[(h, k, l)] - r) for (h, k, l, _), r in zip(refl, R0) if (h, k, l) in calc)
            ref.check(worst < 2e-3, f"{name}: an object of scale 0 leaves the ratios of the phase without it ({worst:.2e})")
        print(f"{name}: largest difference {worst:.2e} over {len(refl)} ratios")


def case_images():
    """A d orbital in a turned local frame on a general site of P 4, whose
    four-fold operators are not their own inverses: M that zdvk lists
    against numpy's sum over the four images, each the density turned by its
    operator (form factor at L^T Rc^T Q), placed at R x."""
    refl = [r for r in reflections("P m m m", 0.45)][:12]
    R, q = np.ones(len(refl)), np.full(len(refl), 0.8)
    write_int("img", refl, R, 0.01 * R, q)
    pcr("img", "quad", (0.9, 0.3, 7.5), (0, 0, 0), 1, nref=0)
    with open(os.path.join(work, "img.pcr")) as f:
        text = f.read()
    x = np.array([0.13, 0.27, 0.08])
    text = text.replace("P 4/m m m   ", "P 4         ", 1)
    text = text.replace("0.00000   0.00000   0.00000   0.30000   0.06250", "0.13000   0.27000   0.08000   0.30000   1.00000", 1)
    text = text.replace("  0.0000    0.0000  0.0000  1.0000\n", " 30.0000    1.0000  0.0000  1.0000\n", 1)
    write("img.pcr", text)
    if run("img").returncode != 0:
        return
    L = frame_matrix("img", "Ni3     Ni  ")
    t = listing("img")
    at = t.rfind(" => Flipping Ratios (I+/I-):\n")
    got = {}
    for l in t[at:].splitlines()[2:2 + len(refl)]:
        p = l.split()
        got[tuple(int(v) for v in p[:3])] = complex(float(p[10]), float(p[11]))
    Cm = np.diag(CELL["P 4/m m m"])
    ops = [np.array(o) for o in ([[1, 0, 0], [0, 1, 0], [0, 0, 1]], [[0, -1, 0], [1, 0, 0], [0, 0, 1]],
                                 [[-1, 0, 0], [0, -1, 0], [0, 0, 1]], [[0, 1, 0], [-1, 0, 0], [0, 0, 1]])]
    xl = np.zeros(32)
    xl[0], xl[20 - 19], xl[27 - 19], xl[29 - 19] = 0.9, 0.3, 1.0, 7.5
    rho, rmax = mref.make_density("QUAD", [0, 3, 0, 0, 0, 0], xl)
    worst, size = 0.0, 0.0
    for h, k, l, s in refl:
        hv = np.array([h, k, l])
        Q = 2 * np.pi * np.linalg.inv(Cm).T @ hv
        M = 0.0
        for Rop in ops:
            Rc = Cm @ Rop @ np.linalg.inv(Cm)
            M += mref.density_form_factor(rho, rmax, L.T @ Rc.T, np.array([Q]))[0] * np.exp(2j * np.pi * hv @ (Rop @ x))
        M *= MUB * np.exp(-0.3 * s * s)
        worst, size = max(worst, abs(M - got.get((h, k, l), 0.0))), max(size, abs(M))
    ref.check(len(got) == len(refl) and worst < 2e-3 * max(1.0, size), f"images: {len(got)} rows, M from numpy by {worst:.1e} (|M| up to {size:.2f})")
    print(f"images: largest difference {worst:.1e}")


def case_inuc():
    """Nuclear structure factors given in the file (Inuc 1) stand before the
    three extinction terms: the run with them gives the ratios and the
    extinction of the run that computes the same nuclear parts (Inuc 0)."""
    truth, pol = (0.9, 0.0, 7.5), (1.0, 0.92)
    refl, R, q = synthetic("quad", truth, pol)
    ext_terms = (1.7, 0.9, 0.03)

    def mosaic(name):  # Becker-Coppens Gaussian with a second extinction parameter
        path = os.path.join(work, name + ".pcr")
        with open(path) as f:
            t = f.read()
        write(name + ".pcr", t.replace(f"{0.3:11.6f}     0.0000", f"{0.3:11.6f}     0.5000", 1))

    def rows(name):
        t = listing(name)
        at = t.rfind(" => Flipping Ratios (I+/I-):\n")
        out = {}
        for l in t[at:].splitlines()[2:2 + len(refl)]:
            p = l.split()
            out[tuple(int(x) for x in p[:3])] = [float(x) for x in p[5:13]]
        return out

    lines = ["flipping ratios", "(3i4,2f12.6,i4,5f10.5)", f"{LAMBDA} 2 0 {pol[0]} {pol[1]} 0 0 0"]
    for (h, k, l, s), r, g in zip(refl, R, q):
        lines.append(f"{h:4d}{k:4d}{l:4d}{r:12.6f}{0.005 * r:12.6f}{1:4d}{g:10.5f}" + "".join(f"{v:10.5f}" for v in ext_terms)
                     + f"{0:10.5f}")
    write("inuc0.int", "\n".join(lines + ["   0   0   0"]) + "\n")
    pcr("inuc0", "quad", truth, (0, 0, 0), 1, 0.3, 2, pol, nref=0)
    mosaic("inuc0")
    if run("inuc0").returncode != 0:
        return
    base = rows("inuc0")
    lines = ["flipping ratios", "(3i4,2f12.6,i4,6f10.5)", f"{LAMBDA} 2 0 {pol[0]} {pol[1]} 0 0 1"]
    for (h, k, l, s), r, g in zip(refl, R, q):
        na, nb = base[(h, k, l)][3:5]
        lines.append(f"{h:4d}{k:4d}{l:4d}{r:12.6f}{0.005 * r:12.6f}{1:4d}{g:10.5f}{na:10.5f}{nb:10.5f}"
                     + "".join(f"{v:10.5f}" for v in ext_terms))
    write("inuc1.int", "\n".join(lines + ["   0   0   0"]) + "\n")
    pcr("inuc1", "quad", truth, (0, 0, 0), 1, 0.3, 2, pol, nref=0)
    mosaic("inuc1")
    if run("inuc1").returncode != 0:
        return
    got = rows("inuc1")
    ref.check(" Nuclear structure factors read from input flipping-ratios file" in listing("inuc1"), "inuc: the Inuc line")
    shift = max(abs(base[(h, k, l)][1] - r) for (h, k, l, s), r in zip(refl, R))
    ref.check(len(got) == len(base) and shift > 0.02, f"inuc: {len(got)} rows, extinction moves the ratios by {shift:.3f}")
    worst = max(abs(got[k][i] - base[k][i]) for k in base if k in got for i in (1, 3, 4))
    ref.check(worst < 2e-3, f"inuc: ratios, nuclear parts and extinction of the two runs differ by {worst:.2e}")


FLIP_KEYS = ("RFlip-factor", "RFlipW-factor", "R(1-Flip)-factor", "R(1-Flip)W-factor", "Chi2(I+/I-)")


def flip_block(text):
    """The last flipping-ratio agreement block of a listing, by name."""
    got = {}
    for key in FLIP_KEYS:
        hits = re.findall(r"=>    " + re.escape(key) + r"\s+=.*= +(\S+)\s*$", text, re.M)
        got[key] = float(hits[-1]) if hits else None
    return got


SCREEN_KEYS = ("R(Flip)   -factor", "R(Flip)W  -factor", "R(1-Flip) -factor", "R(1-Flip)W-factor",
               "Chi2(I+/I-)      ")


def flip_screen(text):
    """The per-cycle flipping-ratio lines of the screen: (phase, 5 values)."""
    lines = text.splitlines()
    out = []
    for i, line in enumerate(lines):
        m = re.match(r"^\s*=> Phase:\s+(\d+)\s*$", line)
        if not m or i + 5 >= len(lines):
            continue
        vals = []
        for key, nxt in zip(SCREEN_KEYS, lines[i + 1:i + 6]):
            v = re.match(r"^\s*=>    " + re.escape(key) + r" :\s+(\S+)\s*$", nxt)
            vals.append(float(v.group(1)) if v else None)
        if None not in vals:
            out.append((int(m.group(1)), vals))
    return out


def case_agreement():
    truth = (0.9, 0.0, 7.5)
    refl, R, q = synthetic("quad", truth)
    rel = 0.03
    Fo = np.round(R + rng.normal(size=len(R)) * rel * R, 6)
    sig = np.round(rel * R, 6)
    name = "agr"
    write_int(name, refl, Fo, sig, q)
    pcr(name, "quad", truth, (0, 0, 0), 1, nref=0)
    res = run(name)
    if res.returncode != 0:
        return
    w = 1.0 / sig ** 2
    d = Fo - R
    chi = np.sum(w * d * d)
    want = {"RFlip-factor": 100 * np.sum(abs(d)) / np.sum(abs(Fo)),
            "RFlipW-factor": 100 * math.sqrt(chi / np.sum(w * Fo * Fo)),
            "R(1-Flip)-factor": 100 * np.sum(abs(d)) / np.sum(abs(1 - Fo)),
            "R(1-Flip)W-factor": 100 * math.sqrt(chi / np.sum(w * (1 - Fo) ** 2)),
            "Chi2(I+/I-)": chi / len(Fo)}
    for unit in ("out", "sum"):
        with open(os.path.join(work, name + "." + unit), errors="replace") as f:
            got = flip_block(f.read())
        for key, v in want.items():
            g = got[key]
            ok = g is not None and abs(g - v) <= 2e-3 * abs(v)
            ref.check(ok, f".{unit}: {key} {g}, numpy {v:.6g}")
        print(f".{unit}: " + ", ".join(f"{k} {got[k]} (numpy {want[k]:.5g})" for k in FLIP_KEYS))
    # The cycle's screen lines (the cycle and its converged report): the
    # phase, then the five values (F16.4).
    screen = flip_screen(res.stdout)
    ref.check(len(screen) in (1, 2) and all(s[0] == 1 for s in screen), f"screen blocks of phase 1: {screen}")
    for phase, vals in screen[-1:]:
        for key, g in zip(FLIP_KEYS, vals):
            v = want[key]
            ref.check(abs(g - v) <= 1e-4 + 2e-3 * abs(v), f"screen: {key} {g}, numpy {v:.6g}")
        print("screen:", dict(zip(FLIP_KEYS, vals)))


def check_p1_mcif(path):
    """The phase of type 10 without magnetic matrices has its magnetic CIF in
    P1: the P 4/m m m orbits of Ni at the origin and O at (0, 0, 1/2) once
    each (the operators' copies merged), in the chemical cell, no moment."""
    gemmi = ref.require("gemmi")
    res = subprocess.run(["cif_parse", path], capture_output=True, text=True, timeout=60)
    ref.check(res.returncode == 0 and "ERROR," not in res.stderr, f"cif_parse of {path}: {res.stderr[:300]}")
    b = gemmi.cif.read(path).sole_block()
    num = gemmi.cif.as_number
    ref.check(abs(num(b.find_value("_cell_length_a")) - A) < 1e-3 and abs(num(b.find_value("_cell_length_c")) - C) < 1e-3,
              "the chemical cell")
    lab = list(b.find_values("_atom_site_label"))
    xyz = [[num(b.find_values(f"_atom_site_fract_{c}")[i]) for c in "xyz"] for i in range(len(lab))]
    ref.check(lab == ["Ni3_1", "O1_1"] and np.allclose(xyz, [[0, 0, 0], [0, 0, 0.5]], atol=1e-5), f"sites {lab} {xyz}")
    mom = [[num(b.find_values(f"_atom_site_moment.crystalaxis_{c}")[i]) for c in "xyz"] for i in range(len(lab))]
    ref.check(list(b.find_values("_atom_site_moment.label")) == lab and np.allclose(mom, 0.0), f"moments {mom}")


def case_rerun():
    import shutil
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples", "flipping")
    for f in ("dz2.pcr", "dz2.int"):
        shutil.copy(os.path.join(src, f), work)
    if run("dz2").returncode != 0:
        return
    first, block1 = refined("dz2"), flip_block(listing("dz2"))
    pcr_text = open(os.path.join(work, "dz2.pcr")).read()
    ref.check("! Current global Chi2" in pcr_text, "dz2.pcr was rewritten by the run")
    # The d-orbital's second block holds its four values (Phi(21-), A(20+), Phi(20+), Zeff) and their codes.
    lines = pcr_text.splitlines()
    k = next((i for i, l in enumerate(lines) if l.startswith("! Phi(21-)    A(20+)  Phi(20+)      Zeff")), None)
    ref.check(k is not None and len(lines[k + 1].split()) == 4 and len(lines[k + 2].split()) == 4 and
              len(lines[k + 1]) == 40, f"the second d-orbital block: {lines[k + 1:k + 3] if k is not None else None}")
    # The example gives no lambda/2 contamination: the line under its heading is read as such.
    k = next((i for i, l in enumerate(lines) if l.startswith("! x-Lambda/2")), None)
    ref.check(k is not None and [float(v) for v in lines[k + 1].split()] == [0.0] * 5,
              f"the lambda/2 line: {lines[k + 1] if k is not None else None}")
    ref.check(all(v is not None for v in block1.values()), f"the agreement block of the first run: {block1}")
    check_p1_mcif(os.path.join(work, "dz21.mcif"))
    if run("dz2").returncode != 0:
        return
    second, block2 = refined("dz2"), flip_block(listing("dz2"))
    ref.check(sorted(first) == sorted(second) and first, f"refined parameters {sorted(first)} then {sorted(second)}")
    for n, (v1, s1) in first.items():
        v2, s2 = second.get(n, (float("nan"), 0.0))
        ref.check(abs(v1 - v2) <= 0.05 * s1 + 1e-6 and abs(s1 - s2) <= 0.05 * s1, f"parameter {n}: {v1} +/- {s1} then {v2} +/- {s2}")
    for key in FLIP_KEYS:
        a, b = block1[key], block2[key]
        ref.check(a is not None and b is not None and abs(a - b) <= 1e-3 * abs(a) + 1e-4, f"{key}: {a} then {b}")
    print("rerun:", {n: second[n] for n in second}, block2)


def read_pgrid(path):
    with open(path, "rb") as f:
        raw = f.read()
    head = np.frombuffer(raw[:16], "<i4")
    title = raw[16:96].decode().rstrip()
    ints = np.frombuffer(raw[96:96 + 32], "<i4")
    n = ints[4:7]
    cell = np.frombuffer(raw[128:152], "<f4")
    rho = np.frombuffer(raw[152:], "<f4")
    return head, title, n, cell, rho.reshape(n[2], n[1], n[0])  # [k][j][i]


def dz2_coefficients(occ, zeff, B, smax=1.0):
    """F(h) of the d(z^2) site at the origin for every h up to smax: the
    radial integrals by quad, the angular part from sympy's Gaunt numbers."""
    R, rmax = mref.hydrogen_R(3, 2, zeff)
    kk = np.linspace(0.0, 4 * np.pi * smax + 0.1, 600)
    J = {L: np.array([mref.radial_integral(R, rmax, L, k) for k in kk]) for L in (0, 2, 4)}
    G = {L: mref.sympy_gaunt((2, 0, 1), (2, 0, 1), (L, 0, 1)).real for L in (0, 2, 4)}
    a, b, c = CELL["P 4/m m m"]
    hs = []
    for h in range(-8, 9):
        for k in range(-8, 9):
            for l in range(-12, 13):
                s = 0.5 * math.sqrt((h / a) ** 2 + (k / b) ** 2 + (l / c) ** 2)
                if s <= smax and (h, k, l) != (0, 0, 0):
                    hs.append((h, k, l, s))
    H = np.array([x[:3] for x in hs], float)
    S = np.array([x[3] for x in hs])
    Q = 2 * np.pi * H / np.array([a, b, c])
    k = np.linalg.norm(Q, axis=1)
    th = np.arccos(np.clip(Q[:, 2] / k, -1, 1))
    ph = np.arctan2(Q[:, 1], Q[:, 0])
    f = 4 * np.pi * occ * (np.interp(k, kk, J[0]) * G[0] * mref.real_Y(0, 0, 1, th, ph)
                           - np.interp(k, kk, J[2]) * G[2] * mref.real_Y(2, 0, 1, th, ph)
                           + np.interp(k, kk, J[4]) * G[4] * mref.real_Y(4, 0, 1, th, ph))
    return H, MUB * f * np.exp(-B * S * S), occ * MUB


def case_map():
    truth = (0.9, 0.0, 7.5)
    refl, R, q = synthetic("quad", truth)
    name = "map"
    write_int(name, refl, R, 0.005 * R, q)
    pcr(name, "quad", (0.7, 0.0, 7.0), (1, 0, 2), 10, fou=4)
    if run(name).returncode != 0:
        return
    got = refined(name)
    occ, zeff = got[1][0], got[2][0]
    path = os.path.join(work, name + "_dens.pgrid")
    ref.check(os.path.exists(path), "the map file " + name + "_dens.pgrid is written")
    if not os.path.exists(path):
        return
    head, title, n, cell, rho = read_pgrid(path)
    ref.check(title == "Spin Density Generated by Zandrovi", f"the map's title: {title!r}")
    ref.check(list(n) == [32, 32, 32], f"grid divisions {list(n)}")
    H, F, _ = dz2_coefficients(occ, zeff, 0.3)
    V = A * A * C
    idx = rng.integers(0, 32, size=(100, 3))
    worst = 0.0
    for i, j, k in idx:
        x = np.array([i / n[0], j / n[1], k / n[2]])
        want = np.sum(F * np.cos(2 * np.pi * H @ x)) / V  # no F(000), as the unique list has none
        worst = max(worst, abs(rho[k, j, i] - want))
    scale = np.max(np.abs(rho))
    ref.check(worst < 1e-4 * scale, f"map against the direct Fourier sum: largest difference {worst:.3e} of {scale:.3e}")
    print(f"map: largest difference {worst:.2e}, maximum {scale:.3e}")
    k, j, i = np.unravel_index(np.argmax(rho), rho.shape)
    frac = np.array([i / n[0], j / n[1], k / n[2]])
    frac -= np.round(frac)
    dist = np.linalg.norm(frac * np.array([A, A, C]))
    ref.check(dist < 1.0, f"the map's maximum lies {dist:.2f} A from the magnetic site")
    t = listing(name)
    ref.check("_dens.pgrid" in t or "_dens.pgrid" in open(os.path.join(work, name + ".sum"), errors="replace").read(),
              "the listing names the map file")


def case_bad_input():
    refl = reflections()[:5]
    good = atom_block("quad", (0.9, 0.0, 7.5), (1, 0, 0))
    table = [
        ("zero_norm", good.replace("   0.00000   1.00000   0.00000", "   0.00000   0.00000   0.00000"),
         "zero norm of the orbital amplitudes"),
        ("zeff", good.replace("   0.00000   1.00000   0.00000   7.50000", "   0.00000   1.00000   0.00000  -1.00000"),
         "Zeff"),
        ("slater", good.replace("  0  3\n", "  0 -12\n"), "radial code"),
        ("position", good.replace("                0.00      0.00      0.00      0.00      0.00\n!      Occ",
                                  "               11.00      0.00      0.00      0.00      0.00\n!      Occ"),
         "no derivative for x"),
    ]
    for tag, block, what in table:
        name = "bad_" + tag
        write_int(name, refl, [1.1] * 5, [0.01] * 5, [1.0] * 5)
        pcr(name, "quad", (0.9, 0.0, 7.5), (1, 0, 0), 1)
        text = open(os.path.join(work, name + ".pcr")).read().replace(good, block)
        write(name + ".pcr", text)
        before = open(os.path.join(work, name + ".pcr")).read()
        res = run(name, expect=1)
        out = res.stdout + res.stderr
        ref.check(what in out and ("Ni3" in out or "line" in out), f"{tag}: message naming the atom: {out[-600:]}")
        ref.check(open(os.path.join(work, name + ".pcr")).read() == before, f"{tag}: the control file was replaced")
    # A scale group above 6 is no refusal: a warning, M = 0 and so R = 1.
    name = "icod7"
    write_int(name, refl, [1.1] * 5, [0.01] * 5, [1.0] * 5)
    h, k, l, _ = refl[0]
    path = os.path.join(work, name + ".int")
    text = open(path).read()
    row = f"{h:4d}{k:4d}{l:4d}{1.1:12.6f}{0.01:12.6f}   1"
    ref.check(row in text, f"icod: no row {row!r}")
    write(name + ".int", text.replace(row, row[:-4] + "   7", 1))
    pcr(name, "quad", (0.9, 0.0, 7.5), (0, 0, 0), 1, nref=0)
    res = run(name)
    ref.check("Integer identifying scale factor larger than 6. A zero is assumed." in res.stdout,
              f"icod: no warning on the screen: {res.stdout[-600:]}")
    calc = calculated(name)
    others = [calc.get((a, b, c)) for a, b, c, _ in refl[1:]]
    ref.check(calc.get((h, k, l)) == 1.0 and all(c is not None and abs(c - 1.0) > 1e-3 for c in others),
              f"icod: R of group 7 {calc.get((h, k, l))}, of group 1 {others}")


def case_simulate():
    """Cry 4 with flipping ratios: the ratios of the generated reflections
    against numpy at the model, and each listed as its own observation."""
    truth = (0.9, 0.0, 7.5)
    name = "sim"
    pcr(name, "quad", truth, (0, 0, 0), 1, nref=0)
    with open(os.path.join(work, name + ".pcr")) as f:
        lines = f.read().splitlines()
    lines[2] = lines[2][:56] + "   4" + lines[2][60:]
    at = lines.index("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat")
    lam = lines[at:at + 2]
    del lines[at:at + 2]
    ncy = lines.index("!NCY  Eps  R_at  R_an  R_pr  R_gl") + 1
    lines[ncy] += "      2.0000   0.0200    60.0000   0.000   0.000"
    write(name + ".pcr", "\n".join(lines + lam) + "\n")
    res = run(name)
    if res.returncode != 0:
        return
    ref.check(" Simulation of flipping ratios" in res.stdout, "the cycle does not say it simulates flipping ratios")
    t = listing(name)
    head = " => Flipping Ratios (I+/I-):\n"
    at = t.rfind(head)
    ref.check(at >= 0, "the flipping-ratio listing")
    rows = []
    for l in t[at:].splitlines()[2:]:
        w = l.split()
        if len(w) < 15:
            break
        rows.append(w)
    ref.check(len(rows) > 20, f"{len(rows)} simulated ratios listed")
    a, b, c = CELL["P 4/m m m"]
    refl = [(int(w[0]), int(w[1]), int(w[2]), 0.5 * math.sqrt((int(w[0]) / a) ** 2 + (int(w[1]) / b) ** 2 + (int(w[2]) / c) ** 2))
            for w in rows]
    s = np.array([r[3] for r in refl])
    N = nuclear(refl, "Ni3", "Ni", 0.3)
    M = MUB * dz2_form_factor(refl, *truth) * np.exp(-0.3 * s * s)
    R = ratio(N, M, np.array([float(w[14]) for w in rows]), 1.0, 1.0)
    cal = np.array([float(w[6]) for w in rows])
    obs = np.array([float(w[5]) for w in rows])
    ref.check(np.max(abs(cal - R)) < 2e-3, f"(I+/I-)cal from numpy by {np.max(abs(cal - R)):.2e}")
    ref.check(np.array_equal(obs, cal) and all(float(w[7]) == 0.0 for w in rows),
              f"a simulated ratio is its own observation: obs {obs[:3]}, cal {cal[:3]}")
    print(f"simulate: {len(rows)} ratios, largest difference from numpy {np.max(abs(cal - R)):.2e}")


def write_example(out):
    """examples/flipping: noisy flipping ratios of the d(z^2) case and a
    control file started from Occ 0.6, Zeff 6.0 that writes the map (Fou 4)."""
    global work
    work = out
    refl, R, q = synthetic("quad", (0.9, 0.0, 7.5))
    sig = 0.005 * R
    write_int("dz2", refl, R + rng.normal(size=len(R)) * sig, sig, q)
    pcr("dz2", "quad", (0.6, 0.0, 6.0), (1, 0, 2), 12, fou=4)



def case_kvec():
    """Flipping ratios of a phase with a propagation vector: the lines carry
    n after l and the extra reals are those of single-crystal lines, so q is
    not read from them (the ratios computed are 1: no nuclear-magnetic
    interference term), and the listing's q2 column is 0."""
    truth = (0.9, 0.0, 7.5)
    refl, R, q = synthetic("quad", truth)
    refl = refl[:8]
    pcr("fk", "quad", truth, (0, 0, 0), 1, nref=0)
    path = os.path.join(work, "fk.pcr")
    with open(path) as f:
        text = f.read()
    text = text.replace("  10   4   0   0   0         0.000   0   0   0", "  10   4   0   0   0         0.000   1   0   0")
    # The file's header gives the wavelength and the kind; the vector follows the phase's last lines.
    text = re.sub(r"! Lambda   itypd.*\n.*\n", "", text)
    text += "! Propagation vectors:\n   0.0000000   0.0000000   0.5000000\n    0.000000    0.000000    0.000000\n"
    with open(path, "w") as f:
        f.write(text)
    lines = ["flipping ratios k", "(4i4,2f12.6,i4,5f8.4)", f"{LAMBDA} 2 0 1.0 1.0 0 0 0", "1", "  1 0.0 0.0 0.5"]
    for n in (0, 1):
        for (h, k, l, s), r, g in zip(refl, R, q):
            lines.append(f"{h:4d}{k:4d}{l:4d}{n:4d}{r:12.6f}{0.005 * r:12.6f}{1:4d}{g:8.4f}  0.0000  0.0000  0.0000  0.0000")
    lines.append("   0   0   0   0")
    write("fk.int", "\n".join(lines) + "\n")
    res = run("fk")
    if res.returncode != 0:
        return
    t = listing("fk")
    head = " => Flipping Ratios (I+/I-):\n"
    at = t.rfind(head)
    rows = [l for l in t[at:].splitlines()[2:2 + 2 * len(refl)]]
    ref.check(at >= 0 and len(rows) == 2 * len(refl), f"kvec: {len(rows)} listed ratios of {2 * len(refl)}")
    calc = [float(l[34:46]) for l in rows]
    q2 = [float(l.split()[-1]) for l in rows]
    ref.check(all(abs(c - 1.0) < 1e-4 for c in calc), f"kvec: calculated ratios {calc}")
    ref.check(all(v == 0.0 for v in q2), f"kvec: q2 {q2}")
    ref.check("Difference between read and supplied K-vectors" not in res.stdout, "kvec: the file's vector is the phase's")

if __name__ == "__main__":
    zdvk = ref.driver()
    case = ref.args()[0]
    work = tempfile.mkdtemp(prefix=f"zdvk-ff-{case}-")
    {"prf": case_prf, "dz2": case_dz2, "mpol": case_mpol, "mult": case_mult, "species": case_species, "frame": case_frame, "values": case_values, "agreement": case_agreement, "rerun": case_rerun, "map": case_map, "bad_input": case_bad_input, "simulate": case_simulate, "inuc": case_inuc, "kvec": case_kvec, "object": case_object, "images": case_images}[case]()
    ref.finish()
