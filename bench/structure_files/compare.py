#!/usr/bin/python3
"""CIF reading: Telkora's Read_Xtal_Structure (Google Benchmark binary) beside
gemmi's read_small_structure and cod-tools' cif_parse on the same generated
files, in one run:  a 2,000-atom CIF (sites and anisotropic loop, P 21/c) and
a CIF of 50,000 lines (24,990 atoms).

Before timing, what Read_Xtal_Structure reads (the benchmark's --dump) is
checked against gemmi's reading of each file: the number of atoms, labels,
coordinates (within 1e-5), U_iso and U_ij (its betas turned back into the
CIF's U, within 1e-5 relative); a difference stops the run.  --check stops
after the check.

    /usr/bin/python3 bench/structure_files/compare.py build/bench/structure_files/bench_structure_files [--check]

Every reader goes from the file on disk to cell, group and sites.  gemmi's
time includes the Python call; cif_parse (a separate program, start-up
included) is timed once per file, wall clock.  Telkora and gemmi: single
calls, best of 40 in each of 5 rounds that run the two in turn, in processor
time (which a machine shared with other work disturbs less) and in wall-clock
time, milliseconds.  Repeated calls in one process reuse the memory the
allocator kept; the "first" columns time the first call of a fresh process
(best of 5 processes, processor time), where every page of the result is new.
"""
import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

import gemmi

TOLERANCE = 1e-5
REPEAT = 40
ROUNDS = 5
COLD = 5


def make_cif(path, natoms):
    rng = random.Random(7)
    lines = ["data_big", "_cell_length_a 21.123(2)", "_cell_length_b 18.456(3)", "_cell_length_c 25.789(4)",
             "_cell_angle_alpha 90", "_cell_angle_beta 101.23(1)", "_cell_angle_gamma 90",
             "_symmetry_space_group_name_H-M 'P 1 21/c 1'", "loop_", "_atom_site_label", "_atom_site_type_symbol",
             "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv",
             "_atom_site_adp_type", "_atom_site_occupancy"]
    for k in range(1, natoms + 1):
        lines.append("C%d C %.5f(3) %.5f(4) %.5f(3) 0.0%03d(2) Uani 1" %
                     (k, rng.random(), rng.random(), rng.random(), 100 + k % 800))
    lines += ["", "loop_", "_atom_site_aniso_label"] + ["_atom_site_aniso_U_%s" % s
                                                         for s in ("11", "22", "33", "12", "13", "23")]
    for k in range(1, natoms + 1):
        lines.append("C%d 0.021(1) 0.025(1) 0.019(1) 0.001(1) 0.004(1) -0.002(1)" % k)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


def best(fn, repeat, clock=time.perf_counter):
    t_best = float("inf")
    for _ in range(repeat):
        t = clock()
        fn()
        t_best = min(t_best, clock() - t)
    return t_best * 1000.0


def first_call_ours(exe, path):
    t = float("inf")
    for _ in range(COLD):
        out = subprocess.run([exe, "--benchmark_filter=BM_Read_CIF_File", "--benchmark_format=json",
                              "--benchmark_min_time=0.000001", "--benchmark_repetitions=1"],
                             capture_output=True, text=True, env=dict(os.environ, TELK_BENCH_CIF=path),
                             check=True).stdout
        t = min(t, min(b["cpu_time"] for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"))
    return t


def first_call_gemmi(path):
    code = ("import sys, time, gemmi\n"
            "t = time.process_time(); gemmi.read_small_structure(sys.argv[1]); print(time.process_time() - t)")
    return min(float(subprocess.run([sys.executable, "-c", code, path], capture_output=True, text=True,
                                    check=True).stdout) for _ in range(COLD)) * 1000.0


def check(exe, path):
    """Atoms, coordinates and U of our reading against gemmi's."""
    small = gemmi.read_small_structure(path)
    out = path + ".dump"
    subprocess.run([exe, "--dump", path, out], check=True)
    with open(out) as f:
        rows = [line.split() for line in f if line.strip()]
    os.remove(out)
    problems = []
    if len(rows) != len(small.sites):
        problems.append(f"{len(rows)} atoms read, gemmi {len(small.sites)}")
    rec = small.cell.reciprocal()
    rl = (rec.a, rec.b, rec.c)
    pairs = ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2))
    dx = du = 0.0
    for r, site in zip(rows, small.sites):
        if r[0] != site.label:
            problems.append(f"atom {site.label} read as {r[0]}")
            break
        x = [float(v) for v in r[1:4]]
        dx = max(dx, max(abs(a - b) for a, b in zip(x, (site.fract.x, site.fract.y, site.fract.z))))
        du = max(du, abs(float(r[4]) - site.u_iso) / max(abs(site.u_iso), 1e-6))
        aniso = [float(v) for v in r[6:12]]
        if r[5].lower() == "beta":  # beta_ij = 2 pi^2 a*_i a*_j U_ij
            aniso = [b / (2 * math.pi ** 2 * rl[i] * rl[j]) for b, (i, j) in zip(aniso, pairs)]
        u = site.aniso
        ref = (u.u11, u.u22, u.u33, u.u12, u.u13, u.u23)
        top = max(abs(v) for v in ref) or 1.0
        du = max(du, max(abs(a - b) for a, b in zip(aniso, ref)) / top)
    if dx > TOLERANCE or du > TOLERANCE:
        problems.append(f"largest coordinate difference {dx:.1e}, largest relative U difference {du:.1e}")
    print(f"{os.path.basename(path)}: {len(rows)} atoms; against gemmi: coordinates {dx:.1e}, U {du:.1e}"
          + ("" if not problems else "  DIFFER: " + "; ".join(problems)))
    return not problems


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    exe = args[0]
    tmp = tempfile.mkdtemp(prefix="telk_bench_cif_")
    files = []
    for name, n in (("atoms_2000.cif", 2000), ("lines_50000.cif", 24990)):
        p = os.path.join(tmp, name)
        nl = make_cif(p, n)
        files.append((p, n, nl))
    env = dict(os.environ, TELK_BENCH_CIF=":".join(p for p, _, _ in files))
    ok = all([check(exe, p) for p, _, _ in files])
    if not ok:
        shutil.rmtree(tmp)
        sys.exit("structure_files: our reading differs from gemmi's; no timing")
    if "--check" in sys.argv:
        shutil.rmtree(tmp)
        return
    load0 = os.getloadavg()
    # single calls, best of REPEAT, as for gemmi; ROUNDS rounds of both readers
    # in turn, so that a burst of load on a shared machine hits both sides
    inf = float("inf")
    ours = {p: inf for p, _, _ in files}
    ours_wall = dict(ours)
    g = dict(ours)
    gw = dict(ours)
    for _ in range(ROUNDS):
        out = subprocess.run([exe, "--benchmark_filter=BM_Read_CIF_File", "--benchmark_format=json",
                              "--benchmark_min_time=0.000001", f"--benchmark_repetitions={REPEAT}"],
                             capture_output=True, text=True, env=env, check=True).stdout
        for b in json.loads(out)["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            name = b["run_name"].split("/", 1)[1]
            ours[name] = min(ours[name], b["cpu_time"])
            ours_wall[name] = min(ours_wall[name], b["real_time"])
        for p, _, _ in files:
            g[p] = min(g[p], best(lambda: gemmi.read_small_structure(p), REPEAT, time.process_time))
            gw[p] = min(gw[p], best(lambda: gemmi.read_small_structure(p), REPEAT))
    cod = shutil.which("cif_parse")
    print("%-16s %6s %6s %11s %10s %12s %10s %13s %6s %13s %11s %6s" %
          ("file", "atoms", "lines", "Telkora cpu", "gemmi cpu", "Telkora wall", "gemmi wall", "cif_parse wall",
           "ratio", "Telkora first", "gemmi first", "ratio"))
    for p, n, nl in files:
        c = best(lambda: subprocess.run([cod, p], capture_output=True, check=True), 1) if cod else float("nan")
        t = ours[p]
        t1 = first_call_ours(exe, p)
        g1 = first_call_gemmi(p)
        print("%-16s %6d %6d %11.2f %10.2f %12.2f %10.2f %13.1f %6.2f %13.2f %11.2f %6.2f" %
              (os.path.basename(p), n, nl, t, g[p], ours_wall[p], gw[p], c, g[p] / t, t1, g1, g1 / t1))
    load1 = os.getloadavg()
    print("times in ms; ratio: gemmi cpu / Telkora cpu (above 1: Telkora is faster);"
          f" load average {load0[0]:.1f} before, {load1[0]:.1f} after ({os.cpu_count()} cores)")
    shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
