"""Instrumental terms from resolution files against numpy: the Res 1-3
formulas of the keyword layout, the Res 4 and 8 tables (HG interpolated,
then squared; np.interp) and the time-of-flight tables against d."""
import os
import subprocess

import telk_reference as ref

np = ref.require("numpy")
data = ref.args()[0]


def run(name, res, uni, lines):
    out = subprocess.run([ref.driver(), os.path.join(data, name), str(res), str(uni)], input=lines,
                         capture_output=True, text=True)
    if not ref.check(out.returncode == 0, f"{name}: {out.stdout.strip()}"):
        return np.zeros((0, 6))
    return np.array([[float(v) for v in ln.split()] for ln in out.stdout.split("\n") if ln.strip()])


tth = np.linspace(5.0, 140.0, 28)
th = np.radians(tth / 2)
p2, p3, p4 = np.tan(th) ** 2, np.tan(th), np.cos(th)
stdin = "".join(f"{s} {a} {b} {c} 1\n" for s, a, b, c in zip(tth, p2, p3, p4))
U, V, W, X, Y, Z = 0.004, -0.002, 0.003, 0.01, 0.02, 0.005
want = {1: (U * p2 + V * p3 + W, X * p3 + Y / p4 + Z),
        2: (U * p2 + V * p3 + W, (X * tth + Y) * tth + Z),
        3: ((U * tth + V) * tth + W, (X * tth + Y) * tth + Z)}
for res, (g, c) in want.items():
    got = run("cw_keywords.irf", res, 0, stdin)
    if len(got) == len(tth):
        ref.check(np.allclose(got[:, 0], g, rtol=2e-5, atol=1e-8), f"Res {res}: GGI")
        ref.check(np.allclose(got[:, 1], c, rtol=2e-5, atol=1e-8), f"Res {res}: CCI")
        ref.check(np.allclose(got[:, 2:4], [0.02, 0.03]), f"Res {res}: asymmetry of ASYM")

for name, res in (("res4_table.irf", 4), ("res8_table.irf", 8)):
    with open(os.path.join(data, name)) as f:
        rows = [ln.split() for ln in f if ln.strip() and ln.split()[0][0].isdigit()]
    table = np.array([[float(v) for v in r] for r in rows if len(r) > 1])
    got = run(name, res, 0, stdin)
    if len(got) != len(tth):
        continue
    hg = np.interp(tth, table[:, 0], table[:, 1])
    ref.check(np.allclose(got[:, 0], hg ** 2, rtol=1e-5), f"Res {res}: GGI")
    ref.check(np.allclose(got[:, 1], np.interp(tth, table[:, 0], table[:, 2]), rtol=1e-5), f"Res {res}: CCI")
    if res == 8:
        for k in (3, 4):
            ref.check(np.allclose(got[:, k - 1], np.interp(tth, table[:, 0], table[:, k]), rtol=1e-5),
                      f"Res 8: column {k}")

d = np.linspace(0.3, 5.0, 30)
got = run("tof_keywords.irf", 5, 1, "".join(f"{x}\n" for x in d))
table = np.array([[0.5, 10.0, 0.1, 0.20, 0.010, 1.0], [1.0, 20.0, 0.2, 0.25, 0.020, 2.0],
                  [2.0, 40.0, 0.4, 0.30, 0.030, 3.0], [4.0, 80.0, 0.8, 0.35, 0.040, 4.0]])
if len(got) == len(d):
    for col, k in ((0, 1), (1, 2), (4, 3), (5, 4), (2, 5)):
        ref.check(np.allclose(got[:, col], np.interp(d, table[:, 0], table[:, k]), rtol=1e-5),
                  f"time of flight: table column {k}")
ref.finish()
