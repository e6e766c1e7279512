"""Magnetic and nuclear absences of the magnetic space groups of spglib's
database against a brute-force projector test.

For a reflection h, the operators g = (R, t, theta) with h R = h make the
projector P = sum exp(2 pi i h.t) theta det(R) R on the magnetic structure
factor; the magnetic reflection is absent when P = 0.  The nuclear reflection
is absent when one of these operators has h.t outside the integers.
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


numbers = list(range(1, 1652, STEP))
chunks, expected = [str(BOX)], []
for uni in numbers:
    d = spglib.get_magnetic_symmetry_from_database(uni)
    kind = spglib.get_magnetic_spacegroup_type(uni)["type"]
    rot, tr, trev = d["rotations"], d["translations"], np.where(d["time_reversals"], -1, 1)
    chunks.append("G %d %d" % (kind, len(rot)))
    for r, t, s in zip(rot, tr, trev):
        chunks.append(" ".join(str(int(x)) for x in r.flatten()) + " " + " ".join("%.9f" % x for x in t) +
                      " %d" % s)
    expected.append((uni, kind) + brute(rot, tr, trev))

out = ref.run_driver(stdin="\n".join(chunks) + "\n").split("\n")
bad_groups = 0
for (uni, kind, nuc, mag), line in zip(expected, out):
    got = line.split()
    ok_n = "".join("1" if x else "0" for x in nuc) == got[0]
    ok_m = "".join("1" if x else "0" for x in mag) == got[1]
    ref.check(ok_n, "group %d (kind %d): nuclear absences" % (uni, kind))
    if not ok_m:
        diff = [tuple(H[i]) for i in range(len(H)) if (got[1][i] == "1") != bool(mag[i])]
        ref.check(False, "group %d (kind %d): magnetic absences differ at %s" % (uni, kind, diff[:4]))
        bad_groups += 1
    else:
        ref.check(True, "")
print("magnetic groups checked: %d" % len(expected), file=sys.stderr)
ref.finish()
