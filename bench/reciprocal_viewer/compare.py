#!/usr/bin/python3
"""quelvane's Open beside cctbx, in one run.

    /usr/bin/python3 bench/reciprocal_viewer/compare.py build/bench/reciprocal_viewer/bench_reciprocal_viewer [--check]

Paracetamol (P21/c, 26 atoms, pyobjcryst's test CIF) as a .tkr with D_MIN 0.5:
the viewer generates every reflection with d >= 0.5 A and its X-ray Fcalc;
cctbx does the same with miller.build_set, expand_to_p1 and direct
structure factors.  Also the 3-D drag step: the points turned and sorted by
depth (against the 16 ms of a 60 Hz frame).  Best of several runs, ms.
--check compares only the reflection counts (no timing).
"""
import json
import math
import os
import subprocess
import sys
import tempfile
import time

import gemmi
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

CIF = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata/paracetamol.cif"
DMIN = 0.5


def best(f, n=3):
    t = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        t.append(time.perf_counter() - t0)
    return 1000 * min(t)


def main():
    bench = sys.argv[1]
    check = "--check" in sys.argv
    st = gemmi.read_small_structure(CIF)
    c = st.cell
    with tempfile.TemporaryDirectory() as d:
        tkr = os.path.join(d, "paracetamol.tkr")
        with open(tkr, "w") as f:
            f.write("TITLE paracetamol\ncell %g %g %g %g %g %g\nspgr P 1 21/c 1\nD_MIN %g\n"
                    % (c.a, c.b, c.c, c.alpha, c.beta, c.gamma, DMIN))
            for s in st.sites:
                f.write("atom %s %s %.5f %.5f %.5f %.4f\n" % (s.label, s.type_symbol, *s.fract.tolist(),
                                                              8 * math.pi ** 2 * s.u_iso))
        out = json.loads(subprocess.run([bench, tkr, "1" if check else "5"], capture_output=True, text=True,
                                        check=True).stdout)
        # The window's frames, when the frame benchmark is built beside this one.
        frames_bin = os.path.join(os.path.dirname(bench), "bench_quelvane_frames")
        frames = None
        if not check and os.path.exists(frames_bin):
            frames = json.loads(subprocess.run([frames_bin, tkr, "20"], capture_output=True, text=True,
                                               check=True).stdout.strip().splitlines()[-1])
    sym = crystal.symmetry(unit_cell=(c.a, c.b, c.c, c.alpha, c.beta, c.gamma), space_group_symbol="P 1 21/c 1")
    sc = flex.xray_scatterer([xray.scatterer(label=s.label, site=s.fract.tolist(), u=s.u_iso,
                                             scattering_type=s.type_symbol) for s in st.sites])
    xs = xray.structure(crystal_symmetry=sym, scatterers=sc)
    res = {}

    def cctbx_open():
        ms = miller.build_set(sym, anomalous_flag=True, d_min=DMIN)
        fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
        res["n"] = fc.expand_to_p1().size()

    t = best(cctbx_open, 1 if check else 3)
    if out["reflections"] != res["n"]:
        print(f"FAIL: quelvane {out['reflections']} reflections, cctbx {res['n']}")
        return 1
    if check:
        print(f"reflection counts agree: {res['n']}")
        return 0
    print("Load average %.1f %.1f %.1f on %d cores" % (*os.getloadavg(), os.cpu_count()))
    print(f"Open of paracetamol, D_MIN {DMIN}: {out['reflections']} reflections with Fcalc")
    print(f"  quelvane  {out['open_ms']:9.1f} ms")
    print(f"  cctbx     {t:9.1f} ms (build_set, direct structure factors, expand_to_p1)")
    print(f"3-D drag step over {out['spots']} points (turn and depth sort): {out['drag_ms']:.2f} ms")
    if frames:
        print(f"Frames offscreen (a 60 Hz frame is 16 ms): 2-D redraw of c* with {frames['observed']} observed "
              f"intensities {frames['plane_ms']:.1f} ms; 3-D drag step drawn, {frames['points']} points "
              f"{frames['drag_frame_ms']:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
