"""The anomalous-difference plot (.pgf, Anm 1 against Anm -1) of a zdvk run.

brucite measured with Cu K-alpha (resonant, pattern 1) and given as a Mo
K-alpha reference (pattern 2): the three curves of the .pgf against numpy
applied to the profiles of the powder CIF of each pattern (observed,
calculated and background): intensities over the Lorentz-polarisation
factor, the resonant one scaled to the reference by the calculated sums,
both resampled linearly on one grid in 2 sin(theta)/lambda.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
gemmi = ref.require("gemmi")

zdvk = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="anm-")
for name in ("b1.xy", "b2.xy"):
    shutil.copy(os.path.join(root, "examples", "brucite", "brucite.xy"), os.path.join(work, name))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "brucite_anomalous.pcr")) as f:
    text = f.read().replace("   0   1   0   0   0   0\n!Ipr", "   0   1   0  -1   0   0\n!Ipr")  # Rpa -1
with open(os.path.join(work, "anm.pcr"), "w") as f:
    f.write(text)
res = subprocess.run([zdvk, "anm"], cwd=work, capture_output=True, text=True)
ref.check(res.returncode == 0 and "not written" not in res.stdout, f"zdvk: {res.stdout[-1500:]}")
ref.check(" Calculating Anomalous_Difference_Patterns " in res.stdout, "screen line")


def profile(name, lam):
    b = gemmi.cif.read(os.path.join(work, name + "_prof.cif"))[0]
    tth = np.array([float(v) for v in b.find_loop("_pd_proc_2theta_corrected")])
    obs = np.array([gemmi.cif.as_number(v) for v in b.find_loop("_pd_proc_intensity_total")])
    calc = np.array([float(v) for v in b.find_loop("_pd_calc_intensity_total")])
    bkg = np.array([float(v) for v in b.find_loop("_pd_proc_intensity_bkg_calc")])
    th = np.radians(tth / 2)
    st, ct = np.sin(th), np.cos(th)
    K = 0.0  # Rpolarz
    lp = 0.5 * (1 - K + K * (1 - 2 * st ** 2) ** 2) / (st ** 2 * ct)
    return 2 * st / lam, (obs - bkg) / lp, (calc - bkg) / lp


sf, of, cf = profile("b1", 1.54056)
sm, om, cm = profile("b2", 0.7093)
w = cm.sum() / cf.sum()
of, cf = of * w, cf * w
N = max(len(sf), len(sm))
x = max(sf[0], sm[0]) + np.arange(N) * (min(sf[-1], sm[-1]) - max(sf[0], sm[0])) / (N - 1)
do = np.interp(x, sf, of) - np.interp(x, sm, om)
dc = np.interp(x, sf, cf) - np.interp(x, sm, cm)
shift = 1.2 * do.min()

lines = open(os.path.join(work, "anm_12.pgf")).read().splitlines()
ref.check(lines[0] == "" and lines[1] == "# .PGF (Cardomex Graphics file) created by Zandrovi:" and
          lines[-1] == "# END OF FILE ", "head and end")
ref.check("# NUMBER OF PATTERNS:            3          " in lines, "three patterns")
curves, k = [], 0
while k < len(lines):
    if lines[k].startswith("#  NUMBER OF POINTS :"):
        n = int(lines[k].split(":")[1])
        j = lines.index("#        DATA: X Y  ", k)
        curves.append(np.array([[float(r[:10]), float(r[10:24])] for r in lines[j + 1:j + 1 + n]]))
        k = j + n
    k += 1
ref.check(len(curves) == 3 and all(len(c) == N for c in curves), f"{len(curves)} curves of {N} points")
ref.check(any(l == "#        FILE NAME  :  Observed: b1 minus b2" for l in lines), "file-name text")
scale = np.abs(do).max()
for c, want, what in zip(curves, (do, dc, shift + do - dc), ("observed", "calculated", "difference")):
    ref.check(np.allclose(c[:, 0], x, atol=2e-6), f"{what}: the grid")
    err = np.abs(c[:, 1] - want).max()
    ref.check(err < 2e-3 * scale, f"{what}: largest deviation {err} of {scale}")
ymin, ymax = (float(v) for v in next(l for l in lines if l.startswith("# YMIN YMAX:")).split(":")[1].split()[:2])
ref.check(abs(ymin - curves[2][:, 1].min()) < 1e-4 * scale and abs(ymax - curves[0][:, 1].max()) < 1e-4 * scale,
          "y limits: the lowest difference, the highest observed difference")

ref.finish()
