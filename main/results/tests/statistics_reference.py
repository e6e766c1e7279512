"""Pattern statistics of both point sets against numpy on the same arrays,
the Durbin-Watson statistic against statsmodels, and the correlation factor
against its limit for long runs of large residuals."""
import telk_reference as ref

np = ref.require("numpy")
stattools = ref.require("statsmodels.stats.stattools")

MAXR = 20000


def pattern(seed, npts=800, runs=False):
    rng = np.random.default_rng(seed)
    x = 10 + 0.1 * np.arange(npts)
    bk = 50 + 0.01 * np.arange(npts)
    yc = np.zeros(npts)
    for c in rng.uniform(15, 10 + 0.1 * npts - 5, 12):
        yc += rng.uniform(200, 2000) * np.exp(-0.5 * ((x - c) / 0.3) ** 2)
    if runs:  # a misfit: long runs of one sign, far above the noise
        y = bk + yc + 40 * np.sign(np.sin(x / 3)) * np.sqrt(bk + yc)
    else:
        y = rng.poisson(bk + yc).astype(float)
    var = np.maximum(y, 1.0)
    kr = np.where(yc > 1.0, 3 * MAXR + 1, 0)
    kr[5:9] = MAXR  # left out by the cycle
    regions = [(11.0, 11.5), (40.3, 42.0)]
    return [a.astype(np.float32) for a in (y, yc, bk, var)] + [kr, regions]


def excluded(n, regions):
    ex = np.zeros(n, bool)
    for lo, hi in regions:
        a, b = int((np.float32(lo) - np.float32(10)) / np.float32(0.1) + 1.5), \
            int((np.float32(hi) - np.float32(10)) / np.float32(0.1) + 1.5)
        ex[max(a, 1) - 1:min(b, n)] = True
    return ex


def fields(y, ycal, bk, var, sel, n_used, pp, dw_num):
    d = y - ycal
    ynet = y - bk
    ok = (np.abs(ycal) > 1e-10) & (np.abs(y) > 1e-10)
    dev = np.where(ok, y * np.log(np.abs(np.where(ok, y / np.where(ok, ycal, 1), 1))) - d, 0.0)
    s = dict(SumYdif=np.abs(d[sel]).sum(), SumYobs=y[sel].sum(), SumYcal=ycal[sel].sum(),
             SumwYobsSQ=(y * y / var)[sel].sum(), Residual=(d * d / var)[sel].sum(), SumYnet=ynet[sel].sum(),
             SumwYnetSQ=(ynet * ynet / var)[sel].sum(), Dev_Correction=(1 / ycal[sel]).sum() / 6,
             Deviance=2 * dev[sel].sum())
    s["DW_Stat"] = dw_num / s["Residual"]
    s["Rp"] = 100 * s["SumYdif"] / s["SumYobs"]
    s["Rwp"] = 100 * np.sqrt(s["Residual"] / s["SumwYobsSQ"])
    s["Rp_Conv"] = 100 * s["SumYdif"] / s["SumYnet"]
    s["Rwp_Conv"] = 100 * np.sqrt(s["Residual"] / s["SumwYnetSQ"])
    dof = n_used - pp
    s["Dof"] = dof
    s["Rexp"] = 100 * np.sqrt(dof / s["SumwYobsSQ"])
    s["Chi2"] = s["Residual"] / dof
    s["Dev_Star"] = s["Deviance"] / (s["Dev_Correction"] + dof)
    s["DW_Exp"] = 2 * ((n_used - 1) / dof - 3.0902 / np.sqrt(n_used + 2))
    s["GoF_Nsigma"] = (s["Chi2"] - 1) * np.sqrt(dof / 2)
    return s


def run(y, yc, bk, var, kr, regions, pp):
    text = f"{len(y)} {pp}\n" + "".join(f"{a:.9g} {b:.9g} {c:.9g} {v:.9g} {k}\n"
                                         for a, b, c, v, k in zip(y, yc, bk, var, kr))
    text += f"{len(regions)}\n" + "".join(f"{lo} {hi}\n" for lo, hi in regions)
    out = {}
    for line in ref.run_driver([], stdin=text).splitlines():
        k, v = line.split()
        out[k] = float(v)
    return out


for seed in range(3):
    y, yc, bk, var, kr, regions = pattern(seed)
    y, yc, bk, var = (a.astype(float) for a in (y, yc, bk, var))
    pp = 15
    got = run(y, yc, bk, var, kr, regions, pp)
    ex = excluded(len(y), regions)
    ycal = bk + yc
    r = (y - ycal) / np.sqrt(var)
    used = ~ex
    bragg = used & (kr != 0) & (kr != MAXR)
    dw_terms = np.zeros(len(y))
    idx = np.flatnonzero(used)
    dw_terms[idx[1:]] = np.diff(r[idx]) ** 2
    n_all = int((used & (kr != MAXR)).sum())
    n_bragg = int(bragg.sum())
    for key, sel, n_used in (("A", used, n_all), ("B", bragg, n_bragg)):
        want = fields(y, ycal, bk, var, sel, n_used, pp, dw_terms[sel].sum())
        for name, v in want.items():
            g = got[f"{key}.{name}"]
            ref.check(abs(g - v) <= 2e-4 * abs(v) + 1e-6, f"seed {seed} {key}.{name}: {g} vs {v}")
    dw = stattools.durbin_watson(r[used])
    ref.check(abs(got["A.DW_Stat"] - dw) <= 2e-4 * dw, f"seed {seed} DW {got['A.DW_Stat']} vs statsmodels {dw}")

# Long runs of residuals far above sigma: every weight u tends to 1, and Scor
# to sqrt(sum over runs of (sum r)^2 / sum r^2) over the Bragg points.
y, yc, bk, var, kr, regions = pattern(7, runs=True)
y, yc, bk, var = (a.astype(float) for a in (y, yc, bk, var))
got = run(y, yc, bk, var, kr, regions, 0)
ex = excluded(len(y), regions)
bragg = ~ex & (kr != 0) & (kr != MAXR)
bragg[0] = False
r = ((y - bk - yc) / np.sqrt(var))[bragg]
runs = np.split(r, np.flatnonzero(np.diff(np.sign(r)) != 0) + 1)
limit = np.sqrt(sum(run.sum() ** 2 for run in runs) / (r * r).sum())
ref.check(abs(got["Scor"] - limit) <= 0.03 * limit, f"Scor {got['Scor']} vs limit {limit}")
ref.check(got["Scor"] > 3, f"Scor {got['Scor']} of long runs")
ref.finish()
