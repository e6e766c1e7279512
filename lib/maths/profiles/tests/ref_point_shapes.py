"""The unit-area point shapes: every one integrates to 1 (scipy quad over the
driver's values), and the pseudo-Voigt and split pseudo-Voigt agree with
cfityk's PseudoVoigt and SplitPseudoVoigt scaled to the same area (fityk
mixes unit-height curves: its pseudo-Voigt shape is converted).  The TCH
width and mixing with their derivatives, and the unit-width pseudo-Voigt with
its derivatives (the forms the refinement's profiles use), against numpy in
double precision within 1e-6 of each quantity's largest value."""
import os
import shutil
import tempfile

import telk_reference as ref

np = ref.require("numpy")
integrate = ref.require("scipy.integrate")


def values(name, par, xs):
    line = f"shape {name} {len(par)} " + " ".join(repr(float(p)) for p in par) + f" {len(xs)} " + \
        " ".join(repr(float(x)) for x in xs) + "\n"
    return np.array([float(v) for v in ref.run_driver(stdin=line).split()])


# Areas: each shape on a dense table, integrated by quad on its interpolant
# piecewise, plus the analytic Lorentzian tails beyond the table.
SHAPES = [("gauss", (0.7,), -6, 6), ("lorentz", (0.7,), -2000, 2000), ("pv", (0.7, 0.3), -2000, 2000),
          ("spv", (0.5, 0.9, 0.2, 0.6), -2000, 2000), ("tch", (0.5, 0.3), -2000, 2000),
          ("b2b", (2.0, 3.0), -30, 30), ("exp", (1.5,), 0, 40), ("hat", (0.8,), -0.4, 0.4),
          ("ikeda", (2.0, 0.5, 0.4), 0, 120)]
for name, par, lo, hi in SHAPES:
    xs = np.concatenate([-np.geomspace(-lo, 1e-6, 4000) if lo < 0 else [], np.geomspace(1e-6, hi, 4000) if hi > 0 else []])
    xs = np.unique(np.concatenate([xs, np.linspace(lo, hi, 20001)]))
    ys = values(name, par, xs)
    area, _ = integrate.quad(lambda x: np.interp(x, xs, ys), lo, hi, limit=2000, points=[0.0])
    # Lorentzian tails beyond +-X carry (2/pi) atan(H / 2X) of the Lorentzian share.
    if name in ("lorentz", "pv", "spv", "tch"):
        area += ys[0] * abs(lo) + ys[-1] * hi  # a Lorentzian tail beyond X holds X f(X) to first order
    ref.check(abs(area - 1.0) <= 2e-3, f"{name}: area {area}")
    print(f"{name}: area {area:.6f}")

# TCH: H = P^(1/5), q = HL/H, eta = 1.36603 q - 0.47719 q^2 + 0.11116 q^3 and
# the derivatives by the chain rule, in double precision.
C = (1.0, 2.69269, 2.42843, 4.47163, 0.07842, 1.0)
cases = [(hg, hl) for hg in (0.01, 0.05, 0.2, 0.7, 2.5) for hl in (0.001, 0.03, 0.1, 0.6, 3.0)]
got = np.array([[float(v) for v in ln.split()] for ln in
                ref.run_driver(stdin="".join(f"tch {hg!r} {hl!r}\n" for hg, hl in cases)).splitlines()])
want = []
for hg, hl in cases:
    P = sum(c * hg ** (5 - k) * hl ** k for k, c in enumerate(C))
    dPg = sum(c * (5 - k) * hg ** (4 - k) * hl ** k for k, c in enumerate(C) if k < 5)
    dPl = sum(c * k * hg ** (5 - k) * hl ** (k - 1) for k, c in enumerate(C) if k > 0)
    H = P ** 0.2
    dHg, dHl = 0.2 * P ** -0.8 * dPg, 0.2 * P ** -0.8 * dPl
    q = hl / H
    eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3
    de = 1.36603 - 2 * 0.47719 * q + 3 * 0.11116 * q * q
    want.append((H, max(eta, 1e-6), dHg, dHl, de * (-hl / H ** 2 * dHg), de * (1 / H - hl / H ** 2 * dHl)))
want = np.array(want)
for j, name in enumerate(("H", "eta", "dH/dHG", "dH/dHL", "deta/dHG", "deta/dHL")):
    col = want[:, j]
    # near q = 1 deta/dHL cancels: errors relative to the column's largest value
    err = np.abs(got[:, j] - col) / np.max(np.abs(col))
    k = int(np.argmax(err))
    ref.check(err[k] <= 1e-6, f"TCH {name} at HG, HL {cases[k]}: {got[k, j]} vs numpy {col[k]} ({err[k]:.1e})")
# Unit-width pseudo-Voigt: N = eta (2/pi)/(1+4x2) + (1-eta) 2 sqrt(ln2/pi) exp(-4 ln2 x2),
# DX2 = -dN/dx2, DEta = dN/deta; the unit-height mixture U = eta/(1+4x2) + (1-eta) exp(-4 ln2 x2).
cases = [(eta, x2) for eta in (0.0, 0.2, 0.5, 0.9, 1.0) for x2 in (0.0, 0.01, 0.25, 1.0, 4.0, 30.0)]
got = np.array([[float(v) for v in ln.split()] for ln in
                ref.run_driver(stdin="".join(f"pvunit {e!r} {x!r}\n" for e, x in cases)).splitlines()])
ln2 = np.log(2.0)
for j, name in enumerate(("N", "DX2", "DEta", "U", "U_DEta")):
    col = []
    for eta, x2 in cases:
        L, G = 1 / (1 + 4 * x2), np.exp(-4 * ln2 * x2)
        ln_, gn = 2 / np.pi, 2 * np.sqrt(ln2 / np.pi)
        col.append((eta * ln_ * L + (1 - eta) * gn * G, eta * ln_ * 4 * L * L + (1 - eta) * gn * 4 * ln2 * G,
                    ln_ * L - gn * G, eta * L + (1 - eta) * G, L - G)[j])
    col = np.array(col)
    err = np.abs(got[:, j] - col) / np.max(np.abs(col))
    k = int(np.argmax(err))
    ref.check(err[k] <= 1e-6, f"pseudo-Voigt {name} at eta, x2 {cases[k]}: {got[k, j]} vs numpy {col[k]} ({err[k]:.1e})")

cfityk = shutil.which("cfityk")
if cfityk is None:
    print("SKIP: cfityk is not installed (area checks done)")
    ref.finish()
    raise SystemExit(0)
work = tempfile.mkdtemp(prefix="point-shapes-")
A_L, A_G = np.pi, np.sqrt(np.pi / np.log(2.0))
cases = []
for H in (0.05, 0.4, 2.0):
    for eta in (0.0, 0.3, 0.8, 1.0):
        mix = eta * A_G / (A_L * (1.0 - eta) + eta * A_G)
        cases.append(("pv", (H, eta), np.linspace(-6 * H, 6 * H, 121),
                      f"PseudoVoigt(height=1, center=0, hwhm={H / 2}, shape={mix})"))
for H1, H2, e1, e2 in ((0.2, 0.2, 0.5, 0.5), (0.1, 0.3, 0.0, 1.0), (0.4, 0.15, 0.8, 0.2)):
    cases.append(("spv", (H1, H2, e1, e2), np.linspace(-6 * H1, 6 * H2, 161),
                  f"SplitPseudoVoigt(height=1, center=0, hwhm1={H1 / 2}, hwhm2={H2 / 2}, shape1={e1}, shape2={e2})"))
script = ["set autoplot = 0"]
for i, (_, _, xs, func) in enumerate(cases):
    grid = os.path.join(work, f"g{i}.xy")
    np.savetxt(grid, np.c_[xs, np.zeros_like(xs)], fmt="%.9f")
    script += [f"@0 < '{grid}'", f"%a{i} = {func}", f"print all: x, %a{i}(x) > '{work}/v{i}.txt'",
               f"print 'area', {i}, %a{i}.Area"]
_, areas = ref.run_cfityk(cfityk, script, work)
ref.check(len(areas) == len(cases), f"cfityk gave {len(areas)} areas for {len(cases)} cases")
for i, (name, par, xs, func) in enumerate(cases):
    if i not in areas:
        continue
    want = np.loadtxt(os.path.join(work, f"v{i}.txt"))[:, 1] / areas[i]
    got = values(name, par, xs)
    err = np.max(np.abs(got - want)) / np.max(want)
    ref.check(err <= 1e-5, f"{name} {par}: largest difference {err:.2e} of the peak")
shutil.rmtree(work, ignore_errors=True)
ref.finish()
