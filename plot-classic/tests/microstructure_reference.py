"""cardomex's line fit of microstructural data against numpy.polyfit (with
and without weights, the standard deviations from the covariance), its
edge cases; the menu command in a whole scripted run (the red line drawn
from x = 0); resolution files of every layout read through the program's
reader: keywords, WAVE lines, tables, banks and their refusals."""
import os
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

tof = ref.driver()
cardomex = ref.args()[0]
work = tempfile.mkdtemp(prefix="cardomex-micro-")


def linefit(x, y, s, mwt):
    text = "".join("%.9g %.9g %.9g\n" % r for r in zip(x, y, s))
    r = subprocess.run([tof, "linefit", str(mwt)], input=text, capture_output=True, text=True, timeout=30)
    ref.check(r.returncode == 0, r.stderr)
    v = r.stdout.split()
    return [float(t) for t in v[:5]] + [int(v[5])]


# ---- Line fit against polyfit
rng = np.random.default_rng(131)
x = np.linspace(0.05, 0.6, 12)
s = 0.002 + 0.01 * x
y = 0.004 + 0.03 * x + rng.normal(0, 1, x.size) * s
for mwt in (0, 1):
    a, b, sa, sb, chi2, ok = linefit(x, y, s, mwt)
    w = 1 / s if mwt else None
    (pb, pa), cov = np.polyfit(x, y, 1, w=w, cov="unscaled" if mwt else True)
    res = (y - pa - pb * x) / (s if mwt else 1)
    ref.check(ok == 1, "fit refused")
    ref.check(abs(a - pa) < 1e-6 and abs(b - pb) < 1e-5, f"mwt {mwt}: a, b {a} {b} against {pa} {pb}")
    ref.check(abs(chi2 - np.sum(res**2)) < 1e-4 * max(1, np.sum(res**2)), f"mwt {mwt}: chi2 {chi2}")
    ref.check(abs(sb - np.sqrt(cov[0, 0])) < 2e-4 * np.sqrt(cov[0, 0]) + 1e-9, f"mwt {mwt}: sigma b {sb} {np.sqrt(cov[0, 0])}")
    ref.check(abs(sa - np.sqrt(cov[1, 1])) < 2e-4 * np.sqrt(cov[1, 1]) + 1e-9, f"mwt {mwt}: sigma a {sa} {np.sqrt(cov[1, 1])}")
# Points on y = 2x + 1: exact, chi2 and deviations 0; too few or equal abscissae refused.
a, b, sa, sb, chi2, ok = linefit([1, 2, 3, 4], [3, 5, 7, 9], [0] * 4, 0)
ref.check(ok and abs(a - 1) < 1e-6 and abs(b - 2) < 1e-6 and chi2 < 1e-9 and sa < 1e-6 and sb < 1e-6, "exact line")
for xs, ys in (([1, 2], [1, 2]), ([2, 2, 2], [1, 2, 3])):
    ref.check(linefit(xs, ys, [0] * len(xs), 0)[5] == 0, f"{xs}: fit not refused")

# ---- The menu command on a pattern: all points, the line drawn in red.
d = os.path.join(work, "menu")
os.makedirs(d)
with open(os.path.join(d, "wh.xy"), "w") as f:
    for r in zip(x, y):
        f.write("%.6f %.6f\n" % r)
with open(os.path.join(d, "run.script"), "w") as f:
    f.write("snapshot 0 before.png\nmenu 626\nbutton 1 0\nsnapshot 0 after.png\nclose 0\nbox 1 Do you really want to quit\n")
env = dict(os.environ, HOME=d, QT_QPA_PLATFORM="offscreen", CARDOMEX_SCRIPT=os.path.join(d, "run.script"), CARDOMEX=d)
env.pop("ZANDROVI", None)
r = subprocess.run([cardomex, "wh.xy"], cwd=d, env=env, capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0, f"linear fit run: {r.stderr[-500:]}")


def red(path):
    a = np.asarray(Image.open(path).convert("RGB")).astype(int)
    return ((a[:, :, 0] > 180) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80))


before, after = red(os.path.join(d, "before.png")), red(os.path.join(d, "after.png"))
ref.check(after.sum() > before.sum() + 200, f"no red line drawn ({before.sum()} -> {after.sum()} red pixels)")


# ---- Resolution files through the program's reader
def irf(kind, text, bank=None):
    path = os.path.join(work, "f%d.irf" % len(os.listdir(work)))
    with open(path, "w") as f:
        f.write(text)
    argv = [tof, "irf", str(kind), path] + ([str(bank)] if bank else [])
    r = subprocess.run(argv, capture_output=True, text=True, timeout=30)
    ref.check(r.returncode == 0, r.stderr)
    out = {}
    lines = []
    for l in r.stdout.splitlines():
        if l.startswith("| "):
            lines.append(l[2:])
        else:
            k, *v = l.split()
            out[k] = [float(t) for t in v]
    return out, lines, r.stderr


cases = [  # WAVE text, wave1, wave2, ratio
    ("WAVE 1.5406", 1.5406, 1.5406, 1.0),
    ("WAVE 1.5406 1.5444", 1.5406, 1.5444, 0.5),
    ("WAVE 1.5406 1.5406", 1.5406, 1.5406, 1.0),
    ("WAVE 1.5406 1.5444 0.48", 1.5406, 1.5444, 0.48),
]
for wave, w1, w2, ratio in cases:
    v, lines, _ = irf(1, "title\n! c\nJOBT XRAY\nTHRG 10 0.02 120\n%s\n0.01 -0.02 0.03 0.04 0.05 0.06\nJOBT NEUT\n" % wave)
    ref.check(v["read_ok"] == [1, 1] and np.allclose(v["wave"], [w1, w2, ratio]), f"{wave}: {v['wave']}")
    ref.check(np.allclose(v["uvwxyz"], [0.01, -0.02, 0.03, 0.04, 0.05, 0.06]), f"{wave}: coefficients {v['uvwxyz']}")
    ref.check(" JOBT  XRAY" in lines and " THRG  10 0.02 120" in lines, f"{wave}: keyword lines {lines[:6]}")
    ref.check(any(l.startswith(" WAVE ") for l in lines), f"{wave}: no WAVE line in the report")
# A file without the coefficient line reads its keywords; an unreadable WAVE fails silently.
v, lines, _ = irf(1, "title\nJOBT XRAY\n")
ref.check(v["read_ok"] == [1, 1] and np.allclose(v["uvwxyz"], 0), f"no coefficient line: {v}")
v, _, err = irf(1, "title\nWAVE one\n0.1 0.2 0.3 0 0 0\n")
ref.check(v["read_ok"][0] == 0 and err.strip() == "", f"unreadable WAVE: {v} {err!r}")
# The first line that is neither a keyword nor a comment is the coefficient
# line, an empty one included: it must hold the six numbers, and it ends the
# read (a later line of six numbers is not taken).
for body, why in [("JOBT XRAY\n\n0.1 0.2 0.3 0.4 0.5 0.6\n", "an empty line"),
                  ("JOBT XRAY\n0.1 0.2 0.3\n0.1 0.2 0.3 0.4 0.5 0.6\n", "three numbers"),
                  ("jobt XRAY\n0.1 0.2 0.3 0.4 0.5 0.6\n", "a keyword in lower case")]:
    v, _, err = irf(1, "title\n" + body)
    ref.check(v["read_ok"][0] == 0 and "Problem reading " in err and " file" in err and np.allclose(v["uvwxyz"], 0),
              f"{why} as the coefficient line: {v} {err!r}")
v, _, _ = irf(1, "title\n# c\n  0.1 0.2 0.3 0.4 0.5 0.6 0.7\nASYM 0.5 0.6\n")
ref.check(v["read_ok"] == [1, 1] and np.allclose(v["uvwxyz"], [0.1, 0.2, 0.3, 0.4, 0.5, 0.6]),
          f"six numbers of a longer coefficient line: {v}")
# A table of kind 4, and its refusals naming the file.
table = "table\n! comment\nWAVE 1.5406\n3\n10.0 0.05 0.01\n60.0 0.07 0.02\n120.0 0.12 0.04\n"
v, lines, _ = irf(4, table)
ref.check(v["read_ok"] == [1, 1] and v["table"] == [3], f"table: {v}")
ref.check(lines[-2].split() == ["120.0000", "0.120000", "0.040000"], f"table report {lines[-4:]}")
v, _, err = irf(4, table.replace("3\n", "4\n", 1))
ref.check(v["read_ok"][0] == 0 and "Problem reading values of HG,HL in" in err, f"short table: {err}")
v, _, err = irf(4, "table\nmany\n")
ref.check(v["read_ok"][0] == 0 and "Problem reading number of points in" in err, f"no count: {err}")
# Time of flight: the values of the bank asked for; a bank that is not there refused.
banks = ("two banks\nJOBT TOF\nD2TOF 7480.0\nSIGMA 0.0 44.0 2.0\nALFBE 0.0 0.027 0.165 0.005\nEND\n"
         "D2TOF 5548.0\nSIGMA 0.0 30.0 1.5\nALFBE 0.0 0.03 0.2 0.004\nEND\n")
v, lines, _ = irf(5, banks)
ref.check(np.allclose(v["tof"], [7480, 0, 44, 2, 0, 0.027, 0.165, 0.005]), f"bank 1: {v['tof']}")
ref.check("        Dtt1_i" in lines and " D2TOT  7480.0" in lines, f"time-of-flight report {lines}")
v, _, _ = irf(5, banks, bank=2)
ref.check(np.allclose(v["tof"], [5548, 0, 30, 1.5, 0, 0.03, 0.2, 0.004]), f"bank 2: {v['tof']}")
v, _, err = irf(5, banks, bank=3)
ref.check(v["read_ok"][0] == 0 and "NO IRF defined for the BANK #3" in err, f"bank 3: {err}")
# A bank number of two digits is named whole.
v, _, err = irf(5, banks, bank=12)
ref.check(v["read_ok"][0] == 0 and "NO IRF defined for the BANK #12 in the " in err, f"bank 12: {err}")

ref.finish()
