"""harvend's G(r) of paracetamol (r 0.5-20 A, step 0.01, X-rays) beside the
vectorised numpy pass of the same pairs: every atom of the cell as first
atom.  Prints both times and their ratio; --check compares the curves on a
short range instead of timing.  With --bench PATH (bench_pair_distribution)
the pass alone and the pass with a Jacobian of 30 columns are timed on one
thread and on four."""
import math
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np

harvend = sys.argv[1]
check = "--check" in sys.argv
bench = sys.argv[sys.argv.index("--bench") + 1] if "--bench" in sys.argv else None
os.environ.setdefault("TELK_TEST_DATA_DIR", os.path.join(os.path.dirname(__file__), "../../tools/harvend/tests/data"))
sys.argv = [sys.argv[0], harvend]
import harvend_pairs as hp  # noqa: E402

cell, sg, sites = hp.structure_from_cif("paracetamol.cif")
rng = (1.0, 0.01, 6.0) if check else (0.5, 0.01, 20.0)
tmp = tempfile.mkdtemp(prefix="bench_pdf_")
hp.write_tkr(os.path.join(tmp, "para.tkr"), cell, sg, sites, "X", rng)
t0 = time.perf_counter()
res = subprocess.run([harvend, "para", "calc"], cwd=tmp, input="\n", capture_output=True, text=True)
wall = time.perf_counter() - t0
if res.returncode != 0:
    print(res.stdout)
    sys.exit(1)
m = re.search(r"CPU-time used to calculate PDF:\s*([0-9.]+)", res.stdout)
t_c = float(m.group(1)) if m else float("nan")
r, g = hp.read_prf(os.path.join(tmp, "para.prf"))
t0 = time.perf_counter()
gref, npairs = hp.reference_gr(cell, hp.cell_content(cell, sg, sites), r, hp.xray, count=True)
t_np = time.perf_counter() - t0
err = np.max(np.abs(g - gref)) / np.max(np.abs(gref))
if check:
    print(f"max |G - Gnumpy| / max |G| = {err:.2e}")
    sys.exit(0 if err < 1e-5 else 1)
print(f"pairs in range (numpy): {npairs}")
print(f"harvend Build_Pairs_PDF: {t_c:.2f} s CPU (whole run {wall:.2f} s wall)")
print(f"numpy vectorised pass:   {t_np:.2f} s")
print(f"ratio numpy / harvend:   {t_np / max(t_c, 0.005):.1f}x   (agreement {err:.1e})")
if bench:
    res = subprocess.run([bench, os.path.join(tmp, "para"), "4"], capture_output=True, text=True)
    if res.returncode != 0:
        print(res.stdout, res.stderr)
        sys.exit(1)
    t = {}
    for line in res.stdout.split("\n"):
        w = line.split()
        if len(w) == 5:
            t[(w[0], int(w[1]))] = float(w[2])
            print(f"Calculate_Gr {w[0]:8s} on {w[1]} thread(s): {float(w[2]):.3f} s wall, {float(w[3]):.3f} s CPU, {w[4]} pairs")
    print(f"ratio numpy / Calculate_Gr on one thread: {t_np / t[('plain', 1)]:.1f}x")
    print(f"Jacobian pass / plain pass on one thread: {t[('jacobian', 1)] / t[('plain', 1)]:.2f}x")
    print(f"four threads / one thread: plain {t[('plain', 1)] / t[('plain', 4)]:.1f}x faster, "
          f"Jacobian {t[('jacobian', 1)] / t[('jacobian', 4)]:.1f}x faster")
