"""Space-group symbols as users type them, against gemmi and cctbx (run by
ctest with /usr/bin/python3).

1. Every entry of gemmi's table and every cctbx setting, spelt as hm, xhm,
   short, compact, lower case, with doubled, leading and tab blanks and with
   the suffix written ":1" or " :1": the constructor without a mode, and
   with "HMS", gives the reference's operators.  A setting that the settings
   table does not hold gives those operators or an error, never another
   group; a symbol without suffix of a group with two origins is compared
   with the origin that has the inversion at the origin.
2. Texts that neither reference reads give an error.
3. The Hall symbols of cctbx with every lattice letter: where cctbx's group
   keeps the lattice the letter names, the same operators; otherwise an
   error.
"""
import os
import sys

import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")
gemmi = ref.require("gemmi")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.environ.get("TELK_SOURCE_DIR", os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts", "generate", "space-group-builders"))
import make_reference  # noqa: E402


def cctbx_key(g):
    return ";".join(make_reference.key_text(k) for k in make_reference.group_ops(g))


def gemmi_key(g):
    return cctbx_key(sgtbx.space_group(g.hall))


# Groups of the settings table, by their operators.
tabulated = {cctbx_key(sgtbx.space_group(hall)) for _, _, hall in make_reference.table_rows()}


def spellings(hm):
    compact = hm.replace(" ", "")
    return {hm, hm.upper(), hm.lower(), "  " + hm, hm + "   ", "\t" + hm, hm.replace(" ", "  "),
            hm.replace(" ", "\t"), compact, compact.lower()}


queries = []  # (mode, text, expected key, must the text be read)


table_names = {hm.upper() for _, hm, _ in make_reference.table_rows()}
packed_names = {n.replace(" ", "") for n in table_names}


def add(texts, key):
    # A setting of the table must be read however it is spelt; one outside
    # it gives the reference's group or an error.
    for t in texts:
        base = " ".join(t.upper().split(":")[0].split())
        must = base in table_names or base.replace(" ", "") in packed_names
        for mode in ("DEF", "HMS"):
            queries.append((mode, t, key, must))


for g in gemmi.spacegroup_table():
    key = gemmi_key(g)
    ext = g.ext.strip("\0")
    texts = set()
    if ext:
        for v in spellings(g.hm):
            texts.add(v + ":" + ext)
            texts.add(v + " :" + ext)
    if ext in ("", "2", "H"):
        texts |= spellings(g.hm)
        texts.add(g.short_name())
    add(texts, key)

for sym in sgtbx.space_group_symbol_iterator():
    key = cctbx_key(sgtbx.space_group(sym.hall()))
    hm = sym.hermann_mauguin()
    ext = sym.extension().strip("\0")
    texts = {hm} if ext in ("", "2", "H") else set()
    if ext:
        texts.add(hm + " :" + ext)
        texts.add(hm + ":" + ext)
    add(texts, key)

# Texts that neither reference reads.
bad = ["P 21/c:1", "P 21/c:2", "P 21/c :H", "R 3:1", "P 4/n:R", "P n n n:3", "P 4/n:", "Q 21/c", "P 7",
       "P 21/c 21", "P42/mmcc", "F d -3 m:9",
       "P 21/c 2/m"]
for t in bad:
    ok = True
    try:
        sgtbx.space_group_info(t)
    except Exception:
        ok = False
    ok = ok or gemmi.find_spacegroup_by_name(t) is not None
    ref.check(not ok, f"reference reads the text '{t}' meant to be unreadable")
    queries.append(("DEF", t, None, False))
    queries.append(("HMS", t, None, False))

# Hall symbols with every lattice letter.
nominal = {"P": 1, "A": 2, "B": 2, "C": 2, "I": 2, "R": 3, "F": 4}
hall_cases = 0
seen = set()
for sym in sgtbx.space_group_symbol_iterator():
    hall = sym.hall().strip()
    lead = "-" if hall.startswith("-") else ""
    rest = hall[len(lead) + 1:]
    for letter in nominal:
        text = lead + letter + rest
        if text in seen:
            continue
        seen.add(text)
        try:
            g = sgtbx.space_group(text)
            keeps = g.n_ltr() == nominal[letter]
            key = cctbx_key(g) if keeps else None
        except Exception:
            key = None
        queries.append(("HAL", text, key, key is not None))
        hall_cases += 1

out = ref.run_driver([], stdin="".join(f"{m}|{t}\n" for m, t, _, _ in queries)).splitlines()
ref.check(len(out) == len(queries), "driver answered every query")
counts = {}
for (mode, text, key, must), line in zip(queries, out):
    f = line.split("|")
    label = f"{mode} '{text}'"
    kind = "Hall" if mode == "HAL" else ("tabulated" if must else "other")
    outcome = "read" if f[0] == "ok" else "refused"
    counts[(kind, outcome)] = counts.get((kind, outcome), 0) + 1
    if f[0] == "ok":
        ref.check(key is not None and f[3] == key, f"{label}: another group than the reference's")
    else:
        ref.check(not must, f"{label}: refused ({f[1].strip()})")
print(f"{len(queries)} texts ({hall_cases} Hall symbols with every lattice letter):",
      ", ".join(f"{k[0]} {k[1]} {v}" for k, v in sorted(counts.items())))
ref.finish()
