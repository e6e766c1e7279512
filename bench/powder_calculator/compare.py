"""Side by side, in one run:
- the structure factors of SrTiO3 5 x 5 x 5 (distortion 0.1 A, neutrons,
  lambda 1.56, 1-140 degrees: 625 atoms, 29,542 reflections) against cctbx
  direct summation on the same atoms and reflections, and pymatgen's
  XRDCalculator on the same supercell (X-rays, its whole pattern);
- the unit cell's profile (2,781 points) against pyobjcryst's
  GetPowderPatternCalc of the same cell and range.
Ratios: the other side's time over ours.  --check compares the F^2 only.
Usage: /usr/bin/python3 compare.py path/to/bench_powder_calculator [--check]"""
import math
import subprocess
import sys
import tempfile
import time

import numpy as np

CIF = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata/SrTiO3_tausonite.cif"
check_only = "--check" in sys.argv
binary = sys.argv[1]
work = tempfile.mkdtemp(prefix="bench-powder-")
lines = subprocess.run([binary, CIF, work], capture_output=True, text=True, check=True).stdout.splitlines()
times = {l.split()[0]: float(l.split()[1]) for l in lines if not l.startswith("cell")}
cell = [float(v) for v in [l for l in lines if l.startswith("cell")][0].split()[1:]]
atoms = [l.split() for l in open(f"{work}/bench.atoms")]
hkl = [l.split() for l in open(f"{work}/bench.hkl")]
ours = np.array([float(r[5]) for r in hkl])

from cctbx import crystal, miller, xray, adptbx  # noqa: E402

sym = crystal.symmetry(unit_cell=(cell[0], cell[1], cell[2], 90, 90, 90), space_group_symbol="P 1")
scs = [xray.scatterer(label=l, site=(float(x), float(y), float(z)), u=adptbx.b_as_u(float(b)), occupancy=float(o),
                      scattering_type=e) for l, e, x, y, z, o, b in atoms]
xs = xray.structure(crystal_symmetry=sym, scatterers=xray.flex.xray_scatterer(scs))
xs.scattering_type_registry(table="neutron")
ms = miller.set(sym, miller.flex.miller_index([tuple(int(v) for v in r[:3]) for r in hkl]), anomalous_flag=False)
t0 = time.perf_counter()
fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
t_cctbx = time.perf_counter() - t0
theirs = np.array([abs(f) ** 2 for f in fc]) * 0.01  # fm to 1e-12 cm
worst = np.abs(ours - theirs).max() / theirs.max()
print(f"structure factors: {len(atoms)} atoms, {len(hkl)} reflections; largest difference from cctbx {worst:.2e}")
if worst > 1e-4:
    sys.exit("FAIL: F^2 differ from cctbx")
if check_only:
    print("check passed")
    sys.exit(0)
ours_t = times["structure_factors_threads"]
print(f"  ours (1 thread) {times['structure_factors_one_thread']:8.3f} s")
print(f"  ours (threads)  {ours_t:8.3f} s")
print(f"  cctbx direct    {t_cctbx:8.3f} s   ratio {t_cctbx / ours_t:6.1f}")
try:
    from pymatgen.core import Lattice, Structure
    from pymatgen.analysis.diffraction.xrd import XRDCalculator
    st = Structure(Lattice.from_parameters(cell[0], cell[1], cell[2], 90, 90, 90), [a[1] for a in atoms],
                   [[float(a[2]), float(a[3]), float(a[4])] for a in atoms])
    t0 = time.perf_counter()
    XRDCalculator(wavelength=1.56).get_pattern(st, two_theta_range=(1, 140))
    t_pmg = time.perf_counter() - t0
    print(f"  pymatgen XRD    {t_pmg:8.3f} s   ratio {t_pmg / ours_t:6.1f}")
except Exception as exc:  # noqa: BLE001
    print(f"  pymatgen unavailable: {exc}")
prof = times["profile_unit_cell"]
print(f"profile of the unit cell (2,781 points): ours {prof * 1e3:.3f} ms")
try:
    from pyobjcryst.crystal import create_crystal_from_cif
    from pyobjcryst.powderpattern import PowderPattern
    from pyobjcryst.reflectionprofile import ReflectionProfileType
    D2R = math.pi / 180
    c = create_crystal_from_cif(CIF)
    pp = PowderPattern()
    pp.SetWavelength(1.56)
    pp.SetPowderPatternX(np.radians(1.0 + 0.05 * np.arange(2781)))
    pp.GetOption(0).SetChoice(1)  # point values
    d = pp.AddPowderPatternDiffraction(c)
    d.SetReflectionProfilePar(ReflectionProfileType.PROFILE_PSEUDO_VOIGT, 0.12 * D2R ** 2, 0.02 * D2R ** 2,
                              -0.02 * D2R ** 2, 0.1, 0.0)
    wpar = d.GetProfile().GetPar("W")
    w0 = wpar.GetValue()
    apar = c.GetPar("a")
    a0 = apar.GetValue()
    pp.GetPowderPatternCalc()

    def best_of(change):
        best = float("inf")
        for i in range(100):
            change(i)
            t0 = time.perf_counter()
            pp.GetPowderPatternCalc()
            best = min(best, time.perf_counter() - t0)
        return best

    # A width change recomputes the profiles; a cell change the reflections, F and profiles too.
    t_w = best_of(lambda i: wpar.SetValue(w0 + (1 - i % 2) * 1e-4 * D2R ** 2))
    t_c = best_of(lambda i: apar.SetValue(a0 + (1 - i % 2) * 1e-2))  # 1e-4 reuses its reflection list
    print(f"  pyobjcryst GetPowderPatternCalc after a width change {t_w * 1e3:.3f} ms   ratio {t_w / prof:6.2f}")
    print(f"  pyobjcryst GetPowderPatternCalc after a cell change  {t_c * 1e3:.3f} ms   ratio {t_c / prof:6.2f}")
except Exception as exc:  # noqa: BLE001
    print(f"  pyobjcryst unavailable: {exc}")
