"""The strong correlations of the listing against numpy's corrcoef: the
covariance of correlated samples goes to the listing report, and every pair
whose rounded correlation exceeds 50 % (and only those) must be listed with
numpy's value."""
import re

import telk_reference as ref

np = ref.require("numpy")

rng = np.random.default_rng(20261227)
for trial in range(5):
    n = 8
    mix = rng.normal(size=(n, n)) * (rng.random((n, n)) < 0.35) + np.eye(n)
    samples = rng.normal(size=(400, n)) @ mix.T
    cov = np.cov(samples, rowvar=False)
    corr = np.corrcoef(samples, rowvar=False)
    stdin = f"{n}\n" + "\n".join(" ".join(f"{v:.17g}" for v in row) for row in cov) + "\n"
    out = ref.run_driver(["correlations"], stdin=stdin)
    listed = {}
    for line in out.split("\n"):
        m = re.match(r" -> Correlation of parameter: Par_(\d+)\s+with: Par_(\d+)\s+->\s*(-?\d+)%", line)
        if m:
            listed[(int(m.group(1)), int(m.group(2)))] = int(m.group(3))
    expected = {}
    for i in range(n):
        for j in range(i + 1, n):
            r = 100 * corr[i, j]
            rounded = int(np.floor(abs(r) + 0.5)) * (1 if r >= 0 else -1)
            if rounded > 50:
                expected[(i + 1, j + 1)] = rounded
    ref.check(listed == expected, f"trial {trial}: listed {listed} expected {expected}")
    ref.check(out.split("\n")[0] == " => Parameters with Correlation greater that 50% ==>", "heading line")
ref.finish()
