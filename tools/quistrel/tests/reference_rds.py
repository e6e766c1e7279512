"""Random_Direction_Search against scipy.optimize.minimize (Nelder-Mead) from
the same starts: both reach the same minimum of smooth analytic costs."""
import telk_reference as ref

np = ref.require("numpy")
opt = ref.require("scipy.optimize")


def cost(name, x):
    if name == "rosenbrock":
        return sum(100.0 * (x[i + 1] - x[i] ** 2) ** 2 + (1 - x[i]) ** 2 for i in range(len(x) - 1))
    if name == "booth":
        return (x[0] + 2 * x[1] - 7) ** 2 + (2 * x[0] + x[1] - 5) ** 2
    return sum((i + 1) * (x[i] - 0.5 * (i + 1)) ** 2 for i in range(len(x)))


for name, start, tol in (("quadratic", [3.0, -2.0, 1.0], 5e-3), ("booth", [-4.0, 6.0], 5e-3),
                         ("rosenbrock", [-1.2, 1.0], 0.05)):
    nm = opt.minimize(lambda v: cost(name, v), start, method="Nelder-Mead",
                      options={"xatol": 1e-8, "fatol": 1e-10, "maxiter": 20000})
    for seed in (1, 2, 3):
        out = ref.run_driver([name, str(seed)] + [str(v) for v in start]).split()
        x = np.array([float(v) for v in out[:len(start)]])
        fx, nfev = float(out[len(start)]), int(out[len(start) + 1])
        ref.check(np.abs(x - nm.x).max() < tol, "%s seed %d: %s against Nelder-Mead %s" % (name, seed, x, nm.x))
        ref.check(abs(fx - cost(name, x)) < 1e-3 * max(1.0, fx), "%s: reported cost %g" % (name, fx))
        ref.check(nfev <= 10001 + 64, "%s: %d evaluations" % (name, nfev))
ref.finish()
