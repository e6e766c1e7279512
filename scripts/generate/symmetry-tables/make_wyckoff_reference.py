#!/usr/bin/python3
"""Write lib/symmetry/spacegroups/tests/data/wyckoff_settings_reference.txt:
the special Wyckoff positions of each of the 612 settings, from cctbx's
Wyckoff table of that setting, with spglib's letter of each position where
spglib has the setting among its 530 Hall settings.

    /usr/bin/python3 scripts/generate/symmetry-tables/make_wyckoff_reference.py [output]

Lines: "R row positions" for a setting, then per position, letter a first,
"P letter cctbx-letter spglib-letter multiplicity projector" with the
projector of cctbx (rotation numerators (9), their denominator, translation
as three fractions); the spglib letter is "-" where spglib has no such
setting or moves the origin of the test structure.
"""
import os
import random
import sys
from fractions import Fraction

import numpy as np
import spglib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, HERE)
import cctbx_reference as CR  # noqa: E402
import make_fixtures as MF  # noqa: E402

OUT = os.path.join(ROOT, "lib", "symmetry", "spacegroups", "tests", "data", "wyckoff_settings_reference.txt")


def op_key(rots, trans):
    return tuple(sorted(tuple(r.flatten()) + tuple(int(round(t * 24)) % 24 for t in tr) for r, tr in zip(rots, trans)))


def spglib_halls():
    out = {}
    for h in range(1, 531):
        s = spglib.get_symmetry_from_database(h)
        out.setdefault(op_key(s["rotations"], s["translations"]), h)
    return out


def cctbx_key(hall):
    g = CR.group_info(hall).group()
    rots, trans = [], []
    for op in g.all_ops():
        rots.append(np.array(op.r().num()).reshape(3, 3))
        trans.append([float(x) for x in op.t().as_double()])
    return op_key(rots, trans), rots, trans


def spglib_letters(hall, hall_number, rots, trans, texts, rnd):
    """spglib's letter of each text, None when spglib moves the structure."""
    cell = CR.group_info(hall).any_compatible_unit_cell(volume=1000)
    lat = np.array(cell.orthogonalization_matrix()).reshape(3, 3).T

    def orbit(p):
        pts = []
        for r, t in zip(rots, trans):
            q = (r @ p + t) % 1.0
            if not any(np.allclose((q - x + 0.5) % 1.0 - 0.5, 0, atol=1e-6) for x in pts):
                pts.append(q)
        return pts

    pos, num, first = [], [], []
    pos += orbit(np.array([0.1234, 0.2345, 0.3456]))
    num += [1] * len(pos)
    for k, t in enumerate(texts):
        val = {v: 0.05 + 0.1 * rnd.random() for v in "xyz"}
        p = []
        for co, const in CR.parse_triplet(t):
            p.append(float(const) + sum(float(c) * val[v] for c, v in zip(co, "xyz")))
        first.append(len(pos))
        o = orbit(np.array(p))
        pos += o
        num += [k + 2] * len(o)
    ds = spglib.get_symmetry_dataset((lat, pos, num), symprec=1e-4, hall_number=hall_number)
    if ds is None:
        return None
    tm = np.array(ds.transformation_matrix if hasattr(ds, "transformation_matrix") else ds["transformation_matrix"])
    sh = np.array(ds.origin_shift if hasattr(ds, "origin_shift") else ds["origin_shift"])
    if not np.allclose(tm, np.eye(3), atol=1e-6) or not np.allclose((sh + 0.5) % 1.0 - 0.5, 0, atol=1e-6):
        return None
    w = ds.wyckoffs if hasattr(ds, "wyckoffs") else ds["wyckoffs"]
    return [w[i] for i in first]


def setting_positions(hall, halls, rnd):
    """The special positions of a setting as [(letter, cctbx letter, spglib letter,
    multiplicity, cctbx text, projector)], letter a first.  The letter is
    spglib's where spglib has the setting (it follows International Tables
    where cctbx's change of basis to its reference setting moves the origin
    and so the letters), else cctbx's."""
    wt = CR.group_info(hall).wyckoff_table()
    items = [wt.position(i) for i in range(wt.size() - 1, 0, -1)]
    key, rots, trans = cctbx_key(hall)
    texts = [CR.normalise_triplet(str(p.special_op_simplified())) for p in items]
    sp = spglib_letters(hall, halls[key], rots, trans, texts, rnd) if key in halls and items else None
    out = []
    for k, p in enumerate(items):
        op = p.special_op()
        proj = " ".join(str(x) for x in op.r().num()) + f" {op.r().den()} " + " ".join(
            str(Fraction(x).limit_denominator(96)) for x in op.t().as_double())
        s = sp[k] if sp else "-"
        out.append((s if sp else p.letter(), p.letter(), s, p.multiplicity(), texts[k], proj))
    out.sort()
    if [o[0] for o in out] != [chr(ord("a") + k) for k in range(len(out))]:
        raise SystemExit(f"{hall}: letters {[o[0] for o in out]}")
    return out


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else OUT
    halls = spglib_halls()
    rnd = random.Random(5)
    lines = [
        "# Special Wyckoff positions of the 612 settings from cctbx's Wyckoff tables and",
        "# spglib; written by scripts/generate/symmetry-tables/make_wyckoff_reference.py.",
        "# R row count; P letter cctbx-letter spglib-letter multiplicity projector",
        "# (rotation (9), denominator, translation (3)); the letter is spglib's where",
        "# spglib has the setting (\"-\" otherwise), else cctbx's.",
    ]
    for row, (num, hm, hall, *_) in enumerate(MF.settings_rows(), 1):
        pos = setting_positions(hall, halls, rnd)
        lines.append(f"R {row} {len(pos)}")
        for letter, cl, sl, mult, _, proj in pos:
            lines.append(f"P {letter} {cl} {sl} {mult} {proj}")
    open(out_path, "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
