"""Writes examples/flipping/: synthetic polarised-neutron flipping ratios of a
3d(z^2) spin density (Ni at 0,0,0, O at 0,0,1/2, P 4/m m m, a = 3.9, c = 5.8 A;
Occ 0.9, hydrogen-like 3d with Zeff 7.5) made by numpy (N by cctbx, the form
factor from the density on a grid) with 0.5 % noise, and its control file
started from Occ 0.6 and Zeff 6.0 with the spin-density map switched on
(Fou 4).  The same generator serves main/kernels/tests/multipolar_zdvk.py.
Run with /usr/bin/python3 from the source tree."""
import importlib.util
import os
import sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(root, "tests", "reference"))
spec = importlib.util.spec_from_file_location("multipolar_zdvk", os.path.join(root, "main", "kernels", "tests", "multipolar_zdvk.py"))
mod = importlib.util.module_from_spec(spec)
spec.loader.exec_module(mod)
out = os.path.join(root, "examples", "flipping")
os.makedirs(out, exist_ok=True)
mod.write_example(out)
print("written:", ", ".join(sorted(os.listdir(out))))
