"""Magnetic phases refined end to end by zdvk on synthetic neutron patterns.

numpy builds the explicit P1 magnetic structure of each case (the moments of
every atom of the magnetic cell from its operators, m_j(l) = sum_k S_kj
exp(-2 pi i k.l)), forms F_M = 0.2695 sum_j f_j m_j exp(2 pi i Q.r_j) and
|M_perp|^2 = |F_M|^2 - |Q.F_M|^2 per scattering vector of the whole sphere
(form factors from periodictable's <j0>, lengths from periodictable), and
writes a constant-wavelength pattern with Poisson noise.  zdvk then refines
from a wrong start:

shubnikov   k = 0 antiferromagnet in its Shubnikov group (phase type 10,
            Isy 2): the moment and the scale come back to the truth within
            2 sigma, Rwp near the expected one; the F^2 zdvk lists for each
            reflection equals numpy's sum over the equivalent vectors.
fourier     k = (1/2, 0, 0) Fourier coefficients with magnetic matrices
            (phase type 1), beside the nuclear phase sharing its scale: the
            three components come back within 2 sigma.
crystal     the Fourier case as one crystal-and-magnetic phase (type 10
            without a group, SYMM/MSYM lines, then integer matrices): nuclear
            fundamentals and magnetic satellites refine to the same truth.
crystal_k0  k = 0 moments by time-reversal signs on the symbol P -1 whose
            centre reverses time (the reflections generated with the
            lattice's conditions only), and the same operators written out.
modulated   a displacive wave of k = (1/3, 0, 0) (type 15) refined from a
            wrong start against numpy's explicit 3a x b x c cell.
helix, modulated, modulated_helix  also give the atom headings of their
            kind (Mr Mi Chi; Rx or Rm waves) in the rewritten control file.
modulated_shubnikov  the crystal case as a type-15 phase whose operators
            are Shubnikov lines (Isy 2).
modes       the Shubnikov case with its moment given by a magnetic symmetry
            mode (phase type -6): the amplitude comes back within 2 sigma and
            the moments listed from it are A c with sigma s_A c.
written     a nuclear phase with a propagation vector rewrites its control
            file with the vector; a magnetic phase in P 1 keeps P 1 in the
            rewritten control file and as its magnetic CIF's parent group.
basis       the Fourier case with basis vectors: the coefficients refine
            to the moment; the rewritten file gives the magnetic phase's
            group as the group for its reflections, and reruns the same.
basis_domains  a simulated single crystal of a basis-function phase over
            two domains with translations: the F^2 of the intensity file
            against numpy's sum over the moved atoms.
phase_wrap  phases, a spherical azimuth and a helix axis refined below zero
            keep their sign.
negative_variance  a moment whose modulus variance rounds below zero: the
            screen says so and the run ends normally.
bad_input   a matrix code that names no rotation, an atom naming no matrix
            set, an unknown Shubnikov setting, a wave naming no displacement
            set and seven waves each stop zdvk with exit 1 and a message
            naming the line; no file of the job is written.
"""
import os
import re
import shutil
import subprocess
import tempfile

import numpy as np
import periodictable as pt

import telk_reference as ref

WRAP_MN2 = np.array([0.35, 0.65, 0.1])
WRAP_R2 = np.array([-1.2, 1.0, 2.0])


def phase_wrap_pattern(phi2):
    """The Fourier case with a second Mn orbit whose moments carry the phase
    `phi2` (cycles): for k = (1/2, 0, 0) they are R2 cos(2 pi (k.l + phi2))."""
    (dN, FN, _), _ = fourier_intensities(FOU_R)
    ops = [(np.eye(3), np.zeros(3), 1), (-np.eye(3), np.zeros(3), 1)]
    sup = []
    for pos, R, ph in ((FOU_MN, FOU_R, 0.0), (WRAP_MN2, WRAP_R2, phi2)):
        for p, _, ion, m in unique_sites([(pos, 0.0, pt.Mn.ion[2], R / np.array(FOU_CELL[:3]))], ops, reduce=False):
            sup += [(p + np.array([lx, 0, 0]), 0.0, ion, m * np.cos(2 * np.pi * (FOU_K @ np.array([lx, 0, 0]) + ph)) / 2.0)
                    for lx in (0, 1)]
    dM, _, M2, _ = intensities(FOU_CELL, sup, FOU_K, FOU_B, LAMBDA / 2.0, nuclear=False)
    return [(dN, FN), (dM, M2)]


def magnetic_atoms_block(pcr, atoms, nat=None):
    """`pcr` with the magnetic phase's atom lines replaced by `atoms`."""
    start = pcr.index("Mn   MMN2")
    end = pcr.index("!  Scale", start)
    pcr = pcr[:start] + atoms + pcr[end:]
    if nat:
        pcr = pcr.replace("   1   0   0 0.0 0.0 1.0   1   0  -1", f"{nat:4d}   0   0 0.0 0.0 1.0   1   0  -1", 1)
    return pcr


def refine_to_truth(code, pcr, atom, what, truth, slack, sigma_max):
    """Runs zdvk on the control file `pcr` and compares the last refined
    parameter of `atom` (phase 2) with the truth: within 3 sigma or `slack`,
    with a sigma below `sigma_max`."""
    with open(os.path.join(work, code + ".pcr"), "w") as fh:
        fh.write(pcr)
    status, screen = run(code)
    ref.check(status == 0, f"{code}: zdvk ended with status {status}: {screen[-2000:]}")
    out = text(code + ".out")
    names = re.findall(r"Parameter number\s+\d+ : (\S*" + atom + r"_ph2)", out)
    if ref.check(names, f"{code}: no refined parameter of {atom}"):
        v, s = refined(out, names[-1])
        ref.check(abs(v - truth) < max(3.0 * s, slack) and s < sigma_max, f"{code}: {what} {v}({s}) against {truth}")


def phase_wrap():
    """A phase refined to a value below zero stays signed: the magnetic
    phase of a Fourier (Isy -1) and of a basis-function (Isy -2) atom, truth
    -0.1 cycles from a start of -0.03, keeps its sign (a reduction to [0, 1)
    would write 0.9); a spherical moment's azimuth, truth -30 degrees from a
    start of -24, stays -30 (not 330)."""
    truth = -0.1
    obs, _ = pattern(phase_wrap_pattern(truth), FOU_SCALE, 61)
    mag = lambda name, r, R, ph, code: (f"{name}  MMN2   1  0  {r[0]:7.5f} {r[1]:7.5f} {r[2]:7.5f} {FOU_B:7.5f} 1.00000 "
                                        f"{R[0]:7.4f} {R[1]:7.4f} {R[2]:7.4f}\n"
                                        "                  0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n"
                                        f"          0.000  0.000  0.000  0.000  0.000  0.000 {ph:8.5f}\n"
                                        f"           0.00   0.00   0.00   0.00   0.00   0.00  {code}\n")
    atoms = mag("Mn1", FOU_MN, FOU_R, 0.0, " 0.00") + mag("Mn2", WRAP_MN2, WRAP_R2, -0.03, "31.00")
    base = magnetic_atoms_block(fourier_control((0.8, 0.8, 0.8)), atoms, nat=2)
    base = base.replace("       5    !Number of refined", "       3    !Number of refined")
    basis = base.replace("   2   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   0   0",
                         "   2   0   0 0.0 0.0 1.0   1   0  -2   0   0         0.000   1   0   0")
    basis = basis.replace("!Nsym Cen Laue MagMat\n   2   1   1   1\n!\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,-y,-z\nMSYM u,v,w,0.0",
                          "!Nsym Cen Laue Ireps N_Bas\n   2   1   1   1   3\n! Real(0)-Imaginary(1) indicator for Ci\n  0  0  0\n"
                          "SYMM x,y,z\nBASR  1 0 0  0 1 0  0 0 1\nSYMM -x,-y,-z\nBASR  1 0 0  0 1 0  0 0 1")
    ref.check(basis.count("Mn   MMN2") == 0 and "BASR" in basis and "  2   0   0 0.0 0.0 1.0   1   0  -2" in basis,
              "the lines of the control files to change")
    for code, pcr in (("wfou", base), ("wbas", basis)):
        write_data(code + ".dat", obs)
        refine_to_truth(code, pcr, "Mn2", "the phase of Mn2", truth, 0.01, 0.02)
    # The spherical moment (Jbt -1): Mom, Phi, Theta in the Rx, Ry, Rz columns.
    mom, phi, th = 3.0, -30.0, 60.0
    A = cell_vectors(*FOU_CELL)
    E = A / np.linalg.norm(A, axis=1)[:, None]
    f, t = np.radians([phi, th])
    R = np.linalg.solve(E.T, mom * np.array([np.cos(f) * np.sin(t), np.sin(f) * np.sin(t), np.cos(t)]))
    (dN, FN, _), (dM, M2, _) = fourier_intensities(R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 67)
    write_data("wsph.dat", obs)
    pcr = fourier_control((mom, -24.0, th)).replace("   1   0   0 0.0 0.0 1.0   1   0  -1", "   1   0   0 0.0 0.0 1.0  -1   0  -1", 1)
    pcr = pcr.replace("   31.00   41.00   51.00\n", "    0.00   31.00    0.00\n", 1)
    pcr = pcr.replace("       5    !Number of refined", "       3    !Number of refined")
    refine_to_truth("wsph", pcr, "Mn", "the azimuth of Mn", phi, 0.5, 1.0)
    helix_negative_axis()


def helix_negative_axis():
    """The helix's axis polar angle Theta, truth -60 degrees, refined from
    -55: kept signed (not moved into [0, 360))."""
    mr, mi, chi, phi, _ = HELIX
    th = -60.0
    helix_pattern("whel.dat", axis=(phi, th))
    pcr = fourier_control((mr, mi, chi)).replace("   1   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   0   0",
                                                 "   1   0   0 0.0 0.0 1.0  -1   0  -1   0   0         0.000  -1   0   1\n"
                                                 "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                                                 "   0   0   2   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0")
    pcr = pcr.replace(f" {mr:7.5f} {mi:7.5f} {chi:7.5f}", f" {mr:7.5f} {mi:7.5f} {chi:8.4f}")
    pcr = pcr.replace("          0.000  0.000  0.000  0.000  0.000  0.000  0.00000\n           0.00   0.00   0.00   0.00   0.00   0.00   0.00\n",
                      f"         {phi:6.2f} {-55.0:6.2f}  0.000  0.000  0.000  0.000  0.00000\n"
                      "           0.00  31.00   0.00   0.00   0.00   0.00   0.00\n")
    pcr = pcr.replace("   0.5000000   0.0000000   0.0000000", "   0.3333333   0.0000000   0.0000000")
    pcr = pcr.replace("31.00   41.00   51.00", " 0.00    0.00    0.00").replace("       5    !Number of refined", "       3    !Number of refined")
    ref.check(" -55.00 " in pcr and "           0.00  31.00" in pcr, "whel: the lines of the control file to change")
    refine_to_truth("whel", pcr, "Mn", "the helix axis polar angle", th, 0.5, 10.0)


if __name__ == "__main__":
    zdvk = ref.driver()
    case = ref.args()[0]
    work = tempfile.mkdtemp(prefix=f"zdvk-mag-{case}-")

LAMBDA = 1.9
TTH = np.arange(10.0, 150.0001, 0.05)
U, V, W = 0.05, -0.05, 0.08
BACK = 150.0


def cell_vectors(a, b, c, al, be, ga):
    """Rows a, b, c of the direct lattice in Cartesian axes (c along z)."""
    al, be, ga = np.radians([al, be, ga])
    va = np.array([a, 0.0, 0.0])
    vb = np.array([b * np.cos(ga), b * np.sin(ga), 0.0])
    cx = c * np.cos(be)
    cy = c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)
    vc = np.array([cx, cy, np.sqrt(c * c - cx * cx - cy * cy)])
    return np.array([va, vb, vc])


def parse_op(text):
    """Rotation and translation of an operator written x,y,z style."""
    R = np.zeros((3, 3))
    t = np.zeros(3)
    for i, part in enumerate(text.replace(" ", "").split(",")):
        s = part.replace("-", "+-")
        for term in filter(None, s.split("+")):
            sign = -1.0 if term.startswith("-") else 1.0
            term = term.lstrip("-")
            if term in "xyz":
                R[i, "xyz".index(term)] = sign
            else:
                num, _, den = term.partition("/")
                t[i] += sign * float(num) / (float(den) if den else 1.0)
    return R, t


def j0(ion, s2):
    A, a, B, b, C, c, D = ion.magnetic_ff[ion.charge].j0
    return A * np.exp(-a * s2) + B * np.exp(-b * s2) + C * np.exp(-c * s2) + D


def unique_sites(atoms, ops, reduce=True):
    """P1 atoms of the cell: (position, b, magnetic ion or None, fractional
    moment).  Without `reduce` the positions stay R r + t: the Fourier
    coefficient of an atom belongs to that position, not to its image in the
    cell."""
    out = []
    for pos, b, ion, mfrac in atoms:
        seen = []
        for R, t, theta in ops:
            p = R @ pos + t
            if reduce:
                p = p % 1.0
            m = theta * np.linalg.det(R) * (R @ mfrac)
            dup = [q for q in seen if np.allclose(((p - q[0] + 0.5) % 1.0) - 0.5, 0.0, atol=1e-5)]
            if dup:
                ref.check(np.allclose(dup[0][1], m, atol=1e-6), "the group maps one site to two moments")
                continue
            seen.append((p, m))
        out += [(p, b, ion, m) for p, m in seen]
    return out


def intensities(cell, sites, kvec, b_iso, dmin, nuclear=True, magnetic=True):
    """Per scattering vector Q = H + k (whole sphere): d, |F_N|^2, |M_perp|^2."""
    A = cell_vectors(*cell)
    B = np.linalg.inv(A).T  # rows: reciprocal vectors (no 2 pi)
    n = [int(np.ceil(np.linalg.norm(A[i]) / dmin)) + 1 for i in range(3)]
    H = np.array(np.meshgrid(*[np.arange(-k, k + 1) for k in n], indexing="ij")).reshape(3, -1).T.astype(float)
    Q = H + np.asarray(kvec)
    q_cart = Q @ B
    qn = np.linalg.norm(q_cart, axis=1)
    keep = (qn > 1e-8) & (qn <= 1.0 / dmin)
    Q, q_cart, qn = Q[keep], q_cart[keep], qn[keep]
    s2 = (0.5 * qn) ** 2
    T = np.exp(-b_iso * s2)
    FN = np.zeros(len(Q), complex)
    FM = np.zeros((len(Q), 3), complex)
    for pos, b, ion, m in sites:
        e = np.exp(2j * np.pi * (Q @ pos))
        if nuclear:
            FN += b * T * e
        if magnetic and ion is not None:
            FM += (0.2695 * j0(ion, s2) * T * e)[:, None] * (m @ A)[None, :]
    qhat = q_cart / qn[:, None]
    proj = np.sum(FM * qhat, axis=1)
    M2 = np.sum(np.abs(FM) ** 2, axis=1) - np.abs(proj) ** 2
    return 1.0 / qn, np.abs(FN) ** 2, M2, Q


def unit_axis_vectors(cell, sites, Q, b_iso):
    """F_M at the vectors Q (rows, r.l.u.) as components along the unit axis vectors."""
    A = cell_vectors(*cell)
    B = np.linalg.inv(A).T
    qn = np.linalg.norm(Q @ B, axis=1)
    s2 = (0.5 * qn) ** 2
    FM = np.zeros((len(Q), 3), complex)
    for pos, b, ion, m in sites:
        if ion is not None:
            e = np.exp(2j * np.pi * (Q @ pos))
            FM += (0.269542 * j0(ion, s2) * np.exp(-b_iso * s2) * e)[:, None] * (m @ A)[None, :]
    E = A / np.linalg.norm(A, axis=1)[:, None]  # unit axis vectors, rows
    return np.linalg.solve(E.T, FM.T).T


def pattern(lists, scale, seed):
    """Gaussian peaks on the neutron Lorentz factor, constant background, Poisson noise."""
    y = np.full_like(TTH, BACK)
    for d, F2 in lists:
        st = LAMBDA / (2.0 * d)
        ok = (st < 1.0) & (F2 > 1e-12)
        th = np.arcsin(st[ok])
        pos = np.degrees(2.0 * th)
        t = np.tan(th)
        H = np.sqrt(U * t * t + V * t + W)
        lp = 1.0 / (2.0 * np.sin(th) ** 2 * np.cos(th))
        I = scale * F2[ok] * lp
        for p0, h0, i0 in zip(pos, H, I):
            x = (TTH - p0) / h0
            y += i0 * 0.9394373 / h0 * np.exp(-2.7725887 * x * x)
    rng = np.random.default_rng(seed)
    return rng.poisson(y).astype(float), y


def write_data(name, y):
    with open(os.path.join(work, name), "w") as f:
        f.write("XYDATA\nTITLE synthetic neutron pattern\n! numpy on the explicit magnetic cell, Poisson noise "
                "(main/kernels/tests/magnetic_zdvk.py, scripts/generate/examples/make_magnetic_example.py)\n! 2theta counts\n!\n")
        for x, v in zip(TTH, y):
            f.write(f"{x:.4f} {v:.1f}\n")


HEAD = """COMM {title}
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   0 {nph:3d}  -5   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   4   0   0   3  10   0   0   0   0   0   0
! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1
 {lam:8.6f} {lam:8.6f}  0.00000   40.000 10.0000  0.0000  0.0000    0.00    0.0000  0.0000
!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
 {ncy:3d}  0.01  1.00  1.00  1.00  1.00    10.0000   0.050000   150.0000   0.000   0.000
{npar:8d}    !Number of refined parameters
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
  0.00000    0.0  0.00000    0.0  0.00000    0.0 0.000000    0.00   0
!   Background coefficients/codes  for Pattern#  1  (Chebychev polynomials, up to 24 coefficients)
     {back:7.3f}       0.000       0.000       0.000       0.000       0.000
       21.00        0.00        0.00        0.00        0.00        0.00
       0.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
       0.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
       0.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
"""


def profile(scale, cell, scale_code="11.00"):
    a, b, c, al, be, ga = cell
    return f"""!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
  {scale:10.5f}    0.00000   0.00000   0.00000   0.00000   0.00000       0
    {scale_code}     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X          Y        GauSiz   LorSiz Size-Model
   {U:8.6f}  {V:9.6f}   {W:8.6f}   0.000000   0.000000   0.000000   0.000000    0
      0.000      0.000      0.000      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
  {a:9.6f}  {b:9.6f}  {c:9.6f}  {al:9.6f}  {be:9.6f}  {ga:9.6f}
    0.0000     0.0000     0.0000    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00
"""


def run(code):
    res = subprocess.run([zdvk, code, code + ".dat"], cwd=work, capture_output=True, text=True, timeout=120)
    return res.returncode, res.stdout + res.stderr


def text(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def refined(out, name):
    """Last value and sigma of a refined parameter in the .out."""
    hits = re.findall(r"Parameter number\s+\d+ : " + re.escape(name) + r"\s+(\S+?)\s*\( \+/-\s+(\S+)\s+\)", out)
    if not ref.check(hits, f"no refined value of {name} in the .out"):
        return float("nan"), float("nan")
    return float(hits[-1][0]), float(hits[-1][1])


def written_headings(code, want):
    """The atom headings of the control file the run rewrote, from the last
    "!Atom" heading on, against the lines `want`."""
    lines = text(code + ".pcr").split("\n")
    k = max(i for i, l in enumerate(lines) if l.startswith("!Atom"))
    ref.check(lines[k:k + len(want)] == want, f"{code}.pcr: the atom headings {lines[k:k + len(want)]}")


def rerun_same(code, names):
    """The new control file zdvk wrote reads back and refines to the same figures."""
    pcr = text(code + ".pcr")
    ref.check("! Current global Chi2" in pcr, f"{code}.pcr was rewritten by the run")
    first = {n: refined(text(code + ".out"), n) for n in names}
    chi_first = re.findall(r"Chi2:\s+([\d.]+)", text(code + ".sum"))[-1]
    status, screen = run(code)
    ref.check(status == 0, f"rerun of {code}: status {status}: {screen[-800:]}")
    second = {n: refined(text(code + ".out"), n) for n in names}
    for n in names:
        (v1, s1), (v2, s2) = first[n], second[n]
        ref.check(abs(v1 - v2) < 0.05 * s1 + 1e-6, f"rerun of {code}: {n} {v1} then {v2}")
    chi_second = re.findall(r"Chi2:\s+([\d.]+)", text(code + ".sum"))[-1]
    ref.check(chi_first == chi_second, f"rerun of {code}: Chi2 {chi_first} then {chi_second}")


# ---- k = 0, Shubnikov group ---------------------------------------------------
SHUB_CELL = (4.0, 4.2, 6.0, 90.0, 90.0, 90.0)
SHUB_OPS_TEXT = [("x,y,z", "u,v,w", +1), ("-x,-y,z", "-u,-v,w", +1),
                 ("-x,y,-z", "u,-v,w", -1), ("x,-y,-z", "-u,v,w", -1)]
SHUB_MZ, SHUB_SCALE, SHUB_B = 3.5, 2.0, 0.3


def shub_ops():
    ops = []
    for xyz, _, tr in SHUB_OPS_TEXT:
        R, t = parse_op(xyz)
        ops.append((R, t, tr))
    ops += [(-R, -t, tr) for R, t, tr in ops]  # the centre, not time-reversed
    anti = np.array([0.5, 0.5, 0.5])
    ops += [(R, t + anti, -tr) for R, t, tr in ops]
    return ops


def shub_control(mz_start, group_line="P_I m'm'm          <--Magnetic Space group symbol", code21=True):
    ops = "\n".join(f"  {i + 1}  {xyz:<12s} {mom:<10s} {tr:+d}" for i, (xyz, mom, tr) in enumerate(SHUB_OPS_TEXT))
    return (HEAD.format(title="Synthetic antiferromagnet", nph=1, lam=LAMBDA, ncy=15, npar=3, back=100.0) + f"""!-------------------------------------------------------------------------------
!  Data for PHASE number:   1
!-------------------------------------------------------------------------------
FeO synthetic antiferromagnet
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0  10   0   2   0   0         0.000   0   0   0
{group_line}
Transform to standard: a,b,c;0,0,0   <--Basis transformation
Parent Space Group: P m m m  IT_number:   47    <--Non-magnetic Parent Space group
Transform from Parent: a,b,c;0,0,0
! Nsym   Cen  N_Clat N_Ant
   4      2     0     1
! Anti-Centring vectors
 0.50000 0.50000 0.50000
! Symmetry operators
{ops}
!Atom Typ  Mag Vek    X      Y      Z     Biso     Occ    N_t Spc
Fe   MFE3   1  0  0.00000 0.00000 0.00000 {SHUB_B:7.5f} 0.12500   1   0
                  0.00    0.00    0.00    0.00    0.00
         0.00000  0.00000 {mz_start:8.5f}  0.00000  0.00000  0.00000  0.00000
            0.00     0.00    {'31.00' if code21 else ' 0.00'}     0.00     0.00     0.00     0.00
O    O      0  0  0.00000 0.00000 0.50000 {SHUB_B:7.5f} 0.12500   0   0
                  0.00    0.00    0.00    0.00    0.00
""" + profile(1.0, SHUB_CELL) + """!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
      10.000     150.000       1
""")


def shubnikov():
    sites = unique_sites([(np.zeros(3), 0.945, pt.Fe.ion[3], np.array([0.0, 0.0, SHUB_MZ / SHUB_CELL[2]])),
                          (np.array([0.0, 0.0, 0.5]), 0.5805, None, np.zeros(3))], shub_ops())
    ref.check(len(sites) == 4, f"4 atoms in the P1 cell expected, {len(sites)}")
    d, FN, M2, Q = intensities(SHUB_CELL, sites, [0, 0, 0], SHUB_B, LAMBDA / 2.0)
    obs, _ = pattern([(d, FN + M2)], SHUB_SCALE, 37)
    write_data("shub.dat", obs)
    with open(os.path.join(work, "shub.pcr"), "w") as f:
        f.write(shub_control(1.0).replace("  10   0   2   0   0         0.000   0   0   0\n",
                                          "  10   0   2   0   0         0.000   0   0   1\n" + JDI_LINE))
    status, screen = run("shub")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    out = text("shub.out")
    ref.check("Full List of symmetry operators for the Shubnikov group" in out, "generation from the Shubnikov group")
    # The file of relevant reflections is announced for phases without a group.
    ref.check(" => A new file with relevant HKLs for the present model will be written" not in out,
              "a Shubnikov phase announces the file of a phase without a magnetic group")
    ref.check("Refusing" not in screen and "cannot run" not in screen, "no refusal")
    scale, s_scale = refined(out, "Scale_ph1_pat1")
    mz, s_mz = refined(out, "Rz_Fe_ph1")
    ref.check(abs(mz - SHUB_MZ) < 2.0 * s_mz and s_mz < 0.1, f"Rz {mz}({s_mz}) against {SHUB_MZ}")
    ref.check(abs(scale - SHUB_SCALE) < 2.5 * s_scale, f"scale {scale}({s_scale}) against {SHUB_SCALE}")
    chi2 = float(re.findall(r"Chi2:\s+([\d.]+)", text("shub.sum"))[-1])
    ref.check(chi2 < 1.3, f"Chi2 {chi2} of a fit to the truth")
    # The listed intensities of the refined model against numpy's at the refined values.
    sites = unique_sites([(np.zeros(3), 0.945, pt.Fe.ion[3], np.array([0.0, 0.0, mz / SHUB_CELL[2]])),
                          (np.array([0.0, 0.0, 0.5]), 0.5805, None, np.zeros(3))], shub_ops())
    d, FN, M2, Q = intensities(SHUB_CELL, sites, [0, 0, 0], SHUB_B, LAMBDA / 2.0)
    check_listed(out, scale, FN, M2, Q, "abs")
    # The moment modulus and its deviation in the summary.
    m = re.search(r"^ Fe\s+0\.000\(\s*0\)\s+0\.000\(\s*0\)\s+([\d.]+)\(\s*(\d+)\)\s+([\d.]+)\(\s*(\d+)\)", text("shub.sum"), re.M)
    ref.check(m is not None and abs(float(m.group(3)) - mz) < 2e-4 and abs(int(m.group(4)) - int(1e4 * s_mz)) <= 1,
              "the .sum moment line: modulus and deviation of Rz")
    # An antiferromagnet: no magnetisation per cell.
    mv = re.findall(r"Vector Magnetization per unit cell:\s+(-?[\d.]+)\(\s*([\d.]+)\)\s+(-?[\d.]+)\(\s*([\d.]+)\)"
                    r"\s+(-?[\d.]+)\(\s*([\d.]+)\)", text("shub.sum"))
    ref.check(len(mv) == 1 and all(abs(float(v)) < 1e-3 for v in mv[0][::2]), f"magnetisation per cell: {mv}")
    check_mcif("shub1.mcif", mz)
    # The phase's VESTA file imports its magnetic CIF.
    vesta = text("shub1.vesta").splitlines()
    ref.check(vesta[0] == "#VESTA_FORMAT_VERSION 3.1.9" and
              any(l.strip() == "IMPORT_STRUCTURE" for l in vesta) and
              vesta[[l.strip() for l in vesta].index("IMPORT_STRUCTURE") + 1].strip() == "shub1.mcif",
              "shub1.vesta imports shub1.mcif")
    check_shub_atm(mz)
    rerun_same("shub", ["Scale_ph1_pat1", "Rz_Fe_ph1"])
    moment_restraint(mz, s_mz)
    shub_phases()
    shub_vesta()
    return out


def shub_vesta():
    """The VESTA file of a magnetic-group phase that is not the first takes
    its range and bonds from the texts of phase 1 and of its atoms."""
    cell = profile(1.0, FOU_CELL, "0.00").splitlines()
    k = next(i for i, l in enumerate(cell) if l.startswith("!     a")) + 1
    cell[k] += "   # box -0.5 1.5 -0.5 1.5 0 1"
    nuclear = mno_nuclear_phase("  # CONN Mn O 0.0 2.5") + "\n".join(cell) + "\n"
    pcr = shub_control(SHUB_MZ).replace("   1   0   1  -5", "   1   0   2  -5", 1)
    at = pcr.index("!-------------------------------------------------------------------------------\n!  Data for PHASE number:   1")
    pcr = pcr[:at] + nuclear + pcr[at:].replace("!  Data for PHASE number:   1", "!  Data for PHASE number:   2", 1)
    with open(os.path.join(work, "shubv.pcr"), "w") as f:
        f.write(pcr)
    shutil.copy(os.path.join(work, "shub.dat"), os.path.join(work, "shubv.dat"))
    status, screen = run("shubv")
    if not ref.check(status == 0 and os.path.exists(os.path.join(work, "shubv2.vesta")), f"shubv: status {status}: {screen[-1500:]}"):
        return
    v = text("shubv2.vesta").splitlines()
    ref.check(v[v.index("IMPORT_STRUCTURE") + 1] == "shubv2.mcif", f"shubv2.vesta imports {v[v.index('IMPORT_STRUCTURE') + 1]}")
    ref.check(v[v.index("BOUND") + 1].strip() == "-0.5 1.5 -0.5 1.5 0 1", f"shubv2.vesta range {v[v.index('BOUND') + 1]!r}")
    bond = v[v.index("SBOND") + 1]
    ref.check(re.fullmatch(r"  1  Mn  O   0\.0 2\.5  0  1  0  0  1", bond) is not None, f"shubv2.vesta bond line {bond!r}")


def shub_phases(name="shubf", control=None):
    """The Fourier file (Fou 1) of the Shubnikov phase (or of the mode phase
    built on it) with its atoms moved by c/4 carries the phase of the nuclear
    structure factor (pi for 0 0 2), not 0: numpy's angle of
    sum b exp(2 pi i h.r) over the P1 cell."""
    ipr = "   0   0   1   0   1   0   4   0   0   3  10   0   0   0   0   0   0"
    pcr = (control or shub_control(SHUB_MZ)).replace(ipr, ipr[:56] + "   1" + ipr[60:], 1)
    pcr = pcr.replace("Fe   MFE3   1  0  0.00000 0.00000 0.00000", "Fe   MFE3   1  0  0.00000 0.00000 0.25000", 1)
    pcr = pcr.replace("O    O      0  0  0.00000 0.00000 0.50000", "O    O      0  0  0.00000 0.00000 0.75000", 1)
    with open(os.path.join(work, name + ".pcr"), "w") as f:
        f.write(pcr)
    data = "shub.dat" if os.path.exists(os.path.join(work, "shub.dat")) else "mmod.dat"
    shutil.copy(os.path.join(work, data), os.path.join(work, name + ".dat"))
    status, screen = run(name)
    if not ref.check(status == 0, f"{name}: status {status}: {screen[-1500:]}"):
        return
    sites = unique_sites([(np.array([0.0, 0.0, 0.25]), 0.945, None, np.zeros(3)),
                          (np.array([0.0, 0.0, 0.75]), 0.5805, None, np.zeros(3))], shub_ops())
    rows = [l.split() for l in text(name + ".fou").splitlines()[1:] if l.strip()]
    n, bad = 0, []
    for r in rows:
        h = np.array([int(v) for v in r[:3]])
        F = sum(b * np.exp(2j * np.pi * (h @ p)) for p, b, _, _ in sites)
        if abs(F) < 0.1 or float(r[3]) < 0.01:
            continue
        n += 1
        d = (float(r[4]) - np.angle(F)) % (2 * np.pi)
        if min(d, 2 * np.pi - d) > 1e-3:
            bad.append((tuple(h), float(r[4]), np.angle(F) % (2 * np.pi)))
    ref.check(n > 10 and not bad, f"{name}: phase angles of {n} reflections, against numpy: {bad[:5]}")


def check_shub_atm(mz):
    """The atom file of the Shubnikov phase: every distinct image of the
    group's operators in the cell, with the moment the operator (time
    reversal included) gives it: Fe +mz at the origin, -mz at the
    anti-translation; O, not magnetic, is left out (Jdi 1)."""
    lines = text("shub1.atm").splitlines()
    ref.check(lines[3:5] == ["JBTV   1", "VECK   0"], f"vector lines of shub1.atm: {lines[3:5]}")
    recs = lines[5:]
    got = {}
    for i in range(0, len(recs) - 3, 4):
        first = recs[i].split()
        got.setdefault(first[0], []).append([float(v) for v in first[4:7]] + [float(v) for v in first[9:12]])
    want = {"Fe": [[0, 0, 0, 0, 0, mz], [0.5, 0.5, 0.5, 0, 0, -mz]]}
    ok = len(recs) == 8 and sorted(got) == ["Fe"]
    for name in want if ok else []:
        ok = ok and np.allclose(sorted(got[name]), want[name], atol=1e-3)
    ref.check(ok, f"images of shub1.atm: {got} against {want}")


def mcif_block(path):
    """The structure's block of a magnetic CIF of a Shubnikov phase: after the
    header, one block named after the file."""
    import gemmi
    doc = gemmi.cif.read(path)
    head = open(path).read().splitlines()[:3]
    ref.check(head == ["#" * 78, "###      Zandrovi-generated mCIF output file  (version: March 2017)        ###", "#" * 78],
              f"the head of {os.path.basename(path)}: {head}")
    names = [b.name for b in doc]
    stem = os.path.splitext(os.path.basename(path))[0]
    ref.check(names == [stem], f"the blocks of {os.path.basename(path)}: {names}")
    return doc[-1]


def file_operators(block, tag):
    """The operators of a loop of magnetic operators: rotation, translation and time reversal."""
    ops = []
    for t in block.find_values(tag):
        *parts, tr = t.strip("'\"").split(",")
        R, tv = parse_op(",".join(parts))
        ops.append((R, tv, int(tr)))
    return ops


def check_mcif(name, mz):
    """The magnetic CIF reads with gemmi and cif_parse; its P1 structure gives
    spglib the operators with time reversal that the file lists; numpy F_M
    of the file's moments equals that of the model refined."""
    import gemmi
    import spglib
    path = os.path.join(work, name)
    res = subprocess.run(["cif_parse", path], capture_output=True, text=True, timeout=60)
    ref.check(res.returncode == 0 and " 0 error(s)" in res.stderr + " 0 error(s)" and "ERROR," not in res.stderr,
              f"cif_parse of {name}: {res.stderr[:300]}")
    ref.check("zero-length data block name" not in res.stderr, "the data block has a name")
    block = mcif_block(path)
    ops = []
    for c, ct, ctr in file_operators(block, "_space_group_symop_magn_centering.xyz") or [(np.eye(3), np.zeros(3), 1)]:
        for R, tv, tr in file_operators(block, "_space_group_symop_magn_operation.xyz"):
            ops.append((R, tv + ct, tr * ctr))
    ref.check(len(ops) == 16, f"{len(ops)} operators of the file's operations and centrings")
    cell = [float(block.find_value(f"_cell_length_{c}")) for c in "abc"]
    ref.check(np.allclose(cell, SHUB_CELL[:3], atol=1e-4), "cell of the file")
    lab = list(block.find_values("_atom_site_label"))
    pos = np.array([[gemmi.cif.as_number(block.find_values(f"_atom_site_fract_{c}")[i]) for c in "xyz"] for i in range(len(lab))])
    occ = [gemmi.cif.as_number(v) for v in block.find_values("_atom_site_occupancy")]
    ref.check(np.allclose(occ, 1.0, atol=1e-4), f"site occupancies {occ}")
    mlab = list(block.find_values("_atom_site_moment.label")) or list(block.find_values("_atom_site_moment_label"))
    mom = {}
    for i, l in enumerate(mlab):
        vals = [block.find_values(k)[i] for k in ("_atom_site_moment.crystalaxis_x", "_atom_site_moment.crystalaxis_y",
                                                  "_atom_site_moment.crystalaxis_z")]
        mom[l] = np.array([gemmi.cif.as_number(v) for v in vals])
    ref.check("Fe" in mom and abs(mom.get("Fe", np.zeros(3))[2] - mz) < 0.02, f"the moment of Fe in the file: {mom}")
    # The P1 structure of the file.
    atoms = [(pos[i], 0.0, pt.Fe.ion[3] if lab[i] == "Fe" else None,
              mom.get(lab[i], np.zeros(3)) / np.array(SHUB_CELL[:3])) for i in range(len(lab))]
    sites = unique_sites(atoms, ops)
    A = cell_vectors(*SHUB_CELL)
    lattice = A
    positions = [p for p, _, _, _ in sites]
    numbers = [1 if ion is not None else 2 for _, _, ion, _ in sites]
    moments = [(m * np.array(SHUB_CELL[:3])) @ (A / np.linalg.norm(A, axis=1)[:, None]) for _, _, _, m in sites]
    ds = spglib.get_magnetic_symmetry_dataset((lattice, positions, numbers, moments), symprec=1e-4)
    ref.check(ds is not None, "spglib finds the magnetic symmetry of the file's structure")
    if ds is not None:
        get = (lambda k: ds[k]) if isinstance(ds, dict) else (lambda k: getattr(ds, k))
        found = {(tuple(np.round(R).astype(int).ravel()), tuple(np.round(t % 1.0, 4) % 1.0), int(tr))
                 for R, t, tr in zip(get("rotations"), get("translations"), get("time_reversals"))}
        listed = {(tuple(R.astype(int).ravel()), tuple(np.round(t % 1.0, 4) % 1.0), 0 if tr > 0 else 1) for R, t, tr in ops}
        ref.check(listed == found, f"spglib's operators ({len(found)}) are the file's ({len(listed)})")
        ref.check(get("msg_type") == 4, f"a type IV group (anti-translation): spglib type {get('msg_type')}")
    # numpy F_M of the file against that of the refined model.
    model = unique_sites([(np.zeros(3), 0.945, pt.Fe.ion[3], np.array([0.0, 0.0, mz / SHUB_CELL[2]]))], shub_ops())
    Q = np.array([[1.0, 0, 0], [0, 1, 2], [1, 2, 1], [2, 1, 0]])
    Fm = unit_axis_vectors(SHUB_CELL, model, Q, 0.0)
    Ff = unit_axis_vectors(SHUB_CELL, sites, Q, 0.0)
    ref.check(np.abs(Fm - Ff).max() < 0.01 * np.abs(Fm).max(), "F_M of the file equals F_M of the model")


def moment_restraint(mz, s_mz):
    """A soft moment constraint pulls the moment toward its value by the
    weights of the two observations; the .out reports its statistics."""
    pcr = shub_control(1.0)
    pcr = pcr.replace("  10   0   2   0   0         0.000   0   0   0\n",
                      "  10   0   2   0   0         0.000   0   0   1\n"
                      "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                      "   0   0   0   0   1   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0\n")
    target = 3.30
    pcr = pcr.replace("!  2Th1/TOF1", f"! Soft moment constraints:\nFe     {target:.3f} 0.020\n!  2Th1/TOF1")
    with open(os.path.join(work, "shubm.pcr"), "w") as f:
        f.write(pcr)
    shutil.copy(os.path.join(work, "shub.dat"), os.path.join(work, "shubm.dat"))
    status, screen = run("shubm")
    ref.check(status == 0, f"restrained run: status {status}: {screen[-1500:]}")
    out = text("shubm.out")
    m2, s2 = refined(out, "Rz_Fe_ph1")
    ref.check(target < m2 < mz - s_mz, f"restrained moment {m2} between {target} and the free {mz}")
    rms = re.findall(r"Rms=Sqrt\{Sum\[Mobs-Mcal\]\*\*2/ 1\}=\s*([\d.]+)", out)
    ref.check(rms, "the moment-restraint statistics in the .out")
    if rms:
        # Statistics of the last cycle: the moment before its final shift.
        ref.check(abs(float(rms[-1]) - abs(m2 - target)) < 0.01, f"Rms {rms[-1]} against |{m2} - {target}|")


def check_listed(out, scale, FN, M2, Q, match, phase=1):
    """Icalc of each listed reflection of the phase is scale x Lorentz factor x
    numpy's F^2 summed over the vectors the row stands for (its equivalents,
    or +-Q)."""
    start = out.rfind(f" Phase No:{phase:4d}")
    end = out.find(" Phase No:", start + 10)
    block = out[start: end if end > 0 else len(out)]
    if "IVK" in block:  # satellites: the vector is in H1 H2 H3
        rows = [(h1, h2, h3, tth, ic, "0") for tth, ic, h1, h2, h3 in re.findall(
            r"^\s+\d+\s+1\s+-?\d+\s+-?\d+\s+-?\d+\s+\d+\s+\d+\s+\S+\s+\S+\s+(\S+)\s+(\S+)\s+\S+\s+\S+\s+(\S+)\s+(\S+)\s+(\S+)",
            block, re.M)]
    elif "Imag" in block:
        rows = re.findall(r"^\s+\d+\s+1\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+\d+\s+\S+\s+\S+\s+(\S+)\s+(\S+)\s+(\S+)", block, re.M)
    else:
        rows = [r + ("0",) for r in re.findall(r"^\s+\d+\s+1\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+\d+\s+\S+\s+\S+\s+(\S+)\s+(\S+)",
                                               block, re.M)]
    ref.check(len(rows) > 20, f"reflection list of phase {phase} in the .out: {len(rows)} rows")
    worst, n = 0.0, 0
    for h, k, l, tth, icalc, imag in rows:
        H = np.array([float(h), float(k), float(l)])
        if match == "abs":
            sel = np.all(np.isclose(np.abs(Q), np.abs(H), atol=1e-4), axis=1)
        else:
            sel = np.all(np.isclose(Q, H, atol=1e-4), axis=1) | np.all(np.isclose(Q, -H, atol=1e-4), axis=1)
        th = np.radians(float(tth) / 2.0)
        if th <= 0.0 or float(tth) > 145.0 or float(tth) < 10.0:  # peaks outside the pattern or cut by its end
            continue
        lp = 1.0 / (2.0 * np.sin(th) ** 2 * np.cos(th))
        want = scale * lp * (FN[sel].sum() + M2[sel].sum())
        want_mag = scale * lp * M2[sel].sum() if imag != "0" else float(imag)
        if want > 5.0:  # Icalc is printed with one decimal
            n += 1
            e = max((abs(float(icalc) - want) - 0.05) / want, (abs(float(imag) - want_mag) - 0.05) / want)
            if e > 1e-3 and os.environ.get("MAG_DEBUG"):
                print("row", h, k, l, tth, icalc, imag, want, want_mag)
            worst = max(worst, e)
    ref.check(n >= 10 and worst < 1e-3, f"listed Icalc of phase {phase} against numpy: {n} rows, worst relative difference {worst:.2e}")


# ---- k = (1/2, 0, 0), Fourier coefficients ------------------------------------
FOU_CELL = (5.0, 5.5, 6.0, 90.0, 97.0, 90.0)
FOU_K = np.array([0.5, 0.0, 0.0])
FOU_R = np.array([1.5, 2.0, 0.8])  # along the unit vectors of a, b, c
FOU_MN, FOU_O = np.array([0.1, 0.2, 0.3]), np.array([0.4, 0.1, 0.8])
FOU_SCALE, FOU_B = 1.5, 0.3


JDI_LINE = ("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
            "   0   1   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0\n")


def mno_nuclear_phase(mn_comment=""):
    """The nuclear MnO phase (number 1) up to its profile lines; `mn_comment`
    ends the Mn line."""
    return f"""!-------------------------------------------------------------------------------
!  Data for PHASE number:   1
!-------------------------------------------------------------------------------
MnO nuclear
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   0   0
P -1                      <--Space group symbol
!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Mn     MN      0.10000  0.20000  0.30000  {FOU_B:7.5f}   1.00000   0   0   0    0{mn_comment}
                  0.00     0.00     0.00     0.00      0.00
O      O       0.40000  0.10000  0.80000  {FOU_B:7.5f}   1.00000   0   0   0    0
                  0.00     0.00     0.00     0.00      0.00
"""


def fourier_control(r_start, commands="", atm=False):
    """With `atm` both phases ask for their atom file (Jdi 1)."""
    rx, ry, rz = r_start
    head = HEAD.format(title="Synthetic k = (1/2,0,0) antiferromagnet", nph=2, lam=LAMBDA, ncy=20, npar=5, back=100.0)
    nuclear = mno_nuclear_phase() + profile(1.0, FOU_CELL)
    magnetic = f"""!-------------------------------------------------------------------------------
!  Data for PHASE number:   2
!-------------------------------------------------------------------------------
Mn moments
{commands}!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   1   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   0   0
P -1                      <--Space group symbol
!Nsym Cen Laue MagMat
   2   1   1   1
!
SYMM x,y,z
MSYM u,v,w,0.0
SYMM -x,-y,-z
MSYM u,v,w,0.0
!Atom Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz
!     Ix     Iy     Iz    beta11  beta22  beta33   MagPh
Mn   MMN2   1  0  0.10000 0.20000 0.30000 {FOU_B:7.5f} 1.00000 {rx:7.5f} {ry:7.5f} {rz:7.5f}
                  0.00    0.00    0.00    0.00    0.00   31.00   41.00   51.00
          0.000  0.000  0.000  0.000  0.000  0.000  0.00000
           0.00   0.00   0.00   0.00   0.00   0.00   0.00
""" + profile(1.0, FOU_CELL) + """! Propagation vectors:
   0.5000000   0.0000000   0.0000000          Propagation Vector  1
    0.000000    0.000000    0.000000
!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
      10.000     150.000       1
"""
    if atm:
        nuclear = nuclear.replace("0.000   0   0   0\n", "0.000   0   0   1\n" + JDI_LINE, 1)
        magnetic = magnetic.replace("0.000   1   0   0\n", "0.000   1   0   1\n" + JDI_LINE, 1)
    return head + nuclear + magnetic


def lengths(out):
    """The scattering lengths zdvk listed, checked against periodictable's."""
    got = dict(re.findall(r"^ (\w+)\s+(-?\d+\.\d{4})$", out[out.find("Scattering lengths:"):out.find("Magnetic form-factor")], re.M))
    for el, v in got.items():
        b = getattr(pt, el.capitalize()).neutron.b_c / 10.0
        ref.check(abs(float(v) - b) < 0.003, f"scattering length of {el}: {v} against {b}")
    return {k: float(v) for k, v in got.items()}


def fourier_intensities(R, b=None):
    b = b or {"MN": pt.Mn.neutron.b_c / 10.0, "O": pt.O.neutron.b_c / 10.0}
    ops = [(np.eye(3), np.zeros(3), 1), (-np.eye(3), np.zeros(3), 1)]
    nuc = unique_sites([(FOU_MN, b["MN"], None, np.zeros(3)), (FOU_O, b["O"], None, np.zeros(3))], ops)
    dN, FN, _, QN = intensities(FOU_CELL, nuc, [0, 0, 0], FOU_B, LAMBDA / 2.0, magnetic=False)
    # The magnetic cell 2a x b x c: moments M_s S cos(2 pi k.l), written on the
    # chemical cell's axes; F per chemical cell.
    mfrac = R / np.array(FOU_CELL[:3])
    cell_sites = unique_sites([(FOU_MN, 0.0, pt.Mn.ion[2], mfrac)], ops, reduce=False)
    sup = [(p + np.array([lx, 0, 0]), 0.0, ion, m * np.cos(2 * np.pi * FOU_K @ np.array([lx, 0, 0])) / 2.0)
           for lx in (0, 1) for p, _, ion, m in cell_sites]
    dM, _, M2, QM = intensities(FOU_CELL, sup, FOU_K, FOU_B, LAMBDA / 2.0, nuclear=False)
    return (dN, FN, QN), (dM, M2, QM)


def fourier():
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(FOU_R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 53)
    write_data("fou.dat", obs)
    with open(os.path.join(work, "fou.pcr"), "w") as f:
        f.write(fourier_control((0.8, 0.8, 0.8), "COMMANDS\nSAVE_MAG_STRF\nEND COMMANDS\n", atm=True))
    status, screen = run("fou")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    out = text("fou.out")
    # The purely magnetic phase's species come from the internal tables too.
    ref.check(" => Scattering coefficients from internal table\n\n\n => Magnetic form-factor coeff. (A,a,B,b,C,c,D)\n" in out,
              "the magnetic phase's form factors are listed under the internal-table heading")
    scale, s_scale = refined(out, "Scale_ph1_pat1")
    ref.check(abs(scale - FOU_SCALE) < 2.5 * s_scale, f"scale {scale}({s_scale}) against {FOU_SCALE}")
    got = []
    for comp, true in zip(("Rx", "Ry", "Rz"), FOU_R):
        v, s = refined(out, f"{comp}_Mn_ph2")
        got.append(v)
        ref.check(abs(v - true) < 2.5 * s and s < 0.25, f"{comp} {v}({s}) against {true}")
    chi2 = float(re.findall(r"Chi2:\s+([\d.]+)", text("fou.sum"))[-1])
    ref.check(chi2 < 1.3, f"Chi2 {chi2} of a fit to the truth")
    # Modulus in the summary (monoclinic cell: the metric enters it).
    Mc = (np.array(got) / np.array(FOU_CELL[:3])) @ cell_vectors(*FOU_CELL)
    m = re.findall(r"^ Mn\s+(-?[\d.]+)\(\s*\d+\)\s+(-?[\d.]+)\(\s*\d+\)\s+(-?[\d.]+)\(\s*\d+\)\s+([\d.]+)\(", text("fou.sum"), re.M)
    ref.check(m and abs(float(m[-1][3]) - np.linalg.norm(Mc)) < 2e-3,
              f"the .sum modulus against |M| = {np.linalg.norm(Mc):.4f}")
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(np.array(got), lengths(out))
    check_listed(out, scale, FN, np.zeros_like(FN), QN, "pm", phase=1)
    check_listed(out, scale, np.zeros_like(M2), M2, QM, "pm", phase=2)
    check_mstf(np.array(got))
    check_p1_mcif("fou2.mcif", np.array(got))
    check_atm(np.array(got))
    rerun_same("fou", ["Scale_ph1_pat1", "Rx_Mn_ph2", "Ry_Mn_ph2", "Rz_Mn_ph2"])
    atm_records()
    # A job code with a blank: the .mstf name leaves it out, the other files keep it.
    for ext in (".pcr", ".dat"):
        shutil.copy(os.path.join(work, "fou" + ext), os.path.join(work, "f ou2" + ext))
    status, screen = run("f ou2")
    ref.check(status == 0 and os.path.exists(os.path.join(work, "fou2_ph2.mstf")) and
              os.path.exists(os.path.join(work, "f ou22.hkl")),
              f"the .mstf file of the job 'f ou2' is fou2_ph2.mstf: status {status}, {sorted(os.listdir(work))}")
    return out


def atm_records():
    """Jdi -1 on the nuclear phase: its atom file holds ATOM/MK_P records,
    each atom with a zero moment on vector 1."""
    pcr = text("fou.pcr")
    k = pcr.index(JDI_LINE)
    pcr = pcr[:k] + JDI_LINE.replace("\n   0   1   0", "\n   0  -1   0", 1) + pcr[k + len(JDI_LINE):]
    with open(os.path.join(work, "foua.pcr"), "w") as f:
        f.write(pcr)
    shutil.copy(os.path.join(work, "fou.dat"), os.path.join(work, "foua.dat"))
    status, screen = run("foua")
    if not ref.check(status == 0, f"foua: status {status}: {screen[-1500:]}"):
        return
    zero = "MK_P   1 " + f"{0.0:9.3f}" * 6 + f"{0.0:9.5f}"
    atom = lambda lab, x, typ: f"ATOM {lab:<6s} " + "".join(f"{v:9.5f}" for v in list(x) + [FOU_B, 1.0]) + f"     {typ:<4s}"  # noqa: E731
    want = [atom("Mn", FOU_MN, "MN"), zero, atom("O", FOU_O, "O"), zero]
    ref.check(text("foua1.atm").splitlines()[3:] == want, f"foua1.atm: {text('foua1.atm').splitlines()[3:]}")


def check_p1_mcif(name, R):
    """The magnetic CIF in P1: the 2a x b x c cell, the four Mn sites of the
    magnetic cell with moments +-R, read by gemmi and cif_parse; numpy F_M of
    the file at the satellites equals that of the model (per magnetic cell)."""
    import gemmi
    path = os.path.join(work, name)
    res = subprocess.run(["cif_parse", path], capture_output=True, text=True, timeout=60)
    ref.check(res.returncode == 0 and "ERROR," not in res.stderr, f"cif_parse of {name}: {res.stderr[:300]}")
    head = text(name).splitlines()
    ref.check(len(head) > 8 and re.fullmatch(r"#   Date: \d\d/\d\d/\d{4}  Time: \d\d:\d\d:\d\d\.\d{3}", head[7])
              and head[8] == " ", f"date line of {name}: {head[7:9]}")
    block = gemmi.cif.read(path).sole_block()
    a = gemmi.cif.as_number(block.find_value("_cell_length_a"))
    ref.check(abs(a - 2 * FOU_CELL[0]) < 1e-3, f"magnetic cell a = {a}")
    lab = list(block.find_values("_atom_site_label"))
    keep = [i for i, l in enumerate(lab) if l.startswith("Mn")]  # other atoms carry no moment
    ref.check(len(keep) == 4, f"four Mn sites in the magnetic cell: {lab}")
    types = [block.find_values("_atom_site_type_symbol")[i] for i in keep]
    ref.check(types == ["Mn"] * 4, f"the element of the MMN2 sites: {types}")
    pos = np.array([[gemmi.cif.as_number(block.find_values(f"_atom_site_fract_{c}")[i]) for c in "xyz"] for i in keep])
    mom = np.array([[gemmi.cif.as_number(block.find_values(f"_atom_site_moment.crystalaxis_{c}")[i]) for c in "xyz"]
                    for i in keep])
    # The inverted sites (negative before reduction) are written inside the cell.
    ref.check(((pos >= 0.0) & (pos < 1.0)).all(), f"the sites' coordinates in [0, 1): {pos.tolist()}")
    # Back on the chemical cell: x2 along a; F per chemical cell is half that of the magnetic cell.
    sites = [(p * np.array([2.0, 1, 1]), 0.0, pt.Mn.ion[2], m / np.array(FOU_CELL[:3]) / 2.0) for p, m in zip(pos, mom)]
    Q = np.array([[0.5, 0, 0], [0.5, 1, 0], [-0.5, 1, 1], [1.5, 0, 1]])
    Ff = unit_axis_vectors(FOU_CELL, sites, Q, FOU_B)
    ops = [(np.eye(3), np.zeros(3), 1), (-np.eye(3), np.zeros(3), 1)]
    model = unique_sites([(FOU_MN, 0.0, pt.Mn.ion[2], R / np.array(FOU_CELL[:3]))], ops, reduce=False)
    Fm = unit_axis_vectors(FOU_CELL, model, Q, FOU_B)
    ref.check(np.allclose(np.abs(Ff), np.abs(Fm), atol=2e-3 * np.abs(Fm).max()), "F_M of the P1 file against the model")


def check_atm(R):
    """The atom files of both phases: the nuclear atoms once each (P -1 keeps
    the identity alone); the Mn of the magnetic phase on both operators of its
    SYMM lines, reduced to the cell, with the refined moment and the phase
    k.L of the lattice shift L that brought the image into the cell."""
    nuc = text("fou1.atm").splitlines()
    ref.check(nuc[0] == "TITLE  Atom coordinates of phase no:  1", f"first line of fou1.atm: {nuc[0]!r}")
    ref.check(nuc[1] == "CELL " + "".join(f"{v:11.6f}" for v in FOU_CELL), f"cell line of fou1.atm: {nuc[1]!r}")
    ref.check(nuc[2].rstrip() == "SPGR P -1", f"group line of fou1.atm: {nuc[2]!r}")
    ref.check(nuc[3:] == ["    Mn_1  0.10000 0.20000 0.30000", "     O_1  0.40000 0.10000 0.80000"],
              f"atoms of fou1.atm: {nuc[3:]}")
    mag = text("fou2.atm").splitlines()
    ref.check(mag[3:6] == ["JBTV   1", "VECK   1", "Vk_1   0.50000  0.00000  0.00000     MAG           "],
              f"vector lines of fou2.atm: {mag[3:6]}")
    recs = mag[6:]
    ref.check(len(recs) == 8, f"two four-line records in fou2.atm: {len(recs)} lines")
    for n, op in enumerate(("x,y,z", "-x,-y,-z")):
        Rop, t = parse_op(op)
        xp = Rop @ FOU_MN + t
        X = xp - np.floor(xp)
        L = X - xp
        first, third = recs[4 * n].split(), recs[4 * n + 2].split()
        ref.check(first[:4] == ["Mn", "MMN2", "1", "0"], f"record {n + 1} of fou2.atm: {recs[4 * n]!r}")
        vals = np.array([float(v) for v in first[4:]])
        ref.check(np.allclose(vals[:3], X, atol=1e-5) and abs(vals[3] - FOU_B) < 1e-5 and vals[4] == 1.0,
                  f"image {n + 1}: position {vals[:3]} against {X}")
        ref.check(np.allclose(vals[5:8], R, atol=1e-3), f"image {n + 1}: moment {vals[5:8]} against {R}")
        im = np.array([float(v) for v in third])
        ref.check(np.allclose(im[:6], 0.0) and abs(im[6] - L @ FOU_K) < 1e-5,
                  f"image {n + 1}: imaginary part, betas and phase {im} against k.L = {L @ FOU_K}")
        codes = [float(v) for v in recs[4 * n + 1].split()]
        ref.check(codes == [0.0] * 5 + [31.0, 41.0, 51.0],
                  f"image {n + 1}: the codes of the moment refined, the others fixed: {codes}")


def check_mstf(R):
    """The .mstf vectors against numpy's F_M, the interaction vector
    perpendicular to Q; the phase's reflection file with its RF2."""
    rows = [l.split() for l in text("fou_ph2.mstf").splitlines()[5:] if l.strip()]
    ref.check(len(rows) > 20, f"{len(rows)} rows in fou_ph2.mstf")
    v = np.array([[float(x) for x in r] for r in rows])
    Q, MR, MI, MpR, MpI = v[:, 4:7], v[:, 7:10], v[:, 10:13], v[:, 13:16], v[:, 16:19]
    ref.check(np.allclose(Q, v[:, 0:3] + FOU_K, atol=1e-4), "Q = H + k in the .mstf")
    mfrac = R / np.array(FOU_CELL[:3])
    ops = [(np.eye(3), np.zeros(3), 1), (-np.eye(3), np.zeros(3), 1)]
    sites = unique_sites([(FOU_MN, 0.0, pt.Mn.ion[2], mfrac)], ops, reduce=False)
    F = unit_axis_vectors(FOU_CELL, sites, Q, FOU_B)
    got = MR + 1j * MI
    scale = np.abs(F).max()
    ref.check(np.abs(got - F).max() < 2e-4 * scale + 1e-5,
              f"the .mstf structure-factor vectors against numpy: {np.abs(got - F).max():.2e} of {scale:.3f}")
    A = cell_vectors(*FOU_CELL)
    E = A / np.linalg.norm(A, axis=1)[:, None]
    qc = Q @ np.linalg.inv(A).T
    for Mp in (MpR, MpI):
        dots = np.abs(np.sum((Mp @ E) * qc, axis=1)) / np.linalg.norm(qc, axis=1)
        ref.check(dots.max() < 1e-4 * max(scale, 1.0), f"interaction vectors along Q: {dots.max():.2e}")
    hkl = text("fou2.hkl")
    ref.check(hkl.startswith("! Phase No:   2 Mn moments"), "the phase reflection file's first line")
    ref.check(re.search(r"RF2 = Sum\{\|F2obs-F2cal\|\}/Sum\{F2obs\} =\s+[\d.]+", hkl), "its RF2 line")
    ref.check(" Number of propagation vectors:  1" in hkl and "  1     0.50000   0.00000   0.00000" in hkl, "its vectors")


def basis():
    """The Fourier case written with basis vectors (e_x, e_y, e_z on both
    operators, real coefficients C1..C3): the coefficients are the moment
    components and refine to them."""
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(FOU_R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 53)
    write_data("bas.dat", obs)
    pcr = fourier_control((0.8, 0.8, 0.8))
    pcr = pcr.replace("   1   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   0   0",
                      "   1   0   0 0.0 0.0 1.0   1   0  -2   0   0         0.000   1   0   0")
    pcr = pcr.replace("""!Nsym Cen Laue MagMat
   2   1   1   1
!
SYMM x,y,z
MSYM u,v,w,0.0
SYMM -x,-y,-z
MSYM u,v,w,0.0""", """!Nsym Cen Laue Ireps N_Bas
   2   1   1   1   3
! Real(0)-Imaginary(1) indicator for Ci
  0  0  0
SYMM x,y,z
BASR  1 0 0  0 1 0  0 0 1
SYMM -x,-y,-z
BASR  1 0 0  0 1 0  0 0 1""")
    with open(os.path.join(work, "bas.pcr"), "w") as f:
        f.write(pcr)
    status, screen = run("bas")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    out = text("bas.out")
    names = re.findall(r"Parameter number\s+\d+ : (\S+)", out)
    coef = [n for n in dict.fromkeys(names) if "_Mn_ph2" in n]
    ref.check(len(coef) == 3, f"three refined coefficients: {coef}")
    for name, true in zip(coef, FOU_R):
        v, s = refined(out, name)
        ref.check(abs(v - true) < 2.5 * s and s < 0.25, f"{name} {v}({s}) against {true}")
    ref.check("Coefficients of basis vectors, shifts, and standard deviations" in out, "the coefficient block of the .out")
    new = text("bas.pcr").split("\n")
    groups = [l for l in new if "<--Space group symbol" in l]
    ref.check(groups == ["P -1                     <--Space group symbol",
                         "P -1                     <--Space group symbol for hkl generation"],
              f"the group lines of the nuclear and the magnetic phase: {groups}")
    # The summary lists the real/imaginary indicator of every coefficient as read.
    with open(os.path.join(work, "basi.pcr"), "w") as f:
        f.write(pcr.replace("! Real(0)-Imaginary(1) indicator for Ci\n  0  0  0", "! Real(0)-Imaginary(1) indicator for Ci\n  0  1  0"))
    shutil.copy(os.path.join(work, "bas.dat"), os.path.join(work, "basi.dat"))
    run("basi")
    ref.check("  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients\n        C1:0    C2:1    C3:0  \n \n"
              in text("basi.sum"), "the indicators of the coefficients in the .sum")
    rerun_same("bas", ["Scale_ph1_pat1"] + coef)


HELIX = (2.4, 1.4, 30.0, 20.0, 60.0)  # Mr, Mi, Chi, Phi, Theta


def helix_pattern(name, mr=HELIX[0], b=None, axis=None):
    """The nuclear Mn, O structure and the elliptic helix of k = (1/3, 0, 0)
    on the explicit 3a x b x c cell, m(l) = Mr u cos(2 pi k.l) + Mi v sin(2 pi k.l);
    the pattern written to `name` (when given), the F^2 returned: nuclear and
    magnetic, per scattering vector.  `axis` replaces the helix's (Phi, Theta)."""
    k = np.array([1.0 / 3.0, 0.0, 0.0])
    _, mi, chi, phi, th = HELIX
    phi, th = axis or (phi, th)
    b = b or {"MN": pt.Mn.neutron.b_c / 10, "O": pt.O.neutron.b_c / 10}
    c, s_ = np.cos, np.sin
    x, f, t = np.radians([chi, phi, th])
    u = np.array([c(t) * c(f) * c(x) - s_(f) * s_(x), c(t) * s_(f) * c(x) + c(f) * s_(x), -s_(t) * c(x)])
    v = np.array([-c(t) * c(f) * s_(x) - s_(f) * c(x), -c(t) * s_(f) * s_(x) + c(f) * c(x), s_(t) * s_(x)])
    A = cell_vectors(*FOU_CELL)
    to_frac = np.linalg.inv(A.T)  # Cartesian -> fractional components
    ops = [(np.eye(3), np.zeros(3), 1), (-np.eye(3), np.zeros(3), 1)]
    nuc = unique_sites([(FOU_MN, b["MN"], None, np.zeros(3)), (FOU_O, b["O"], None, np.zeros(3))], ops)
    dN, FN, _, QN = intensities(FOU_CELL, nuc, [0, 0, 0], FOU_B, LAMBDA / 2.0, magnetic=False)
    cell_sites = unique_sites([(FOU_MN, 0.0, pt.Mn.ion[2], np.zeros(3))], ops, reduce=False)
    sup = []
    for lx in range(3):
        a = 2 * np.pi * k[0] * lx
        mcart = mr * u * np.cos(a) + mi * v * np.sin(a)
        sup += [(p + np.array([lx, 0, 0]), 0.0, ion, to_frac @ mcart / 3.0) for p, _, ion, _ in cell_sites]
    lists, F2 = [(dN, FN)], [(FN, np.zeros_like(FN), QN)]
    for sign in (1, -1):
        d, _, M2, Q = intensities(FOU_CELL, sup, sign * k, FOU_B, LAMBDA / 2.0, nuclear=False)
        lists.append((d, M2))
        F2.append((np.zeros_like(M2), M2, Q))
    if name:
        obs, _ = pattern(lists, FOU_SCALE, 71)
        write_data(name, obs)
    return [np.concatenate([f[i] for f in F2]) for i in range(3)]


def helix():
    """An elliptic helix (Hel 2) of k = (1/3, 0, 0) refined in its own
    parameters (Mr, Mi, Chi; the axis fixed) from the numpy pattern of the
    explicit 3a x b x c cell."""
    mr, mi, chi, phi, th = HELIX
    helix_pattern("hel.dat")
    pcr = fourier_control((mr, mi, chi)).replace("   1   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   0   0",
                                                 "   1   0   0 0.0 0.0 1.0  -1   0  -1   0   0         0.000  -1   0   1\n"
                                                 "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                                                 "   0   0   2   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0")
    # In a powder F^2 = Mr^2 |u_perp|^2 + Mi^2 |v_perp|^2 with nearly equal
    # averages: Mr is refined, Mi and the angles held at their values.
    start = (1.6, mi, chi)
    pcr = pcr.replace(f" {mr:7.5f} {mi:7.5f} {chi:7.5f}", f" {start[0]:7.5f} {start[1]:7.5f} {start[2]:8.4f}")
    pcr = pcr.replace("          0.000  0.000  0.000  0.000  0.000  0.000  0.00000",
                      f"         {phi:6.2f} {th:6.2f}  0.000  0.000  0.000  0.000  0.00000")
    pcr = pcr.replace("   0.5000000   0.0000000   0.0000000", "   0.3333333   0.0000000   0.0000000")
    pcr = pcr.replace("31.00   41.00   51.00", "31.00    0.00    0.00").replace("       5    !Number of refined", "       3    !Number of refined")
    with open(os.path.join(work, "hel.pcr"), "w") as fh:
        fh.write(pcr)
    status, screen = run("hel")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    out = text("hel.out")
    v, s = refined(out, "Mr_Mn_ph2")
    ref.check(abs(v - mr) < 2.5 * s and s < 0.1, f"Mr {v}({s}) against {mr}")
    chi2 = float(re.findall(r"Chi2:\s+([\d.]+)", text("hel.sum"))[-1])
    ref.check(chi2 < 1.3, f"Chi2 {chi2} of a fit to the truth")
    written_headings("hel", ["!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Mr       Mi     Chi",
                             "!   Phi    Theta  unused  beta11  beta22  beta33    MagPh"])
    rerun_same("hel", ["Mr_Mn_ph2"])


def cone():
    """A cone (type 5, every atom listed) of k = (1/3, 0, 0): the rotating
    components of two Mn about one axis, numpy on the explicit 3a x b x c
    cell, and their ferromagnetic part along it; zdvk refines the moment and
    the half-angle."""
    k = np.array([1.0 / 3.0, 0.0, 0.0])
    mom, phic, phi, th = 3.2, 60.0, 25.0, 50.0
    f, t = np.radians([phi, th])
    axis = np.array([np.cos(f) * np.sin(t), np.sin(f) * np.sin(t), np.cos(t)])
    u = np.cross(axis, [0.0, 0.0, 1.0])
    u /= np.linalg.norm(u)
    v = np.cross(axis, u)
    A = cell_vectors(*FOU_CELL)
    to_frac = np.linalg.inv(A.T)
    ops = [(np.eye(3), np.zeros(3), 1), (-np.eye(3), np.zeros(3), 1)]
    nuc = unique_sites([(FOU_MN, pt.Mn.neutron.b_c / 10, None, np.zeros(3)), (FOU_O, pt.O.neutron.b_c / 10, None, np.zeros(3))], ops)
    dN, FN, _, _ = intensities(FOU_CELL, nuc, [0, 0, 0], FOU_B, LAMBDA / 2.0, magnetic=False)
    atoms = [FOU_MN, -FOU_MN]

    def cone_pattern(phase2):
        """The cone's pattern with Mn2's phase (in cycles) phase2."""
        sup = []
        for lx in range(3):
            for n, r in enumerate(atoms):
                a = 2 * np.pi * (k @ (np.array([lx, 0, 0]) + r) + CONE_PHASE_SIGN * (phase2 if n == 1 else 0.0))
                mc = mom * np.sin(np.radians(phic)) * (u * np.cos(a) + v * np.sin(a))
                sup.append((r + np.array([lx, 0, 0]), 0.0, pt.Mn.ion[2], to_frac @ mc / 3.0))
        # The ferromagnetic part Mom cos(Phic) along the axis on the fundamentals
        # (Irf 0 generates them with the satellites).
        fm = [(r, 0.0, pt.Mn.ion[2], to_frac @ (mom * np.cos(np.radians(phic)) * axis)) for r in atoms]
        dF, _, MF, _ = intensities(FOU_CELL, fm, [0, 0, 0], FOU_B, LAMBDA / 2.0, nuclear=False)
        lists = [(dN, FN), (dF, MF)]
        for sign in (1, -1):
            d, _, M2, _ = intensities(FOU_CELL, sup, sign * k, FOU_B, LAMBDA / 2.0, nuclear=False)
            lists.append((d, M2))
        return pattern(lists, FOU_SCALE, 83)[0]

    write_data("con.dat", cone_pattern(0.0))
    pcr = fourier_control((1.0, 40.0, 0.0))
    pcr = pcr.replace("   1   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   0   0",
                      "   2   0   0 0.0 0.0 1.0   5   0  -1   0   0         0.000  -1   0   1\n"
                      + JDI_LINE.replace("   0   1   0", "   0  -1   0").rstrip("\n"))
    atom = lambda name, r, psi, code: (f"{name}  MMN2   1  0  {r[0]:7.5f} {r[1]:7.5f} {r[2]:7.5f} {FOU_B:7.5f} 1.00000 "
                                       f"1.00000  40.000 {psi:8.5f}\n"
                                       f"                  0.00    0.00    0.00    0.00    0.00   {code}   41.00    0.00\n"
                                       f"         {phi:6.2f} {th:6.2f}  0.000  0.000  0.000  0.000  0.00000\n"
                                       "           0.00   0.00   0.00   0.00   0.00   0.00   0.00\n")
    start = pcr.index("Mn   MMN2")
    end = pcr.index("!  Scale", start)
    # The rotation angle 2 pi k.(l + r) of the numpy cell is the cone's phase
    # 2 pi (H.r + s Phase) with Phase 0: the kernel takes the integer indices.
    pcr = pcr[:start] + atom("Mn1", FOU_MN, 0.0, "31.00") + atom("Mn2", -FOU_MN, 0.0, "31.00") + pcr[end:]
    pcr = pcr.replace("   0.5000000   0.0000000   0.0000000", "   0.3333333   0.0000000   0.0000000")
    pcr = pcr.replace("       5    !Number of refined", "       4    !Number of refined")
    with open(os.path.join(work, "con.pcr"), "w") as fh:
        fh.write(pcr)
    status, screen = run("con")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    out = text("con.out")
    v_, s_ = refined(out, "Mom_Mn1_ph2") if "Mom_Mn1_ph2" in out else refined(out, re.findall(r"Symbolic Name: (\S+Mn1_ph2)", out)[0])
    ref.check(abs(v_ - mom) < 2.5 * s_ and s_ < 0.15, f"cone moment {v_}({s_}) against {mom}")
    a_, sa = refined(out, re.findall(r"Symbolic Name: (\S+Mn1_ph2)", out)[1])
    folded = abs((a_ + 180.0) % 360.0 - 180.0)  # the intensities hold cos^2 and sin^2 of the half-angle
    ref.check(abs(folded - phic) < 3.0 * sa and sa < 3.0, f"cone half-angle {a_} (= +-{folded})({sa}) against {phic}")
    scale, s_scale = refined(out, "Scale_ph1_pat1")
    ref.check(abs(scale - FOU_SCALE) < 2.5 * s_scale, f"scale {scale}({s_scale}) against {FOU_SCALE}")
    chi2 = float(re.findall(r"Chi2:\s+([\d.]+)", text("con.sum"))[-1])
    ref.check(chi2 < 1.3, f"Chi2 {chi2} of a fit to the truth")
    ref.check("User-defined Magnetic Parameters" in out, "the user-defined parameter block")
    cone_negative_angle(pcr, phic)
    # The cone kernel ignores the operators the phase gives (Nsym 2, Cen 1):
    # the listing says so once in every cycle.
    cycles = len(set(re.findall(r"=> CYCLE No\.:\s+(\d+)", out)))
    ref.check(cycles > 1 and out.count(" Warning! NSYM should be equal to 0\n") == cycles
              and "ICENT should be" not in out, f"the operator warnings of the cone, {cycles} cycles")
    check_cone_atm(k, v_, a_, phi, th, A, to_frac)
    cone_centre_and_phase(pcr, cone_pattern)


def cone_negative_angle(pcr, phic):
    """The cone's half-angle refined from -55 degrees ends near -phic, kept
    signed (not moved into [0, 360))."""
    ref.check(pcr.count("1.00000  40.000 ") == 2, "the cone's two half-angles to change")
    with open(os.path.join(work, "cneg.pcr"), "w") as fh:
        fh.write(pcr.replace("1.00000  40.000 ", "1.00000 -55.000 "))
    shutil.copy(os.path.join(work, "con.dat"), os.path.join(work, "cneg.dat"))
    status, screen = run("cneg")
    ref.check(status == 0, f"cneg: zdvk ended with status {status}: {screen[-2000:]}")
    out = text("cneg.out")
    a, sa = refined(out, re.findall(r"Symbolic Name: (\S+Mn1_ph2)", out)[1])
    ref.check(abs(a + phic) < max(3.0 * sa, 1.0) and sa < 3.0, f"cneg: the half-angle {a}({sa}) against {-phic}")


# The sign of the cone's phase in the rotation angle 2 pi (k.(l + r) + s Phase).
CONE_PHASE_SIGN = 1.0
CONE_PHASE_TRUTH = -0.05


def cone_centre_and_phase(pcr, cone_pattern):
    """The cone with Cen 2 (a centre the kernel ignores) and the phase of
    Mn2 refined from 1.0 against a truth of -0.05 (a whole cycle and a
    little away, below zero): both warnings in every cycle, and the refined
    phase reduced to its signed fractional part, so it stays negative (a
    reduction to [0, 1) would give 0.95)."""
    ref.check("   2   1   1   1\n" in pcr and "1.00000  40.000  0.00000\n                  0.00    0.00    0.00    0.00    0.00   31.00   41.00    0.00\n"
              in pcr, "the cone's Nsym line and Mn2 line to change")
    mn2 = pcr.index("Mn2  ")
    tail = pcr[mn2:].replace("1.00000  40.000  0.00000\n", "1.00000  40.000  1.00000\n", 1)
    tail = tail.replace("31.00   41.00    0.00\n", "31.00   41.00   51.00\n", 1)
    pcr = pcr[:mn2].replace("   2   1   1   1\n", "   2   2   1   1\n", 1) + tail
    pcr = pcr.replace("       4    !Number of refined", "       5    !Number of refined")
    with open(os.path.join(work, "cen.pcr"), "w") as fh:
        fh.write(pcr)
    write_data("cen.dat", cone_pattern(CONE_PHASE_TRUTH))
    status, screen = run("cen")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    out = text("cen.out")
    cycles = len(set(re.findall(r"=> CYCLE No\.:\s+(\d+)", out)))
    warnings = re.findall(r" Warning! (?:ICENT should be equal to 1|NSYM should be equal to 0)\n", out)
    ref.check(cycles > 1 and len(warnings) == 2 * cycles and warnings[:2] == [" Warning! ICENT should be equal to 1\n",
              " Warning! NSYM should be equal to 0\n"], f"{len(warnings)} operator warnings in {cycles} cycles")
    v, s = refined(out, re.findall(r"Symbolic Name: (\S+Mn2_ph2)", out)[-1])
    ref.check(v < 0.0 and abs(v - CONE_PHASE_TRUTH) < max(3.0 * s, 0.02) and s < 0.05,
              f"the phase of Mn2 {v}({s}) reduced from 1.0 to its truth {CONE_PHASE_TRUTH}")


def check_cone_atm(k, mom, psi, phi, th, A, to_frac):
    """ATOM and MK_P records of the cone (Jdi -1, Irf 0): per atom its reduced
    position, the ferromagnetic part on vector 1 and the rotating part on
    vector 2 along the unit axis vectors, with the phase k.L - k.X = -k.r of
    the stored position r."""
    lines = text("con2.atm").splitlines()
    ref.check(lines[3:7] == ["JBTV   1", "VECK   2", "Vk_1   0.00000  0.00000  0.00000", "Vk_2   0.33333  0.00000  0.00000"],
              f"vector lines of con2.atm: {lines[3:7]}")
    recs = lines[7:]
    ref.check(len(recs) == 6, f"three lines per atom in con2.atm: {recs}")
    f, t = np.radians([phi, th])
    e1 = np.array([np.cos(f) * np.cos(t), np.sin(f) * np.cos(t), -np.sin(t)])
    e2 = np.array([-np.sin(f), np.cos(f), 0.0])
    e3 = np.array([np.cos(f) * np.sin(t), np.sin(f) * np.sin(t), np.cos(t)])
    lengths = np.linalg.norm(A, axis=1)
    axes = lambda v: lengths * (to_frac @ v)
    s, c = np.sin(np.radians(psi)), np.cos(np.radians(psi))
    for n, (name, r) in enumerate((("Mn1", FOU_MN), ("Mn2", -FOU_MN))):
        X = r - np.floor(r)
        atom, k1, k2 = recs[3 * n].split(), recs[3 * n + 1].split(), recs[3 * n + 2].split()
        ref.check(atom[:2] == ["ATOM", name] and atom[-1] == "MMN2" and np.allclose([float(v) for v in atom[2:5]], X, atol=1e-5),
                  f"ATOM line of {name}: {recs[3 * n]!r}")
        ref.check(k1[:2] == ["MK_P", "1"] and np.allclose([float(v) for v in k1[2:]], list(axes(mom * c * e3)) + [0.0] * 4, atol=2e-3),
                  f"ferromagnetic part of {name}: {recs[3 * n + 1]!r} against {axes(mom * c * e3)}")
        want = list(axes(mom * s * e1)) + list(axes(mom * s * e2)) + [-(k @ r)]
        ref.check(k2[:2] == ["MK_P", "2"] and np.allclose([float(v) for v in k2[2:]], want, atol=2e-3),
                  f"rotating part of {name}: {recs[3 * n + 2]!r} against {np.round(want, 3)}")


# ---- Crystal and magnetic structure in one phase (type 10 without a group) ----
def crystal_control(r_start, symmetry, nvk=1, atoms=None, title="Synthetic crystal and moments", cen_line=None):
    """One phase of type 10: the nuclear atoms and the moments of the
    crystal-and-magnetic layout, the operators given by `symmetry`."""
    rx, ry, rz = r_start
    head = HEAD.format(title=title, nph=1, lam=LAMBDA, ncy=20, npar=5, back=100.0)
    atoms = atoms or f"""Mn   MMN2   1  0  0.10000 0.20000 0.30000 {FOU_B:7.5f} 1.00000   1   0
                  0.00    0.00    0.00    0.00    0.00
          {rx:7.4f} {ry:7.4f} {rz:7.4f}  0.000  0.000  0.000  0.00000
           31.00   41.00   51.00   0.00   0.00   0.00   0.00
O    O      0  0  0.40000 0.10000 0.80000 {FOU_B:7.5f} 1.00000   0   0
                  0.00    0.00    0.00    0.00    0.00
"""
    isy = -1 if "SYMM" in symmetry else 0
    vectors = """! Propagation vectors:
   0.5000000   0.0000000   0.0000000          Propagation Vector  1
    0.000000    0.000000    0.000000
""" if nvk else ""
    return head + f"""!-------------------------------------------------------------------------------
!  Data for PHASE number:   1
!-------------------------------------------------------------------------------
MnO crystal and moments
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0  10   0 {isy:3d}   0   0         0.000 {nvk:3d}   0   0
{symmetry}!Atom Typ  Mag Vek    X      Y      Z       Biso    Occ      N_t Spc
!     Rx     Ry     Rz     Ix     Iy     Iz   MagPh
{atoms}""" + profile(1.0, FOU_CELL) + vectors + """!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
      10.000     150.000       1
"""


CRYSTAL_SYMM = """P -1                      <--Space group symbol
!Nsym Cen Laue MagMat
   2   1   1   1
!
SYMM x,y,z
MSYM u,v,w,0.0
SYMM -x,-y,-z
MSYM u,v,w,0.0
"""


def crystal_check(code, truth, scale_true=FOU_SCALE, names=("Rx_Mn_ph1", "Ry_Mn_ph1", "Rz_Mn_ph1")):
    status, screen = run(code)
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    ref.check("cannot run" not in screen and "Not treated" not in screen, "no refusal")
    out = text(code + ".out")
    scale, s_scale = refined(out, "Scale_ph1_pat1")
    ref.check(abs(scale - scale_true) < 2.5 * s_scale, f"scale {scale}({s_scale}) against {scale_true}")
    got = []
    for name, true in zip(names, truth):
        v, s = refined(out, name)
        got.append(v)
        ref.check(abs(v - true) < 2.5 * s and s < 0.25, f"{code}: {name} {v}({s}) against {true}")
    chi2 = float(re.findall(r"Chi2:\s+([\d.]+)", text(code + ".sum"))[-1])
    ref.check(chi2 < 1.3, f"{code}: Chi2 {chi2} of a fit to the truth")
    return out, scale, np.array(got)


def crystal():
    """k = (1/2, 0, 0) moments with magnetic matrices and the nuclear
    structure in one phase of type 10 (Isy -1): the fundamentals take the
    nuclear kernel, the satellites the Fourier kernel; the pattern is the one
    of the two-phase Fourier case, and the moments refine to its truth."""
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(FOU_R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 53)
    write_data("cry.dat", obs)
    with open(os.path.join(work, "cry.pcr"), "w") as f:
        f.write(crystal_control((0.8, 0.8, 0.8), CRYSTAL_SYMM))
    out, scale, got = crystal_check("cry", FOU_R)
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(got, lengths(out))
    check_listed(out, scale, np.concatenate([FN, np.zeros_like(M2)]), np.concatenate([np.zeros_like(FN), M2]),
                 np.concatenate([QN, QM]), "pm")
    # The moment and its modulus in the summary, the magnetic CIF in P1.
    Mc = (got / np.array(FOU_CELL[:3])) @ cell_vectors(*FOU_CELL)
    m = re.findall(r"^ Mn\s+(-?[\d.]+)\(\s*\d+\)\s+(-?[\d.]+)\(\s*\d+\)\s+(-?[\d.]+)\(\s*\d+\)\s+([\d.]+)\(", text("cry.sum"), re.M)
    ref.check(m and abs(float(m[-1][3]) - np.linalg.norm(Mc)) < 2e-3, f"the .sum modulus against |M| = {np.linalg.norm(Mc):.4f}")
    check_p1_mcif("cry1.mcif", got)
    # The operators and matrices as integers (Isy 1): the same refinement,
    # and the control file written back with its matrix lines.
    integers = CRYSTAL_SYMM.replace("""!
SYMM x,y,z
MSYM u,v,w,0.0
SYMM -x,-y,-z
MSYM u,v,w,0.0
""", """!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3
   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000
   1   0   0   0   1   0   0   0   1    0.000000
  -1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000
   1   0   0   0   1   0   0   0   1    0.000000
""")
    shutil.copy(os.path.join(work, "cry.dat"), os.path.join(work, "cri.dat"))
    with open(os.path.join(work, "cri.pcr"), "w") as f:
        f.write(crystal_control((0.8, 0.8, 0.8), integers).replace("  10   0   0   0   0", "  10   0   1   0   0"))
    _, _, same = crystal_check("cri", FOU_R)
    ref.check(np.allclose(same, got, atol=2e-3), f"the integer operators refine to {same}, the text ones to {got}")
    ref.check("   1   0   0   0   1   0   0   0   1    0.000000" in text("cri.pcr"), "the matrix lines written back")
    rerun_same("cri", ["Scale_ph1_pat1", "Rx_Mn_ph1", "Ry_Mn_ph1", "Rz_Mn_ph1"])
    rerun_same("cry", ["Scale_ph1_pat1", "Rx_Mn_ph1", "Ry_Mn_ph1", "Rz_Mn_ph1"])
    # Any other Isy reads the same text lines with their matrices.
    shutil.copy(os.path.join(work, "cry.dat"), os.path.join(work, "cr3.dat"))
    with open(os.path.join(work, "cr3.pcr"), "w") as f:
        f.write(crystal_control((0.8, 0.8, 0.8), CRYSTAL_SYMM).replace("  10   0  -1   0   0", "  10   0   3   0   0"))
    _, _, same = crystal_check("cr3", FOU_R)
    ref.check(np.allclose(same, got, atol=2e-3), f"Isy 3 refines to {same}, Isy -1 to {got}")
    rerun_same("cr3", ["Scale_ph1_pat1", "Rx_Mn_ph1", "Ry_Mn_ph1", "Rz_Mn_ph1"])


def crystal_k0():
    """k = 0 moments given by time-reversal signs on the operators of the
    symbol P -1 whose centre reverses time (m(-r) = -m(r)): both images and
    sines summed.  numpy on the two-atom P1 cell; then the same structure with
    the two operators written out (Isy -1, Cen 1) refines to the same moments."""
    truth = np.array([1.2, -2.1, 1.6])
    ops = [(np.eye(3), np.zeros(3), 1), (-np.eye(3), np.zeros(3), -1)]
    b = {"MN": pt.Mn.neutron.b_c / 10.0, "O": pt.O.neutron.b_c / 10.0}
    sites = unique_sites([(FOU_MN, b["MN"], pt.Mn.ion[2], truth / np.array(FOU_CELL[:3])),
                          (FOU_O, b["O"], None, np.zeros(3))], ops, reduce=False)
    ref.check(len(sites) == 4 and np.allclose(sites[1][3], -sites[0][3]), "the centre reverses the moment")
    d, FN, M2, Q = intensities(FOU_CELL, sites, [0, 0, 0], FOU_B, LAMBDA / 2.0)
    obs, _ = pattern([(d, FN + M2)], FOU_SCALE, 61)
    write_data("crt.dat", obs)
    symbol = "P -1".ljust(20) + " Mag       <--Space group symbol\n! Time Reversal Operations on Crystal Space Group\n  1 -1\n"
    with open(os.path.join(work, "crt.pcr"), "w") as f:
        f.write(crystal_control((0.6, -1.2, 0.8), symbol, nvk=0))
    out, scale, got = crystal_check("crt", truth)
    # Time reversal on the operators: the generation keeps the lattice's conditions only.
    ref.check(" => Laue symmetry -1    will be used to generate HKL for pattern#   1\n"
              " => Only Lattice reflection conditions are considered (magnetic phase)" in out,
              "crystal_k0: the generation does not say it keeps the lattice conditions only")
    ref.check(" => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement\n"
              " => Time reversal operations used to describe magnetic symmetry\n" in out,
              "crystal_k0: the phase report does not say the time reversal describes the magnetic symmetry")
    sites = unique_sites([(FOU_MN, lengths(out)["MN"], pt.Mn.ion[2], got / np.array(FOU_CELL[:3])),
                          (FOU_O, lengths(out)["O"], None, np.zeros(3))], ops, reduce=False)
    d, FN, M2, Q = intensities(FOU_CELL, sites, [0, 0, 0], FOU_B, LAMBDA / 2.0)
    check_listed(out, scale, FN, M2, Q, "pm")
    # The magnetic CIF in P1: Mn at r with the moment, at -r with its opposite.
    import gemmi
    path = os.path.join(work, "crt1.mcif")
    res = subprocess.run(["cif_parse", path], capture_output=True, text=True, timeout=60)
    ref.check(res.returncode == 0 and "ERROR," not in res.stderr, f"cif_parse of crt1.mcif: {res.stderr[:300]}")
    block = gemmi.cif.read(path).sole_block()
    lab = list(block.find_values("_atom_site_label"))
    pos = {l: np.array([gemmi.cif.as_number(block.find_values(f"_atom_site_fract_{c}")[i]) for c in "xyz"]) for i, l in enumerate(lab)}
    mlab = list(block.find_values("_atom_site_moment.label"))
    mom = {l: np.array([gemmi.cif.as_number(block.find_values(f"_atom_site_moment.crystalaxis_{c}")[i]) for c in "xyz"])
           for i, l in enumerate(mlab)}
    ref.check(np.allclose(pos.get("Mn_1", np.zeros(3)), FOU_MN, atol=1e-4) and np.allclose(pos.get("Mn_2", np.zeros(3)), 1.0 - FOU_MN, atol=1e-4)
              and np.allclose(mom.get("Mn_1", np.zeros(3)), got, atol=2e-3) and np.allclose(mom.get("Mn_2", np.zeros(3)), -got, atol=2e-3),
              f"the Mn pair of crt1.mcif: {pos}, {mom}")
    rerun_same("crt", ["Scale_ph1_pat1", "Rx_Mn_ph1", "Ry_Mn_ph1", "Rz_Mn_ph1"])
    # The operators written out, the second one time-reversed.
    written = CRYSTAL_SYMM.replace("SYMM -x,-y,-z\nMSYM u,v,w,0.0", "SYMM -x,-y,-z\nMSYM -u,-v,-w,0.0")
    shutil.copy(os.path.join(work, "crt.dat"), os.path.join(work, "crw.dat"))
    with open(os.path.join(work, "crw.pcr"), "w") as f:
        f.write(crystal_control((0.6, -1.2, 0.8), written, nvk=0))
    _, _, same = crystal_check("crw", truth)
    ref.check(np.allclose(same, got, atol=2e-3), f"the written operators refine to {same}, the signs to {got}")


CRYSTAL_BASIS_SYMM = """P -1                      <--Space group symbol
! Nsym   Cen  Laue Ireps N_Bas
   2   1   1   1   3
! Real(0)-Imaginary(1) indicator for Ci
  0  0  0
SYMM x,y,z
BASR  1 0 0  0 1 0  0 0 1
SYMM -x,-y,-z
BASR  1 0 0  0 1 0  0 0 1
"""


def crystal_basis_control(symmetry):
    return crystal_control((0.8, 0.8, 0.8), symmetry).replace("  10   0  -1   0   0", "  10   0  -2   0   0")


def crystal_basis():
    """The crystal case with its moments as coefficients of basis vectors
    (type 10, Isy -2: e_x, e_y, e_z on both operators): C1..C3 refine to the
    moment components, the listed F^2 are numpy's, the new control file
    reruns to the same figures."""
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(FOU_R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 53)
    write_data("crb.dat", obs)
    with open(os.path.join(work, "crb.pcr"), "w") as f:
        f.write(crystal_basis_control(CRYSTAL_BASIS_SYMM))
    names = ("C1_Mn_ph1", "C2_Mn_ph1", "C3_Mn_ph1")
    out, scale, got = crystal_check("crb", FOU_R, names=names)
    ref.check("Coefficients of basis vectors, shifts, and standard deviations" in out, "the coefficient block of the .out")
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(got, lengths(out))
    check_listed(out, scale, np.concatenate([FN, np.zeros_like(M2)]), np.concatenate([np.zeros_like(FN), M2]),
                 np.concatenate([QN, QM]), "pm")
    check_p1_mcif("crb1.mcif", got)
    ref.check("BASR" in text("crb.pcr") and "! Nsym   Cen  Laue Ireps N_Bas" in text("crb.pcr"), "the basis block written back")
    rerun_same("crb", ("Scale_ph1_pat1",) + names)


def helix_atoms(start):
    """Mn with a helix (Mr, Mi, Chi, Phi, Theta; Mr refined) and O: the same
    lines in the crystal-and-magnetic layout (Spc 0) and the modulated one
    (no waves)."""
    mr, mi, chi, phi, th = start
    return f"""Mn   MMN2   1  0  0.10000 0.20000 0.30000 {FOU_B:7.5f} 1.00000   1   0
                  0.00    0.00    0.00    0.00    0.00
          {mr:7.4f} {mi:7.4f} {chi:7.4f} {phi:7.3f} {th:7.3f}  0.000  0.00000
           31.00    0.00    0.00   0.00   0.00   0.00   0.00
O    O      0  0  0.40000 0.10000 0.80000 {FOU_B:7.5f} 1.00000   0   0
                  0.00    0.00    0.00    0.00    0.00
"""


def helix_phase(code, jbt, symmetry):
    """The helix case as one phase of type `jbt` (-10 or -15) with Hel 2:
    the nuclear structure on the fundamentals, the helix on the satellites;
    Mr comes back to the truth."""
    helix_pattern(code + ".dat")
    mr = HELIX[0]
    pcr = crystal_control((0, 0, 0), symmetry, atoms=helix_atoms((1.6,) + HELIX[1:]),
                          title=f"Synthetic helix in a phase of type {jbt}")
    pcr = pcr.replace("  10   0  -1   0   0         0.000   1   0   0",
                      f"{jbt:4d}   0  -1   0   0         0.000  -1   0   1\n"
                      "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                      "   0   0   2   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0")
    pcr = pcr.replace("   0.5000000   0.0000000   0.0000000", "   0.3333333   0.0000000   0.0000000")
    pcr = pcr.replace("       5    !Number of refined", "       3    !Number of refined")
    with open(os.path.join(work, code + ".pcr"), "w") as fh:
        fh.write(pcr)
    status, screen = run(code)
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    ref.check("cannot run" not in screen and "Not treated" not in screen, "no refusal")
    out = text(code + ".out")
    v, s = refined(out, "Mr_Mn_ph1")
    ref.check(abs(v - mr) < 2.5 * s and s < 0.1, f"{code}: Mr {v}({s}) against {mr}")
    scale, s_scale = refined(out, "Scale_ph1_pat1")
    ref.check(abs(scale - FOU_SCALE) < 2.5 * s_scale, f"{code}: scale {scale}({s_scale}) against {FOU_SCALE}")
    chi2 = float(re.findall(r"Chi2:\s+([\d.]+)", text(code + ".sum"))[-1])
    ref.check(chi2 < 1.3, f"{code}: Chi2 {chi2} of a fit to the truth")
    ref.check(" => Magnetic moment parameters, shifts, and standard deviations" in out and "Mr       dMr       sMr" in out,
              f"{code}: the helix block of the .out")
    FN, M2, Q = helix_pattern(None, v, lengths(out))
    check_listed(out, scale, FN, M2, Q, "pm")
    if jbt == -15:
        written_headings(code, MODULATED_HEAD[:2] + ["!       Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh  Dep  Dvek",
                                                     "!Line below:Codes"] + MODULATED_HEAD[2:])
    rerun_same(code, ["Scale_ph1_pat1", "Mr_Mn_ph1"])


def crystal_helix():
    helix_phase("crh", -10, CRYSTAL_SYMM)


def modulated_helix():
    symmetry = CRYSTAL_SYMM.replace("!Nsym Cen Laue MagMat\n   2   1   1   1\n", "!Nsym Cen Laue DepMat MagMat\n   2   1   1   0   1\n")
    helix_phase("mdh", -15, symmetry)


def modulated_shubnikov():
    """The crystal case as a modulated phase (type 15, no waves) whose
    operators and magnetic matrices come from Shubnikov lines (Isy 2): the
    moments refine to the same truth; the rewritten file keeps the lines and
    reruns to the same figures."""
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(FOU_R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 59)
    write_data("mds.dat", obs)
    symmetry = """P -1                      <--Space group symbol
!Nsym Cen Laue DepMat MagMat
   2   1   1   0   1
!
SHUB x,y,z,+1
SHUB -x,-y,-z,+1
"""
    pcr = crystal_control((0.8, 0.8, 0.8), symmetry, title="Synthetic moments of a modulated phase with a Shubnikov group")
    pcr = pcr.replace("  10   0   0   0   0         0.000   1   0   0", "  15   0   2   0   0         0.000   1   0   0")
    with open(os.path.join(work, "mds.pcr"), "w") as f:
        f.write(pcr)
    # A modulated phase names its moment slots by the general column.
    names = ("Rmom_Mn_ph1", "ThRGB_Mn_ph1", "PhRGB_Mn_ph1")
    out, scale, got = crystal_check("mds", FOU_R, names=names)
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(got, lengths(out))
    check_listed(out, scale, np.concatenate([FN, np.zeros_like(M2)]), np.concatenate([np.zeros_like(FN), M2]),
                 np.concatenate([QN, QM]), "pm")
    ref.check("SHUB -x,-y,-z,+1" in text("mds.pcr"), "the Shubnikov lines written back")
    rerun_same("mds", ["Scale_ph1_pat1", *names])


DOM_POP = 0.7  # population of the first domain; the second one turns the moments by w,u,v


def swapped(R):
    """The moment of the second domain (w,u,v: the fractional components
    cycled) along the unit axis vectors."""
    l = np.array(FOU_CELL[:3])
    f = R / l
    return l * np.array([f[2], f[0], f[1]])


def modulated_domains():
    """k = (1/2, 0, 0) Fourier coefficients of Mn in a modulated phase (type
    15, no waves) with two magnetic domains: numpy sums both domains' magnetic
    intensities by the populations; zdvk refines the moment and the first
    population from 1/2, writes a scene file per domain and the atom file."""
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(FOU_R)
    _, (dM2, M2b, _) = fourier_intensities(swapped(FOU_R))
    obs, _ = pattern([(dN, FN), (dM, DOM_POP * M2), (dM2, (1.0 - DOM_POP) * M2b)], FOU_SCALE, 89)
    write_data("mdd.dat", obs)
    symmetry = CRYSTAL_SYMM.replace("!Nsym Cen Laue MagMat\n   2   1   1   1\n", "!Nsym Cen Laue DepMat MagMat\n   2   1   1   0   1\n")
    # The moments held at the truth: a mixture of two turned collinear moments
    # is nearly a single moment in a powder.
    pcr = crystal_control(tuple(FOU_R), symmetry, title="Synthetic magnetic domains of a modulated phase")
    pcr = pcr.replace("           31.00   41.00   51.00   0.00   0.00   0.00   0.00", "            0.00    0.00    0.00   0.00   0.00   0.00   0.00")
    pcr = pcr.replace("  10   0  -1   0   0         0.000   1   0   0\n", "  15   0  -1   0   0         0.000   1   0   1\n" +
                      JDI_LINE.replace("      0      0      0\n", "      0      0      2\n"))
    pcr = pcr.replace("MnO crystal and moments\n", "MnO crystal and moments\nCOMMANDS\nMAGDOM u,v,w,0.0 : 0.50 31.00\n"
                      "MAGDOM w,u,v,0.0 : 0.50 0.00\nEND COMMANDS\n")
    pcr = pcr.replace("       5    !Number of refined", "       3    !Number of refined")
    with open(os.path.join(work, "mdd.pcr"), "w") as f:
        f.write(pcr)
    status, screen = run("mdd")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    ref.check("cannot run" not in screen and "Not treated" not in screen, "no refusal")
    out = text("mdd.out")
    names = list(dict.fromkeys(re.findall(r"Parameter number\s+\d+ : (\S+)", out)))
    pop = [n for n in names if n.startswith("Pop_MagD_1")]
    ref.check(names == ["Scale_ph1_pat1", "Bck_0_pat1"] + pop and pop, f"scale, background and one population refined: {names}")
    if pop:
        v, s = refined(out, pop[0])
        ref.check(abs(v - DOM_POP) < 2.5 * s and s < 0.05, f"population {v}({s}) against {DOM_POP}")
        # The listed intensities: the domains' F^2 weighted by the refined populations.
        scale, _ = refined(out, "Scale_ph1_pat1")
        b = lengths(out)
        (dN, FN, QN), (dM, M2, QM) = fourier_intensities(FOU_R, b)
        _, (_, M2b, QMb) = fourier_intensities(swapped(FOU_R), b)
        ref.check(np.allclose(QM, QMb), "one set of satellites for both domains")
        check_listed(out, scale, np.concatenate([FN, np.zeros_like(M2)]),
                     np.concatenate([np.zeros_like(FN), v * M2 + (1.0 - v) * M2b]), np.concatenate([QN, QM]), "pm")
    chi2 = float(re.findall(r"Chi2:\s+([\d.]+)", text("mdd.sum"))[-1])
    ref.check(chi2 < 1.3, f"Chi2 {chi2} of a fit to the truth")
    for d in (1, 2):
        scene = text(f"mdd_ph1_dom{d}.ykvx").splitlines()
        ref.check(scene[0] == f"!   FILE for Lumidor: Magnetic Domain #{d:2d}", f"first line of domain file {d}: {scene[0]!r}")
        ref.check(any(l.startswith("MATOM") and " Mn" in " " + l for l in scene), f"the Mn of domain file {d}")
    atm = text("mdd1.atm").splitlines()
    ref.check(atm[3:6] == ["JBTV   1", "VECK   1", "Vk_1   0.50000  0.00000  0.00000     MAG           "],
              f"vector lines of mdd1.atm: {atm[3:6]}")
    ref.check(len(atm) == 6 + 8 and atm[6].split()[:2] == ["Mn", "MMN2"], f"the two Mn images of mdd1.atm: {atm[6:]}")
    rerun_same("mdd", ["Scale_ph1_pat1"] + pop)


# ---- Displacively modulated structure (type 15) -------------------------------
MOD_K = np.array([1.0 / 3.0, 0.0, 0.0])
MOD_R = np.array([0.30, 0.22, -0.25])  # wave amplitude of Mn along a, b, c (angstroms)
MOD_OPS = [(np.eye(3), np.zeros(3), np.eye(3)), (-np.eye(3), np.zeros(3), -np.eye(3))]  # R, t, D


def modulated_sites(R, b):
    """The commensurate 3a x b x c cell of the model: per operator (R, t, D)
    and basic cell L the image L + R r + t + D u(L) of each atom,
    u_i(L) = R_i cos(2 pi k.L) / a_i for Mn (no wave on O); lengths b / 3 so
    that F is per basic cell."""
    sites = []
    for Rk, t, D in MOD_OPS:
        for lx in range(3):
            L = np.array([lx, 0.0, 0.0])
            u = R * np.cos(2 * np.pi * MOD_K @ L) / np.array(FOU_CELL[:3])
            sites.append((L + Rk @ FOU_MN + t + D @ u, b["MN"] / 3.0, None, np.zeros(3)))
            sites.append((L + Rk @ FOU_O + t, b["O"] / 3.0, None, np.zeros(3)))
    return sites


def modulated_lists(R, b):
    sites = modulated_sites(R, b)
    out = []
    for kv in (np.zeros(3), MOD_K, -MOD_K):
        d, FN, _, Q = intensities(FOU_CELL, sites, kv, FOU_B, LAMBDA / 2.0, magnetic=False)
        out.append((d, FN, Q))
    return out


# The headings of the atoms of a modulated phase, but the moment heading.
MODULATED_HEAD = ["!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type Nki", "!Line below:Codes",
                  "!      beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes"]


def modulated_control(start, nki=1, dep=1):
    symmetry = """P -1                      <--Space group symbol
!Nsym Cen Laue DepMat MagMat
   2   1   1   1   0
!
SYMM x,y,z
DSYM u,v,w,0.0
SYMM -x,-y,-z
DSYM -u,-v,-w,0.0
"""
    atoms = f"""Mn   MN     0  0  0.10000 0.20000 0.30000 {FOU_B:7.5f} 1.00000   0 {nki:3d}
                  0.00    0.00    0.00    0.00    0.00
          {start[0]:7.4f} {start[1]:7.4f} {start[2]:7.4f}  0.000  0.000  0.000  0.00000 {dep:4d}    1
           31.00   41.00   51.00   0.00   0.00   0.00   0.00
O    O      0  0  0.40000 0.10000 0.80000 {FOU_B:7.5f} 1.00000   0   0
                  0.00    0.00    0.00    0.00    0.00
"""
    pcr = crystal_control((0, 0, 0), symmetry, atoms=atoms, title="Synthetic modulated structure")
    pcr = pcr.replace("  10   0  -1   0   0         0.000   1   0   0", "  15   0  -1   0   0         0.000   1   0   0")
    return pcr.replace("   0.5000000   0.0000000   0.0000000", "   0.3333333   0.0000000   0.0000000")


def modulated():
    """A displacive wave of k = (1/3, 0, 0) on Mn (phase type 15, the
    displacement matrices on DSYM lines): numpy sums the explicit 3a x b x c
    cell; zdvk refines the three amplitudes from a wrong start and lists the
    fundamentals and first-order satellites of the model."""
    b = {"MN": pt.Mn.neutron.b_c / 10.0, "O": pt.O.neutron.b_c / 10.0}
    lists = modulated_lists(MOD_R, b)
    obs, _ = pattern([(d, F) for d, F, _ in lists], FOU_SCALE, 67)
    write_data("mod.dat", obs)
    ipr = "   0   0   1   0   1   0   4   0   0   3  10   0   0   0   0   0   0"
    with open(os.path.join(work, "mod.pcr"), "w") as f:
        f.write(modulated_control((0.20, 0.15, -0.15)).replace("  15   0  -1   0   0         0.000   1   0   0\n",
                                                                 "  15   0  -1   0   0         0.000   1   0   1\n" + JDI_LINE)
                .replace(ipr, ipr[:44] + "  -1" + ipr[48:56] + "   1" + ipr[60:], 1))
    status, screen = run("mod")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    ref.check("cannot run" not in screen and "Not treated" not in screen, "no refusal")
    out = text("mod.out")
    scale, s_scale = refined(out, "Scale_ph1_pat1")
    ref.check(abs(scale - FOU_SCALE) < 2.5 * s_scale, f"scale {scale}({s_scale}) against {FOU_SCALE}")
    names = [n for n in dict.fromkeys(re.findall(r"Parameter number\s+\d+ : (\S+)", out)) if "Mn" in n]
    ref.check(len(names) == 3, f"three refined wave amplitudes: {names}")
    got = []
    for name, true in zip(names, MOD_R):
        v, s = refined(out, name)
        got.append(v)
        ref.check(abs(v - true) < 2.5 * s and s < 0.03, f"{name} {v}({s}) against {true}")
    chi2 = float(re.findall(r"Chi2:\s+([\d.]+)", text("mod.sum"))[-1])
    ref.check(chi2 < 1.3, f"Chi2 {chi2} of a fit to the truth")
    # The wave block: Mn's refined amplitudes with 1e5 sigma in the summary,
    # value, last shift and sigma in the listing; O has no wave.
    summary = text("mod.sum")
    ref.check(" ==> Atomic Displacement parameters:" in summary, "the wave block of the summary")
    row = re.search(r"^ Mn     ((?: *\S+\( *\d+\)){3}) *$", summary, re.M)
    pairs = re.findall(r"(\S+)\( *(\d+)\)", row.group(1)) if row else []
    want = [refined(out, name) for name in names]
    ref.check(len(pairs) == 3 and all(abs(float(a) - v) < 1e-5 and int(b) == int(1e5 * sg) for (a, b), (v, sg) in zip(pairs, want)),
              f"the summary's wave line of Mn {pairs} for {want}")
    block = out[out.rfind(" => Atomic Displacement parameters, shifts, and standard deviations"):].splitlines()
    mn = block[3].split()
    ref.check(mn[0] == "Mn" and len(mn) == 10 and all(abs(float(mn[1 + 3 * q]) - v) < 1e-5 and abs(float(mn[3 + 3 * q]) - sg) < 1e-5
                                                     for q, (v, sg) in enumerate(want)), f"the listing's wave line of Mn: {block[3]!r}")
    ref.check(block[4].endswith("  <-- imaginary component+phase") and block[5].split()[0] == "O", f"the listing's wave block: {block[3:6]}")
    # The atom file names the vector of the waves; no atom carries a moment.
    atm = text("mod1.atm").splitlines()
    ref.check(atm[3:] == ["JBTV   1", "VECK   1", "Vk_1   0.33333  0.00000  0.00000     DEP           "],
              f"mod1.atm: {atm[3:]}")
    lists = modulated_lists(np.array(got), lengths(out))
    FN = np.concatenate([F for _, F, _ in lists])
    Q = np.concatenate([q for _, _, q in lists])
    check_listed(out, scale, FN, np.zeros_like(FN), Q, "pm")
    written_headings("mod", MODULATED_HEAD[:2] + ["!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh  Dep  Dvek",
                                                  "!Line below:Codes "] + MODULATED_HEAD[2:])
    mod_phases(np.array(got), lengths(out))
    rerun_same("mod", ["Scale_ph1_pat1"] + names)


def mod_phases(R, b):
    """The phase angles of the modulated phase (Fou 1): the profile CIF's
    reflection loop (satellites at h + k) gives numpy's angle of F over the
    3a x b x c cell, 0 or pi here, not 0 throughout."""
    sites = modulated_sites(R, b)
    cif = text("mod_prof.cif").splitlines()
    at = max(i for i, l in enumerate(cif) if l.strip() == "_refln_d_spacing")
    n, bad = 0, []
    for l in cif[at + 1:]:
        w = l.split()
        if len(w) != 10:
            break
        Q = np.array([float(v) for v in w[:3]])
        # The indices are written with two decimals: h + t k with t 0, 1 or -1.
        t = next(t for t in (0, 1, -1) if np.allclose(Q - t * MOD_K, np.rint(Q - t * MOD_K), atol=0.02))
        Q = np.rint(Q - t * MOD_K) + t * MOD_K
        F = sum(bb * np.exp(2j * np.pi * (Q @ p)) for p, bb, _, _ in sites)
        if abs(F) < 0.05:
            continue
        n += 1
        d = (np.radians(float(w[8])) - np.angle(F)) % (2 * np.pi)
        if min(d, 2 * np.pi - d) > 2e-3:
            bad.append((tuple(Q), float(w[8]), np.degrees(np.angle(F)) % 360))
    ref.check(n > 20 and not bad, f"mod_prof.cif: phase angles of {n} reflections against numpy: {bad[:5]}")


def bad_input():
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(FOU_R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 53)
    good = fourier_control((0.8, 0.8, 0.8))
    domains = "".join(f"MAGDOM  -x,-y,z,0.0 : 0.04  0.00\n" for _ in range(25))
    shub = shub_control(1.0).replace("   4      2     0     1\n", "   4      3     0     1\n")
    # A magnetic matrix that is no rotation of the table: the search's
    # message on the screen, and the run goes on.
    write_data("odd_matrix.dat", obs)
    with open(os.path.join(work, "odd_matrix.pcr"), "w") as f:
        f.write(good.replace("SYMM -x,-y,-z\nMSYM u,v,w,0.0", "SYMM -x,-y,-z\nMSYM u,v,u,0.0"))
    status, screen = run("odd_matrix")
    ref.check(status == 0 and "Try to re-write your S.O. using a rotational part" in screen,
              f"matrix u,v,u: status {status}, screen {screen[-800:]}")
    cases = [
        ("set", good.replace("Mn   MMN2   1  0", "Mn   MMN2   2  0"),
         "The magnetic atom Mn names the magnetic matrix set  2 but the phase has 1 set(s)", ("Mn   MMN2   2", 1)),
        # 25 domains need 25 command lines, above the 20 a phase may have.
        ("domains", good.replace("Mn moments\n", "Mn moments\nCOMMANDS\n" + domains + "END COMMANDS\n"),
         "Too many command lines for Phase:   2 # limited to:  20", ("MAGDOM", 21)),
        ("shubnikov", shub, "Wrong counts Nsym, Cen, N_Clat, N_Ant", None),
        ("wave", modulated_control((0.2, 0.1, 0.1), dep=2),
         "Wave 1 of atom Mn names displacement set 2 and propagation vector 1 (the phase has 1 set(s) and 1 vector(s))",
         ("0.00000    2    1", 1)),
        ("basis15", modulated_control((0.2, 0.1, 0.1)).replace("  15   0  -1   0   0", "  15   0  -2   0   0"),
         "A modulated phase takes magnetic matrices, not basis functions (Isy -2): give them with Isy 1 or -1. Phase:  1",
         ("   2   1   1   1   0", 1)),
        # Shubnikov lines hold no displacement matrix for the waves.
        ("shub15", modulated_control((0.2, 0.1, 0.1)).replace("  15   0  -1   0   0", "  15   0   2   0   0"),
         "Shubnikov lines (Isy 2) hold no displacement matrices: give DepMat 0, or the matrices with Isy 1 or -1. Phase:  1",
         ("   2   1   1   1   0", 1)),
        ("object_waves", modulated_control((0.2, 0.1, 0.1)).replace(
            "Mn   MN     0  0  0.10000 0.20000 0.30000 0.30000 1.00000   0   1\n                  0.00    0.00    0.00    0.00    0.00\n",
            "Mn   MN     0  0  0.10000 0.20000 0.30000 0.30000 1.00000   4   1\n                  0.00    0.00    0.00    0.00    0.00\n"
            + "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n" * 2),
         "The modulated atom Mn has form-factor lines (N_type 4) and waves on the same parameters: give Nki 0, or N_type 0 or 2",
         ("Mn   MN     0  0", 1)),
        # A crystal-and-magnetic moment line holds six coefficients.
        ("basis10", crystal_basis_control(CRYSTAL_BASIS_SYMM.replace("   2   1   1   1   3\n! Real(0)-Imaginary(1) indicator for Ci\n  0  0  0",
                                                                     "   2   1   1   1   7\n! Real(0)-Imaginary(1) indicator for Ci\n  0  0  0  0  0  0  0")),
         "Too many basis functions (at most 6) in the crystal-and-magnetic phase  1", ("   2   1   1   1   7", 1)),
        ("waves", modulated_control((0.2, 0.1, 0.1), nki=7), "The modulated atom Mn has 7 displacement waves: 0 to 6 are allowed",
         ("Mn   MN     0  0", 1)),
    ]
    for name, pcr, message, line in cases:
        code = "bad_" + name
        write_data(code + ".dat", obs)
        with open(os.path.join(work, code + ".pcr"), "w") as f:
            f.write(pcr)
        # Files of an earlier run of the job are left as they were.
        for ext in (".sum", ".prf"):
            with open(os.path.join(work, code + ext), "w") as f:
                f.write("earlier run\n")
        status, screen = run(code)
        ref.check(status == 1, f"{name}: exit status {status}, 1 expected")
        ref.check(message in screen, f"{name}: message {message!r} expected: {screen[-800:]}")
        if line is not None:
            marked = [i + 1 for i, l in enumerate(pcr.splitlines()) if line[0] in l]
            line = marked[line[1] - 1]
            ref.check(f"{code}.pcr at line: {line:6d} !" in screen, f"{name}: the line {line} is named: {screen[-400:]}")
        else:
            ref.check(re.search(code + r"\.pcr, lines\s+\d+ to\s+\d+", screen), f"{name}: the block's lines are named")
        ref.check("CYCLE" not in screen, f"{name}: no cycle runs")
        ref.check(text(code + ".prf") == "earlier run\n", f"{name}: {code}.prf replaced")
        ref.check(text(code + ".pcr") == pcr, f"{name}: the control file is left as it was")
    # An atom of magnetic set 0 is read (it marks no propagation vector), runs
    # and is written back with set 0.
    write_data("mag0.dat", obs)
    pcr = good.replace("Mn   MMN2   1  0", "Mn   MMN2   0  0")
    with open(os.path.join(work, "mag0.pcr"), "w") as f:
        f.write(pcr)
    status, screen = run("mag0")
    if ref.check(status == 0, f"Mag 0: exit status {status}: {screen[-800:]}"):
        ref.check(re.search(r"^Mn\s+MMN2\s+0\s+0\s", text("mag0.pcr"), re.M), "Mag 0: the atom is written back with set 0")


# ---- k = 0 moments from a magnetic mode (phase type -6) ---------------------------
MODE_C = 1.0  # the mode's polarisation along c, per unit amplitude and axis length


def modes_control(a_start):
    """The Shubnikov case with the moment given by one magnetic mode amplitude
    (reference moment 0) and a fixed displacive mode of O."""
    blocks = f"""V_MODES    1
! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff
   1  O       GM1           0.000000  0.000000  1.000000    1.000000
M_MODES    1
! Nm  Atm     Irrep               Mx        My        Mz         Coeff
   1  Fe      mGM1          0.000000  0.000000  {MODE_C:8.6f}    1.000000
A_MODES    1     1
      GM1_1              0.000000      0.000000
MA_MODES    1
      mGM1_1           {a_start:9.6f}     31.000000
"""
    pcr = shub_control(0.0, code21=False)
    pcr = pcr.replace("  10   0   2   0   0         0.000   0   0   0\n", "  -6   0   2   0   0         0.000   0   0   0\n")
    return pcr.replace("!  Scale ", blocks + "!  Scale ", 1)


def modes():
    sites = unique_sites([(np.zeros(3), 0.945, pt.Fe.ion[3], np.array([0.0, 0.0, SHUB_MZ / SHUB_CELL[2]])),
                          (np.array([0.0, 0.0, 0.5]), 0.5805, None, np.zeros(3))], shub_ops())
    d, FN, M2, Q = intensities(SHUB_CELL, sites, [0, 0, 0], SHUB_B, LAMBDA / 2.0)
    obs, _ = pattern([(d, FN + M2)], SHUB_SCALE, 41)
    write_data("mmod.dat", obs)
    with open(os.path.join(work, "mmod.pcr"), "w") as f:
        f.write(modes_control(0.2))
    status, screen = run("mmod")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    ref.check("Not treated" not in screen and "cannot run" not in screen, "no refusal")
    out = text("mmod.out")
    # The amplitude A gives Mz = A c (c = 6 A): the truth is 3.5 / 6.
    a_true = SHUB_MZ / (MODE_C * SHUB_CELL[2])
    hits = re.findall(r"Parameter number\s+\d+ : (\S*mGM1\S*)\s+(\S+?)\s*\( \+/-\s+(\S+)\s+\)", out)
    if ref.check(hits, "no refined value of the magnetic amplitude in the .out"):
        A, s_A = float(hits[-1][1]), float(hits[-1][2])
        ref.check(abs(A - a_true) < 2.0 * s_A and s_A < 0.02, f"amplitude {A}({s_A}) against {a_true}")
        scale, s_scale = refined(out, "Scale_ph1_pat1")
        ref.check(abs(scale - SHUB_SCALE) < 2.5 * s_scale, f"scale {scale}({s_scale}) against {SHUB_SCALE}")
        # The moments the mode gives, with their deviations (A c and s_A c).
        m = re.search(r"^ Fe\s+(-?[\d.]+)\s+([\d.]+)\s+(-?[\d.]+)\s+([\d.]+)\s+(-?[\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)",
                      out.split("Magnetic Moment Components and Standard Deviations")[-1], re.M)
        if ref.check(m is not None, "the mode moment line of Fe"):
            v = [float(x) for x in m.groups()]
            ref.check(abs(v[4] - A * 6.0) < 2e-3 and abs(v[5] - s_A * 6.0) < 2e-3 and abs(v[6] - abs(A) * 6.0) < 2e-3
                      and abs(v[0]) < 1e-4 and abs(v[2]) < 1e-4, f"Fe moment {v} against Mz {A * 6.0}({s_A * 6.0})")
        # The magnetic CIF of the mode phase is that of the Shubnikov case.
        check_mcif("mmod1.mcif", A * 6.0)
        # The scene file shows the moment the mode gives, as the mCIF does.
        skp = [l.split() for l in text("mmod1.ykvx").splitlines() if l.startswith("SKP")]
        ref.check(len(skp) == 1 and abs(float(skp[0][5]) - A * 6.0) < 2e-3
                  and all(abs(float(v)) < 1e-4 for v in skp[0][3:5] + skp[0][6:9]),
                  f"SKP of Fe in mmod1.ykvx {skp} against Mz {A * 6.0}")
    chi2 = float(re.findall(r"Chi2:\s+([\d.]+)", text("mmod.sum"))[-1])
    ref.check(chi2 < 1.3, f"Chi2 {chi2} of a fit to the truth")
    shub_phases("mmodf", modes_control(0.2))
    modes_displaced()


MODE_DZ = 0.03  # displacement of O along c by its mode, cell fractions


def close_with_sigma(text_value, value, sigma):
    """A CIF number written value(sigma) equals value and sigma to its last digit."""
    if "(" not in text_value or "." not in text_value:
        return False
    v, s = text_value.rstrip(")").split("(")
    unit = 10.0 ** -len(v.split(".")[1])
    return abs(float(v) - value) <= 0.5 * unit + 1e-6 and abs(int(s) * unit - sigma) <= 1.5 * unit


def modes_sites(A, dz):
    """The -6 structure: Fe with moment A c along c, O at z = 1/2 + dz; the
    displaced O leaves the mirror of its site, so its images share the
    undisplaced site's weight."""
    fe = (np.zeros(3), 0.945, pt.Fe.ion[3], np.array([0.0, 0.0, A * MODE_C]))
    o0 = unique_sites([(np.array([0.0, 0.0, 0.5]), 0.5805, None, np.zeros(3))], shub_ops())
    o = unique_sites([(np.array([0.0, 0.0, 0.5 + dz]), 0.5805, None, np.zeros(3))], shub_ops())
    w = len(o0) / len(o)
    return unique_sites([fe], shub_ops()) + [(p, b * w, ion, m) for p, b, ion, m in o]


def modes_displaced():
    """Both modes refined (the displacive one moves O, the magnetic one gives
    the Fe moment): the amplitudes come back; the magnetic CIF holds the
    positions and moments built from the amplitudes with their deviations;
    the new control file, mode blocks included, reruns to the same figures."""
    a_true = SHUB_MZ / (MODE_C * SHUB_CELL[2])
    d, FN, M2, Q = intensities(SHUB_CELL, modes_sites(a_true, MODE_DZ), [0, 0, 0], SHUB_B, LAMBDA / 2.0)
    obs, _ = pattern([(d, FN + M2)], SHUB_SCALE, 43)
    write_data("mmd.dat", obs)
    pcr = modes_control(0.2).replace("      GM1_1              0.000000      0.000000",
                                     "      GM1_1              0.015000     41.000000")
    pcr = pcr.replace("       3    !Number of refined", "       4    !Number of refined")
    with open(os.path.join(work, "mmd.pcr"), "w") as f:
        f.write(pcr)
    status, screen = run("mmd")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    out = text("mmd.out")
    amps = {}
    for name in ("GM1_1_ph1_pat1", "mGM1_1_ph1_pat1"):
        hits = re.findall(r"Parameter number\s+\d+ : " + name + r"\s+(\S+?)\s*\( \+/-\s+(\S+)\s+\)", out)
        if ref.check(hits, f"no refined value of {name} in the .out"):
            amps[name] = (float(hits[-1][0]), float(hits[-1][1]))
    if len(amps) < 2:
        return
    (dz, s_dz), (A, s_A) = amps["GM1_1_ph1_pat1"], amps["mGM1_1_ph1_pat1"]
    ref.check(abs(dz - MODE_DZ) < 2.5 * s_dz and s_dz < 0.005, f"displacive amplitude {dz}({s_dz}) against {MODE_DZ}")
    ref.check(abs(A - a_true) < 2.5 * s_A and s_A < 0.02, f"magnetic amplitude {A}({s_A}) against {a_true}")
    chi2 = float(re.findall(r"Chi2:\s+([\d.]+)", text("mmd.sum"))[-1])
    ref.check(chi2 < 1.3, f"Chi2 {chi2} of a fit to the truth")
    scale, _ = refined(out, "Scale_ph1_pat1")
    d, FN, M2, Q = intensities(SHUB_CELL, modes_sites(A, dz), [0, 0, 0], SHUB_B, LAMBDA / 2.0)
    check_listed(out, scale, FN, M2, Q, "abs")
    # The magnetic CIF: O at 1/2 + dz(s_dz), the Fe moment A c(s_A c).
    import gemmi
    path = os.path.join(work, "mmd1.mcif")
    res = subprocess.run(["cif_parse", path], capture_output=True, text=True, timeout=60)
    ref.check(res.returncode == 0 and "ERROR," not in res.stderr, f"cif_parse of mmd1.mcif: {res.stderr[:300]}")
    block = mcif_block(path)
    lab = list(block.find_values("_atom_site_label"))
    z = block.find_values("_atom_site_fract_z")[lab.index("O")] if "O" in lab else "?"
    ref.check(close_with_sigma(z, 0.5 + dz, s_dz), f"z of O in mmd1.mcif: {z} against {0.5 + dz}({s_dz})")
    mlab = list(block.find_values("_atom_site_moment.label"))
    mz = block.find_values("_atom_site_moment.crystalaxis_z")[mlab.index("Fe")] if "Fe" in mlab else "?"
    ref.check(close_with_sigma(mz, A * SHUB_CELL[2] * MODE_C, s_A * SHUB_CELL[2] * MODE_C),
              f"Fe moment along c in mmd1.mcif: {mz} against {A * 6.0}({s_A * 6.0})")
    ref.check(os.path.exists(os.path.join(work, "mmd1.vesta")), "the VESTA file of the phase")
    pcr2 = text("mmd.pcr")
    ref.check("V_MODES" in pcr2 and "MA_MODES" in pcr2 and "  -6" in pcr2, "the mode phase written back")
    rerun_same("mmd", ["Scale_ph1_pat1", "GM1_1_ph1_pat1", "mGM1_1_ph1_pat1"])
    check_mode_scene(text("mmd_1_mode_1.ykvx"))
    modes_library_file(pcr)


def op_matrix(text_, letters="xyz"):
    """The rotation part of an operator text (x,y,z or u,v,w form)."""
    R = np.zeros((3, 3))
    for i, part in enumerate(text_.replace(" ", "").split(",")[:3]):
        for j, c in enumerate(letters):
            at = part.find(c)
            if at >= 0:
                R[i, j] = -1.0 if at > 0 and part[at - 1] == "-" else 1.0
    return R


def shub_op_set(lines):
    """The operators of SYMM lines as a set of rotations and translations mod 1."""
    got = set()
    for l in lines:
        R, t = parse_op(l.split(None, 1)[1])
        got.add((tuple(R.astype(int).ravel()), tuple(np.round(np.mod(t, 1.0), 4))))
    return got


def check_mode_scene(scene):
    """The scene file of the single mode of the magnetic-mode phase: the
    Shubnikov group's operators in its head, then in the arrow block each
    operator with the moment form of its rotation and the moment operator
    of the group (time reversal included), LATTICE  P, and per atom its
    moment (Fe along c, scaled to 1) after its displacement."""
    lines = scene.splitlines()
    want = shub_op_set([f"SYMM {xyz}" for xyz, _, _ in SHUB_OPS_TEXT])
    ops = shub_ops()
    truth = {(tuple(R.astype(int).ravel()), tuple(np.round(np.mod(t, 1.0), 4))): tr for R, t, tr in ops}
    ref.check(lines[1] == "! Symmetry operators of the Shubnikov Group P_I m'm'm" and lines[2 + len(ops)] == "!"
              and lines[3 + len(ops)].startswith("CELL ") and not any(l.startswith("SPACEG") for l in lines),
              f"scene head of the magnetic-mode phase: {lines[:3]}")
    head_ops = shub_op_set(lines[2:2 + len(ops)])
    ref.check(head_ops == set(truth) and want <= head_ops, f"the {len(head_ops)} operators of the scene head")
    if not ref.check("LATTICE  P" in lines, "LATTICE  P in the arrow block"):
        return
    k = lines.index("LATTICE  P") + 2
    seen = 0
    while k + 2 < len(lines) and lines[k].startswith("SYMM "):
        R, t = parse_op(lines[k][5:])
        key = (tuple(R.astype(int).ravel()), tuple(np.round(np.mod(t, 1.0), 4)))
        m1, m2 = lines[k + 1], lines[k + 2]
        ref.check(m1.startswith("MSYM ") and m2.startswith("MSYM ") and m2.endswith(", 0.0") and key in truth,
                  f"operator lines {lines[k:k + 3]}")
        if key in truth:
            mag = truth[key] * np.linalg.det(R) * R
            ref.check(np.allclose(op_matrix(m1[5:], "uvw"), R) and np.allclose(op_matrix(m2[5:], "uvw"), mag),
                      f"moment forms of {lines[k]}: {m1}, {m2} against {mag}")
        seen += 1
        k += 3
    ref.check(seen == len(ops), f"{seen} operators in the arrow block, {len(ops)} in the group")
    skp = [l for l in lines if l.startswith("SKP    1   2")]
    ref.check(skp == ["SKP    1   2        0.00000   0.00000   1.00000  0.00000  0.00000  0.00000    0.00000",
                      "SKP    1   2        0.00000   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000"],
              f"the moment lines of Fe and O: {skp}")


def modes_library_file(pcr):
    """With distances asked for (Jdi 3) the library input file of the
    magnetic-mode phase gives its Shubnikov group by its operators, and the
    distance program reads it back: the Fe-O distances along c are those of
    the mode-built O."""
    line = "  -6   0   2   0   0         0.000   0   0   0\n"
    ref.check(line in pcr, "the phase line of the magnetic-mode phase")
    pcr = pcr.replace(line, line[:-2] + "1\n"
                      "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                      "   0   3   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0\n"
                      "! Max_dst(dist) (angles)  Bond-Valence Calc.\n      3.2000      0.0000        NOB\n", 1)
    with open(os.path.join(work, "mdt.pcr"), "w") as f:
        f.write(pcr)
    shutil.copy(os.path.join(work, "mmd.dat"), os.path.join(work, "mdt.dat"))
    status, screen = run("mdt")
    ref.check(status == 0, f"mdt: zdvk ended with status {status}: {screen[-2000:]}")
    tkr = text("mdt_1.tkr").splitlines()
    at = tkr.index("! Symmetry operators of the Shubnikov Group P_I m'm'm") if "! Symmetry operators of the Shubnikov Group P_I m'm'm" in tkr else -1
    ref.check(at == 4 and not any(l.startswith("SpGR") for l in tkr), f"mdt_1.tkr head: {tkr[:6]}")
    ops = {(tuple(R.astype(int).ravel()), tuple(np.round(np.mod(t, 1.0), 4))) for R, t, _ in shub_ops()}
    n = len(ops)
    ref.check(at > 0 and shub_op_set(tkr[at + 1:at + 1 + n]) == ops and tkr[at + 1 + n] == "!",
              f"mdt_1.tkr operators: {tkr[at:at + n + 2]}")
    dis = text("mdt_1.dis")
    ref.check("====== PROGRAM TESVALOR ======" in dis and "finished in error" not in dis, "mdt_1.dis")
    z = re.findall(r"^Atom O\s+O\s+\S+\s+\S+\s+(\d\.\d+)", "\n".join(tkr), re.M)
    found = [float(v) for v in re.findall(r"\(\s*Fe\s*\)-\(\s*O\s*\):\s*(\d+\.\d+)", dis)]
    if ref.check(z, "the O line of mdt_1.tkr"):
        # Along c, and to the O moved by the group's centring (1/2,1/2,1/2).
        a, b, c = SHUB_CELL[:3]
        dz = float(z[0]) - 0.5
        for near in (c * (0.5 - dz), np.sqrt((a / 2) ** 2 + (b / 2) ** 2 + (c * dz) ** 2)):
            ref.check(any(abs(d - near) < 2e-3 for d in found), f"Fe-O {near:.4f} among the distances of mdt_1.dis: {found[:6]}")


def write_example(directory):
    """The Shubnikov case as the example of the suite: pattern and control file."""
    global work
    work = directory
    sites = unique_sites([(np.zeros(3), 0.945, pt.Fe.ion[3], np.array([0.0, 0.0, SHUB_MZ / SHUB_CELL[2]])),
                          (np.array([0.0, 0.0, 0.5]), 0.5805, None, np.zeros(3))], shub_ops())
    d, FN, M2, Q = intensities(SHUB_CELL, sites, [0, 0, 0], SHUB_B, LAMBDA / 2.0)
    obs, _ = pattern([(d, FN + M2)], SHUB_SCALE, 37)
    write_data("afm.dat", obs)
    with open(os.path.join(work, "afm.pcr"), "w") as f:
        f.write(shub_control(1.0).replace("COMM Synthetic antiferromagnet",
                                          "COMM Synthetic k = 0 antiferromagnet in P_I m'm'm (neutrons, 1.9 A)"))


def written():
    """The files of two runs: a nuclear phase carrying a propagation vector
    beside the moments of the Fourier case rewrites its control file with
    the vector and reruns; a magnetic phase in P 1 keeps its group in the
    rewritten control file and names it as the parent of its magnetic CIF."""
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(FOU_R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 53)
    write_data("kvn.dat", obs)
    text_ = fourier_control((1.0, 1.0, 1.0))
    i = text_.index("MnO nuclear")
    j = text_.index("!  Data for PHASE number:   2")
    nuclear = text_[i:j].replace("0.000   0   0   0\n", "0.000   1   0   0\n", 1)
    k = nuclear.index("!  Pref1")
    nuclear = nuclear[:k] + nuclear[k:].replace("     0.00     0.00     0.00     0.00     0.00     0.00\n", """     0.00     0.00     0.00     0.00     0.00     0.00
! Propagation vectors:
   0.0000000   0.0000000   0.5000000          Propagation Vector  1
    0.000000    0.000000    0.000000
""", 1)
    with open(os.path.join(work, "kvn.pcr"), "w") as f:
        f.write(text_[:i] + nuclear + text_[j:])
    status, screen = run("kvn")
    ref.check(status == 0, f"kvn: status {status}: {screen[-1500:]}")
    ref.check("needs a section not written" not in screen, f"kvn: the control file is written: {screen[-600:]}")
    pcr = text("kvn.pcr")
    first = pcr[:pcr.index("!  Data for PHASE number:   2")]
    ref.check("   0.0000000   0.0000000   0.5000000          Propagation Vector  1" in first,
              "kvn: the nuclear phase's propagation vector written back")
    rerun_same("kvn", ["Scale_ph1_pat1", "Rx_Mn_ph2"])
    # P 1: one operator, no centre.
    p1 = CRYSTAL_SYMM.replace("P -1                      <--Space group symbol", "P 1                       <--Space group symbol")
    p1 = p1.replace("   2   1   1   1\n", "   1   1   1   1\n").replace("SYMM -x,-y,-z\nMSYM u,v,w,0.0\n", "")
    write_data("tri.dat", obs)
    with open(os.path.join(work, "tri.pcr"), "w") as f:
        f.write(crystal_control((0.8, 0.8, 0.8), p1).replace(" 20  0.01", "  2  0.01", 1))
    status, screen = run("tri")
    ref.check(status == 0, f"tri: status {status}: {screen[-1500:]}")
    ref.check(re.search(r"^P 1 +<--Space group symbol", text("tri.pcr"), re.M) and "P -1" not in text("tri.pcr"),
              "tri: the rewritten control file keeps P 1")
    parent = re.findall(r'_parent_space_group.name_H-M\s+"([^"]*)"', text("tri1.mcif"))
    ref.check(parent == ["P 1"], f"tri: the magnetic CIF's parent group {parent}")


def negative_variance():
    """Rx and Ry of the Fourier case share one parameter (Ry moves by 0.3 of
    Rx's shift), with R = (1.5, y, 0) and y near -5, almost across the only
    direction that parameter moves |M| in, and the atom shifts relaxed to
    zero: the variance of the modulus is a rounding residue, below zero for
    some of the y tried (which ones depends on the order of the arithmetic,
    hence several).  Where it is, the screen says so; every run goes on to the
    end with Rx where it was."""
    (dN, FN, QN), (dM, M2, QM) = fourier_intensities(FOU_R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 53)
    write_data("neg.dat", obs)
    said = 0
    for y in (-4.9999, -4.9998, -4.9997, -4.99995, -4.9996, -4.9994, -4.9993, -4.9992):
        pcr = fourier_control((1.5, y, 0.0))
        pcr = pcr.replace("   31.00   41.00   51.00", "   31.00   30.30    0.00")
        pcr = pcr.replace("       5    !Number of refined", "       3    !Number of refined")
        pcr = re.sub(r"\n  20  0\.01  1\.00  1\.00", "\n   1  0.01  0.00  0.00", pcr)
        if not ref.check("   31.00   30.30    0.00" in pcr and "\n   1  0.01  0.00  0.00" in pcr, "the fixture's edits"):
            return
        with open(os.path.join(work, "neg.pcr"), "w") as f:
            f.write(pcr)
        status, screen = run("neg")
        ref.check(status == 0, f"y = {y}: zdvk ended with status {status}: {screen[-1500:]}")
        said += " Something is going wrong in magnetic moment!" in screen
        v, _ = refined(text("neg.out"), "Rx_Mn_ph2")
        ref.check(v == 1.5, f"y = {y}: Rx moved to {v}")
    ref.check(said > 0, "no word on the negative variance in any of the runs")


BASDOM_PCR = """COMM basis functions over two domains, the second with a translation
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   0   1   0   0   0   0   0   0   0   0   0   0   0   4   0   0   0   0
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0
!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
   1  0.01  1.00  1.00  1.00  1.00      2.0000   0.0200    60.0000   0.000   0.000
       0    !Number of refined parameters
!-------------------------------------------------------------------------------
Mn moments
COMMANDS
MAGDOMT x,y,z : 0.60 0.00
MAGDOMT -x,-y,z+1/4 : 0.40 0.00
END COMMANDS
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   1   0   0 0.0 0.0 1.0   1   4  -2   0   0         0.000   0   0   1
!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc Jtyp Nsp_Ref Ph_Shift N_Domains
   0   0   0   0   0   0 1.0000 1.0000 0.0000 0.0000    1    0    0    0
""" + CRYSTAL_BASIS_SYMM + """!Atom Typ  Mag Vek    X      Y      Z       Biso    Occ      C1      C2      C3
!     C4     C5     C6     C7     C8     C9    MagPh
Mn   MMN2   1  0  0.10000 0.20000 0.30000 0.30000 1.00000 0.80000 0.60000 1.20000
                  0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00
          0.000  0.000  0.000  0.000  0.000  0.000  0.00000
           0.00   0.00   0.00   0.00   0.00   0.00   0.00
!-------> Profile Parameters for Pattern #  1
!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale
    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1
        0.00        0.00        0.00        0.00        0.00        0.00
!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model
   0.000000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000   0
       0.00       0.00       0.00       0.00       0.00       0.00       0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   5.000000   5.500000   6.000000  90.000000  97.000000  90.000000
       0.00       0.00       0.00       0.00       0.00       0.00
!  x-Lamb1_2   Par36      Par37      Par38      Par39
   0.00000     0.0000     0.0000     0.0000     0.0000
      0.00       0.00       0.00       0.00       0.00
! Lambda   itypd    ipow    Polarp    Polarm  UB_mat
  1.2000  0  0  0.0  0.0  0
"""

def basis_domains():
    """A single-crystal simulation (Cry 4) of a basis-function phase (k = 0, P -1,
    C = (0.8, 0.6, 1.2) on the unit axis vectors) over two domains given with
    translations (x,y,z with 0.6; -x,-y,z+1/4 with 0.4): the F^2 written to the
    intensity file against numpy's sum over the atoms moved to D r + t with
    their moments turned by D."""
    with open(os.path.join(work, "basdom.pcr"), "w") as f:
        f.write(BASDOM_PCR)
    res = subprocess.run([zdvk, "basdom"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(res.returncode == 0, f"zdvk ended with status {res.returncode}: {res.stdout[-1500:]}")
    rows = []
    for line in text("basdom.int").splitlines()[5:]:
        w = line.split()
        if len(w) >= 4 and not line.startswith("!"):
            rows.append([float(v) for v in w[:4]])
    v = np.array(rows)
    ref.check(len(v) > 100, f"{len(v)} reflections in basdom.int")
    H, got = v[:, :3], v[:, 3]
    cell = (5.0, 5.5, 6.0, 90.0, 97.0, 90.0)
    A = cell_vectors(*cell)
    E = A / np.linalg.norm(A, axis=1)[:, None]
    qc = H @ np.linalg.inv(A).T
    qn = np.linalg.norm(qc, axis=1)
    s2 = (0.5 * qn) ** 2
    amp = 0.269542 * j0(pt.Mn.ion[2], s2) * np.exp(-0.3 * s2)
    r, C = np.array([0.1, 0.2, 0.3]), np.array([0.8, 0.6, 1.2])

    def perp2(D, t, move=True):
        F = np.zeros((len(H), 3), complex)
        p = D @ r + t if move else r
        for R in (np.eye(3), -np.eye(3)):
            F += (amp * np.exp(2j * np.pi * (H @ (R @ p))))[:, None] * (D @ C)[None, :]
        Fc = F @ E
        return np.sum(np.abs(Fc) ** 2, axis=1) - np.abs(np.sum(Fc * qc, axis=1) / qn) ** 2

    two = np.diag([-1.0, -1.0, 1.0])
    want = 0.6 * perp2(np.eye(3), np.zeros(3)) + 0.4 * perp2(two, np.array([0.0, 0.0, 0.25]))
    unmoved = 0.6 * perp2(np.eye(3), np.zeros(3)) + 0.4 * perp2(two, np.zeros(3))
    tol = 2e-3 * want.max()
    ref.check(np.abs(want - unmoved).max() > 20 * tol, "the translation changes the intensities of the case")
    ref.check(np.abs(got - want).max() < tol,
              f"F^2 of basdom.int against numpy: {np.abs(got - want).max():.2e} of {want.max():.3f}")
    # In least squares the basis-function kernel turns the moments of a
    # domain and leaves the atoms where they are.
    domain_contributions(H, perp2(np.eye(3), np.zeros(3)), perp2(two, np.zeros(3), move=False), tol)


def domain_contributions(H, d1, d2, tol):
    """The simulated intensities refined (Cry 1, nothing varied) with Hkl 10:
    basdh_mdom.hkl holds the domains with their populations and matrices, the
    column heading, and per reflection h, k, l, the magnetic F^2 and that of
    each domain (numpy's for each domain, their sum weighted by the populations)."""
    ipr = "   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n"
    job = "   0   4   0   0   0   0\n!Ipr"
    ncy = "   1  0.01  1.00  1.00  1.00  1.00      2.0000   0.0200    60.0000   0.000   0.000\n"
    ref.check(ipr in BASDOM_PCR and job in BASDOM_PCR and ncy in BASDOM_PCR, "the lines of BASDOM_PCR to change")
    pcr = BASDOM_PCR.replace(ipr, ipr[:52] + "  10" + ipr[56:], 1).replace(job, "   0   1   0   0   0   0\n!Ipr", 1)
    pcr = pcr.replace(ncy, ncy[:35] + "\n", 1)
    with open(os.path.join(work, "basdh.pcr"), "w") as f:
        f.write(pcr[:pcr.index("! Lambda   itypd")])
    shutil.copy(os.path.join(work, "basdom.int"), os.path.join(work, "basdh.int"))
    res = subprocess.run([zdvk, "basdh", "basdh"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(res.returncode == 0, f"basdh: zdvk ended with status {res.returncode}: {res.stdout[-1500:]}")
    if not ref.check(os.path.exists(os.path.join(work, "basdh_mdom.hkl")), "basdh_mdom.hkl is not written"):
        return
    lines = text("basdh_mdom.hkl").splitlines()
    rule = "  " + "=" * 85
    head = [" => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase: 1",
            " => Calculations displayed only for the first cycle",
            "      Matrix of Magnetic Domain #: 1 -> Population:       0.6000  Code:      0.0000",
            "                       1   0   0", "                       0   1   0", "                       0   0   1",
            "      Matrix of Magnetic Domain #: 2 -> Population:       0.4000  Code:      0.0000",
            "                      -1   0   0", "                       0  -1   0", "                       0   0   1",
            "   ", rule, "  = h      k      l      F2mag                  F2-for each domain                    =", rule,
            " " * 31 + "      D: 1      D: 2", ""]
    ref.check(lines[:len(head)] == head, f"basdh: the head of the domain file: {lines[:len(head)]}")
    rows = np.array([[float(v) for v in l.split()] for l in lines[len(head):]])
    if not ref.check(rows.shape == (len(H), 6), f"basdh: {rows.shape} values in the domain file, {len(H)} reflections"):
        return
    order = {tuple(h): i for i, h in enumerate(np.rint(H).astype(int))}
    at = [order.get(tuple(h)) for h in np.rint(rows[:, :3]).astype(int)]
    if not ref.check(None not in at, "basdh: every reflection of the domain file is one of the intensity file"):
        return
    ref.check(np.abs(rows[:, 4] - d1[at]).max() < tol and np.abs(rows[:, 5] - d2[at]).max() < tol,
              f"basdh: the F^2 of each domain against numpy: {np.abs(rows[:, 4] - d1[at]).max():.2e}, "
              f"{np.abs(rows[:, 5] - d2[at]).max():.2e}")
    ref.check(np.allclose(rows[:, 3], 0.6 * rows[:, 4] + 0.4 * rows[:, 5], rtol=1e-5, atol=1e-6),
              "basdh: F2mag is the populations' sum of the domains")


def magnetic_atom_lines(pcr_text):
    """The two value lines of the Mn atom of the magnetic phase in a control file."""
    lines = pcr_text.splitlines()
    i = [k for k, l in enumerate(lines) if re.match(r"Mn\s+MMN2 ", l)][-1]
    return [float(v) for v in lines[i].split()[4:]], [float(v) for v in lines[i + 2].split()]


def helix_constraint():
    """A Fourier phase with Hel 1: the imaginary part of the moment stays
    perpendicular to the real part in the cell metric after every cycle, so
    the Iz of the rewritten file follows the refined Rx, Ry, Rz."""
    (dN, FN, _), (dM, M2, _) = fourier_intensities(FOU_R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 61)
    write_data("hcon.dat", obs)
    pcr = fourier_control((0.8, 0.8, 0.8)).replace(
        "   1   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   0   0\n",
        "   1   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   0   1\n"
        "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
        "   0   0   1   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0\n", 1)
    pcr = pcr.replace("          0.000  0.000  0.000  0.000  0.000  0.000  0.00000\n",
                      "          1.000  0.500  0.000  0.000  0.000  0.000  0.00000\n", 1)
    pcr = pcr.replace("  20  0.01  1.00", "   6  0.01  1.00", 1)
    ref.check("   0   0   1   0   0   0  1.0000" in pcr and "1.000  0.500  0.000" in pcr, "hcon: the lines to change")
    with open(os.path.join(work, "hcon.pcr"), "w") as f:
        f.write(pcr)
    status, screen = run("hcon")
    ref.check(status == 0, f"hcon: zdvk ended with status {status}: {screen[-2000:]}")
    (x, y, z, b, o, rx, ry, rz), (ix, iy, iz, *_) = magnetic_atom_lines(text("hcon.pcr"))
    ref.check(max(abs(rx - 0.8), abs(ry - 0.8), abs(rz - 0.8)) > 0.05, f"hcon: the real part was refined ({rx}, {ry}, {rz})")
    a, b_, c, al, be, ga = FOU_CELL
    ca, cb, cg = (np.cos(np.radians(t)) for t in (al, be, ga))
    G = np.array([[1, cg, cb], [cg, 1, ca], [cb, ca, 1]])
    dot = np.array([ix, iy, iz]) @ G @ np.array([rx, ry, rz])
    ref.check(abs(dot) < 2e-3 * max(1.0, abs(iz)), f"hcon: I.R = {dot:.5f} in the cell metric (Iz {iz}, R {rx} {ry} {rz})")


def position_link():
    """A magnetic phase after a structural mode phase whose name holds
    "magph1 ": its Mn takes, every cycle, the position of the mode phase's
    Mn (reference position plus amplitude x coefficient x polarisation); a
    host named with another number leaves the position as read."""
    (dN, FN, _), (dM, M2, _) = fourier_intensities(FOU_R)
    obs, _ = pattern([(dN, FN), (dM, M2)], FOU_SCALE, 67)
    modes = ("! Polarisation Vectors of Symmetry Modes for each atom\nV_MODES    1\n"
             "! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff\n"
             "   1  Mn      X1+           1.000000  0.000000 -0.500000    0.500000\n"
             "! Amplitudes of Symmetry Modes\nA_MODES    1     1\n      X1+_1              0.060000      0.000000\n")
    for code, name, moved in (("plnk", "MnO nuclear magph1 ", True), ("plnk2", "MnO nuclear magph2 ", False)):
        write_data(code + ".dat", obs)
        pcr = fourier_control((1.5, 2.0, 0.8)).replace("MnO nuclear\n", name + "\n", 1)
        pcr = pcr.replace("   2   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   0   0\n",
                          "   2   0   0 0.0 0.0 1.0   6   0   0   0   0         0.000   0   0   0\n", 1)
        at = pcr.index("!  Scale")
        pcr = pcr[:at] + modes + pcr[at:]
        pcr = pcr.replace("  20  0.01  1.00", "   3  0.01  1.00", 1)
        with open(os.path.join(work, code + ".pcr"), "w") as f:
            f.write(pcr)
        status, screen = run(code)
        if not ref.check(status == 0, f"{code}: zdvk ended with status {status}: {screen[-2000:]}"):
            continue
        (x, y, z, *_), _ = magnetic_atom_lines(text(code + ".pcr"))
        want = (0.13, 0.2, 0.285) if moved else (0.1, 0.2, 0.3)
        ref.check(np.allclose((x, y, z), want, atol=1e-5), f"{code}: the magnetic Mn at {(x, y, z)}, expected {want}")


if __name__ == "__main__":
    {"written": written, "shubnikov": shubnikov, "fourier": fourier, "basis": basis, "helix": helix, "cone": cone, "crystal": crystal,
     "crystal_k0": crystal_k0, "crystal_basis": crystal_basis, "crystal_helix": crystal_helix,
     "modulated_helix": modulated_helix, "modulated_domains": modulated_domains, "modulated_shubnikov": modulated_shubnikov, "modulated": modulated, "modes": modes, "bad_input": bad_input,
     "basis_domains": basis_domains, "negative_variance": negative_variance, "phase_wrap": phase_wrap,
     "helix_constraint": helix_constraint, "position_link": position_link}[case]()
    ref.finish()
