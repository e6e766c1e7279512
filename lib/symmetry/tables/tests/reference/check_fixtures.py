"""Regenerates the cctbx fixtures and the rule-made parts of the tables and
compares them with what is committed and compiled.

- scripts/generate/symmetry-tables/make_fixtures.py, run again, writes the committed
  fixtures byte for byte;
- the asymmetric-unit limits of the rows that International Tables does not
  print are those that scripts/generate/symmetry-tables/cctbx_reference.py makes;
- every Wyckoff text of an entry in cctbx's reference setting is cctbx's
  representative of its letter, and cctbx maps a random point of each text to
  that letter.
"""
import filecmp
import os
import sys
import tempfile

import telk_reference as ref

ref.require("cctbx.sgtbx")
ROOT = os.environ.get("TELK_SOURCE_DIR", ".")
sys.path.insert(0, os.path.join(ROOT, "scripts", "generate", "symmetry-tables"))
import cctbx_reference as CR  # noqa: E402
import make_fixtures  # noqa: E402

# Rows whose limits International Tables prints (row 429's printed box is
# replaced by cctbx's: it leaves points without an image inside it).
PRINTED = {1, 8, 15, 17, 18, 111, 113, 181, 182, 283, 284, 349, 375, 457, 463, 495, 498,
           499, 503, 504, 526, 537, 557, 589, 590, 604, 611, 612}
# Written-out texts where the tables and cctbx name two positions the other way round.
SWAPPED = {("P N -3 M", 8), ("P N -3 M", 9)}
# A text that the tables write as another point of the position cctbx gives.
SWAPPED |= {("I 41 2 2", 4)}


def main():
    out = ref.run_driver().splitlines()
    srows = [l.split("|") for l in out if l.startswith("S|")]
    wrows = [l.split("|") for l in out if l.startswith("W|")]
    ref.check(len(srows) == 612 and len(wrows) == 273, "row counts")

    with tempfile.TemporaryDirectory() as d:
        make_fixtures.main_to(d)
        for name in ("cctbx_settings.txt", "cctbx_wyckoff.txt"):
            committed = os.path.join(os.environ.get("TELK_TEST_DATA_DIR", "."), name)
            ref.check(filecmp.cmp(os.path.join(d, name), committed, shallow=False),
                      f"{name}: regenerated fixture differs from the committed one")

    hall_of = {}
    for f in srows:
        row, hm, hall, asu = int(f[1]), f[3], f[4], [int(x) for x in f[7].split()]
        hall_of.setdefault(hm, hall)
        if row not in PRINTED:
            ref.check(asu == CR.table_asu(hall), f"row {row} {hm}: asymmetric unit {asu}")

    for f in wrows:
        key, count, texts = f[2], int(f[3]), f[4:]
        hall = hall_of[key]
        info = CR.group_info(hall)
        wt = info.wyckoff_table()
        ref.check(count == wt.size() - 1, f"{key}: {count} special positions, cctbx {wt.size() - 1}")
        if not info.type().cb_op().is_identity_op():
            continue
        mine, _, _ = CR.wyckoff_texts(hall)
        for k, t in enumerate(texts):
            if (key, k) in SWAPPED:
                continue
            ref.check(t == mine[k], f"{key} letter {chr(97 + k)}: {t}, cctbx {mine[k]}")
            ref.check(CR.letter_of(hall, t) == chr(97 + k), f"{key} {t}: cctbx letter")
    ref.finish()


main()
