"""Magnetic and nuclear absences of the magnetic space groups of spglib's
database against a brute-force projector test.

For a reflection h, the operators g = (R, t, theta) with h R = h make the
projector P = sum exp(2 pi i h.t) theta det(R) R on the magnetic structure
factor; the magnetic reflection is absent when P = 0.  The nuclear reflection
is absent when one of these operators has h.t outside the integers.

Hkl_Gen_Shub, for a cell that the rotations keep, against the classes of
reflections under the rotations and Friedel's law, without the lattice
absences of the centring translations and without the classes absent in both
senses: the class, the code (0 nuclear, 1 magnetic, 2 both) and the
multiplicity of each entry.
"""
import telk_reference as ref

np, spglib = ref.require("numpy", "spglib")
import sys  # noqa: E402

BOX = 3
STEP = int(ref.args()[0]) if ref.args() else 1
H = np.array([(h, k, l) for h in range(-BOX, BOX + 1) for k in range(-BOX, BOX + 1) for l in range(-BOX, BOX + 1)
              if (h, k, l) != (0, 0, 0)])


def brute(rot, tr, trev):
    hr = np.einsum("ni,gij->ngj", H, rot)
    stab = np.all(hr == H[:, None, :], axis=2)
    ph = H @ tr.T
    det = np.round(np.linalg.det(rot)).astype(int)
    m = (det * trev)[:, None, None] * rot
    w = np.where(stab, np.exp(2j * np.pi * ph), 0)
    p = np.einsum("ng,gij->nij", w, m)
    mag = np.abs(p).reshape(len(H), -1).max(axis=1) < 1e-6
    frac = np.abs(ph - np.round(ph)) > 1e-4
    nuc = np.any(stab & frac, axis=1)
    return nuc, mag


SMAX = 0.35
G0 = None


def cell_of(rot):
    """Cell parameters of the mean of R^T G R over the rotations."""
    a, b, c, al, be, ga = 5.0, 6.0, 7.0, np.radians(80), np.radians(85), np.radians(95)
    g0 = np.array([[a * a, a * b * np.cos(ga), a * c * np.cos(be)], [a * b * np.cos(ga), b * b, b * c * np.cos(al)],
                   [a * c * np.cos(be), b * c * np.cos(al), c * c]])
    g = np.mean([r.T @ g0 @ r for r in rot], axis=0)
    la = np.sqrt(np.diag(g))
    ang = [np.degrees(np.arccos(g[1, 2] / (la[1] * la[2]))), np.degrees(np.arccos(g[0, 2] / (la[0] * la[2]))),
           np.degrees(np.arccos(g[0, 1] / (la[0] * la[1])))]
    par = [round(x, 5) for x in list(la) + ang]
    return par


def gr_of(par):
    a, b, c = par[:3]
    al, be, ga = np.radians(par[3:])
    g = np.array([[a * a, a * b * np.cos(ga), a * c * np.cos(be)], [a * b * np.cos(ga), b * b, b * c * np.cos(al)],
                  [a * c * np.cos(be), b * c * np.cos(al), c * c]])
    return np.linalg.inv(g)


def expected_list(rot, tr, trev, par):
    gr = gr_of(par)
    m = [int(np.ceil(2 * x * SMAX + 1)) for x in par[:3]]
    hs = np.array([(h, k, l) for h in range(-m[0], m[0] + 1) for k in range(-m[1], m[1] + 1)
                   for l in range(-m[2], m[2] + 1) if (h, k, l) != (0, 0, 0)])
    s = 0.5 * np.sqrt(np.einsum("ni,ij,nj->n", hs, gr, hs))
    keep = s <= SMAX - 1e-4
    unit = [i for i in range(len(rot)) if (rot[i] == np.eye(3, dtype=int)).all() and trev[i] == 1]
    cent = tr[unit]
    ph = hs @ cent.T
    keep &= np.all(np.abs(ph - np.round(ph)) < 1e-4, axis=1)
    hs = hs[keep]
    keys, mults = class_keys(hs, rot)
    classes = {}
    for i in range(len(hs)):
        classes[int(keys[i])] = (int(mults[i]), tuple(int(x) for x in hs[i]))
    return classes


def class_keys(hs, rot):
    """Codes of the largest member of each class under the rotations and
    Friedel's law, and the sizes of the classes."""
    img = np.einsum("ni,gij->ngj", hs, rot)
    img = np.concatenate([img, -img], axis=1)
    code = (img[:, :, 0] + 500) * 1000000 + (img[:, :, 1] + 500) * 1000 + (img[:, :, 2] + 500)
    srt = np.sort(code, axis=1)
    mult = 1 + np.count_nonzero(np.diff(srt, axis=1), axis=1)
    return srt[:, -1], mult


numbers = list(range(1, 1652, STEP))
chunks, expected = [str(BOX)], []
for uni in numbers:
    d = spglib.get_magnetic_symmetry_from_database(uni)
    kind = spglib.get_magnetic_spacegroup_type(uni)["type"]
    rot, tr, trev = d["rotations"], d["translations"], np.where(d["time_reversals"], -1, 1)
    par = cell_of(rot)
    chunks.append("G %d %d " % (kind, len(rot)) + " ".join("%.5f" % x for x in par) + " %.6f" % SMAX)
    for r, t, s in zip(rot, tr, trev):
        chunks.append(" ".join(str(int(x)) for x in r.flatten()) + " " + " ".join("%.9f" % x for x in t) +
                      " %d" % s)
    expected.append((uni, kind) + brute(rot, tr, trev) + (rot, tr, trev, par))

out = ref.run_driver(stdin="\n".join(chunks) + "\n").split("\n")
for n, (uni, kind, nuc, mag, rot, tr, trev, par) in enumerate(expected):
    got = out[2 * n].split()
    ok_n = "".join("1" if x else "0" for x in nuc) == got[0]
    ok_m = "".join("1" if x else "0" for x in mag) == got[1]
    ref.check(ok_n, "group %d (kind %d): nuclear absences" % (uni, kind))
    diff = [tuple(H[i]) for i in range(len(H)) if (got[1][i] == "1") != bool(mag[i])]
    ref.check(ok_m, "group %d (kind %d): magnetic absences differ at %s" % (uni, kind, diff[:4]))

    # The generator.
    gen = out[2 * n + 1].split()
    count, vals = int(gen[0]), gen[1:]
    ref.check(len(vals) == 6 * count, "group %d: list of %d entries" % (uni, count))
    classes = expected_list(rot, tr, trev, par)
    box = {tuple(H[i]): (bool(nuc[i]), bool(mag[i])) for i in range(len(H))}
    seen = set()
    ok = True
    last_s = 0.0
    if count:
        arr = np.array(vals, dtype=float).reshape(count, 6)
        hs = arr[:, :3].astype(int)
        keys, _ = class_keys(hs, rot)
    for e in range(count):
        h = tuple(int(x) for x in hs[e])
        mult, code, s = int(arr[e, 3]), int(arr[e, 4]), arr[e, 5]
        ok &= s <= SMAX + 1e-6 and s >= last_s - 1e-6 and h[0] >= 0
        last_s = s
        key = int(keys[e])
        ok &= key not in seen
        seen.add(key)
        if key in classes:
            ok &= mult == classes[key][0]
        if max(abs(x) for x in h) <= BOX:
            na, ma = box[h]
            ok &= not (na and ma) and code == (1 if na else 0 if ma else 2)
    # Every class inside the limit that is not absent in both senses is listed.
    for key, (mult, h) in classes.items():
        if max(abs(x) for x in h) <= BOX:
            na, ma = box[h]
            if not (na and ma):
                ok &= key in seen
    ref.check(ok, "group %d (kind %d): Hkl_Gen_Shub" % (uni, kind))
print("magnetic groups checked: %d" % len(expected), file=sys.stderr)
ref.finish()
