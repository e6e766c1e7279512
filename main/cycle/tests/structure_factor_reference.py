"""The structure factor with derivatives of a five-atom X-ray phase against
cctbx's direct summation: A, B and the phase angle of F(h), |F(h)|^2 and the
mean of |F(h)|^2 and |F(-h)|^2, for a centric group (Pnma) and two acentric
ones (P 21 21 21, and P 1 21 1 with beta 103), with an anisotropic atom and
the anomalous terms of the driver's species (Fe carries f'')."""
import math
import os
import tempfile

import telk_reference as ref

np = ref.require("numpy")
crystal = ref.require("cctbx.crystal")
xray = ref.require("cctbx.xray")
miller = ref.require("cctbx.miller")
adptbx = ref.require("cctbx.adptbx")
flex = ref.require("cctbx.array_family.flex")

src = os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "kernels", "tests", "data", "pnma-x.pcr")
base = open(src).read()
# O2 anisotropic: N_t 2 and a betas line.
BETAS = (0.004, 0.002, 0.006, 0.0008, -0.0005, 0.0003)
old_o2 = "O2     O       0.28970  0.03730  0.71080  0.90000  1.00000   0   0   0    0\n" \
         "                  0.00     0.00     0.00     0.00     0.00\n"
ref.check(old_o2 in base, "the fixture's O2 line")
base = base.replace(old_o2, old_o2.replace("   0   0   0    0\n", "   0   0   2    0\n") +
                    "".join(f"{b:9.5f}" for b in BETAS) + "\n" + "     0.00" * 6 + "\n")
TYPES = {"Ca+2": "Ca2+", "Ti+4": "Ti4+", "O": "O", "Fe": "Fe"}

HKL = [(1, 0, 1), (1, 2, 3), (2, 1, 1), (0, 4, 0), (3, 1, 2), (1, 1, 5), (2, 3, 1), (-1, 2, 3), (4, 0, 2),
       (0, 1, 2), (3, 3, 3), (1, -2, 4), (5, 1, 0)]


def atoms_of(text):
    """Label, type, x, y, z, B, occupancy of each atom line."""
    out = []
    lines = text.splitlines()
    at = next(i for i, l in enumerate(lines) if "<--Space group symbol" in l) + 1
    while at < len(lines) and lines[at].split()[0] in ("Ca", "Ti", "O1", "O2", "Fe"):
        w = lines[at].split()
        out.append((w[0], w[1], *map(float, w[2:7])))
        at += 2 + (2 if w[9] == "2" else 0)
    return out


def case(name, group, cell):
    text = base.replace("P n m a                  <--", f"{group:<25s}<--")
    text = text.replace("   5.440000   7.640000   5.380000  90.000000  90.000000  90.000000",
                        "".join(f"{v:11.6f}" for v in cell))
    work = tempfile.mkdtemp(prefix="sfd-")
    path = os.path.join(work, "five.pcr")
    with open(path, "w") as f:
        f.write(text)
    out = ref.run_driver([path], stdin="".join("%d %d %d\n" % h for h in HKL)).splitlines()
    anom = {l.split()[1]: (float(l.split()[2]), float(l.split()[3])) for l in out if l.startswith("atom")}
    rows = np.array([[float(v) for v in l.split()] for l in out if not l.startswith("atom")])
    ref.check(len(rows) == len(HKL), f"{name}: one line per reflection")
    if len(rows) != len(HKL):
        return

    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    uc = sym.unit_cell()
    order = sym.space_group().order_z()
    scatterers = flex.xray_scatterer()
    for label, typ, x, y, z, b, occ in atoms_of(text):
        site_symmetry = sym.special_position_settings(min_distance_sym_equiv=0.01).site_symmetry((x, y, z))
        u_star = np.array(adptbx.u_iso_as_u_star(uc, adptbx.b_as_u(b)))
        if label == "O2":
            u_star += np.array(BETAS) / (2 * math.pi ** 2)
        fp, fdp = anom[label]
        sc = xray.scatterer(label=label, site=(x, y, z), u=tuple(u_star),
                            occupancy=occ * order / site_symmetry.multiplicity(), scattering_type=TYPES[typ],
                            fp=fp, fdp=fdp)
        scatterers.append(sc)
    xs = xray.structure(special_position_settings=sym.special_position_settings(min_distance_sym_equiv=0.01),
                        scatterers=scatterers)
    xs.scattering_type_registry(table="it1992")
    idx = flex.miller_index(HKL + [tuple(-v for v in h) for h in HKL])
    ms = miller.set(sym, idx, anomalous_flag=True)
    f = np.array(list(ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()))
    fp_, fm = f[:len(HKL)], f[len(HKL):]
    mean = (abs(fp_) ** 2 + abs(fm) ** 2) / 2
    one = abs(fp_) ** 2
    scale = abs(fp_).max()
    tol = 2e-3 * scale
    for i, h in enumerate(HKL):
        F2m, F2s, A, B, ph = rows[i]
        ref.check(abs(A - fp_[i].real) <= tol and abs(B - fp_[i].imag) <= tol,
                  f"{name} {h}: A, B {A:.5f} {B:.5f} against cctbx {fp_[i].real:.5f} {fp_[i].imag:.5f}")
        ref.check(abs(F2s - one[i]) <= 2 * tol * scale, f"{name} {h}: |F(h)|^2 {F2s:.4f} against {one[i]:.4f}")
        ref.check(abs(F2m - mean[i]) <= 2 * tol * scale, f"{name} {h}: Friedel mean {F2m:.4f} against {mean[i]:.4f}")
        if abs(fp_[i]) > 0.05 * scale:
            want = math.atan2(fp_[i].imag, fp_[i].real) % (2 * math.pi)
            d = (ph - want + math.pi) % (2 * math.pi) - math.pi
            ref.check(abs(d) <= 2e-3 and 0 <= ph < 2 * math.pi, f"{name} {h}: phase {ph:.5f} against {want:.5f}")
    # Anomalous terms present: the two intensity forms differ somewhere
    # (acentric), or coincide (centric).
    differ = np.abs(rows[:, 0] - rows[:, 1]).max() > 1e-3 * scale ** 2
    ref.check(differ == (name != "Pnma"), f"{name}: Friedel pairs differ only without a centre")


case("Pnma", "P n m a", (5.44, 7.64, 5.38, 90, 90, 90))
case("P212121", "P 21 21 21", (5.44, 7.64, 5.38, 90, 90, 90))
case("P21", "P 1 21 1", (5.44, 7.64, 5.38, 90, 103, 90))
ref.finish()
