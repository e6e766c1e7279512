"""Samples of the random deviates against scipy.stats: Kolmogorov-Smirnov for
the continuous distributions, chi-square over the bulk for the discrete ones,
and the sample mean and variance against the published moments."""
import math
import telk_reference as ref

np, stats = ref.require("numpy", "scipy.stats")
N = 20000


def sample(name, *par, n=N):
    out = ref.run_driver([name, n, *par])
    return np.array([float(v) for v in out.split()])


def moments(label, x, dist, k=5.0):
    m, v = dist.mean(), dist.var()
    ref.check(abs(x.mean() - m) < k * math.sqrt(v / len(x)),
              f"{label}: mean {x.mean():.5g} vs {m:.5g}")
    m4 = dist.moment(4) - 4 * m * dist.moment(3) + 6 * m * m * dist.moment(2) - 3 * m ** 4
    ref.check(abs(x.var() - v) < k * math.sqrt(max(m4 - v * v, 1e-30) / len(x)),
              f"{label}: variance {x.var():.5g} vs {v:.5g}")


def ks(label, x, dist, with_moments=True):
    p = stats.kstest(x, dist.cdf).pvalue
    ref.check(p > 1e-4, f"{label}: KS p-value {p:.3g}")
    if with_moments:
        moments(label, x, dist)


def chi2(label, x, dist):
    x = x.astype(int)
    lo, hi = int(dist.ppf(0.001)), int(dist.ppf(0.999))
    ks_ = np.arange(lo, hi + 1)
    exp = dist.pmf(ks_) * len(x)
    keep = exp > 5
    obs = np.array([(x == k).sum() for k in ks_])[keep]
    exp = exp[keep]
    exp = exp * obs.sum() / exp.sum()
    p = stats.chisquare(obs, exp).pvalue
    ref.check(p > 1e-4, f"{label}: chi-square p-value {p:.3g}")
    moments(label, x.astype(float), dist)


ks("normal (Leva)", sample("normal"), stats.norm())
ks("normal Box-Muller", sample("normal_method", 2), stats.norm())
ks("normal ratio of uniforms", sample("normal_method", 3), stats.norm())
ks("exponential", sample("exponential"), stats.expon())
for s in (0.3, 1.0, 2.5, 30.0):
    ks(f"gamma {s}", sample("gamma", s), stats.gamma(s))
for df in (1, 2, 7):
    ks(f"chi-square {df}", sample("chi_square", df), stats.chi2(df))
for a, b in ((1, 1), (0.5, 0.7), (2.0, 5.0), (4.0, 1.5), (0.6, 3.0)):
    ks(f"beta {a} {b}", sample("beta", a, b), stats.beta(a, b))
for m in (1, 2, 3, 10):
    ks(f"Student t {m}", sample("student_t", m), stats.t(m), with_moments=m > 4)
ks("Cauchy", sample("cauchy"), stats.cauchy(), with_moments=False)
ks("Weibull 1.7", sample("weibull", 1.7), stats.weibull_min(1.7))
for h, b in ((0.0, 1.0), (1.5, 2.0), (3.0, 0.5)):
    ks(f"inverse Gauss {h} {b}", sample("inverse_gauss", h, b), stats.geninvgauss(h, b))
ks("von Mises 0", sample("von_mises", 0.0), stats.uniform(-math.pi, 2 * math.pi))
for k in (0.3, 0.5, 0.7, 2.0, 9.9):
    ks(f"von Mises {k}", sample("von_mises", k), stats.vonmises(k), with_moments=False)

x = sample("mvn").reshape(-1, 3)
cov = np.array([[4, 1, -0.5], [1, 2, 0.3], [-0.5, 0.3, 1.5]])
ref.check(np.allclose(x.mean(axis=0), [1, 2, 3], atol=0.05), f"mvn mean {x.mean(axis=0)}")
ref.check(np.allclose(np.cov(x.T), cov, atol=0.12), f"mvn covariance {np.cov(x.T)}")

for n, p in ((10, 0.5), (40, 0.2), (200, 0.3), (1000, 0.9), (60, 0.5)):
    chi2(f"binomial {n} {p}", sample("binomial", n, p), stats.binom(n, p))
for n, p in ((10, 0.5), (25, 0.15), (100, 0.6)):
    chi2(f"binomial modal {n} {p}", sample("binomial_modal", n, p), stats.binom(n, p))
for mu in (0.5, 4.0, 29.9):
    chi2(f"Poisson {mu}", sample("poisson", mu), stats.poisson(mu))
    chi2(f"Poisson product {mu}", sample("poisson_product", mu), stats.poisson(mu))
# p is the probability of the counted event: mean sk p / (1 - p)
# the normal approximations above a mean of 30: moments only
for mu in (30.0, 86.0, 87.0, 300.0, 500.0, 2000.0):
    moments(f"Poisson {mu}", sample("poisson", mu), stats.poisson(mu), k=6.0)
for sk, p in ((2.5, 0.4), (3.0, 0.7), (2.5, 0.71), (1.0, 0.9)):
    chi2(f"negative binomial {sk} {p}", sample("negative_binomial", sk, p), stats.nbinom(sk, 1 - p))

ref.finish()
