"""The simulated pattern file (.sim, Dum 1) of a zdvk pattern calculation.

brucite calculated (Job 2): the header holds the first x, the step, the last
x and the title without "COMM"; one count per point, eight a line; the
counts are Poisson deviates of the calculated profile (scipy kstest of their
randomized Poisson probability transform; (sim - calc) / sqrt(calc) of mean
0 and deviation 1);
the profile file written after it takes the same counts as Yobs.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
stats = ref.require("scipy.stats")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="sim-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    lines = f.read().splitlines()
for i, l in enumerate(lines):
    if i and lines[i - 1].startswith("!Job Npr Nph"):
        w = l.split()
        w[0], w[7] = "2", "1"
        lines[i] = "".join(f"{v:>4}" for v in w)
with open(os.path.join(work, "sim.pcr"), "w") as f:
    f.write("\n".join(lines) + "\n")
res = subprocess.run([zdvk, "sim", "brucite"], cwd=work, capture_output=True, text=True)
ref.check(res.returncode == 0 and "not written" not in res.stdout, f"zdvk: {res.stdout[-1500:]}")
with open(os.path.join(work, "sim.sim")) as f:
    sim = f.read().splitlines()
x0, step, x1 = (float(v) for v in (sim[0][0:16], sim[0][16:32], sim[0][32:48]))
ref.check((x0, step, x1) == (5.0, 0.02, 150.0), f"header {sim[0]!r}")
ref.check(sim[0][48:] == "   Brucite Mg(OH)2, X-ray Cu K-alpha1/K-alpha2, March-Dollase (001)", f"title {sim[0][48:]!r}")
counts = [int(l[i:i + 10]) for l in sim[1:] for i in range(0, len(l), 10)]
ref.check(all(len(l) == 80 for l in sim[1:-1]), "eight counts a line")
with open(os.path.join(work, "sim.prf")) as f:
    prf = f.read().splitlines()
head = next(i for i, l in enumerate(prf) if l.startswith(" 2Theta"))
npt = int(prf[1].split()[1])
rows = np.array([[float(v) for v in l.split("\t")[:3]] for l in prf[head + 1:head + 1 + npt]])
ref.check(len(counts) == npt == 7251, f"{len(counts)} counts for {npt} points")
calc = rows[:, 2]
ref.check(np.array_equal(rows[:, 1], np.array(counts, dtype=float)), "the profile file's Yobs are not the counts of the .sim")
# Randomized probability transform of each count under Poisson(calc): uniform on (0, 1).
sel = calc > 1
k = np.array(counts)[sel]
mu = calc[sel]
v = np.random.default_rng(7).uniform(size=k.size)
u = stats.poisson.cdf(k - 1, mu) + v * stats.poisson.pmf(k, mu)
p = stats.kstest(u, "uniform").pvalue
ref.check(sel.sum() > 5000 and p > 1e-4, f"counts against Poisson(calc): kstest p = {p:.2e}")
z = (k - mu) / np.sqrt(mu)
ref.check(abs(z.mean()) < 0.05 and abs(z.std() - 1) < 0.05, f"(sim - calc)/sqrt(calc): mean {z.mean():.3f}, sd {z.std():.3f}")
ref.check(all(c >= 0 for c in counts), "counts are not negative")

ref.finish()
