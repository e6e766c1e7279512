"""Bragg R-factors of two overlapping Gaussian reflections against a numpy
partition of the observed counts in proportion to the calculated shares."""
import telk_reference as ref

np = ref.require("numpy")

x = np.arange(28.0, 33.0, 0.01, dtype=np.float64)
c = 2.0 * np.sqrt(np.log(2.0) / np.pi)


def gauss(pos, h):
    return (c / h) * np.exp(-4.0 * np.log(2.0) * ((x - pos) / h) ** 2)


refl = [(30.0, 0.25, 1000.0), (30.3, 0.3, 400.0)]
shapes = [gauss(p, h) * (np.abs(x - p) <= 8 * h) for p, h, _ in refl]
yc = sum(i * f for (_, _, i), f in zip(refl, shapes))
rng = np.random.default_rng(7)
for case in range(4):
    y = yc * (1.0 + 0.3 * (case > 0) * np.sin(7 * x + case)) + rng.normal(0, 0.5, x.size) * (case > 1)
    text = f"{x.size}\n" + "".join(f"{a:.9g} {b:.9g} {d:.9g}\n" for a, b, d in zip(x, y, yc))
    text += f"{len(refl)}\n" + "".join(f"{p} {h} {i}\n" for p, h, i in refl)
    out = ref.run_driver([], stdin=text).split()
    rb, rf = float(out[0]), float(out[1])
    ff = [float(v) for v in out[2:]]
    step = np.append(np.diff(x), x[-1] - x[-2])
    T = 1e-6 * y.max()
    ratio = np.where(np.abs(yc) > T, y / np.where(yc == 0, 1, yc), 1.0)
    obs = np.array([max(1e-8, i * np.sum(step * f * ratio)) for (_, _, i), f in zip(refl, shapes)])
    calc = np.array([i * np.sum(step * f) for (_, _, i), f in zip(refl, shapes)])
    want_rb = 100 * np.sum(np.abs(obs - calc)) / max(1.0, obs.sum())
    fo, fcalc = np.sqrt(obs), np.sqrt(calc)
    want_rf = 100 * np.sum(np.abs(fo - fcalc)) / max(1.0, fo.sum())
    ref.check(abs(rb - want_rb) <= 1e-3 + 1e-4 * want_rb, f"case {case}: R_Bragg {rb} vs {want_rb}")
    ref.check(abs(rf - want_rf) <= 1e-3 + 1e-4 * want_rf, f"case {case}: R_F {rf} vs {want_rf}")
    for k in range(len(refl)):
        ref.check(abs(ff[k] - obs[k]) <= 1e-4 * obs[k], f"case {case}: extracted {k} {ff[k]} vs {obs[k]}")
    if case == 0:
        ref.check(rb < 1e-3 and rf < 1e-3, f"perfect fit: {rb} {rf}")
ref.finish()
