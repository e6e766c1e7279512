#!/usr/bin/env python3
"""Writes data/big.pcr: a control file of 3 patterns (an X-ray and two
neutron patterns on the data files of main/reader/tests/data, which the
benchmark copies beside it) and one P 1 phase of 200 atoms in a 10 A cell,
for the editor's benchmark.  Run from this folder."""

import random

random.seed(73)
n_atoms = 200
out = []
w = out.append
w("COMM 200 atoms, three patterns: editor benchmark")
w("!")
w("NPATT  3  1  1  1")
w("W_PAT  2.0  1.0  1.0")
w("!Nph Dum Ias Nre Cry Opt Aut")
w("   1   0   0   0   0   0   0")
w("!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int")
w("   0   5   0   0   0   0   0   0   0   0   0   0   0   0")
w("   1   5   0   0   0   0   0   0   0   0   0   0   0   0")
w("   1   5   0   0   0   0   0   0   0   0   0   0   0   0")
w("! File names of data files")
w("SiC_Zn.dat")
w("D1A5")
w("D1A5")
w("!Mat Pcr NLI Rpa Sym Sho")
w("   0   1   0   0   0   0")
w("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana")
w("   0   0   1   0   0   0   1  10   0   0   0")
w("   0   0   1   0   4   0   1   6   0   0   0")
w("   0   0   1   0   4   0   1   6   0   0   0")
w("! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR")
w(" 1.540510 1.544330  0.50000  40.000  8.0000  0.9100  0.0000   0.00    0.0000  0.0000")
w(" 1.911400 1.911400  0.00000  60.000 10.0000  0.0000  0.0000   0.00    0.0000  0.0000")
w(" 1.911400 1.911400  0.00000  60.000 10.0000  0.0000  0.0000   0.00    0.0000  0.0000")
w("!NCY  Eps  R_at  R_an  R_pr  R_gl")
w("  5  0.20  1.00  1.00  1.00  1.00")
w("! Thmin       Step       Thmax    PSD    Sent0")
w("  20.000    0.0200    100.000   0.000   0.000")
w("  10.000    0.1000    150.000   0.000   0.000")
w("  10.000    0.1000    150.000   0.000   0.000")
w("!")
w("    1    !Number of refined parameters")
for k, (zero, lam, bkg) in enumerate([(0.01, 1.540510, 50.0), (-0.02, 1.911400, 300.0), (0.0, 1.911400, 300.0)], 1):
    w("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE")
    w(f" {zero:8.5f} {11.0 if k == 1 else 0.0:5.2f} 0.00000   0.00  0.00000   0.00  {lam:8.6f}   0.00   0")
    w(f"!   Background coefficients/codes  for Pattern#  {k}")
    w(f" {bkg:8.3f}   0.000   0.000   0.000   0.000   0.000")
    w("     0.00    0.00    0.00    0.00    0.00    0.00")
w("!-------------------------------------------------------------------------------")
w("Big P 1")
w("!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More")
w(f" {n_atoms:3d}   0   0   0   0   0   0         0.000     0   0")
w("!Contributions (0/1) of this phase to the  3 patterns")
w(" 1 1 1")
for k in (1, 2, 3):
    w(f"!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  {k}")
    w("   0   7   0   0   0")
    w(f"! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  {k}")
    w("  0.000  0.000  1.000  1.000  0.000  0.000  0.000")
w("P 1                      <--Space group symbol")
w("!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes")
types = ["ZN", "SI", "C", "O", "FE"]
for i in range(n_atoms):
    t = types[i % len(types)]
    label = f"{t.capitalize()}{i + 1}"
    x, y, z = (random.random() for _ in range(3))
    w(f"{label:<6} {t:<6} {x:8.5f} {y:8.5f} {z:8.5f}  0.50000  1.00000   0   0   0    0")
    w("                  0.00     0.00     0.00     0.00     0.00")
for k in (1, 2, 3):
    w(f"!-------> Profile Parameters for Pattern #  {k}")
    w("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model")
    w("  0.0100       0.0000   0.00000   0.00000   0.00000   0.00000       0")
    w("     0.000       0.000     0.000     0.000     0.000     0.000")
    w("!       U         V          W           X          Y        GauSiz   LorSiz Size-Model")
    w("   0.010000  -0.005000   0.005000   0.000000   0.000000   0.000000   0.000000    0")
    w("      0.000      0.000      0.000      0.000      0.000      0.000      0.000")
    w("!     a          b         c        alpha      beta       gamma")
    w("  10.000000  10.000000  10.000000  90.000000  90.000000  90.000000")
    w("    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000")
    w("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L")
    w("  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000")
    w("     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00")
with open("data/big.pcr", "w") as f:
    f.write("\n".join(out) + "\n")
