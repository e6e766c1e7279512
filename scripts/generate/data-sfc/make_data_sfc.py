#!/usr/bin/python3
"""Writes suite/data.sfc, the scattering-factor file of the stacking-fault
program, from the library's tables in lib/crystal/chem_tables/chem_tables_data.h:
one line per X-ray form-factor entry (214), its name upper-cased, the nine
coefficients a1 b1 a2 b2 a3 b3 a4 b4 c, the Fermi length of its element
(10^-12 cm) and Z, in the fixed columns A4, 10F11.6, I3.

    /usr/bin/python3 scripts/generate/data-sfc/make_data_sfc.py [output]
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
SRC = os.path.join(ROOT, "lib", "crystal", "chem_tables", "chem_tables_data.h")
OUT = os.path.join(ROOT, "suite", "data.sfc")

NUM = r"(-?[0-9.eE+-]+)f?"


def table(text, name):
    start = text.index(name)
    return text[start:text.index("};", start)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    text = open(SRC).read()
    fermi = {}
    for m in re.finditer(r'\{"(..)", "[^"]*", (\d+), (.*)\},', table(text, "Chem_Rows[")):
        fields = [f.strip().rstrip("f") for f in re.sub(r"\{[^}]*\}", "X", m.group(3)).split(",")]
        # mass, covalent, waals, volume, oxidation {..}, radii {..}, fermi, incoherent, absorption
        z = int(m.group(2))
        fermi.setdefault(z, float(fields[6]))
    rows = re.findall(r'\{"(....)", (\d+), \{([^}]*)\}, \{([^}]*)\}, ' + NUM + r"\}", table(text, "Xray_Rows["))
    if len(rows) != 214:
        sys.exit("expected 214 X-ray rows, found %d" % len(rows))
    lines = ["{ data.sfc: X-ray coefficients, Fermi lengths and Z from lib/crystal/chem_tables"
             " (International Tables, periodictable); made by scripts/generate/data-sfc/make_data_sfc.py }"]
    for name, z, a, b, c in rows:
        a = [float(x.strip().rstrip("f")) for x in a.split(",")]
        b = [float(x.strip().rstrip("f")) for x in b.split(",")]
        coeffs = [a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3], float(c)]
        z = int(z)
        lines.append(name.upper() + "".join("%11.6f" % v for v in coeffs) + "%11.6f" % fermi.get(z, 0.0) + "%3d" % z)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
