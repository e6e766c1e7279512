"""harvend's sine transform of a data table against numpy and scipy.

1. A table of S(Q) - 1 with and without the sphere window against the same
   rectangle rule in double precision (numpy).
2. S(Q) of a Debye sum over the atoms of caffeine (gemmi's Cartesian
   positions, Gaussian displacements): G(r) = 2/pi int Q (S - 1) sin(Qr) dQ
   by scipy.integrate.simpson against the transform, and its peaks at the
   interatomic distances.
"""
import math
import os
import subprocess

import telk_reference as ref

np, gemmi = ref.require("numpy", "gemmi")
scipy_integrate = ref.require("scipy.integrate")
DRIVER = ref.driver()
DATA = ref.data_dir()


def transform(q, y, t, window=False, cut=False, cutoff=0.0):
    text = f"{len(q)} {len(t)} {int(window)} {int(cut)} {cutoff}\n"
    text += "".join(f"{a:.9g} {b:.9g}\n" for a, b in zip(q, y)) + "".join(f"{v:.9g}\n" for v in t)
    res = subprocess.run([DRIVER], input=text, capture_output=True, text=True)
    if res.returncode != 0:
        return None, res.stderr
    v = np.array([float(s) for s in res.stdout.split()])
    return v[0], v[1:]


def rectangle(q, y, t, window):
    q = q.astype(np.float32).astype(float)
    y = y.astype(np.float32).astype(float)
    t = t.astype(np.float32).astype(float)
    dx = q[1] - q[0]
    out = np.empty(len(t))
    for j, tj in enumerate(t):
        d = 1.0
        if window:
            s = 2 * math.pi / q[-1] * (1 - 0.95 * math.exp(-2.7725887 * tj * tj / 10.0))
            a = q * s
            d = np.where(a == 0, 1.0, 3 * (np.sin(a) - a * np.cos(a)) / np.where(a == 0, 1.0, a) ** 3)
        out[j] = 2 / math.pi * np.sum(q * y * dx * np.sin(tj * q) * d)
    return out


q = np.arange(1, 801) * 0.03
rng = np.random.default_rng(52)
y = np.exp(-0.01 * q * q) * (np.sin(2.1 * q) / (2.1 * q) + 0.3 * np.sin(3.7 * q) / (3.7 * q)) + 1e-3 * rng.standard_normal(len(q))
t = np.arange(1, 301) * 0.025
for window in (False, True):
    cutoff, g = transform(q, y, t, window, cut=True)
    if ref.check(cutoff is not None, f"transform failed: {g}"):
        ref.check(abs(cutoff - q[-1]) < 1e-5, f"cutoff {cutoff} is not the last abscissa {q[-1]}")
        gr = rectangle(q, y, t, window)
        err = np.max(np.abs(g - gr)) / np.max(np.abs(gr))
        ref.check(err < 2e-5, f"window {window}: max |FT - numpy| / max = {err:.2e}")

# S(Q) of a Debye sum over one asymmetric unit of caffeine.
st = gemmi.read_small_structure(os.path.join(DATA, "caffeine.cif"))
xyz = np.array([st.cell.orthogonalize(s.fract).tolist() for s in st.sites])
n = len(xyz)
d = np.sqrt(((xyz[:, None, :] - xyz[None, :, :]) ** 2).sum(-1))[np.triu_indices(n, 1)]
sigma2 = 0.02
q = np.arange(1, 1251) * 0.02
s1 = np.array([2.0 / n * np.sum(np.sin(qq * d) / (qq * d)) * math.exp(-0.5 * sigma2 * qq * qq) for qq in q])
t = np.arange(0.5, 8.0, 0.02)
cutoff, g = transform(q, s1, t)
if ref.check(cutoff is not None, f"Debye transform failed: {g}"):
    qq = np.concatenate(([0.0], q))
    f = qq * np.concatenate(([0.0], s1))
    gs = np.array([2 / math.pi * scipy_integrate.simpson(f * np.sin(qq * tj), x=qq) for tj in t])
    err = np.max(np.abs(g - gs)) / np.max(np.abs(gs))
    ref.check(err < 1e-3, f"Debye S(Q): max |FT - simpson| / max = {err:.2e}")
    # The shortest distance is the first peak of the transform.
    k = int(np.argmax(g[t < d.min() + 0.3]))
    ref.check(abs(t[k] - d.min()) < 0.03, f"first peak at {t[k]:.3f}, shortest distance {d.min():.3f}")
    print(f"caffeine: {n} atoms, max |FT - simpson| / max = {err:.2e}")
ref.finish()
