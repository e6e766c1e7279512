#!/usr/bin/env python3
"""Writes examples/zn2dobdc/zn2dobdc.fou, the reflection file of the Fourier-map
example: neutron structure factors of the published model (COD 1517474) from
cctbx, one reflection per symmetry class to d = 1.0 A, as "h k l fo fc phase"
with fo = fc.  Run with Debian's /usr/bin/python3 (it needs python3-cctbx).

Usage: make_zn2dobdc_fou.py [source.cif] [output.fou]
"""
import math
import os
import sys

import iotbx.cif

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "viewers/density-engine/tests/data/1517474.cif")
out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "examples/zn2dobdc/zn2dobdc.fou")
xs = list(iotbx.cif.reader(file_path=src).build_crystal_structures().values())[0]
xs.scattering_type_registry(table="neutron")
f = xs.structure_factors(d_min=1.0, algorithm="direct").f_calc()
with open(out, "w") as o:
    o.write("! Zn2(dobdc), neutron Fcalc of COD 1517474 to d = 1.0 A (scripts/generate/examples/make_zn2dobdc_fou.py)\n")
    for (h, k, l), c in zip(f.indices(), f.data()):
        a = abs(c)
        ph = math.degrees(math.atan2(c.imag, c.real)) % 360.0
        o.write(f"{h:4d}{k:4d}{l:4d}{a:12.4f}{a:12.4f}{ph:10.3f}\n")
