#!/usr/bin/python3
"""Neighbour search within 3.2 A on 500 atoms in the unit cell: Telkora's
Set_Coordination_Info (Google Benchmark binary) beside gemmi's NeighborSearch
on the same structures, in one run.

    /usr/bin/python3 bench/geometry/compare.py build/bench/geometry/bench_geometry [--check]

Before any time is shown, the number of neighbour pairs within 3.2 A of the
asymmetric unit must be the same on both sides (no tolerance: a pair is
found or it is not); --check stops there.  Both sides run on one thread.

gemmi: NeighborSearch(structure, 3.2).populate() and find_site_neighbors for
every atom of the asymmetric unit (what the coordination record holds); the
time includes the Python calls.  Best of several runs, milliseconds.
"""
import json
import math
import os
import subprocess
import sys
import time

import gemmi

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
R = 3.2


def jitter(n, seed):
    s = math.sin(n * 12.9898 + seed) * 43758.5453
    return s - math.floor(s)


def make(cell, symbol, n1, n2, n3, natoms, f):
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = symbol
    n = 0
    for i in range(n1):
        for j in range(n2):
            for k in range(n3):
                if n == natoms:
                    break
                s = gemmi.SmallStructure.Site()
                s.label = f"C{n + 1}"
                s.type_symbol = "C"
                s.element = gemmi.Element("C")
                s.occ = 1.0
                s.fract = gemmi.Fractional((i + 0.5 + 0.3 * (jitter(n, 1.0) - 0.5)) / n1,
                                           (j + 0.5 + 0.3 * (jitter(n, 2.0) - 0.5)) / n2,
                                           f * (k + 0.5 + 0.3 * (jitter(n, 3.0) - 0.5)) / n3)
                st.add_site(s)
                n += 1
    st.setup_cell_images()
    return st


def gemmi_time(st, repeat=20):
    best = float("inf")
    count = 0
    for _ in range(repeat):
        t = time.perf_counter()
        ns = gemmi.NeighborSearch(st, R).populate()
        count = 0
        for s in st.sites:
            count += len(ns.find_site_neighbors(s, min_dist=0.001, max_dist=R))
        best = min(best, time.perf_counter() - t)
    return best * 1e3, count


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    check = "--check" in sys.argv
    binary = args[0] if args else os.path.join(ROOT, "build", "bench", "geometry", "bench_geometry")
    res = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_min_time={0.01 if check else 0.5}"],
                         capture_output=True, text=True, check=True, env=dict(os.environ, OMP_NUM_THREADS="1"))
    ours = {b["name"]: (b["real_time"], b.get("neighbours", 0)) for b in json.loads(res.stdout)["benchmarks"]}
    cases = [
        ("BM_Set_Coordination_Info_P1_500", make((17.6, 17.6, 17.6, 90, 90, 90), "P 1", 8, 8, 8, 500, 1.0)),
        ("BM_Set_Coordination_Info_P21c_500",
         make((16.0, 17.0, 20.3, 90, 95, 90), "P 1 21/c 1", 5, 5, 5, 125, 0.25)),
    ]
    # The answers first: the same pairs on both sides.
    bad = []
    for name, st in cases:
        n_ours, n_g = int(ours[name][1]), gemmi_time(st, repeat=1)[1]
        print(f"  {name:<36} pairs: Telkora {n_ours}, gemmi {n_g}")
        if n_ours != n_g:
            bad.append(name)
    if bad:
        sys.exit(f"geometry: the pair counts differ ({', '.join(bad)}); no timing")
    if check:
        return
    print("neighbour search, radius 3.2 A, 500 atoms in the cell (milliseconds, one thread each)")
    print(f"  {'structure':<36}{'Telkora':>10}{'gemmi':>10}{'gemmi/Telkora':>15}")
    for name, st in cases:
        t_ours = ours[name][0]
        t_g, _ = gemmi_time(st)
        print(f"  {name:<36}{t_ours:10.3f}{t_g:10.3f}{t_g / t_ours:15.2f}")


if __name__ == "__main__":
    main()
