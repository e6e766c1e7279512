"""Writes examples/magnetic/: the synthetic neutron pattern of a k = 0
antiferromagnet (Fe3+ at 0,0,0 and 1/2,1/2,1/2 with opposite moments along c,
O at 0,0,1/2; P_I m'm'm, a = 4.0, b = 4.2, c = 6.0 A) computed by numpy on the
explicit magnetic cell with Poisson noise, and its control file started from
a moment of 1 muB.  The same generator serves the end-to-end test
main/kernels/tests/magnetic_zdvk.py.  Run with /usr/bin/python3 from the
source tree."""
import importlib.util
import os
import sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(root, "tests", "reference"))
spec = importlib.util.spec_from_file_location("magnetic_zdvk", os.path.join(root, "main", "kernels", "tests", "magnetic_zdvk.py"))
mod = importlib.util.module_from_spec(spec)
spec.loader.exec_module(mod)
out = os.path.join(root, "examples", "magnetic")
os.makedirs(out, exist_ok=True)
mod.write_example(out)
print("written:", ", ".join(sorted(os.listdir(out))))
