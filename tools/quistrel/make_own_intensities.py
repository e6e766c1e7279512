#!/usr/bin/python3
"""Observed-reflection files for quistrel from a structure's own neutron F squared.

usage: make_own_intensities.py CIF OUT.hkl [smax] [biso]

The structure of CIF (cctbx reads it) with every atom isotropic at biso
(default 0.5 A^2) gives |F|^2 by direct summation (cctbx, neutron scattering
lengths of Neutron News 1992) for the unique reflections with
sin(theta)/lambda <= smax (default 0.6).  Written as "h k l F2 sigma" lines,
sigma = 0.01 F2 + 0.01.
"""
import sys

import iotbx.cif
from cctbx import adptbx, miller


def own_intensities(cif, smax=0.6, biso=0.5):
    """cif: a file name, or a cctbx xray.structure."""
    xs = cif if hasattr(cif, "scatterers") else \
        list(iotbx.cif.reader(file_path=cif).build_crystal_structures().values())[0]
    for s in xs.scatterers():
        s.flags.set_use_u_aniso(False)
        s.flags.set_use_u_iso(True)
        s.u_iso = adptbx.b_as_u(biso)
        s.occupancy = 1.0
    xs.switch_to_neutron_scattering_dictionary()
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=0.5 / smax)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    return xs, [(h, abs(v) ** 2) for h, v in zip(f.indices(), f.data())]


def main():
    cif, out = sys.argv[1], sys.argv[2]
    smax = float(sys.argv[3]) if len(sys.argv) > 3 else 0.6
    biso = float(sys.argv[4]) if len(sys.argv) > 4 else 0.5
    _, refl = own_intensities(cif, smax, biso)
    with open(out, "w") as o:
        for h, f2 in refl:
            o.write("%4d%4d%4d %14.5f %12.5f\n" % (h[0], h[1], h[2], f2, 0.01 * f2 + 0.01))
    print("%d reflections written to %s" % (len(refl), out))


if __name__ == "__main__":
    main()
