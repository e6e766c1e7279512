"""The refinement cycles on a synthetic two-peak pattern against numpy and
scipy: the first cycle's normal equations against J^T W J and J^T W (y - yc)
with J from central differences of the calculation-only profile; the refined
values and e.s.d.s against scipy.optimize.least_squares; and Poisson patterns
of 20 fixed seeds refined from a perturbed start against the truth."""
import telk_reference as ref

np = ref.require("numpy")
optimize = ref.require("scipy.optimize")

TRUE = np.array([1500.0, 0.05, 0.25, 40.0, -0.5])
START = np.array([1300.0, 0.0, 0.3, 45.0, 0.0])
X = 26.0 + 0.02 * np.arange(500)


def call(mode, q, y, var, extra=""):
    text = f"{mode} {extra}\n" + " ".join(f"{v:.9g}" for v in q) + f"\n{len(X)}\n"
    text += "".join(f"{a:.9g} {b:.9g} {c:.9g}\n" for a, b, c in zip(X, y, var))
    return np.array(ref.run_driver([], stdin=text).split(), dtype=float)


def calc(q):
    return call("calc", q, np.zeros_like(X), np.ones_like(X))


# Noiseless observation; the weights of a Poisson pattern.
y0 = calc(TRUE)
var0 = np.maximum(y0, 1.0)

# One cycle: RJAC and VX.
out = call("matrix", START, y0, var0)
a, b = out[:25].reshape(5, 5), out[25:]
steps = np.array([0.5, 1e-3, 1e-4, 0.01, 1e-3])
jac = np.stack([(calc(START + h * e) - calc(START - h * e)) / (2 * h) for h, e in zip(steps, np.eye(5))], 1)
w = 1.0 / var0
ata = jac.T @ (jac * w[:, None])
atr = jac.T @ (w * (y0 - calc(START)))
for i in range(5):
    for j in range(i, 5):
        ref.check(abs(a[i, j] - ata[i, j]) <= 2e-3 * np.sqrt(ata[i, i] * ata[j, j]), f"RJAC({i+1},{j+1}) {a[i, j]} vs {ata[i, j]}")
    ref.check(abs(b[i] - atr[i]) <= 2e-3 * np.sqrt(ata[i, i]) * np.sqrt(np.sum(w * (y0 - calc(START)) ** 2)),
              f"VX({i+1}) {b[i]} vs {atr[i]}")


def model(q):
    yc = q[3] + q[4] * (X - 30.0)
    for c, r in ((30.0, 1.0), (31.2, 0.6)):
        yc = yc + q[0] * r * np.exp(-0.5 * ((X - c - q[1]) / q[2]) ** 2)
    return yc


def refine(y, var, threads=1):
    out = call("refine", START, y, var, f"30 {threads}")
    return out[:5], out[5:10], out[10], out[11], out[12]


# Against scipy from the same start, on one Poisson pattern.
rng = np.random.default_rng(100)
y = rng.poisson(model(TRUE)).astype(float)
var = np.maximum(y, 1.0)
q, esd, chi2, dw, conv = refine(y, var)
ref.check(conv == 1, "not converged")
fit = optimize.least_squares(lambda p: (y - model(p)) / np.sqrt(var), START, x_scale=np.abs(START) + 0.1,
                             xtol=1e-12, ftol=1e-12)
jw = fit.jac
cov = np.linalg.inv(jw.T @ jw) * max(1.0, np.sum(fit.fun ** 2) / (len(X) - 5))
sig = np.sqrt(np.diag(cov))
for k in range(5):
    ref.check(abs(q[k] - fit.x[k]) <= 0.1 * sig[k], f"value {k}: {q[k]} vs scipy {fit.x[k]} (esd {sig[k]})")
    ref.check(abs(esd[k] - sig[k]) <= 0.02 * sig[k], f"esd {k}: {esd[k]} vs {sig[k]}")
q4 = refine(y, var, threads=4)
ref.check(np.array_equal(q4[0], q) and np.array_equal(q4[1], esd), "4 threads differ from 1")

# Twenty seeds: every value within 3 e.s.d. of the truth.  The variances are
# the expected counts: weights from the observed counts bias a low background
# by about one count per point, which is the weighting's, not the solver's.
z = []
chis, dws = [], []
for seed in range(20):
    rng = np.random.default_rng(seed)
    y = rng.poisson(model(TRUE)).astype(float)
    var = model(TRUE)
    q, esd, chi2, dw, conv = refine(y, var)
    dev = (q - TRUE) / esd
    ref.check(conv == 1 and np.all(np.abs(dev) < 3), f"seed {seed}: deviations {dev}")
    z.extend(dev)
    chis.append(chi2)
    dws.append(dw)
rms = np.sqrt(np.mean(np.square(z)))
ref.check(0.8 <= rms <= 1.25, f"RMS of (refined - true)/esd {rms}")
ref.check(abs(np.mean(chis) - 1) < 0.1, f"mean Chi2 {np.mean(chis)}")
ref.check(abs(np.mean(dws) - 2) < 0.15, f"mean DW {np.mean(dws)}")
ref.finish()
