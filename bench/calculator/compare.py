#!/usr/bin/python3
"""obranth's unique reflections beside cctbx, timed in one run.

    /usr/bin/python3 bench/calculator/compare.py build/bench/calculator/bench_calculator [--check]

P 21 21 21, a = b = c = 40 A, d >= 1 A, Friedel's law: our generation (sorted
by sin(theta)/lambda, with multiplicities) against cctbx miller.build_set,
sort_permutation by d and multiplicities(); the file write timed apart.
--check compares the counts only (no timing assertion).
"""
import json
import subprocess
import sys
import time

from cctbx import crystal, miller


def cctbx_time(repeat=7):
    cs = crystal.symmetry(unit_cell=(40, 40, 40, 90, 90, 90), space_group_symbol="P 21 21 21")
    best, n = float("inf"), 0
    for _ in range(repeat):
        t = time.perf_counter()
        ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0)
        ms = ms.select(ms.sort_permutation(by_value="resolution", reverse=True))
        m = ms.multiplicities()
        best = min(best, time.perf_counter() - t)
        n = m.size()
    return best * 1e3, n


def enumerated_count():
    """h, k, l >= 0 (Laue class mmm) with h^2 + k^2 + l^2 <= 40^2 (d >= 1 A),
    000 left out and the axial reflections of odd index absent (the 2_1 axes)."""
    n = 0
    for h in range(41):
        for k in range(41):
            for l in range(41):
                s = h * h + k * k + l * l
                if s == 0 or s > 1600:
                    continue
                axial = (h, k, l).count(0) == 2
                if axial and (h + k + l) % 2:
                    continue
                n += 1
    return n


def main():
    binary = sys.argv[1]
    check = "--check" in sys.argv
    args = [binary, "--benchmark_format=json"] + (["--benchmark_min_time=0.01"] if check else ["--benchmark_min_time=0.5"])
    res = subprocess.run(args, capture_output=True, text=True, check=True)
    ours = {b["name"]: b for b in json.loads(res.stdout)["benchmarks"]}
    ms = lambda b: b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
    gen, fil = ours["BM_UniqueReflections"], ours["BM_UniqueReflectionsFile"]
    ct, cn = cctbx_time(1 if check else 7)
    n = int(gen["reflections"])
    if check:
        # cctbx's rounding at d = 1 exactly drops some of the reflections on
        # the limit, so its count is taken a hair inside it.
        cs = crystal.symmetry(unit_cell=(40, 40, 40, 90, 90, 90), space_group_symbol="P 21 21 21")
        cn = miller.build_set(cs, anomalous_flag=False, d_min=1.0 - 1e-9).size()
        ok = n == cn == enumerated_count()
        print("counts", n, cn, enumerated_count(), "ok" if ok else "DIFFER")
        sys.exit(0 if ok else 1)
    print("%-28s %12s %8s" % ("case", "ms", "count"))
    print("%-28s %12.3f %8d" % ("Telkora generation", ms(gen), n))
    print("%-28s %12.3f %8d" % ("cctbx build_set+sort+mult", ct, cn))
    print("%-28s %12.3f %8d" % ("Telkora file write", ms(fil), int(fil["reflections"])))
    print("speed-up of the generation: %.2f" % (ct / ms(gen)))


if __name__ == "__main__":
    main()
