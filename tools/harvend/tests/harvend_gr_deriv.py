"""harvend's G(r) with derivatives (Calculate_Gr_Deriv) against numpy.

Small cells of two and three atoms, X-rays, damped: the driver's G(r)
against the direct sum over the pairs of every atom i of the cell with
every atom j at every lattice translation,
  G(r) = exp(-(Qd r)^2 / 2) [1/(N r) sum_ij w_ij g(r - r_ij, s_ij) - 4 pi rho0 r],
w_ij = b_i b_j / <b>^2, s_ij^2 = (B_i + B_j) / (8 pi^2) or d (U_i + U_j) d / r^2
(Cartesian U of every image turned by its operator), pairs from
max(Rmin - 0.5, 0.1) to Rmax + 0.5 A, each Gaussian on the grid points
within 2.12 FWHM; then the same terminated at Qmax by numpy's FFT
(frequencies above Qmax of the 2n-1 padded array set to zero).
"""
import math
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np, gemmi = ref.require("numpy", "gemmi")
ref.require("periodictable")
DRIVER = ref.driver()
from harvend_pairs import write_tkr, xray


def nint(x):
    return np.where(x >= 0, np.floor(x + 0.5), -np.floor(-x + 0.5)).astype(int)


def pair_sum(cell, sg, sites, uij, r, qd):
    uc = gemmi.UnitCell(*cell)
    A = np.array(uc.orth.mat.tolist())
    Ainv = np.linalg.inv(A)
    F = np.array(uc.frac.mat.tolist())
    N = np.diag(np.sqrt(np.diag(F @ F.T)))
    frac, b, U, B = [], [], [], []
    for label, el, x, biso in sites:
        Uc = None
        if uij is not None:
            u = uij[label]
            Uc = A @ N @ np.array([[u[0], u[3], u[4]], [u[3], u[1], u[5]], [u[4], u[5], u[2]]]) @ N @ A.T
        imgs = []
        for op in sg.operations():
            y = np.array(op.apply_to_xyz(x)) % 1.0
            if any(np.all(np.abs(((y - z) + 0.5) % 1.0 - 0.5) < 1e-4) for z in imgs):
                continue
            imgs.append(y)
            R = A @ np.array(op.rot, dtype=float) / op.DEN @ Ainv
            frac.append(y)
            b.append(xray(el))
            B.append(biso)
            U.append(R @ Uc @ R.T if Uc is not None else np.zeros((3, 3)))
    frac, b, U, B = np.array(frac), np.array(b, dtype=float), np.array(U), np.array(B, dtype=float)
    n = len(frac)
    rmin, rmax, dr = r[0], r[-1], (r[-1] - r[0]) / (len(r) - 1)
    lo, hi = max(rmin - 0.5, 0.1), rmax + 0.5
    na = [int(math.ceil((hi + 10) / L)) + 2 for L in cell[:3]]
    t = np.array([(i, j, k) for i in range(-na[0], na[0] + 1) for j in range(-na[1], na[1] + 1)
                  for k in range(-na[2], na[2] + 1)], dtype=float)
    G = np.zeros(len(r))
    for i in range(n):
        d = (frac[None, :, :] - frac[i][None, None, :] + t[:, None, :]).reshape(-1, 3) @ A.T
        dist = np.linalg.norm(d, axis=1)
        jj = np.tile(np.arange(n), len(t))
        keep = (dist >= lo) & (dist <= hi)
        d, dist, jj = d[keep], dist[keep], jj[keep]
        if uij is None:
            s2 = (B[i] + B[jj]) / (8 * math.pi ** 2)
        else:
            s2 = np.einsum("pi,pij,pj->p", d, U[i][None] + U[jj], d) / dist ** 2
        fw = 2.35482 * np.sqrt(s2)
        w = b[i] * b[jj] / b.mean() ** 2
        kmax = np.minimum(len(r), nint((dist - rmin + 2.12 * fw) / dr + 1))
        kmin = nint((dist - rmin - 2.12 * fw) / dr + 1)
        kmin = np.where(kmin < 2, 1, kmin)
        for p in range(len(dist)):
            k = np.arange(kmin[p], kmax[p] + 1) - 1
            if len(k):
                G[k] += w[p] * np.exp(-(r[k] - dist[p]) ** 2 / (2 * s2[p])) / math.sqrt(2 * math.pi * s2[p])
    rho0 = n / uc.volume
    return (G / (n * r) - 4 * math.pi * rho0 * r) * np.exp(-0.5 * (qd * r) ** 2)


def run(tmp, code, qmax=None):
    argv = [DRIVER, os.path.join(tmp, code)] + ([str(qmax)] if qmax else [])
    res = subprocess.run(argv, capture_output=True, text=True)
    if res.returncode != 0:
        return None, res.stderr
    v = np.array([[float(x) for x in line.split()] for line in res.stdout.splitlines()])
    return v[:, 0], v[:, 1]


def terminate(g, qmax, dr):
    n = len(g)
    L = 2 * n - 1
    w = np.zeros(L, dtype=complex)
    w[:n] = g
    m = int(math.ceil(float(np.float32(L) * np.float32(qmax) * np.float32(dr)) / (2 * math.pi)))
    f = np.fft.fft(w)
    if m <= n:
        f[max(m, 2) - 1:L - m + 2] = 0.0  # entries m .. 2n-m+1, the zero frequency kept
    return np.fft.ifft(f).real[:n]


qd = 0.03
tmp = tempfile.mkdtemp(prefix="harvend_grd_")
try:
    tri = (5.1, 6.2, 7.3, 84.0, 101.5, 96.0)
    iso_sites = [("C1", "C", [0.11, 0.23, 0.31], 1.1), ("O1", "O", [0.32, 0.14, 0.27], 0.7),
                 ("N1", "N", [0.25, 0.41, 0.08], 1.6)]
    two = [("Na1", "Na", [0.1, 0.2, 0.3], 1.2), ("Cl1", "Cl", [0.6, 0.7, 0.9], 0.9)]
    uij = {"C1": (0.021, 0.015, 0.028, 0.003, -0.004, 0.002), "O1": (0.012, 0.018, 0.010, -0.002, 0.001, 0.003),
           "N1": (0.016, 0.020, 0.014, 0.001, 0.002, -0.001)}
    cases = [("p1_two", tri, "P 1", two, None), ("p1_three", tri, "P 1", iso_sites, None),
             ("pm1_three", tri, "P -1", iso_sites, None), ("pm1_aniso", tri, "P -1", iso_sites, uij)]
    for code, cell, hm, sites, u in cases:
        sg = gemmi.find_spacegroup_by_name(hm)
        write_tkr(os.path.join(tmp, code + ".tkr"), cell, sg, sites, "X", (1.0, 0.01, 8.0),
                  extra_pattern=f"DAMP {qd}", uij=u)
        r, g = run(tmp, code)
        if not ref.check(r is not None, f"{code}: driver failed: {g}"):
            continue
        gref = pair_sum(cell, sg, sites, u, r, qd)
        err = np.max(np.abs(g - gref)) / np.max(np.abs(gref))
        ref.check(err < 1e-5, f"{code}: max |G - Gref| / max |Gref| = {err:.2e}")
        for qmax in (18.0, 9.0):
            rq, gq = run(tmp, code, qmax)
            if not ref.check(rq is not None, f"{code}: driver failed with Qmax {qmax}: {gq}"):
                continue
            gt = terminate(gref, qmax, 0.01)
            err = np.max(np.abs(gq - gt)) / np.max(np.abs(gt))
            ref.check(err < 1e-5, f"{code} Qmax {qmax}: max |G - Gref| / max |Gref| = {err:.2e}")
            ref.check(np.max(np.abs(gq - g)) > 1e-3 * np.max(np.abs(g)), f"{code} Qmax {qmax}: the termination changed nothing")
finally:
    shutil.rmtree(tmp, ignore_errors=True)
ref.finish()
