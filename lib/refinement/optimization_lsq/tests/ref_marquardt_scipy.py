"""The Marquardt fits of a weighted peak on a background against
scipy.optimize.least_squares: chi2 to 1e-5 relative, and the standard
deviations against sqrt(diag(inv(J^T W J))) at the optimum.  One cycle from
the start against the Levenberg-Marquardt step that scipy solves,
(C + lambda diag C) d = J^T W r with C = J^T W J, lambda raised tenfold until
chi2 does not grow: the same number of trials and the same shift to 1e-4."""
import telk_reference as ref

np = ref.require("numpy")
opt = ref.require("scipy.optimize")

data = np.array([l.split() for l in ref.run_driver(["data"]).splitlines()], float)
x, y, w = data.T


def model(a):
    g = np.exp(-0.5 * ((x - a[1]) / a[2])**2)
    return a[0] * g + a[3] + a[4] * x


def jac(a):
    uu = (x - a[1]) / a[2]
    g = np.exp(-0.5 * uu**2)
    return np.column_stack([g, a[0] * g * uu / a[2], a[0] * g * uu**2 / a[2], np.ones_like(x), x])


sw = np.sqrt(w)
res = opt.least_squares(lambda a: sw * (y - model(a)), [800, 35, 2, 40, 0.6], jac=lambda a: -sw[:, None] * jac(a),
                        xtol=1e-14, ftol=1e-14, gtol=1e-14)
chi2_ref = np.sum(res.fun**2) / (len(x) - 5)
J = jac(res.x)
sig_ref = np.sqrt(np.diag(np.linalg.inv(J.T @ (w[:, None] * J))))

start = np.array([800, 35, 2, 40, 0.6])
linalg = ref.require("scipy.linalg")


def chi2_of(a):
    return np.sum(w * (y - model(a)) ** 2) / (len(x) - 5)


for lam0 in (0.001, 0.1, 10.0):
    J = jac(start)
    C = J.T @ (w[:, None] * J)
    beta = J.T @ (w * (y - model(start)))
    lam, trials = lam0, 0
    while True:
        trials += 1
        shift = linalg.solve(C + lam * np.diag(np.diag(C)), beta, assume_a="sym")
        if chi2_of(start + shift) <= chi2_of(start) or trials == 40:
            break
        lam *= 10
    d = {}
    for line in ref.run_driver(["step", lam0]).splitlines():
        k, _, rest = line.partition(" ")
        d[k] = rest
    got = np.array(d["values"].split(), float) - start
    ref.check(d["ifail"] == "0" and int(d["trials"]) == trials, f"step at lambda {lam0}: {d['trials']} trials, scipy {trials}")
    ref.check(np.all(np.abs(got - shift) <= 1e-4 * np.abs(shift) + 1e-6 * np.abs(start)),
              f"step at lambda {lam0}: shift {got} against scipy {shift}")

for variant in ("v1", "v2"):
    d = {}
    for line in ref.run_driver(["marq", variant]).splitlines():
        k, _, rest = line.partition(" ")
        d[k] = rest
    chi2 = float(d["chi2"])
    values = np.array(d["values"].split(), float)
    sig = np.array(d["sigmas"].split(), float)
    ref.check(d["reached"] == "1", f"{variant}: not converged")
    ref.check(abs(chi2 - chi2_ref) <= 1e-5 * chi2_ref, f"{variant}: chi2 {chi2} against {chi2_ref}")
    ref.check(np.all(np.abs(values - res.x) <= 1e-3 * np.abs(sig_ref) + 1e-6 * np.abs(res.x)),
              f"{variant}: values {values} against {res.x}")
    ref.check(np.all(np.abs(sig - sig_ref) <= 1e-3 * sig_ref), f"{variant}: sigmas {sig} against {sig_ref}")
ref.finish()
