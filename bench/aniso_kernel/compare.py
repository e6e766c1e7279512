#!/usr/bin/python3
"""Sf_Nuclear with anisotropic betas and all derivatives beside cctbx's
direct structure factors and gradients, in one run.

    /usr/bin/python3 bench/aniso_kernel/compare.py BUILD_DIR [--check]

Structure: Zn2(dobdc) of examples/zn2dobdc (R -3, 9 atoms, 18 images of
each), every atom anisotropic (betas from its Biso with a random
anisotropic part), neutrons (cctbx's neutron table), the reflections of the
asymmetric unit down to d = 0.98 A (about 1,000).  Derivatives: x, y, z,
Biso, occupancy and the six betas of every atom (99 parameters).

cctbx: xray.structure_factors.from_scatterers(algorithm="direct") for F,
then xray.structure_factors.gradients for the same target T = sum w |F|^2
(d_target_d_f_calc = 2 w F), sites, u_star and occupancies.  The program:
one pass of Sf_Nuclear over the list with its derivative vector, and the
same weighted sum.  Before any time is printed |F|^2 and the gradients are
checked against cctbx after one common scale (the program's occupancy and
operator conventions differ by a constant): max relative deviation 1e-4 for
F^2, 2e-3 of the largest gradient of each kind.  --check stops there.

Times: best of ROUNDS rounds, each side best of its own repeats, in ms per
pass over the list; ratio = cctbx / program (above 1: the program is faster).
"""
import os
import subprocess
import sys
import time

import numpy as np
from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex

ROUNDS = 3
D_MIN = 0.98


def atoms_of(pcr):
    """Label, type, x, y, z, Biso, occupancy of the atom lines; the cell."""
    lines = open(pcr).read().splitlines()
    atoms, cell = [], None
    for i, l in enumerate(lines):
        if l.startswith("!Atom   Typ"):
            j = i + 1
            while not lines[j].startswith("!"):
                w = lines[j].split()
                atoms.append((w[0], w[1], *map(float, w[2:7])))
                j += 2
        if l.startswith("!     a          b         c"):
            cell = tuple(map(float, lines[i + 1].split()[:6]))
    return atoms, cell


def main():
    build = sys.argv[1]
    check_only = "--check" in sys.argv
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    pcr = os.path.join(root, "examples", "zn2dobdc", "zn2dobdc.pcr")
    exe = os.path.join(build, "bench", "aniso_kernel", "bench_aniso_kernel")
    atoms, cell = atoms_of(pcr)
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol="R -3 :H")
    uc = cs.unit_cell()
    rng = np.random.default_rng(7)
    scatterers = flex.xray_scatterer()
    betas = []
    for lab, typ, x, y, z, b, occ in atoms:
        u_iso = adptbx.b_as_u(b)
        u_cart = np.diag([u_iso] * 3) + 0.3 * u_iso * (lambda a: (a + a.T) / 2)(rng.uniform(-1, 1, (3, 3)))
        u_cart = tuple(u_cart[i, j] for i, j in ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)))
        u_star = adptbx.u_cart_as_u_star(uc, u_cart)
        # Round the betas as the program reads them (single precision).
        beta = [float(np.float32(v)) for v in adptbx.u_star_as_beta(u_star)]
        betas.append(beta)
        element = typ.capitalize()
        sc = xray.scatterer(label=lab, site=(x, y, z), u=adptbx.beta_as_u_star(beta), occupancy=occ,
                            scattering_type=element)
        sc.flags.set_use_u_aniso(True)
        sc.flags.set_use_u_iso(False)
        scatterers.append(sc)
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    xs.scattering_type_registry(table="neutron")
    ms = miller.build_set(cs, anomalous_flag=False, d_min=D_MIN)
    w = rng.uniform(0.5, 1.5, ms.size())
    text = "".join(f"{a[0]} " + " ".join(repr(v) for v in b) + "\n" for a, b in zip(atoms, betas)) + "end\n"
    text += "".join(f"{h} {k} {l} {wi!r}\n" for (h, k, l), wi in zip(ms.indices(), w))

    def ours(repeat):
        out = subprocess.run([exe, pcr, str(repeat)], input=text, capture_output=True, text=True, check=True).stdout
        v = out.split()
        t, n, p = float(v[0]), int(v[1]), int(v[2])
        return t * 1e-9, np.array(v[3:3 + n], float), np.array(v[3 + n:3 + n + p], float)

    def theirs():
        for sc in xs.scatterers():
            sc.flags.set_grad_site(True)
            sc.flags.set_grad_u_aniso(True)
            sc.flags.set_grad_occupancy(True)
        f = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
        dT = flex.complex_double(list(2.0 * w * np.array(f.data())))
        g = xray.structure_factors.gradients(miller_set=ms)(
            xray_structure=xs, u_iso_refinable_params=None, miller_set=ms, d_target_d_f_calc=dT, n_parameters=0,
            algorithm="direct")
        return np.abs(np.array(f.data())) ** 2, g

    t_ours, F2, grad = ours(3)
    F2c, g = theirs()
    k = float(np.dot(F2, F2c) / np.dot(F2c, F2c))
    dev = np.max(np.abs(F2 - k * F2c)) / np.max(np.abs(k * F2c))
    print(f"{len(F2)} reflections, {len(grad)} parameters; F^2 scale {k:.6g}, max deviation {dev:.2e}")
    ok = dev <= 1e-4
    ours_g = grad.reshape(len(atoms), 11)
    d_site = np.array(g.d_target_d_site_frac()).reshape(-1, 3)
    d_ustar = np.array(g.d_target_d_u_star()).reshape(-1, 6)
    d_occ = np.array(g.d_target_d_occupancy())
    for name, mine, want in (("xyz", ours_g[:, 0:3], k * d_site), ("betas", ours_g[:, 5:11], k * d_ustar / (2 * np.pi**2)),
                             ("occupancy", ours_g[:, 4], k * d_occ)):
        e = np.max(np.abs(mine - want)) / np.max(np.abs(want))
        print(f"  gradient {name}: max deviation {e:.2e} of the largest")
        ok = ok and e <= 2e-3
    if not ok:
        sys.exit("the program and cctbx differ")
    if check_only:
        return
    best_ours = best_theirs = float("inf")
    for _ in range(ROUNDS):
        best_ours = min(best_ours, ours(20)[0])
        t = float("inf")
        for _ in range(5):
            t0 = time.perf_counter()
            theirs()
            t = min(t, time.perf_counter() - t0)
        best_theirs = min(best_theirs, t)
    print(f"Sf_Nuclear, every atom anisotropic, all derivatives: {best_ours * 1e3:8.2f} ms per pass")
    print(f"cctbx direct F + gradients (sites, u_star, occ):      {best_theirs * 1e3:8.2f} ms")
    print(f"ratio cctbx / program: {best_theirs / best_ours:.2f}  (load {os.getloadavg()[0]:.1f})")


if __name__ == "__main__":
    main()
