"""The whole harvend run (input file -> G(r), pairs file) of paracetamol,
X-rays, r from 0.5 A to 10, 20 and 30 A in steps of 0.01 A, beside an
efficient numpy pass of the same sum: the same first atoms (the asymmetric
unit, each weighted by its multiplicity), the neighbours from
scipy.spatial.cKDTree, and every pair's Gaussian on its own window of
+-2.15 FWHM around its distance, the window that harvend takes.

Both sides run on one thread (harvend pinned to one core, which its pair
loop takes as its thread count; numpy and its BLAS limited to one thread).
Before anything is timed the two curves must agree within 1e-4 of max |G|,
else the script stops.  Times: the best of REPEAT runs of each side, in
alternating rounds; harvend's time is the wall time of the whole process.

Usage: /usr/bin/python3 compare.py path/to/harvend [--check]
(--check: the agreement on the short range only, no timing)."""
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.spatial import cKDTree

harvend = sys.argv[1]
check = "--check" in sys.argv
os.environ.setdefault("TELK_TEST_DATA_DIR", os.path.join(os.path.dirname(__file__), "../../tools/harvend/tests/data"))
sys.argv = [sys.argv[0], harvend]
import harvend_pairs as hp  # noqa: E402

TOLERANCE = 1e-4
REPEAT = 3
CHUNK = 1 << 16  # window values per numpy pass
CPU = sorted(os.sched_getaffinity(0))[0]


def numpy_gr(cell, sg, sites, r, scatter):
    """G(r) of the asymmetric unit's atoms against every atom in reach."""
    M = np.array(hp.gemmi.UnitCell(*cell).orth.mat.tolist())
    content, mult = [], []
    for site in sites:
        c = hp.cell_content(cell, sg, [site])
        content += c
        mult.append(len(c))
    frac = np.array([c[1] for c in content])
    b = np.array([scatter(c[0]) for c in content], dtype=float)
    B = np.array([c[2] for c in content], dtype=float)
    n = len(content)
    bavg = b.mean()
    rho0 = n / abs(np.linalg.det(M))
    r0, dr, npts = float(r[0]), (float(r[-1]) - float(r[0])) / (len(r) - 1), len(r)
    fwhm_max = 2.35482 * math.sqrt(2 * B.max() / (8 * math.pi ** 2))
    lo, hi = max(r0 - 2.15 * fwhm_max - dr, 0.1), float(r[-1]) + 2.15 * fwhm_max + dr
    # Images of the cell within reach of the cell, one tree over them.
    reach = [int(math.ceil(hi / L)) + 1 for L in cell[:3]]
    t = np.stack(np.meshgrid(*[np.arange(-k, k + 1) for k in reach], indexing="ij"), -1).reshape(-1, 3)
    img = (frac[None, :, :] + t[:, None, :]).reshape(-1, 3) @ M.T
    owner = np.tile(np.arange(n), len(t))
    first = np.array([s[2] for s in sites]) @ M.T
    fb = np.array([scatter(s[1]) for s in sites], dtype=float)
    fB = np.array([s[3] for s in sites], dtype=float)
    # Every pair in reach: first atom, neighbour, distance.
    nbs = cKDTree(img).query_ball_point(first, hi)
    ii = np.repeat(np.arange(len(sites)), [len(v) for v in nbs])
    jj = owner[np.concatenate([np.asarray(v, dtype=int) for v in nbs])]
    d = np.linalg.norm(img[np.concatenate([np.asarray(v, dtype=int) for v in nbs])] - first[ii], axis=1)
    keep = d >= lo
    ii, jj, d = ii[keep], jj[keep], d[keep]
    w = np.array(mult)[ii] * fb[ii] * b[jj] / bavg ** 2
    fw = 2.35482 * np.sqrt((fB[ii] + B[jj]) / (8 * math.pi ** 2))
    kmin = np.clip(np.floor((d - r0 - 2.15 * fw) / dr + 1.5).astype(int), 1, npts)
    kmax = np.clip(np.floor((d - r0 + 2.15 * fw) / dr + 1.5).astype(int), 1, npts)
    # Each pair on its own window: the pairs grouped by the window's length.
    half = np.ceil(2.15 * fw / dr).astype(int) + 2
    S = np.zeros(npts)
    for hw in np.unique(half):
        sel = np.nonzero(half == hw)[0]
        step = max(1, CHUNK // (2 * hw + 1))  # pairs per chunk, to stay in cache
        for c in range(0, len(sel), step):
            s = sel[c:c + step]
            rd, f = d[s], fw[s]
            k = np.rint((rd - r0) / dr).astype(int)[:, None] + np.arange(-hw, hw + 1)[None, :] + 1
            ok = (k >= kmin[s][:, None]) & (k <= kmax[s][:, None])
            x = r0 + (k - 1) * dr - rd[:, None]
            g = (w[s] * 0.93943727 / f)[:, None] * np.exp(-(2.7725887 / (f * f))[:, None] * x * x)
            S += np.bincount(k[ok] - 1, weights=g[ok], minlength=npts)
    return S / (n * r) - 4 * math.pi * rho0 * r, len(d)


def harvend_run(tmp):
    t0 = time.perf_counter()
    res = subprocess.run(["taskset", "-c", str(CPU), harvend, "para", "calc"], cwd=tmp, input="\n",
                         capture_output=True, text=True)
    wall = time.perf_counter() - t0
    if res.returncode != 0:
        print(res.stdout, res.stderr)
        sys.exit("pair_distribution: harvend failed")
    return wall, res.stdout


def main():
    os.sched_setaffinity(0, {CPU})
    cell, sg, sites = hp.structure_from_cif("paracetamol.cif")
    ranges = [6.0] if check else [10.0, 20.0, 30.0]
    print(f"paracetamol, X-rays, step 0.01 A; harvend pinned to CPU {CPU} (one thread), "
          f"numpy {np.__version__} on the same CPU (OMP/OPENBLAS_NUM_THREADS={os.environ.get('OMP_NUM_THREADS', '?')})")
    rows = []
    for rmax in ranges:
        tmp = tempfile.mkdtemp(prefix="bench_pdf_")
        hp.write_tkr(os.path.join(tmp, "para.tkr"), cell, sg, sites, "X", (0.5, 0.01, rmax))
        _, out = harvend_run(tmp)
        r, g = hp.read_prf(os.path.join(tmp, "para.prf"))
        gref, npairs = numpy_gr(cell, sg, sites, r, hp.xray)
        err = np.max(np.abs(g - gref)) / np.max(np.abs(gref))
        print(f"r <= {rmax:4.0f} A: max |G(harvend) - G(numpy)| / max |G| = {err:.1e} (tolerance {TOLERANCE:g}); "
              f"numpy pairs {npairs}")
        if not err < TOLERANCE:
            sys.exit("pair_distribution: the two sides differ; no timing")
        if check:
            continue
        t_h = t_n = float("inf")
        for _ in range(REPEAT):
            t_h = min(t_h, harvend_run(tmp)[0])
            t0 = time.perf_counter()
            numpy_gr(cell, sg, sites, r, hp.xray)
            t_n = min(t_n, time.perf_counter() - t0)
        rows.append((rmax, t_n, t_h))
    if check:
        print("check passed")
        return
    print(f"{'r max':>6} {'numpy s':>9} {'harvend s':>10} {'numpy/harvend':>14}")
    for rmax, t_n, t_h in rows:
        print(f"{rmax:6.0f} {t_n:9.3f} {t_h:10.3f} {t_n / t_h:14.2f}")


if __name__ == "__main__":
    main()
