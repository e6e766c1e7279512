"""quantrel's commands against pymatgen's magnetic space groups: the family
lists of every parent group (numbers, labels, symbols, types, OG-BNS
transformations), the lists by crystal system, the operators of all 1651
groups with their time reversal, and the orbits with their constrained
moments on every Wyckoff site of a spread of groups (pymatgen's Wyckoff
moments, and m' = theta det(R) R m with numpy)."""
import functools
import re
import subprocess
from fractions import Fraction

import telk_reference as ref

np = ref.require("numpy")
ref.require("pymatgen.core")  # first: Debian's build has a circular import otherwise
mg = ref.require("pymatgen.symmetry.maggroups")
EXE = ref.driver()
N = 1651


def run(lines):
    res = subprocess.run([EXE], input="".join(l + "\n" for l in lines), capture_output=True, text=True)
    ref.check(res.returncode == 0, "driver exit %d: %s" % (res.returncode, res.stderr))
    blocks, cur = [], None
    for line in res.stdout.split("\n"):
        if line.startswith("@@ "):
            cur = {"cmd": line[3:], "message": "", "text": []}
        elif line.startswith("@@message: "):
            cur["message"] = line[11:]
        elif line == "@@end":
            blocks.append(cur)
        elif cur is not None:
            cur["text"].append(line)
    ref.check(len(blocks) == len(lines), "%d answers to %d commands" % (len(blocks), len(lines)))
    return blocks


@functools.lru_cache(maxsize=None)
def linear(expr, names):
    """Coefficients over names and the constant of a text such as -x+y+1/2."""
    coef = {n: Fraction(0) for n in names}
    const = Fraction(0)
    pat = "|".join(sorted(names, key=len, reverse=True))
    for sign, num, var in re.findall(r"([+-]?)(\d+(?:/\d+)?)?(%s)?" % pat, expr.replace(" ", "")):
        if not num and not var:
            continue
        v = Fraction(num) if num else Fraction(1)
        if sign == "-":
            v = -v
        if var:
            coef[var] += v
        else:
            const += v
    return np.array([float(coef[n]) for n in names]), float(const)


def transformation(basis, origin):
    P = np.array([linear(t, ("a", "b", "c"))[0] for t in basis.split(",")])
    return P, np.array([float(Fraction(t)) for t in origin.split(",")])


def mod1(v):
    v = np.asarray(v, float) % 1.0
    v[np.abs(v - 1.0) < 2e-4] = 0.0
    return v


GROUPS = {}


def pmg(bns):
    if bns not in GROUPS:
        GROUPS[bns] = mg.MagneticSpaceGroup([int(p) for p in bns.split(".")])
    return GROUPS[bns]


ROW = re.compile(r"^  #\s*(\d+) -> (?:Group )?Number:\s*(\d+) BNS: (\S+)\s+(\S+)\s+OG: (\S+)\s+(\S+)\s+Type:(\d)$")
TRF = re.compile(r"^           OG-BNS transformation: \((\S+);\s*(\S+)\)$")


def rows_of(block):
    """(counter, group, BNS label, BNS symbol, OG label, OG symbol, type, transformation) per group."""
    out = []
    for line in block["text"]:
        m = ROW.match(line)
        if m:
            c, g, bl, bs, ol, os_, t = m.groups()
            out.append([int(c), int(g), bl, bs, ol, os_, int(t), None])
        elif TRF.match(line):
            o, b = TRF.match(line).groups()
            out[-1][7] = (b, o)
    return out


# ---- Family lists of the 230 parents
blocks = run(["family|bns|%d" % n for n in range(1, 231)] + ["family|og|%d" % n for n in range(1, 231)])
rows = [r for b in blocks[:230] for r in rows_of(b)]
ref.check([r[1] for r in rows] == list(range(1, N + 1)), "BNS families hold groups 1-1651 in order")
og_of = {}
for c, g, bl, bs, ol, os_, t, trf in rows:
    d = pmg(bl)._data
    want = ("%d.%d" % tuple(d["bns_number"]), d["bns_label"], "%d.%d.%d" % tuple(d["og_number"]), d["og_label"],
            d["magtype"])
    ref.check((bl, bs, ol, os_, t) == want, "group %d: %s against %s" % (g, (bl, bs, ol, os_, t), want))
    og_of[g] = d["og_number"][0]
    if t == 4:
        ref.check(trf is not None, "group %d: no OG-BNS line" % g)
        basis, origin = d["og_bns_transform"].split(";")
        P1, o1 = transformation(*trf)
        P2, o2 = transformation(basis, origin)
        ref.check(np.allclose(P1, P2) and np.allclose(o1, o2),
                  "group %d: OG-BNS %s against %s" % (g, trf, d["og_bns_transform"]))
    else:
        ref.check(trf is None, "group %d: an OG-BNS line for type %d" % (g, t))
for n, b in zip(range(1, 231), blocks[230:]):
    got = [r[1] for r in rows_of(b)]
    ref.check(got == [g for g in range(1, N + 1) if og_of[g] == n], "OG family %d" % n)
    ref.check([r[0] for r in rows_of(b)] == list(range(1, len(got) + 1)), "OG family %d counter" % n)

# ---- Lists by crystal system and type
PARENTS = [(1, 2), (3, 15), (16, 74), (75, 142), (143, 167), (168, 194), (195, 230)]
blocks = run(["groups|%d|%d" % (s, t) for s in range(1, 8) for t in range(1, 6)])
parent = {r[1]: int(r[2].split(".")[0]) for r in rows}
kind = {r[1]: r[6] for r in rows}
for i, b in enumerate(blocks):
    s, t = i // 5 + 1, i % 5
    lo, hi = PARENTS[s - 1]
    want = [g for g in range(1, N + 1) if lo <= parent[g] <= hi and (t == 0 or kind[g] == t)]
    ref.check([r[1] for r in rows_of(b)] == want, "system %d type choice %d" % (s, t + 1))

# ---- Operators of every group.  A grey group's record holds the operators
# of its general position only: the half without time reversal.
OP = re.compile(r"^SymmOp\s*(\d+):  (\S+),\s?(-?1)\s+Symbol: (.*)$")


def op_key(R, t, theta):
    t = mod1(t)
    return (tuple(int(round(v)) for v in np.ravel(R)), tuple(int(round(v * 24)) % 24 for v in t), int(theta))


blocks = run([c for g in range(1, N + 1) for c in ("go|%d|" % g, "ops")])
for g in range(1, N + 1):
    go, ops = blocks[2 * g - 2], blocks[2 * g - 1]
    ref.check(go["message"] == "", "go %d: %s" % (g, go["message"]))
    ours = set()
    for line in [l for l in ops["text"][4:] if l]:
        m = OP.match(line)
        ref.check(m is not None, "group %d: operator line %r" % (g, line))
        if not m:
            continue
        parts = m.group(2).split(",")
        R = [linear(p, ("x", "y", "z"))[0] for p in parts]
        t = [linear(p, ("x", "y", "z"))[1] for p in parts]
        theta = int(m.group(3))
        first = m.group(4).split(" ")[0]
        ref.check(first.endswith("'") == (theta < 0), "group %d op %s: symbol %s with %d" % (g, m.group(1), first, theta))
        ours.add(op_key(R, t, theta))
    theirs = {op_key(o.rotation_matrix, o.translation_vector, o.time_reversal) for o in pmg(rows[g - 1][2]).symmetry_ops}
    if kind[g] == 2:
        theirs = {k for k in theirs if k[2] == 1}
    ref.check(ours == theirs, "group %d: %d operators against %d, %d in common" %
              (g, len(ours), len(theirs), len(ours & theirs)))

# ---- Operators of groups in other settings, against pymatgen's change of
# setting; a doubled cell (not for hexagonal axes) adds its centring (1/2,1/2,0),
# which pymatgen leaves out.
SETTINGS = ["b,a,-c;0,0,0", "c,a,b;1/4,0,1/2", "a,b,c;0,1/2,1/4", "a-b,a+b,c;0,0,0"]
spread = [g for g in range(1, N + 1, 29) if kind[g] != 2]
cases = [(g, s) for g in spread for s in SETTINGS if not (s.startswith("a-b") and parent[g] >= 143)]
blocks = run([c for g, s in cases for c in ("go|%d|%s" % (g, s), "ops")])
for i, (g, s) in enumerate(cases):
    go, ops = blocks[2 * i], blocks[2 * i + 1]
    ref.check(go["message"] == "", "go %d in %s: %s" % (g, s, go["message"]))
    ours = set()
    for line in [l for l in ops["text"][4:] if l]:
        m = OP.match(line)
        parts = m.group(2).split(",")
        ours.add(op_key([linear(p, ("x", "y", "z"))[0] for p in parts], [linear(p, ("x", "y", "z"))[1] for p in parts],
                        int(m.group(3))))
    grp = mg.MagneticSpaceGroup([int(p) for p in rows[g - 1][2].split(".")], s)
    shifts = [np.zeros(3)] + ([np.array([0.5, 0.5, 0.0])] if s.startswith("a-b") else [])
    theirs = {op_key(o.rotation_matrix, np.array(o.translation_vector) + c, o.time_reversal)
              for o in grp.symmetry_ops for c in shifts}
    ref.check(ours == theirs, "group %d in %s: %d operators against %d, %d in common" %
              (g, s, len(ours), len(theirs), len(ours & theirs)))

# ---- Orbits and moments on every Wyckoff site
XYZ = np.array([0.1123, 0.2371, 0.3419])
MOMENT = (1.3, -0.7, 2.9)
POS = re.compile(r"^\s*(\d+):\s+(\S+)\s+(\S+)\s+(\S+)  M=\s+(\S+)\s+(\S+)\s+(\S+)$")
picked = sorted(set(list(range(1, N + 1, 11)) + [546, 548, 1342, 1503, 1651]))
cases, lines = [], []
for g in picked:
    grp = pmg(rows[g - 1][2])
    centring = [np.array(v["vector"]) for v in grp._data["bns_lattice"]
                if not np.allclose(np.array(v["vector"]) % 1.0, 0.0)]
    for site in grp._data["bns_wyckoff"]:
        entries = re.findall(r"\(([^;()]*);([^()]*)\)", site["str"])
        pos, mom = [], []
        for p, m in entries:
            pos.append(np.array([linear(c, ("x", "y", "z"))[0] @ XYZ + linear(c, ("x", "y", "z"))[1]
                                 for c in p.split(",")]))
            mom.append(np.array([linear(c, ("mx", "my", "mz"))[0] for c in m.split(",")]))
        for c in centring:  # positions are listed without the centring vectors
            pos += [p + c for p in pos[:len(entries)]]
            mom += mom[:len(entries)]
        x0 = pos[0]
        cases.append((g, site["label"], pos, mom, grp))
        lines += ["go|%d|" % g, "orbit|%.6f %.6f %.6f %.4f %.4f %.4f" % (tuple(x0) + MOMENT)]
blocks = run(lines)


def near(points, x):
    """Which rows of points equal x modulo the lattice."""
    d = (points - x) % 1.0
    return np.all(np.minimum(d, 1.0 - d) < 2e-4, axis=1)


for (g, label, pos, mom, grp), b in zip(cases, blocks[1::2]):
    what = "group %d site %s" % (g, label)
    if kind[g] == 2:
        continue  # no moment on a grey group; its record lacks the time-reversed half
    Rs = np.array([o.rotation_matrix for o in grp.symmetry_ops], float)
    ts = np.array([o.translation_vector for o in grp.symmetry_ops], float)
    # theta det(R) R: what an operator does to a moment.
    Ms = np.array([o.time_reversal for o in grp.symmetry_ops])[:, None, None] * np.linalg.det(Rs)[:, None, None] * Rs
    got = [POS.match(l) for l in b["text"] if POS.match(l)]
    xs = np.array([[float(v) for v in m.groups()[1:4]] for m in got])
    ms = np.array([[float(v) for v in m.groups()[4:7]] for m in got])
    mult = int(re.match(r"\d+", label).group(0))
    ref.check(len(xs) == mult, "%s: multiplicity %d against %d" % (what, len(xs), mult))
    if not len(xs):
        continue
    # The moment pattern of the site: our first moment m0 = C q for some q.
    C = mom[0]
    q, *_ = np.linalg.lstsq(C, ms[0], rcond=None)
    ref.check(np.allclose(C @ q, ms[0], atol=2e-5), "%s: moment %s outside %s" % (what, ms[0], C.tolist()))
    ref.check(np.linalg.matrix_rank(C) == 0 or np.abs(ms[0]).max() > 1e-3, "%s: allowed moment set to zero" % what)
    P = np.array(pos)
    want = np.einsum("kij,j->ki", np.array(mom), q)
    images = Rs @ xs[0] + ts
    moved = Ms @ ms[0]
    bad_pos = bad_mom = bad_op = 0
    for x, m in zip(xs, ms):
        k = np.flatnonzero(near(P, x))
        if len(k) != 1:
            bad_pos += 1
        elif not np.allclose(want[k[0]], m, atol=5e-5):
            bad_mom += 1
        # m' = theta det(R) R m0 for an operator taking x0 to x.
        if not np.any(np.all(np.abs(moved[near(images, x)] - m) < 5e-5, axis=1)):
            bad_op += 1
    ref.check(bad_pos == 0, "%s: %d positions not in pymatgen's orbit" % (what, bad_pos))
    ref.check(bad_mom == 0, "%s: %d moments unlike pymatgen's" % (what, bad_mom))
    ref.check(bad_op == 0, "%s: %d moments not theta det R R m0" % (what, bad_op))

ref.finish()
