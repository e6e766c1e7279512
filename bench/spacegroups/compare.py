#!/usr/bin/python3
"""Space-group construction times: Telkora, cctbx and spglib in one run.

    /usr/bin/python3 bench/spacegroups/compare.py build/bench/spacegroups/bench_spacegroups [--check]

Telkora: Set_SpaceGroup on the 612 tabulated symbols (default mode) and on
the 530 Hall symbols of cctbx's table (mode HAL), from the Google Benchmark
binary.  cctbx: sgtbx.space_group_info(symbol) on the same 612 symbols (those
it reads), sgtbx.space_group(hall) and space_group_info("Hall: " + hall) on
the 530 Hall symbols.  spglib:
get_symmetry_from_database for its 530 Hall numbers.  gemmi: symops_from_hall
with all operators listed.  Two large groups alone in all three.  Times per
group, the best over three rounds that run the sides in turn, with the
machine's load; every side on one thread.  Ratios are reference time over
Telkora's (above 1: Telkora is faster).

Before any timing, the groups are compared: Get_SO_from_Hall's reduced set
of each of the 530 Hall symbols, expanded by its inversion and lattice
centrings, must be gemmi's symops_from_hall group, operator for operator
(translations modulo 1 within 1e-4); --check stops there.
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


CENTRINGS = {1: [], 2: [(0, 6, 6)], 3: [(6, 0, 6)], 4: [(6, 6, 0)], 5: [(6, 6, 6)],
             6: [(8, 4, 4), (4, 8, 8)], 7: [(0, 6, 6), (6, 0, 6), (6, 6, 0)]}


def ours_groups(binary):
    """Hall symbol -> the set of (rotation, translation in 1/12) of the whole group."""
    out = subprocess.run([binary, "--ops"], capture_output=True, text=True, check=True).stdout
    groups = []
    for line in out.splitlines():
        hall, ncent, nlat, co, ops = line.split("|")
        v = [float(x) for x in ops.split()]
        red = [(tuple(int(x) for x in v[i:i + 9]), tuple(round(12 * x) for x in v[i + 9:i + 12]))
               for i in range(0, len(v), 12)]
        if int(ncent) != 1:  # centric: the inversion (-1, 2 co) times each operator
            s = [round(24 * float(x)) for x in co.split()]
            red += [(tuple(-x for x in r), tuple(s[k] - t[k] for k in range(3))) for r, t in red]
        full = set()
        for r, t in red:
            for c in [(0, 0, 0)] + CENTRINGS[int(nlat)]:
                full.add((r, tuple((t[k] + c[k]) % 12 for k in range(3))))
        groups.append((hall, full))
    return groups


def gemmi_group(hall):
    full = set()
    for op in gemmi.symops_from_hall(hall):
        t = [x * 12 / op.DEN for x in op.tran]
        if any(abs(x - round(x)) > 1e-4 for x in t):
            return None
        full.add((tuple(int(x) // op.DEN for row in op.rot for x in row), tuple(round(x) % 12 for x in t)))
    return full


def check(binary):
    ours = ours_groups(binary)
    bad = [h for h, g in ours if g != gemmi_group(h)]
    print(f"Get_SO_from_Hall against gemmi symops_from_hall: {len(ours) - len(bad)} of {len(ours)} groups the same")
    for h in bad[:10]:
        print(f"  differs: {h}")
    if bad or len(ours) != 530:
        sys.exit("spacegroups: the groups differ; no timing")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    binary = args[0] if args else os.path.join(ROOT, "build", "bench", "spacegroups", "bench_spacegroups")
    check(binary)
    if "--check" in sys.argv:
        return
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
        # The group closed alone (no Python list of operators), as Get_SO_from_Hall closes it.
        keep(theirs, "gem_ops", per_group(gemmi.symops_from_hall, halls))
        for k, h in large.items():
            keep(theirs, "gem_" + k, per_group(lambda h: list(gemmi.symops_from_hall(h)), [h] * 50))
            keep(theirs, "cctbx_" + k, per_group(sgtbx.space_group, [h] * 50))
    cctbx_sym, cctbx_hall, cctbx_hall_info = theirs["cctbx_sym"], theirs["cctbx_hall"], theirs["cctbx_hall_info"]
    spg, gem, gem_ops = theirs["spg"], theirs["gem"], theirs["gem_ops"]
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
    print(f"  gemmi symops_from_hall + all ops, 530      {gem:9.2f}   ratio gemmi/Telkora {gem / t_hall:6.2f}")
    print(f"  gemmi symops_from_hall, 530                {gem_ops:9.2f}   ratio gemmi/Get_SO_from_Hall "
          f"{gem_ops / t_hall_ops:6.2f}")
    for k, h in large.items():
        t = ours[f"BM_Set_SpaceGroup_Hall_Large/{k}"]
        print(f"  {h:16s} Telkora {t:9.2f}   gemmi {gem_large[k]:9.2f}   cctbx {cctbx_large[k]:9.2f}"
              f"   ratio gemmi/Telkora {gem_large[k] / t:6.2f}")
    print("  one thread on every side")
    print(f"  load average {' '.join(f'{x:.1f}' for x in os.getloadavg())} on {os.cpu_count()} cores")


if __name__ == "__main__":
    main()
