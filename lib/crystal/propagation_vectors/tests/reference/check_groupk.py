"""Group and star of a propagation vector (TELK_Propagation_Vectors) for
every setting of the cctbx tables and a set of special and random vectors:
the little group is every rotation R of the point group with k R - k a
vector of the reciprocal lattice (integer, and integer on every centring
translation), the star the distinct images k R, and the two flags follow
from 2k and from the images of k."""
import telk_reference as ref

np = ref.require("numpy")
sgtbx = ref.require("cctbx.sgtbx")

rng = np.random.default_rng(105)
specials = [(0, 0, 0), (0.5, 0, 0), (0, 0.5, 0), (0, 0, 0.5), (0.5, 0.5, 0), (0.5, 0.5, 0.5), (1, 0, 0),
            (0.25, 0.25, 0), (1 / 3, 1 / 3, 0), (0, 0, 0.3), (0.2, 0.2, 0.2), (0.1, 0.3, 0), (0, 1, 1),
            (1.5, 0.5, 0.5)]

cases = []
for sym in sgtbx.space_group_symbol_iterator():
    g = sgtbx.space_group(sym.hall())
    ops = ";".join(op.as_xyz() for op in g)
    ks = [tuple(map(float, s)) for s in specials]
    ks.append(tuple(float(v) for v in np.round(rng.uniform(-1, 1, 3), 4)))
    for k in ks:
        cases.append((sym.hall(), g, ops, k))

lines = [f"{ops} | {k[0]!r} {k[1]!r} {k[2]!r}" for _, _, ops, k in cases]
out = ref.run_driver(stdin="\n".join(lines) + "\n").splitlines()
pos = 0


def take():
    global pos
    pos += 1
    return out[pos - 1]


def recip(d, ltr):
    if not np.all(np.abs(d - np.round(d)) < 1e-4):
        return False
    h = np.round(d)
    return all(abs(v - round(v)) < 1e-4 for v in (float(h @ t) for t in ltr))


for hall, g, ops, k in cases:
    tag = f"{hall} k={k}"
    head = take()
    if not ref.check(not head.startswith("ERROR"), f"{tag}: {head}"):
        continue
    ngk, narms, eqm, mks = map(int, head.split())
    gk_rot = [tuple(map(int, take().split())) for _ in range(ngk)]
    arms = [np.array(list(map(float, take().split()))) for _ in range(narms)]
    ltr = [np.array(t.as_double()) for t in g.ltr()]
    kv = np.array(k)
    # The point group: the distinct rotations of the operators.
    rots = sorted({tuple(op.r().num()) for op in g})
    rmats = {r: np.array(r, dtype=float).reshape(3, 3) for r in rots}
    little = {r for r in rots if recip(kv @ rmats[r] - kv, ltr)}
    ref.check(set(gk_rot) == little and len(gk_rot) == len(little),
              f"{tag}: G_k has {len(gk_rot)} operators, want {len(little)}")
    star = []
    for r in rots:
        im = kv @ rmats[r]
        if not any(recip(im - s, ltr) for s in star):
            star.append(im)
    ref.check(narms == len(star), f"{tag}: {narms} arms, want {len(star)}")
    for a in arms:
        ref.check(any(recip(a - s, ltr) for s in star), f"{tag}: arm {a.tolist()} is not an image of k")
    ref.check(recip(arms[0] - kv, ltr), f"{tag}: arm 1 is not k")
    ref.check(bool(eqm) == recip(2 * kv, ltr), f"{tag}: Equiv_Minus_K {eqm}")
    centro = g.is_centric()
    want_mks = centro or any(recip(kv @ rmats[r] + kv, ltr) for r in rots if r != (1, 0, 0, 0, 1, 0, 0, 0, 1))
    ref.check(bool(mks) == want_mks, f"{tag}: Minus_K_In_Star {mks}, want {want_mks}")

ref.check(pos == len(out), f"driver gave {len(out) - pos} extra lines")
ref.finish()
