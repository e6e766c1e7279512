"""Write the cctbx reference fixture of the space-group core tests.

Usage: /usr/bin/python3 scripts/generate/space-group-core/make_spacegroup_core.py [OUT]
(default lib/symmetry/spacegroups/tests/data/cctbx_groups.txt).

For each of the 530 Hall settings that cctbx iterates: the centring vectors,
the inversion translation, the reduced operators (smx), the geometric facts
of every operator of the group (rotation type, sense, axis direction,
intrinsic translation, a point of the element), and each Wyckoff position
with a representative point, its multiplicity and the independent
displacement-tensor directions of its site symmetry.
"""
import os
import sys
from fractions import Fraction

from cctbx import sgtbx

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
DEFAULT = os.path.join(ROOT, "lib", "symmetry", "spacegroups", "tests", "data", "cctbx_groups.txt")

GENERIC = (Fraction(1234, 10000), Fraction(2345, 10000), Fraction(3456, 10000))


def frac(v):
    f = Fraction(v).limit_denominator(1000) if not isinstance(v, Fraction) else v
    return str(f)


def rt_fracs(rt):
    """Rotation as 9 ints and translation as 3 fractions of an rt_mx."""
    r = [int(x) for x in rt.r().num()]
    den = rt.t().den()
    t = [Fraction(int(x), den) for x in rt.t().num()]
    return r, t


def apply(rt, p):
    r, t = rt_fracs(rt)
    return tuple(sum(r[3 * i + j] * p[j] for j in range(3)) + t[i] for i in range(3))


def main(out_path):
    lines = [
        "# cctbx reference of the space-group core tests: written by",
        "# scripts/generate/space-group-core/make_spacegroup_core.py.",
        "# G n_smx n_ltr centric inv_t(3) point-group-type laue-type | hall",
        "# L centring vector (3); S reduced operator: rotation (9) translation (3)",
        "# O operator of all_ops: rotation (9) translation (3) type sense axis (3)",
        "#   intrinsic translation (3) a point of the element (3)",
        "# W letter multiplicity point (3) n_independent | independent directions (6 each; none",
        "#   when all six coefficients are free)",
    ]
    for sym in sgtbx.space_group_symbol_iterator():
        hall = sym.hall().strip()
        sg = sgtbx.space_group(hall)
        inv = [Fraction(0)] * 3
        if sg.is_centric():
            inv = rt_fracs(sg(0, 1, 0))[1]
        pg = sg.point_group_type()
        laue = sg.laue_group_type()
        lines.append("G %d %d %d %s %s %s | %s" % (sg.n_smx(), sg.n_ltr(), 1 if sg.is_centric() else 0,
                                                   " ".join(map(str, inv)), pg, laue, hall))
        for v in sg.ltr():
            lines.append("L " + " ".join(str(Fraction(int(x), v.den())) for x in v.num()))
        for op in sg.smx():
            r, t = rt_fracs(op)
            lines.append("S " + " ".join(map(str, r)) + " " + " ".join(map(str, t)))
        for op in sg.all_ops(mod=1):
            r, t = rt_fracs(op)
            info = op.r().info()
            tpi = sgtbx.translation_part_info(op)
            tden = tpi.intrinsic_part().den()
            tp = [Fraction(int(x), tden) for x in tpi.intrinsic_part().num()]
            oden = tpi.origin_shift().den()
            orig = [Fraction(int(x), oden) for x in tpi.origin_shift().num()]
            ev = [int(x) for x in info.ev()]
            lines.append("O " + " ".join(map(str, r)) + " " + " ".join(map(str, t)) +
                         " %d %d " % (info.type(), info.sense()) + " ".join(map(str, ev)) + " " +
                         " ".join(map(str, tp)) + " " + " ".join(map(str, orig)))
        sgi = sgtbx.space_group_info(group=sg)
        cell = sgi.any_compatible_unit_cell(volume=1000)
        wt = sgi.wyckoff_table()
        for i in range(wt.size()):
            pos = wt.position(i)
            p = tuple(x % 1 for x in apply(pos.special_op(), GENERIC))
            ss = sgtbx.site_symmetry(cell, sg, [float(x) for x in p], min_distance_sym_equiv=0.01)
            if ss.multiplicity() != pos.multiplicity():
                raise SystemExit("%s %s: multiplicity %d != %d" % (hall, pos.letter(), ss.multiplicity(),
                                                                   pos.multiplicity()))
            ac = ss.adp_constraints()
            n = ac.n_independent_params()
            dirs = []
            for k in range(n if n < 6 else 0):
                unit = [0.0] * n
                unit[k] = 1.0
                dirs.extend(ac.all_params(unit))
            lines.append("W %s %d %s %d | %s" % (pos.letter(), pos.multiplicity(), " ".join(map(str, p)), n,
                                                 " ".join(frac(v) for v in dirs)))
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else DEFAULT)
