"""Side by side: the result files of one zdvk run on a three-phase pattern of
70,000 points (brucite at three cells, 5 to 145 degrees in steps of 0.002,
pseudo-Voigt peaks without the axial-divergence asymmetry),
pyobjcryst computing the three per-phase patterns on the same grid (against
the per-phase contribution files, .sub) and gemmi writing the same powder-CIF
point loop (against the _prof.cif).

Ours: the CPU time of a zdvk run with every export switched on (profile file,
.sub of each phase, structure and powder CIF, VESTA, reflection and Fourier
files, map input) less that of the same run with none, and that of a run with
the .sub files only (net: a pattern that asks for .sub keeps the shape values
of its last pass, which the final pass and the files then reuse), and of one with the CIF outputs only (structure CIF,
powder CIF, VESTA), each less the bare run; best of five rounds.  Theirs (in process, the wall
time): each phase's pattern computed afresh by pyobjcryst, and gemmi building
and writing the document of the point loops; best of five.
With --check (the CTest entry) a 7,000-point pattern, one round, and the
result checks only: the three .sub and the background add up to Ycal, gemmi
reads the point loop back with every point.  Never a speed assertion.
Usage: /usr/bin/python3 compare.py path/to/zdvk [--check]"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SRC = os.path.join(ROOT, "examples", "brucite")
CELLS = (3.15, 3.11, 3.19)


def control(step, exports, sub_only=False, cif_only=False):
    base = open(os.path.join(SRC, "brucite.pcr")).read().splitlines()
    start = next(i for i, l in enumerate(base) if "Data for PHASE number" in l) - 1
    end = next(i for i, l in enumerate(base) if "Pattern to plot" in l)
    phases = []
    for k, a in enumerate(CELLS[1:], 2):
        block = [l.replace("PHASE number:   1", f"PHASE number:   {k}") for l in base[start:end]]
        block = [l.replace("   3.150000   3.150000", f"   {a:.6f}   {a:.6f}") for l in block]
        block[block.index("Brucite")] = f"Brucite {k}"
        phases += block
    lines = base[:end] + phases + base[end:]
    # No axial-divergence asymmetry (S_L, D_L 0, fixed): pseudo-Voigt peaks on both sides.
    lines = [l.replace("0.03000  0.03000", "0.00000  0.00000").replace("151.00   151.00", "  0.00     0.00")
             .replace("      15    !Number of refined parameters", "      14    !Number of refined parameters") for l in lines]
    out = []
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if prev.startswith("!Job Npr Nph"):
            w = l.split()
            w[2] = "3"
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!Ipr Ppl Ioc"):
            w = l.split()
            # Ipr, Pcr, Prf, Rpa, Hkl, Fou
            w[0], w[4], w[9], w[11], w[13], w[14] = (("2", "0", "3", "-1", "2", "4") if exports else
                                                     ("2", "0", "0", "0", "0", "0") if sub_only else
                                                     ("0", "0", "0", "-1", "0", "0") if cif_only else ("0", "0", "0", "0", "0", "0"))
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!NCY"):
            w = l.split()
            l = f"  1  0.10  0.80  0.80  0.80  0.80     5.0000   {step:.6f}   145.0000   0.000   0.000"
        out.append(l)
    return "\n".join(out) + "\n"


def data(work, step):
    xy = [l.split() for l in open(os.path.join(SRC, "brucite.xy")).read().splitlines() if l.strip()[:1].isdigit()]
    x = np.array([float(w[0]) for w in xy])
    y = np.array([float(w[1]) for w in xy])
    grid = 5.0 + step * np.arange(int(round(140.0 / step)) + 1)
    yi = np.interp(grid, x, y)
    with open(os.path.join(work, "big.xy"), "w") as f:
        f.write("XYDATA\nTITLE brucite resampled\n")
        f.writelines(f"{a:.4f} {b:.2f}\n" for a, b in zip(grid, yi))
    return grid


def zdvk_time(binary, work, code, text, rounds):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    best = float("inf")
    for _ in range(rounds):
        # CPU time of the run (user and system), less sensitive than the wall
        # time to the load of a shared machine.
        t0 = resource.getrusage(resource.RUSAGE_CHILDREN)
        r = subprocess.run([binary, code, "big.xy"], cwd=work, capture_output=True, text=True)
        t1 = resource.getrusage(resource.RUSAGE_CHILDREN)
        best = min(best, (t1.ru_utime - t0.ru_utime) + (t1.ru_stime - t0.ru_stime))
        if r.returncode != 0 or "not written" in r.stdout:
            raise SystemExit(f"zdvk {code}: {r.stdout[-1000:]}")
    return best


def pyobjcryst_time(grid, rounds):
    """The three per-phase patterns computed afresh (pyobjcryst keeps a computed pattern)."""
    from pyobjcryst.atom import Atom
    from pyobjcryst.crystal import Crystal
    from pyobjcryst.powderpattern import PowderPattern
    from pyobjcryst.scatteringpower import ScatteringPowerAtom
    best = float("inf")
    for _ in range(rounds):
        t0 = time.perf_counter()
        for a in CELLS:
            c = Crystal(a, a, 4.77, 90, 90, 120, "P -3 m 1")
            for lab, el, x, y, z, b in (("Mg", "Mg", 0, 0, 0, 0.6), ("O", "O", 1 / 3, 2 / 3, 0.22, 0.8),
                                        ("H", "H", 1 / 3, 2 / 3, 0.43, 2.0)):
                sp = ScatteringPowerAtom(lab, el)
                sp.SetBiso(b)
                c.AddScatteringPower(sp)
                c.AddScatterer(Atom(x, y, z, lab, sp, 1.0))
            pp = PowderPattern()
            pp.SetWavelength(1.5406)
            pp.SetPowderPatternX(np.radians(grid))
            pp.AddPowderPatternDiffraction(c)
            pp.GetPowderPatternCalc()
        best = min(best, time.perf_counter() - t0)
    return best


def gemmi_time(work, rows, rounds):
    import gemmi
    best = float("inf")
    for _ in range(rounds):
        t0 = time.perf_counter()
        doc = gemmi.cif.Document()
        b = doc.add_new_block("big")
        loop = b.init_loop("_pd_proc_", ["point_id", "2theta_corrected", "intensity_total"])
        for r in rows:
            loop.add_row(r[:3])
        loop2 = b.init_loop("_pd_calc_", ["intensity_total"])
        for r in rows:
            loop2.add_row([r[3]])
        doc.write_file(os.path.join(work, "gemmi_prof.cif"))
        best = min(best, time.perf_counter() - t0)
    return best


def main():
    binary = sys.argv[1]
    check = "--check" in sys.argv
    step, rounds = (0.02, 1) if check else (0.002, 5)
    work = tempfile.mkdtemp(prefix="bench-results-")
    keep = "--keep" in sys.argv
    try:
        grid = data(work, step)
        # Room for 70,000 points and the reflections (the standard dimension is 70,000 in all).
        with open(os.path.join(work, "zandrovi.dim"), "w") as f:
            f.write("MaxPOINT = 150000 !\n")
        full = zdvk_time(binary, work, "all", control(step, True), rounds)
        bare = zdvk_time(binary, work, "none", control(step, False), rounds)
        import gemmi
        b = gemmi.cif.read(os.path.join(work, "big_prof.cif")).sole_block()
        ids = list(b.find_loop("_pd_proc_point_id"))
        calc = np.array([float(v) for v in b.find_loop("_pd_calc_intensity_total")])
        bkg = np.array([float(v) for v in b.find_loop("_pd_proc_intensity_bkg_calc")])
        ok = len(ids) == len(calc) and len(ids) > 0.99 * len(grid)
        subs = []
        for ph in (1, 2, 3):
            lines = open(os.path.join(work, f"all{ph}.sub")).read().splitlines()
            # Equal steps: values ten a line; otherwise x and value pairs.
            rows = [l.split() for l in lines[1:]]
            subs.append(np.array([float(r[1]) for r in rows] if rows and len(rows[0]) == 2 and "." in rows[0][0]
                                 else [float(v) for r in rows for v in r]))
        total = sum(s[:len(calc)] for s in subs) + bkg
        ok = ok and all(len(s) == len(ids) for s in subs) and np.allclose(total, calc, rtol=1e-3, atol=2.0)
        if not ok:
            print(f"points: grid {len(grid)}, CIF {len(ids)}, .sub {[len(s) for s in subs]}")
        print(f"{len(grid)} points, three phases: .sub sum + background = Ycal: {ok}"
              f" (largest difference {np.abs(total - calc).max() if len(total) == len(calc) else 'sizes differ'})")
        if check:
            sys.exit(0 if ok else 1)
        rows = [[v, x, t, f"{c:.4f}"] for v, x, t, c in zip(ids, b.find_loop("_pd_proc_2theta_corrected"),
                                                                        b.find_loop("_pd_proc_intensity_total"), calc)]
        sub = zdvk_time(binary, work, "sub", control(step, False, True), rounds)
        cif = zdvk_time(binary, work, "cif", control(step, False, cif_only=True), rounds)
        theirs_sub = pyobjcryst_time(grid, rounds)
        theirs_cif = gemmi_time(work, rows, rounds)
        print(f"{'case':34s} {'ours s':>8s} {'theirs s':>9s}")
        print(f"{'all exports (zdvk run less bare)':34s} {full - bare:8.3f}")
        print(f"{'three .sub (Ipr 2 run less bare)':34s} {sub - bare:8.3f} {theirs_sub:9.3f}  (pyobjcryst: the three patterns)")
        print(f"{'CIFs (Rpa -1 run less bare)':34s} {cif - bare:8.3f} {theirs_cif:9.3f}  (gemmi: the pdCIF point loops)")
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
