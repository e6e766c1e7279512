"""Writes examples/paracetamol: the input file of paracetamol (pyobjcryst's
test CIF, X-rays, r 1-15 A), and an observed G(r) made by harvend's own
calculation plus Gaussian noise (sigma 0.02, seed 52) in PDFgui form, with a
second input file that reads it.  Run: python3 make_paracetamol_pdf.py HARVEND"""
import os
import subprocess
import sys

import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(os.path.join(here, "..", "..", ".."))
sys.path.insert(0, os.path.join(root, "tools", "harvend", "tests"))
os.environ["TELK_TEST_DATA_DIR"] = os.path.join(root, "tools", "harvend", "tests", "data")
import harvend_pairs as hp  # noqa: E402

out = os.path.join(root, "examples", "paracetamol")
os.makedirs(out, exist_ok=True)
cell, sg, sites = hp.structure_from_cif("paracetamol.cif")
hp.write_tkr(os.path.join(out, "paracetamol.tkr"), cell, sg, sites, "X", (1.0, 0.01, 15.0))
subprocess.run([sys.argv[1], "paracetamol", "calc"], cwd=out, input="\n", check=True, capture_output=True, text=True)
r, g = hp.read_prf(os.path.join(out, "paracetamol.prf"))
rng = np.random.default_rng(52)
gobs = g + rng.normal(0.0, 0.02, len(g))
with open(os.path.join(out, "paracetamol_obs.gr"), "w") as f:
    f.write("# paracetamol G(r) calculated by harvend plus noise of sigma 0.02 (scripts/generate/examples/make_paracetamol_pdf.py)\n")
    f.write("##### start data\n#L r G dr dG\n")
    for x, y in zip(r, gobs):
        f.write(f"{x:.4f} {y:.6f} 0.0 0.020000\n")
hp.write_tkr(os.path.join(out, "paracetamol_obs.tkr"), cell, sg, sites, "X", (1.0, 0.01, 15.0),
             extra_pattern="PDFGETFILE paracetamol_obs.gr\nPDFFORMAT pdfgui")
for f in os.listdir(out):
    if f not in ("paracetamol.tkr", "paracetamol_obs.tkr", "paracetamol_obs.gr"):
        os.remove(os.path.join(out, f))
