"""The detector image and vertical integration of the 128-tube instrument,
side by side in one run: yelbrick's Integrate_2D_Powder_Detector (through
bench_retrieval_image, the image file included) against a vectorised numpy
version of the same steps, on 10 numors of 25 frames (tubes stepped by
0.05 degrees, Poisson counts).  The pattern of both sides is compared
first; a difference stops the run.  Times: CPU time of one call, best of 3.
Ratio: numpy's time over ours (above 1: ours is faster).  --check runs two
numors and compares only.
Usage: /usr/bin/python3 compare.py path/to/bench_retrieval_image [--check]"""
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "reference"))
import libm  # noqa: E402

F = np.float32


acosf, cos_libm = libm.acosf, libm.cos
check_only = "--check" in sys.argv
bench = os.path.abspath(sys.argv[1])
NN = 2 if check_only else 10
NF = 25
NT = NC = 128
rng = np.random.default_rng(61108)

angles = [(F(158.813 - 0.37 * n) + F(0.05) * np.arange(NF, dtype=F)).astype(F) for n in range(NN)]
monitors = [rng.integers(900, 1100, NF).astype(F) for _ in range(NN)]
raw = [rng.poisson(50.0, (NF, NT * NC)).astype(F) for _ in range(NN)]


def nint(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


def numpy_side():
    off = (F(-1.25) * np.arange(NT, dtype=F)).astype(F)
    norm = monitors[0][0]
    tth = [(a[:, None] + off[None, :]).astype(F) for a in angles]
    tmax = max(t.max() for t in tth)
    npts = NC * NF
    step = int(nint(1000.0 * float(tmax) / (npts - 1)))
    grid = (np.arange(npts) * step + 50).astype(F) * F(0.001)
    image = np.zeros((npts, NC))
    hits = np.zeros(npts)
    for n in range(NN):
        img = raw[n].reshape(NF, NT, NC) * (norm / monitors[n])[:, None, None]
        img[:, 1::2] = img[:, 1::2, ::-1]  # image cell order
        t = tth[n]
        tp = np.vstack([t[:1], t[:-1]])
        ip = np.concatenate([img[:1], img[:-1]])
        inside = (t >= grid[0]) & (t <= grid[-1])
        j = np.clip(np.searchsorted(grid, t, side="left") - 1, 0, npts - 1)
        delta = t - tp
        far = np.abs(delta) > 0.1
        val = np.where(far[:, :, None], ip + ((grid[j] - tp) / np.where(far, delta, 1))[:, :, None] * (img - ip), img)
        jj = np.broadcast_to(j[:, :, None], val.shape)[inside]
        cc = np.broadcast_to(np.arange(NC), val.shape)[inside]
        np.add.at(image, (jj, cc), val[inside])
        np.add.at(hits, j[inside], NC)
    w = NT * NC / np.maximum(hits, 1)
    image *= w[:, None]
    var = image * w[:, None]
    # the whole detector
    cos_psi = np.array([math.cos(math.atan2(c * 300.0 / 127.0 - 150.0, 1500.0)) for c in range(NC)]).astype(F)
    last = npts - 1
    u = cos_libm(grid[:last].astype(float) * 0.017453292519943295).astype(F)
    t = (acosf((cos_psi[None, :] * u[:, None]).astype(F)).astype(float) * (180.0 / np.pi)).astype(F)
    target = nint(((t - F(0.05)) / (F(step) * F(0.001))).astype(F)).astype(int)
    ok = (target >= 0) & (target < last)
    y = np.bincount(target[ok], weights=image[:last][ok], minlength=last)[:last]
    v = np.bincount(target[ok], weights=var[:last][ok], minlength=last)[:last]
    cnt = np.maximum(np.bincount(target[ok], minlength=last)[:last], 1)
    return y / cnt, v / cnt ** 2


work = tempfile.mkdtemp(prefix="bench-retrieval-image-")
blob = [np.array([NN, NF], "<i4").tobytes()]
for a, m, r in zip(angles, monitors, raw):
    blob += [a.astype("<f4").tobytes(), m.astype("<f4").tobytes(), r.astype("<f4").tobytes()]
with open(os.path.join(work, "in.bin"), "wb") as f:
    f.write(b"".join(blob))
res = subprocess.run([bench, "in.bin", "out.bin", "1" if check_only else "3"], cwd=work, capture_output=True,
                     text=True)
if res.returncode != 0:
    sys.exit("FAIL: bench_retrieval_image: " + res.stderr)
t_ours = float(res.stdout.split()[-1])
out = np.fromfile(os.path.join(work, "out.bin"), dtype="<i4", count=1)[0]
vals = np.fromfile(os.path.join(work, "out.bin"), dtype="<f4", offset=4)
y_ours, v_ours = vals[:out], vals[out:2 * out]

best = 1e30
for _ in range(1 if check_only else 3):
    t0 = time.process_time()
    y_np, v_np = numpy_side()
    best = min(best, time.process_time() - t0)
if len(y_np) != out or not (np.allclose(y_ours, y_np, rtol=1e-4, atol=1e-3)
                            and np.allclose(v_ours, v_np, rtol=1e-4, atol=1e-3)):
    bad = ~np.isclose(y_ours, y_np, rtol=1e-4, atol=1e-3) if len(y_np) == out else []
    sys.exit("FAIL: patterns differ (%d of %d points)" % (np.sum(bad), out))
print("vertical integration, %d numors x %d frames: ours %.3f s, numpy %.3f s, ratio %.1f"
      % (NN, NF, t_ours, best, best / max(t_ours, 1e-9)))
