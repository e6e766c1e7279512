"""Hall symbols worked out from operators, read back by cctbx (run by ctest
with /usr/bin/python3).

For the 530 settings of cctbx's table and the 612 rows of the settings table
the driver builds the group from its Hall symbol and derives the Hall symbol
of its operators; cctbx's group of the derived symbol must be cctbx's group of
the original one, except for the settings whose tabulated symbol needs a
change of basis.  For the random generator sets of the builders' fixture the
Hall symbol that the generator mode stores must be, for cctbx, the group the
generators generate.  The round-trip rates are printed.
"""
import os
import sys

import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.environ.get("TELK_SOURCE_DIR", os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts", "generate", "space-group-builders"))
import make_reference  # noqa: E402


def ops_of_hall(hall):
    try:
        return make_reference.group_ops(sgtbx.space_group(hall))
    except Exception:  # a symbol cctbx cannot read
        return None


def ops_of_generators(texts):
    g = sgtbx.space_group()
    for t in texts:
        g.expand_smx(sgtbx.rt_mx(t))
    return make_reference.group_ops(g)


queries = []
for sym in sgtbx.space_group_symbol_iterator():
    queries.append(("HAL", sym.hall().strip(), "cctbx"))
for num, hm, hall in make_reference.table_rows():
    queries.append(("HAL", hall, "table"))
with open(os.path.join(HERE, "data", "sg_builders_generators_reference.txt")) as f:
    for line in f:
        if line.strip() and not line.startswith("#"):
            queries.append(("GEN", line.split("|")[1], "generators"))

out = ref.run_driver([], stdin="".join(f"{m}|{s}\n" for m, s, _ in queries)).splitlines()
ref.check(len(out) == len(queries), "driver answered every query")
rate = {}
for (mode, symbol, source), line in zip(queries, out):
    f = line.split("|")
    if not ref.check(f[0] == "ok", f"{mode} {symbol}: {line}"):
        continue
    derived, stored = f[1], f[2]
    done, total = rate.get(source, (0, 0))
    if mode == "HAL":
        same = ops_of_hall(derived) == ops_of_hall(symbol)
        # Settings whose symbol carries a change of basis "(0 0 1)" may not
        # come back: no translation letter writes 1/6 or 1/3 along c.
        if "(" not in symbol:
            ref.check(same, f"{source} {symbol}: derived {derived!r} is another group for cctbx")
    else:
        group = ops_of_generators(symbol.split(";"))
        same = ops_of_hall(derived) == group
        if stored:
            ref.check(ops_of_hall(stored) == group,
                      f"generators {symbol}: stored Hall symbol {stored!r} is another group for cctbx")
        else:
            # A symbol of the group is left out only where the module's own
            # Hall reader cannot take it back: longer than the 16 characters
            # it reads, or a face-diagonal axis on the first rotation.
            words = derived.split()
            unreadable = len(derived) > 16 or (len(words) > 1 and any(c in "'\"" for c in words[1]))
            ref.check(not same or unreadable,
                      f"generators {symbol}: {derived!r} rebuilds the group but was not stored")
    rate[source] = (done + (1 if same else 0), total + 1)
for source, (done, total) in rate.items():
    print(f"{source}: {done} of {total} derived Hall symbols give the same group in cctbx")
ref.finish()
