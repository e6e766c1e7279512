"""Facts about space-group settings taken from cctbx (run with /usr/bin/python3).

Used to generate the parts of the symmetry tables that are defined by rule
rather than listed (asymmetric-unit boxes, Wyckoff representatives), and by
the reference tests that check the tables against cctbx.
"""
import functools
from fractions import Fraction

from cctbx import sgtbx


@functools.lru_cache(maxsize=None)
def group_info(hall):
    return sgtbx.space_group_info(symbol="Hall: " + hall)


@functools.lru_cache(maxsize=None)
def _cell_and_table(hall):
    info = group_info(hall)
    return info.any_compatible_unit_cell(volume=1000), info.wyckoff_table()


def asu_box(hall):
    """Bounding box of cctbx's direct-space asymmetric unit, in 1/24 of the edges:
    [xmin, ymin, zmin, xmax, ymax, zmax]."""
    asu = group_info(hall).direct_space_asu()
    out = []
    for v in list(asu.box_min()) + list(asu.box_max()):
        f = Fraction(str(v)) * 24
        if f.denominator != 1:
            raise ValueError(f"{hall}: asu limit {v} is not a multiple of 1/24")
        out.append(int(f))
    return out


def group_ops(hall):
    """All operators of the group as (rotation 3x3 ints, translation in 1/24)."""
    ops = []
    for op in group_info(hall).group().all_ops():
        r = op.r().num()
        t = [Fraction(x) for x in op.t().as_double()]
        ops.append((list(r), [int(round(float(x) * 24)) % 24 for x in t]))
    return ops


def _frac_text(f):
    f = f % 1
    if f == 0:
        return "0"
    return f"{f.numerator}/{f.denominator}"


def _coord_text(coeffs, const):
    """One coordinate of a Wyckoff representative in the table's grammar."""
    terms = []
    for c, v in zip(coeffs, "xyz"):
        if c == 0:
            continue
        if c == 1:
            terms.append(("+", v))
        elif c == -1:
            terms.append(("-", v))
        elif c == 2:
            terms.append(("+", "2" + v))
        elif c == -2:
            terms.append(("-", "2" + v))
        else:
            raise ValueError(f"coefficient {c}")
    if not terms:
        return _frac_text(const)
    text = ""
    for i, (s, t) in enumerate(terms):
        text += ("-" if s == "-" else ("" if i == 0 else "+")) + t
    k = const % 1
    if k != 0:
        text += "+" + _frac_text(k)
    return text


def parse_triplet(text):
    """A coordinate triplet ("x,-x+1/2,1/4", "1/2*x,...") as three (coefficients,
    constant) pairs with Fractions."""
    import re
    out = []
    for comp in text.replace(" ", "").split(","):
        co = [Fraction(0)] * 3
        const = Fraction(0)
        for sign, num, var in re.findall(r"([+-]?)([\d/.]*\*?)([xyz]?)", comp):
            if not num and not var:
                continue
            f = Fraction(num.rstrip("*")) if num.rstrip("*") else Fraction(1)
            if sign == "-":
                f = -f
            if var:
                co["xyz".index(var)] += f
            else:
                const += f
        out.append((co, const))
    if len(out) != 3:
        raise ValueError(text)
    return out


def normalise_triplet(text):
    """Rewrite a triplet in the table's grammar: no blanks, constants reduced
    into [0, 1), a constant after the variable terms."""
    comps = []
    for co, const in parse_triplet(text):
        if any(c.denominator != 1 for c in co):
            raise ValueError(f"fractional coefficient in {text}")
        comps.append(_coord_text([int(c) for c in co], const))
    return ",".join(comps)


def wyckoff_texts(hall):
    """Special positions of the setting in letter order a, b, ... (general position
    left out), each as the table's text of cctbx's representative; and their
    multiplicities."""
    wt = group_info(hall).wyckoff_table()
    # cctbx lists the general position first and letter a last
    items = [wt.position(i) for i in range(wt.size() - 1, 0, -1)]
    texts, mults, letters = [], [], []
    for p in items:
        texts.append(normalise_triplet(str(p.special_op_simplified())))
        mults.append(p.multiplicity())
        letters.append(p.letter())
    return texts, mults, letters


def shift_box(box):
    """Move a box by whole cell edges so that its limits lie in -12..30 (the
    range the table allows), lower limits in 0..23 where that fits."""
    out = list(box)
    for i in range(3):
        lo, hi = out[i], out[i + 3]
        if -12 <= lo and hi <= 30:
            continue
        k = -(lo // 24)
        if hi + 24 * k > 30:
            k -= 1
        out[i], out[i + 3] = lo + 24 * k, hi + 24 * k
        if not (-12 <= out[i] and out[i + 3] <= 30):
            raise ValueError(f"box {box} does not fit the table's range")
    return out


def brick_box(hall):
    """cctbx's asymmetric-unit brick in 1/24 (None where cctbx has none)."""
    import re
    try:
        text = group_info(hall).brick().as_string()
    except RuntimeError:
        return None
    lo, hi = [], []
    for part in text.split(";"):
        m = re.match(r"\s*(-?[\d/]+)\s*<=?\s*[xyz]\s*<=?\s*(-?[\d/]+)\s*$", part)
        lo.append(int(Fraction(m.group(1)) * 24))
        hi.append(int(Fraction(m.group(2)) * 24))
    return lo + hi


def slab_box(hall):
    """For the centred triclinic cells whose cctbx box is too wide: the thinnest
    slab along c that the centring and inversion fill (checked by covers())."""
    g = group_info(hall).group()
    return [0, 0, 0, 24, 24, 24 // g.order_z()]


def covers(hall, box, trials=400, seed=1):
    """True when random points all have a symmetry image inside the box and the
    box volume is at least 1/(group order)."""
    import numpy as np
    g = group_info(hall).group()
    lo = np.array(box[:3], dtype=float) / 24
    hi = np.array(box[3:], dtype=float) / 24
    if np.prod(hi - lo) * g.order_z() < 1 - 1e-12:
        return False
    ops = list(g.all_ops())
    rot = np.array([op.r().num() for op in ops], dtype=float).reshape(-1, 3, 3)
    tra = np.array([op.t().as_double() for op in ops], dtype=float)
    pts = np.random.default_rng(seed).random((trials, 3))
    q = np.einsum("nij,tj->nti", rot, pts) + tra[:, None, :]
    q -= np.floor(q - lo)  # into [lo, lo + 1)
    inside = np.all(q <= hi + 1e-9, axis=2)  # (ops, points)
    return bool(np.all(np.any(inside, axis=0)))


def table_asu(hall):
    """The asymmetric-unit limits that the settings table holds for a row not
    printed in International Tables: cctbx's brick where it has one, else the
    bounding box of its direct-space asymmetric unit, else a slab; moved into
    the table's range and checked with covers()."""
    for make in (asu_box, brick_box, slab_box):
        box = make(hall)
        if box is None:
            continue
        try:
            box = shift_box(box)
        except ValueError:
            continue
        if covers(hall, box):
            return box
    raise ValueError(f"no asymmetric-unit box for {hall}")


def letter_of(hall, text, seed=7):
    """Wyckoff letter that cctbx gives a random point of the triplet text."""
    import random
    rnd = random.Random(seed)
    info = group_info(hall)
    cell, table = _cell_and_table(hall)
    val = {v: 0.1 + 0.3 * rnd.random() for v in "xyz"}
    site = []
    for co, const in parse_triplet(text):
        site.append(float(const) + sum(float(c) * val[v] for c, v in zip(co, "xyz")))
    ss = sgtbx.site_symmetry(unit_cell=cell, space_group=info.group(), original_site=site,
                             min_distance_sym_equiv=0.01)
    return table.mapping(ss).position().letter()
