"""A crystal-and-magnetic phase with k = 0 moments on magnetic matrices
(type 10, Isy -1, P 1 21 1) as single-crystal intensities.

half    the lambda/2 companion of (0 1 0), absent for the crystal structure
        and kept for its magnetic part, is (0 2 0), which has a nuclear
        part: its listed contribution is x times the whole F^2 of (0 2 0).
domains with two magnetic domains, the identity last, the listed
        structure-factor and interaction vectors are those of the last
        domain's call: the phase's own vectors without domains.
shub    the same lambda/2 companion in a Shubnikov phase (P c'): (1 0 1) is
        magnetic alone, (2 0 2) nuclear and magnetic; the companion of
        (1 0 1) is the whole F^2 of (2 0 2).
helix   a helix (type -1, Hel 2) refined over two domains given with a
        translation (MAGDOMT): in least squares the domains turn the
        moments and leave the atoms, so the intensities are those of the
        same domains given on the moments alone (MAGDOM).
"""
import os
import subprocess
import sys
import tempfile

import telk_reference as ref

zdvk = ref.driver()
case = sys.argv[2] if len(sys.argv) > 2 else "half"
work = tempfile.mkdtemp(prefix=f"zdvk-crystal-fourier-{case}-")

HEAD = """COMM {title}
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0
!NCY  Eps  R_at  R_an  R_pr  R_gl
   1  0.01  1.00  1.00  1.00  1.00
       0    !Number of refined parameters
!-------------------------------------------------------------------------------
{title}
{commands}!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0  10   4  -1   0   0         0.000   0   0 {more}
{domains}P 1 21 1                  <--Space group symbol
!Nsym Cen Laue MagMat
   2   1   1   1
!
SYMM x,y,z
MSYM u,v,w,0.0
SYMM -x,y+1/2,-z
MSYM -u,v,-w,0.0
!Atom Typ  Mag Vek    X      Y      Z       Biso    Occ      N_t Spc
!     Rx     Ry     Rz     Ix     Iy     Iz   MagPh
Mn   MMN2   1  0  0.10000 0.20000 0.30000 0.30000 1.00000   1   0
                  0.00    0.00    0.00    0.00    0.00
          1.500  2.000  0.800  0.000  0.000  0.000  0.00000
           0.00   0.00   0.00   0.00   0.00   0.00   0.00
O    O      0  0  0.40000 0.10000 0.80000 0.30000 1.00000   0   0
                  0.00    0.00    0.00    0.00    0.00
!-------> Profile Parameters for Pattern #  1
!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale
    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1
        0.00        0.00        0.00        0.00        0.00        0.00
!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model
   0.000000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000   0
       0.00      0.00      0.00      0.00      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   5.000000   5.500000   6.000000  90.000000  90.000000  90.000000
       0.00       0.00       0.00       0.00       0.00       0.00
!  x-Lamb1_2   Par36      Par37      Par38      Par39
   {half}     0.0000     0.0000     0.0000     0.0000
      0.00       0.00       0.00       0.00       0.00
"""
DOMAIN_LINE = ("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
               "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0   1\n")
DOMAINS = "COMMANDS\nMAGDOM -u,-v,w,0.0 : 0.50 0.00\nMAGDOM u,v,w,0.0 : 0.50 0.00\nEND COMMANDS\n"
REFL = [(0, 1, 0), (0, 2, 0), (1, 0, 0), (0, 0, 1), (1, 1, 0), (1, 2, 1), (0, 3, 0), (2, 1, 1), (1, 0, 1), (2, 0, 2)]


def listing(name, half, domains):
    """(h, k, l) -> the listed fields of the reflection."""
    text = HEAD.format(title=name, half=f"{half:.5f}", more="  1" if domains else "  0",
                       domains=DOMAIN_LINE if domains else "", commands=DOMAINS if domains else "")
    with open(os.path.join(work, name + ".pcr"), "w") as f:
        f.write(text)
    rows = [f"{h:4d}{k:4d}{l:4d}{10.0:12.3f}{1.0:12.3f}{1:4d}" for h, k, l in REFL]
    with open(os.path.join(work, name + ".int"), "w") as f:
        f.write("\n".join([name, "(3i4,2f12.3,i4)", "1.9 0 0 0.0 0.0 0 0 0"] + rows + ["   0   0   0"]) + "\n")
    res = subprocess.run([zdvk, name, name], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(res.returncode == 0, f"{name}: zdvk ended with status {res.returncode}: {res.stdout[-1200:]}")
    if res.returncode != 0:
        return {}
    with open(os.path.join(work, name + ".out")) as f:
        lines = f.read().splitlines()
    at = max((i for i, l in enumerate(lines) if "Lambda/2-Contr" in l), default=-1)
    ref.check(at >= 0, f"{name}: no reflection list")
    got = {}
    for l in lines[at + 1:]:
        w = l.split()
        if len(w) < 23:
            break
        got[tuple(int(v) for v in w[:3])] = {"cod": int(w[4]), "F2cal": float(w[6]), "mag": float(w[7]),
                                              "half": float(w[-13]), "vectors": [float(v) for v in w[-12:]]}
    return got


HELIX = """COMM {title}
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0
!NCY  Eps  R_at  R_an  R_pr  R_gl
   1  0.01  1.00  1.00  1.00  1.00
       0    !Number of refined parameters
!-------------------------------------------------------------------------------
{title}
COMMANDS
{domains}END COMMANDS
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   1   0   0 0.0 0.0 1.0  -1   4  -1   0   0         0.000  -1   0   1
!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains
   0   0   2   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0
P 1 21 1                  <--Space group symbol
!Nsym Cen Laue MagMat
   2   1   1   1
!
SYMM x,y,z
MSYM u,v,w,0.0
SYMM -x,y+1/2,-z
MSYM -u,v,-w,0.0
!Atom Typ  Mag Vek    X      Y      Z       Biso    Occ      Mr      Mi     Chi
!    Phi  Theta  unused  unused  unused  unused   MagPh
Mn   MMN2   1  0  0.10000 0.20000 0.30000 0.30000 1.00000 2.40000 1.40000 30.00000
                  0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00
         20.000 60.000  0.000  0.000  0.000  0.000  0.00000
           0.00   0.00   0.00   0.00   0.00   0.00   0.00
!-------> Profile Parameters for Pattern #  1
!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale
    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1
        0.00        0.00        0.00        0.00        0.00        0.00
!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model
   0.000000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000   0
       0.00      0.00      0.00      0.00      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   5.000000   5.500000   6.000000  90.000000  90.000000  90.000000
       0.00       0.00       0.00       0.00       0.00       0.00
!  x-Lamb1_2   Par36      Par37      Par38      Par39
   0.00000     0.0000     0.0000     0.0000     0.0000
      0.00       0.00       0.00       0.00       0.00
! Propagation vectors:
   0.3333333   0.0000000   0.0000000          Propagation Vector  1
    0.000000    0.000000    0.000000
"""
SATELLITES = [(0, 0, 1), (1, 0, 0), (0, 1, 1), (1, 1, 0), (1, 0, 2), (2, 1, 1), (0, 2, 1), (1, 2, 3)]


def helix_listing(name, domains):
    """(h, k, l) -> F2cal of the satellites h + k."""
    with open(os.path.join(work, name + ".pcr"), "w") as f:
        f.write(HELIX.format(title=name, domains=domains))
    rows = [f"{h:4d}{k:4d}{l:4d}{1:4d}{10.0:12.4f}{1.0:12.4f}{1:4d}" for h, k, l in SATELLITES]
    with open(os.path.join(work, name + ".int"), "w") as f:
        f.write("\n".join([name, "(4i4,2f12.4,i4)", "1.9 0 0 0.0 0.0 0 0 0", "   2", "   1   0.33333   0.00000   0.00000",
                           "   2  -0.33333   0.00000   0.00000"]
                          + rows + ["   0   0   0"]) + "\n")
    res = subprocess.run([zdvk, name, name], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(res.returncode == 0, f"{name}: zdvk ended with status {res.returncode}: {res.stdout[-1200:]}")
    if res.returncode != 0:
        return {}
    with open(os.path.join(work, name + ".out")) as f:
        lines = f.read().splitlines()
    at = max((i for i, l in enumerate(lines) if "Lambda/2-Contr" in l), default=-1)
    ref.check(at >= 0, f"{name}: no reflection list")
    got = {}
    for l in lines[at + 1:]:
        w = l.split()
        if len(w) < 23:
            break
        got[tuple(int(v) for v in w[:3])] = float(w[6])
    return got


SHUB = """COMM {title}
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0
!NCY  Eps  R_at  R_an  R_pr  R_gl
   1  0.01  1.00  1.00  1.00  1.00
       0    !Number of refined parameters
!-------------------------------------------------------------------------------
{title}
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0  10   4   2   0   0         0.000   0   0   0
P c'                  <--Magnetic Space group symbol
Transform to standard: a,b,c;0,0,0   <--Basis transformation
Parent Space Group: P 1 c 1  IT_number:    7    <--Non-magnetic Parent Space group
Transform from Parent: a,b,c;0,0,0
! Nsym   Cen  N_Clat N_Ant
   2      1     0     0
! Symmetry operators
  1  x,y,z        u,v,w      +1
  2  x,-y,z+1/2   u,-v,w     -1
!Atom Typ  Mag Vek    X      Y      Z     Biso     Occ    N_t Spc
Mn   MMN2   1  0  0.10000 0.20000 0.30000 0.30000 1.00000   1   0
                  0.00    0.00    0.00    0.00    0.00
         1.50000  2.00000  0.80000  0.00000  0.00000  0.00000  0.00000
            0.00     0.00     0.00     0.00     0.00     0.00     0.00
O    O      0  0  0.40000 0.10000 0.80000 0.30000 1.00000   0   0
                  0.00    0.00    0.00    0.00    0.00
!-------> Profile Parameters for Pattern #  1
!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale
    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1
        0.00        0.00        0.00        0.00        0.00        0.00
!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model
   0.000000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000   0
       0.00      0.00      0.00      0.00      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   5.000000   5.500000   6.000000  90.000000  90.000000  90.000000
       0.00       0.00       0.00       0.00       0.00       0.00
!  x-Lamb1_2   Par36      Par37      Par38      Par39
   {half}     0.0000     0.0000     0.0000     0.0000
      0.00       0.00       0.00       0.00       0.00
"""


def shub_listing(name, half):
    with open(os.path.join(work, name + ".pcr"), "w") as f:
        f.write(SHUB.format(title=name, half=f"{half:.5f}"))
    rows = [f"{h:4d}{k:4d}{l:4d}{10.0:12.3f}{1.0:12.3f}{1:4d}" for h, k, l in REFL]
    with open(os.path.join(work, name + ".int"), "w") as f:
        f.write("\n".join([name, "(3i4,2f12.3,i4)", "1.9 0 0 0.0 0.0 0 0 0"] + rows + ["   0   0   0"]) + "\n")
    res = subprocess.run([zdvk, name, name], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(res.returncode == 0, f"{name}: zdvk ended with status {res.returncode}: {res.stdout[-1200:]}")
    if res.returncode != 0:
        return {}
    with open(os.path.join(work, name + ".out")) as f:
        lines = f.read().splitlines()
    at = max((i for i, l in enumerate(lines) if "Lambda/2-Contr" in l), default=-1)
    ref.check(at >= 0, f"{name}: no reflection list")
    got = {}
    for l in lines[at + 1:]:
        w = l.split()
        if len(w) < 23:
            break
        got[tuple(int(v) for v in w[:3])] = {"F2cal": float(w[6]), "mag": float(w[7]), "half": float(w[-13])}
    return got


if case == "shub":
    x = 0.1
    got = shub_listing("shub", x)
    ref.check((1, 0, 1) in got and (2, 0, 2) in got, f"reflections listed: {sorted(got)}")
    if got:
        a, b = got[(1, 0, 1)], got[(2, 0, 2)]
        whole = b["F2cal"] - b["half"]
        ref.check(a["mag"] > 1e-3 and abs(a["F2cal"] - a["mag"] - a["half"]) < 1e-3 * a["F2cal"] + 2e-4,
                  f"(1 0 1) is magnetic alone: {a}")
        ref.check(whole - b["mag"] > 0.5 * whole, f"(2 0 2) has a strong nuclear part: {b}")
        ref.check(abs(a["half"] - x * whole) < 2e-3 * x * whole + 2e-4,
                  f"lambda/2 contribution of (1 0 1) {a['half']:.4f}, x F^2(2 0 2) = {x * whole:.4f}"
                  f" (its magnetic part alone {x * b['mag']:.4f})")
elif case == "helix":
    moved = helix_listing("heltr", "MAGDOMT x,y,z : 0.60 0.00\nMAGDOMT -x,-y,z+1/4 : 0.40 0.00\n")
    turned = helix_listing("helmom", "MAGDOM u,v,w,0.0 : 0.60 0.00\nMAGDOM -u,-v,w,0.0 : 0.40 0.00\n")
    plain = helix_listing("helone", "MAGDOM u,v,w,0.0 : 1.00 0.00\n")
    ref.check(sorted(moved) == sorted(SATELLITES) and sorted(turned) == sorted(SATELLITES),
              f"satellites listed: {sorted(moved)} and {sorted(turned)}")
    ref.check(sum(abs(turned[h] - plain.get(h, 0.0)) > 1e-3 * turned[h] for h in turned) >= 2,
              "the second domain changes some intensities")
    bad = [(h, moved[h], turned[h]) for h in turned if h in moved and abs(moved[h] - turned[h]) > 1e-4 * turned[h] + 1e-4]
    ref.check(not bad, f"intensities with MAGDOMT differ from those of the moments turned alone (h, MAGDOMT, MAGDOM): {bad[:3]}")
elif case == "half":
    x = 0.1
    got = listing("half", x, False)
    ref.check(sorted(got) == sorted(REFL), f"reflections listed: {sorted(got)}")
    if got:
        a, b = got[(0, 1, 0)], got[(0, 2, 0)]
        ref.check(a["cod"] < 0, f"(0 1 0) is kept for its magnetic part alone (cod {a['cod']})")
        whole = b["F2cal"] - b["half"]  # F^2 of (0 2 0), nuclear and magnetic, scale 1, no extinction
        nuclear = whole - b["mag"]
        ref.check(nuclear > 0.5 * whole, f"(0 2 0) has a strong nuclear part ({nuclear:.3f} of {whole:.3f})")
        ref.check(abs(a["half"] - x * whole) < 2e-3 * x * whole + 2e-4,
                  f"lambda/2 contribution of (0 1 0) {a['half']:.4f}, x F^2(0 2 0) = {x * whole:.4f}"
                  f" (its magnetic part alone {x * b['mag']:.4f})")
        ref.check(abs(a["F2cal"] - a["mag"] - a["half"]) < 2e-3 * a["F2cal"] + 2e-4,
                  f"(0 1 0): F2cal {a['F2cal']} = magnetic {a['mag']} + lambda/2 {a['half']}")
else:
    plain = listing("plain", 0.0, False)
    two = listing("twodom", 0.0, True)
    ref.check(sorted(plain) == sorted(REFL) and sorted(two) == sorted(REFL),
              f"reflections listed: {sorted(plain)} and {sorted(two)}")
    moved = [h for h in plain if h in two and abs(two[h]["mag"] - plain[h]["mag"]) > 1e-3]
    ref.check(len(moved) >= 2, f"the first domain changes the magnetic F^2 of some reflections: {moved}")
    bad = [(h, plain[h]["vectors"], two[h]["vectors"]) for h in plain if h in two and two[h]["vectors"] != plain[h]["vectors"]]
    ref.check(not bad, f"vectors of the last domain (the identity) differ from the phase's own (h, own, listed): {bad[:2]}")
ref.finish()
