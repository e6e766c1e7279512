"""Backgrounds that are not a refined series, refined by zdvk on brucite.

The bundled example is refined first (Chebyshev background, Chi2 about 7.08);
its background b(x) is then given back to zdvk in other forms, each of which
must reach the same fit:

profile_fixed: the Chebyshev series plus an additional profile (MORE 2) of
      100 counts everywhere with its coefficient fixed at 0.5: Bck_0 must end
      50 counts below the example's.
profile_refined: the series with Bck_0 fixed at 0 and the profile's
      coefficient refined from 0.5: it must end at Bck_0 / 100 of the example.
file: a background read from a file (Nba 1) holding (b(x - 1) - 5) / 2 at
      every point; its scale, offset and shift (Bck_0, Bck_1, Bck_3) must end
      near 2, 5 and 1.
file_profile: the same file with its scale 2 and shift 1 fixed and no offset,
      plus the flat profile with its coefficient refined from 0: 5 / 100.
file_shifted_back: a table (b(x + 1) - 5) / 2 sampled at x - 1, nothing
      refined: the background column of the pattern CIF is b(x).
"""
import math
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
case = ref.args()[0]
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix=f"background-{case}-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
shutil.copy(os.path.join(src, "brucite.pcr"), work)

CHI2 = r"Global user-weigthed Chi2 \(Bragg contrib\.\): *(\S+)"
THMIN, STEP, THMAX = 5.0, 0.02, 150.0
NPTS = round((THMAX - THMIN) / STEP) + 1


def run(code):
    r = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=300)
    ref.check(r.returncode == 0, f"{code}: status {r.returncode}: {r.stdout[-800:]}")
    return float(re.findall(CHI2, r.stdout)[-1]), open(os.path.join(work, code + ".pcr")).read()


def line_after(lines, heading, offset=1):
    return next(i for i, l in enumerate(lines) if heading in l) + offset


chi2_example, refined = run("brucite")
lines = refined.split("\n")
cheb = [float(v) for v in lines[line_after(lines, "Background coefficients/codes")].split()[:5]]


def chebyshev(x):
    t = math.acos(max(-1.0, min(1.0, 2.0 * (x - 0.5 * (THMIN + THMAX)) / (THMAX - THMIN))))
    return sum(c * math.cos(k * t) for k, c in enumerate(cheb))


def write_table(name, header_lines, value):
    with open(os.path.join(work, name), "w") as f:
        f.write("".join(f"! header {h}\n" for h in range(header_lines)))
        for k in range(NPTS):
            x = THMIN + STEP * k
            f.write(f"{x:.3f} {value(x):.4f}\n")


def with_profile(text, coefficient, code):
    """MORE 2 with one profile, brucite_1.bac (6 header lines, 100 counts)."""
    ls = text.split("\n")
    i = line_after(ls, "!  Zero    Code")
    ls[i] = ls[i].rstrip()[:-1] + "2"
    ls[i + 1:i + 1] = ["!", "! Number and coefficients of profiles contributing to background of Pattern#  1",
                       f"   1{coefficient:12.4f}", f"    {code:12.2f}"]
    write_table("brucite_1.bac", 6, lambda x: 100.0)
    return "\n".join(ls)


def as_file_background(text, values, codes):
    """Nba 1 with the four transform coefficients, and the parameter numbers
    of Bck_1..Bck_4 (41..71) and of those above them closed up."""
    ls = text.split("\n")
    i = line_after(ls, "!Job Npr Nph Nba Nex")
    w = ls[i].split()
    w[3] = "1"
    ls[i] = "".join(f"{v:>4}" for v in w)
    a = line_after(ls, "Background coefficients/codes", 0)
    b = next(k for k in range(a + 1, len(ls)) if ls[k].startswith("!-----"))
    ls[a:b] = ["!   Background Tranf_coefficients/codes for Pattern#  1", "".join(f"{v:14.5f}" for v in values),
               "".join(f"{v:14.2f}" for v in codes)]
    used = sorted({int(c) // 10 for c in codes if c})
    gone = [n for n in range(3, 8) if n not in used]
    for k in range(a + 3, len(ls)):
        if ls[k].startswith("!"):
            continue
        ls[k] = re.sub(r"(?<![\d.])(\d+)1(\.0+)(?![\d.])",
                       lambda m: (f"{int(m.group(1)) - len(gone)}1{m.group(2)}".rjust(len(m.group(0)))
                                  if int(m.group(1)) > 7 else m.group(0)), ls[k])
    text = "\n".join(ls)
    return re.sub(r"^(\s*)15(\s+!Number of refined parameters)", rf"\g<1>{15 - len(gone)}\2", text, flags=re.M)


def set_background_row(text, values, codes):
    ls = text.split("\n")
    i = line_after(ls, "Background coefficients/codes")
    old = ls[i].split()
    ls[i] = "".join(f"{v:12.3f}" for v in values + [float(v) for v in old[len(values):]])
    old = ls[i + 1].split()
    ls[i + 1] = "".join(f"{v:12.2f}" for v in codes + [float(v) for v in old[len(codes):]])
    return "\n".join(ls)


def write(code, text):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)


def profile_coefficient(text):
    ls = text.split("\n")
    return float(ls[line_after(ls, "! Number and coefficients of profiles")].split()[1])


def transform(text):
    ls = text.split("\n")
    return [float(v) for v in ls[line_after(ls, "Background Tranf_coefficients")].split()]


def near(what, got, want, tol):
    ref.check(abs(got - want) <= tol, f"{case}: {what} {got}, expected {want} +/- {tol}")


if case == "profile_fixed":
    write("c", with_profile(refined, 0.5, 0.0))
    chi2, out = run("c")
    ls = out.split("\n")
    b0 = float(ls[line_after(ls, "Background coefficients/codes")].split()[0])
    near("Bck_0", b0, cheb[0] - 50.0, 0.5)
elif case == "profile_refined":
    text = with_profile(refined, 0.5, 31.0)
    write("c", set_background_row(text, [0.0], [0.0]))
    chi2, out = run("c")
    near("the profile's coefficient", profile_coefficient(out), cheb[0] / 100.0, 0.005)
elif case == "file":
    write_table("f.bac", 1, lambda x: (chebyshev(x - 1.0) - 5.0) / 2.0)
    write("f", as_file_background(refined, [1.8, 6.0, 0.0, 0.7], [31.0, 41.0, 0.0, 51.0]))
    chi2, out = run("f")
    a, b, c, d = transform(out)
    near("Bck_0", a, 2.0, 0.05)
    near("Bck_1", b, 5.0, 1.0)
    near("Bck_3", d, 1.0, 0.15)
    ref.check(c == 0.0, f"{case}: the fixed stretch moved to {c}")
elif case == "file_profile":
    write_table("f.bac", 1, lambda x: (chebyshev(x - 1.0) - 5.0) / 2.0)
    text = as_file_background(refined, [2.0, 0.0, 0.0, 1.0], [0.0, 0.0, 0.0, 0.0])
    n = int(re.search(r"^\s*(\d+)\s+!Number of refined parameters", text, re.M).group(1)) + 1
    text = re.sub(r"^(\s*)\d+(\s+!Number of refined parameters)", rf"\g<1>{n}\2", text, flags=re.M)
    write("f", with_profile(text, 0.0, 10.0 * n + 1.0))
    chi2, out = run("f")
    near("the profile's coefficient", profile_coefficient(out), 0.05, 0.01)
elif case == "file_shifted_back":
    # A table sampled behind each point (Bck_3 = -1): the background column
    # of the pattern CIF is the transformed table at every point.
    write_table("f.bac", 1, lambda x: (chebyshev(x + 1.0) - 5.0) / 2.0)
    ls = as_file_background(refined, [2.0, 5.0, 0.0, -1.0], [0.0, 0.0, 0.0, 0.0]).split("\n")
    i = line_after(ls, "!Ipr Ppl Ioc")
    w = ls[i].split()
    w[11] = "-1"
    ls[i] = "".join(f"{v:>4}" for v in w)
    write("f", "\n".join(ls))
    chi2, out = run("f")
    worst = 0.0
    for line in open(os.path.join(work, "brucite_prof.cif")).read().split("\n"):
        w = line.split()
        if len(w) == 5 and w[0].isdigit():
            x, bkg = float(w[1]), float(w[4])
            if THMIN + 1.1 < x < THMAX - 1.1:
                worst = max(worst, abs(bkg - chebyshev(x)))
    ref.check(0.0 < worst < 0.05, f"{case}: the background column departs from the model by {worst}")
else:
    raise SystemExit(f"unknown case {case}")

# Every form of the same background reaches the example's fit.
near("Chi2", chi2, chi2_example, 0.01 * chi2_example)
ref.finish()
