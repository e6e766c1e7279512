"""Time-of-flight and energy-dispersive patterns computed independently of the
C++ code: reflection lists and F^2 from cctbx, peak shapes in numpy/scipy
(back-to-back exponentials convolved with a pseudo-Voigt, its Lorentzian part
through the exponential integral of complex argument), the TCH width rule,
the absorption and Sabine extinction factors.  Used by the fixture generator
(tof_simulate.py) and by the end-to-end tests.
"""
import numpy as np
from scipy import special

LN2 = np.log(2.0)


def tch(hg, hl):
    """Total FWHM and mixing of the Thompson-Cox-Hastings pseudo-Voigt."""
    h = (hg**5 + 2.69269 * hg**4 * hl + 2.42843 * hg**3 * hl**2 + 4.47163 * hg**2 * hl**3
         + 0.07842 * hg * hl**4 + hl**5) ** 0.2
    q = hl / h
    return h, 1.36603 * q - 0.47719 * q**2 + 0.11116 * q**3


def pseudo_voigt(dt, h, eta):
    g = np.sqrt(4.0 * LN2 / np.pi) / h * np.exp(-4.0 * LN2 * (dt / h) ** 2)
    l = 2.0 / (np.pi * h) / (1.0 + 4.0 * (dt / h) ** 2)
    return (1.0 - eta) * g + eta * l


def _exp_erfc(u, y):
    """exp(u) erfc(y): as exp(u - y^2) erfcx(y) for y >= 0 (no overflow)."""
    pos = y >= 0.0
    out = np.empty_like(y)
    out[pos] = np.exp(u[pos] - y[pos] ** 2) * special.erfcx(y[pos])
    out[~pos] = np.exp(u[~pos]) * special.erfc(y[~pos])
    return out


def _exp_e1(z):
    """exp(z) E1(z); far from the origin by its asymptotic series (no overflow)."""
    z = np.asarray(z, dtype=complex)
    out = np.empty_like(z)
    far = np.abs(z) > 40.0
    near = ~far
    out[near] = np.exp(z[near]) * special.exp1(z[near])
    w = 1.0 / z[far]
    term = np.ones_like(w)
    acc = np.zeros_like(w)
    for k in range(12):
        acc += term
        term = term * (-(k + 1)) * w
    out[far] = w * acc
    return out


def b2b_pseudo_voigt(dt, alpha, beta, h, eta):
    """Back-to-back exponentials (rise alpha, decay beta) convolved with a
    pseudo-Voigt of FWHM h and mixing eta; unit area."""
    s2 = h * h / (8.0 * LN2)
    n = alpha * beta / (2.0 * (alpha + beta))
    rt = np.sqrt(2.0 * s2)
    y = (alpha * s2 + dt) / rt
    z = (beta * s2 - dt) / rt
    u = 0.5 * alpha * (alpha * s2 + 2.0 * dt)
    v = 0.5 * beta * (beta * s2 - 2.0 * dt)
    g = n * (_exp_erfc(u, y) + _exp_erfc(v, z))
    if np.all(eta == 0.0):
        return g
    p = alpha * dt + 0.5j * alpha * h
    q = -beta * dt + 0.5j * beta * h
    lor = -2.0 * n / np.pi * np.imag(_exp_e1(p) + _exp_e1(q))
    return (1.0 - eta) * g + eta * lor


def moderator_pseudo_voigt(dt, d, alpha, beta, h, eta, kappa, f):
    """Ikeda-Carpenter moderator pulse (fast rate alpha split by +-5 %, slow
    rate beta mixed in by R = exp(-81.799 / (kappa lambda^2)), lambda = d f)
    convolved with a pseudo-Voigt of FWHM h."""
    c = 0.05
    s2 = h * h / (8.0 * LN2)
    k = 1.0 / np.sqrt(2.0 * s2)
    lam = d * f
    R = np.exp(-81.799 / (kappa * lam * lam))
    rates = [alpha * (1.0 - c), alpha * (1.0 + c), alpha, beta]
    p0 = 0.25 * alpha * (1.0 - c * c) / (c * c)
    a1, a2 = rates[0], rates[1]
    w = [1.0 - R * a1 / (a1 - beta), 1.0 - R * a2 / (a2 - beta), -2.0 * (1.0 - R * alpha / (alpha - beta)),
         2.0 * R * alpha**2 * beta * c * c / ((a1 - beta) * (alpha - beta) * (a2 - beta))]
    g = sum(wi * _exp_erfc(ai / 2.0 * (ai * s2 - 2.0 * dt), (ai * s2 - dt) * k) for wi, ai in zip(w, rates))
    if np.all(eta == 0.0):
        return p0 * g
    lor = sum(wi * (-2.0 / np.pi) * np.imag(_exp_e1(ai * (-dt + 0.5j * h))) for wi, ai in zip(w, rates))
    return p0 * ((1.0 - eta) * g + eta * lor)


def absorption(lam, a1, a2, model, sin_theta=None):
    """Sample absorption of a time-of-flight reflection at wavelength lam;
    model 2 is the cylinder fit for the bank with sin(theta) = sin_theta."""
    if model == 2:
        s2 = sin_theta * sin_theta
        ca, cb = 1.71133 - 0.0368 * s2, -0.0927 - 0.375 * s2
        x = a1 * lam
        return np.exp(-(ca * x + cb * x * x))
    if model == 3:
        return np.exp(-a1 * lam)
    if model == 1:
        x = a1 * lam + a2
        return np.where(x <= 1e-3, 1.0 - x * (1.0 - 2.0 * x / 3.0), (1.0 - np.exp(-2.0 * x)) / (2.0 * np.maximum(x, 1e-12)))
    return np.ones_like(lam)


def extinction(lam, g, f2, vol, sin2):
    """Sabine extinction: Laue and Bragg parts mixed by sin^2(theta)."""
    if g <= 0.0:
        return np.ones_like(lam)
    x = g * f2 * (lam / vol) ** 2
    eb = 1.0 / np.sqrt(1.0 + x)
    y = 1.0 / np.maximum(x, 1e-30)
    el = np.where(x < 1.0, 1.0 - x / 2.0 + x**2 / 4.0 - 5.0 * x**3 / 48.0,
                  np.sqrt(2.0 / np.pi) * np.sqrt(y) * (1.0 - y / 8.0 - 3.0 * y**2 / 128.0 - 15.0 * y**3 / 1024.0))
    return el * (1.0 - sin2) + eb * sin2


def reflections(cell, space_group, atoms, d_min, d_max, radiation="neutron", anomalous=None):
    """h, k, l, multiplicity, d and |F|^2 (whole cell, its own Debye-Waller
    factors) from cctbx.  atoms: (label, element, x, y, z, Biso); anomalous:
    (f', f'') of every atom (X-rays)."""
    from cctbx import crystal, miller, xray
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=space_group)
    from cctbx.array_family import flex
    fp, fdp = anomalous or (0.0, 0.0)
    sc = flex.xray_scatterer([xray.scatterer(label=a[0], scattering_type=a[1], site=a[2:5], b=a[5], fp=fp, fdp=fdp)
                              for a in atoms])
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
    if radiation == "neutron":
        xs.scattering_type_registry(table="neutron")
    else:
        xs.scattering_type_registry(table="it1992")
    ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=False, d_min=d_min)
    d = np.array(ms.d_spacings().data())
    keep = d <= d_max
    ms = ms.select(flex.bool(keep.tolist()))
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    f2 = np.abs(np.array(f.data())) ** 2
    hkl = np.array(ms.indices())
    mult = np.array(ms.multiplicities().data())
    d = np.array(ms.d_spacings().data())
    return hkl, mult, d, f2, cs.unit_cell().volume()


def laz_reflections(path, d_min, d_max):
    """h, k, l, multiplicity, d and |F|^2 (barn, whole cell) of an NCrystal
    reflection list (ncrystal_ncmat2hkl --format=laz), and the cell volume."""
    vol = None
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                w = line[1:].split()
                if w[:1] == ["Vc"]:
                    vol = float(w[1])
                continue
            if line.strip():
                rows.append([float(v) for v in line.split()[:6]])
    a = np.array(rows)
    a = a[(a[:, 4] >= d_min) & (a[:, 4] <= d_max)]
    return a[:, :3].astype(int), a[:, 3], a[:, 4], a[:, 5], vol


def tof_pattern(x, refl, bank):
    """Calculated counts of one bank at times of flight x (microseconds)."""
    hkl, mult, d, f2, vol = refl
    b = bank
    L = 2.0 * np.sin(np.radians(b["tth"] / 2.0))
    t = b["zero"] + b["dtt1"] * d + b["dtt2"] * d * d
    if b.get("npr", 9) == 10:
        ne = 0.5 * special.erfc(b["width"] * (b["xcross"] - 1.0 / d))
        t = ne * (b["zero"] + b["dtt1"] * d) + (1.0 - ne) * (b["zerot"] + b["dtt1t"] * d - b["dtt2t"] / d)
    sig2 = b["sig0"] + b["sig1"] * d**2 + b["sig2"] * d**4
    gam = b["gam0"] + b["gam1"] * d + b["gam2"] * d**2
    hg = np.sqrt(8.0 * LN2 * sig2)
    h, eta = tch(hg, gam)
    if b.get("lorentz", True) is False:
        h, eta = hg, np.zeros_like(hg)
    if b.get("npr", 9) == 13:
        alpha = 1.0 / (b["alph0"] + b["alph1"] * L * d)
        beta = np.full_like(d, 1.0 / b["beta0"])
    elif b.get("npr", 9) == 10:
        alpha = 1.0 / (ne * (b["alph0"] + b["alph1"] * d) + (1.0 - ne) * (b["alph0t"] - b["alph1t"] / d))
        beta = 1.0 / (ne * (b["beta0"] + b["beta1"] * d) + (1.0 - ne) * (b["beta0t"] - b["beta1t"] / d))
    else:
        alpha = b["alph0"] + b["alph1"] / d
        beta = b["beta0"] + b["beta1"] / d**4
    lam = L * d
    f2t = f2 * np.exp(-2.0 * b["bover"] * (0.5 / d) ** 2) * b["f2_unit"]
    corr = absorption(lam, b["abs1"], 0.0, b["iabscor"], L / 2.0) * extinction(lam, b["ext"], f2t, vol, (L / 2.0) ** 2)
    inten = b["scale"] * 0.5 * L * d**4 * mult * f2t * corr
    y = np.full_like(x, b["bkg0"]) + b["bkg1"] * (x / b["bkpos"] - 1.0)
    # Every peak over the whole range: the Lorentzian tails reach far.
    for k in range(len(d)):
        if b.get("npr", 9) == 7:
            y += inten[k] * pseudo_voigt(x - t[k], h[k], eta[k])
        elif b.get("npr", 9) == 13:
            y += inten[k] * moderator_pseudo_voigt(x - t[k], d[k], alpha[k], beta[k], h[k], eta[k], b["kappa"], L)
        else:
            y += inten[k] * b2b_pseudo_voigt(x - t[k], alpha[k], beta[k], h[k], eta[k])
    return y, t


def ed_pattern(x, refl, pat):
    """Calculated counts of an energy-dispersive pattern at energies x (keV)."""
    hkl, mult, d, f2, vol = refl
    p = pat
    e = p["zero"] + p["ste1"] / d + p["ste2"] / d**2
    hg = np.sqrt(p["u"] * e**2 + p["v"] * e + p["w"])
    if p["npr"] == 7:
        hl = p["x"] * e + p["y"]
        h, eta = tch(hg, hl)
    else:
        h, eta = hg, p["eta0"] + p["xeta"] * e
    f2t = f2 * np.exp(-2.0 * p["bover"] * (0.5 / d) ** 2)
    inten = p["scale"] * d**2 * mult * f2t
    y = np.full_like(x, p["bkg0"]) + p["bkg1"] * (x / p["bkpos"] - 1.0)
    for k in range(len(d)):
        y += inten[k] * pseudo_voigt(x - e[k], h[k], eta[k])
    return y, e
