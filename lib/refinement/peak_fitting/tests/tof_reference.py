"""The time-of-flight peak fit against the same model written in numpy and
fitted with scipy.optimize.least_squares: back-to-back exponentials
convolved with a Gaussian (and, with eta, its Lorentzian counterpart
through the exponential integral), sigma^2 = Sig-1 d^2 + Sig-0 with
d = TOF / d2tof, on a straight background.  Patterns made in numpy with
Poisson noise (fixed seed): one with two Gaussian peaks, one with a
Lorentzian share.  Argument: the peak_fit_driver."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "tests", "reference"))
import telk_reference as ref  # noqa: E402

np = ref.require("numpy")
opt = ref.require("scipy.optimize")
special = ref.require("scipy.special")
driver = sys.argv[1]
work = tempfile.mkdtemp(prefix="tof_fit_")
D2TOF = 5000.0
LN2 = 8 * np.log(2)


def exp_erfc(u, y):
    """exp(u) erfc(y) without overflow: through erfcx where y >= 0
    (u - y^2 = -dt^2 / (2 s2) there), directly where y < 0 (u < 0)."""
    yp = np.maximum(y, 0)
    a = np.exp(u - yp * yp) * special.erfcx(yp)
    b = np.exp(np.minimum(u, 0)) * special.erfc(np.minimum(y, 0))
    return np.where(y >= 0, a, b)


def omega(dt, alpha, beta, H, eta):
    s2 = H * H / LN2
    k = 1 / np.sqrt(2 * s2)
    N = alpha * beta / (2 * (alpha + beta))
    y = (alpha * s2 + dt) * k
    w = (beta * s2 - dt) * k
    u = alpha / 2 * (alpha * s2 + 2 * dt)
    v = beta / 2 * (beta * s2 - 2 * dt)
    G = N * (exp_erfc(u, y) + exp_erfc(v, w))
    if eta == 0:
        return G
    p = alpha * dt + 1j * alpha * H / 2
    q = -beta * dt + 1j * beta * H / 2
    e1 = lambda z: np.exp(z) * special.exp1(z)  # noqa: E731
    L = N * (-2 / np.pi) * (np.imag(e1(p)) + np.imag(e1(q)))
    return (1 - eta) * G + eta * L


def model(x, lo, hi, par, npk, eta_free):
    alpha, beta, sig1 = par[0], par[1], par[2]
    eta = par[3] if eta_free else 0.0
    b1, b2 = par[4], par[5]
    y = b1 + (x - lo) / (hi - lo) * (b2 - b1)
    for k in range(npk):
        pos, inten = par[6 + 2 * k], par[7 + 2 * k]
        d = pos / D2TOF
        H = 2.35482 * np.sqrt(abs(sig1 * d * d + SIG0))
        y = y + inten * omega(x - pos, alpha, beta, H, eta)
    return y


cases = [
    ("gauss", 0.0, [(12000.0, 3.0e4), (12900.0, 1.2e4)], 0.05, 0.02, 60.0),
    ("lorentz", 0.3, [(15000.0, 5.0e4)], 0.04, 0.03, 90.0),
]
SIG0 = 4.0
rng = np.random.default_rng(77)
for tag, eta, peaks, alpha, beta, sig1 in cases:
    lo, hi = peaks[0][0] - 500, peaks[-1][0] + 600
    x = np.arange(lo, hi, 4.0)
    truth = [alpha, beta, sig1, eta, 50.0, 40.0] + [v for p in peaks for v in p]
    y = rng.poisson(model(x, lo, hi, np.array(truth), len(peaks), eta != 0)).astype(float)
    s = np.sqrt(np.maximum(y, 1))
    data = os.path.join(work, tag + ".xy")
    np.savetxt(data, np.c_[x, y, s], fmt="%.6f")
    # Both start from the same offset values; the range ends lie outside the points.
    start = [alpha * 1.3, beta * 0.8, sig1 * 1.5, 0.5 * eta, y[0], y[-1]]
    for p, i in peaks:
        start += [p + 3.0, 0.8 * i]
    args = [driver, "--tof", data, f"{lo - 1:.3f}", f"{hi + 1:.3f}", str(D2TOF), f"{start[0]}", f"{start[1]}", "0",
            f"{start[2]}", str(SIG0), f"{start[3]}"] + [f"{start[6 + 2 * k]}:{start[7 + 2 * k]}" for k in range(len(peaks))]
    out = subprocess.run(args, capture_output=True, text=True).stdout
    got = {}
    for line in out.splitlines():
        w = line.split()
        if len(w) == 3:
            got[w[0]] = (float(w[1]), float(w[2]))
        elif len(w) == 2 and w[0] == "chi2":
            got["chi2"] = float(w[1])
    if not ref.check("chi2" in got, f"{tag}: the driver gave no fit: {out[-300:]}"):
        continue
    free = [0, 1, 2] + ([3] if eta else []) + [4, 5] + list(range(6, 6 + 2 * len(peaks)))

    def resid(q):
        par = np.array(start, dtype=float)
        par[free] = q
        return (y - model(x, lo - 1, hi + 1, par, len(peaks), eta != 0)) / s

    sol = opt.least_squares(resid, np.array(start)[free], x_scale="jac", xtol=1e-12, ftol=1e-12, gtol=1e-12)
    J = sol.jac
    cov = np.linalg.inv(J.T @ J)
    esd = np.sqrt(np.diag(cov))
    chi2 = 2 * sol.cost / (len(x) - len(free))
    print(f"{tag}: reduced chi2 {got['chi2']:.5f} / scipy {chi2:.5f}")
    ref.check(abs(got["chi2"] - chi2) <= 1e-3 * chi2, f"{tag}: chi2 {got['chi2']} against {chi2}")
    names = ["Global-alpha", "Global-beta", "Global-Sig-1"] + (["Global-eta"] if eta else []) + \
        ["background_1", "background_2"] + [n for k in range(len(peaks)) for n in (f"TOF___Pos_{k + 1}", f"Intensity_{k + 1}")]
    for name, v, e in zip(names, sol.x, esd):
        mine, mine_e = got[name]
        print(f"  {name}: {mine:.6g} ({mine_e:.3g}) / {v:.6g} ({e:.3g})")
        tol = 0.05 * e if "Pos" in name else max(5e-3 * abs(v), 0.05 * e)
        ref.check(abs(mine - v) <= tol, f"{tag}: {name} {mine} against {v} (esd {e})")
        ref.check(abs(mine_e - e) <= 0.05 * e, f"{tag}: e.s.d. of {name} {mine_e} against {e}")
ref.finish()
