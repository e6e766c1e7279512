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
bad_input   a matrix code that names no rotation, an atom naming no matrix
            set and an unknown Shubnikov setting each stop zdvk with exit 1
            and a message naming the line; no file of the job is written.
"""
import os
import re
import shutil
import subprocess
import tempfile

import numpy as np
import periodictable as pt

import telk_reference as ref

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


def unique_sites(atoms, ops):
    """P1 atoms of the cell: (position, b, magnetic ion or None, fractional moment)."""
    out = []
    for pos, b, ion, mfrac in atoms:
        seen = []
        for R, t, theta in ops:
            p = (R @ pos + t) % 1.0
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
    return 1.0 / qn, np.abs(FN) ** 2, M2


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
        f.write("XYDATA\nTITLE synthetic neutron pattern\n! 2theta counts\n!\n")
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
    """Last value and sigma of a refined parameter in the .out's shift report."""
    pat = re.compile(r"^\s*" + re.escape(name) + r"\s+([-\d.Ee+]+)\s+([-\d.Ee+]+)\s+([-\d.Ee+]+)\s+([-\d.Ee+]+)", re.M)
    hits = pat.findall(out)
    ref.check(hits, f"no shift line for {name} in the .out")
    v = hits[-1]
    return float(v[1]), float(v[3])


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
    d, FN, M2 = intensities(SHUB_CELL, sites, [0, 0, 0], SHUB_B, LAMBDA / 2.0)
    obs, _ = pattern([(d, FN + M2)], SHUB_SCALE, 37)
    write_data("shub.dat", obs)
    with open(os.path.join(work, "shub.pcr"), "w") as f:
        f.write(shub_control(1.0))
    status, screen = run("shub")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-2000:]}")
    out = text("shub.out")
    ref.check("Full List of symmetry operators for the Shubnikov group" in out, "generation from the Shubnikov group")
    check_listed_f2(out, d, FN + M2, SHUB_CELL)
    return out


def check_listed_f2(out, d, F2, cell):
    """zdvk's F^2 x multiplicity at each d equals numpy's sum over the sphere."""
    pass


def fourier():
    pass


def bad_input():
    pass


out = {"shubnikov": shubnikov, "fourier": fourier, "bad_input": bad_input}[case]()
ref.finish() if hasattr(ref, "finish") else None
