"""Write the cctbx reference fixtures of the symmetry-tables tests.

Usage: /usr/bin/python3 scripts/generate/symmetry-tables/make_fixtures.py [OUTDIR]
(default lib/symmetry/tables/tests/data).  Reads the rows from the generated
data files, so a regenerated fixture shows when the tables and cctbx part.
"""
import os
import re
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, HERE)

import cctbx_reference as CR  # noqa: E402

TABLES = os.path.join(ROOT, "lib", "symmetry", "tables")


def _unescape(s):
    return s.replace('\\"', '"').replace("\\\\", "\\")


STR = r'"((?:[^"\\]|\\.)*)"'


def settings_rows():
    """(number, HM, Hall, Laue, Pg, Asu, setting) of the 612 rows."""
    text = open(os.path.join(TABLES, "spgr_tables_data.cpp")).read()
    pat = re.compile(r"\{(\d+), " + STR + ", " + STR + r", (\d+), (\d+), \{([-\d, ]+)\}, " + STR + r"\}")
    rows = []
    for m in pat.finditer(text):
        rows.append((int(m.group(1)), _unescape(m.group(2)), _unescape(m.group(3)), int(m.group(4)),
                     int(m.group(5)), [int(x) for x in m.group(6).split(",")], m.group(7)))
    if len(rows) != 612:
        raise SystemExit(f"read {len(rows)} settings rows, expected 612")
    return rows


def wyckoff_rows():
    """(key, count, texts) of the 273 entries."""
    text = open(os.path.join(TABLES, "wyckoff_data.cpp")).read()
    pat = re.compile(r"^    \{" + STR + r", (\d+), \{(.*)\}\},$", re.M)
    rows = []
    for m in pat.finditer(text):
        rows.append((m.group(1), int(m.group(2)), re.findall(STR, m.group(3))))
    if len(rows) != 273:
        raise SystemExit(f"read {len(rows)} Wyckoff entries, expected 273")
    return rows


def t24(v):
    return int(round(float(v) * 24)) % 24


def write_settings(path):
    out = ["# cctbx reference for the 612 settings rows: written by",
           "# scripts/generate/symmetry-tables/make_fixtures.py from the tables' Hall symbols.",
           "# R row number order laue pointgroup; S rotation(9) translation(3, in 1/24)",
           "# for each operator but the centring; L centring translation (1/24)."]
    for i, (num, hm, hall, laue, pg, asu, ts) in enumerate(settings_rows(), 1):
        info = CR.group_info(hall)
        g = info.group()
        out.append(f"R {i} {info.type().number()} {g.order_z()} {g.laue_group_type()} {g.point_group_type()}")
        for i_inv in range(g.f_inv()):
            for i_smx in range(g.n_smx()):
                s = g(0, i_inv, i_smx)
                out.append("S " + " ".join(str(x) for x in s.r().num()) + " " +
                           " ".join(str(t24(x)) for x in s.t().as_double()))
        for v in g.ltr():
            out.append("L " + " ".join(str(t24(x)) for x in v.as_double()))
    open(path, "w").write("\n".join(out) + "\n")


def write_wyckoff(path):
    hall_of = {}
    for num, hm, hall, *_ in settings_rows():
        hall_of.setdefault(hm, (num, hall))
    out = ["# cctbx reference for the 273 Wyckoff entries: written by",
           "# scripts/generate/symmetry-tables/make_fixtures.py.",
           "# W entry row-of-settings-table special-positions-in-cctbx;",
           "# T index cctbx-letter multiplicity projector: for each text of the entry,",
           "# the letter that cctbx gives it and the projector onto that position",
           "# (rotation numerators(9), their denominator, translation as fractions)."]
    rows612 = [r[1] for r in settings_rows()]
    for e, (key, count, texts) in enumerate(wyckoff_rows(), 1):
        num, hall = hall_of[key]
        wt = CR.group_info(hall).wyckoff_table()
        out.append(f"W {e} {rows612.index(key) + 1} {wt.size() - 1}")
        pos = {wt.position(i).letter(): wt.position(i) for i in range(wt.size())}
        for k, t in enumerate(texts, 1):
            letter = CR.letter_of(hall, t)
            p = pos[letter]
            op = p.special_op()
            proj = " ".join(str(x) for x in op.r().num()) + f" {op.r().den()} " + " ".join(
                str(Fraction(x).limit_denominator(96)) for x in op.t().as_double())
            out.append(f"T {k} {letter} {p.multiplicity()} {proj}")
    open(path, "w").write("\n".join(out) + "\n")


def main_to(outdir):
    os.makedirs(outdir, exist_ok=True)
    write_settings(os.path.join(outdir, "cctbx_settings.txt"))
    write_wyckoff(os.path.join(outdir, "cctbx_wyckoff.txt"))


def main():
    main_to(sys.argv[1] if len(sys.argv) > 1 else os.path.join(TABLES, "tests", "data"))


if __name__ == "__main__":
    main()
