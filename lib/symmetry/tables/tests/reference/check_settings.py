"""The settings table against cctbx and spglib.

- Every Hall symbol of the 612 rows parses in cctbx to the row's number.
- The 530 International Tables settings (the table without its 82 further
  rows) are, in order, spglib's Hall numbers 1 to 530: the same group as a set
  of (R, t mod 1) from cctbx and from spglib's database.
"""
import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")
spglib = ref.require("spglib")


def rows():
    out = []
    for line in ref.run_driver().splitlines():
        f = line.split("|")
        if f[0] == "S":
            out.append(dict(row=int(f[1]), num=int(f[2]), hm=f[3], hall=f[4], ts=f[8]))
    return out


def further(r, prev):
    """The 82 rows that are not settings of the International Tables list."""
    i, hm, n = r["row"], r["hm"], r["num"]
    if i in (2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 113):
        return True
    if i in (95, 109, 119, 127, 349, 351, 354, 362, 365, 400, 429, 457, 463, 489):
        return True
    if 3 <= n <= 15 and len(hm.split()) == 2:  # short monoclinic symbols
        return True
    if n >= 195 and prev and prev["hall"] == r["hall"] and "-" not in hm.split(":")[0].split()[1]:
        return True
    return False


def op_set_cctbx(hall):
    g = sgtbx.space_group(hall)
    s = set()
    for op in g.all_ops():
        r = tuple(op.r().num())
        t = tuple(round((x % 1.0) * 24) % 24 for x in op.t().as_double())
        s.add((r, t))
    return s


def op_set_spglib(hall_number):
    d = spglib.get_symmetry_from_database(hall_number)
    s = set()
    for r, t in zip(d["rotations"], d["translations"]):
        s.add((tuple(int(x) for x in r.flatten()), tuple(round((x % 1.0) * 24) % 24 for x in t)))
    return s


def main():
    table = rows()
    ref.check(len(table) == 612, f"612 rows, got {len(table)}")
    for r in table:
        info = sgtbx.space_group_info(symbol="Hall: " + r["hall"])
        ref.check(info.type().number() == r["num"], f"row {r['row']} {r['hall']}: cctbx number")
    it = [r for k, r in enumerate(table) if not further(r, table[k - 1] if k else None)]
    ref.check(len(it) == 530, f"530 International Tables settings, got {len(it)}")
    for hall_number, r in enumerate(it, 1):
        t = spglib.get_spacegroup_type(hall_number)
        ref.check(t["number"] == r["num"], f"row {r['row']}: spglib Hall number {hall_number} is group {t['number']}")
        a = op_set_cctbx(r["hall"])
        b = op_set_spglib(hall_number)
        ref.check(a == b, f"row {r['row']} {r['hm']} {r['hall']}: cctbx and spglib ({t['hall_symbol']}) differ")
    ref.finish()


main()
