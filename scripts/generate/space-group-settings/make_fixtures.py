"""cctbx fixtures of the space-group settings tests.

sg_settings_subgroups.txt: for the reference setting of every space-group
number, the translationengleiche subgroups that the subgroup search must
find: the groups that cctbx.sgtbx.subgroups lists (at most two generators
beside the lattice) and, for a centrosymmetric parent, each of them with the
parent's inversion added.  Every subgroup is given by a 64-bit FNV-1a hash of
its operator set (see group_key); a trailing "*" marks those of the cctbx
list itself.

sg_settings_nonconv.txt: groups in new cells and origins, with the operators
of cctbx change_basis (x' = P^-1 (x - o)).

Run: /usr/bin/python3 scripts/generate/space-group-settings/make_fixtures.py <data directory>
"""
import os
import sys
from fractions import Fraction

from cctbx import sgtbx
from cctbx.sgtbx import subgroups


def op_key(rt):
    r = rt.r().num()
    rd = rt.r().den()
    assert all(x % rd == 0 for x in r)
    t = rt.t()
    td = t.den()
    tw = []
    for x in t.num():
        f = Fraction(x, td) * 12
        assert f.denominator == 1
        tw.append(int(f) % 12)
    return ",".join(str(x // rd) for x in r) + ":" + ",".join(str(x) for x in tw)


def group_key(group):
    return ";".join(sorted(set(op_key(op) for op in group.all_ops())))


def fnv(text):
    h = 0xcbf29ce484222325
    for c in text.encode():
        h ^= c
        h = (h * 0x100000001b3) & 0xffffffffffffffff
    return "%016x" % h


def subgroup_lines():
    out = ["# cctbx subgroups of the reference settings: written by scripts/generate/space-group-settings/make_fixtures.py",
           "# number | hall | hash of the group | count | hashes of the subgroups (* = in the list of cctbx.sgtbx.subgroups)"]
    for n in range(1, 231):
        info = sgtbx.space_group_info(number=n)
        g = info.group()
        listed = subgroups.subgroups(info).groups_parent_setting()
        keys = {}
        for s in listed:
            keys[group_key(s)] = True
        if g.is_centric():
            inv = [op for op in g.all_ops() if op.r().num() == (-1, 0, 0, 0, -1, 0, 0, 0, -1)][0]
            for s in listed:
                s2 = sgtbx.space_group(s)
                s2.expand_smx(inv)
                k = group_key(s2)
                keys.setdefault(k, False)
        hashes = sorted(fnv(k) + ("*" if v else "") for k, v in keys.items())
        out.append("%d | %s | %s | %d | %s" % (n, info.type().hall_symbol(), fnv(group_key(g)), len(hashes),
                                               " ".join(hashes)))
    return out


# (hall symbol, rows of the setting matrix (new basis vectors in the old), origin shift)
NONCONV_CASES = [
    ("-P 2ybc", "1,0,0;0,1,0;0,0,1", "0,0,0"),
    ("-P 2ybc", "0,0,1;1,0,0;0,1,0", "0,0,0"),
    ("-P 2ybc", "1,0,1;0,1,0;-1,0,0", "0,1/4,0"),
    ("-P 2ybc", "2,0,0;0,1,0;0,0,1", "0,0,0"),
    ("-C 2y", "1/2,1/2,0;-1/2,1/2,0;0,0,1", "0,0,0"),
    ("-C 2y", "1,0,0;0,1,0;1,0,1", "1/4,1/4,0"),
    ("P 2 2", "1,-1,0;1,1,0;0,0,1", "0,0,0"),
    ("P 2 2", "1,0,0;0,1,0;0,0,1", "1/8,0,0"),
    ("-P 2 2", "1,0,0;0,1,0;0,0,-1", "0,0,0"),
    ("-P 4 2", "1,-1,0;1,1,0;0,0,1", "1/2,0,0"),
    ("I 4 2 3", "-1/2,1/2,1/2;1/2,-1/2,1/2;1/2,1/2,-1/2", "0,0,0"),
    ("-F 4 2 3", "0,1/2,1/2;1/2,0,1/2;1/2,1/2,0", "0,0,0"),
    ("R 3", "2/3,1/3,1/3;-1/3,1/3,1/3;-1/3,-2/3,1/3", "0,0,0"),
    ("-P 6 2", "1,0,0;0,1,0;0,0,3", "0,0,1/4"),
    ("-P 2yc", "1,0,0;0,-1,0;0,0,1", "0,0,1/4"),
    ("-P 2ac 2n", "0,1,0;1,0,0;0,0,1", "0,0,0"),
    ("-P 2ac 2n", "0,1,0;1,0,0;0,0,-1", "0,0,0"),
    ("-P 1", "1,1,0;0,1,0;0,0,2", "1/2,0,0"),
    ("-P 1", "1,0,0;0,1,0;0,0,-2", "0,0,0"),
    ("P 2 2", "1,1,0;1,-1,0;0,0,1", "0,0,0"),
    ("-P 2ybc", "1,0,0;0,1,0;0,0,-3", "0,0,0"),
]


def parse_rows(text):
    return [[Fraction(x) for x in row.split(",")] for row in text.split(";")]


def nonconv_lines():
    out = ["# cctbx change_basis of groups to new cells: written by scripts/generate/space-group-settings/make_fixtures.py",
           "# C hall | rows of the setting matrix | origin; then O rotation (9) translation in 24ths (3), one per operator"]
    for hall, rows, orig in NONCONV_CASES:
        rows_f = parse_rows(rows)
        o = [Fraction(x) for x in orig.split(",")]
        # P has the new basis vectors as columns: P[i][j] = rows[j][i]
        p = [[rows_f[j][i] for j in range(3)] for i in range(3)]
        # inverse of P with fractions
        det = (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) - p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0])
               + p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]))
        cof = [[(p[(j + 1) % 3][(i + 1) % 3] * p[(j + 2) % 3][(i + 2) % 3]
                 - p[(j + 1) % 3][(i + 2) % 3] * p[(j + 2) % 3][(i + 1) % 3]) for j in range(3)] for i in range(3)]
        pinv = [[cof[i][j] / det for j in range(3)] for i in range(3)]
        tv = [-sum(pinv[i][k] * o[k] for k in range(3)) for i in range(3)]
        comps = []
        for i in range(3):
            terms = ["%s*%s" % (pinv[i][j], "xyz"[j]) for j in range(3) if pinv[i][j] != 0]
            if tv[i] != 0:
                terms.append(str(tv[i]))
            comps.append("+".join(terms).replace("+-", "-"))
        cb = sgtbx.change_of_basis_op(sgtbx.rt_mx(",".join(comps), r_den=12, t_den=144))
        new = sgtbx.space_group(hall).change_basis(cb)
        out.append("C %s | %s | %s" % (hall, rows, orig))
        ops = []
        for op in new.all_ops():
            r = op.r().num()
            rd = op.r().den()
            t = op.t()
            tw = [int(Fraction(x, t.den()) * 24) % 24 for x in t.num()]
            ops.append(" ".join(str(x // rd) for x in r) + " " + " ".join(str(x) for x in tw))
        for s in sorted(ops):
            out.append("O " + s)
    return out


def main(directory):
    with open(os.path.join(directory, "sg_settings_subgroups.txt"), "w") as f:
        f.write("\n".join(subgroup_lines()) + "\n")
    with open(os.path.join(directory, "sg_settings_nonconv.txt"), "w") as f:
        f.write("\n".join(nonconv_lines()) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
