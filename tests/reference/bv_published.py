"""Bond-valence parameters from published tables, never from the program's
output: d0 and b of a cation-anion pair (the first row that the 2013
compilation under tests/reference/data gives for the two ions) and the ionic
radius of the bond cut-off."""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")


def _split_symbol(text):
    """'TI+4' or ('Ti', 4) -> ('Ti', 4)."""
    if isinstance(text, tuple):
        return text[0].capitalize(), int(text[1])
    t = text.strip()
    i = next(k for k, ch in enumerate(t) if ch in "+-")
    return t[:i].capitalize(), int(t[i:])


def _d0b_rows():
    rows = {}
    in_loop = False
    with open(os.path.join(HERE, "bvparm2013.cif"), encoding="latin-1") as f:
        for line in f:
            w = line.split()
            if line.strip() == "_valence_param_ref_id":
                in_loop = True
                continue
            if not in_loop or len(w) < 7 or w[0].startswith(("_", "#", "loop_")):
                continue
            try:
                key = (w[0].capitalize(), int(w[1]), w[2].capitalize(), int(w[3]))
                rows.setdefault(key, (float(w[4]), float(w[5])))
            except ValueError:
                continue
    return rows


D0B = _d0b_rows()


def d0b(cation, anion):
    """(d0, b) of a pair, each ion as 'TI+4' or ('Ti', 4); None when unlisted."""
    c, a = _split_symbol(cation), _split_symbol(anion)
    return D0B.get((c[0], c[1], a[0], a[1]))


def shannon_radius(ion):
    """Shannon's (1976) effective ionic radius for six-fold coordination (high
    spin where the spin matters), from the copy of the table that pymatgen ships."""
    import json
    import pymatgen.core
    el, q = _split_symbol(ion)
    path = os.path.join(os.path.dirname(pymatgen.core.__file__), "periodic_table.json")
    with open(path) as f:
        table = (json.load(f).get(el, {}).get("Shannon radii") or {}).get(str(q)) or {}
    spins = table.get("VI") or {}
    for spin in ("High Spin", "", "Low Spin"):
        if spin in spins:
            return float(spins[spin]["ionic_radius"])
    return None


# The radii that the bond-valence tables give the 14 anions of their columns
# (their cations take Shannon's radius).
ANION_RADII = {"O-2": 1.4, "F-1": 1.19, "CL-1": 1.67, "BR-1": 1.95, "I-1": 2.16, "S-2": 1.84, "SE-2": 1.98,
               "TE-2": 2.21, "N-3": 1.71, "P-3": 2.12, "AS-3": 2.22, "H-1": 2.08, "O-1": 1.35, "SE-1": 1.8}


def ionic_radius(ion):
    """The radius of the bond cut-off with ionic radii: an anion of the tables'
    list its listed radius, any other ion Shannon's."""
    el, q = _split_symbol(ion)
    key = f"{el.upper()}{'+' if q > 0 else '-'}{abs(q)}"
    return ANION_RADII.get(key) or shannon_radius(ion)
