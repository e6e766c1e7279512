"""Spherical and cubic harmonics, spherical Bessel functions and the
Slater-Bessel integral against scipy."""
import itertools

import telk_reference as ref

np = ref.require("numpy")
special, integrate, optimize = ref.require("scipy.special", "scipy.integrate", "scipy.optimize")
rng = np.random.default_rng(4)


def call(what, rows):
    out = ref.run_driver([what], stdin="\n".join(" ".join(f"{v:.9g}" if isinstance(v, float) else str(v)
                                                          for v in r) for r in rows) + "\n")
    return out.split("\n")[:-1]


def values(what, rows):
    return np.array([float(t) for t in call(what, rows)])


def real_ylm(l, m, p, theta, phi):
    """Real harmonic from scipy's complex one (both with the (-1)^m phase)."""
    y = special.sph_harm(m, l, phi, theta)
    if m == 0:
        return y.real if p > 0 else 0.0 * y.real
    return np.sqrt(2.0) * (y.real if p > 0 else y.imag)


terms = [(l, m, p) for l in range(11) for m in range(l + 1) for p in (1, -1) if not (m == 0 and p < 0)]

# Associated Legendre functions.
rows = [(l, m, float(x)) for l in range(11) for m in range(l + 1) for x in rng.uniform(-1, 1, 3)]
got = values("legendre", rows)
want = np.array([special.lpmv(m, l, x) for l, m, x in rows])
err = np.max(np.abs(got - want) / np.maximum(1.0, np.abs(want)))
ref.check(err < 2e-5, f"Associated_Legendre against lpmv: {err:.3g}")

# Vector and angle forms against sph_harm at random directions.
dirs = rng.standard_normal((6, 3)) * rng.uniform(0.3, 3.0, (6, 1))
rows, want = [], []
for (l, m, p), v in itertools.product(terms, dirs):
    r = np.linalg.norm(v)
    theta, phi = np.arccos(v[2] / r), np.arctan2(v[1], v[0])
    rows.append((l, m, p, *map(float, v)))
    want.append(real_ylm(l, m, p, theta, phi))
err = np.max(np.abs(values("ylm", rows) - np.array(want)))
ref.check(err < 1e-5, f"Real_Spherical_Harmonic against sph_harm: {err:.3g}")
rows = []
for (l, m, p), v in itertools.product(terms, dirs):
    r = np.linalg.norm(v)
    rows.append((l, m, p, float(np.degrees(np.arccos(v[2] / r))), float(np.degrees(np.arctan2(v[1], v[0])))))
err = np.max(np.abs(values("ylmang", rows) - np.array(want)))
ref.check(err < 1e-5, f"Real_Spherical_Harmonic_Ang against sph_harm: {err:.3g}")

# Orthonormality by Gauss-Legendre quadrature in cos(theta), uniform in phi.
xg, wg = np.polynomial.legendre.leggauss(24)
nphi = 48
phis = np.arange(nphi) * 2 * np.pi / nphi
pts = [(x, f) for x in xg for f in phis]
wts = np.array([w * 2 * np.pi / nphi for w in wg for _ in phis])
vecs = [(float(np.sqrt(1 - x * x) * np.cos(f)), float(np.sqrt(1 - x * x) * np.sin(f)), float(x)) for x, f in pts]
sub = [t for t in terms if t[0] <= 7]
Y = np.array([values("ylm", [(l, m, p, *v) for v in vecs]) for l, m, p in sub])
gram = (Y * wts) @ Y.T
err = np.max(np.abs(gram - np.eye(len(sub))))
ref.check(err < 2e-5, f"orthonormality of y(l,m,p), l <= 7: {err:.3g}")

# Cubic harmonics: orthonormal, and invariant under the cubic point groups.
cubic = [(0, 1), (3, 1), (4, 1), (6, 1), (6, 2), (7, 1), (8, 1), (9, 1), (9, 2), (10, 1), (10, 2),
         (12, 1), (12, 2), (14, 1), (16, 1), (16, 2), (18, 1), (18, 2), (20, 1), (20, 2)]
K = np.array([values("cubic", [(l, j, *v) for v in vecs]) for l, j in cubic])
gram = (K * wts) @ K.T
err = np.max(np.abs(gram - np.eye(len(cubic))))
ref.check(err < 5e-5, f"orthonormality of the cubic harmonics: {err:.3g}")


def signed_permutations():
    for perm in itertools.permutations(range(3)):
        par = np.linalg.det(np.eye(3)[list(perm)])
        for signs in itertools.product((1, -1), repeat=3):
            yield np.eye(3)[list(perm)] * np.array(signs)[:, None], round(par), int(np.prod(signs))


ops = list(signed_permutations())
groups = {  # rule on (parity of the permutation, product of the signs)
    "23": [m for m, par, sg in ops if par == 1 and sg == 1],
    "m3": [m for m, par, sg in ops if par == 1],
    "432": [m for m, par, sg in ops if par * sg == 1],
    "-43m": [m for m, par, sg in ops if sg == 1],
    "m3m": [m for m, par, sg in ops],
}
allowed = {
    "23": [(0, 1), (3, 1), (4, 1), (6, 1), (6, 2), (7, 1), (8, 1), (9, 1), (9, 2), (10, 1), (10, 2)],
    "m3": [(0, 1), (4, 1), (6, 1), (6, 2), (8, 1), (10, 1), (10, 2)],
    "432": [(0, 1), (4, 1), (6, 1), (8, 1), (9, 2), (10, 1)],
    "-43m": [(0, 1), (3, 1), (4, 1), (6, 1), (7, 1), (8, 1), (9, 1), (10, 1)],
    "m3m": [(0, 1), (4, 1), (6, 1), (8, 1), (10, 1)],
}
ref.check([len(g) for g in groups.values()] == [12, 24, 24, 24, 48], "orders of the cubic groups")
probe = rng.standard_normal((4, 3))
for name, mats in groups.items():
    for l, j in allowed[name]:
        rows = [(l, j, *map(float, mat @ v)) for v in probe for mat in mats]
        k = values("cubic", rows).reshape(len(probe), len(mats))
        err = np.max(np.abs(k - k[:, :1]))
        ref.check(err < 2e-5, f"K({l},{j}) invariant under {name}: {err:.3g}")
# Even orders are unchanged by inversion, odd orders change sign.
for l, j in cubic:
    k = values("cubic", [(l, j, *map(float, s * v)) for v in probe for s in (1, -1)]).reshape(-1, 2)
    want = k[:, 0] * (-1) ** l
    ref.check(np.max(np.abs(k[:, 1] - want)) < 2e-5, f"K({l},{j}) under inversion")
# Rotation-invariant harmonics that a group does not allow change under it.
for name, l, j in (("432", 3, 1), ("m3m", 6, 2), ("-43m", 9, 2)):
    rows = [(l, j, *map(float, mat @ v)) for v in probe for mat in groups[name]]
    k = values("cubic", rows).reshape(len(probe), -1)
    ref.check(np.max(np.abs(k - k[:, :1])) > 1e-2, f"K({l},{j}) not invariant under {name}")
# The angle form agrees with the vector form.
ang = [(l, j) for l, j in cubic if l <= 10]
for l, j in ang:
    rows, rows2 = [], []
    for v in probe:
        v = v / np.linalg.norm(v)
        rows.append((l, j, float(np.degrees(np.arccos(v[2]))), float(np.degrees(np.arctan2(v[1], v[0])))))
        rows2.append((l, j, *map(float, v)))
    ref.check(np.max(np.abs(values("cubicang", rows) - values("cubic", rows2))) < 2e-5,
              f"Cubic_Harmonic_Ang({l},{j}) equals Cubic_Harmonic")


# Density factors: integral of |scaled harmonic| over the sphere is 2 (1 for l = 0).
def abs_integral_p(l, m):
    f = lambda x: abs(special.lpmv(m, l, x))
    grid = np.linspace(-1, 1, 2001)
    vals = special.lpmv(m, l, grid)
    cuts = [-1.0] + [optimize.brentq(lambda x: special.lpmv(m, l, x), grid[i], grid[i + 1])
                     for i in range(len(grid) - 1) if vals[i] * vals[i + 1] < 0] + [1.0]
    return sum(integrate.quad(f, a, b, epsabs=1e-13, epsrel=1e-12)[0] for a, b in zip(cuts[:-1], cuts[1:]))


probe_v = (0.3, -0.4, 0.8)
for l in range(11):
    for m in range(l + 1):
        for p in (1, -1):
            if m == 0 and p < 0:
                continue
            norm = np.sqrt((2 * l + 1) / (4 * np.pi) * special.factorial(l - m) / special.factorial(l + m))
            if m > 0:
                norm *= np.sqrt(2.0)
            phi_int = 2 * np.pi if m == 0 else 4.0
            rule = (1.0 if l == 0 else 2.0) / (norm * abs_integral_p(l, m) * phi_int)
            tab = values("tab", [(l, m, p, *probe_v)])[0]
            y = values("ylm", [(l, m, p, *probe_v)])[0]
            if abs(y) > 1e-3:
                ref.check(abs(tab / y / rule - 1) < 2e-5,
                          f"density factor ({l},{m},{p}): {tab / y:.8g} against the rule {rule:.8g}")

# Spherical Bessel functions and derivatives.
for n, x in ((1, 1.0), (10, 1.0), (20, 0.1), (20, 5.0), (30, 20.0), (15, 50.0), (40, 200.0), (5, -3.0)):
    parts = call("bessel", [(n, x)])[0].split()
    nm = int(parts[0])
    sj = np.array([float(t) for t in parts[1:nm + 2]])
    dj = np.array([float(t) for t in parts[nm + 2:]])
    ks = np.arange(nm + 1)
    ref.check(nm == n, f"highest order for n={n}, x={x}: {nm}")
    # scipy gives nan for negative arguments: j_k(-x) = (-1)^k j_k(x).
    par = (-1.0) ** ks if x < 0 else np.ones(nm + 1)
    ref.check(np.allclose(sj, par * special.spherical_jn(ks, abs(x)), rtol=1e-10, atol=1e-300),
              f"j_k({x}), n={n}")
    ref.check(np.allclose(dj, -par * special.spherical_jn(ks, abs(x), derivative=True) if x < 0 else
                          special.spherical_jn(ks, x, derivative=True), rtol=1e-9, atol=1e-300),
              f"j_k'({x}), n={n}")
parts = call("bessel", [(60, 1e-3)])[0].split()
ref.check(int(parts[0]) == 44, f"x=1e-3, n=60 stops at order {parts[0]}")
sj = np.array([float(t) for t in parts[1:46]])
ref.check(np.allclose(sj, special.spherical_jn(np.arange(45), 1e-3), rtol=1e-10, atol=0), "j_k(1e-3) to 44")


# Slater-Bessel integral by quadrature, orders above 12 included.
def slater_quad(n, l, z, s):
    f = lambda r: r ** (n + 2) * np.exp(-z * r) * special.spherical_jn(l, s * r)
    return integrate.quad(f, 0, np.inf, epsabs=0, epsrel=1e-11, limit=400)[0]


cases = [(-1, 0, 2.0, 1.5), (0, 0, 2.0, 1.5), (1, 0, 2.0, 1.5), (2, 2, 3.0, 0.7), (4, 2, 5.0, 2.0),
         (6, 3, 7.5, 4.0), (3, 4, 2.5, 1.0), (8, 4, 9.0, 3.0), (12, 13, 6.0, 2.0), (14, 14, 8.0, 3.0),
         (16, 15, 10.0, 4.0), (15, 12, 9.0, 2.5)]
got = values("slater", cases)
for (n, l, z, s), g in zip(cases, got):
    want = slater_quad(n, l, z, s)
    ref.check(abs(g - want) <= 1e-4 * abs(want), f"Slater_Bessel_Integral{(n, l, z, s)}: {g:.8g} vs {want:.8g}")

ref.finish()
