"""Chebyshev backgrounds of many terms refined by zdvk where an excluded
region takes the upper part of the pattern.

xray:    brucite (5-150 deg) with 60-150 excluded and 6, 12 and 24 terms
         from the example's start.  Every run converges, each fits at least
         as well as the one with fewer terms, and its final Chi2 is no worse
         than its best cycle's.  Over Thmin..Thmax such a fit needs
         coefficients of 1e10 and more, which the control file holds with
         the digits they need: the rewritten control files of 12 and 24
         terms carry the refined coefficients, and the 12-term one runs again
         to a fit as good.
neutron: Zn2(dobdc) (1.5-166.25 deg) with 90-170 excluded and 12, 18 and
         24 terms (each fits at least as well as fewer), and with the
         example's narrow regions and 12 terms: the refined coefficients go back
         into the control file over Thmin..Thmax, and a run of the rewritten
         file starts at the Chi2 the first one ended with.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
case = ref.args()[0]
work = tempfile.mkdtemp(prefix=f"chebyshev-terms-{case}-")
NOT_STORED = "does not go into the control file's coefficients"
WORSE = "W A R N I N G: the final Chi2"


def line_after(lines, heading):
    return next(i for i, l in enumerate(lines) if heading in l) + 1


def with_terms(text, terms, excluded):
    """The control file with `excluded` as its regions and Chebyshev terms
    0..terms-1 refined (new terms start from 0 with new parameter numbers)."""
    lines = text.split("\n")
    i = line_after(lines, "!Job Npr Nph Nba Nex")
    w = lines[i].split()
    w[4] = str(len(excluded))
    lines[i] = "".join(f"{v:>4}" for v in w)
    i = line_after(lines, "!NCY  Eps") + 1
    if lines[i].startswith("! Excluded regions"):
        k = i + 1
        while not lines[k].startswith("!"):
            k += 1
        del lines[i:k]
    lines[i:i] = ["! Excluded regions (LowT  HighT) for Pattern#  1"] + [f"{a:12.2f}{b:12.2f}" for a, b in excluded]
    n_line = next(i for i, l in enumerate(lines) if "!Number of refined parameters" in l)
    n = int(lines[n_line].split()[0])
    b = line_after(lines, "Background coefficients/codes")
    for row in range(4):
        values = [float(v) for v in lines[b + 2 * row].split()]
        codes = [float(v) for v in lines[b + 2 * row + 1].split()]
        for j in range(6):
            t = 6 * row + j
            if t < terms and abs(codes[j]) < 0.5:
                n += 1
                codes[j] = 10 * n + 1
            elif t >= terms:
                ref.check(abs(codes[j]) < 0.5, f"term {t} is refined in the example")
                values[j] = 0.0
        lines[b + 2 * row] = "".join(f"{v:12.3f}" for v in values)
        lines[b + 2 * row + 1] = "".join(f"{c:12.2f}" for c in codes)
    lines[n_line] = f"{n:8d}    !Number of refined parameters"
    return "\n".join(lines)


def run(code, text, data):
    if text is not None:
        with open(os.path.join(work, code + ".pcr"), "w") as f:
            f.write(text)
    res = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True, timeout=120)
    screen = res.stdout + res.stderr
    ok = res.returncode == 0 and "Convergence reached" in screen
    ref.check(ok, f"{code}: status {res.returncode}, no convergence: {screen[-1500:]}")
    chi2 = [float(v) for v in re.findall(r"Global user-weigthed Chi2 \(Bragg contrib\.\):\s+(\S+)", screen)]
    with open(os.path.join(work, code + ".sum")) as f:
        summary = f.read()
    with open(os.path.join(work, code + ".pcr")) as f:
        written = f.read()
    if ok:
        # The last figure is the final one (after the last shifts).
        ref.check(chi2[-1] <= 1.01 * min(chi2[:-1]), f"{code}: final Chi2 {chi2[-1]} above the best cycle's {min(chi2[:-1])}")
        ref.check(WORSE not in screen, f"{code}: the final Chi2 is said to be worse")
    return {"ok": ok, "chi2": chi2, "screen": screen, "summary": summary, "pcr": written}


def coefficients(text):
    lines = text.split("\n")
    b = line_after(lines, "Background coefficients/codes")
    return " ".join(lines[b + 2 * r] for r in range(4)).split()


def copy(folder, *names):
    for name in names:
        shutil.copy(os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", folder, name), work)
    with open(os.path.join(work, names[0])) as f:
        return f.read()


def nested(runs):
    final = {t: r["chi2"][-1] for t, r in runs.items() if r["ok"]}
    print("final Chi2 by terms:", final)
    terms = sorted(final)
    for a, b in zip(terms, terms[1:]):
        ref.check(final[b] <= final[a] * 1.001, f"{b} terms fit worse than {a}: {final}")


if case == "xray":
    example = copy("brucite", "brucite.pcr", "brucite.xy")
    runs = {t: run(f"cheb{t}", with_terms(example, t, [(60.0, 150.0)]), "brucite.xy") for t in (6, 12, 24)}
    nested(runs)
    for t in (12, 24):
        r = runs[t]
        if r["ok"]:
            ref.check(NOT_STORED not in r["screen"] and NOT_STORED not in r["summary"],
                      f"the {t}-term background is kept out of the control file")
            start = coefficients(with_terms(example, t, [(60.0, 150.0)]))
            ref.check(coefficients(r["pcr"]) != start, f"{t} terms: the control file keeps its coefficients")
    r = runs[12]
    if r["ok"]:
        again = run("cheb12", None, "brucite.xy")
        if again["ok"]:
            print("12 terms: ended at", r["chi2"][-1], "started again at", again["chi2"][0])
            ref.check(again["chi2"][-1] <= 1.002 * r["chi2"][-1],
                      f"the rewritten file refines to {again['chi2'][-1]}, above {r['chi2'][-1]}")
elif case == "neutron":
    example = copy("zn2dobdc", "zn2dobdc.pcr", "zn2dobdc.dat")
    wide = [(0.0, 6.82), (90.0, 170.0)]
    nested({t: run(f"wide{t}", with_terms(example, t, wide), "zn2dobdc.dat") for t in (12, 18, 24)})
    narrow = [(0.0, 6.82), (154.98, 170.0)]
    r = run("narrow12", with_terms(example, 12, narrow), "zn2dobdc.dat")
    if r["ok"]:
        ref.check(NOT_STORED not in r["screen"], "the narrow-region background is kept out of the control file")
        ref.check(coefficients(r["pcr"]) != coefficients(example), "the refined coefficients are not written")
        again = run("narrow12", None, "zn2dobdc.dat")
        if again["ok"]:
            ref.check(abs(again["chi2"][0] - r["chi2"][-1]) <= 1e-3 * r["chi2"][-1],
                      f"the rewritten file starts at Chi2 {again['chi2'][0]}, the run ended at {r['chi2'][-1]}")
else:
    raise SystemExit(f"unknown case {case}")
ref.finish()
