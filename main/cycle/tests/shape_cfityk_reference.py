"""Peak shapes against fityk's own functions (cfityk) at equal area.

pseudo-Voigt (code 5) against PseudoVoigt, Pearson VII (6) against Pearson7,
split pseudo-Voigt (11) against SplitPseudoVoigt, each scaled by the area
cfityk reports; the axial-divergence pseudo-Voigt (7 with S_L, D_L) against
FCJAsymm, scaled by its area (the integral over a window plus the symmetric
shape's tails outside it, times the ratio of the two at the window's edge).
Our shapes have unit area, so the values must agree point by point (FCJ: the
two quadratures agree to 1 % of the peak on both sides of 90 degrees).  fityk's
pseudo-Voigt mixes curves of unit height, codes 5 and 7 curves of unit area
(code 11 unit height again): the mixing is converted.  FCJAsymm mixes
unit-area curves as ours do.  All
cases go through one cfityk run and one driver run."""
import os
import shutil
import tempfile

import telk_reference as ref

np = ref.require("numpy")
cfityk = shutil.which("cfityk")
if cfityk is None:
    print("SKIP: cfityk is not installed")
    raise SystemExit(ref.SKIP)
work = tempfile.mkdtemp(prefix="shapes-cfityk-")

A_L, A_G = np.pi, np.sqrt(np.pi / np.log(2.0))  # areas of the unit-height Lorentzian and Gaussian (HWHM 1)


def height_mix(eta):
    """fityk mixes unit-height curves; codes 5 and 7 mix unit-area ones: the
    height mixing with the same Lorentzian share of the area."""
    return eta * A_G / (A_L * (1.0 - eta) + eta * A_G)


cases = []  # (label, kind, our parameters, grid, fityk function, symmetric twin or None, tolerance)


def add(label, kind, ours, xs, func, twin=None, tol=1e-4):
    cases.append((label, kind, ours, xs, func, twin, tol))


for H in (0.05, 0.3, 2.0):
    for eta in (0.0, 0.3, 0.7, 1.0):
        x0 = 40.0
        add(f"pseudo-Voigt H {H} eta {eta}", "pseudo-Voigt", (5, x0, H, eta, H, eta, 0, 0),
            x0 + np.linspace(-6 * H, 6 * H, 121), f"PseudoVoigt(height=1, center={x0}, hwhm={H / 2}, shape={height_mix(eta)})")
for H in (0.1, 1.0):
    for mexp in (0.8, 1.0, 1.5, 2.5, 5.0, 20.0):
        x0 = 60.0
        add(f"Pearson VII H {H} m {mexp}", "Pearson VII", (6, x0, H, mexp, H, mexp, 0, 0),
            x0 + np.linspace(-8 * H, 8 * H, 161), f"Pearson7(height=1, center={x0}, hwhm={H / 2}, shape={mexp})",
            tol=1e-4)
for HL, HR, eL, eR in ((0.2, 0.2, 0.5, 0.5), (0.1, 0.3, 0.0, 1.0), (0.4, 0.15, 0.8, 0.2), (1.0, 2.0, 0.3, 0.6)):
    x0 = 25.0
    add(f"split pseudo-Voigt {HL} {HR} {eL} {eR}", "split pseudo-Voigt", (11, x0, HL, eL, HR, eR, 0, 0),
        x0 + np.linspace(-6 * HL, 6 * HR, 161),
        f"SplitPseudoVoigt(height=1, center={x0}, hwhm1={HL / 2}, hwhm2={HR / 2}, shape1={eL}, shape2={eR})")
for x0 in (8.0, 20.0, 45.0, 140.0):
    for H, eta in ((0.1, 0.0), (0.25, 0.5)):
        for SL, DL in ((0.02, 0.02), (0.03, 0.01), (0.01, 0.05)):
            low = min(x0, 180.0 - x0)  # the mirror angle below 90 has the same reach
            reach = low - np.degrees(np.arccos(min(1.0, np.sqrt(1 + (SL + DL) ** 2) * np.cos(np.radians(low)))))
            lo, hi = (x0 - reach - 8 * H, x0 + 8 * H) if x0 < 90 else (x0 - 8 * H, x0 + reach + 8 * H)
            add(f"FCJ 2theta {x0} H {H} eta {eta} S/L {SL} D/L {DL}", "FCJ", (7, x0, H, eta, H, eta, SL, DL),
                np.arange(lo, hi, H / 40),
                f"FCJAsymm(height=1, center={x0}, hwhm={H / 2}, shape={eta}, h_l={DL}, s_l={SL})",
                twin=f"PseudoVoigt(height=1, center={x0}, hwhm={H / 2}, shape={height_mix(eta)})",
                tol=0.01)

# One cfityk session: each case's grid as a dataset, its values to a file
# and the areas of the functions that report one.
script = ["set autoplot = 0"]  # no gnuplot window
for i, (label, kind, ours, xs, func, twin, tol) in enumerate(cases):
    grid = os.path.join(work, f"g{i}.xy")
    np.savetxt(grid, np.c_[xs, np.zeros_like(xs)], fmt="%.9f")
    script += [f"@0 < '{grid}'", f"%a{i} = {func}", f"print all: x, %a{i}(x) > '{work}/v{i}.txt'"]
    if twin:
        script += [f"%b{i} = {twin}", f"print all: x, %b{i}(x) > '{work}/w{i}.txt'", f"print 'area', {i}, %b{i}.Area"]
    else:
        script.append(f"print 'area', {i}, %a{i}.Area")
stdout, areas = ref.run_cfityk(cfityk, script, work)
ref.check(len(areas) == len(cases), f"cfityk gave {len(areas)} areas for {len(cases)} cases: {stdout[-500:]}")

rows = [(*ours, x) for (_, _, ours, xs, *_) in cases for x in xs]
text = "".join(str(int(r[0])) + " " + " ".join(repr(float(v)) for v in r[1:]) + "\n" for r in rows)
got_all = np.array([float(v) for v in ref.run_driver(stdin=text).split()])

worst, at = {}, 0
for i, (label, kind, ours, xs, func, twin, tol) in enumerate(cases):
    got = got_all[at:at + len(xs)]
    at += len(xs)
    if i not in areas:
        continue
    v = np.loadtxt(os.path.join(work, f"v{i}.txt"))[:, 1]
    if twin:
        # Far from the asymmetric region FCJAsymm is the symmetric shape times
        # a constant k: the tails outside the window add k times the
        # symmetric shape's own tails.
        sym = np.loadtxt(os.path.join(work, f"w{i}.txt"))[:, 1]
        k = v[-1] / sym[-1] if ours[1] < 90 else v[0] / sym[0]
        area = np.trapz(v, xs) + k * (areas[i] - np.trapz(sym, xs))
    else:
        area = areas[i]
    want = v / area
    err = np.max(np.abs(got - want)) / np.max(want)
    ref.check(err <= tol, f"{label}: largest difference {err:.2e} of the peak (tolerance {tol})")
    worst[kind] = max(worst.get(kind, 0.0), err)
for k, v in worst.items():
    print(f"{k}: largest difference {v:.2e} of the peak")
ref.finish()
