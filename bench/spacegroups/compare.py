#!/usr/bin/python3
"""Space-group construction times: Telkora, cctbx and spglib in one run.

    /usr/bin/python3 bench/spacegroups/compare.py build/bench/spacegroups/bench_spacegroups

Telkora: Set_SpaceGroup on the 612 tabulated symbols (default mode) and on
the 530 Hall symbols of cctbx's table (mode HAL), from the Google Benchmark
binary.  cctbx: sgtbx.space_group_info(symbol) on the same 612 symbols (those
it reads), sgtbx.space_group(hall) and space_group_info("Hall: " + hall) on
the 530 Hall symbols.  spglib:
get_symmetry_from_database for its 530 Hall numbers.  gemmi: symops_from_hall
with all operators listed.  Two large groups alone in all three.  Times per
group, the best over three rounds that run the sides in turn, with the
machine's load.
"""
import json
import os
import subprocess
import sys
import time

from cctbx import sgtbx
import gemmi
import spglib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts", "generate", "space-group-builders"))
import make_reference  # noqa: E402


def per_group(fn, items, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        for x in items:
            fn(x)
        best = min(best, time.perf_counter() - t)
    return best / len(items) * 1e6


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench", "spacegroups",
                                                               "bench_spacegroups")
    symbols = []
    for _, hm, _ in make_reference.table_rows():
        try:
            sgtbx.space_group_info(hm)
            symbols.append(hm)
        except Exception:
            pass
    halls = [s.hall().strip() for s in sgtbx.space_group_symbol_iterator()]
    large = {"Pm3n": "-P 4bc 2bc 3", "Fm3m": "-F 4 2 3"}
    # Three rounds that run the sides in turn, the best of each (ours: of
    # three repetitions; the references: of five passes), so that the load of
    # the machine weighs on both alike.
    inf = float("inf")
    ours, theirs = {}, {}

    def keep(d, k, v):
        d[k] = min(d.get(k, inf), v)
    for _ in range(3):
        res = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.2",
                              "--benchmark_repetitions=3"], capture_output=True, text=True, check=True)
        for b in json.loads(res.stdout)["benchmarks"]:
            if b.get("run_type", "iteration") == "iteration":
                keep(ours, b.get("run_name", b["name"]), b["per_group"] * 1e6)
        keep(theirs, "cctbx_sym", per_group(sgtbx.space_group_info, symbols))
        keep(theirs, "cctbx_hall", per_group(sgtbx.space_group, halls))
        keep(theirs, "cctbx_hall_info", per_group(lambda h: sgtbx.space_group_info("Hall: " + h), halls))
        keep(theirs, "spg", per_group(spglib.get_symmetry_from_database, range(1, 531)))
        # gemmi: the operators of the Hall symbol closed into the group.
        keep(theirs, "gem", per_group(lambda h: list(gemmi.symops_from_hall(h)), halls))
        for k, h in large.items():
            keep(theirs, "gem_" + k, per_group(lambda h: list(gemmi.symops_from_hall(h)), [h] * 50))
            keep(theirs, "cctbx_" + k, per_group(sgtbx.space_group, [h] * 50))
    cctbx_sym, cctbx_hall, cctbx_hall_info = theirs["cctbx_sym"], theirs["cctbx_hall"], theirs["cctbx_hall_info"]
    spg, gem = theirs["spg"], theirs["gem"]
    gem_large = {k: theirs["gem_" + k] for k in large}
    cctbx_large = {k: theirs["cctbx_" + k] for k in large}

    t_sym = ours["BM_Set_SpaceGroup_Symbol612"]
    t_hall = ours["BM_Set_SpaceGroup_Hall530"]
    t_hall_ops = ours["BM_Get_SO_from_Hall530"]
    print("times per group, microseconds")
    print(f"  Telkora Set_SpaceGroup, 612 symbols        {t_sym:9.2f}")
    print(f"  cctbx space_group_info, {len(symbols)} symbols       {cctbx_sym:9.2f}   ratio cctbx/Telkora {cctbx_sym / t_sym:6.2f}")
    print(f"  Telkora Set_SpaceGroup, 530 Hall symbols   {t_hall:9.2f}")
    print(f"  Telkora Get_SO_from_Hall, 530 Hall symbols {t_hall_ops:9.2f}")
    print(f"  cctbx space_group(hall), 530               {cctbx_hall:9.2f}   ratio cctbx/Telkora {cctbx_hall / t_hall:6.2f}")
    print(f"  cctbx space_group_info(\"Hall: ...\"), 530  {cctbx_hall_info:9.2f}   ratio cctbx/Telkora {cctbx_hall_info / t_hall:6.2f}")
    print(f"  spglib get_symmetry_from_database, 530     {spg:9.2f}   ratio spglib/Telkora {spg / t_hall:6.2f}")
    print(f"  gemmi symops_from_hall + all ops, 530      {gem:9.2f}   ratio gemmi/Telkora {gem / t_hall:6.2f}"
          f"   (Get_SO_from_Hall {gem / t_hall_ops:6.2f})")
    for k, h in large.items():
        t = ours[f"BM_Set_SpaceGroup_Hall_Large/{k}"]
        print(f"  {h:16s} Telkora {t:9.2f}   gemmi {gem_large[k]:9.2f}   cctbx {cctbx_large[k]:9.2f}"
              f"   ratio Telkora/gemmi {t / gem_large[k]:6.2f}")
    print(f"  load average {' '.join(f'{x:.1f}' for x in os.getloadavg())} on {os.cpu_count()} cores")


if __name__ == "__main__":
    main()
