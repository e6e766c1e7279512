#!/usr/bin/python3
"""Space-group construction times: Telkora, gemmi, cctbx and spglib in one run.

    /usr/bin/python3 bench/spacegroups/compare.py build/bench/spacegroups/bench_spacegroups [--check]

Telkora: Set_SpaceGroup on the 612 tabulated symbols (default mode) and on
the 530 Hall symbols of cctbx's table (mode HAL), and Get_SO_from_Hall on the
530 Hall symbols, from the Google Benchmark binary.  The anchor of
Get_SO_from_Hall is gemmi's C++ symops_from_hall (the generators of the
symbol closed into the group), timed in the same binary on the same 530
symbols (no Python between).  Python bindings, for information: gemmi's
symops_from_hall, cctbx's sgtbx.space_group_info(symbol) on the 612 symbols
(those it reads), sgtbx.space_group(hall) and space_group_info("Hall: " +
hall) on the 530.  spglib's get_symmetry_from_database looks up stored
operators by Hall number (no symbol is read, no group closed): it is shown
without a ratio.  Two large groups alone.  Times per group: every side on
one thread, three rounds that run the sides in turn, each the best of its
repetitions; min and median over the rounds, with the machine's load.
Ratios are anchor time over Telkora's (above 1: Telkora is faster), from
the minima.

Before any timing, the groups are compared: Get_SO_from_Hall's reduced set
of each of the 530 Hall symbols, expanded by its inversion and lattice
centrings, must be gemmi's group, operator for operator (translations modulo
1 within 1e-4), both from gemmi's C++ (the timed anchor) and from its Python
binding; --check stops there.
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


def ours_groups(binary, mode="--ops"):
    """Hall symbol -> the set of (rotation, translation in 1/12) of the whole group."""
    out = subprocess.run([binary, mode], capture_output=True, text=True, check=True).stdout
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
    print(f"Get_SO_from_Hall against gemmi symops_from_hall (Python): {len(ours) - len(bad)} of {len(ours)} groups the same")
    if has_gemmi_cpp(binary):
        cpp = dict(ours_groups(binary, "--gemmi-ops"))
        bad_cpp = [h for h, g in ours if g != cpp.get(h)]
        print(f"Get_SO_from_Hall against gemmi symops_from_hall (C++):    {len(ours) - len(bad_cpp)} of {len(ours)} "
              "groups the same")
        bad += bad_cpp
    for h in bad[:10]:
        print(f"  differs: {h}")
    if bad or len(ours) != 530:
        sys.exit("spacegroups: the groups differ; no timing")


def has_gemmi_cpp(binary):
    out = subprocess.run([binary, "--benchmark_list_tests"], capture_output=True, text=True, check=True).stdout
    return "BM_Gemmi_Symops_From_Hall530" in out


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
    ours, theirs = {}, {}

    def keep(d, k, v):
        d.setdefault(k, []).append(v)
    for _ in range(3):
        res = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.2",
                              "--benchmark_repetitions=3"], capture_output=True, text=True, check=True)
        best = {}
        for b in json.loads(res.stdout)["benchmarks"]:
            if b.get("run_type", "iteration") == "iteration":
                k = b.get("run_name", b["name"])
                best[k] = min(best.get(k, float("inf")), b["per_group"] * 1e6)
        for k, v in best.items():
            keep(ours, k, v)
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

    def mm(d, k):
        v = sorted(d[k])
        return v[0], v[len(v) // 2]

    def row(label, t, ref=None, ref_name=""):
        ratio = f"   ratio {ref_name}/Telkora {ref[0] / t[0]:6.2f}" if ref else ""
        return f"  {label:44s} {t[0]:9.3f} {t[1]:9.3f}{ratio}"
    t_sym, t_hall = mm(ours, "BM_Set_SpaceGroup_Symbol612"), mm(ours, "BM_Set_SpaceGroup_Hall530")
    t_ops = mm(ours, "BM_Get_SO_from_Hall530")
    print("times per group, microseconds: min and median of 3 rounds")
    if "BM_Gemmi_Symops_From_Hall530" in ours:
        g = mm(ours, "BM_Gemmi_Symops_From_Hall530")
        print("anchor (C++, same binary):")
        print(row("Telkora Get_SO_from_Hall, 530 Hall symbols", t_ops, g, "gemmi C++"))
        print(row("gemmi C++ symops_from_hall, 530", g))
    else:
        print("anchor: gemmi's C++ headers were not found at build time (no C++ anchor)")
    print("Python bindings (for information; the call through Python included):")
    print(row("gemmi symops_from_hall, 530", mm(theirs, "gem_ops"), None))
    print(row("gemmi symops_from_hall + all ops, 530", mm(theirs, "gem"), None))
    print(row("Telkora Set_SpaceGroup, 612 symbols", t_sym))
    print(row(f"cctbx space_group_info, {len(symbols)} symbols", mm(theirs, "cctbx_sym")))
    print(row("Telkora Set_SpaceGroup, 530 Hall symbols", t_hall))
    print(row("cctbx space_group(hall), 530", mm(theirs, "cctbx_hall")))
    print(row('cctbx space_group_info("Hall: ..."), 530', mm(theirs, "cctbx_hall_info")))
    print(row("spglib get_symmetry_from_database (a lookup)", mm(theirs, "spg")))
    for k, h in large.items():
        t = mm(ours, f"BM_Set_SpaceGroup_Hall_Large/{k}")
        print(f"  {h:16s} Telkora Set_SpaceGroup {t[0]:9.2f}   gemmi Python {mm(theirs, 'gem_' + k)[0]:9.2f}"
              f"   cctbx Python {mm(theirs, 'cctbx_' + k)[0]:9.2f}")
    print("  one thread on every side")
    print(f"  load average {' '.join(f'{x:.1f}' for x in os.getloadavg())} on {os.cpu_count()} cores")

if __name__ == "__main__":
    main()
