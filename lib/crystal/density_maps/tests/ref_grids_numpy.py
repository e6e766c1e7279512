"""Density grids against numpy and scipy: statistics (float64 mean and std,
ddof 0), boxes (scipy.ndimage.map_coordinates, order 1, mode 'grid-wrap'),
sub-grid peak positions (numpy.linalg.lstsq of the 10-term quadratic over
the 19 points), and local maxima (scipy.ndimage.maximum_filter with the
18-point footprint, mode 'wrap', away from plateaus)."""
import os
import shutil
import tempfile

import telk_reference as ref

np = ref.require("numpy")
nd = ref.require("scipy.ndimage")

rng = np.random.default_rng(16)
tmp = tempfile.mkdtemp(dir=".")


def grid_file(arr, name):
    """arr indexed [k, j, i] (i fastest in the file)."""
    path = os.path.join(tmp, name)
    arr.tofile(path)
    return path


def smooth_field(shape, sigma):
    return nd.gaussian_filter(rng.standard_normal(shape), sigma, mode="wrap").astype(np.float32)


# ---- statistics
for shape in [(1, 1, 1), (3, 5, 7), (40, 32, 24)]:
    a = (rng.standard_normal(shape) * 3 + 100).astype(np.float32)
    out = ref.run_driver(["stats", grid_file(a, "s.bin"), shape[2], shape[1], shape[0]]).split()
    mx, mn, mean, sd = map(float, out)
    a64 = a.astype(np.float64)
    ref.check(np.float32(mx) == a.max() and np.float32(mn) == a.min(), f"stats {shape}: extremes")
    ref.check(abs(mean - a64.mean()) <= 1e-6 * abs(a64.mean()), f"stats {shape}: mean {mean} vs {a64.mean()}")
    ref.check(abs(sd - a64.std()) <= 1e-5 * max(a64.std(), 1e-30) or (a64.std() == 0 and sd == 0),
              f"stats {shape}: sd {sd} vs {a64.std()}")

# ---- boxes by trilinear interpolation
nc, nb, na = 6, 8, 10
a = rng.standard_normal((nc, nb, na)).astype(np.float32)
path = grid_file(a, "b.bin")
for box in [(0.5, 1.5, 0, 1, 0, 1), (0.13, 0.77, -0.4, 0.35, 0.9, 1.6), (2.3, 2.9, -3.7, -3.2, 1.1, 0.4)]:
    out = os.path.join(tmp, "r.bin")
    ref.run_driver(["box", path, na, nb, nc, *box, out])
    r = np.fromfile(out, np.float32).reshape(nc + 1, nb + 1, na + 1)
    x = box[0] + np.arange(na + 1) * abs(box[1] - box[0]) / na
    y = box[2] + np.arange(nb + 1) * abs(box[3] - box[2]) / nb
    z = box[4] + np.arange(nc + 1) * abs(box[5] - box[4]) / nc
    Z, Y, X = np.meshgrid(z * nc, y * nb, x * na, indexing="ij")
    want = nd.map_coordinates(a.astype(np.float64), [Z, Y, X], order=1, mode="grid-wrap")
    ref.check(np.allclose(r, want, atol=2e-4), f"box {box}: max diff {np.abs(r - want).max()}")

# ---- sub-grid peak positions: 10-term quadratic over the 19 points
offs = [(di, dj, dk) for di in (-1, 0, 1) for dj in (-1, 0, 1) for dk in (-1, 0, 1)
        if (di != 0) + (dj != 0) + (dk != 0) <= 2]
A = np.array([[1, i, j, k, i * i, j * j, k * k, i * j, i * k, j * k] for i, j, k in offs], float)
n = 12
accepted = 0
for trial in range(40):
    g = rng.integers(-50, 1000, size=(n, n, n)).astype(np.int32)
    I, J, K = (int(v) for v in rng.integers(1, n + 1, size=3))
    centre = np.array([I, J, K]) - 1
    # a noisy peak, its top up to 0.7 steps off the point (shifts beyond one
    # step are dropped)
    sh = rng.uniform(-0.7, 0.7, 3)
    for (di, dj, dk) in offs:
        r2 = (di - sh[0])**2 + (dj - sh[1])**2 + (dk - sh[2])**2
        g[(K - 1 + dk) % n, (J - 1 + dj) % n, (I - 1 + di) % n] = int(round(
            1000 * np.exp(-r2 / 1.5) * rng.uniform(0.97, 1.03)))
    f = np.array([np.log(max(1, g[(K - 1 + dk) % n, (J - 1 + dj) % n, (I - 1 + di) % n])) for di, dj, dk in offs])
    c = np.linalg.lstsq(A, f, rcond=None)[0]
    grad = c[1:4]
    H = np.array([[2 * c[4], c[7], c[8]], [c[7], 2 * c[5], c[9]], [c[8], c[9], 2 * c[6]]])
    step = np.linalg.solve(H, -grad)
    if np.all(np.abs(step) <= 1):
        accepted += 1
    else:
        step = np.zeros(3)
    want = ((centre + step) / n) % 1.0
    want[np.abs(want) <= 0.001] = 0
    want[np.abs(1 - want) <= 0.001] = 0
    got = np.array(ref.run_driver(["refine", grid_file(g, "i.bin"), n, n, n, I, J, K]).split(), float)
    d = np.abs(got - want)
    d = np.minimum(d, 1 - d)
    ref.check(np.all(d <= 2e-5), f"refine at {I},{J},{K}: {got} vs {want}")
print(f"refine: {accepted} of 40 Newton steps accepted")

# ---- local maxima against maximum_filter, away from plateaus
fp = np.ones((3, 3, 3), bool)
for i in (0, 2):
    for j in (0, 2):
        for k in (0, 2):
            fp[i, j, k] = False
nbr = fp.copy()
nbr[1, 1, 1] = False
for shape in [(16, 20, 24), (30, 30, 30)]:
    a = smooth_field(shape, 1.5)
    S = a * 1000.0 / max(a.max(), abs(a.min()))
    S = (np.sign(S) * np.floor(np.abs(S) + 0.5)).astype(np.int64)
    is_max = (nd.maximum_filter(S, footprint=fp, mode="wrap") == S) & (S > 0)
    tie = nd.maximum_filter(S, footprint=nbr, mode="wrap") == S
    want = {(i + 1, j + 1, k + 1) for k, j, i in zip(*np.nonzero(is_max & ~tie))}
    plateau = {(i + 1, j + 1, k + 1) for k, j, i in zip(*np.nonzero(tie))}
    out = ref.run_driver(["maxima", grid_file(a, "m.bin"), shape[2], shape[1], shape[0]])
    got = {tuple(map(int, l.split())) for l in out.splitlines()}
    ref.check(got - plateau == want, f"maxima {shape}: {len(got - plateau)} vs {len(want)}")
    print(f"maxima {shape}: {len(want)} strict maxima, {len(got & plateau)} on plateaus")
shutil.rmtree(tmp, ignore_errors=True)
ref.finish()
