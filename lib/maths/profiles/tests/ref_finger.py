"""Axial-divergence pseudo-Voigt against independent references: scipy's
voigt_profile for the symmetric shapes, a brute-force convolution of the
symmetric profile with the axial-divergence weight (scipy.integrate.quad) for
the asymmetric value and its derivatives (central differences), the same
quadrature in numpy with the single-precision steps emulated, and the area.
On both sides of 90 degrees the value is also checked against the direct
integral of the geometry: the Debye cone followed in azimuth to the detector
slit."""
import telk_reference as ref

np, special, integrate = ref.require("numpy", "scipy.special", "scipy.integrate")
import warnings
warnings.simplefilter("ignore", integrate.IntegrationWarning)
f32 = np.float32
LN2 = np.log(2.0)
ORDERS = [6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000]


def run(lines):
    out = ref.run_driver(stdin="\n".join(lines) + "\n")
    return np.array([list(map(float, l.split())) for l in out.splitlines()])


def pv_lines(eta, gam, a1, a2, xs, tth0, asym=1, hps=0):
    return [f"pv {eta!r} {gam!r} {a1!r} {a2!r} {float(f32(x))!r} {tth0!r} {asym} {hps}" for x in xs]


def psv(x, eta, gam):
    lor = special.voigt_profile(x, 0.0, gam / 2)
    gau = special.voigt_profile(x, gam / (2 * np.sqrt(2 * LN2)), 0.0)
    gau = np.where(np.abs(x) / gam > 6, 0.0, gau)
    return eta * lor + (1 - eta) * gau


def geometry(tth0, S, D):
    c = np.cos(np.radians(tth0))
    psim = np.degrees(np.arccos(np.sqrt(1 + (S + D) ** 2) * c))
    tau = np.sqrt(1 + (S - D) ** 2) * c
    if abs(S - D) < 1e-5 or min(S, D) <= 1e-6 or abs(tau) > 1 or abs(tau) <= abs(c):
        psii = tth0
    else:
        psii = np.degrees(np.arccos(tau))
    return c, psim, psii


def weight(d, c, S, D, psii):
    cd = np.cos(np.radians(d))
    tmp = cd * cd - c * c
    f = abs(c) / np.sqrt(tmp) if tmp > 0 else 0.0
    m = 1 / abs(cd)
    return 2 * min(S, D) * f * m if d > psii else (S + D) * f * m - m


def fcj(tth, tth0, eta, gam, S, D):
    """Brute force: integral over delta of W(delta) P(tth - delta), over the integral of W."""
    c, psim, psii = geometry(tth0, S, D)

    def integ(g):
        tot = 0.0
        if psii > psim:
            tot += integrate.quad(lambda d: weight(d, c, S, D, psii) * g(d), psim, psii, limit=200,
                                  epsabs=0, epsrel=1e-8)[0]
        ub = np.sqrt(tth0 - max(psii, psim))
        # delta = tth0 - u^2 takes away the inverse-square-root singularity at tth0.
        tot += integrate.quad(lambda u: 2 * u * weight(tth0 - u * u, c, S, D, psii) * g(tth0 - u * u), 0, ub,
                              limit=200, epsabs=0, epsrel=1e-8)[0]
        return tot

    return integ(lambda d: psv(tth - d, eta, gam)) / integ(lambda d: 1.0)


def fcj_direct(tths, tth0, eta, gam, S, D, n=8001):
    """The axial-divergence model from its geometry, not from its weight
    function: a cone of half-angle 2theta0 from a line source |z| <= S (lengths
    over the detector distance); the ray at azimuth chi meets the detector
    circle at 2phi = atan2(sin 2theta0 cos chi, cos 2theta0) with elevation h and
    passes the slit |z| <= D from a share overlap(h) of the source.  The
    profile is the mean of P(2theta - 2phi) over chi weighted by the overlap
    (Simpson on a dense grid; valid on both sides of 90 degrees)."""
    t = np.radians(tth0)
    s, c = np.sin(t), np.cos(t)
    hmax = S + D
    chi = np.linspace(0.0, np.arcsin(min(1.0, hmax / np.sqrt(s * s * (1 + hmax * hmax)))), n)
    sc = s * np.sin(chi)
    h = sc / np.sqrt(1 - sc * sc)
    ov = np.clip(np.minimum(S, h + D) - np.maximum(-S, h - D), 0.0, None)
    phi = np.degrees(np.arctan2(s * np.cos(chi), c))
    norm = integrate.simpson(ov, x=chi)
    return np.array([integrate.simpson(ov * psv(x - phi, eta, gam), x=chi) / norm for x in tths])


def quad_f32(tth, tth0, eta, gam, S, D):
    """The Gauss-Legendre sum with numpy's own nodes and the program's steps
    emulated: the geometry (angles, weights, offsets from the peak) in double
    precision and stored in single, the profile's offsets in single."""
    tth, tth0, S, D = f32(tth), f32(tth0), f32(S), f32(D)
    c = np.cos(np.float64(tth0) * 0.017453292519943295)
    apb, amb = float(S) + float(D), float(S) - float(D)
    psim = np.degrees(np.arccos(np.sqrt(1 + apb * apb) * c))
    tau = np.sqrt(1 + amb * amb) * c
    psii = float(tth0)
    if not (abs(f32(S - D)) < 1e-5 or min(S, D) <= 1e-6 or abs(tau) > 1 or abs(tau) <= abs(c)):
        psii = np.degrees(np.arccos(tau))
    k = int(abs(tth0 - f32(psim)) * f32(1000))
    n = next((o for o in ORDERS if o >= k), 1000)
    x, w = np.polynomial.legendre.leggauss(n)
    x, w = x[x > 0].astype(f32).astype(np.float64), w[x > 0].astype(f32).astype(np.float64)
    mid, half = (float(tth0) + psim) / 2, (float(tth0) - psim) / 2
    d = np.concatenate([mid + half * x, mid - half * x])
    ww = np.concatenate([w, w])
    cd = np.cos(d * 0.017453292519943295)
    tmp = cd * cd - c * c
    f = np.where(tmp > 0, abs(c) / np.sqrt(np.maximum(tmp, 1e-300)), 0.0)
    m = 1 / abs(cd)
    W = np.where(np.abs(d - psim) > abs(psii - psim), 2 * min(float(S), float(D)) * f * m, (apb * f - 1) * m)
    Ww = (W * ww).astype(f32).astype(np.float64)
    xx = (f32(tth - tth0) + (float(tth0) - d).astype(f32)).astype(np.float64)
    return float(np.sum(Ww * psv(xx, eta, gam)) / np.sum(Ww))


# Symmetric shapes: Gaussian and Lorentzian of full width gamma against voigt_profile.
gam = 0.12
xs = np.array([-1.5, -0.5, -0.13, -0.06, 0.0, 0.02, 0.1, 0.3, 0.71, 0.9])
for eta in (0.0, 1.0, 0.37):
    out = run(pv_lines(eta, gam, 0.0, 0.0, 40.0 + xs, 40.0, asym=0))
    for x, row in zip(xs, out):
        x32 = float(f32(f32(40.0 + x) - f32(40.0)))
        want = psv(x32, eta, gam)
        ref.check(abs(row[0] - want) <= 2e-6 * abs(want) + 1e-7, f"PsVoigtian eta {eta} x {x}: {row[0]} vs {want}")

# Asymmetric value: brute-force convolution (the quadrature is good to about
# 1% of the peak at low angles), and the emulated quadrature (tight).
cases = [(10.0, 0.02, 0.03, 0.4, 0.1), (30.0, 0.03, 0.015, 0.7, 0.08), (5.0, 0.05, 0.02, 0.2, 0.1),
         (60.0, 0.01, 0.01, 0.5, 0.15), (20.0, 0.005, 0.04, 0.0, 0.1)]
for tth0, S, D, eta, g in cases:
    pts = tth0 + np.array([-0.9, -0.4, -0.2, -0.08, -0.03, 0.0, 0.02, 0.06, 0.2])
    out = run(pv_lines(eta, g, S, D, pts, tth0))
    bf = np.array([fcj(float(f32(x)), tth0, eta, g, S, D) for x in pts])
    em = np.array([quad_f32(x, tth0, eta, g, S, D) for x in pts])
    peak = bf.max()
    for x, row, b, e in zip(pts, out, bf, em):
        tag = f"Prof_Val({tth0}, S {S}, D {D}) at {x:.3f}"
        ref.check(abs(row[0] - b) <= 1.5e-2 * peak, f"{tag}: {row[0]} vs convolution {b}")
        ref.check(abs(row[0] - e) <= 3e-5 * peak, f"{tag}: {row[0]} vs emulated quadrature {e}")

# Smooth in the peak position: over a few single-precision steps of 2theta0
# the value at a fixed offset from the peak moves by no more than the steps do
# (a single-precision geometry moved it by 7e-4 of the peak near 18.6 deg).
for tth0, S, D, eta, g in [(18.6445408, 0.02995777, 0.02995777, 0.38, 0.111), (9.3, 0.03, 0.01, 0.5, 0.1)]:
    t0s = [float(v) for v in np.nextafter(f32(tth0), f32(90), dtype=f32) + np.arange(12, dtype=f32) * np.spacing(f32(tth0))]
    for u in (-0.1045, -0.03, 0.02):
        vals = np.array([run(pv_lines(eta, g, S, D, [float(f32(t + u))], t))[0][0] for t in t0s])
        peak = run(pv_lines(eta, g, S, D, [t0s[0]], t0s[0]))[0][0]
        ref.check(np.ptp(vals) <= 2e-5 * peak, f"Prof_Val({tth0}, S {S}, D {D}) at offset {u} over 12 steps of"
                  f" 2theta0: spread {np.ptp(vals) / peak:.2e} of the peak")

# Value against the direct integral of the geometry, below and above 90
# degrees (above, the range and the asymmetry lie on the high-angle side).
# Points run from the far side of the peak across the whole asymmetric range.
for tth0, S, D, eta, g in [(10.0, 0.02, 0.03, 0.4, 0.1), (60.0, 0.01, 0.01, 0.5, 0.15), (100.0, 0.02, 0.02, 0.0, 0.1),
                           (120.0, 0.03, 0.01, 0.5, 0.25), (140.0, 0.02, 0.02, 0.0, 0.1), (140.0, 0.01, 0.05, 0.3, 0.1),
                           (160.0, 0.02, 0.02, 0.0, 0.1), (160.0, 0.03, 0.01, 0.5, 0.25), (160.0, 0.01, 0.05, 0.3, 0.1)]:
    low = min(tth0, 180.0 - tth0)  # the mirror angle below 90 has the same reach
    reach = low - np.degrees(np.arccos(min(1.0, np.sqrt(1 + (S + D) ** 2) * np.cos(np.radians(low)))))
    side = 1.0 if tth0 > 90 else -1.0
    pts = np.array([float(f32(tth0 + side * u)) for u in np.linspace(-3 * g, reach + 3 * g, 25)])
    out = run(pv_lines(eta, g, S, D, pts, tth0))
    want = fcj_direct(pts, tth0, eta, g, S, D)
    err = np.abs(out[:, 0] - want).max() / want.max()
    ref.check(err <= 1e-2, f"Prof_Val({tth0}, S {S}, D {D}) against the direct integral: {err:.4f} of the peak")

# Derivatives against central differences of the brute-force convolution.
# dP/d2theta0 is the convolution of the symmetric derivative, i.e. -dP/d2theta
# at fixed geometry.  The asymmetry derivatives use the closed-form
# normalisation, good to a few per cent.
for tth0, S, D, eta, g in [(10.0, 0.02, 0.03, 0.4, 0.1), (30.0, 0.03, 0.015, 0.6, 0.08), (15.0, 0.012, 0.012, 0.3, 0.1)]:
    pts = tth0 + np.array([-0.5, -0.15, -0.04, 0.0, 0.05])
    out = run(pv_lines(eta, g, S, D, pts, tth0))
    h = 1e-4
    fd = {"t": [], "g": [], "e": [], "s": [], "d": []}
    for x in pts:
        x = float(f32(x))
        fd["t"].append((fcj(x - h, tth0, eta, g, S, D) - fcj(x + h, tth0, eta, g, S, D)) / (2 * h))
        fd["g"].append((fcj(x, tth0, eta, g + h, S, D) - fcj(x, tth0, eta, g - h, S, D)) / (2 * h))
        fd["e"].append((fcj(x, tth0, eta + 0.01, g, S, D) - fcj(x, tth0, eta - 0.01, g, S, D)) / 0.02)
        fd["s"].append((fcj(x, tth0, eta, g, S + h, D) - fcj(x, tth0, eta, g, S - h, D)) / (2 * h))
        fd["d"].append((fcj(x, tth0, eta, g, S, D + h) - fcj(x, tth0, eta, g, S, D - h)) / (2 * h))
    for col, key, tol in ((1, "t", 2.5e-2), (2, "g", 3e-2), (3, "e", 2e-2), (4, "s", 8e-2), (5, "d", 8e-2)):
        want = np.array(fd[key])
        err = np.abs(out[:, col] - want).max() / np.abs(want).max()
        ref.check(err <= tol, f"Prof_Val({tth0}, S {S}, D {D}) d/d{key}: max error {err:.4f} of the largest")

# The sum-and-difference reading: A1 = S + D, A2 = D - S.
S, D, tth0 = 0.01, 0.03, 12.0
pts = tth0 + np.array([-0.3, -0.05, 0.0, 0.04])
sd = run(pv_lines(0.4, 0.1, S, D, pts, tth0))
hp = run(pv_lines(0.4, 0.1, S + D, D - S, pts, tth0, hps=1))
for a, b in zip(sd, hp):
    ref.check(abs(a[0] - b[0]) <= 1e-6 * abs(a[0]), "use_hps value")
    ref.check(abs(b[4] - (a[4] + a[5]) / 2) <= 1e-4 * (abs(a[4]) + abs(a[5])) + 1e-5, "use_hps dP/dA1")
    ref.check(abs(b[5] - (a[5] - a[4]) / 2) <= 1e-4 * (abs(a[4]) + abs(a[5])) + 1e-5, "use_hps dP/dA2")

# Area: each normalised shape integrates to 1 (Gaussian, and the Lorentzian
# over a wide window compared with its analytic truncated area).
for tth0, S, D, eta in [(8.0, 0.02, 0.03, 0.0), (45.0, 0.03, 0.01, 0.0), (120.0, 0.02, 0.02, 0.0), (20.0, 0.0, 0.0, 0.0),
                        (25.0, 0.02, 0.02, 1.0)]:
    half = 30.0 if eta else 2.5
    grid = np.linspace(tth0 - half, tth0 + half, 30001 if eta else 10001)
    body = " ".join(repr(float(v)) for v in grid)
    y = np.array(run([f"cpv {tth0} {eta} 0.1 {S} {D} {len(grid)} {body}"])[0])
    area = integrate.simpson(y, x=grid.astype(np.float32).astype(np.float64))
    want = 1.0 if eta == 0 else 2 / np.pi * np.arctan(2 * half / 0.1)
    ref.check(abs(area - want) < 2e-3, f"area at {tth0}, S {S}, D {D}, eta {eta}: {area} (expected {want})")

# Closed-form integrals in double precision.
for psi, t in [(0.1, 0.3), (0.25, 0.26), (1.2, 1.4), (0.7, 0.7)]:
    got = run([f"dfunc {psi} {t}"])[0][0]
    s, sg = np.sin(t), np.sin(psi)
    want = np.pi / 2 if abs(psi - t) < 1e-5 else 0.5 * (np.arcsin(min(1, (sg - s * s) / abs(s * (sg - 1))))
                                                       - np.arcsin(max(-1, -(s * s + sg) / abs(s * (sg + 1)))))
    ref.check(abs(got - want) <= 2e-6, f"Dfunc_Int({psi}, {t}) = {got}, expected {want}")
for psi in (0.05, 0.6, 1.3, 2.0):
    got = run([f"extra {psi}"])[0][0]
    want = 0.25 * (np.log(abs(1 + np.sin(psi))) - np.log(abs(np.sin(psi) - 1)))
    ref.check(abs(got - want) <= 2e-6 * abs(want) + 1e-7, f"Extra_Int({psi}) = {got}, expected {want}")

ref.finish()
