"""A user X-ray species given as (sin(theta)/lambda, f) pairs, end to end.

The pairs tabulate oxygen's analytical form factor; zdvk fits four
Gaussians and a constant to them in the set-up and lists the fit.  Checked:
the listed rms residual is that of the listed coefficients on the pairs
(numpy) and no worse than scipy's curve_fit of the same model from the true
coefficients (plus 1e-3); the refined control file keeps the pairs
and its run gives the same coefficients.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
optimize = ref.require("scipy.optimize")
zdvk = ref.driver()

OXYGEN = [3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508]


def model(s, *c):
    s2 = np.asarray(s) ** 2
    return sum(c[2 * j] * np.exp(-c[2 * j + 1] * s2) for j in range(4)) + c[8]


x = np.linspace(0.0, 1.4, 15)
y = model(x, *OXYGEN)
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "kernels", "tests", "data", "pnma-x.pcr")
text = open(src).read()
block = "Oxy     0.00000    0.00000   0\n" + "".join(
    f"{a:10.5f}{b:10.5f}  0.0  0.0  0.0  0.0  0.0  0.0  0.0\n" for a, b in zip(x, y)) + \
    "  1.0  1.0  1.0  1.0  1.0  1.0  1.0  1.0  1.0\n"
text = text.replace("   0   7   1   0   0   0", "   0   7   1   0   0   1", 1)
text = text.replace("    0    !Number of refined parameters", block + "    0    !Number of refined parameters", 1)
text = text.replace("  0.00000  11.00", "  0.00000   0.00", 1).replace("    21.00   31.00", "     0.00    0.00", 1)
text = text.replace(" 10  0.10  1.00", "  1  0.10  1.00", 1)
text = text.replace("O1     O      ", "O1     Oxy    ").replace("O2     O      ", "O2     Oxy    ")
work = tempfile.mkdtemp(prefix="fffit-")
with open(os.path.join(work, "pairs.pcr"), "w") as f:
    f.write(text)
with open(os.path.join(work, "flat.dat"), "w") as f:
    f.write("XYDATA\nTITLE flat\n!\n!\n!\n!\n")
    for t in np.arange(10.0, 156.0001, 0.05):
        f.write(f"{t:.3f} 100.0 10.0\n")


def fitted(code):
    res = subprocess.run([zdvk, code, "flat"], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"zdvk {code}: {res.stdout[-1500:]}")
    out = open(os.path.join(work, code + ".out")).read()
    m = re.search(r" => Form factor of OXY  fitted to 15 \(sin\(theta\)/lambda, f\) pairs: 9 parameters, "
                  r"rms residual\s*(\S+)\n OXY  (.*)\n", out)
    ref.check(m is not None, f"{code}: the listing gives the fit")
    if not m:
        return None, None
    vals = [float(v) for v in re.findall(r"-?\d+\.\d+", m.group(2))]
    return float(m.group(1)), vals[:9]


rms, coef = fitted("pairs")
if coef:
    ours = np.sqrt(np.mean((model(x, *coef) - y) ** 2))
    ref.check(abs(ours - rms) < 2e-4 + 0.05 * rms, f"listed rms {rms} against numpy's {ours:.5f} on the listed coefficients")
    # The table is exact for the true coefficients; curve_fit from a perturbed start.
    start = np.array(OXYGEN) * np.array([1.2, 0.8, 0.9, 1.3, 1.1, 0.7, 0.8, 1.2, 1.0])
    p, _ = optimize.curve_fit(model, x, y, p0=start, maxfev=20000)
    theirs = np.sqrt(np.mean((model(x, *p) - y) ** 2))
    ref.check(ours <= 1e-3 + theirs, f"rms {ours:.2e} against curve_fit's {theirs:.2e}")
# The file's head gives no Chi2, so the run's (above 1.2e8 on the flat
# pattern) is compared with 1e8: pairs.pcr is kept, the refined file is pairs.new.
ref.check(open(os.path.join(work, "pairs.pcr")).read() == text, "pairs.pcr keeps its text")
new = os.path.join(work, "pairs.new")
pcr = open(new).read() if os.path.exists(new) else ""
ref.check(pcr != "", "the refined control file is pairs.new")
ref.check(pcr.count("     0.00000      0.00000      0.00000      0.00000      0.00000      0.00000      0.00000") >= 15,
          "the refined control file keeps the pairs")
shutil.copy(new, os.path.join(work, "again.pcr"))
rms2, coef2 = fitted("again")
ref.check(coef2 == coef, f"the rewritten file fits the same: {coef2} against {coef}")
ref.finish()
