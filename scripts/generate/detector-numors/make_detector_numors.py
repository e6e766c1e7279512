#!/usr/bin/env python3
"""Writes small numors of a 32 x 32 area detector (the site's "Zorna", read
with the single-crystal layout SL4) for the tests of the detector window.

Usage: make_detector_numors.py OUTDIR

Written into plot/tests/data/detector and examples/detector/data/zorna.

Three omega scans of nine frames, numbered 101, 102 and 104 (103 is missing,
so that stepping skips it), each with one Bragg spot on a flat background, a
cubic UB matrix (a = 5 A), wavelength 1.5 A and the detector at gamma = 35
degrees.  Counts are integers; the spot of numor 101 peaks in frame 5 at
pixel (20, 12).  A text file "notes.txt" lies beside them (a name that is
not a numor).  The blocks are written by the numor writer of the instrument
data fixtures (scripts/generate/numor-fixtures).
"""
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "numor-fixtures"))
from make_numor_fixtures import Numor  # noqa: E402

NPIX = 32
NFRAMES = 9
WAVE = 1.5
UB = np.diag([0.2, 0.2, 0.2])  # a* = b* = c* = 1/5 per angstrom


def numor_text(number, centre, peak_frame, height, seed):
    rng = np.random.default_rng(seed)
    n = Numor()
    n.R(number)
    n.A("%-4s%-10s%-18s" % ("ZORN", "exp_2d", "tester") + " " * 48)
    n.A("%-72s%-8s" % ("synthetic Bragg spot %d" % number, "omega"))
    iv = [0] * 50
    iv[1], iv[3], iv[4], iv[6], iv[8], iv[23] = 2, 3, 1, NFRAMES, 1, NPIX * NPIX
    n.I(iv)
    fv = [0.0] * 50
    fv[0:3] = [1.6, -0.4, -0.4]          # HKL(Min.)
    fv[3:8] = [0.0, 0.0, 17.0, 35.0, 0.0]  # phi, chi, omega, gamma, psi
    fv[8:17] = list(UB.reshape(9))
    fv[17] = WAVE
    fv[21:24] = [2.4, 0.4, 0.4]          # HKL(Max.)
    n.F(fv)
    jj, ii = np.mgrid[1:NPIX + 1, 1:NPIX + 1]  # rows j, columns i
    for k in range(1, NFRAMES + 1):
        spot = height * np.exp(-((ii - centre[0]) ** 2 + (jj - centre[1]) ** 2) / 6.0
                               - (k - peak_frame) ** 2 / 2.0)
        counts = rng.poisson(2.0 + spot).astype(int)
        omega = 15.0 + 0.5 * (k - 1)
        n.S((k, 0, 0, 0, 0, 0))
        # time (ms), monitor, total counts, omega (millidegrees)
        n.F([1000.0, 5000.0, float(counts.sum()), omega * 1000.0])
        n.I(list(counts.reshape(-1)))  # pixel p = (j - 1) * 32 + i
    return n.text()


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for number, centre, frame, height, seed in ((101, (20, 12), 5, 500.0, 1),
                                                 (102, (9, 25), 3, 300.0, 2),
                                                 (104, (16, 16), 7, 800.0, 4)):
        (out / ("%06d" % number)).write_text(numor_text(number, centre, frame, height, seed))
    (out / "notes.txt").write_text("Three numors of the 32 x 32 test detector.\n")


if __name__ == "__main__":
    main()
