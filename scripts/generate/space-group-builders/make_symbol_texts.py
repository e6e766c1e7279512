#!/usr/bin/python3
"""Write lib/symmetry/spacegroups/tests/data/sg_symbol_texts_reference.txt:
symbol texts with what gemmi and cctbx make of them, for the test that the
constructor reads each text as they do or refuses it with a message.

    /usr/bin/python3 scripts/generate/space-group-builders/make_symbol_texts.py [output]

Lines "MODE|hex of the text|verdict|operators": MODE DEF (no mode), HAL or
ITC; verdict "same" (the constructor must give the reference's operators),
"either" (those operators or a refusal: a text the constructor does not read
by rule, such as a Hall symbol longer than 16 characters or with a change of
basis) or "refuse" (neither reference reads it); operators as in
sg_builders_driver, translations in twelfths.
"""
import os
import random
import string
import sys

import gemmi
from cctbx import sgtbx

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_reference  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
OUT = os.path.join(ROOT, "lib", "symmetry", "spacegroups", "tests", "data", "sg_symbol_texts_reference.txt")


def key_of(group):
    return ";".join(make_reference.key_text(k) for k in make_reference.group_ops(group))


def gemmi_hall(text):
    try:
        ops = gemmi.symops_from_hall(text)
    except Exception:
        return None
    g = sgtbx.space_group()
    for op in ops:
        g.expand_smx(sgtbx.rt_mx(op.triplet()))
    return key_of(g)


def cctbx_hall(text):
    try:
        return key_of(sgtbx.space_group(text))
    except Exception:
        return None


def gemmi_name(text):
    try:
        g = gemmi.find_spacegroup_by_name(text)
    except Exception:
        return None
    return key_of(sgtbx.space_group(g.hall)) if g else None


def cctbx_name(text):
    try:
        return key_of(sgtbx.space_group_info(text).group())
    except Exception:
        return None


def normalised(text):
    return " ".join(text.replace("\t", " ").replace("\r", " ").replace("\n", " ").split()).upper()


def conventional_lattice(text):
    """Whether cctbx's group of a Hall text has the lattice its letter names."""
    n = normalised(text).lstrip("-")
    want = {"P": 1, "A": 2, "B": 2, "C": 2, "I": 2, "R": 3, "F": 4}.get(n[:1], 0)
    try:
        return sgtbx.space_group(text).n_ltr() == want
    except Exception:
        return False


def hall_verdict(text, clean):
    """clean: a Hall symbol as the tables write it, perhaps with an origin
    shift; other texts (random tails) may be refused where the references
    pass over what they do not need."""
    g, c = gemmi_hall(text), cctbx_hall(text)
    ref = g or c
    if g and c and g != c:
        return None  # the references disagree: not a test case
    if ref is None:
        return ("refuse", "")
    n = normalised(text)
    shift = n[n.find("("):] if "(" in n else ""
    by_rule = (clean and len(n) <= 16 and not any(ch in shift for ch in "XYZABC,/.") and g and c
               and conventional_lattice(text))
    return ("same" if by_rule else "either", ref)


def name_verdict(text):
    """Without a mode a text found in no table is read as a Hall symbol."""
    g, c = gemmi_name(text), cctbx_name(text)
    if g and c and g != c:
        return None
    ref = g or c or gemmi_hall(text) or cctbx_hall(text)
    return ("refuse", "") if ref is None else ("either", ref)


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else OUT
    rnd = random.Random(2024)
    cases = []  # (mode, text, verdict, ops)

    def hall(text, verdict=None, clean=False):
        v = hall_verdict(text, clean)
        if v is not None:
            cases.append(("HAL", text) + (verdict or v[0], v[1]) if verdict else ("HAL", text) + v)

    def name(text, verdict=None, mode="DEF"):
        v = name_verdict(text)
        if v is not None:
            cases.append((mode, text, verdict or v[0], v[1]))

    # Hall symbols: malformed, unclosed and odd texts.
    for t in ["P 2 -1n (0 0 1)", "P 2 2 -1n (0 0 1", "P 4 -1n (z,x,y)", "P -1 (a,b,c)", "AF", "aR", "C/",
              "-I 2 2 3garbage", "-P 2ybc          xyz", "P 2yb z", "P 31 2 (0 0 4)\r", "P 2 2 -1n",
              "I 4bw 2bw -1bw", "P 61 2 (0 0 -1)", "-P 2ybc", "P -1", "-P -1", "P 4 -1n (0 0 1)",
              "P -1n (1 2 3)", "R 3 -1n (0 0 2)"]:
        hall(t, clean=True)
    # The same kind of texts without a mode, and numbers.
    for t in ["P 1 2_1/c 1", "P 6_3/m m c", "P 4_2/m m c", "P 2_1 2_1 2_1", "-P 2ybc          xyz", "P 21 21 21x",
              "P 2yb z", "inf", "P 21212(a)", "C 2 2 2a", "P 42 21 2a", "Bbmb", "I21", "C21", "I1211", "Cmce",
              "Cmme", "Ccce", "Aem2", "Aea2", "C m c e", "Bme2", "Ccme", "AF", "aR", "C/", "-I 2 2 3garbage"]:
        name(t)
    # Spellings that must be read: screw subscripts written 2_1, the extended
    # table of gemmi, compact forms and the e-glide names.
    must = {"P 1 2_1/c 1", "P 6_3/m m c", "P 4_2/m m c", "P 2_1 2_1 2_1", "P 21212(a)", "C 2 2 2a", "P 42 21 2a",
            "Bbmb", "I21", "C21", "I1211", "Cmce", "Cmme", "Ccce", "Aem2", "Aea2", "C m c e", "Bme2", "Ccme"}
    cases[:] = [(m, t, "same" if t in must and v == "either" else v, o) for m, t, v, o in cases]
    for t in ["1e1", "1.4e1", "14.5", "63    Pe5:36wR", "14x", "-14", "0", "231", "1 4", "14 14", "0x0E"]:
        cases.append(("DEF", t, "refuse", ""))
    for t in ["14", " 14 ", "014", "230", "1"]:
        cases.append(("DEF", t, "same", cctbx_name(t.strip())))
    for t in ["1 4", "1e1", "14.5", "63    Pe5:36wR"]:
        cases.append(("ITC", t, "refuse", ""))
    cases.append(("ITC", "14", "same", cctbx_name("14")))
    # Random tails after good symbols.
    tails = ["x", "xyz", "a", "  q", " 1", "garbage", "/", "(", ")", "'", "*", ":", " :9", "-", "_1"]
    rows = make_reference.table_rows()
    for _ in range(150):
        _, hm, h = rnd.choice(rows)
        tail = rnd.choice(tails) if rnd.random() < 0.6 else "".join(
            rnd.choice(string.ascii_letters + string.digits + " ()/-'*") for _ in range(rnd.randint(1, 6)))
        hall(h + tail)
        name(hm + tail)
    # Random bytes: never read, never a crash.
    for _ in range(150):
        t = "".join(chr(rnd.randint(1, 126)) for _ in range(rnd.randint(1, 24)))
        if "|" in t or "\n" in t:
            continue
        name(t, "either")
        hall(t, "either")
    # Hall symbols with origin shifts of every length up to the limit and beyond.
    halls = [h for _, _, h in rows]
    for _ in range(200):
        h = rnd.choice(halls)
        if "(" in h:
            continue
        v = [rnd.randint(-13, 13) for _ in range(3)]
        hall(f"{h} ({v[0]} {v[1]} {v[2]})", clean=True)
    for h in halls:
        hall(h, clean=True)
    with open(out_path, "w") as f:
        f.write("# Symbol texts against gemmi and cctbx: written by scripts/generate/space-group-builders/make_symbol_texts.py\n")
        for mode, text, verdict, ops in cases:
            f.write(f"{mode}|{text.encode('latin-1').hex()}|{verdict}|{ops}\n")
    print(len(cases), "cases")


if __name__ == "__main__":
    main()
