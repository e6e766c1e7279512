"""The smoothing of pattern intensities against numpy and scipy: the
five-point polynomial smoothing against scipy.signal.savgol_filter (window
5, quadratic) inside the pattern, the ends kept; the Fourier filter against
its weights applied with numpy.fft to the zero-padded pattern.  Argument:
the peak_fit_driver."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "tests", "reference"))
import telk_reference as ref  # noqa: E402

np = ref.require("numpy")
signal = ref.require("scipy.signal")
driver = sys.argv[1]
work = tempfile.mkdtemp(prefix="smooth_")
rng = np.random.default_rng(42)


def ours(y, *how):
    path = os.path.join(work, "y.xy")
    np.savetxt(path, np.c_[np.arange(len(y)), y], fmt="%.9g")
    out = subprocess.run([driver, "--smooth", path, *how], capture_output=True, text=True, check=True).stdout
    return np.array([float(v) for v in out.split()])


def fourier(y, w):
    n = len(y)
    m = 2
    while m < int(2 * w + 2 * n):
        m *= 2
    M = m // 2
    F = np.fft.fft(np.concatenate([y, np.zeros(M - n)]))
    k = np.arange(1, M // 2)
    wk = np.maximum(0.0, 1 - (w / m) ** 2 * k.astype(float) ** 2)
    below = np.nonzero(wk / M <= 1e-8)[0]
    if below.size:
        wk[below[0]:] = 0
    weights = np.ones(M)
    weights[1:M // 2] = wk
    weights[M - 1:M // 2:-1] = wk
    weights[M // 2] = max(0.0, 1 - 0.25 * w * w)
    f = np.real(np.fft.ifft(F * weights))[:n]
    f[0], f[-1] = f[1], f[-2]
    return f


x = np.linspace(10, 80, 1500)
y = 200 + 3000 * np.exp(-((x - 30) / 0.3) ** 2) + 800 * np.exp(-((x - 55) / 0.2) ** 2)
y = rng.poisson(y).astype(float)
got = ours(y, "points")
want = signal.savgol_filter(y, 5, 2)
ref.check(np.allclose(got[2:-2], want[2:-2], rtol=1e-5, atol=1e-3),
          f"five points: largest difference from savgol {np.max(np.abs(got[2:-2] - want[2:-2]))}")
ref.check(np.array_equal(got[:2], y[:2]) and np.array_equal(got[-2:], y[-2:]), "five points: the ends changed")
ref.check(np.array_equal(ours(y[:4], "points"), y[:4]), "four values changed")
for w in (1.0, 5.0, 20.0):
    got = ours(y, "fourier", str(w))
    want = fourier(y, w)
    d = np.max(np.abs(got - want)) / np.max(np.abs(want))
    print(f"Fourier window {w:g}: largest difference {d:.2e} of the largest value")
    ref.check(d < 2e-5, f"Fourier window {w}: differs from numpy by {d}")
    ref.check(got[0] == got[1] and got[-1] == got[-2], f"Fourier window {w}: end points not copied")
ref.finish()
