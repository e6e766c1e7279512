"""The Wyckoff table against spglib's Wyckoff letters.

For each of the 273 entries the group of its setting (the Hall symbol of its
row, through cctbx) is matched with spglib's Hall number of the same group.  A
cell of the entry's crystal family holds one atom in general position and, for
each text, one atom type on a random point of the text, all expanded into
their orbits; spglib, held to that setting, must give text k the letter k
(a = first), the letter International Tables gives it.  spglib names the
positions of the second and third monoclinic cell choices by the letters of
the first cell; there the table's letters are International Tables' own for
that cell, and spglib's must be the same letters in another order.
"""
import random
import re

import telk_reference as ref

np = ref.require("numpy")
sgtbx = ref.require("cctbx.sgtbx")
spglib = ref.require("spglib")

# Entries whose letters spglib takes from the first monoclinic cell choice.
OTHER_CELL = {"A 2/M", "I 2/M", "P 21/N", "P 21/A", "A 2/N"}


def cell_of(num, key):
    if key.endswith(":R"):
        c = np.cos(np.radians(71.3))
        tx, ty, tz = np.sqrt((1 - c) / 2), np.sqrt((1 - c) / 6), np.sqrt((1 + 2 * c) / 3)
        return 6.0 * np.array([[tx, -ty, tz], [0, 2 * ty, tz], [-tx, -ty, tz]])
    if 143 <= num <= 194:
        return np.array([[5.1, 0, 0], [-2.55, 5.1 * np.sqrt(3) / 2, 0], [0, 0, 7.3]])
    if num >= 195:
        return np.diag([6.2] * 3)
    if num >= 75:
        return np.diag([5.3, 5.3, 7.7])
    if num >= 16:
        return np.diag([5.3, 6.1, 7.7])
    if num >= 3:
        b = np.radians(103.0)
        return np.array([[5.3, 0, 0], [0, 6.1, 0], [7.7 * np.cos(b), 0, 7.7 * np.sin(b)]])
    return np.array([[5.3, 0, 0], [0.6, 6.1, 0], [0.9, 0.7, 7.7]])


def point(text, x, y, z):
    out = []
    for c in text.split(","):
        out.append(float(eval(re.sub(r"(\d)([xyz])", r"\1*\2", c), {"x": x, "y": y, "z": z})))
    return out


def orbit(rt, p):
    q = (np.einsum("kij,j->ki", rt[0], np.array(p)) + rt[1]) % 1.0
    keys = np.rint(q * 1e6).astype(np.int64) % 1000000
    _, first = np.unique(keys, axis=0, return_index=True)
    return [q[i] for i in sorted(first)]


def main():
    lines = ref.run_driver().splitlines()
    hall_of, num_of = {}, {}
    for f in (l.split("|") for l in lines if l.startswith("S|")):
        hall_of.setdefault(f[3], f[4])
        num_of.setdefault(f[3], int(f[2]))
    entries = [l.split("|") for l in lines if l.startswith("W|")]
    ref.check(len(entries) == 273, f"273 Wyckoff entries, got {len(entries)}")
    spg = {}
    for hn in range(1, 531):
        t = spglib.get_spacegroup_type(hn)
        spg.setdefault(t["number"], []).append((hn, sgtbx.space_group(t["hall_symbol"])))
    rng = random.Random(5)
    checked = 0
    for f in entries:
        key, count, texts = f[2], int(f[3]), f[4:4 + int(f[3])]
        if count == 0:
            continue
        g = sgtbx.space_group(hall_of[key])
        hn = [h for h, s in spg[num_of[key]] if s == g]
        ref.check(len(hn) >= 1, f"{key}: no spglib setting of the same group")
        if not hn:
            continue
        ops = g.all_ops()
        rt = (np.array([np.array(o.r().num()).reshape(3, 3) for o in ops], dtype=float),
              np.array([o.t().as_double() for o in ops]))
        pos = orbit(rt, (0.1234, 0.2719, 0.3571))
        types = [1] * len(pos)
        first = []
        for k, t in enumerate(texts):
            first.append(len(pos))
            o = orbit(rt, point(t, *(rng.uniform(0.03, 0.09) + 0.1 * k / count for _ in range(3))))
            pos += o
            types += [k + 2] * len(o)
        ds = spglib.get_symmetry_dataset((cell_of(num_of[key], key), pos, types), symprec=1e-4, hall_number=hn[0])
        ok = ds is not None and np.allclose(ds["transformation_matrix"], np.eye(3)) and np.allclose(
            (ds["origin_shift"] + 0.5) % 1.0 - 0.5, 0.0, atol=1e-6)
        ref.check(ok, f"{key}: spglib does not keep the cell and origin of the setting")
        if not ok:
            continue
        letters = "".join(ds["wyckoffs"][i] for i in first)
        want = "".join(chr(97 + k) for k in range(count))
        if key in OTHER_CELL:
            ref.check(sorted(letters) == list(want), f"{key}: spglib letters {letters}")
        else:
            ref.check(letters == want, f"{key}: spglib letters {letters}, table {want}")
        checked += count
    ref.check(checked == 1783, f"1783 texts checked, {checked}")
    ref.finish()


main()
