"""Contour segments of random fields against contourpy ('serial', quad_as_tri
True: each quad split into four triangles about its centre, which takes the
mean of the corners, as the contouring here does): the same set of line
segments at every level."""
import os
import shutil
import tempfile

import telk_reference as ref

np = ref.require("numpy")
contourpy = ref.require("contourpy")

rng = np.random.default_rng(1608)
tmp = tempfile.mkdtemp(dir=".")


def key(p, q):
    a = tuple(np.round(p, 4))
    b = tuple(np.round(q, 4))
    return (a, b) if a <= b else (b, a)


for trial, (nj, ni) in enumerate([(5, 7), (20, 16), (33, 41)]):
    z = rng.standard_normal((nj, ni)).astype(np.float32)
    levels = sorted(rng.uniform(-1.5, 1.5, 4).round(3))
    path = os.path.join(tmp, "c.bin")
    z.tofile(path)
    out = ref.run_driver(["contour", path, ni, nj, len(levels), *levels])
    ours = {}
    for line in out.splitlines():
        x1, y1, x2, y2, lev = map(float, line.split())
        ours.setdefault(int(lev), set()).add(key((x1, y1), (x2, y2)))
    gen = contourpy.contour_generator(np.arange(ni), np.arange(nj), z.astype(np.float64), name="serial",
                                      quad_as_tri=True, line_type=contourpy.LineType.Separate)
    total = 0
    for k, lev in enumerate(levels, start=1):
        want = set()
        for line in gen.lines(lev):
            for p, q in zip(line[:-1], line[1:]):
                if np.hypot(*(p - q)) > 1e-7:
                    want.add(key(p, q))
        got = ours.get(k, set())
        total += len(want)
        # keys rounded on either side of a 1e-4 step: match the rest by distance
        a = np.array([sum(s, ()) for s in got - want]).reshape(-1, 4)
        b = np.array([sum(s, ()) for s in want - got]).reshape(-1, 4)
        unmatched = len(a) + len(b)
        if len(a) and len(b):
            d = np.abs(a[:, None, :] - b[None, :, :]).max(axis=2)
            unmatched = int((d.min(axis=1) > 2e-4).sum() + (d.min(axis=0) > 2e-4).sum())
        ref.check(unmatched == 0, f"field {trial} level {lev}: {unmatched} segments differ of {len(want)}")
    print(f"field {trial}: {total} segments")
shutil.rmtree(tmp, ignore_errors=True)
ref.finish()
