"""Fourier transforms and the convolution against numpy.fft."""
import telk_reference as ref

np = ref.require("numpy")
rng = np.random.default_rng(20261221)


def run(args, data):
    text = "\n".join(f"{c.real:.9g} {c.imag:.9g}" for c in data.ravel(order="F"))
    out = ref.run_driver(args, stdin=text)
    vals = np.array([[float(t) for t in line.split()] for line in out.split("\n") if line.strip()])
    return vals[:, 0] + 1j * vals[:, 1]


def close(got, want, what, tol=2e-5):
    want = np.asarray(want).ravel(order="F")
    scale = max(np.max(np.abs(want)), 1e-30)
    err = np.max(np.abs(got - want)) / scale if got.size == want.size else np.inf
    ref.check(err < tol, f"{what}: relative error {err:.3g}")


def rand(*shape):
    return (rng.standard_normal(shape) + 1j * rng.standard_normal(shape)).astype(np.complex64)


for n in (2, 4, 16, 64, 1024):
    x = rand(n)
    close(run(["pow2", n, "fwd"], x), np.fft.fft(x), f"pow2 forward n={n}")
    close(run(["pow2", n, "inv"], x), np.fft.ifft(x), f"pow2 inverse n={n}")

for n in (2, 3, 4, 5, 7, 16, 18, 60, 64, 97, 101, 210, 1000, 1024, 1999, 3999, 4001, 6250,
          2 * 3 * 5 * 7 * 11 * 13):
    x = rand(n)
    close(run(["mixed", n, "fwd"], x), np.fft.fft(x), f"mixed-radix forward n={n}")
    close(run(["mixed", n, "inv"], x), np.fft.ifft(x) * n, f"mixed-radix inverse n={n}")
    close(run(["fft1d", n, "fwd"], x), np.fft.fft(x, norm="ortho"), f"FFT_1D forward n={n}")
    close(run(["fft1d", n, "inv"], x), np.fft.ifft(x, norm="ortho"), f"FFT_1D inverse n={n}")

for shape in ((6, 10), (16, 3), (7, 18), (12, 101)):
    x = rand(*shape)
    close(run(["fft2d", *shape, "fwd"], x), np.fft.fft2(x, norm="ortho"), f"FFT_2D forward {shape}")
    close(run(["fft2d", *shape, "inv"], x), np.fft.ifft2(x, norm="ortho"), f"FFT_2D inverse {shape}")
x = rand(5, 12, 9)
close(run(["fft3dmixed", 5, 12, 9, "fwd"], x), np.fft.fftn(x, norm="ortho"), "FFT_3D_Mixed forward")

for shape in ((8, 8, 8), (8, 32, 16), (8, 32, 128), (32, 8, 16), (128, 8, 8), (16, 16, 64), (32, 16, 8),
              (64, 32, 16)):
    x = rand(*shape)
    n = x.size
    # direction +1: unscaled exp(+), that is n * ifftn; -1: exp(-) / n.
    close(run(["fft3d", *shape, 1], x), np.fft.ifftn(x) * n, f"FFT_3D +1 {shape}")
    close(run(["fft3d", *shape, -1], x), np.fft.fftn(x) / n, f"FFT_3D -1 {shape}")

# Circular convolution: the rotated kernel times g, inverse, half-step mean,
# unit area.
for n, x0, x1 in ((256, -5.0, 5.0), (64, -4.0, 6.0)):
    out = ref.run_driver(["conv", n, x0, x1])
    got = np.array([float(t) for t in out.split()])
    h = np.float32((np.float32(x1) - np.float32(x0)) / np.float32(n - 1))
    x = (np.float32(x0) + np.arange(n, dtype=np.float32) * h).astype(np.float64)
    mid = 0.5 * (x0 + x1)
    f = np.exp(-((x - mid) / 0.3) ** 2)
    g = np.exp(-4 * (x - 1) ** 2) + 0.5 * np.exp(-(x + 2) ** 2) + np.where(x > 2.5, 0.2, 0.0)
    a = np.roll(f, n // 2)
    c = np.fft.ifft(np.fft.fft(a) * np.fft.fft(g)).real
    r = np.empty(n)
    r[0] = c[0]
    r[1:] = 0.5 * (c[:-1] + c[1:])
    r /= h * r.sum()
    err = np.max(np.abs(got - r)) / np.max(np.abs(r)) if got.size == n else np.inf
    ref.check(err < 1e-4, f"convolution n={n}: relative error {err:.3g}")

ref.finish()
