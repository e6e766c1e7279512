"""Multipolar magnetic form factors against independent references.

radial       hydrogen-like (scipy genlaguerre, normalised) and Slater
             densities integrated by quad against spherical_jn, n <= 7,
             l <= 3, 50 values of k: within 1e-5; <j0>(0) = 1; the charge
             and exponent derivatives against central differences of quad.
gaunt        Gaunt coefficients of the real harmonics of the p, d, f and sp
             densities (44 non-zero for d, 116 for f, pairs i <= j, and the
             zeros) against sympy's gaunt converted to real harmonics and
             against a quadrature of scipy's harmonics on the sphere; the
             library's real harmonics against scipy's.
terms        DIPO, QUAD, HXAP, DISP and MULT against numpy: the density is
             built on a radial x angular grid (Occ |psi|^2 or the multipole
             sum, in a rotated local frame) and e^{iQ.r} rho d^3r summed, at
             200 scattering vectors in three frames: f within 1e-4 of Occ;
             DISP and MULT at -q give the conjugate.
derivatives  every slot derivative of every term (amplitudes, phases per
             degree, Zeff, populations, exponents) against central
             differences of the driver's own values.
"""
import math

import telk_reference as ref

np, special, integrate, wigner = ref.require("numpy", "scipy.special", "scipy.integrate", "sympy.physics.wigner")

A0 = 0.52917725
rng = np.random.default_rng(42)


def run(lines):
    out = ref.run_driver([], stdin="\n".join(lines) + "\n")
    return [np.array([float(x) for x in l.split()]) for l in out.strip().splitlines()]


# ---- radial functions -------------------------------------------------------
def hydrogen_R(n, l, z):
    beta = 2.0 * z / (n * A0)
    N = math.sqrt(beta ** 3 * math.factorial(n - l - 1) / (2.0 * n * math.factorial(n + l)))
    L = special.genlaguerre(n - l - 1, 2 * l + 1)
    return lambda r: N * np.exp(-beta * r / 2) * (beta * r) ** l * L(beta * r), 60.0 / beta * (n + 2)


def slater_R(m, zeta):
    N = math.sqrt((2 * zeta) ** (2 * m + 3) / math.factorial(2 * m + 2))
    return lambda r: N * r ** m * np.exp(-zeta * r), (2 * m + 40) / zeta


def radial_integral(R, rmax, L, k):
    f = lambda r: R(r) ** 2 * r * r * special.spherical_jn(L, k * r)
    return integrate.quad(f, 0.0, rmax, limit=400, epsabs=1e-12, epsrel=1e-10)[0]


def case_radial():
    ks = np.linspace(0.0, 12.0, 50)
    lines, refs = [], []
    for n in range(1, 8):
        for l in range(0, min(n, 4)):
            z = 1.5 + 0.9 * n + 0.3 * l
            R, rmax = hydrogen_R(n, l, z)
            ref.check(abs(radial_integral(R, rmax, 0, 0.0) - 1.0) < 1e-9, f"hydrogen n={n} l={l} not normalised")
            for k in ks:
                lines.append(f"H {n} {l} {2 * l} {z} {k}")
                refs.append(("H", n, l, z, k, [radial_integral(R, rmax, L, k) for L in range(0, 2 * l + 1, 2)]))
    for m in range(1, 8):
        for lmax in [L for L in (0, 2, 4, 6) if L <= 2 * m + 1]:
            zeta = 1.0 + 0.4 * m
            R, rmax = slater_R(m, zeta)
            for k in ks[::5]:
                lines.append(f"S {m} {lmax} {zeta} {k}")
                refs.append(("S", m, lmax, zeta, k, [radial_integral(R, rmax, L, k) for L in range(0, lmax + 1, 2)]))
    got = run(lines)
    worst = 0.0
    for (kind, a, b, z, k, want), g in zip(refs, got):
        nj = len(want)
        err = np.max(np.abs(g[:nj] - want))
        worst = max(worst, err)
        ref.check(err < 1e-5, f"{kind} {a} {b} z={z} k={k}: {g[:nj]} vs {want}")
        if k == 0.0:
            ref.check(abs(g[0] - 1.0) < 1e-6, f"{kind} {a} {b}: <j0>(0) = {g[0]}")
    print(f"largest radial difference {worst:.2e}")
    # Derivatives with respect to the charge or exponent: central differences of quad.
    for kind, a, b, z in (("H", 3, 2, 4.5), ("H", 4, 3, 6.0), ("H", 5, 1, 3.0), ("S", 2, 4, 1.5), ("S", 5, 6, 2.5)):
        for k in (0.0, 2.5, 7.0):
            lmax = 2 * b if kind == "H" else b
            g = run([f"{kind} {a} {b} {lmax} {z} {k}" if kind == "H" else f"S {a} {lmax} {z} {k}"])[0]
            h = 1e-4 * z
            for j, L in enumerate(range(0, lmax + 1, 2)):
                def val(zz):
                    R, rmax = hydrogen_R(a, b, zz) if kind == "H" else slater_R(a, zz)
                    return radial_integral(R, rmax, L, k)
                d = (val(z + h) - val(z - h)) / (2 * h)
                nj = lmax // 2 + 1
                ref.check(abs(g[nj + j] - d) < 2e-4 * max(1.0, abs(d)), f"d{kind} {a} {b} L={L} k={k}: {g[nj + j]} vs {d}")


# ---- real harmonics and Gaunt coefficients -----------------------------------
def complex_Y(l, m, theta, phi):
    if hasattr(special, "sph_harm_y"):
        return special.sph_harm_y(l, m, theta, phi)
    return special.sph_harm(m, l, phi, theta)


def real_Y(l, m, p, theta, phi):
    """y(l, m, +) = sqrt2 Re Y_lm, y(l, m, -) = sqrt2 Im Y_lm (Condon-Shortley), y(l, 0) = Y_l0."""
    Y = complex_Y(l, m, theta, phi)
    if m == 0:
        return Y.real
    return math.sqrt(2.0) * (Y.real if p > 0 else Y.imag)


def real_as_complex(l, m, p):
    """The real harmonic as {m': c} over complex Y_l^m'."""
    if m == 0:
        return {0: 1.0}
    s = (-1) ** m
    if p > 0:
        return {m: 1 / math.sqrt(2), -m: s / math.sqrt(2)}
    return {m: 1 / (1j * math.sqrt(2)), -m: -s / (1j * math.sqrt(2))}


def sympy_gaunt(a, b, c):
    tot = 0.0
    for m1, c1 in real_as_complex(*a).items():
        for m2, c2 in real_as_complex(*b).items():
            for m3, c3 in real_as_complex(*c).items():
                if m1 + m2 + m3 != 0:
                    continue
                tot += c1 * c2 * c3 * float(wigner.gaunt(a[0], b[0], c[0], m1, m2, m3))
    return complex(tot)


def sphere_grid(nt, nphi):
    x, w = np.polynomial.legendre.leggauss(nt)
    th = np.arccos(x)
    ph = (np.arange(nphi) + 0.5) * 2 * np.pi / nphi
    T, P = np.meshgrid(th, ph, indexing="ij")
    W = np.outer(w, np.full(nphi, 2 * np.pi / nphi))
    return T.ravel(), P.ravel(), W.ravel()


BASIS = {
    "DIPO": [(1, 1, 1), (1, 1, -1), (1, 0, 1)],
    "QUAD": [(2, 2, 1), (2, 2, -1), (2, 1, 1), (2, 1, -1), (2, 0, 1)],
    "HXAP": [(3, 3, 1), (3, 3, -1), (3, 2, 1), (3, 2, -1), (3, 1, 1), (3, 1, -1), (3, 0, 1)],
    "DISP": [(1, 1, 1), (1, 1, -1), (1, 0, 1), (0, 0, 1)],
}


def harmonics(lmax):
    return [(L, M, P) for L in range(lmax + 1) for M in range(L + 1) for P in ((1, -1) if M else (1,))]


def case_gaunt():
    # The library's harmonics against scipy's.
    lines, pts = [], []
    for l, m, p in harmonics(6):
        for _ in range(3):
            v = rng.normal(size=3)
            lines.append(f"Y {l} {m} {p} {v[0]} {v[1]} {v[2]}")
            r = np.linalg.norm(v)
            pts.append((l, m, p, math.acos(v[2] / r), math.atan2(v[1], v[0])))
    for g, (l, m, p, th, ph) in zip(run(lines), pts):
        ref.check(abs(g[0] - real_Y(l, m, p, th, ph)) < 2e-6, f"y({l},{m},{p}) {g[0]} vs {real_Y(l, m, p, th, ph)}")
    T, P, W = sphere_grid(30, 60)
    for typ, basis in BASIS.items():
        lmax = max(b[0] for b in basis)
        lines, keys = [], []
        for i, a in enumerate(basis):
            for b in basis[i:]:
                for c in harmonics(2 * lmax):
                    lines.append("G " + " ".join(map(str, (*a, *b, *c))))
                    keys.append((a, b, c))
        got = run(lines)
        nonzero = 0
        for (a, b, c), g in zip(keys, got):
            s = sympy_gaunt(a, b, c)
            q = np.sum(W * real_Y(*a, T, P) * real_Y(*b, T, P) * real_Y(*c, T, P))
            ref.check(abs(s.imag) < 1e-12, f"{typ} sympy gaunt {a} {b} {c} not real")
            ref.check(abs(g[0] - s.real) < 1e-6, f"{typ} gaunt {a} {b} {c}: {g[0]} vs sympy {s.real}")
            ref.check(abs(q - s.real) < 1e-10, f"{typ} gaunt {a} {b} {c}: quadrature {q} vs sympy {s.real}")
            if abs(s.real) > 1e-9:
                nonzero += 1
        print(f"{typ}: {nonzero} non-zero (pair i <= j, L, M) coefficients")
        want = {"QUAD": 44, "HXAP": 116}.get(typ)
        ref.check(want is None or nonzero == want, f"{typ}: {nonzero} non-zero coefficients, not {want}")


# ---- terms against a density on a grid ---------------------------------------
def rotation(seed):
    q, r = np.linalg.qr(np.random.default_rng(seed).normal(size=(3, 3)))
    return q * np.sign(np.diag(r))


SLOTS = {  # amplitude slots, phase slots (0: none), Zeff slots
    "DIPO": ([20, 21, 23], [0, 22, 24], 25),
    "QUAD": ([20, 21, 23, 25, 27], [0, 22, 24, 26, 28], 29),
    "HXAP": ([20, 21, 23, 25, 27, 29, 31], [0, 22, 24, 26, 28, 30, 32], 33),
    "DISP": ([20, 21, 23, 25], [0, 22, 24, 26], 27),
}


def density_norms(lmax):
    """Density factors making the integral of |y| over the sphere 2 (1 for l = 0):
    the azimuthal part of |cos m phi| integrates to 4, the polar part by quad."""
    out = {}
    for l, m, p in harmonics(lmax):
        f = lambda x: abs(real_Y(l, m, 1, math.acos(x), 0.0))
        a = integrate.quad(f, -1.0, 1.0, limit=400, epsabs=1e-13)[0] * (4.0 if m else 2.0 * math.pi)
        out[(l, m, p)] = (1.0 if l == 0 else 2.0) / a
    return out


def term_cases():
    """(type, radial ints, slot values, density(rvec local) -> rho) cases."""
    cases = []
    # Orbitals: hydrogen-like and Slater radial parts.
    for typ, code, z in (("DIPO", 2, 3.5), ("DIPO", -2, 3.0), ("QUAD", 3, 7.0), ("QUAD", -2, 4.0),
                         ("HXAP", 4, 12.0), ("HXAP", -3, 6.0)):
        amps, phs, zs = SLOTS[typ]
        xl = np.zeros(32)
        xl[19 - 19] = 0.8
        for s in amps:
            xl[s - 19] = rng.uniform(-1, 1)
        for s in phs:
            if s:
                xl[s - 19] = rng.uniform(-180, 180)
        xl[zs - 19] = z
        cases.append((typ, [1, code, 0, 0, 0, 0], xl))
    # sp hybrids: hydrogen-like 2s-2p and Slater.
    for radial, zp, zs in (([2, 2, 1], 3.2, 2.8), ([1, 0, -1], 2.5, 3.0)):
        xl = np.zeros(32)
        xl[0] = 1.1
        for s in (20, 21, 23, 25):
            xl[s - 19] = rng.uniform(-1, 1)
        for s in (22, 24, 26):
            xl[s - 19] = rng.uniform(-180, 180)
        xl[27 - 19], xl[28 - 19] = zp, zs
        cases.append(("DISP", radial + [0, 0, 0], xl))
    # Multipoles to l = 4.
    xl = np.zeros(32)
    xl[19 - 19], xl[20 - 19], xl[21 - 19], xl[22 - 19] = 0.7, 5.0, 0.3, 3.0
    for s in list(range(23, 26)) + list(range(27, 32)) + list(range(33, 40)) + list(range(41, 50)):
        xl[s - 19] = rng.uniform(-0.3, 0.3)
    for s, z in ((26, 4.0), (32, 4.5), (40, 5.0), (50, 5.5)):
        xl[s - 19] = z
    cases.append(("MULT", [4, 2, 2, 4, 4, 4], xl))
    return cases


def make_density(typ, radial, xl):
    X = lambda s: xl[s - 19]
    if typ == "MULT":
        norms = density_norms(4)
        def slater_density(n, zed):
            z = zed / A0
            return lambda r: z ** (n + 3) / math.factorial(n + 2) * r ** n * np.exp(-z * r)
        blocks = [(0, [(19, (0, 0, 1))], radial[0], 20), (0, [(21, (0, 0, 1))], radial[1], 22)]
        first = {1: 23, 2: 27, 3: 33, 4: 41}
        zslot = {1: 26, 2: 32, 3: 40, 4: 50}
        for l in range(1, 5):
            pops = [(first[l] + l + m, (l, abs(m), -1 if m < 0 else 1)) for m in range(-l, l + 1)]
            blocks.append((l, pops, radial[1 + l], zslot[l]))
        def rho(r, th, ph):
            tot = 0.0
            for l, pops, n, zs in blocks:
                if X(zs) <= 0:
                    continue
                ang = sum(X(s) * norms[h] * real_Y(*h, th, ph) for s, h in pops)
                tot = tot + slater_density(n, X(zs))(r) * ang
            return tot
        return rho, 10.0
    amps, phs, zs = SLOTS[typ]
    basis = BASIS[typ]
    A = np.array([X(s) for s in amps])
    a = A / np.linalg.norm(A)
    phi = np.array([np.radians(X(s)) if s else 0.0 for s in phs])
    if typ == "DISP":
        np_, ns_ = abs(radial[0]), abs(radial[1])
        if radial[2] < 0:
            Rp, rp = slater_R(np_, X(27))
            Rs, rs = slater_R(ns_, X(28))
        else:
            Rp, rp = hydrogen_R(np_, 1, X(27))
            Rs, rs = hydrogen_R(ns_, 0, X(28))
        rads = [Rp, Rp, Rp, Rs]
        rmax = max(rp, rs)
    else:
        l = basis[0][0]
        R, rmax = hydrogen_R(radial[1], l, X(zs)) if radial[1] > 0 else slater_R(-radial[1], X(zs))
        rads = [R] * len(basis)
    def rho(r, th, ph):
        psi = sum(a[i] * np.exp(1j * phi[i]) * rads[i](r) * real_Y(*basis[i], th, ph) for i in range(len(basis)))
        return X(19) * np.abs(psi) ** 2
    return rho, min(rmax, 12.0)


def density_form_factor(rho, rmax, frame, Qs):
    """sum over a grid of e^{iQ.r} rho(L r) d^3r with Q in the crystal frame."""
    xr, wr = np.polynomial.legendre.leggauss(80)
    r = 0.5 * rmax * (xr + 1)
    wr = 0.5 * rmax * wr * r * r
    T, P, W = sphere_grid(26, 52)
    n = np.stack([np.sin(T) * np.cos(P), np.sin(T) * np.sin(P), np.cos(T)], axis=1)  # crystal directions
    loc = n @ frame.T  # local components L n
    lt = np.arccos(np.clip(loc[:, 2], -1, 1))
    lp = np.arctan2(loc[:, 1], loc[:, 0])
    R, LT = np.meshgrid(r, lt, indexing="ij")
    _, LP = np.meshgrid(r, lp, indexing="ij")
    dens = rho(R, LT, LP) * np.outer(wr, W)
    out = []
    for Q in Qs:
        phase = np.exp(1j * np.outer(r, n @ Q))
        out.append(np.sum(dens * phase))
    return np.array(out)


def case_terms():
    for typ, radial, xl in term_cases():
        rho, rmax = make_density(typ, radial, xl)
        for f in range(3):
            frame = rotation(10 * f + 1)
            ns = 200 // 3 + 1
            dirs = rng.normal(size=(ns, 3))
            dirs /= np.linalg.norm(dirs, axis=1)[:, None]
            stl = rng.uniform(0.0, 0.55, size=ns)
            Qs = dirs * (4 * np.pi * stl)[:, None]
            want = density_form_factor(rho, rmax, frame, Qs)
            lines = []
            for Q, s in zip(Qs, stl):
                ql = frame @ Q
                vals = " ".join(f"{v:.9g}" for v in xl) + " 0" * 32 * 0
                lines.append(f"T {typ} {' '.join(map(str, radial))} {s * s:.9g} {ql[0]:.9g} {ql[1]:.9g} {ql[2]:.9g} {vals}")
                lines.append(f"T {typ} {' '.join(map(str, radial))} {s * s:.9g} {-ql[0]:.9g} {-ql[1]:.9g} {-ql[2]:.9g} {vals}")
            got = run(lines)
            occ = xl[0] if typ != "MULT" else xl[0] + xl[2]
            worst = 0.0
            for j, w in enumerate(want):
                g, gm = got[2 * j], got[2 * j + 1]
                err = abs(complex(g[0], g[1]) - w)
                worst = max(worst, err)
                ref.check(err < 1e-4 * abs(occ), f"{typ} {radial} frame {f} Q {Qs[j]}: {g[0]} {g[1]} vs {w}")
                ref.check(abs(gm[0] - g[0]) < 1e-6 and abs(gm[1] + g[1]) < 1e-6, f"{typ} -q not the conjugate")
            print(f"{typ} {radial} frame {f}: largest difference {worst:.2e}")


def case_derivatives():
    for typ, radial, xl in term_cases():
        slots = [s for s in range(19, 51) if xl[s - 19] != 0.0 or typ == "MULT"]
        for _ in range(3):
            v = rng.normal(size=3)
            s2 = rng.uniform(0.01, 0.3)
            base = " ".join(map(str, radial)) + f" {s2} {v[0]} {v[1]} {v[2]}"
            lines = ["T " + typ + " " + base + " " + " ".join(f"{x:.9g}" for x in xl)]
            steps = []
            for s in slots:
                h = 0.05 if (s in (22, 24, 26, 28, 30, 32) and typ != "MULT") else 1e-3 * max(1.0, abs(xl[s - 19]))
                for sg in (1, -1):
                    y = xl.copy()
                    y[s - 19] += sg * h
                    lines.append("T " + typ + " " + base + " " + " ".join(f"{x:.9g}" for x in y))
                steps.append((s, h))
            got = run(lines)
            g0 = got[0]
            for i, (s, h) in enumerate(steps):
                up, dn = got[1 + 2 * i], got[2 + 2 * i]
                for part in (0, 1):
                    d = (up[part] - dn[part]) / (2 * h)
                    a = g0[2 + 32 * part + s - 19]
                    ref.check(abs(a - d) < 2e-3 * max(1.0, abs(d)), f"{typ} {radial} d{'re' if part == 0 else 'im'}/dslot{s}: {a} vs {d}")


if __name__ == "__main__":
    {"radial": case_radial, "gaunt": case_gaunt, "terms": case_terms, "derivatives": case_derivatives}[ref.args()[0]]()
    ref.finish()
