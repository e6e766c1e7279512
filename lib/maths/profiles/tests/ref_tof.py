"""Time-of-flight shapes against scipy: erfc, exp(z) E1(z) with complex
arguments, and the back-to-back exponential and moderator-pulse shapes
against numerical convolutions of their defining functions."""
import telk_reference as ref

np, special, integrate = ref.require("numpy", "scipy.special", "scipy.integrate")


def run(lines):
    out = ref.run_driver(stdin="\n".join(lines) + "\n")
    return np.array([list(map(float, l.split())) for l in out.splitlines()])


# Complementary error function (rational fit, |rel err| < 1.2e-7) and its derivative.
xs = [-3.0, -1.2, -0.3, 0.0, 0.4, 1.0, 2.2, 4.0, 7.5]
out = run([f"erfc {x!r}" for x in xs])
for x, (e_sp, e_dp, d_sp, d_dp) in zip(xs, out):
    e = special.erfc(x)
    ref.check(abs(e_dp - e) <= 1.3e-7 * e, f"Derfcc({x}) = {e_dp}, scipy {e}")
    ref.check(abs(e_sp - e) <= 5e-7 * e, f"Erfcc({x}) = {e_sp}, scipy {e}")
    d = -2 / np.sqrt(np.pi) * np.exp(-x * x)
    ref.check(abs(d_dp - d) <= 1e-12 * abs(d) + 1e-300, f"Derfccp({x})")
    ref.check(abs(d_sp - d) <= 3e-7 * abs(d) + 1e-38, f"Erfccp({x})")

# exp(z) E1(z) across the series / continued-fraction boundary and on the negative real axis.
zs = [0.1 + 0.2j, 1 + 1j, -3 + 0.5j, 9.9 + 1j, 10.0 + 0j, 10.1 + 0.1j, 3 + 9.6j, 30 - 4j, 0.5 + 40j,
      -15 + 0j, -12 + 12j, -19.9 + 1j, -25 + 0j, -25 + 3j, -40 + 0.5j, 2e-3 + 1e-3j, 120 + 80j]
out = run([f"e1 {z.real!r} {z.imag!r}" for z in zs])
for z, (re, im) in zip(zs, out):
    want = np.exp(z) * special.exp1(complex(z))
    got = complex(re, im)
    tol = 5e-8 if abs(z) > 8 else 1e-12
    ref.check(abs(got - want) <= tol * abs(want), f"Expi_E1({z}) = {got}, scipy {want}")
# exp1 of a real argument through the real-valued exp1 and expi: e^x E1(x), and
# on the negative axis E1(-x) = -Ei(x) - j pi.
for x in (0.5, 12.0, 35.0):
    re, im = run([f"e1 {x!r} 0"])[0]
    ref.check(abs(re - np.exp(x) * special.exp1(x)) <= 5e-8 * re and im == 0.0, f"Expi_E1({x}) real axis")
for x in (5.0, 15.0, 25.0):
    re, im = run([f"e1 {-x!r} 0"])[0]
    w = np.exp(-x) * complex(-special.expi(x), -np.pi)
    ref.check(abs(complex(re, im) - w) <= 5e-8 * abs(w), f"Expi_E1({-x}) = {re}+{im}j, expi gives {w}")


# The continued-fraction branch is the fraction 1/(z+ 1/(1+ 1/(z+ 2/(1+ ... 120/(1+ 120/z)
# cut at level 120, to rounding: next to the negative real axis, where the fraction
# converges slowly, another cut or another form of it differs by 1e-8.
def fraction120(z):
    t = 0j
    for k in range(120, 0, -1):
        t = k / (1 + k / (z + t))
    return 1 / (z + t)


zs = [-20.659084718685605 + 0.60773735856719j, -21 + 0.3j, -24 + 1.5j, -30 + 2j, -20 - 4j, -35 + 0.01j,
      10.5 + 0.5j, 12 - 8j, 60 + 5j, 0.5 - 30j]
out = run([f"e1 {z.real!r} {z.imag!r}" for z in zs])
for z, (re, im) in zip(zs, out):
    want = fraction120(z)
    got = complex(re, im)
    ref.check(abs(got - want) <= 1e-13 * abs(want), f"Expi_E1({z}) = {got}, the 120-level fraction {want}")


def conv(shape, kernel, dt, lo, hi, brk):
    pts = sorted(p for p in brk if lo < p < hi)
    return integrate.quad(lambda t: shape(t) * kernel(dt - t), lo, hi, points=pts or None, limit=1000,
                          epsabs=0, epsrel=1e-10)[0]


def gauss_k(s2):
    return lambda x: np.exp(-x * x / (2 * s2)) / np.sqrt(2 * np.pi * s2)


def lor_k(h):
    return lambda x: (h / 2 / np.pi) / (x * x + h * h / 4)


# Back-to-back exponentials (normalised: rising rate a for t < 0, decay b for t > 0).
a, b = 0.4, 0.05


def b2b(t):
    return a * b / (a + b) * (np.exp(a * t) if t < 0 else np.exp(-b * t))


dts = [-40.0, -12.0, -3.0, 0.0, 2.5, 14.0, 70.0]
s2 = 25.0
out = run([f"jor {dt} {a} {b} {s2}" for dt in dts])
for dt, row in zip(dts, out):
    want = conv(b2b, gauss_k(s2), dt, dt - 400, dt + 400, [0.0])
    ref.check(abs(row[0] - want) <= 2e-6 * want + 1e-12, f"Tof_Jorgensen({dt}) = {row[0]}, convolution {want}")

H = 8.0
for eta in (0.0, 0.35, 1.0):
    out = run([f"jvd 1 {dt} {a} {b} {H} {eta}" for dt in dts])
    for dt, row in zip(dts, out):
        g = conv(b2b, gauss_k(H * H / (8 * np.log(2))), dt, dt - 400, dt + 400, [0.0])
        lo = conv(b2b, lor_k(H), dt, -600, 0, [dt]) + conv(b2b, lor_k(H), dt, 0, 8000, [dt])
        want = (1 - eta) * g + eta * lo
        ref.check(abs(row[0] - want) <= 2e-6 * want + 1e-10,
                  f"Tof_Jorgensen_VonDreele({dt}, eta {eta}) = {row[0]}, convolution {want}")
# Lorentzian part off: eta ignored.
out = run([f"jvd 0 {dt} {a} {b} {H} 0.9" for dt in dts])
for dt, row in zip(dts, out):
    want = conv(b2b, gauss_k(H * H / (8 * np.log(2))), dt, dt - 400, dt + 400, [0.0])
    ref.check(abs(row[0] - want) <= 2e-6 * want + 1e-10 and row[6] == 0.0, f"jvd without Lorentzian at {dt}")

# Moderator pulse of Ikeda and Carpenter; the shape approximates the (alpha t)^2
# term by exponentials of rates alpha (1 -+ 0.05), good to a few 1e-3.
al, be, kap, dsp, fb, Hc = 0.25, 0.05, 30.0, 1.2, 1.5, 6.0
lam = float(np.float32(np.float32(dsp) * np.float32(fb)))
R = np.exp(-81.799 / (kap * lam * lam))


def ic(t):
    if t <= 0:
        return 0.0
    d = al - be
    return al / 2 * ((1 - R) * (al * t) ** 2 * np.exp(-al * t) + 2 * R * al * al * be / d ** 3 *
                     (np.exp(-be * t) - np.exp(-al * t) * (1 + d * t + 0.5 * d * d * t * t)))


dts = [-10.0, -2.0, 5.0, 12.0, 20.0, 40.0, 100.0]
for lor, eta in ((0, 0.0), (1, 0.0), (1, 0.5), (1, 1.0)):
    out = run([f"carp {lor} {dt} {dsp} {al} {be} {Hc} {eta} {kap} {fb}" for dt in dts])
    wants = []
    for dt in dts:
        g = conv(ic, gauss_k(Hc * Hc / (8 * np.log(2))), dt, 0, max(dt, 0) + 3000, [dt])
        lo = conv(ic, lor_k(Hc), dt, 0, max(dt, 0) + 20000, [dt]) if lor else 0.0
        wants.append((1 - eta) * g + eta * lo)
    peak = max(wants)
    for dt, row, want in zip(dts, out, wants):
        ref.check(abs(row[0] - want) <= 4e-3 * peak,
                  f"Tof_Carpenter({dt}, lor {lor}, eta {eta}) = {row[0]}, convolution {want}")

# Each shape is normalised: the integral over dt is 1.
for line in (f"jor {{}} {a} {b} {s2}", f"jvd 0 {{}} {a} {b} {H} 0.5", f"carp 0 {{}} {dsp} {al} {be} {Hc} 0 {kap} {fb}"):
    grid = np.linspace(-150.0, 600.0, 7501)
    vals = run([line.format(t) for t in grid])[:, 0]
    area = integrate.simpson(vals, x=grid)
    ref.check(abs(area - 1.0) < 2e-3, f"area of '{line}' = {area}")

ref.finish()
