#!/usr/bin/env python3
"""Writes the README's yelbrick example: three synthetic numors of the
powder instrument PL2 (one curved bank of 60 cells from 2theta 5 deg in steps
of 0.2 deg), 001200-001202 of a run at 300 K, with counts drawn from a fixed
seed.  Usage: make_pl2_numors.py OUTDIR (examples/pl2)."""
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "numor-fixtures"))
import make_numor_fixtures as mk  # noqa: E402


def numor_text(numor, monitor, time, cells):
    n = mk.Numor()
    a1, _ = mk.header_text("PL2", "example", "telkora")
    n.R(numor)
    n.A(a1)
    n.A("%-80s" % ("run %d at 300.0 K" % numor))
    n.S()
    fv = [0.0] * 50
    fv[0], fv[1], fv[2] = monitor, time, 5.0
    fv[14], fv[15], fv[16] = 300.5, 299.8, 300.0
    fv[17] = 2.52
    n.F(fv)
    n.F([float(c) for c in cells])
    n.I([0] * 31)
    return n.text()


out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
rng = np.random.default_rng(1200)
x = 5.0 + 0.2 * np.arange(60)
peaks = 400 + 3000 * np.exp(-0.5 * ((x - 9.0) / 0.4) ** 2) + 1800 * np.exp(-0.5 * ((x - 13.4) / 0.4) ** 2)
for numor in (1200, 1201, 1202):
    cells = rng.poisson(peaks)
    (out / ("%06d" % numor)).write_text(numor_text(numor, float(rng.integers(20000, 30000)), 60.0, cells))
