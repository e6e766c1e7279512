#!/usr/bin/python3
"""Reference operator sets of the 612 tabulated settings, from cctbx.

Writes lib/symmetry/spacegroups/tests/data/sg_builders_hall_reference.txt
(the group of each row's Hall symbol) and sg_builders_generators_reference.txt
(groups closed from three random subsets of those operators, shuffled and moved by
lattice translations), sg_builders_hall530_reference.txt (cctbx's 530 Hall symbols) and
sg_builders_hall_variants_reference.txt (those symbols with one generator's sign changed).  Run with Debian's /usr/bin/python3 (python3-cctbx):

    /usr/bin/python3 scripts/generate/space-group-builders/make_reference.py [output-directory]

Translations are written in twelfths reduced into 0-11; an operator is
"r11 r12 r13 r21 ... r33 t1 t2 t3" and the operators of a group are sorted.
"""
import os
import random
import re
import sys

from cctbx import sgtbx

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
TABLE = os.path.join(ROOT, "lib", "symmetry", "tables", "spgr_tables_data.cpp")
OUT = os.path.join(ROOT, "lib", "symmetry", "spacegroups", "tests", "data")

ROW = re.compile(r'^\s*\{(\d+), "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)", (\d+), (\d+), \{[^}]*\}, "([^"]*)"\},')


def table_rows():
    rows = []
    with open(TABLE) as f:
        for line in f:
            m = ROW.match(line)
            if m:
                rows.append((int(m.group(1)), m.group(2).replace('\\"', '"'), m.group(3).replace('\\"', '"')))
    assert len(rows) == 612, len(rows)
    return rows


def op_key(op):
    r = op.r().num()
    t = op.t().new_denominator(12).num()
    return tuple(r) + tuple(x % 12 for x in t)


def key_text(k):
    return " ".join(str(x) for x in k)


def group_ops(g):
    return sorted(op_key(op) for op in g.all_ops())


def xyz(k, shift=(0, 0, 0)):
    """Operator text of a key with an extra lattice translation."""
    r = k[:9]
    t = [k[9 + i] + 12 * shift[i] for i in range(3)]
    rows = []
    for i in range(3):
        terms = ""
        for j, c in enumerate("xyz"):
            v = r[3 * i + j]
            if v == 1:
                terms += ("+" if terms else "") + c
            elif v == -1:
                terms += "-" + c
            elif v != 0:
                terms += ("+" if v > 0 and terms else "") + str(v) + c
        if t[i]:
            from fractions import Fraction
            f = Fraction(t[i], 12)
            terms += ("+" if f > 0 else "-") + str(abs(f.numerator)) + ("/" + str(f.denominator) if f.denominator != 1 else "")
        rows.append(terms)
    return ",".join(rows)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out, exist_ok=True)
    rows = table_rows()
    header = "# row|hall|order_z|centric|origin_centric|lattice|centring vectors|operators (r9 t3 in 1/12, ';')|point group"

    def describe(i, hall):
        g = sgtbx.space_group(hall)
        ops = group_ops(g)
        ltr = sorted(tuple(x % 12 for x in t.new_denominator(12).num()) for t in g.ltr())
        line = "|".join([str(i), hall, str(g.order_z()), str(int(g.is_centric())),
                         str(int(g.is_origin_centric())), g.conventional_centring_type_symbol(),
                         ";".join(" ".join(map(str, v)) for v in ltr),
                         ";".join(key_text(k) for k in ops), str(g.point_group_type())])
        return ops, line

    lines = ["# Operators of the groups of the 612 Hall symbols of the settings table, from cctbx",
             "# sgtbx.space_group(hall).all_ops() (scripts/generate/space-group-builders/make_reference.py).", header]
    groups = []
    for i, (num, hm, hall) in enumerate(rows, start=1):
        ops, line = describe(i, hall)
        groups.append(ops)
        lines.append(line)
    with open(os.path.join(out, "sg_builders_hall_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    lines = ["# Operators of the groups of the 530 settings of cctbx's symbol table, from cctbx",
             "# sgtbx.space_group(hall).all_ops() (scripts/generate/space-group-builders/make_reference.py).", header]
    for i, sym in enumerate(sgtbx.space_group_symbol_iterator(), start=1):
        lines.append(describe(i, sym.hall().strip())[1])
    with open(os.path.join(out, "sg_builders_hall530_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    # Variants of the 530 symbols with the sign of one generator changed
    # (improper generators with and without an inversion), cut to 16 characters.
    vlines = ["# Groups of the 530 Hall symbols of cctbx with the sign of one generator changed, from cctbx",
              "# sgtbx.space_group(hall).all_ops() (scripts/generate/space-group-builders/make_reference.py).",
              "# hall|order_z|centric|lattice translations|operators (r9 t3 in 1/12, ';')"]
    seen = set()
    for sym in sgtbx.space_group_symbol_iterator():
        parts = sym.hall().strip().split(" ")
        if "(" in sym.hall():
            continue
        for i in range(1, len(parts)):
            if parts[i].startswith("-1"):
                continue
            flipped = parts[i][1:] if parts[i].startswith("-") else "-" + parts[i]
            v = " ".join(parts[:i] + [flipped] + parts[i + 1:])
            if len(v) > 16 or v in seen:
                continue
            seen.add(v)
            try:
                g = sgtbx.space_group(v)
            except RuntimeError:
                continue
            vlines.append("|".join([v, str(g.order_z()), str(int(g.is_centric())), str(g.n_ltr()),
                                    ";".join(key_text(k) for k in group_ops(g))]))
    with open(os.path.join(out, "sg_builders_hall_variants_reference.txt"), "w") as f:
        f.write("\n".join(vlines) + "\n")

    rnd = random.Random(20261221)
    glines = ["# Groups closed by cctbx from 2-3 random operators of each tabulated group (three sets each), in random",
              "# order and moved by random lattice translations (scripts/generate/space-group-builders/make_reference.py).",
              "# row|generator texts (';')|order_z|operators (r9 t3 in 1/12, ';')"]
    for i, ops in enumerate(groups, start=1):
        for _ in range(3):
            ng = min(len(ops), rnd.choice([2, 3]))
            picked = rnd.sample(ops, ng)
            texts = [xyz(k, tuple(rnd.choice([-1, 0, 0, 1]) for _ in range(3))) for k in picked]
            g = sgtbx.space_group()
            for t in texts:
                g.expand_smx(sgtbx.rt_mx(t, t_den=12))
            glines.append("|".join([str(i), ";".join(texts), str(g.order_z()),
                                    ";".join(key_text(k) for k in group_ops(g))]))
    with open(os.path.join(out, "sg_builders_generators_reference.txt"), "w") as f:
        f.write("\n".join(glines) + "\n")


if __name__ == "__main__":
    main()
