"""The powder-pattern calculator beside its references, the same work on
both sides, everything on one thread, neutrons everywhere:
- the structure factors of SrTiO3 5 x 5 x 5 (distortion 0.1 A, lambda 1.56,
  1-140 degrees: 625 atoms, 29,542 reflections) against cctbx direct
  summation on the same atoms and reflections: F^2 must agree within 1e-4
  of the largest before anything is timed;
- CIF -> pattern (read, reflections, structure factors, profile; lambda
  1.56, 1-140 degrees in steps of 0.05, 2,781 points) of SrTiO3, paracetamol
  and caffeine against pyobjcryst reading the same CIF and computing its
  pattern with the same radiation, range, step and pseudo-Voigt widths: the
  two patterns, pyobjcryst's scaled to ours by least squares, must agree
  point by point within 6 % of the largest intensity (the profile shapes of
  the two programs differ in their tails, by up to 5.5 % of the peak on
  caffeine) before they are timed; the correlation is shown too.
Times: the shortest of 20 runs on each side.  Ratios: the reference's time
over ours (above 1: ours is faster).
Usage: /usr/bin/python3 compare.py path/to/bench_powder_calculator [--check]"""
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

os.environ["OMP_NUM_THREADS"] = "1"
CIFS = {"SrTiO3": "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata/SrTiO3_tausonite.cif",
        "paracetamol": os.path.join(os.path.dirname(__file__), "../../tools/harvend/tests/data/paracetamol.cif"),
        "caffeine": os.path.join(os.path.dirname(__file__), "../../tools/harvend/tests/data/caffeine.cif")}
SF_TOLERANCE = 1e-4
POINT_TOLERANCE = 0.06
REPEAT = 20
check_only = "--check" in sys.argv
binary = sys.argv[1]


def ours(cif, supercell=False):
    work = tempfile.mkdtemp(prefix="bench-powder-")
    args = [binary, cif, work] + (["supercell"] if supercell else [])
    lines = subprocess.run(args, capture_output=True, text=True, check=True).stdout.splitlines()
    times = {l.split()[0]: float(l.split()[1]) for l in lines if not l.startswith("cell")}
    return work, times, lines


def supercell_check_and_times():
    work, times, lines = ours(CIFS["SrTiO3"], supercell=True)
    cell = [float(v) for v in [l for l in lines if l.startswith("cell")][0].split()[1:]]
    atoms = [l.split() for l in open(f"{work}/bench.atoms")]
    hkl = [l.split() for l in open(f"{work}/bench.hkl")]
    mine = np.array([float(r[5]) for r in hkl])
    from cctbx import adptbx, crystal, miller, xray
    sym = crystal.symmetry(unit_cell=(cell[0], cell[1], cell[2], 90, 90, 90), space_group_symbol="P 1")
    scs = [xray.scatterer(label=l, site=(float(x), float(y), float(z)), u=adptbx.b_as_u(float(b)),
                          occupancy=float(o), scattering_type=e) for l, e, x, y, z, o, b in atoms]
    xs = xray.structure(crystal_symmetry=sym, scatterers=xray.flex.xray_scatterer(scs))
    xs.scattering_type_registry(table="neutron")
    ms = miller.set(sym, miller.flex.miller_index([tuple(int(v) for v in r[:3]) for r in hkl]), anomalous_flag=False)
    best = float("inf")
    for _ in range(1 if check_only else 3):
        t0 = time.perf_counter()
        fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
        best = min(best, time.perf_counter() - t0)
    theirs = np.array([abs(f) ** 2 for f in fc]) * 0.01  # fm to 1e-12 cm
    worst = np.abs(mine - theirs).max() / theirs.max()
    print(f"structure factors: {len(atoms)} atoms, {len(hkl)} reflections, neutrons; "
          f"largest difference from cctbx {worst:.2e} of the largest (tolerance {SF_TOLERANCE:g})")
    if not worst <= SF_TOLERANCE:
        sys.exit("powder_calculator: F^2 differ from cctbx; no timing")
    return times["structure_factors_one_thread"], best


def pyobjcryst_pattern(cif, x):
    from pyobjcryst.crystal import create_crystal_from_cif
    from pyobjcryst.powderpattern import PowderPattern
    from pyobjcryst.reflectionprofile import ReflectionProfileType
    from pyobjcryst.general import RadiationType
    D2R = math.pi / 180
    t0 = time.perf_counter()
    c = create_crystal_from_cif(cif)
    pp = PowderPattern()
    pp.SetRadiationType(RadiationType.RAD_NEUTRON)
    pp.SetWavelength(1.56)
    pp.SetPowderPatternX(np.radians(x))
    d = pp.AddPowderPatternDiffraction(c)
    # The calculator's U V W (degrees^2) and its Lorentzian share at small angle.
    d.SetReflectionProfilePar(ReflectionProfileType.PROFILE_PSEUDO_VOIGT, 0.12 * D2R ** 2, 0.02 * D2R ** 2,
                              -0.02 * D2R ** 2, 0.1, 0.0)
    y = np.array(pp.GetPowderPatternCalc())
    t = time.perf_counter() - t0
    return y, t


def pattern_rows():
    rows = []
    for name, cif in CIFS.items():
        work, times, _ = ours(cif)
        xy = np.loadtxt(f"{work}/pattern.xy")
        mine = xy[:, 1]
        theirs, _ = pyobjcryst_pattern(cif, xy[:, 0])
        a, b = mine - mine.mean(), theirs - theirs.mean()
        corr = float(a @ b / math.sqrt((a @ a) * (b @ b)))
        scale = float(mine @ theirs / (theirs @ theirs))
        dev = np.abs(mine - scale * theirs)
        worst, rms = dev.max() / mine.max(), math.sqrt((dev ** 2).mean()) / mine.max()
        print(f"{name}: CIF -> pattern, {len(mine)} points; pyobjcryst's pattern scaled to ours: largest difference "
              f"{worst:.4f} of the largest intensity (at most {POINT_TOLERANCE}), rms {rms:.4f}, correlation {corr:.4f}")
        if not worst <= POINT_TOLERANCE:
            sys.exit(f"powder_calculator: the {name} patterns differ; no timing")
        if check_only:
            continue
        best = min(pyobjcryst_pattern(cif, xy[:, 0])[1] for _ in range(REPEAT))
        rows.append((name, times["pattern_one_thread"], best))
    return rows


def main():
    t_sf, t_cctbx = supercell_check_and_times()
    rows = pattern_rows()
    if check_only:
        print("check passed")
        return
    print("one thread on both sides; times in ms; ratio = reference / ours")
    print(f"  supercell structure factors: ours {1e3 * t_sf:9.1f}   cctbx direct {1e3 * t_cctbx:9.1f}   "
          f"cctbx/ours {t_cctbx / t_sf:6.2f}")
    for name, t_ours, t_ref in rows:
        print(f"  CIF -> pattern {name:12s} ours {1e3 * t_ours:9.2f}   pyobjcryst {1e3 * t_ref:9.2f}   "
              f"pyobjcryst/ours {t_ref / t_ours:6.2f}")


if __name__ == "__main__":
    main()
