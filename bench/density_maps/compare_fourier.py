#!/usr/bin/python3
"""quendal's Fourier_Synthesis beside gemmi in one run: cu3182's Fcalc and
phases (cctbx, published model, d >= 0.8 A) on 32 x 64 x 256 and
64 x 128 x 512, gemmi's get_f_phi_on_grid + transform_f_phi_grid_to_map on the
same grids, both on one thread.  Before timing, the map of the first grid
must be gemmi's within 1e-5 of the largest |rho|.  The two sides run in
turn, ROUNDS rounds; in each round a side's time is the best of five
syntheses (quendal's in a fresh process of the benchmark program).  Min
and median over the rounds in milliseconds, with the load average; ratios
gemmi/quendal from the minima and from the medians.  gemmi is called
through its Python binding (its FFT is pocketfft, one thread).  Goal: at
least 1.5x gemmi on both.

    /usr/bin/python3 bench/density_maps/compare_fourier.py build/bench/density_maps/bench_fourier_synthesis [--check]

With --check only the maps are compared (no timing is judged).
"""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gemmi
import iotbx.cif
import numpy as np

CIF = "/usr/lib/python3/dist-packages/iotbx/regression/data/cu3182sup1.cif"
GRIDS = [(32, 64, 256), (64, 128, 512)]
ROUNDS = 9


def main():
    exe = sys.argv[1]
    check = "--check" in sys.argv
    xs = list(iotbx.cif.reader(file_path=CIF).build_crystal_structures().values())[0]
    f = xs.structure_factors(d_min=0.8, algorithm="direct").f_calc()
    hkl = np.array(f.indices(), dtype=np.int32)
    c = f.data().as_numpy_array()
    folder = tempfile.mkdtemp(prefix="bench_fourier_")
    atexit.register(shutil.rmtree, folder, True)
    fou = os.path.join(folder, "cu.fou")
    with open(fou, "w") as o:
        for (h, k, l), v in zip(hkl, c):
            o.write(f"{h:4d}{k:4d}{l:4d} {abs(v):12.5f} {abs(v):12.5f} {np.degrees(np.angle(v)) % 360:10.4f}\n")
    rows = np.loadtxt(fou)
    coef = (rows[:, 4] * np.exp(1j * np.radians(rows[:, 5]))).astype(np.complex64)
    inp = os.path.join(folder, "cu.inp")
    with open(inp, "w") as o:
        o.write("titl bench\ncell %s\nspgr P 21 21 21\nfour fcal\nfile fou %s\n"
                % (" ".join(f"{v:.5f}" for v in xs.unit_cell().parameters()), fou))
    grids = GRIDS[:1] if check else GRIDS

    def quendal():
        out = subprocess.run([exe, inp, *[str(n) for g in grids for n in g]], capture_output=True, text=True,
                             check=True)
        return {tuple(map(int, l.split()[:3])): float(l.split()[3]) for l in out.stdout.split("\n") if l.strip()}

    asu = gemmi.ComplexAsuData(gemmi.UnitCell(*xs.unit_cell().parameters()), gemmi.SpaceGroup("P 21 21 21"),
                               hkl, coef)

    def gemmi_best(g):
        best = None
        for _ in range(5):
            t = time.perf_counter()
            m = gemmi.transform_f_phi_grid_to_map(asu.get_f_phi_on_grid(list(g), half_l=True))
            t = 1e3 * (time.perf_counter() - t)
            best = t if best is None else min(best, t)
        return best, m

    quendal()
    g = grids[0]
    ref = np.array(gemmi_best(g)[1], copy=False)
    got = np.fromfile(inp + "_bench.raw", dtype="<f4").reshape(g[::-1]).transpose(2, 1, 0)
    err = np.max(np.abs(got - ref)) / np.max(np.abs(ref))
    print(f"map {g}: largest difference {err:.2e} of the maximum")
    if err > 1e-5:
        sys.exit("fourier synthesis: the maps differ by more than 1e-5; no timing")
    if check:
        sys.exit(0)
    ours = {g: [] for g in grids}
    theirs = {g: [] for g in grids}
    load = [os.getloadavg()[0]]
    for _ in range(ROUNDS):
        for g, t in quendal().items():
            ours[g].append(t)
        for g in grids:
            theirs[g].append(gemmi_best(g)[0])
    load.append(os.getloadavg()[0])
    for g in grids:
        a, b = np.array(ours[g]), np.array(theirs[g])
        print(f"{g[0]}x{g[1]}x{g[2]}: quendal {a.min():8.2f} ms (median {np.median(a):8.2f})   gemmi "
              f"{b.min():8.2f} ms (median {np.median(b):8.2f})   gemmi/quendal {b.min() / a.min():5.2f} from the "
              f"minima, {np.median(b) / np.median(a):5.2f} from the medians   ({len(hkl)} reflections, one thread "
              f"each, {ROUNDS} rounds in turn; load average {load[0]:.1f} to {load[1]:.1f})")
    failed = False
    sys.exit(1 if failed else 0)


main()
