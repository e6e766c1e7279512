"""The magnetic structure-factor vector of a Shubnikov phase with domains.

P m'm'm (Fe at the origin, moment along c, O at 0 0 1/2) as single-crystal
intensities: every reflection has a nuclear and a magnetic part.  With one
magnetic domain, the identity at population 1, the listing gives the same
vectors (RMsF, IMsF and the interaction vector) as the phase without domains;
the nuclear pass after the domain loop does not clear them.
"""
import os
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
work = tempfile.mkdtemp(prefix="zdvk-domain-vectors-")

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
   2   0   0 0.0 0.0 1.0  10   4   2   0   0         0.000   0   0 {more}
{domains}P m'm'm            <--Magnetic Space group symbol
Transform to standard: a,b,c;0,0,0   <--Basis transformation
Parent Space Group: P m m m  IT_number:   47    <--Non-magnetic Parent Space group
Transform from Parent: a,b,c;0,0,0
! Nsym   Cen  N_Clat N_Ant
   4      2     0     0
! Symmetry operators
  1  x,y,z        u,v,w      +1
  2  -x,-y,z      -u,-v,w    +1
  3  -x,y,-z      u,-v,w     -1
  4  x,-y,-z      -u,v,w     -1
!Atom Typ  Mag Vek    X      Y      Z     Biso     Occ    N_t Spc
Fe   MFE3   1  0  0.00000 0.00000 0.00000 0.30000 0.12500   1   0
                  0.00    0.00    0.00    0.00    0.00
         0.00000  0.00000  1.00000  0.00000  0.00000  0.00000  0.00000
            0.00     0.00     0.00     0.00     0.00     0.00     0.00
O    O      0  0  0.00000 0.00000 0.50000 0.30000 0.12500   0   0
                  0.00    0.00    0.00    0.00    0.00
!-------> Profile Parameters for Pattern #  1
!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_Scale
    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1
        0.00        0.00        0.00        0.00        0.00        0.00
!   Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model
   0.000000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000   0
       0.00      0.00      0.00      0.00      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   4.000000   4.200000   6.000000  90.000000  90.000000  90.000000
       0.00       0.00       0.00       0.00       0.00       0.00
!  x-Lamb1_2   Par36      Par37      Par38      Par39
   0.00000     0.0000     0.0000     0.0000     0.0000
      0.00       0.00       0.00       0.00       0.00
"""
DOMAIN_LINE = ("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
               "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0   1\n")
REFL = [(1, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 1), (0, 1, 1), (1, 1, 1), (2, 1, 0), (1, 2, 1)]


def vectors(name, domain):
    """(h, k, l) -> the twelve vector columns of the listed reflections."""
    text = HEAD.format(title=name, more="  1" if domain else "  0", domains=DOMAIN_LINE if domain else "",
                       commands="COMMANDS\nMAGDOM u,v,w,0.0 : 1.00 0.00\nEND COMMANDS\n" if domain else "")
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
    at = max((i for i, l in enumerate(lines) if "RMsFx" in l), default=-1)
    ref.check(at >= 0, f"{name}: no reflection list with the vector columns")
    got = {}
    for l in lines[at + 1:]:
        w = l.split()
        if len(w) < 23:
            break
        got[tuple(int(v) for v in w[:3])] = [float(v) for v in w[-12:]]
    return got


plain = vectors("plain", False)
domain = vectors("onedom", True)
ref.check(sorted(plain) == sorted(REFL) and sorted(domain) == sorted(REFL),
          f"reflections listed: {sorted(plain)} and {sorted(domain)}")
ref.check(all(abs(plain[h][4]) > 0.05 for h in plain), f"RMsFz of the ferromagnet: {[plain[h][4] for h in plain]}")
bad = [(h, plain[h], domain.get(h)) for h in plain if domain.get(h) != plain[h]]
ref.check(not bad, f"vectors with one identity domain differ from those without (h, plain, domain): {bad[:3]}")
ref.finish()
