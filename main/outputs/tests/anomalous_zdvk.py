"""The anomalous-difference plot (.pgf, Anm 1 against Anm -1) of a zdvk run.

brucite measured with Cu K-alpha (resonant, pattern 1) and given as a Mo
K-alpha reference (pattern 2): the three curves of the .pgf against numpy
applied to the profiles of the powder CIF of each pattern (observed,
calculated and background): intensities over the Lorentz-polarisation
factor, the resonant one scaled to the reference by the calculated sums,
both resampled linearly on one grid in 2 sin(theta)/lambda.  The simulated
differences (Anm 2): the calculated difference of the profile and graphics
files alike, nothing for neutrons (scattering lengths do not depend on the
wavelength), and noise of mean 0 about the non-resonant profile.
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

# ---- Simulated differences (Anm 2) -----------------------------------------
def simulated(job):
    w = tempfile.mkdtemp(prefix="anm2-")
    for name in ("b1.xy", "b2.xy"):
        shutil.copy(os.path.join(root, "examples", "brucite", "brucite.xy"), os.path.join(w, name))
    t = text.replace("   0   0   0   0   0   0   1   0  !-> Patt#: 1", "   0   0   0   0   0   0   2   0  !-> Patt#: 1")
    t = t.replace("\n   0   7  -5", f"\n{job:4d}   7  -5")
    with open(os.path.join(w, "sim.pcr"), "w") as f:
        f.write(t)
    r = subprocess.run([zdvk, "sim"], cwd=w, capture_output=True, text=True)
    ref.check(r.returncode == 0 and "not written" not in r.stdout and
              " Calculating Anomalous_Simulated_Difference_Patterns " in r.stdout, f"Anm 2, Job {job}: {r.stdout[-800:]}")
    prf = open(os.path.join(w, "sim_12.prf")).read().splitlines()
    npt = int(prf[3][3:10])
    nl = (npt + 7) // 8
    blocks = [[float(l[8 * i:8 * i + 7]) for l in prf[5 + k * nl:5 + (k + 1) * nl] for i in range(len(l) // 8)]
              for k in (0, 1)]
    pg = open(os.path.join(w, "sim_12.pgf")).read().splitlines()
    cur, k = [], 0
    while k < len(pg):
        if pg[k].startswith("#  NUMBER OF POINTS :"):
            n = int(pg[k].split(":")[1])
            j = pg.index("#        DATA: X Y  ", k)
            cur.append(np.array([[float(q[:10]), float(q[10:24])] for q in pg[j + 1:j + 1 + n]]))
            k = j + n
        k += 1
    return w, prf, np.array(blocks[0]), np.array(blocks[1]), cur


for job in (0, 1):
    w, prf, dobs, dcal, cur = simulated(job)
    ref.check(prf[0] == "Anomalous-Difference patterns for : Brucite, resonant (Cu) and reference (Mo) patterns" and
              prf[1].startswith("3111   1.0000"), f"Job {job}: .prf head {prf[:2]}")
    ref.check(len(cur) == 4 and all(len(c) == len(dobs) == len(dcal) for c in cur), f"Job {job}: four curves")
    oa, ca, cb = cur[0][:, 1], cur[1][:, 1], cur[2][:, 1]
    shift = 1.2 * dobs.min()  # from the rounded profile-file values
    ref.check(np.allclose(cur[3][:, 1] - shift, ca - cb, atol=8e-3) and np.allclose(dcal, ca - cb, atol=6e-3),
              f"Job {job}: the calculated difference in both files")
    ref.check(abs(oa.max() - 100.0) < 1e-3, f"Job {job}: the largest net observed intensity is 100")
    # The noise of the simulated observation has mean 0 about the non-resonant profile.
    noise = (oa - dobs) - cb
    ref.check(abs(noise.mean()) < 5 * noise.std() / np.sqrt(len(noise)), f"Job {job}: noise mean {noise.mean()}")
    if job == 1:
        ref.check(np.abs(ca - cb).max() < 2e-3, "neutrons: the reference's structure factors are the same, no difference")

ref.finish()
