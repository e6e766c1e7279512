"""Structures as harvend input files, their cell content and the numpy pair
sum of G(r) that harvend is compared with (reference test and benchmark)."""
import math
import os

import numpy as np
import gemmi
import periodictable

DATA = os.environ.get("TELK_TEST_DATA_DIR", ".")
Z = {"Mg": 12, "Zn": 30, "K": 19, "H": 1, "C": 6, "N": 7, "O": 8, "Na": 11, "Cl": 17, "Ca": 20, "F": 9, "Cu": 29, "Ti": 22, "La": 57}


def structure_from_cif(name, biso_default=1.0):
    st = gemmi.read_small_structure(os.path.join(DATA, name))
    sg = gemmi.find_spacegroup_by_name(st.spacegroup_hm)
    sites = []
    for s in st.sites:
        b = 8 * math.pi ** 2 * s.u_iso if s.u_iso > 0 else biso_default
        sites.append((s.label, s.type_symbol, [s.fract.x, s.fract.y, s.fract.z], b))
    c = st.cell
    return (c.a, c.b, c.c, c.alpha, c.beta, c.gamma), sg, sites


def cell_content(cell, sg, sites):
    """Every atom of one cell (positions reduced, duplicates removed)."""
    out = []
    for label, el, x, b in sites:
        imgs = []
        for op in sg.operations():
            y = np.array(op.apply_to_xyz(x)) % 1.0
            if not any(np.all(np.abs(((y - z) + 0.5) % 1.0 - 0.5) < 1e-4) for z in imgs):
                imgs.append(y)
        out += [(el, y, b) for y in imgs]
    return out


def write_tkr(path, cell, sg, sites, radiation="X", rng=(1.0, 0.01, 8.0), extra_phase="", extra_pattern="", uij=None,
              chemical=False, occ=None):
    """Occupancies as site fractions (multiplicity / M), or 1.0 with chemical;
    occ: chemical occupancies by label (1.0 for the others)."""
    m = len(sg.operations())
    lines = ["PATTERN_1 1.0", "TITLE reference", f"RADIATION {radiation}",
             f"PDF_RANGE {rng[0]} {rng[1]} {rng[2]}", extra_pattern,
             "PHASE_1 1.0", "TITLE ref phase", "CELL " + " ".join(f"{v:.5f}" for v in cell),
             "SPGR " + sg.hm]
    for label, el, x, b in sites:
        mult = len(cell_content(cell, sg, [(label, el, x, b)]))
        o = (occ or {}).get(label, 1.0)
        lines.append(f"ATOM {label:6s} {el:3s} {x[0]:.6f} {x[1]:.6f} {x[2]:.6f} {b:.5f} {o if chemical else o * mult / m:.8f}")
        if uij is not None:
            lines.append("U_IJ " + " ".join(f"{u:.6f}" for u in uij[label]))
    lines.append(extra_phase)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def reference_gr(cell, content, r, scatter, count=False, occ=None):
    """Vectorised pair sum: each pair's Gaussian on the grid points within
    6 sigma of its distance (np.bincount over pairs x window).  occ: the
    occupancy of every atom of content; N, rho0 and <b> count them."""
    uc = gemmi.UnitCell(*cell)
    M = np.array(uc.orth.mat.tolist())
    frac = np.array([c[1] for c in content])
    b = np.array([scatter(c[0]) for c in content], dtype=float)
    B = np.array([c[2] for c in content], dtype=float)
    o = np.ones(len(content)) if occ is None else np.asarray(occ, dtype=float)
    n = o.sum()
    bavg = (o * b).sum() / n
    rho0 = n / uc.volume
    r0, dr = r[0], (r[-1] - r[0]) / (len(r) - 1)
    smax = math.sqrt(2 * B.max() / (8 * math.pi ** 2))
    rlo, rhi = max(r[0] - 7 * smax, 0.1), r[-1] + 7 * smax
    half = int(math.ceil(6 * smax / dr)) + 1
    off = np.arange(-half, half + 1)
    na = [int(math.ceil(rhi / L)) + 2 for L in cell[:3]]
    t = np.array([(i, j, k) for i in range(-na[0], na[0] + 1) for j in range(-na[1], na[1] + 1)
                  for k in range(-na[2], na[2] + 1)], dtype=float)
    G = np.zeros(len(r) + 2 * half + 2)
    npairs = 0
    for i in range(len(content)):
        d = frac[None, :, :] - frac[i][None, None, :] + t[:, None, :]
        dist = np.linalg.norm(d.reshape(-1, 3) @ M.T, axis=1).reshape(len(t), len(content))
        keep = (dist > rlo) & (dist < rhi)
        jj = np.nonzero(keep)[1]
        rd = dist[keep]
        npairs += len(rd)
        wd = o[i] * o[jj] * b[i] * b[jj] / bavg ** 2
        sd = np.sqrt((B[i] + B[jj]) / (8 * math.pi ** 2))
        k0 = np.rint((rd - r0) / dr).astype(int)
        idx = k0[:, None] + off[None, :]
        rr = r0 + idx * dr
        val = wd[:, None] * np.exp(-(rr - rd[:, None]) ** 2 / (2 * sd[:, None] ** 2)) / (sd[:, None] * math.sqrt(2 * math.pi))
        ok = (idx >= 0) & (idx < len(r))
        G[:len(r)] += np.bincount(idx[ok], weights=val[ok], minlength=len(r))[:len(r)]
    G = G[:len(r)] / (n * r) - 4 * math.pi * rho0 * r
    return (G, npairs) if count else G


def read_prf(path):
    r, g = [], []
    with open(path) as f:
        for line in f:
            if line.startswith("  ") and len(line) >= 47:
                r.append(float(line[2:11]))
                g.append(float(line[35:47]))
    return np.array(r), np.array(g)


def xray(el):
    return Z[el]


def neutron(el):
    return periodictable.elements.symbol(el).neutron.b_c




def aniso_gr(cell, sg, sites, uij, r, scatter):
    """The pair sum with anisotropic atoms: U (11 22 33 12 13 23, crystal axes)
    of every image turned by its operator, s^2 = d^T (U_i + U_j) d / r^2."""
    uc = gemmi.UnitCell(*cell)
    A = np.array(uc.orth.mat.tolist())
    Ainv = np.linalg.inv(A)
    N = np.diag(np.sqrt(np.diag(np.array(uc.frac.mat.tolist()) @ np.array(uc.frac.mat.tolist()).T)))
    frac, b, U = [], [], []
    for label, el, x, _ in sites:
        u = uij[label]
        Uc = A @ N @ np.array([[u[0], u[3], u[4]], [u[3], u[1], u[5]], [u[4], u[5], u[2]]]) @ N @ A.T
        imgs = []
        for op in sg.operations():
            y = np.array(op.apply_to_xyz(x)) % 1.0
            if any(np.all(np.abs(((y - z) + 0.5) % 1.0 - 0.5) < 1e-4) for z in imgs):
                continue
            imgs.append(y)
            R = A @ np.array(op.rot, dtype=float) / op.DEN @ Ainv
            frac.append(y)
            b.append(scatter(el))
            U.append(R @ Uc @ R.T)
    frac, b, U = np.array(frac), np.array(b, dtype=float), np.array(U)
    n = len(frac)
    rho0 = n / uc.volume
    na = [int(math.ceil((r[-1] + 8) / L)) + 2 for L in cell[:3]]
    t = np.array([(i, j, k) for i in range(-na[0], na[0] + 1) for j in range(-na[1], na[1] + 1)
                  for k in range(-na[2], na[2] + 1)], dtype=float)
    dr = (r[-1] - r[0]) / (len(r) - 1)
    G = np.zeros(len(r))
    for i in range(n):
        d = (frac[None, :, :] - frac[i][None, None, :] + t[:, None, :]).reshape(-1, 3) @ A.T
        dist = np.linalg.norm(d, axis=1)
        jj = np.tile(np.arange(n), len(t))
        keep = (dist > 0.1) & (dist > r[0] - 3) & (dist < r[-1] + 3)
        d, dist, jj = d[keep], dist[keep], jj[keep]
        Us = U[i][None] + U[jj]
        s2 = np.einsum("pi,pij,pj->p", d, Us, d) / dist ** 2
        sd = np.sqrt(s2)
        w = b[i] * b[jj] / b.mean() ** 2
        half = int(math.ceil(6 * sd.max() / dr)) + 1
        idx = np.rint((dist - r[0]) / dr).astype(int)[:, None] + np.arange(-half, half + 1)[None, :]
        val = w[:, None] * np.exp(-(r[0] + idx * dr - dist[:, None]) ** 2 / (2 * s2[:, None])) / (sd[:, None] * math.sqrt(2 * math.pi))
        ok = (idx >= 0) & (idx < len(r))
        G += np.bincount(idx[ok], weights=val[ok], minlength=len(r))[:len(r)]
    return G / (n * r) - 4 * math.pi * rho0 * r
