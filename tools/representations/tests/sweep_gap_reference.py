"""kirenza's little groups and irrep dimensions for the 230 space groups at
Gamma and at one boundary point, against GAP: G_k is selected from cctbx's
operators of the group kirenza lists by its Hall symbol, and GAP's irreps of
G_k/NL whose translations act as exp(2 pi i k.t) give the dimensions."""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
sgtbx = ref.require("cctbx.sgtbx")
gap = shutil.which("gap")
if gap is None:
    print("SKIP: gap is not installed")
    raise SystemExit(ref.SKIP)

here = os.path.dirname(os.path.abspath(__file__))
src = open(os.path.join(here, "reference_kirenza.py")).read().replace("\nmain()\n", "\n")
ns = {"__name__": "sweep"}
exec(compile(src, "reference_kirenza.py", "exec"), ns)
gap_script, run_gap = ns["gap_script"], ns["run_gap"]

drv = ref.driver()
W = tempfile.mkdtemp(prefix="kirenza_sweep_")  # removed by finish() when all pass
KS = [(0.0, 0.0, 0.0), (0.5, 0.0, 0.5)]
cases, scripts = [], []
for num in range(1, 231):
    for ik, k in enumerate(KS):
        code = f"g{num}_{ik}"
        with open(os.path.join(W, code + ".smb"), "w") as f:
            f.write(f"SPGR {num}\nKVEC {k[0]} {k[1]} {k[2]} XX\n")
        p = subprocess.run([drv, code], cwd=W, capture_output=True, text=True, timeout=60)
        bsr = open(os.path.join(W, code + ".bsr")).read() if os.path.exists(os.path.join(W, code + ".bsr")) else ""
        if not ref.check(p.returncode == 0, f"group {num} k {k}: status {p.returncode} {p.stdout[-300:]}"):
            continue
        hall = re.search(r"Hall Symbol: (.+)", bsr).group(1).strip()
        n = int(re.search(r"=> Number of elements of G_k:\s+(\d+)", bsr).group(1))
        dims = sorted(int(v) for v in re.search(r"=> Dimensions of Ir\(reps\):([\d ]+)", bsr).group(1).split())
        g = sgtbx.space_group_info(symbol="Hall: " + hall).group()
        cents = [np.array(c.as_double()) for c in g.ltr()]
        kk = np.array(k)
        ops = []
        for op in g.all_ops():
            R = np.array(op.r().as_double()).reshape(3, 3)
            d = kk @ R - kk
            if np.all(np.abs(d - np.round(d)) < 1e-4) and all(abs(d @ c - round(d @ c)) < 1e-4 for c in cents):
                ops.append((R, np.array(op.t().as_double())))
        ref.check(n * len(cents) == len(ops), f"group {num} k {k}: {n} elements of G_k, cctbx {len(ops) // len(cents)}")
        cases.append((num, k, dims))
        scripts.append(gap_script(kk, ops, cents))
gdims = run_gap(gap, scripts)
ref.check(len(gdims) == len(cases), f"GAP answered {len(gdims)} of {len(cases)} cases")
for (num, k, dims), gd in zip(cases, gdims):
    ref.check(dims == gd, f"group {num} k {k}: dimensions {dims}, GAP {gd}")
ref.finish()
