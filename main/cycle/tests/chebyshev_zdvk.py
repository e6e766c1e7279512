"""A Chebyshev background refined by zdvk on brucite with the pattern above
50 deg 2theta excluded: over the whole pattern the terms would see u in
[-1, -0.38] only, and with six of them the normal matrix would be far beyond
single precision (variance inflation near 1e8); their argument runs over the
fitted range instead, and the control file holds them over the whole one.

Runs: three terms from the example's start, then four, five and six terms
from the three-term result (the new terms from 0), as one adds terms to a fit.

Checked: every run converges; six terms fit at least as well as five (the
models are nested) and better than three; neither the six-term run nor the
three-term one needs double precision (the listing says when it does); the
six-term background is the weighted least-squares Chebyshev fit (numpy) of
the observed counts less zdvk's Bragg part, and zdvk's coefficients give
zdvk's background column.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="chebyshev-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    example = f.read()

THMIN, THMAX, EXCLUDED = 5.0, 150.0, (50.0, 150.0)
DOUBLE = "accumulated and solved in double precision"


def block_line(lines, heading, offset):
    return next(i for i, l in enumerate(lines) if heading in l) + offset


def three_terms(text):
    """The example with the excluded region and three Chebyshev terms refined:
    the codes of terms 4 and 5 (parameters 6 and 7) removed and those of
    parameters 8 to 15 moved down by two."""
    lines = text.split("\n")
    i = block_line(lines, "!Job Npr Nph Nba Nex", 1)
    w = lines[i].split()
    w[4] = "1"
    lines[i] = "".join(f"{v:>4}" for v in w)
    i = block_line(lines, "!NCY  Eps", 1)
    lines[i + 1:i + 1] = ["! Excluded regions (LowT  HighT) for Pattern#  1", f"{EXCLUDED[0]:12.2f}{EXCLUDED[1]:12.2f}"]
    i = block_line(lines, "Background coefficients/codes", 2)
    lines[i] = "".join(f"{c:12.2f}" for c in (31, 41, 51, 0, 0, 0))
    for k in range(i + 1, len(lines)):
        if not lines[k].startswith("!"):
            lines[k] = re.sub(r"(?<![\d.])(8|9|1[0-5])1(\.0+)(?![\d.])", lambda m: f"{int(m.group(1)) - 2}1{m.group(2)}".rjust(len(m.group(0))),
                              lines[k])
    text = "\n".join(lines)
    return re.sub(r"^(\s*)15(\s+!Number of refined parameters)", r"\g<1>13\2", text, flags=re.M)


def more_terms(text, terms):
    """A refined three-term file with terms 4.. given new parameter numbers."""
    lines = text.split("\n")
    m = re.search(r"^\s*(\d+)\s+!Number of refined parameters", text, re.M)
    n = int(m.group(1))
    i = block_line(lines, "Background coefficients/codes", 2)
    codes = [float(v) for v in lines[i].split()]
    for k in range(3, terms):
        n += 1
        codes[k] = 10 * n + 1
    lines[i] = "".join(f"{c:12.2f}" for c in codes)
    text = "\n".join(lines)
    return re.sub(r"^(\s*)\d+(\s+!Number of refined parameters)", rf"\g<1>{n}\2", text, flags=re.M)


def run(code, text):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True)
    screen = res.stdout + res.stderr
    ok = res.returncode == 0 and "Convergence reached" in screen
    ref.check(ok, f"{code}: status {res.returncode}, no convergence: {screen[-1200:]}")
    if not ok:
        ref.finish()  # nothing further to compare
    rwp = [float(v) for v in re.findall(r"=> R-Factors:\s+\S+\s+(\S+)", screen)]
    with open(os.path.join(work, code + ".out")) as f:
        listing = f.read()
    with open(os.path.join(work, code + ".pcr")) as f:
        refined = f.read()
    return rwp[-1], listing, refined


def chebyshev(x, terms):
    u = np.clip(2.0 * (x - 0.5 * (THMIN + THMAX)) / (THMAX - THMIN), -1.0, 1.0)
    return np.cos(np.outer(np.arccos(u), np.arange(terms)))


def included_points(path):
    x, yobs, ycal, back = [], [], [], []
    with open(path) as f:
        for line in f:
            w = line.rstrip("\n").split("\t")
            if len(w) != 5:
                continue
            try:
                v = [float(s) for s in w]
            except ValueError:
                continue
            if v[0] < EXCLUDED[0]:
                x.append(v[0]), yobs.append(v[1]), ycal.append(v[2]), back.append(v[4])
    return tuple(np.array(a) for a in (x, yobs, ycal, back))


text3 = three_terms(example)
rwp3, listing3, refined3 = run("cheb3", text3)
ref.check(DOUBLE not in listing3, "the three-term fit left single precision")
rwp = {3: rwp3}
for terms in (4, 5, 6):
    rwp[terms], listing, refined = run(f"cheb{terms}", more_terms(refined3, terms))
print("Rwp by terms:", rwp)
ref.check(DOUBLE not in listing, "the six-term fit went to double precision: its argument is not the fitted range")
ref.check(rwp[6] <= rwp[5] + 0.05 and rwp[6] < rwp[3], f"six terms fit worse than fewer: {rwp}")

# The six-term background against numpy's least-squares fit of the same
# counts less zdvk's Bragg part (variances: the counts).
x, yobs, ycal, back = included_points(os.path.join(work, "cheb6.prf"))
lines = refined.split("\n")
coeff = np.array([float(v) for v in lines[block_line(lines, "Background coefficients/codes", 1)].split()])
basis = chebyshev(x, 6)
own = basis @ coeff
ref.check(np.abs(own - back).max() < 0.2, f"zdvk's coefficients do not give its background: {np.abs(own - back).max()}")
w = 1.0 / np.maximum(yobs, 1.0)
target = yobs - (ycal - back)
fit, *_ = np.linalg.lstsq(basis * np.sqrt(w)[:, None], target * np.sqrt(w), rcond=None)
fitted = basis @ fit
chi2_zdvk, chi2_fit = np.sum(w * (target - back) ** 2), np.sum(w * (target - fitted) ** 2)
print(f"background: max |zdvk - numpy| {np.abs(back - fitted).max():.3f} counts, "
      f"chi2 zdvk {chi2_zdvk:.2f} numpy {chi2_fit:.2f}")
ref.check(np.abs(back - fitted).max() < 0.5, f"the background is not the least-squares one: {np.abs(back - fitted).max()}")
ref.check(chi2_zdvk <= chi2_fit * 1.001, f"chi2 {chi2_zdvk} against the least-squares {chi2_fit}")
ref.finish()
