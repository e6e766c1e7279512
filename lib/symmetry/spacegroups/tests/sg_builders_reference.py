"""Group builders against cctbx and spglib (run by ctest with /usr/bin/python3).

1. The fixtures under data/ are regenerated with cctbx and must be identical
   to the committed ones.
2. The Hall route of the driver gives the operators of cctbx for the 530
   settings of cctbx's table and the 612 rows of the settings table, and the
   operators, lattice letter and point group of spglib for its 530 Hall
   numbers; the route by tabulated symbol gives the same operators, and
   those of cctbx's space_group_info(symbol) where cctbx reads the symbol.
"""
import os
import sys
import tempfile

import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")
spglib = ref.require("spglib")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.environ.get("TELK_SOURCE_DIR", os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts", "generate", "space-group-builders"))
import make_reference  # noqa: E402

DATA = os.path.join(HERE, "data")
NAMES = ["sg_builders_hall_reference.txt", "sg_builders_hall530_reference.txt",
         "sg_builders_generators_reference.txt", "sg_builders_hall_variants_reference.txt"]

with tempfile.TemporaryDirectory() as tmp:
    sys.argv = [sys.argv[0], tmp] + sys.argv[1:]
    driver = sys.argv[2] if len(sys.argv) > 2 else "-"
    make_reference.main()
    for name in NAMES:
        with open(os.path.join(DATA, name)) as a, open(os.path.join(tmp, name)) as b:
            ref.check(a.read() == b.read(), f"{name} differs from what cctbx gives now")
sys.argv = [sys.argv[0], driver]


def plain_pg(pg):
    return {"m2m": "mm2", "2mm": "mm2", "-4m2": "-42m", "312": "32", "31m": "3m", "-31m": "-3m",
            "-6m2": "-62m"}.get(pg, pg)


def key_text(r, t):
    r = [int(x) for x in r.flatten()]
    t = [int(round(12 * x)) % 12 for x in t]
    return " ".join(map(str, r + t))


def cctbx_ops(hall):
    g = sgtbx.space_group(hall)
    return ";".join(make_reference.key_text(k) for k in make_reference.group_ops(g))


def same_class(pg):
    # cctbx and spglib name the class -6m2 differently.
    return "-6m2" if pg in ("-6m2", "-62m") else pg


queries = []
# cctbx's 530 settings and the 612 rows, by Hall symbol.
for sym in sgtbx.space_group_symbol_iterator():
    queries.append(("HAL", sym.hall().strip(), "cctbx"))
for num, hm, hall in make_reference.table_rows():
    queries.append(("HAL", hall, "cctbx"))
    queries.append(("DEF", hm, "cctbx-hall:" + hall))
# spglib's 530 Hall numbers.
spg = []
for h in range(1, 531):
    t = spglib.get_spacegroup_type(h)
    spg.append(t)
    queries.append(("HAL", t["hall_symbol"], f"spglib:{h}"))

out = ref.run_driver([], stdin="".join(f"{m}|{s}\n" for m, s, _ in queries)).splitlines()
ref.check(len(out) == len(queries), "driver answered every query")
for (mode, symbol, source), line in zip(queries, out):
    f = line.split("|")
    if not ref.check(f[0] == "ok", f"{mode} {symbol}: {line}"):
        continue
    pg, lattice, ops = f[1], f[2], f[3]
    if source == "cctbx":
        ref.check(ops == cctbx_ops(symbol), f"{symbol}: operators differ from cctbx")
    elif source.startswith("cctbx-hall:"):
        ref.check(ops == cctbx_ops(source.split(":", 1)[1]), f"{symbol}: operators by symbol differ from cctbx")
        try:
            info = sgtbx.space_group_info(symbol)
        except Exception:  # symbols cctbx does not read (A 1, B A M B, ...)
            info = None
        if info is not None:
            want = ";".join(make_reference.key_text(k) for k in make_reference.group_ops(info.group()))
            ref.check(ops == want, f"{symbol}: operators differ from cctbx space_group_info")
    else:
        h = int(source.split(":")[1])
        d = spglib.get_symmetry_from_database(h)
        want = sorted((key_text(r, t) for r, t in zip(d["rotations"], d["translations"])),
                      key=lambda s: [int(x) for x in s.split()])
        ref.check(ops == ";".join(want), f"{symbol}: operators differ from spglib")
        t = spg[h - 1]
        ref.check(same_class(plain_pg(pg)) == same_class(t["pointgroup_international"].replace(" ", "")),
                  f"{symbol}: point group {pg} vs spglib {t['pointgroup_international']}")
        letter = symbol.lstrip("-")[0].upper()
        ref.check(lattice == letter, f"{symbol}: lattice {lattice} vs {letter}")
ref.finish()
