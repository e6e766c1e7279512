"""Compares the general maths routines with numpy and scipy."""
import telk_reference as ref

np, special, integrate, interpolate = ref.require("numpy", "scipy.special", "scipy.integrate",
                                                  "scipy.interpolate")

rng = np.random.default_rng(20261221)
cmds, handlers = [], []


def case(line, handler):
    cmds.append(line)
    handlers.append(handler)


def fmt(a):
    return " ".join(repr(float(v)) for v in np.ravel(a))


def close(a, b, atol, rtol, what):
    a, b = np.asarray(a, float), np.asarray(b, float)
    ok = a.shape == b.shape and np.all(np.abs(a - b) <= atol + rtol * np.abs(b))
    ref.check(ok, f"{what}: got {a} expected {b}")


# Bessel functions of the first kind (float inputs, exactly representable).
for n in range(0, 9):
    for x in np.concatenate([rng.uniform(-30, 30, 12), [0.5, 2.0, 2.5, 7.99, 8.0, -8.5, 1e-6]]):
        x = float(np.float32(x))
        ex = special.jv(n, x)
        case(f"bess {n} {x!r}", lambda v, n=n, x=x, ex=ex: close(v[:1], [ex], 3e-6, 2e-5, f"BessJ({n},{x})"))

# Error function.
for x in np.concatenate([rng.uniform(-6.5, 6.5, 40), [0.5, 0.5000001, 4.0, 4.1, 5.79, 5.8, 0.0]]):
    x = float(np.float32(x))
    ex = special.erf(x)
    case(f"erf {x!r}", lambda v, x=x, ex=ex: close(v, [ex], 3e-7, 1e-6, f"Erf({x})"))


# Debye functions against quadrature.
def debye_quad(n, x):
    f = lambda t: t**n / np.expm1(t) if t != 0 else (0.0 if n > 1 else 1.0)
    val, _ = integrate.quad(f, 0.0, x, limit=200, epsabs=1e-15, epsrel=1e-13)
    return n / x**n * val


for n in (1, 2, 3, 4):
    for x in [1e-9, 0.01, 0.3, 1.0, 3.9, 4.0, 4.1, 10.0, 20.0, 35.0, 36.0, 80.0, 300.0, -0.5, -3.0]:
        ex = debye_quad(n, x)
        case(f"debye {n} {x!r}", lambda v, n=n, x=x, ex=ex: (
            close(v[:1], [ex], 1e-15, 1e-11 if x > 0 else 1e-7, f"DEBYEN({n},{x}) double"),
            close(v[1:2], [ex], 1e-30, 1e-6, f"DEBYEN({n},{x}) single"),
            ref.check(v[2] == 0, f"DEBYEN({n},{x}) flagged an error")))
for n in (5, 6, 8):
    for x in [0.01, 0.7, 2.0, 3.5, -1.0, -2.5]:
        ex = debye_quad(n, x)
        case(f"debye {n} {x!r}", lambda v, n=n, x=x, ex=ex: (
            close(v[:1], [ex], 1e-15, 2e-6, f"DEBYEN({n},{x}) series"),
            ref.check(v[2] == 0, f"DEBYEN({n},{x}) flagged an error")))


# Symmetric eigenproblem.
def check_eig(a, vals, vecs, what, hermitian=False):
    n = a.shape[0]
    ex = np.linalg.eigvalsh(a)[::-1]
    scale = max(1.0, np.abs(ex).max())
    close(vals, ex, 2e-5 * scale, 0, what + " eigenvalues")
    if vecs is not None:
        res = np.abs(a @ vecs - vecs * vals).max()
        ref.check(res < 5e-5 * scale, f"{what}: residual {res}")
        orth = np.abs(vecs.conj().T @ vecs - np.eye(n)).max()
        ref.check(orth < 5e-5, f"{what}: vectors not orthonormal ({orth})")


for n in range(1, 9):
    for rep in range(3):
        a = rng.normal(size=(n, n)).astype(np.float32)
        a = ((a + a.T) / 2).astype(np.float32)
        if rep == 2:
            a = np.diag(rng.normal(size=n)).astype(np.float32)
        a64 = a.astype(float)

        def h(v, a64=a64, n=n):
            check_eig(a64, v[:n], np.asarray(v[2 * n:2 * n + n * n]).reshape(n, n), f"Diagonalize_SYMM n={n}")
            close(v[n:2 * n], v[:n], 1e-5, 1e-5, "eigenvalues without vectors")
            ref.check(v[-1] == 0, "TQLI reported no convergence")
        case(f"eigh {n} {fmt(a)}", h)

for n in range(1, 7):
    re = rng.normal(size=(n, n))
    im = rng.normal(size=(n, n))
    a = (re + 1j * im).astype(np.complex64)
    a = ((a + a.conj().T) / 2).astype(np.complex64)
    a128 = a.astype(complex)
    flat = " ".join(f"{float(z.real)!r} {float(z.imag)!r}" for z in a.ravel())

    def h(v, a128=a128, n=n):
        vals = np.asarray(v[:n])
        raw = np.asarray(v[n:n + 2 * n * n]).reshape(n, n, 2)
        vecs = raw[..., 0] + 1j * raw[..., 1]
        check_eig(a128, vals, vecs, f"Diagonalize_HERM n={n}", True)
        ex = abs(np.linalg.det(a128)) ** 2
        close(v[-1:], [ex], 1e-6, 1e-3, f"Determinant_C n={n}")
    case(f"herm {n} {flat}", h)

# LU decomposition, inverse, determinant, solution.
for n in range(1, 9):
    for rep in range(3):
        a = rng.normal(size=(n, n)).astype(np.float32) + (2 * np.eye(n, dtype=np.float32) if rep else 0)
        a64 = a.astype(float)
        if abs(np.linalg.det(a64)) < 1e-2:
            continue

        def h(v, a64=a64, n=n):
            det = np.linalg.det(a64)
            close(v[:1], [det], 1e-6, 1e-4, f"Determinant_R n={n}")
            ref.check(v[1] == 0, f"Invert_Matrix n={n} reported singular")
            inv = np.linalg.inv(a64)
            s = max(1.0, np.abs(inv).max())
            close(np.asarray(v[2:2 + n * n]).reshape(n, n), inv, 2e-4 * s, 0, f"Invert_Matrix n={n}")
            close(np.asarray(v[2 + n * n:2 + 2 * n * n]).reshape(n, n), inv, 2e-4 * s, 0, f"Matinv n={n}")
            sol = np.linalg.solve(a64, np.arange(1, n + 1))
            close(v[2 + 2 * n * n:], sol, 2e-4 * max(1.0, np.abs(sol).max()), 0, f"Lu_Backsub n={n}")
        case(f"lu {n} {fmt(a)}", h)

# Singular-value decomposition.
for m, n in [(1, 1), (1, 3), (3, 1), (2, 2), (4, 3), (3, 5), (6, 6), (8, 4), (5, 7)]:
    for rep in range(2):
        a = rng.normal(size=(m, n))
        if rep:
            a[:, -1] = a[:, 0] * 2  # rank deficient

        def h(v, a=a, m=m, n=n):
            w = np.asarray(v[:n])
            u = np.asarray(v[n:n + m * n]).reshape(m, n)
            vv = np.asarray(v[n + m * n:n + m * n + n * n]).reshape(n, n)
            ws = np.asarray(v[n + m * n + n * n:n + m * n + n * n + n])
            ex = np.zeros(n)
            sv = np.linalg.svd(a, compute_uv=False)
            ex[:len(sv)] = sv
            ref.check(np.all(w >= 0), f"SVD {m}x{n}: negative singular value")
            close(np.sort(w)[::-1], ex, 1e-12, 1e-10, f"SVDcmp_dp {m}x{n} values")
            close(np.sort(ws)[::-1], ex, 1e-5 * ex.max(), 0, f"SVDcmp_sp {m}x{n} values")
            close(u @ np.diag(w) @ vv.T, a, 1e-12, 0, f"SVDcmp_dp {m}x{n} U w V^T")
            close(vv.T @ vv, np.eye(n), 1e-12, 0, f"SVDcmp_dp {m}x{n} V orthogonal")
            ref.check(v[-1] == 0, f"SVD {m}x{n}: error flag")
        case(f"svd {m} {n} {fmt(a)}", h)

# Rank.
for m, n, r in [(3, 3, 3), (3, 3, 2), (4, 6, 2), (6, 4, 3), (5, 5, 1), (2, 7, 2), (7, 3, 0)]:
    a = rng.normal(size=(m, r)) @ rng.normal(size=(r, n)) if r else np.zeros((m, n))
    ex = np.linalg.matrix_rank(a, tol=1e-4)
    case(f"rank {m} {n} 1e-4 {fmt(a)}", lambda v, ex=ex, m=m, n=n: (
        ref.check(v[0] == ex, f"Rank_dp {m}x{n}: {v[0]} != {ex}"),
        ref.check(v[1] == ex, f"Rank_sp {m}x{n}: {v[1]} != {ex}")))

# Cubic splines: natural and clamped ends.
for n in (2, 3, 5, 9, 14):
    x = np.sort(rng.uniform(0, 10, n)).astype(np.float32)
    x = np.unique(x)
    n = len(x)
    y = rng.normal(size=n).astype(np.float32)
    t = np.linspace(float(x[0]), float(x[-1]), 17).astype(np.float32)
    for yp1, ypn in [(1e31, 1e31), (0.5, -1.25), (1e31, 2.0)]:
        lo = "natural" if yp1 > 1e30 else (1, float(yp1))
        hi = "natural" if ypn > 1e30 else (1, float(ypn))
        cs = interpolate.CubicSpline(x.astype(float), y.astype(float), bc_type=(
            (2, 0.0) if lo == "natural" else lo, (2, 0.0) if hi == "natural" else hi))
        ex = cs(t.astype(float))
        scale = max(1.0, np.abs(ex).max())
        case(f"spline {n} {fmt(x)} {fmt(y)} {yp1!r} {ypn!r} {len(t)} {fmt(t)}",
             lambda v, ex=ex, n=n, scale=scale, yp1=yp1, ypn=ypn: close(
                 v, ex, 2e-4 * scale, 0, f"Spline n={n} ends {yp1},{ypn}"))



# Binomial smoothing: the filter's sums as written, in single precision, so
# the driver must agree to the last bit.
def smooth_pass(c):
    f = np.float32
    n, w = len(c), np.empty_like(c)
    for i in range(n):
        if 3 <= i < n - 3:
            w[i] = (f(10) * (c[i - 1] + c[i + 1]) + f(5) * (c[i - 2] + c[i + 2]) + c[i - 3] + c[i + 3]) / f(32)
    w[0] = (f(10) * c[1] + f(5) * c[2] + c[3]) / f(16)
    w[1] = (f(10) * (c[0] + c[2]) + f(5) * c[3] + c[4]) / f(26)
    w[2] = (f(10) * (c[1] + c[3]) + f(5) * (c[0] + c[4]) + c[5]) / f(31)
    w[n - 3] = (f(10) * (c[n - 4] + c[n - 2]) + f(5) * (c[n - 5] + c[n - 1]) + c[n - 6]) / f(31)
    w[n - 2] = (f(10) * (c[n - 3] + c[n - 1]) + f(5) * c[n - 4] + c[n - 5]) / f(26)
    w[n - 1] = (f(10) * c[n - 2] + f(5) * c[n - 3] + c[n - 4]) / f(16)
    return w


for n, passes in [(6, 1), (7, 2), (13, 1), (40, 3), (203, 2)]:
    v = rng.normal(size=n).astype(np.float32) * np.float32(1000)
    ex = v
    for _ in range(passes):
        ex = smooth_pass(ex)
    case(f"smooth {n} {passes} {fmt(v)}",
         lambda got, ex=ex, n=n: ref.check(np.array_equal(np.float32(got), ex),
                                           f"SmoothingVec n={n}: got {got} expected {list(map(float, ex))}"))

out = ref.run_driver(stdin="\n".join(cmds) + "\n").splitlines()
ref.check(len(out) == len(cmds), f"driver printed {len(out)} lines for {len(cmds)} commands")
for line, h in zip(out, handlers):
    h([float(s) for s in line.split()])
ref.finish()
