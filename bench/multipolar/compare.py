"""bench_multipolar beside a vectorised numpy evaluation of the same formulas:
the QUAD, HXAP and MULT terms with their derivatives over 20,000 scattering
vectors, the flipping ratio of 500 reflections of 8 QUAD atoms x 16
operators of P4/mmm, and the spin-density synthesis of 3,000 coefficients on
64^3 (fill and numpy.fft.ifftn).  Values are compared before any time is
printed; --check compares only.

    /usr/bin/python3 compare.py BUILD/bench/multipolar/bench_multipolar [--check]
"""
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy import special
from sympy.physics import wigner

exe = sys.argv[1]
check_only = "--check" in sys.argv
dump = os.path.join(tempfile.mkdtemp(prefix="bench-mult-"), "dump.txt")
res = subprocess.run([exe, dump], capture_output=True, text=True, timeout=600)
if res.returncode != 0:
    print(res.stdout, res.stderr)
    sys.exit("bench_multipolar failed")
lines = open(dump).read().split("\n")
A0, MUB = 0.52917725, 0.269542
failures = 0


def report(ok, text):
    global failures
    failures += 0 if ok else 1
    print(("ok      " if ok else "FAILED  ") + text)


def sbi(n, l, z, k):
    """Integral of r^(n+2) exp(-z r) j_l(k r) over r, vectorised over k."""
    k = np.asarray(k, float)
    if n < -1 or l < 0 or l > n + 1:
        return np.zeros_like(k)
    g = k * k + z * z
    fh = math.factorial(l) * (2 * k / g) ** l
    p2, p1 = fh / g, (2 * l + 2) * fh * z / g / g
    if n == l - 1:
        return p2
    for p in range(l + 1, n + 1):
        p2, p1 = p1, (2 * z * (p + 1) * p1 - (p + l + 1) * (p - l) * p2) / g
    return p1


def hydrogen(n, l, zeff, k):
    a = 2 * zeff / (n * A0)
    M = n - l - 1
    N = math.factorial(n + l) * math.factorial(n - l - 1) * 0.5 / n
    f = [np.zeros_like(k) for _ in range(l + 1)]
    df = [np.zeros_like(k) for _ in range(l + 1)]
    F = math.factorial
    for p in range(2 * M + 1):
        c = sum(1.0 / (F(i) * F(p - i) * F(M - i) * F(M - p + i) * F(2 * l + 1 + i) * F(2 * l + 1 + p - i))
                for i in range(max(0, p - M), min(p, M) + 1))
        e = 2 * l + p
        sc = (-1) ** p * c
        for j in range(l + 1):
            S0, S1 = sbi(e, 2 * j, a, k), sbi(e + 1, 2 * j, a, k)
            f[j] += sc * a ** (e + 3) * S0
            df[j] += sc * ((e + 3) * a ** (e + 2) * S0 - a ** (e + 3) * S1)
    return [N * x for x in f], [N * x * 2 / (n * A0) for x in df]


def real_Y(l, m, p, th, ph):
    Y = special.sph_harm_y(l, m, th, ph) if hasattr(special, "sph_harm_y") else special.sph_harm(m, l, ph, th)
    return Y.real if m == 0 else math.sqrt(2) * (Y.real if p > 0 else Y.imag)


def real_as_complex(l, m, p):
    if m == 0:
        return {0: 1.0}
    s = (-1) ** m
    return {m: 1 / math.sqrt(2), -m: s / math.sqrt(2)} if p > 0 else {m: -1j / math.sqrt(2), -m: s * 1j / math.sqrt(2)}


def gaunt(a, b, c):
    t = 0.0
    for m1, c1 in real_as_complex(*a).items():
        for m2, c2 in real_as_complex(*b).items():
            for m3, c3 in real_as_complex(*c).items():
                if m1 + m2 + m3 == 0:
                    t += c1 * c2 * c3 * float(wigner.gaunt(a[0], b[0], c[0], m1, m2, m3))
    return complex(t).real


LAYOUT = {
    "QUAD": ([(2, 2, 1), (2, 2, -1), (2, 1, 1), (2, 1, -1), (2, 0, 1)], [20, 21, 23, 25, 27], [0, 22, 24, 26, 28], 29),
    "HXAP": ([(3, 3, 1), (3, 3, -1), (3, 2, 1), (3, 2, -1), (3, 1, 1), (3, 1, -1), (3, 0, 1)],
             [20, 21, 23, 25, 27, 29, 31], [0, 22, 24, 26, 28, 30, 32], 33),
}
TABLES = {}


def table(typ):
    if typ not in TABLES:
        basis = LAYOUT[typ][0]
        l = basis[0][0]
        terms = []
        for L in range(0, 2 * l + 1, 2):
            for M in range(L + 1):
                for P in ((1, -1) if M else (1,)):
                    for i in range(len(basis)):
                        for j in range(i, len(basis)):
                            G = gaunt(basis[i], basis[j], (L, M, P))
                            if abs(G) > 1e-7:
                                terms.append((i, j, L, M, P, G))
        TABLES[typ] = terms
    return TABLES[typ]


def orbital(typ, radial, xl, s2, q):
    """f_re and the sum of the scaled derivatives, vectorised over the calls."""
    basis, amps, phs, zs = LAYOUT[typ]
    X = lambda s: xl[s - 19]
    A = np.array([X(s) for s in amps])
    N = np.linalg.norm(A)
    a = A / N
    phi = np.array([np.radians(X(s)) if s else 0.0 for s in phs])
    k = 4 * np.pi * np.sqrt(s2)
    l = basis[0][0]
    J, dJ = hydrogen(radial[1], l, X(zs), k)
    qn = q / np.linalg.norm(q, axis=1)[:, None]
    th, ph = np.arccos(np.clip(qn[:, 2], -1, 1)), np.arctan2(qn[:, 1], qn[:, 0])
    ycache = {}
    nb = len(basis)
    g = np.zeros(len(s2))
    dga = np.zeros((nb, len(s2)))
    dgp = np.zeros((nb, len(s2)))
    dgz = np.zeros(len(s2))
    for i, j, L, M, P, G in table(typ):
        if (L, M, P) not in ycache:
            ycache[(L, M, P)] = np.full(len(s2), 1 / math.sqrt(4 * math.pi)) if L == 0 else real_Y(L, M, P, th, ph)
        base = (-1) ** (L // 2) * (1 if i == j else 2) * G * ycache[(L, M, P)]
        cs, sn = math.cos(phi[i] - phi[j]), math.sin(phi[i] - phi[j])
        g += base * J[L // 2] * a[i] * a[j] * cs
        dga[i] += base * J[L // 2] * a[j] * cs
        dga[j] += base * J[L // 2] * a[i] * cs
        dgp[i] -= base * J[L // 2] * a[i] * a[j] * sn
        dgp[j] += base * J[L // 2] * a[i] * a[j] * sn
        dgz += base * dJ[L // 2] * a[i] * a[j] * cs
    occ = X(19)
    s = 4 * np.pi * occ
    jac = (np.eye(nb) - np.outer(a, a)) / N
    d = 4 * np.pi * g + s * (jac.T @ dga).sum(0) + s * dgp[1:].sum(0) * np.pi / 180 + s * dgz
    return MUB * s * g, MUB * d


def density_norms():
    from scipy import integrate
    out = {}
    for l in range(5):
        for m in range(l + 1):
            f = lambda x: abs(real_Y(l, m, 1, math.acos(x), 0.0))
            v = integrate.quad(f, -1, 1, limit=400)[0] * (4.0 if m else 2 * math.pi)
            out[(l, m)] = (1.0 if l == 0 else 2.0) / v
    return out


NORMS = density_norms()


def mult(radial, xl, s2, q):
    X = lambda s: xl[s - 19]
    k = 4 * np.pi * np.sqrt(s2)
    qn = q / np.linalg.norm(q, axis=1)[:, None]
    th, ph = np.arccos(np.clip(qn[:, 2], -1, 1)), np.arctan2(qn[:, 1], qn[:, 0])
    fr, fi, d = np.zeros(len(s2)), np.zeros(len(s2)), np.zeros(len(s2))
    def J(n, l, zed):
        z = zed / A0
        W = z ** (n + 3) / math.factorial(n + 2)
        j = W * sbi(n, l, z, k)
        return j, (n + 3) / z * j - W * sbi(n + 1, l, z, k)
    for l, first, zs, n, sign, imag in ((4, 41, 50, radial[5], 1, False), (3, 33, 40, radial[4], -1, True),
                                        (2, 27, 32, radial[3], -1, False), (1, 23, 26, radial[2], 1, True)):
        if X(zs) <= 0:
            continue
        j, dj = J(n, l, X(zs))
        S = np.zeros(len(s2))
        for mm in range(-l, l + 1):
            y = real_Y(l, abs(mm), -1 if mm < 0 else 1, th, ph) * NORMS[(l, abs(mm))]
            S += X(first + l + mm) * y
            d += sign * j * y
        if imag:
            fi += sign * j * S
        else:
            fr += sign * j * S
        d += sign * S * dj / A0
    y00 = 1 / (4 * np.pi)
    for pop, zs, n in ((21, 22, radial[1]), (19, 20, radial[0])):
        j, dj = J(n, 0, X(zs))
        fr += j * X(pop) * y00
        d += j * y00 + X(pop) * y00 * dj / A0
    return MUB * 4 * np.pi * fr, MUB * 4 * np.pi * fi, MUB * 4 * np.pi * d


# ---- Terms ---------------------------------------------------------------
n = int(lines[0])
sq = np.array([[float(x) for x in lines[1 + i].split()] for i in range(n)])
s2, q = sq[:, 0], sq[:, 1:]
pos = 1 + n
timings = {}
for _ in range(3):
    words = lines[pos].split()
    typ, radial, xl = words[0], [int(x) for x in words[1:7]], np.array([float(x) for x in words[7:39]])
    got = np.array([[float(x) for x in lines[pos + 1 + i].split()] for i in range(n)])
    pos += 1 + n
    if typ == "MULT":
        fr, fi, d = mult(radial, xl, s2, q)
        fn = lambda radial=radial, xl=xl: mult(radial, xl, s2, q)
    else:
        fr, d = orbital(typ, radial, xl, s2, q)
        fi = np.zeros_like(fr)
        fn = lambda typ=typ, radial=radial, xl=xl: orbital(typ, radial, xl, s2, q)
    err = max(np.abs(got[:, 0] - fr).max(), np.abs(got[:, 1] - fi).max())
    derr = np.abs(got[:, 2] - d).max() / max(1.0, np.abs(d).max())
    report(err < 1e-5 and derr < 1e-4, f"{typ}: values within {err:.1e}, derivative sums within {derr:.1e}")
    timings[typ] = (fn, n)

# ---- Flipping ratio ------------------------------------------------------
words = lines[pos].split()
assert words[0] == "ATOMS"
rad_quad, xl_quad = [int(x) for x in words[1:7]], np.array([float(x) for x in words[7:39]])
atoms = np.array([[float(x) for x in lines[pos + 1 + j].split()] for j in range(8)])
pos += 9
nr = int(lines[pos].split()[1])
refl = np.array([[float(x) for x in lines[pos + 1 + i].split()] for i in range(nr)])
pos += 1 + nr
H = refl[:, :3]
a_, c_ = 3.9, 5.8
ops = []
for perm in ((0, 1), (1, 0)):
    for sx in (1, -1):
        for sy in (1, -1):
            for sz in (1, -1):
                R = np.zeros((3, 3))
                R[0, perm[0]], R[1, perm[1]], R[2, 2] = sx, sy, sz
                ops.append(R)
ops = np.array(ops)


def flipping():
    s2r = ((H[:, 0] ** 2 + H[:, 1] ** 2) / a_ ** 2 + H[:, 2] ** 2 / c_ ** 2) / 4
    hp = np.einsum("ni,gij->ngj", H, ops)  # h R
    qc = hp / np.array([a_, a_, c_])
    f, _ = orbital("QUAD", rad_quad, xl_quad, np.repeat(s2r, len(ops)), qc.reshape(-1, 3))
    f = f.reshape(len(H), len(ops))
    phase = 2 * np.pi * np.einsum("ngj,aj->nga", hp, atoms)
    dw = np.exp(-0.3 * s2r)[:, None]
    e = np.exp(1j * phase).sum(1)  # refl x atom (positions only)
    N = 1.03 * dw[:, 0] * e.sum(1)
    M = dw[:, 0] * np.einsum("ng,nga->n", f, np.exp(1j * phase))
    X = (N * np.conj(M)).real
    qg = 0.9
    return (abs(N) ** 2 + qg * abs(M) ** 2 + 2 * qg * X) / (abs(N) ** 2 + qg * abs(M) ** 2 - 2 * qg * X), M


Rn, Mn = flipping()
err = np.abs(Rn - refl[:, 3]).max()
merr = np.abs(Mn - (refl[:, 4] + 1j * refl[:, 5])).max()
report(err < 1e-4 and merr < 1e-5, f"flipping ratios within {err:.1e}, M within {merr:.1e}")

# ---- Map -----------------------------------------------------------------
w = lines[pos].split()
nm, V = int(w[1]), float(w[2])
cf = np.array([[float(x) for x in lines[pos + 1 + j].split()] for j in range(nm)])
pos += 1 + nm
assert lines[pos] == "RHO"
samples = np.array([[float(x) for x in l.split()] for l in lines[pos + 1:] if l.strip()])
hk = cf[:, :3].astype(int)
Fc = (cf[:, 3] + 1j * cf[:, 4]).astype(np.complex64) / np.float32(V)
ops_i = ops.astype(int)


def synth():
    g = np.zeros((64, 64, 64), np.complex64)  # [l][k][h]: h fastest as the file
    hp = np.einsum("ni,gij->gnj", hk, ops_i) % 64
    for o in range(len(ops_i)):
        g[hp[o, :, 2], hp[o, :, 1], hp[o, :, 0]] = Fc
        g[(-hp[o, :, 2]) % 64, (-hp[o, :, 1]) % 64, (-hp[o, :, 0]) % 64] = np.conj(Fc)
    return np.fft.fftn(g).real  # exp(-2 pi i h.x), as the map


rho = synth().ravel()
idx = samples[:, 0].astype(int)
merr = np.abs(rho[idx] - samples[:, 1]).max() / np.abs(rho).max()
report(merr < 1e-4, f"spin-density map within {merr:.1e} of its largest value")

c = {l.split()[0]: float(l.split()[1]) for l in res.stdout.strip().splitlines()}
for typ in ("QUAD", "HXAP", "MULT"):
    d = c[typ + "_batch_vs_single"]
    report(d < 1e-6, f"{typ}: the weights within {d:.1e} of the expansion built per call")

if failures or check_only:
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    sys.exit(1 if failures else 0)

print(res.stdout.strip())
def best_time(fn):
    best = 1e30
    for _ in range(3):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best


for typ, (fn, count) in timings.items():
    ns = 1e9 * best_time(fn) / count
    cc, c1 = c[typ + "_deriv_ns_per_call"], c[typ + "_single_ns_per_call"]
    print(f"{typ} with derivatives: numpy {ns:.0f} ns per vector, C++ {cc:.0f} over all vectors of the record "
          f"({ns / cc:.1f}x), {c1:.0f} one call each, the weights kept ({ns / c1:.1f}x)")
ns = 1e9 * best_time(flipping) / nr
print(f"flipping ratio (8 atoms x 16 operators): numpy {ns:.0f} ns per reflection, C++ {c['flipping_ratio_value_ns']:.0f}: "
      f"{ns / c['flipping_ratio_value_ns']:.1f}x (C++ with derivatives {c['flipping_ratio_deriv_ns']:.0f})")
best = best_time(synth)
print(f"spin-density map 64^3 from {nm} reflections: numpy {1e3 * best:.1f} ms, C++ {1e-6 * c['spin_density_map_ns']:.1f} ms: "
      f"{1e9 * best / c['spin_density_map_ns']:.1f}x")
print(f"load: {os.getloadavg()}")
