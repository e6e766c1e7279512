"""TELK_Crystal_Metrics against cctbx and spglib: random cells (metric
tensors, reciprocal cell, volume, frame matrices), derivatives of the frame
matrix and volume deviations by finite differences, displacement
conversions (adptbx), change of setting and primitive cells (change_basis),
and Niggli reduction of random and near-degenerate cells (spglib and
cctbx), with the returned transformation checked as T G T^T = G', det +1."""
import math
import telk_reference as ref

np = ref.require("numpy")
uctbx, sgtbx, adptbx = ref.require("cctbx.uctbx", "cctbx.sgtbx", "cctbx.adptbx")
spglib = ref.require("spglib")
lattice_symmetry = ref.require("cctbx.sgtbx.lattice_symmetry")

rng = np.random.default_rng(20261221)
cases = []  # (command line, checker)


def fmt(vals):
    return " ".join(repr(float(v)) for v in vals)


def add(cmd, args, checker, code=None):
    head = cmd if code is None else f"{cmd} {code}"
    cases.append((f"{head} {fmt(args)}", checker))


def close(label, got, want, rtol, atol):
    got, want = np.asarray(got, dtype=float), np.asarray(want, dtype=float)
    ok = got.shape == want.shape and np.allclose(got, want, rtol=rtol, atol=atol)
    ref.check(ok, f"{label}: got {got.tolist()} want {want.tolist()}")
    return ok


def params_of_basis(m):
    """Cell parameters of the basis vectors in the rows of m."""
    g = m @ m.T
    a, b, c = np.sqrt(np.diag(g))
    al = math.degrees(math.acos(g[1, 2] / (b * c)))
    be = math.degrees(math.acos(g[0, 2] / (a * c)))
    ga = math.degrees(math.acos(g[0, 1] / (a * b)))
    return [a, b, c, al, be, ga]


def random_cell():
    while True:
        m = rng.normal(size=(3, 3)) * rng.uniform(2.0, 20.0, size=(3, 1))
        if abs(np.linalg.det(m)) > 0.2 * np.prod(np.linalg.norm(m, axis=1)):
            p = params_of_basis(m)
            if min(p[3:]) > 15 and max(p[3:]) < 165:
                return p


def metric(p):
    a, b, c = p[:3]
    ca, cb, cg = (math.cos(math.radians(x)) for x in p[3:])
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def sym(m6):
    """cctbx (11, 22, 33, 12, 13, 23) as a 3x3 matrix."""
    return np.array([[m6[0], m6[3], m6[4]], [m6[3], m6[1], m6[5]], [m6[4], m6[5], m6[2]]])


def frame_c(p):
    """Frame with z along c, y in the bc-plane (x = y ^ z); columns a, b, c."""
    a, b, c = p[:3]
    al, be, ga = (math.radians(x) for x in p[3:])
    cgs = (math.cos(al) * math.cos(be) - math.cos(ga)) / (math.sin(al) * math.sin(be))
    return np.array([[a * math.sin(be) * math.sqrt(1 - cgs * cgs), 0, 0],
                     [-a * math.sin(be) * cgs, b * math.sin(al), 0],
                     [a * math.cos(be), b * math.cos(al), c]])


def frame_a(p):
    return np.array(uctbx.unit_cell(tuple(p)).orthogonalization_matrix()).reshape(3, 3)


# ---- cell record: random cells in both frames
def check_cell(r, p, code):
    uc = uctbx.unit_cell(tuple(p))
    v = np.array(r[1:], dtype=float)
    label = f"cell {code} {p}"
    if not ref.check(int(r[0]) == 0, f"{label}: flag set"):
        return
    rp = uc.reciprocal_parameters()
    close(label + " reciprocal lengths", v[0:3], rp[:3], 2e-6, 0)
    close(label + " reciprocal angles", v[3:6], rp[3:], 0, 2e-3)
    close(label + " volume", v[6:8], [uc.volume(), 1 / uc.volume()], 2e-6, 0)
    gd, gr = v[8:17].reshape(3, 3), v[17:26].reshape(3, 3)
    close(label + " GD", gd, sym(uc.metrical_matrix()), 2e-6, 2e-6 * p[0] * p[1])
    close(label + " GR", gr, sym(uc.reciprocal_metrical_matrix()), 1e-5, 1e-5 * gr[0, 0])
    cr, oc, bl, bli = (v[26 + 9 * k:35 + 9 * k].reshape(3, 3) for k in range(4))
    scale = max(p[:3])
    if code == "A":
        close(label + " Cr_Orth_cel", cr, frame_a(p), 0, 2e-6 * scale)
        close(label + " Orth_Cr_cel", oc, np.array(uc.fractionalization_matrix()).reshape(3, 3), 0, 2e-5 / min(p[:3]))
    else:
        close(label + " Cr_Orth_cel", cr, frame_c(p), 0, 2e-6 * scale)
        close(label + " Orth_Cr_cel", oc, np.linalg.inv(frame_c(p)), 0, 2e-5 / min(p[:3]))
    # Busing-Levy: upper triangular with B^T B = G*, whatever the frame
    close(label + " BL_M^T BL_M", bl.T @ bl, sym(uc.reciprocal_metrical_matrix()), 1e-5, 1e-5 * gr[0, 0])
    close(label + " BL_M lower part", [bl[1, 0], bl[2, 0], bl[2, 1]], [0, 0, 0], 0, 1e-6)
    close(label + " BL_Minv", bli @ bl, np.eye(3), 0, 2e-5)


for _ in range(150):
    p = random_cell()
    for code in ("A", "-"):
        add("cell", p, lambda r, p=p, code=code: check_cell(r, p, code), code=code)

# impossible angles, non-positive lengths, non-numbers: " Bad cell parameters "
for p in ([5, 5, 5, 10, 10, 170], [5, 6, 7, 60, 60, 150], [5, 6, 7, 90, 90, 180], [5, 6, 7, 120, 120, 120],
          [0, 6, 7, 90, 90, 90], [-5, 6, 7, 90, 95, 90], [float("nan"), 6, 7, 90, 90, 90],
          [5, 6, 7, float("inf"), 90, 90], [5, 6, float("inf"), 90, 90, 90]):
    for code in ("A", "-"):
        add("cell", p, lambda r, p=p, code=code: ref.check(int(r[0]) == 1, f"bad cell {code} {p} accepted"), code=code)


# ---- Cartesian vectors and rotations
def check_orth(r, p, x, w):
    v = np.array(r, dtype=float)
    uc = uctbx.unit_cell(tuple(p))
    fc = frame_c(p)
    g, gs = sym(uc.metrical_matrix()), sym(uc.reciprocal_metrical_matrix())
    label = f"orth {p} {x}"
    close(label + " D", v[0:3], fc @ x, 1e-5, 1e-5 * max(p[:3]) * max(abs(x)))
    close(label + " R", v[3:6], fc @ gs @ x, 1e-5, 1e-5 * np.linalg.norm(fc @ gs @ x))
    bl = np.linalg.cholesky(gs).T  # upper triangular, positive diagonal
    close(label + " BL", v[6:9], bl @ x, 1e-5, 1e-5 * np.linalg.norm(bl @ x))
    close(label + " BLD", v[9:12], bl @ g @ x, 1e-5, 1e-5 * np.linalg.norm(bl @ g @ x))
    d = fc @ x
    close(label + " unit D", v[12:15], d / np.linalg.norm(d), 0, 1e-5)
    rot = v[15:24].reshape(3, 3)
    u = d / np.linalg.norm(d)
    t = math.radians(w)
    k = np.array([[0, -u[2], u[1]], [u[2], 0, -u[0]], [-u[1], u[0], 0]])
    want = np.eye(3) + math.sin(t) * k + (1 - math.cos(t)) * k @ k
    close(label + " Rot_Matrix", rot, want, 0, 2e-6)


for _ in range(40):
    p = random_cell()
    x = rng.integers(-3, 4, 3).astype(float)
    if not x.any():
        x[2] = 1.0
    w = rng.uniform(-180, 180)
    add("orth", [*p, *x, w], lambda r, p=p, x=x, w=w: check_orth(r, p, x, w))


# ---- derivatives of the frame matrix by central differences
def check_deriv(r, p, code):
    d = np.array(r, dtype=float).reshape(6, 3, 3)
    f = frame_a if code == "A" else frame_c
    for k in range(6):
        h = 1e-6 * p[k] if k < 3 else 1e-5
        pp, pm = list(p), list(p)
        pp[k] += h
        pm[k] -= h
        num = (f(pp) - f(pm)) / (2 * h)
        if k >= 3:
            num *= 180 / math.pi  # per radian
        close(f"deriv {code} {p} d/dp{k}", d[k], num, 0, 2e-5 * max(1.0, np.abs(num).max()))


for _ in range(40):
    p = random_cell()
    for code in ("A", "-"):
        add("deriv", p, lambda r, p=p, code=code: check_deriv(r, p, code), code=code)


# ---- volume deviations: first-order propagation with numerical derivatives
def check_volsig(r, p, s):
    vol = lambda q: uctbx.unit_cell(tuple(q)).volume()
    var = 0.0
    for k in range(6):
        h = 1e-6 * p[k] if k < 3 else 1e-5
        pp, pm = list(p), list(p)
        pp[k] += h
        pm[k] -= h
        dv = (vol(pp) - vol(pm)) / (2 * h)
        if k >= 3:
            dv *= 180 / math.pi
        sk = s[k] if k < 3 else math.radians(s[k])
        var += (dv * sk) ** 2
    close(f"volsig {p} {s}", r, [vol(p), math.sqrt(var), math.sqrt(var)], 1e-4, 0)


for _ in range(40):
    p = random_cell()
    s = [*(rng.uniform(0, 0.01, 3) * p[:3]), *rng.uniform(0, 0.5, 3)]
    add("volsig", [*p, *s], lambda r, p=p, s=s: check_volsig(r, p, s))


# ---- displacement parameters against adptbx
def check_adp(r, p, u, b, be, biso):
    uc = uctbx.unit_cell(tuple(p))
    v = np.array(r, dtype=float)
    label = f"adp {p}"
    ub = adptbx.u_cif_as_beta(uc, tuple(u))
    close(label + " U->beta", v[0:6], ub, 1e-5, 1e-6 * max(abs(np.array(ub))))
    bb = adptbx.u_cif_as_beta(uc, tuple(adptbx.b_as_u(x) for x in b))
    close(label + " B->beta", v[6:12], bb, 1e-5, 1e-6 * max(abs(np.array(bb))))
    bu = adptbx.beta_as_u_cif(uc, tuple(be))
    close(label + " beta->U", v[12:18], bu, 1e-5, 1e-6 * max(abs(np.array(bu))))
    close(label + " beta->B", v[18:24], [adptbx.u_as_b(x) for x in bu], 1e-5, 1e-6 * max(abs(np.array(bu))) * 80)
    close(label + " U->B", v[24:30], [adptbx.u_as_b(x) for x in u], 1e-6, 0)
    close(label + " B->U", v[30:36], [adptbx.b_as_u(x) for x in b], 1e-6, 0)
    bi = adptbx.u_iso_as_beta(uc, adptbx.b_as_u(biso))
    close(label + " Biso->beta", v[36:42], bi, 1e-5, 1e-6 * max(abs(np.array(bi))))
    close(label + " U_Equiv", v[42:43], [adptbx.u_star_as_u_iso(uc, adptbx.u_cif_as_u_star(uc, tuple(u)))], 1e-5, 0)


def random_u(scale):
    m = rng.normal(size=(3, 3))
    s = m @ m.T * scale + np.eye(3) * scale
    return [s[0, 0], s[1, 1], s[2, 2], s[0, 1], s[0, 2], s[1, 2]]


for _ in range(60):
    p = random_cell()
    u = random_u(0.01)
    b = random_u(1.0)
    be = list(adptbx.u_cif_as_beta(uctbx.unit_cell(tuple(p)), tuple(random_u(0.02))))
    biso = rng.uniform(0.1, 5)
    add("adp", [*p, *u, *b, *be, biso], lambda r, p=p, u=u, b=b, be=be, biso=biso: check_adp(r, p, u, b, be, biso))


# ---- change of setting against cctbx change_basis (abc notation)
def abc_text(m):
    rows = []
    for row in m:
        t = ""
        for coef, name in zip(row, "abc"):
            f = float(coef)
            if f == 0:
                continue
            num = f"{abs(f):.10g}" if abs(f) != 1 else ""
            if num and abs(f - round(f)) > 1e-9:
                num = {0.5: "1/2", 1 / 3: "1/3", 2 / 3: "2/3"}.get(round(abs(f), 9), num)
            t += ("-" if f < 0 else "+") + (num + "*" if num else "") + name
        rows.append(t.lstrip("+"))
    return ",".join(rows)


def check_setting(r, p, m):
    uc = uctbx.unit_cell(tuple(p)).change_basis(sgtbx.change_of_basis_op(abc_text(m)))
    want = list(uc.parameters())
    close(f"setting {p} {m.tolist()}", r[:6], want, 1e-5, 1e-3)
    close(f"setting IT {p} {m.tolist()}", r[6:], want, 1e-5, 1e-3)


for _ in range(60):
    p = random_cell()
    while True:
        m = rng.integers(-2, 3, (3, 3))
        if round(np.linalg.det(m)) in (1, 2, 3, 4, 6):  # inverses cctbx can hold
            break
    add("setting", [*p, *m.ravel()], lambda r, p=p, m=m: check_setting(r, p, m))

prim_rows = {"A": [[1, 0, 0], [0, .5, .5], [0, -.5, .5]], "B": [[.5, 0, .5], [0, 1, 0], [-.5, 0, .5]],
             "C": [[.5, .5, 0], [-.5, .5, 0], [0, 0, 1]], "I": [[1, 0, 0], [0, 1, 0], [.5, .5, .5]],
             "R": [[2 / 3, 1 / 3, 1 / 3], [-1 / 3, 1 / 3, 1 / 3], [-1 / 3, -2 / 3, 1 / 3]],
             "F": [[.5, 0, .5], [.5, .5, 0], [0, .5, .5]]}
for lat, rows in prim_rows.items():
    for _ in range(6):
        p = random_cell()
        want = list(uctbx.unit_cell(tuple(p)).change_basis(sgtbx.change_of_basis_op(abc_text(rows))).parameters())
        add("prim", p, lambda r, want=want, lat=lat, p=p: close(f"prim {lat} {p}", r, want, 1e-5, 1e-3), code=lat)


# ---- Niggli reduction
def niggli_metric(p):
    """Reduced metric as (A, B, C, xi, eta, zeta) with the doubled products."""
    g = metric(p)
    return np.array([g[0, 0], g[1, 1], g[2, 2], 2 * g[1, 2], 2 * g[0, 2], 2 * g[0, 1]])


def same_reduced(got, want, tol_len, tol_ang, scale):
    """Reduced cells equal, or equal up to ties within the tolerances: two of
    A, B, C equal (the axes may come in either order) or a scalar product
    near zero (it may take either sign)."""
    if np.allclose(got[:3], want[:3], atol=tol_len) and np.allclose(got[3:], want[3:], atol=tol_ang):
        return True
    gm, wm = niggli_metric(list(got)), niggli_metric(list(want))
    tol = 2 * tol_len * scale
    d = np.sort(wm[:3])
    tie = np.abs(wm[3:]).min() < tol or np.diff(d).min() < tol
    return bool(tie and np.allclose(np.sort(gm[:3]), d, atol=tol)
                and np.allclose(np.sort(np.abs(gm[3:])), np.sort(np.abs(wm[3:])), atol=tol))


def niggli_answer(r, label):
    """Reduced parameters and transform of a niggli answer, None when the flag is set."""
    v = np.array(r, dtype=float)
    if not ref.check(int(v[0]) == 0, label + ": flag set"):
        return None
    return v[1:7], v[7:16].reshape(3, 3)


def check_niggli(r, p, kind):
    label = f"niggli {kind} {p}"
    answer = niggli_answer(r, label)
    if answer is None:
        return
    red, t = answer
    uc = uctbx.unit_cell(tuple(p))
    cc = list(uc.niggli_cell().parameters())
    lat = np.array(uc.orthogonalization_matrix()).reshape(3, 3).T  # rows a, b, c
    sp_par = params_of_basis(np.array(spglib.niggli_reduce(lat, eps=1e-4)))
    g_in = metric(p)
    ev = np.linalg.eigvalsh(g_in)
    cond = ev[-1] / ev[0]  # single-precision input loses about cond * 6e-8 of the small metric
    scale = max(cc[:3])
    tol_len, tol_ang = max(2e-5, 1e-7 * cond) * scale, max(5e-3, 1e-5 * cond)
    ok_t = np.allclose(t, np.round(t)) and round(np.linalg.det(t)) == 1
    ref.check(ok_t, f"{label}: transform {t.tolist()}")
    # the transform applied to the exact input gives the reduced cell
    tp = params_of_basis(t @ lat) if ok_t else [0] * 6
    for name, want in (("cctbx", cc), ("spglib", sp_par)):
        ref.check(same_reduced(red, want, tol_len, tol_ang, scale),
                  f"{label}: reduced {red.tolist()} {name} {list(want)}")
        ref.check(same_reduced(np.array(tp), want, 2e-5 * scale + 0.3 * (cond > 1e4), 5e-3 + 0.3 * (cond > 1e4), scale),
                  f"{label}: T G T^T {tp} {name} {list(want)}")


def skew(p, kmax):
    """The cell of the same lattice on a random basis with coefficients up to kmax."""
    lat = np.array(uctbx.unit_cell(tuple(p)).orthogonalization_matrix()).reshape(3, 3).T
    while True:
        m = rng.integers(-kmax, kmax + 1, (3, 3))
        if round(np.linalg.det(m)) == 1:
            return params_of_basis(m @ lat)


for _ in range(60):
    p = random_cell()
    add("niggli", p, lambda r, p=p: check_niggli(r, p, "random"))
for _ in range(40):
    # bases that need coefficients beyond 2: the transform is followed through the steps
    p = skew(random_cell(), 4)
    if min(p[3:]) > 3 and max(p[3:]) < 177:
        add("niggli", p, lambda r, p=p: check_niggli(r, p, "skewed"))
near = ([5, 5, 5, 90, 90, 90], [4, 4, 7, 90, 90, 120], [6, 6, 6, 60, 60, 60], [5, 5, 5, 109.4712206, 109.4712206,
        109.4712206], [4, 5, 6, 90, 90, 90], [7, 7, 7, 75, 75, 75], [3, 3, 9, 90, 90, 90], [5, 6, 7, 90, 100, 90])
for base in near:
    for _ in range(6):
        p = [x * (1 + rng.uniform(-1e-6, 1e-6)) for x in base]
        q = skew(p, 2)
        if min(q[3:]) > 3 and max(q[3:]) < 177:
            add("niggli", q, lambda r, q=q, base=base: check_niggli(r, q, f"near {base}"))


def check_vect(r, m):
    v = np.array(r, dtype=float)
    p = params_of_basis(m)
    cc = list(uctbx.unit_cell(tuple(p)).niggli_cell().parameters())
    ok = int(v[0]) == 0 and np.allclose(niggli_metric(list(v[1:7])), niggli_metric(cc), atol=1e-4 * max(p[:3]) ** 2)
    ref.check(ok, f"nigglivect {m.tolist()}: {v[1:7].tolist()} cctbx {cc}")
    t = v[7:16].reshape(3, 3)
    close(f"nigglivect {m.tolist()} T G T^T", t @ (m @ m.T) @ t.T, metric(list(v[1:7])), 0, 1e-4 * max(p[:3]) ** 2)


for _ in range(20):
    m = rng.normal(size=(3, 3)) * 5
    if abs(np.linalg.det(m)) > 5:
        add("nigglivect", m.ravel(), lambda r, m=m: check_vect(r, m))

# ---- Niggli reduction of hard cells: near 60, 90 and 120 degrees, needles
# and plates, on skewed bases.  The input is the single-precision cell the
# driver stores; the reduction must be T G T^T of that cell with T integral
# of determinant 1, and equal spglib's reduced cell or the other valid form.
def f32(p):
    return [float(np.float32(x)) for x in p]


def frame_rows(p):
    return np.array(uctbx.unit_cell(tuple(p)).orthogonalization_matrix()).reshape(3, 3).T


def krivy_gruber_passes(g):
    """Passes of the eight steps, one multiple taken off per step, on the
    metric g with the tolerance of the reduction."""
    A, B, C = g[0][0], g[1][1], g[2][2]
    xi, eta, zeta = 2 * g[1][2], 2 * g[0][2], 2 * g[0][1]
    eps = 1e-4 * (A * B * C) ** (1 / 6)
    ex = lambda x, y: x - eps > y
    eq = lambda x, y: not ex(x, y) and not ex(y, x)
    s = lambda x: -1 if x < -eps else 1
    t = lambda x: 0 if abs(x) < eps else s(x)
    for n in range(1, 100000):
        if ex(A, B) or (eq(A, B) and ex(abs(xi), abs(eta))):
            A, B, xi, eta = B, A, eta, xi
        if ex(B, C) or (eq(B, C) and ex(abs(eta), abs(zeta))):
            B, C, eta, zeta = C, B, zeta, eta
            continue
        if t(xi) * t(eta) * t(zeta) > 0:
            xi, eta, zeta = abs(xi), abs(eta), abs(zeta)
        else:
            xi, eta, zeta = -abs(xi), -abs(eta), -abs(zeta)
        if ex(abs(xi), B) or (eq(xi, B) and ex(zeta, 2 * eta)) or (eq(xi, -B) and zeta < -eps):
            k = s(xi)
            C, eta, xi = B + C - k * xi, eta - k * zeta, xi - 2 * k * B
        elif ex(abs(eta), A) or (eq(eta, A) and ex(zeta, 2 * xi)) or (eq(eta, -A) and zeta < -eps):
            k = s(eta)
            C, xi, eta = A + C - k * eta, xi - k * zeta, eta - 2 * k * A
        elif ex(abs(zeta), A) or (eq(zeta, A) and ex(eta, 2 * xi)) or (eq(zeta, -A) and eta < -eps):
            k = s(zeta)
            B, xi, zeta = A + B - k * zeta, xi - k * eta, zeta - 2 * k * A
        elif (A + B + xi + eta + zeta < -eps
              or (abs(A + B + xi + eta + zeta) < eps and 2 * (A + eta) + zeta > eps)):
            C, xi, eta = A + B + C + xi + eta + zeta, 2 * B + xi + zeta, 2 * A + eta + zeta
        else:
            return n
    return n


def check_hard(r, p, kind, precise=False):
    """precise: the cell given in double precision (the nigglid command) and
    compared with the reduction of that cell, not of its single-precision
    rounding.  A cell refused after the passes allowed must need more than
    about 100 of them."""
    label = f"niggli {kind} {p}" + (" (double)" if precise else "")
    if int(float(r[0])) == 2:
        n = krivy_gruber_passes(metric((list if precise else f32)(p)))
        ref.check(n > 90, f"{label}: refused after the passes allowed, where {n} passes reduce it")
        counts["pass limit"] = counts.get("pass limit", 0) + 1
        return
    answer = niggli_answer(r, label)
    if answer is None:
        return
    red, t = answer
    ok_t = np.allclose(t, np.round(t)) and round(np.linalg.det(t)) == 1
    if not ref.check(ok_t, f"{label}: transform {t.tolist()}"):
        return
    given = list if precise else f32
    lat = frame_rows(given(p))
    got = params_of_basis(np.round(t) @ lat)
    ref.check(np.allclose(got[:3], red[:3], rtol=2e-6, atol=0) and np.allclose(got[3:], red[3:], atol=2e-4),
              f"{label}: reduced {red.tolist()} but T G T^T gives {got}")
    sp = spglib.niggli_reduce(lat, eps=1e-5)
    if sp is None:  # spglib gives up on some needles: cctbx's reduction instead
        counts["cctbx"] = counts.get("cctbx", 0) + 1
        want = list(uctbx.unit_cell(tuple(given(p))).niggli_cell().parameters())
    else:
        want = params_of_basis(np.array(sp))
    scale = max(want[:3])
    # On a boundary of the reduced domain (within the tolerance of the
    # reduction) the other side is as valid: the same shortest lengths, and
    # the Niggli inequalities hold.
    gm = niggli_metric(list(red))
    eps = 2e-4 * np.prod(given(p)[:3]) ** (1 / 3)  # twice the tolerance of the reduction
    other = (np.allclose(np.sort(red[:3]), np.sort(want[:3]), rtol=1e-4) and gm[0] <= gm[1] + eps and gm[1] <= gm[2] + eps
             and abs(gm[3]) <= gm[1] + eps and abs(gm[4]) <= gm[0] + eps and abs(gm[5]) <= gm[0] + eps
             and (min(gm[3:]) > -eps or max(gm[3:]) < eps) and sum(gm) - gm[2] > -eps)
    ref.check(other or same_reduced(red, want, 2e-5 * scale, 2e-3, scale),
              f"{label}: reduced {red.tolist()} spglib {want}")
    counts[kind.split()[0]] = counts.get(kind.split()[0], 0) + 1
    if other and not same_reduced(red, want, 2e-5 * scale, 2e-3, scale):
        counts["other form"] = counts.get("other form", 0) + 1


def check_params(r, p, kind, precise=False):
    """The six-value form: angles of which one stands a degree or less below
    the sum of the other two (as given, in single or double precision) are
    refused; the others are reduced as check_hard says."""
    al, be, ga = (list if precise else f32)(p)[3:]
    if ga + 1 > al + be or be + 1 > al + ga or al + 1 > be + ga:
        ref.check(int(float(r[0])) == 1, f"niggli {kind} {p}: angles refused")
        counts["refused angles"] = counts.get("refused angles", 0) + 1
        return
    check_hard(r, p, kind, precise)


hard_rng = np.random.default_rng(20261227)  # apart from the stream of the other cases


def unimodular(kmax):
    while True:
        m = hard_rng.integers(-kmax, kmax + 1, (3, 3))
        if round(np.linalg.det(m)) == 1:
            return m


def hard_cell():
    kind = hard_rng.choice(["special", "needle", "plate"])
    if kind == "special":
        a = hard_rng.uniform(3, 12)
        ang = [hard_rng.choice([60.0, 90.0, 120.0]) for _ in range(3)]
        if 2 * max(ang) >= sum(ang) + 1 or ang == [120.0] * 3 or sum(ang) >= 359:
            ang = [90.0, 90.0, 120.0]
        lens = [a * hard_rng.choice([1.0, 1.0, hard_rng.uniform(1, 2)]) for _ in range(3)]
        ang = [x + hard_rng.choice([0.0, hard_rng.uniform(-1e-3, 1e-3)]) for x in ang]
        base = lens + ang
    elif kind == "needle":
        base = [hard_rng.uniform(2, 15), hard_rng.uniform(200, 1200), hard_rng.uniform(3, 15), hard_rng.uniform(85, 95),
                hard_rng.uniform(85, 95), hard_rng.uniform(0.5, 5)]
        base[1] = base[0] * hard_rng.uniform(40, 100)
    else:
        s = hard_rng.uniform(2, 6)
        base = [s * hard_rng.uniform(20, 60), s * hard_rng.uniform(20, 60), s, hard_rng.uniform(80, 100), hard_rng.uniform(80, 100),
                hard_rng.uniform(60, 120)]
    try:
        q = params_of_basis(unimodular(hard_rng.choice([1, 2])) @ frame_rows(base))
    except ValueError:
        return None, kind
    if min(q[3:]) < 0.3 or max(q[3:]) > 179.7:
        return None, kind
    # a lattice, not a plane, in single precision
    g = metric(f32(q))
    if np.linalg.det(g) < 1e-6 * np.prod(np.diag(g)):
        return None, kind
    return q, kind


HARD = 3000
counts = {}
made = 0
while made < HARD:
    q, kind = hard_cell()
    if q is None:
        continue
    made += 1
    # The six values: a skewed basis may be too near singular for a cell
    # record in single precision, not for the reduction.
    add("nigglip", q, lambda r, q=q, kind=kind: check_params(r, q, kind))
    add("nigglid", q, lambda r, q=q, kind=kind: check_params(r, q, kind, precise=True))
for q in ([10.1911092, 13.7987362, 13.1566355, 162.451754, 154.64863, 42.3914875],
          [1052.68834, 526.310118, 11.9724705, 89.99, 89.99, 0.65], [18.78, 11.83, 29.01, 11.54, 127.97, 138.94]):
    add("niggli", q, lambda r, q=q: check_hard(r, q, "reported"))
    add("nigglip", q, lambda r, q=q: check_params(r, q, "reported (six values)"))
# A needle whose single-precision rounding reduces to a = 11.6935 where the
# cell as given reduces to 11.7007.
add("nigglid", [599.03852, 901.954729, 455.240891, 59.708736, 40.5400867, 100.245137],
    lambda r: check_params(r, [599.03852, 901.954729, 455.240891, 59.708736, 40.5400867, 100.245137], "reported", True))

# ---- two-fold axes and conventional cells of the Bravais lattices
centrings = {"P": np.eye(3), "C": np.array(prim_rows["C"]), "I": np.array(prim_rows["I"]),
             "F": np.array(prim_rows["F"]), "R": np.array(prim_rows["R"])}
kinds = {  # lattice: (centring, axes, messages, volume ratio)
    "cP": ("P", 9, ["Cubic, Primitive cell"], 1), "cI": ("I", 9, ["Cubic, I-centred cell"], 2),
    "cF": ("F", 9, ["Cubic, F-centred cell"], 4), "tP": ("P", 5, ["Tetragonal, Primitive cell"], 1),
    "tI": ("I", 5, ["Tetragonal, I-centred cell"], 2), "hP": ("P", 7, ["Hexagonal, Primitive cell"], 1),
    "hR": ("R", 3, ["Rhombohedral, obverse setting cell", "Rhombohedral, reverse setting cell"], 3),
    "oP": ("P", 3, ["Orthorhombic, Primitive cell"], 1),
    "oC": ("C", 3, [f"Orthorhombic, {x}-centred cell" for x in "ABC"], 2),
    "oI": ("I", 3, ["Orthorhombic, I-centred cell"], 2), "oF": ("F", 3, ["Orthorhombic, F-centred cell"], 4),
    "mP": ("P", 1, ["Monoclinic, primitive cell"], 1),
    "mC": ("C", 1, [f"Monoclinic, {x}-centred cell" for x in "ACI"], 2), "aP": ("P", 0, [], 1)}


def conventional_params(kind):
    a = rng.uniform(3, 8)
    r = lambda: a * rng.uniform(1.15, 2.0)
    fam = kind[0]
    if fam == "c":
        return [a, a, a, 90, 90, 90]
    if fam == "t":
        return [a, a, r(), 90, 90, 90]
    if fam == "h":
        return [a, a, r() * (1.6 if kind == "hR" else 1), 90, 90, 120]
    if fam == "o":
        b = r()
        return [a, b, b * rng.uniform(1.15, 1.6), 90, 90, 90]
    if fam == "m":
        return [a, r(), r(), 90, rng.uniform(95, 118), 90]
    return random_cell()


def lattice_twofolds(p):
    g = lattice_symmetry.group(uctbx.unit_cell(tuple(p)), max_delta=3.0)
    return sum(1 for op in g.smx() if op.r().info().type() == 2)


def check_conv(r, words, kind, p_conv, n_want):
    cent, _, msgs, ratio = kinds[kind]
    label = f"conv {kind} {p_conv}"
    n, ok, det = int(r[0]), int(r[1]), int(r[2])
    ref.check(n == n_want, f"{label}: {n} two-fold axes, cctbx {n_want}")
    if kind == "aP":
        ref.check(ok == 0, label + ": triclinic accepted")
        return
    msg = words.split("|", 1)[1]
    ref.check(ok == 1 and msg in msgs, f"{label}: ok {ok} message '{msg}'")
    ref.check(det == ratio or (ratio == 4 and det >= 3), f"{label}: determinant {det}")
    cell = list(r[3:9])
    v_want = uctbx.unit_cell(tuple(p_conv)).volume()
    ref.check(abs(uctbx.unit_cell(tuple(cell)).volume() / v_want - 1) < 1e-4, f"{label}: cell {cell}")
    if kind[0] in "cth":  # a = b (= c) and c along the main axis
        close(label + " lengths", cell[:3], p_conv[:3], 1e-4, 0)
        close(label + " angles", sorted(cell[3:]), sorted(p_conv[3:]), 0, 0.05)
    elif kind[0] == "o":
        close(label + " lengths", sorted(cell[:3]), sorted(p_conv[:3]), 1e-4, 0)
    else:  # b along the axis; a and c the shortest basis of the net perpendicular to it, beta obtuse
        u = np.array([p_conv[0], 0.0])
        w = p_conv[2] * np.array([math.cos(math.radians(p_conv[4])), math.sin(math.radians(p_conv[4]))])
        while True:  # Lagrange-Gauss reduction of the net
            if u @ u > w @ w:
                u, w = w, u
            k = round((u @ w) / (u @ u))
            if k == 0:
                break
            w = w - k * u
        close(label + " b, a, c", [cell[1], cell[0], cell[2]], [p_conv[1], np.linalg.norm(u), np.linalg.norm(w)], 1e-4, 0)
        ref.check(cell[4] >= 90, f"{label}: beta {cell[4]}")


for kind, (cent, naxes, _, _) in kinds.items():
    made = 0
    for _ in range(40):
        if made == 6:
            break
        pc = conventional_params(kind)
        basis = centrings[cent] @ frame_a(pc).T  # rows: primitive vectors
        red = list(uctbx.unit_cell(tuple(params_of_basis(basis))).niggli_cell().parameters())
        n_want = lattice_twofolds(red)
        if n_want != naxes:
            continue  # a metric of higher symmetry by chance
        made += 1
        cases.append((f"conv {fmt(red)} 3.0", None))
        cases[-1] = (cases[-1][0], lambda r, line=None, kind=kind, pc=pc, n=n_want: (kind, pc, n))
    ref.check(made == 6, f"only {made} lattices of kind {kind} made")

# ---- run
out = ref.run_driver([], stdin="\n".join(c for c, _ in cases) + "\n").splitlines()
ref.check(len(out) == len(cases), f"driver answered {len(out)} of {len(cases)} cases")
for (cmd, checker), line in zip(cases, out):
    words = line.split()
    if not ref.check(words and words[0] == cmd.split()[0], f"answer {line[:40]} to {cmd[:40]}"):
        continue
    if words[0] == "conv":
        kind, pc, n = checker(None)
        check_conv([float(x) for x in line.split("|")[0].split()[1:]], line, kind, pc, n)
        continue
    checker([float(x) for x in words[1:]])
print("Niggli reduction of hard cells:", counts)
ref.finish()
