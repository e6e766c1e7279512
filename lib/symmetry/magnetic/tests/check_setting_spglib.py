"""Change of setting: random integer transformations with origin shifts,
applied with numpy to spglib's operators of the group, against the record
that Set_Magnetic_Space_Group builds in that setting (operators with time
reversal, multiplicity, centring and anti-translation counts)."""
import os
import random
from fractions import Fraction

import telk_reference as ref

np, spglib = ref.require("numpy", "spglib")

HERE = os.path.dirname(os.path.abspath(__file__))
N_CASES = 120


def other_setting_groups():
    out = {282, 284}
    with open(os.path.join(HERE, "data", "spglib_magnetic_settings.txt")) as f:
        for line in f:
            if line.split() and not line.startswith("#"):
                out.add(int(line.split()[0]))
    return out


def frac(x):
    return Fraction(x).limit_denominator(96) % 1


def compatible(k, M):
    """True when every rotation of the group stays integral in the new basis."""
    P = np.array(M, dtype=float).T
    Pi = np.linalg.inv(P)
    for r in spglib.get_magnetic_symmetry_from_database(k)["rotations"]:
        x = Pi @ r @ P
        if not np.allclose(x, np.rint(x), atol=1e-6):
            return False
    return True


def setting_text(M, o):
    comps = []
    for row in M:
        terms = ""
        for c, letter in zip(row, "abc"):
            if c == 0:
                continue
            sign = "-" if c < 0 else ("+" if terms else "")
            terms += sign + ("" if abs(c) == 1 else str(abs(c))) + letter
        comps.append(terms)
    return ",".join(comps) + ";" + ",".join(str(Fraction(x)) for x in o)


def expected(k, M, o):
    s = spglib.get_magnetic_symmetry_from_database(k)
    P = np.array(M, dtype=float).T  # columns: the new basis vectors
    Pi = np.linalg.inv(P)
    n = int(round(abs(np.linalg.det(P))))
    # Old lattice translations (centrings included) in the new cell.
    old_lat = {tuple(frac(x) for x in t) for r, t, tm in zip(s["rotations"], s["translations"],
                                                                s["time_reversals"])
               if (r == np.eye(3)).all() and tm == 0}
    cents = set()
    for c in old_lat:
        for i in range(-n, n + 1):
            for j in range(-n, n + 1):
                for l in range(-n, n + 1):
                    v = Pi @ (np.array([float(x) for x in c]) + [i, j, l])
                    cents.add(tuple(frac(x) for x in v))
    ops = set()
    for r, t, tm in zip(s["rotations"], s["translations"], s["time_reversals"]):
        rn = np.rint(Pi @ r @ P).astype(int)
        tn = Pi @ (t + (r - np.eye(3)) @ np.array(o, dtype=float))
        for c in cents:
            ops.add((tuple(rn.ravel()), tuple((frac(x) + y) % 1 for x, y in zip(tn, c)), -1 if tm else 1))
    return ops, cents


def parse(text):
    cases = {}
    cur = None
    for line in text.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == "CASE":
            cur = {"ops": [], "lat": [], "alat": [], "err": None}
            cases[line[5:]] = cur
        elif w[0] == "ERR":
            cur["err"] = line
        elif w[0] == "REC":
            cur["rec"] = [int(x) for x in w[1:7]]
        elif w[0] == "R":
            cur["ops"].append((tuple(int(x) for x in w[1:10]), tuple(frac(float(x)) for x in w[10:13]),
                               int(w[13])))
        elif w[0] == "L":
            cur["lat"].append(tuple(frac(float(x)) for x in w[1:4]))
        elif w[0] == "A":
            cur["alat"].append(tuple(frac(float(x)) for x in w[1:4]))
    return cases


def main():
    rng = random.Random(20261221)
    skip = other_setting_groups()
    cases = []
    while len(cases) < N_CASES:
        k = rng.randint(1, 1651)
        if k in skip or spglib.get_magnetic_spacegroup_type(k)["type"] == 2:
            continue  # grey groups: the record holds the group modulo 1'
        for _ in range(200):
            M = [[rng.choice([-1, 0, 0, 1, 1, 2]) for _ in range(3)] for _ in range(3)]
            d = round(np.linalg.det(np.array(M, dtype=float)))
            if 1 <= d <= 4 and compatible(k, M):
                break
        else:
            continue
        o = [Fraction(rng.choice([0, 0, 1, 2, 3]), 4) for _ in range(3)]
        cases.append((k, M, o))
    stdin = "".join("%d %s\n" % (k, setting_text(M, o)) for k, M, o in cases)
    out = parse(ref.run_driver(["settings"], stdin=stdin))
    for k, M, o in cases:
        text = setting_text(M, o)
        got = out.get("%d %s" % (k, text))
        if not ref.check(got is not None and got["err"] is None, "group %d, %s: %s" %
                         (k, text, got and got["err"])):
            continue
        ops, cents = expected(k, M, o)
        mine = set(got["ops"])
        ref.check(mine == ops and len(got["ops"]) == len(mine) == got["rec"][0],
                  "group %d, %s: operators differ (ours %d, expected %d)" % (k, text, len(got["ops"]), len(ops)))
        ref.check(set(got["lat"]) == cents and got["rec"][1] == len(cents),
                  "group %d, %s: centrings %d, expected %d" % (k, text, got["rec"][1], len(cents)))
        anti = {t for r, t, s in ops if r == (1, 0, 0, 0, 1, 0, 0, 0, 1) and s == -1}
        ref.check(set(got["alat"]) == anti and got["rec"][2] == len(anti),
                  "group %d, %s: anti-translations differ" % (k, text))
    ref.finish()


main()
