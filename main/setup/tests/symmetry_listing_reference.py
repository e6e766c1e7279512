"""The operator table of the symmetry listing against cctbx: every listed
operator (its coordinate form and translation) belongs to the group, no two
are the same modulo the centring, and their number is the group order over
the centring (and over 2 when the centre is at the origin)."""
import os
import re
import tempfile
from fractions import Fraction

import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")

groups = {
    "P 21/c": "P 1 21/c 1", "C 2/c": "C 1 2/c 1", "P n m a": "P n m a", "I 41/a": "I 41/a :2",
    "P 42/m n m": "P 42/m n m", "R -3": "R -3 :H", "R 3 c": "R 3 c :H", "P 63/m m c": "P 63/m m c",
    "P -6 2 c": "P -6 2 c", "P 31 2 1": "P 31 2 1", "F d -3 m": "F d -3 m :2", "I a -3 d": "I a -3 d",
    "P m -3 m": "P m -3 m", "F -4 3 m": "F -4 3 m",
}

ROW = re.compile(r"^\s*(\d+): \(\s*(\d+)\) (.{14}) --> (.{14}) \+ \{(.{8})(.{8})(.{8})\}$")


def rotation(form):
    """Rows of the rotation from a coordinate form such as "(-x+y,-x  , z)"."""
    rows = []
    for part in form.strip()[1:-1].split(","):
        part = part.replace(" ", "")
        row = [0, 0, 0]
        for sign, var in re.findall(r"([+-]?)([xyz])", part):
            row["xyz".index(var)] += -1 if sign == "-" else 1
        rows.append(row)
    return rows


text = ref.run_driver([os.path.join(os.environ["TELK_SOURCE_DIR"], "examples/brucite/brucite.pcr"),
                       tempfile.mkdtemp(prefix="telk-symlist-"), *groups])
blocks = {}
for line in text.splitlines():
    if line.startswith("GROUP "):
        current = line[6:]
        blocks[current] = []
    elif ROW.match(line):
        blocks[current].append(ROW.match(line))
ref.check(set(blocks) == set(groups), "a listing for every group")

for ours, theirs in groups.items():
    g = sgtbx.space_group_info(theirs).group()
    members = {}
    for op in g.all_ops():
        r = tuple(int(v) for v in op.r().num())
        t = tuple(Fraction(int(v), op.t().den()) % 1 for v in op.t().num())
        members.setdefault(r, []).append(t)
    ltr = members[(1, 0, 0, 0, 1, 0, 0, 0, 1)]  # the centring vectors
    rows = blocks.get(ours, [])
    want = g.order_z() // g.n_ltr() // (2 if g.is_centric() and g.is_origin_centric() else 1)
    ref.check(len(rows) == want, f"{ours}: {len(rows)} operators listed, cctbx {want}")
    seen = set()
    for row in rows:
        r = tuple(v for line in rotation(row.group(4)) for v in line)
        t = tuple(Fraction(row.group(k)).limit_denominator(12) % 1 for k in (5, 6, 7))
        ref.check(r in members and t in members[r], f"{ours}: operator {row.group(1)} {row.group(4)} + {t} not in the group")
        key = (r, min(tuple((a + b) % 1 for a, b in zip(t, c)) for c in ltr))
        ref.check(key not in seen, f"{ours}: operator {row.group(1)} listed twice")
        seen.add(key)
ref.finish()
