#!/usr/bin/python3
"""Reciprocal asymmetric-unit members from cctbx, one group per Laue class.

Writes lib/crystal/reflct_util/tests/data/asu_members_cctbx.txt.  Run with
Debian's /usr/bin/python3 (python3-cctbx):

    /usr/bin/python3 scripts/generate/asu-members/make_fixture.py [output-file]

For each group, over the box |h|,|k|,|l| <= 4 without (0,0,0), h outermost
and l innermost, the member of the reflection's class (Laue group, Friedel
mates joined) that miller.map_to_asu gives.

Line: Hermann-Mauguin symbol|h k l;h k l;... (728 members in box order); the
hexagonal axes of the rhombohedral groups are the default setting.
"""
import sys

from cctbx import miller, sgtbx
from cctbx.array_family import flex

GROUPS = ["P -1", "P 1 2/m 1", "P 1 1 2/m", "P 2/m 1 1", "P m m m", "P 4/m", "P 4/m m m",
          "P -3", "R -3 :H", "P -3 m 1", "R -3 m :H", "P -3 1 m", "P 6/m", "P 6/m m m",
          "P m -3", "P m -3 m"]


def box():
    return [(h, k, l) for h in range(-4, 5) for k in range(-4, 5) for l in range(-4, 5)
            if (h, k, l) != (0, 0, 0)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "lib/crystal/reflct_util/tests/data/asu_members_cctbx.txt"
    with open(out, "w") as f:
        f.write("# cctbx map_to_asu members of the box |h|,|k|,|l| <= 4, one group per Laue class\n")
        f.write("# (scripts/generate/asu-members/make_fixture.py)\n")
        for symbol in GROUPS:
            info = sgtbx.space_group_info(symbol)
            sg = info.group()
            idx = flex.miller_index(box())
            miller.map_to_asu(sg.type(), False, idx)
            f.write(symbol.replace(" :H", "") + "|" + ";".join("%d %d %d" % h for h in idx) + "\n")


if __name__ == "__main__":
    main()
