"""The engine's point intensities against a numpy recursion written from the
formalism: T_ij = 0.999 alpha_ij exp(2 pi i h.R_ij) exp(-h.FW.h / 4), the
stationary probabilities g of alpha, s = (I - T)^-1 f for an infinite stack
and s = sum (N - k)/N T^k f for N layers, I = sum g_i (2 Re(f_i* s_i) - |f_i|^2);
explicit sequences against |sum f e^(i phi)|^2 / N; and a finite recursive
stack against the mean of 20,000 random explicit sequences of the same chain."""
import os

import telk_reference as ref

np = ref.require("numpy")

B = {"NI": 1.03, "ZN": 0.568, "C": 0.6646}
LAM, A, Bc, C, GAMMA = 1.5406, 2.5, 2.5, 3.1, 120.0
g = np.radians(GAMMA)
RAA = 1 / (A * np.sin(g)) ** 2
RBB = 1 / (Bc * np.sin(g)) ** 2
RCC = 1 / C ** 2
RAB = -2 * np.cos(g) / (A * Bc * np.sin(g) ** 2)

LAYERS = [("NI", (0.0, 0.0, 0.0), 0.5, 1.0, 0), ("ZN", (0.1, 0.2, 0.05), 0.3, 0.9, 0), ("C", (0.25, 0.1, 0.0), 0.0, 1.0, 1)]
ALPHA = np.array([[0.2, 0.5, 0.3], [0.6, 0.1, 0.3], [0.25, 0.25, 0.5]])
R = np.zeros((3, 3, 3))
FW = np.zeros((3, 3, 6))  # FW11 FW22 FW33 FW12 FW31 FW23
for i in range(3):
    for j in range(3):
        R[i, j] = ((j + 1) / 3.0 - 0.05 * i, (2 * j) / 3.0 + 0.1, 1.0 + 0.02 * (i + j))
        FW[i, j] = (0.02 * (1 + i), 0.03, 0.05 + 0.01 * j, 0.005, 0.002 * i, 0.001)


def model_text(mode, n, alpha=ALPHA, fw=FW, seq=None):
    lines = [f"1 {LAM} {A} {Bc} {C} {GAMMA}", f"3 {mode} {n}"]
    for name, (x, y, z), biso, occ, centro in LAYERS:
        lines.append(f"{name} {x!r} {y!r} {z!r} {biso!r} {occ!r} {centro}")
    for i in range(3):
        for j in range(3):
            lines.append(" ".join(repr(float(v)) for v in (alpha[i, j], *R[i, j], *fw[i, j])))
    if seq is not None:
        lines.append(" ".join(str(s) for s in seq))
    return "\n".join(lines) + "\n"


def q2(h, k, l):
    return h * h * RAA + k * k * RBB + h * k * RAB + l * l * RCC


def form_factors(h, k, l):
    s2 = q2(h, k, l) / 4
    f = []
    for name, (x, y, z), biso, occ, centro in LAYERS:
        phi = 2 * np.pi * (h * x + k * y + l * z)
        d = occ * B[name] * np.exp(-biso * s2)
        f.append(2 * d * np.cos(phi) if centro else d * np.exp(1j * phi))
    return np.array(f)


def transition(h, k, l, alpha, fw, scale=0.999):
    T = np.zeros((3, 3), complex)
    for i in range(3):
        for j in range(3):
            if alpha[i, j] < 1e-7:
                continue
            f11, f22, f33, f12, f31, f23 = fw[i, j]
            w = 0.25 * (f11 * RAA * h * h + f22 * RBB * k * k + f33 * RCC * l * l) + 0.5 * (
                f12 * np.sqrt(RAA * RBB) * h * k + f23 * np.sqrt(RBB * RCC) * k * l + f31 * np.sqrt(RAA * RCC) * h * l)
            T[i, j] = scale * alpha[i, j] * np.exp(2j * np.pi * (R[i, j] @ (h, k, l))) * np.exp(-w)
    return T


def stationary(alpha):
    n = alpha.shape[0]
    M = alpha.T - np.eye(n)
    M[-1, :] = 1.0
    rhs = np.zeros(n)
    rhs[-1] = 1.0
    return np.linalg.solve(M, rhs)


def recursive(h, k, l, n_layers=None, alpha=ALPHA, fw=FW, scale=0.999):
    f = form_factors(h, k, l)
    T = transition(h, k, l, alpha, fw, scale)
    if n_layers is None:
        s = np.linalg.solve(np.eye(3) - T, f)
    else:
        s = np.zeros(3, complex)
        v = f.copy()
        for kk in range(n_layers):
            s += (n_layers - kk) / n_layers * v
            v = T @ v
    g = stationary(alpha)
    return float(np.sum(g * (2 * np.real(np.conj(f) * s) - np.abs(f) ** 2)))


def explicit(h, k, l, seq):
    f = form_factors(h, k, l)
    pos = np.zeros(3)
    psi = 0j
    for m, t in enumerate(seq):
        if m:
            pos = pos + R[seq[m - 1] - 1, t - 1]
        psi += f[t - 1] * np.exp(2j * np.pi * (pos @ (h, k, l)))
    return abs(psi) ** 2 / len(seq)


POINTS = [(1, 0, 0.37), (1, 1, 1.2), (0, 0, 0.9), (2, -1, 2.05), (0, 1, -0.6), (1, 0, 1.0)]
queries = "".join(f"p {h} {k} {l}\n" for h, k, l in POINTS)

for mode, n in (("inf", 0), ("fin", 13)):
    out = ref.run_driver(stdin=model_text(mode, n) + queries).split()
    for (h, k, l), v in zip(POINTS, out):
        expect = recursive(h, k, l, None if mode == "inf" else n)
        ref.check(abs(float(v) - expect) <= 1e-10 * abs(expect), f"{mode} ({h},{k},{l}): {v} against {expect}")

rng = np.random.default_rng(7)
seq = list(rng.integers(1, 4, size=17))
out = ref.run_driver(stdin=model_text("seq", len(seq), seq=seq) + queries).split()
for (h, k, l), v in zip(POINTS, out):
    expect = explicit(h, k, l, seq)
    ref.check(abs(float(v) - expect) <= 1e-10 * max(1.0, abs(expect)), f"seq ({h},{k},{l}): {v} against {expect}")

# A finite stack of 10 layers without uncertainty factors: the recursion is
# the mean over the chain's random sequences (started from g).
N = 10
nofw = np.zeros_like(FW)
out = ref.run_driver(stdin=model_text("fin", N, fw=nofw) + queries).split()
g = stationary(ALPHA)
cum = np.cumsum(ALPHA, axis=1)
start = np.cumsum(g)
samples = 20000
seqs = np.empty((samples, N), int)
u = rng.random((samples, N))
seqs[:, 0] = np.searchsorted(start, u[:, 0]) + 1
for m in range(1, N):
    prev = seqs[:, m - 1] - 1
    seqs[:, m] = (u[:, m][:, None] > cum[prev]).sum(axis=1) + 1
for (h, k, l), v in zip(POINTS, out):
    f = form_factors(h, k, l)
    phase = np.exp(2j * np.pi * (R @ np.array([h, k, l], float)))
    psi = f[seqs[:, 0] - 1].astype(complex)
    acc = np.ones(samples, complex)
    for m in range(1, N):
        acc = acc * phase[seqs[:, m - 1] - 1, seqs[:, m] - 1]
        psi = psi + f[seqs[:, m] - 1] * acc
    I = np.abs(psi) ** 2 / N
    mean, sigma = I.mean(), I.std() / np.sqrt(samples)
    # The recursion damps every transition by 0.999: that much it may differ.
    damping = abs(recursive(h, k, l, N, fw=nofw) - recursive(h, k, l, N, fw=nofw, scale=1.0))
    ref.check(abs(float(v) - mean) <= 3 * sigma + damping,
              f"random sequences ({h},{k},{l}): {v} against {mean} +- {sigma}")

# The adaptive integral of a row against scipy's quad of the same recursion.
quad = ref.require("scipy.integrate").quad
ROWS = [(1, 0, 0.0, 1.0), (1, 1, 0.2, 2.3), (0, 0, 0.5, 1.7), (2, -1, -1.0, 0.4)]
out = ref.run_driver(stdin=model_text("inf", 0) + "".join(f"i {h} {k} {a} {b}\n" for h, k, a, b in ROWS)).split()
for (h, k, a, b), v in zip(ROWS, out):
    expect = quad(lambda l: recursive(h, k, l), a, b, epsabs=1e-10, epsrel=1e-10, limit=400)[0]
    ref.check(abs(float(v) - expect) <= 5e-4 * max(1.0, abs(expect)), f"integral ({h},{k}) {a}..{b}: {v} against {expect}")

# Both LU solvers against numpy.linalg.solve.
for n in (3, 7, 20):
    M = rng.normal(size=(n, n)) + n * np.eye(n) * (n == 3)
    b = rng.normal(size=n)
    text = "\n".join(" ".join(repr(float(x)) for x in row) for row in M) + "\n" + " ".join(repr(float(x)) for x in b)
    x = np.array([float(v) for v in ref.run_driver(["lu", "r", n], stdin=text).split()])
    expect = np.linalg.solve(M, b)
    ref.check(np.max(np.abs(x - expect)) <= 1e-9 * np.max(np.abs(expect)), f"real LU of order {n}")
    Z = rng.normal(size=(n, n)) + 1j * rng.normal(size=(n, n))
    zb = rng.normal(size=n) + 1j * rng.normal(size=n)
    pairs = lambda arr: " ".join(f"{v.real!r} {v.imag!r}" for v in arr)
    text = "\n".join(pairs(row) for row in Z) + "\n" + pairs(zb)
    vals = [float(v) for v in ref.run_driver(["lu", "z", n], stdin=text).split()]
    zx = np.array(vals[0::2]) + 1j * np.array(vals[1::2])
    expect = np.linalg.solve(Z, zb)
    ref.check(np.max(np.abs(zx - expect)) <= 1e-9 * np.max(np.abs(expect)), f"complex LU of order {n}")

ref.finish()
