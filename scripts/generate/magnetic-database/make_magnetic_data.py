#!/usr/bin/python3
"""Writes suite/Docs/magnetic_data.txt, the magnetic space-group database
(1651 groups after the ISO-MAG tables), from the SQLite copy of those tables
that Debian's python3-pymatgen ships.

Run with Debian's /usr/bin/python3:
    scripts/generate/magnetic-database/make_magnetic_data.py [OUT] [SQLITE]

Layout of the file (every read on one line; texts in double quotes):
  48 + 24 point operators: number, symbol, x,y,z form, nine matrix values
      column by column;
  per group, in BNS order: header (BNS parts, BNS number, BNS symbol, OG
      parts, OG number, OG symbol); type; for type 4 the OG-BNS
      transformation (nine values, three origin numerators, denominator);
      operator count; the operators (six values each); lattice count; the
      lattice vectors (four values each); site count; per site its position
      count, multiplicity and letter, then one line of 22 values per
      position; for type 4 the OG block in the same order.
The blobs of the source hold signed bytes: 6 per operator, 4 per lattice
vector, and per Wyckoff site its position count and its number of centring
copies followed by 22 values per position.  Sites come general position
first; letters run backwards from the last one, and the 27th letter (alpha,
only in Pmmm and its magnetic groups) is written as "A".
"""
import sqlite3
import sys
from array import array

SOURCE = "/usr/lib/python3/dist-packages/pymatgen/symmetry/symm_data_magnetic.sqlite"
HEADER = ("# Magnetic space groups after the ISO-MAG tables (H. T. Stokes, B. J. Campbell; from D. B. Litvin's"
          " tables), read from python3-pymatgen's symm_data_magnetic.sqlite by"
          " scripts/generate/magnetic-database/make_magnetic_data.py")


def q(text):
    if '"' in text:
        raise ValueError("text with a double quote: " + text)
    return '"' + text + '"'


def ints(values):
    return " ".join("%d" % v for v in values)


def letter(index):
    return chr(97 + index) if index <= 25 else "A"


def point_lines(cur, hexagonal):
    rows = cur.execute("SELECT idx, symbol, matrix, string FROM point_operators WHERE hex=? ORDER BY idx",
                       (hexagonal,)).fetchall()
    out = []
    for idx, symbol, matrix, xyz in rows:
        m = [int(v) for v in matrix.split(",")]  # row by row
        cols = [m[3 * r + c] for c in range(3) for r in range(3)]
        if len(symbol) > 8 or len(xyz) > 10:
            raise ValueError("point operator text too long: %s %s" % (symbol, xyz))
        out.append("%3d %-10s %-12s %s" % (idx + 1, q(symbol), q(xyz), ints(cols)))
    return out


def description_lines(ops, lattice, wyckoff):
    out = []
    if len(ops) % 6 or len(lattice) % 4:
        raise ValueError("blob length")
    nops = len(ops) // 6
    out.append("%d" % nops)
    out.append(ints(ops))  # an empty line when there are none
    out.append("%d" % (len(lattice) // 4))
    out.append(ints(lattice))
    nsites = wyckoff[0]
    out.append("%d" % nsites)
    o = 1
    for s in range(nsites):
        npos, copies = wyckoff[o], wyckoff[o + 1]
        o += 2
        out.append("%d %d %s" % (npos, npos * copies, q(letter(nsites - 1 - s))))
        for _ in range(npos):
            out.append(ints(wyckoff[o:o + 22]))
            o += 22
    if o != len(wyckoff):
        raise ValueError("Wyckoff blob length")
    return out, nops, nsites


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else "suite/Docs/magnetic_data.txt"
    source = sys.argv[2] if len(sys.argv) > 2 else SOURCE
    db = sqlite3.connect(source)
    cur = db.cursor()
    lines = [HEADER]
    lines += point_lines(cur, 0)
    lines += point_lines(cur, 1)
    rows = cur.execute("SELECT magtype, BNS1, BNS2, BNS_label, OG1, OG2, OG3, OG_label, OG_BNS_transform,"
                       " BNS_symops, BNS_lattice, BNS_Wyckoff, OG_symops, OG_lattice, OG_Wyckoff"
                       " FROM space_groups ORDER BY BNS1, BNS2").fetchall()
    if len(rows) != 1651:
        raise ValueError("expected 1651 groups, found %d" % len(rows))
    for r in rows:
        magtype, b1, b2, bsym, o1, o2, o3, osym = r[:8]
        blobs = [array("b", x).tolist() for x in r[8:]]
        lines.append("%d %d %s %s %d %d %d %s %s" % (b1, b2, q("%d.%d" % (b1, b2)), q(bsym), o1, o2, o3,
                                                     q("%d.%d.%d" % (o1, o2, o3)), q(osym)))
        lines.append("%d" % magtype)
        if magtype == 4:
            if len(blobs[0]) != 13:
                raise ValueError("OG-BNS transformation of %s" % bsym)
            lines.append(ints(blobs[0]))
        bns, nops, nsites = description_lines(blobs[1], blobs[2], blobs[3])
        lines += bns
        if magtype == 4:
            og, nops_og, nsites_og = description_lines(blobs[4], blobs[5], blobs[6])
            if (nops_og, nsites_og) != (nops, nsites):
                raise ValueError("OG counts differ from BNS counts in %s" % bsym)
            lines += og
    with open(out_path + ".tmp", "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    import os
    os.replace(out_path + ".tmp", out_path)


if __name__ == "__main__":
    main()
