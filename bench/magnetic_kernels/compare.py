"""bench_magnetic_kernels beside a vectorised numpy reference of the same
|M_perp|^2 (16 atoms x 48 operators of m-3m x 5,000 satellites of k =
(1/2,0,0), Fourier coefficients R + iI, <j0> of Fe3+).  The F^2 of both sides
are compared before any time is printed; --check compares only.

    /usr/bin/python3 compare.py BUILD/bench/magnetic_kernels/bench_magnetic_kernels [--check]
"""
import itertools
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

exe = sys.argv[1]
check_only = "--check" in sys.argv
dump = os.path.join(tempfile.mkdtemp(prefix="bench-mag-"), "config.txt")
res = subprocess.run([exe, dump], capture_output=True, text=True, timeout=600)
if res.returncode != 0:
    print(res.stdout, res.stderr)
    sys.exit("bench_magnetic_kernels failed (threads not identical?)")
lines = open(dump).read().split("\n")
a = float(lines[0])
atoms = np.array([[float(x) for x in lines[1 + j].split()] for j in range(16)])
ff = [float(x) for x in lines[17].split()]
hf = np.array([[float(x) for x in l.split()] for l in lines[18:] if l.strip()])
H, F2_c = hf[:, :3], hf[:, 3]

# The 48 operators of m-3m: signed permutation matrices; moments transform
# as axial vectors (det R R).
ops = []
for perm in itertools.permutations(range(3)):
    for signs in itertools.product((1, -1), repeat=3):
        R = np.zeros((3, 3))
        for i, p in enumerate(perm):
            R[i, p] = signs[i]
        ops.append(R)
ops = np.array(ops)
Mm = np.linalg.det(ops)[:, None, None] * ops


def numpy_f2(H):
    s2 = (H * H).sum(1) / (4 * a * a)
    f = ff[0] * np.exp(-ff[1] * s2) + ff[2] * np.exp(-ff[3] * s2) + ff[4] * np.exp(-ff[5] * s2) + ff[6]
    p = 0.269542 * np.exp(-atoms[:, 3][None, :] * s2[:, None]) * f[:, None] * atoms[:, 4][None, :]  # refl x atom
    r = np.einsum("gij,aj->gai", ops, atoms[:, :3])  # positions R r
    phase = 2 * np.pi * np.einsum("ni,gai->nga", H, r)  # refl x op x atom
    S = atoms[:, 5:8] + 1j * atoms[:, 8:11]  # R + iI; sigma = -1 (k = -k, plain call)
    # Re + i Im = p sum_g e^{i phi} M_g (R - i sigma I) with sigma = -1.
    Sm = np.einsum("gij,aj->gai", Mm, atoms[:, 5:8] + 1j * atoms[:, 8:11])
    F = np.einsum("na,nga,gai->ni", p, np.exp(1j * phase), Sm)
    q = H / np.linalg.norm(H, axis=1)[:, None]
    return np.sum(np.abs(F) ** 2, 1) - np.abs(np.sum(F * q, 1)) ** 2


F2_n = numpy_f2(H)
err = np.abs(F2_n - F2_c).max() / np.abs(F2_n).max()
ok = err < 1e-4
print(f"F2 against numpy: largest difference {err:.2e} of the largest F2 ({'ok' if ok else 'FAILED'})")
if not ok or check_only:
    print(f"{1 if ok else 0} passed, {0 if ok else 1} failed")
    sys.exit(0 if ok else 1)
best = 1e30
for _ in range(3):
    t0 = time.perf_counter()
    numpy_f2(H)
    best = min(best, time.perf_counter() - t0)
terms = len(H) * 16 * 48
print(res.stdout.strip())
print(f"numpy_value_ns_per_term {1e9 * best / terms:.3f}")
v = float(res.stdout.split("value_ns_per_term")[1].split()[0])
print(f"value-only speed-up over numpy: {1e9 * best / terms / v:.1f}x")
print(f"load: {os.getloadavg()}")
