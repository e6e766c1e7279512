#!/usr/bin/python3
"""Sf_Nuclear on a symmetry-mode phase beside cctbx's direct summation of the
same displaced structure.

    /usr/bin/python3 bench/modes_rigid/compare.py BUILD_DIR [--check]

Structure: Zn2(dobdc) of examples/zn2dobdc (R -3, 9 atoms, 18 images of
each) as a mode phase: its atoms are the reference positions and five
scripted modes move the linker atoms; neutrons; 2,000 reflections of the
asymmetric unit.  numpy builds the displaced positions from the V_MODES
records and cctbx sums them directly.  F^2 is checked after one common
scale (1e-4 of the largest); --check stops there.

Then the same structure as a rigid-body phase (examples/zn2dobdc/
zn2dobdc_rigid.pcr: Zn free, the linker one group defined by a frame of its
own atoms, which keeps them where they are): F^2 against cctbx's direct
summation of the published atoms, and its times without derivatives and with
the derivatives of the group's origin and three angles.

Times: ns per reflection x atom x operator, the program's pass without
derivatives, with the five amplitude derivatives, and cctbx's direct
summation; best of each side's repeats.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

# mode, atom, vector (fractions), coefficient
VECTORS = [(1, "O1", (0.01, -0.02, 0.03), 1.0), (1, "C1", (0.02, 0.01, -0.01), 0.5), (2, "O2", (0.0, 0.03, 0.01), 1.0),
           (3, "C2", (-0.01, 0.0, 0.02), 1.0), (4, "C3", (0.01, 0.01, 0.0), 1.0), (5, "H", (0.02, -0.01, 0.01), 1.0),
           (5, "C3", (0.0, 0.02, -0.02), 0.5)]
AMPS = [0.6, -0.4, 0.8, 0.5, -0.7]


def main():
    build = os.path.abspath(sys.argv[1])
    check_only = "--check" in sys.argv
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    exe = os.path.join(build, "bench", "modes_rigid", "bench_modes_rigid")
    lines = open(os.path.join(root, "examples", "zn2dobdc", "zn2dobdc.pcr")).read().splitlines()
    atoms, cell, out, last = [], None, [], None
    for i, l in enumerate(lines):
        if i and lines[i - 1].startswith("!Nat Dis Ang"):
            w = l.split()
            w[6] = "6"
            l = f"{w[0]:>4}{w[1]:>4}{w[2]:>4} {w[3]} {w[4]} {w[5]}" + "".join(f"{v:>4}" for v in w[6:11]) + \
                f"{float(w[11]):15.3f}{w[12]:>4}{w[13]:>4}{w[14]:>4}"
        out.append(l)
        if i and lines[i - 1].startswith("!Atom   Typ"):
            j = i
            while not lines[j].startswith("!"):
                w = lines[j].split()
                atoms.append((w[0], w[1].capitalize(), np.array(list(map(float, w[2:5]))), float(w[5]), float(w[6])))
                j += 2
            last = j
        if l.startswith("!     a          b         c"):
            cell = tuple(map(float, lines[i + 1].split()[:6]))
    block = ["V_MODES " + f"{len(VECTORS):4d}"]
    block += [f"{nm:4d}  {atm:<6}  {'GM1+':<12}  {v[0]:10.6f}{v[1]:10.6f}{v[2]:10.6f}{c:12.6f}" for nm, atm, v, c in VECTORS]
    block += [f"A_MODES {len(AMPS):4d}     {len(AMPS)}"] + [f"      {'GM1+_' + str(e + 1):<20}{a:14.6f}{0.0:14.6f}"
                                                        for e, a in enumerate(AMPS)]
    k = next(i for i, l in enumerate(out) if i >= last and l.startswith("!"))
    out[k:k] = block
    work = tempfile.mkdtemp(prefix="bench-modes-")
    pcr = os.path.join(work, "zn2modes.pcr")
    open(pcr, "w").write("\n".join(out) + "\n")
    open(os.path.join(work, "zn2modes.dat"), "w").write(open(os.path.join(root, "examples", "zn2dobdc", "zn2dobdc.dat")).read())
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol="R -3 :H")
    pos = []
    for lab, typ, x, b, occ in atoms:
        p = x.copy()
        for nm, atm, v, c in VECTORS:
            if atm == lab:
                p += AMPS[nm - 1] * c * np.array(v)
        pos.append(p)
    xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(
        [xray.scatterer(label=a[0], site=tuple(p), b=a[3], occupancy=a[4], scattering_type=a[1]) for a, p in zip(atoms, pos)]))
    xs.scattering_type_registry(table="neutron")
    ms = miller.build_set(cs, anomalous_flag=False, d_min=0.75)
    ms = ms.select(flex.size_t(range(min(2000, ms.size()))))
    text = "".join(f"{h} {k} {l}\n" for h, k, l in ms.indices())
    res = subprocess.run([exe, pcr, "1" if check_only else "10"], input=text, capture_output=True, text=True, cwd=work)
    if res.returncode != 0:
        print(res.stderr)
        sys.exit(1)
    v = res.stdout.split()
    t_v, t_d, n, namp = float(v[0]), float(v[1]), int(v[2]), int(v[3])
    F2 = np.array(v[4:4 + n], float)
    f = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
    F2c = np.abs(np.array(f.data())) ** 2
    k = float(np.dot(F2, F2c) / np.dot(F2c, F2c))
    dev = np.max(np.abs(F2 - k * F2c)) / np.max(np.abs(k * F2c))
    print(f"{n} reflections, {namp} amplitudes; F^2 scale {k:.6g}, max deviation {dev:.2e}")
    if dev > 1e-4:
        print("FAIL: F^2 of the mode phase differs from cctbx's displaced structure")
        sys.exit(1)
    if check_only:
        return rigid(root, work, exe, cs, atoms, ms, text, True, 0.0)
    best = 1e300
    for _ in range(5):
        t0 = time.perf_counter()
        ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
        best = min(best, time.perf_counter() - t0)
    per = n * len(atoms) * 18
    print(f"ns per reflection x atom x operator: program {t_v / per:.2f} (value), {t_d / per:.2f} (amplitude derivatives), "
          f"cctbx direct {best * 1e9 / per:.2f}; cctbx / program {best * 1e9 / t_v:.2f}")
    rigid(root, work, exe, cs, atoms, ms, text, check_only, best)


def rigid(root, work, exe, cs, atoms, ms, text, check_only, cctbx_best):
    """The same structure as a rigid-body phase: the linker as one group."""
    pcr = os.path.join(work, "zn2rigid.pcr")
    open(pcr, "w").write(open(os.path.join(root, "examples", "zn2dobdc", "zn2dobdc_rigid.pcr")).read())
    xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(
        [xray.scatterer(label=a[0], site=tuple(a[2]), b=a[3], occupancy=a[4], scattering_type=a[1]) for a in atoms]))
    xs.scattering_type_registry(table="neutron")
    res = subprocess.run([exe, pcr, "1" if check_only else "10"], input=text, capture_output=True, text=True, cwd=work)
    if res.returncode != 0:
        print(res.stderr)
        sys.exit(1)
    v = res.stdout.split()
    t_v, t_d, n, npar = float(v[0]), float(v[1]), int(v[2]), int(v[3])
    F2 = np.array(v[4:4 + n], float)
    F2c = np.abs(np.array(ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data())) ** 2
    k = float(np.dot(F2, F2c) / np.dot(F2c, F2c))
    dev = np.max(np.abs(F2 - k * F2c)) / np.max(np.abs(k * F2c))
    print(f"rigid body: {n} reflections, {npar} group parameters; F^2 scale {k:.6g}, max deviation {dev:.2e}")
    if dev > 1e-4:
        print("FAIL: F^2 of the rigid-body phase differs from cctbx's structure")
        sys.exit(1)
    if check_only:
        return
    per = n * len(atoms) * 18
    print(f"rigid body, ns per reflection x atom x operator: program {t_v / per:.2f} (value), {t_d / per:.2f} "
          f"(origin and angle derivatives), cctbx direct {cctbx_best * 1e9 / per:.2f}; cctbx / program {cctbx_best * 1e9 / t_v:.2f}")


if __name__ == "__main__":
    main()
