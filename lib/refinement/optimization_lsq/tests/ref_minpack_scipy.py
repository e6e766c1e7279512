"""The Levenberg-Marquardt drivers against scipy.optimize.leastsq (MINPACK in
double precision): same minimum, same ending, and standard deviations equal
to sqrt(diag(cov_x)): for LM_DerV (a plain inverse) on every problem but the ill-conditioned
MGH17 (float Jacobian), for
LM_Der and LM_Dif (whose normalised matrix has the diagonal 1.00001 or
1.0001, a small regularisation) on the well-conditioned one.  The float
models of the drivers resolve the minimum to about 1e-6 of x (1e-5 for the
strongly correlated MGH17); lmdif runs with the single-precision difference
step (epsfcn = float epsilon) on both sides, so its Jacobian differs by
O(step): 1e-2 on its sigmas."""
import telk_reference as ref

np = ref.require("numpy")
opt = ref.require("scipy.optimize")

bard_y = np.array([0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39, 0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39])
x09 = np.array([4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625])
y09 = np.array([1.957e-1, 1.947e-1, 1.735e-1, 1.6e-1, 8.44e-2, 6.27e-2, 4.56e-2, 3.42e-2, 3.23e-2, 2.35e-2, 2.46e-2])
y17 = np.array([8.44e-1, 9.08e-1, 9.32e-1, 9.36e-1, 9.25e-1, 9.08e-1, 8.81e-1, 8.50e-1, 8.18e-1, 7.84e-1, 7.51e-1,
                7.18e-1, 6.85e-1, 6.58e-1, 6.28e-1, 6.03e-1, 5.80e-1, 5.58e-1, 5.38e-1, 5.22e-1, 5.06e-1, 4.90e-1,
                4.78e-1, 4.67e-1, 4.57e-1, 4.48e-1, 4.38e-1, 4.31e-1, 4.24e-1, 4.20e-1, 4.14e-1, 4.11e-1, 4.06e-1])
u = np.arange(1, 16.0)
v, w = 16 - u, np.minimum(u, 16 - u)
t3 = 0.1 * np.arange(1, 11)
x17 = 10.0 * np.arange(33)


def f_bard(b):
    return bard_y - (b[0] + u / (v * b[1] + w * b[2]))


def j_bard(b):
    d = v * b[1] + w * b[2]
    return np.column_stack([-np.ones(15), u * v / d**2, u * w / d**2])


PROBLEMS = {
    "rosenbrock": ([-1.2, 1.0], lambda x: np.array([10 * (x[1] - x[0]**2), 1 - x[0]]),
                   lambda x: np.array([[-20 * x[0], 10.0], [-1.0, 0.0]]), False),
    "bard": ([1.0, 1.0, 1.0], f_bard, j_bard, False),
    "box3d": ([0.0, 10.0, 20.0],
              lambda x: np.exp(-t3 * x[0]) - np.exp(-t3 * x[1]) - x[2] * (np.exp(-t3) - np.exp(-10 * t3)),
              lambda x: np.column_stack([-t3 * np.exp(-t3 * x[0]), t3 * np.exp(-t3 * x[1]),
                                         -(np.exp(-t3) - np.exp(-10 * t3))]), True),
    "mgh17": ([0.5, 1.5, -1.0, 0.01, 0.02],
              lambda b: y17 - (b[0] + b[1] * np.exp(-x17 * b[3]) + b[2] * np.exp(-x17 * b[4])),
              lambda b: np.column_stack([-np.ones(33), -np.exp(-x17 * b[3]), -np.exp(-x17 * b[4]),
                                         b[1] * x17 * np.exp(-x17 * b[3]), b[2] * x17 * np.exp(-x17 * b[4])]),
              False),
}

ENDINGS = [(1, "relative error in the sum of squares is at most"),
           (2, "relative error between x and the solution is at most"),
           (3, "are both at most"), (4, "orthogonal"), (5, "Number of calls"),
           (6, "No further reduction"), (7, "No further improvement")]


def info_code(text):
    for code, key in ENDINGS:
        if key in text:
            return code
    return 0


def parse(out):
    d = {}
    for line in out.splitlines():
        key, _, rest = line.partition(" ")
        d[key] = rest
    return (np.array(d["x"].split(), float), float(d["fnorm"]), np.array(d["sx"].split(), float),
            info_code(d["info"]), d["info"])


converged_same = 0
for name, (x0, f, jac, well) in PROBLEMS.items():
    for drv in ("der", "derv", "dif"):
        x, fnorm, sx, info, text = parse(ref.run_driver(["lm", name, drv]))
        kw = dict(ftol=1e-6, xtol=1e-6, gtol=0.0, maxfev=1000, full_output=True)
        if drv == "dif":
            xs, cov, infod, _, ier = opt.leastsq(f, x0, epsfcn=float(np.finfo(np.float32).eps), **kw)
        else:
            xs, cov, infod, _, ier = opt.leastsq(f, x0, Dfun=jac, **kw)
        fs = np.linalg.norm(infod["fvec"])
        tol = (1e-5 if name == "mgh17" else 1e-6) if drv != "dif" else 1e-4
        scale = np.maximum(np.abs(xs), 1e-3)
        ref.check(np.all(np.abs(x - xs) <= tol * scale + 1e-7),
                  f"{name} {drv}: x {x} against {xs}")
        ref.check(abs(fnorm - fs) <= max(1e-6 * fs, 1e-6), f"{name} {drv}: ||f|| {fnorm} against {fs}")
        ref.check(info in (1, 2, 3, 4) and ier in (1, 2, 3, 4), f"{name} {drv}: ended '{text}' / scipy {ier}")
        converged_same += info == ier
        if cov is not None and (well or (drv == "derv" and name != "mgh17")):
            sref = np.sqrt(np.diag(cov))
            stol = 1e-2 if drv == "dif" else 1e-3
            ref.check(np.all(np.abs(sx - sref) <= stol * np.maximum(sref, 1e-6)),
                      f"{name} {drv}: sx {sx} against {sref}")
print(f"same MINPACK info code in {converged_same} of {3 * len(PROBLEMS)} fits")
ref.finish()
