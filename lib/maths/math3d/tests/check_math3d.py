"""TELK_Math_3D against numpy: products, determinants, inverses, the
symmetric eigenproblem, coordinate conversions, rotations and the small
integer systems, for random inputs with a fixed seed."""
import math
import telk_reference as ref

np = ref.require("numpy")
rng = np.random.default_rng(20240611)
cases = []  # (command line, checker)


def fmt(vals):
    return " ".join(repr(float(v)) if not isinstance(v, (int, np.integer)) else str(int(v)) for v in vals)


def add(cmd, args, checker):
    cases.append((f"{cmd} {fmt(args)}", checker))


def close(label, got, want, rtol, atol):
    got, want = np.asarray(got), np.asarray(want)
    ref.check(got.shape == want.shape and np.allclose(got, want, rtol=rtol, atol=atol),
              f"{label}: got {got.tolist()} want {want.tolist()}")


# ---- products and determinants
for _ in range(200):
    u, v = rng.integers(-30000, 30000, 3), rng.integers(-30000, 30000, 3)
    add("cross_i", [*u, *v], lambda r, u=u, v=v: close("cross_i", r, np.cross(u, v), 0, 0))
big = [(2**31 - 1, -2**31, 5, 2**31 - 1, 2**31 - 1, -2**31), (46341, 46341, 0, -46341, 46341, 1)]
for c in big:
    u, v = [int(x) for x in c[:3]], [int(x) for x in c[3:]]
    w = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    want = [max(-2**31, min(2**31 - 1, int(x))) for x in w]
    add("cross_i", c, lambda r, want=want: close("cross_i saturated", r, want, 0, 0))
for _ in range(200):
    u, v = rng.normal(size=3), rng.normal(size=3)
    add("cross_dp", [*u, *v], lambda r, u=u, v=v: close("cross_dp", r, np.cross(u, v), 1e-14, 1e-14))
    add("matcross_dp", u, lambda r, u=u, w=v: close(
        "matcross_dp", np.array(r).reshape(3, 3) @ w, np.cross(w, u), 1e-13, 1e-13))
    add("tensor_dp", [*u, *v], lambda r, u=u, v=v: close("tensor_dp", r, np.outer(u, v).ravel(), 1e-15, 0))
    cu, cv = rng.normal(size=3) + 1j * rng.normal(size=3), rng.normal(size=3) + 1j * rng.normal(size=3)
    add("cross_cdp", [x for z in (*cu, *cv) for x in (z.real, z.imag)],
        lambda r, cu=cu, cv=cv: close("cross_cdp", np.array(r[0::2]) + 1j * np.array(r[1::2]),
                                      np.cross(cu, cv), 1e-14, 1e-14))
for _ in range(300):
    m = rng.integers(-1000, 1000, (3, 3))
    d = round(np.linalg.det(m.astype(float)))
    add("det_i", m.ravel(), lambda r, d=d: close("det_i", r, [d], 0, 0))
    add("detv_i", m.ravel(), lambda r, d=d: close("detv_i", r, [d], 0, 0))
for m in ([[2**31 - 1, 0, 0], [0, 2**31 - 1, 0], [0, 0, 2]], [[-2**31, 1, 0], [2**31 - 1, -2**31, 3], [7, 2**31 - 1, -2**31]],
          [[65536, 0, 0], [0, 65536, 0], [0, 0, -1]], [[1290, 1, 0], [0, 1290, 0], [0, 0, 1290]]):
    exact = int(round(np.linalg.det(np.array(m, dtype=float)))) if abs(np.linalg.det(np.array(m, dtype=float))) < 2**50 else None
    A = np.array(m, dtype=object)
    ex = (A[0, 0] * (A[1, 1] * A[2, 2] - A[2, 1] * A[1, 2]) + A[1, 0] * (A[2, 1] * A[0, 2] - A[2, 2] * A[0, 1])
          + A[2, 0] * (A[0, 1] * A[1, 2] - A[1, 1] * A[0, 2]))
    want = max(-2**31, min(2**31 - 1, int(ex)))
    add("det_i", np.ravel(m), lambda r, want=want: close("det_i saturated", r, [want], 0, 0))
for _ in range(300):
    m = rng.normal(size=(3, 3))
    d = np.linalg.det(m)
    add("det_r", m.ravel(), lambda r, d=d: close("det_r", r, [d], 1e-4, 1e-5))
    add("detv_r", m.ravel(), lambda r, d=d: close("detv_r", r, [d], 1e-4, 1e-5))
    inv = np.linalg.inv(m)
    add("inv_dp", m.ravel(), lambda r, inv=inv: close("inv_dp", r, inv.ravel(), 1e-9, 1e-9))
    tol = 1e-4 * np.linalg.cond(m)
    add("inv_sp", m.ravel(), lambda r, inv=inv, tol=tol: close("inv_sp", r, inv.ravel(), tol, tol))
    add("minv", m.ravel(), lambda r, inv=inv, tol=tol: close("minv", r, [0, *inv.ravel()], tol, tol))
    v = rng.normal(size=3)
    add("veclength", [*m.ravel(), *v], lambda r, m=m, v=v: close("veclength", r, [np.linalg.norm(m @ v)], 1e-5, 1e-6))
sing = np.array([[1.0, 2, 3], [2, 4, 6], [0, 1, 5]])
add("inv_dp", sing.ravel(), lambda r: close("inv_dp singular", r, np.zeros(9), 0, 0))

# ---- symmetric eigenproblem
for _ in range(300):
    q, _r = np.linalg.qr(rng.normal(size=(3, 3)))
    lam = rng.normal(size=3) * 10 ** rng.uniform(-1, 2)
    if rng.random() < 0.2:
        lam[1] = lam[0]  # a degenerate pair
    a = (q * lam) @ q.T
    a = (a + a.T) / 2
    w, _v = np.linalg.eigh(a)
    scale = max(abs(w).max(), 1e-30)

    def chk(r, a=a, w=w, scale=scale):
        ref.check(r[0] == 0, "eig: no convergence")
        e = np.array(r[1:4])
        V = np.array(r[4:13]).reshape(3, 3)
        close("eig values", np.sort(e), w, 0, 2e-5 * scale)
        close("eig vectors", a @ V, V * e, 0, 5e-5 * scale)
        close("eig orthogonal", V.T @ V, np.eye(3), 0, 2e-5)
    add("eig", a.ravel(), chk)

# ---- coordinates
for _ in range(200):
    x = rng.normal(size=3) * 5
    rho, phi = math.hypot(x[0], x[1]), math.atan2(x[1], x[0])
    r = np.linalg.norm(x)
    th = math.acos(x[2] / r)
    for deg in (0, 1):
        f = 180 / math.pi if deg else 1
        add("cyl_dp", [*x, deg], lambda o, w=(rho, phi * f, x[2]): close("cyl_dp", o, w, 1e-13, 1e-13))
        add("cyl_sp", [*x, deg], lambda o, w=(rho, phi * f, x[2]): close("cyl_sp", o, w, 2e-6, 2e-6 * f))
        add("sph_dp", [*x, deg], lambda o, w=(r, th * f, phi * f): close("sph_dp", o, w, 1e-12, 1e-12))
        add("sph_sp", [*x, deg], lambda o, w=(r, th * f, phi * f): close("sph_sp", o, w, 2e-6, 4e-6 * f))
        add("from_cyl_dp", [rho, phi * f, x[2], deg], lambda o, x=x: close("from_cyl_dp", o, x, 1e-12, 1e-12))
        add("from_sph_dp", [r, th * f, phi * f, deg], lambda o, x=x: close("from_sph_dp", o, x, 1e-12, 1e-12))
        add("from_sph_sp", [r, th * f, phi * f, deg], lambda o, x=x: close("from_sph_sp", o, x, 1e-5, 1e-5))

# ---- rotations
def rot(axis, ang):
    c, s = math.cos(math.radians(ang)), math.sin(math.radians(ang))
    if axis == 1:
        return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])
    if axis == 2:
        return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


for _ in range(100):
    axis, ang, v = int(rng.integers(1, 4)), float(rng.uniform(-400, 400)), rng.normal(size=3)
    add("rot", [axis, *v, ang], lambda o, w=rot(axis, ang) @ v: close("rot", o, w, 1e-5, 1e-5))

# ---- small integer systems: every solution point satisfies W r = t and the
# number of free parameters is 3 - rank(W)
def rotations():
    mats = [np.diag([-1, -1, 1]), np.diag([1, -1, -1]), np.array([[0, 0, 1], [1, 0, 0], [0, 1, 0]]),
            np.array([[0, -1, 0], [1, -1, 0], [0, 0, 1]]), np.array([[1, -1, 0], [1, 0, 0], [0, 0, 1]]),
            np.array([[0, 1, 0], [1, 0, 0], [0, 0, -1]]), np.array([[0, -1, 0], [1, 0, 0], [0, 0, 1]]),
            np.array([[-1, 1, 0], [0, 1, 0], [0, 0, -1]]), np.array([[0, 0, -1], [0, -1, 0], [-1, 0, 0]])]
    out = []
    for m in mats:
        for s in (1, -1):
            out.append(s * m)
    return out


systems = []
for m in rotations():
    w = m - np.eye(3, dtype=int)
    systems.append(w)
for _ in range(50):
    systems.append(rng.integers(-6, 7, (3, 3)))
for _ in range(200):
    rank = int(rng.integers(0, 3))
    if rank == 0:
        w = np.zeros((3, 3), dtype=int)
    else:
        b = rng.integers(-3, 4, (3, rank)) * (rng.random((3, rank)) < 0.7)
        c = rng.integers(-3, 4, (rank, 3)) * (rng.random((rank, 3)) < 0.6)
        w = b @ c
    systems.append(w)
for w in systems:
    r0 = rng.integers(-4, 5, 3) / 4.0
    t = w @ r0
    rank = np.linalg.matrix_rank(w)

    def chk(o, w=w, t=t, rank=rank):
        err = o[0]
        ts, x, ip = np.array(o[1:4]), np.array(o[4:7]), np.array(o[7:10]).astype(int)
        if err:
            # only systems with an equation free of zero coefficients may
            # fail, and only with the message saying so
            ref.check(err == 2 and rank >= 1 and any(np.count_nonzero(rw) == 3 for rw in w),
                      f"solve3 {w.tolist()} {t}: unexpected failure")
            return
        ref.check(set(ip) <= {0, 1, 2, 3}, f"solve3 ip {ip}")
        ref.check(len(set(ip) - {0}) == 3 - rank, f"solve3 {w.tolist()}: {len(set(ip) - {0})} free, rank {rank}")
        for trial in range(3):
            p = rng.normal(size=4)
            r = ts + x * p[ip]
            close(f"solve3 {w.tolist()} {t.tolist()} point", w @ r, t, 1e-4, 1e-4)
        for k in range(3):
            if ip[k] == 0:
                ref.check(x[k] == 0, f"solve3 fixed component {k} has x {x[k]}")
            elif ip[k] == k + 1:
                ref.check(ts[k] == 0 and x[k] == 1, f"solve3 free variable {k}")
    add("solve3", [*w.ravel(), *t], chk)

# ---- point sets: weighted planes against the total-least-squares plane of
# numpy's SVD (equal deviations), circumcentres and sphere centres against
# numpy's solvers, polyhedron volumes against scipy's convex hull
for _ in range(60):
    n = int(rng.integers(4, 30))
    nrm = rng.normal(size=3)
    nrm /= np.linalg.norm(nrm)
    e1 = np.cross(nrm, rng.normal(size=3))
    e1 /= np.linalg.norm(e1)
    e2 = np.cross(nrm, e1)
    c0 = rng.normal(size=3) * 3
    uv = rng.normal(size=(n, 2)) * 4
    pts = c0 + uv[:, :1] * e1 + uv[:, 1:] * e2 + rng.normal(size=(n, 1)) * 0.02 * nrm
    sd = np.full((n, 3), 0.01)
    cen = pts.mean(axis=0)
    _u, _s, vt = np.linalg.svd(pts - cen)
    want_n = vt[2]

    def chk(o, want_n=want_n, cen=cen):
        ref.check(o[0] == 0, "plane failed")
        got = np.array(o[1:4])
        sign = 1.0 if got @ want_n > 0 else -1.0
        close("plane normal", got, sign * want_n, 0, 2e-4)
        close("plane d", [o[4]], [-(got @ cen)], 0, 2e-3)
        ref.check(all(0 <= v < 0.05 for v in o[5:9]), f"plane deviations {o[5:9]}")
    add("plane", [n, *pts.ravel(), *sd.ravel()], chk)
# isotropic deviations of different sizes: the weights do not depend on the
# normal, and the plane is the weighted total-least-squares plane
for _ in range(40):
    n = int(rng.integers(5, 25))
    pts = rng.normal(size=(n, 3)) * [4, 3, 0.1]
    q, _r = np.linalg.qr(rng.normal(size=(3, 3)))
    pts = pts @ q.T + rng.normal(size=3)
    sig = rng.uniform(0.005, 0.05, n)
    sd = np.repeat(sig[:, None], 3, axis=1)
    wt = 1 / sig ** 2
    cen = (wt[:, None] * pts).sum(axis=0) / wt.sum()
    sw = ((pts - cen) * wt[:, None]).T @ (pts - cen)
    want_n = np.linalg.eigh(sw)[1][:, 0]

    def chk(o, want_n=want_n, cen=cen):
        ref.check(o[0] == 0, "weighted plane failed")
        got = np.array(o[1:4])
        sign = 1.0 if got @ want_n > 0 else -1.0
        close("weighted plane normal", got, sign * want_n, 0, 1e-4)
        close("weighted plane d", [o[4]], [-(got @ cen)], 0, 1e-3)
    add("plane", [n, *pts.ravel(), *sd.ravel()], chk)
for _ in range(60):
    p = rng.normal(size=(3, 3)) * 3
    # circumcentre: in the plane, equidistant from the three points
    a = np.array([np.cross(p[1] - p[0], p[2] - p[0]), p[1] - p[0], p[2] - p[0]])
    b = np.array([a[0] @ p[0], a[1] @ (p[0] + p[1]) / 2, a[2] @ (p[0] + p[2]) / 2])
    cc = np.linalg.solve(a, b)
    add("centroid", [3, *p.ravel()], lambda o, cc=cc, m=p.mean(axis=0): close("circumcentre", o, [0, *cc, *m], 1e-3, 1e-3))
    n = int(rng.integers(5, 40))
    cen, rad = rng.normal(size=3), rng.uniform(1, 5)
    d = rng.normal(size=(n, 3))
    pts = cen + rad * d / np.linalg.norm(d, axis=1)[:, None] + rng.normal(size=(n, 3)) * 0.01
    A = np.c_[2 * pts, np.ones(n)]
    sol = np.linalg.lstsq(A, (pts ** 2).sum(axis=1), rcond=None)[0]
    add("centroid", [n, *pts.ravel()], lambda o, c=sol[:3], m=pts.mean(axis=0): close("sphere centre", o, [0, *c, *m], 0, 2e-3))
try:
    from scipy.spatial import ConvexHull
    for _ in range(60):
        n = int(rng.integers(4, 14))
        d = rng.normal(size=(n, 3))
        pts = d / np.linalg.norm(d, axis=1)[:, None] * rng.uniform(1, 3)
        hull = ConvexHull(pts)
        # the face test has a tolerance of 0.001: keep clear of nearly
        # coplanar vertices, whose outcome it leaves to chance
        dist = pts @ hull.equations[:, :3].T + hull.equations[:, 3]
        dist[hull.simplices.T, np.arange(len(hull.simplices))] = -1.0
        if dist.max() > -0.02:
            continue
        vol = hull.volume
        add("polyvol", [n, *pts.ravel(), *pts.mean(axis=0)], lambda o, vol=vol: close("polyhedron volume", o, [vol], 1e-4, 1e-5))
except ImportError as exc:
    print(f"SKIPPED: polyhedron volumes against scipy's ConvexHull: python3-scipy is not installed ({exc})")

out = ref.run_driver(stdin="\n".join(c for c, _ in cases) + "\n").splitlines()
ref.check(len(out) == len(cases), f"{len(out)} lines for {len(cases)} cases")
for line, (cmd, checker) in zip(out, cases):
    head, _, msg = line.partition("|")
    parts = head.split()
    ref.check(parts[0] == cmd.split()[0], f"answer {parts[0]} to {cmd}")
    checker([float(v) for v in parts[1:]])
ref.finish()
