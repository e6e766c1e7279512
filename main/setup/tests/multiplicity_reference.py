"""Site multiplicities of the atom tables against cctbx site_symmetry on
special and general positions of several groups."""
import telk_reference as ref

crystal = ref.require("cctbx.crystal")

# (our symbol, cctbx symbol, a cell that fits the group, positions)
groups = [
    ("P -1", "P -1", (5, 6, 7, 80, 85, 95),
     [(0, 0, 0), (0.5, 0.5, 0), (0.1, 0.2, 0.3)]),
    ("P 21/c", "P 1 21/c 1", (5, 6, 7, 90, 100, 90),
     [(0, 0, 0), (0.5, 0, 0.5), (0.2, 0.3, 0.4)]),
    ("C 2/c", "C 1 2/c 1", (9, 6, 7, 90, 105, 90),
     [(0, 0, 0), (0.25, 0.25, 0), (0, 0.3, 0.25), (0.1, 0.2, 0.3)]),
    ("P n m a", "P n m a", (5, 6, 7, 90, 90, 90),
     [(0, 0, 0), (0.2, 0.25, 0.4), (0.1, 0.2, 0.3)]),
    ("I 4/m m m", "I 4/m m m", (4, 4, 9, 90, 90, 90),
     [(0, 0, 0), (0, 0.5, 0.25), (0, 0, 0.3), (0.2, 0.2, 0), (0.1, 0.2, 0.3)]),
    ("R -3", "R -3 :H", (25.9, 25.9, 6.8, 90, 90, 120),
     [(0, 0, 0), (0, 0, 0.5), (0, 0, 0.2), (0.5, 0, 0), (0.3833, 0.3534, 0.1394)]),
    ("P -3 m 1", "P -3 m 1", (3.1, 3.1, 4.8, 90, 90, 120),
     [(0, 0, 0), (1/3, 2/3, 0.22), (0.5, 0, 0), (0.2, -0.2, 0.1), (0.1, 0.2, 0.3)]),
    ("P 63/m m c", "P 63/m m c", (3.2, 3.2, 5.2, 90, 90, 120),
     [(0, 0, 0), (1/3, 2/3, 0.25), (1/3, 2/3, 0.06), (0.5, 0, 0), (0.2, 0.4, 0.25), (0.1, 0.2, 0.3)]),
    ("P m -3 m", "P m -3 m", (4, 4, 4, 90, 90, 90),
     [(0, 0, 0), (0.5, 0, 0), (0.25, 0, 0), (0.2, 0.2, 0.2), (0.3, 0.3, 0), (0.1, 0.2, 0.3)]),
    ("F m -3 m", "F m -3 m", (5.6, 5.6, 5.6, 90, 90, 90),
     [(0, 0, 0), (0.25, 0.25, 0.25), (0.2, 0, 0), (0.1, 0.1, 0.1), (0.1, 0.2, 0.3)]),
    ("I a -3 d", "I a -3 d", (12, 12, 12, 90, 90, 90),
     [(0, 0, 0), (0.125, 0, 0.25), (0.375, 0, 0.25), (0.1, 0.1, 0.1), (0.1, 0.2, 0.3)]),
]

cases = []
for ours, theirs, cell, sites in groups:
    sps = crystal.symmetry(unit_cell=cell, space_group_symbol=theirs).special_position_settings()
    for s in sites:
        cases.append((ours, s, sps.site_symmetry(s).multiplicity()))

text = "".join(f"{o};{x!r} {y!r} {z!r}\n" for o, (x, y, z), _ in cases)
got = ref.run_driver([], stdin=text).split()
ref.check(len(got) == len(cases), "one multiplicity per site")
for (o, s, want), g in zip(cases, got):
    ref.check(int(g) == want, f"{o} at {s}: {g}, cctbx {want}")
ref.finish()
