"""Resolution-file cases seen only through zdvk's own output, on brucite.

A THRG line of the file gives the range of a calculated pattern (Job 2, whose
range comes from the control file and not from a data file), and the control
file's range line can only raise it: each of Thmin, Step and Thmax is the
larger of the two, in the .prf, the reflection list and the control file
written back.  Two
patterns naming one file read its two consecutive blocks: the listing's
resolution block and the reflection widths of each pattern are those of its
own block (numpy).
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="resolution-blocks-")
for name in ("brucite.xy", "b1.xy", "b2.xy"):
    shutil.copy(os.path.join(src, "brucite.xy"), os.path.join(work, name))
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read()
LAM = 1.540560


def write(name, text):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)


def read(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def run(code, *args):
    r = subprocess.run([zdvk, code, *args], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{code}: zdvk ended with status {r.returncode}: {r.stdout[-1500:]}")
    return r


def tables(out):
    """Every reflection list of the listing: rows of 2theta, HwG, HwL, d."""
    found = []
    for head in [m.start() for m in re.finditer(r"   No\.  Code     H   K   L  Mult     Hw", out)]:
        rows = []
        for l in out[head:].splitlines()[2:]:
            w = l.split()
            if len(w) < 15:
                if rows:
                    break
                continue
            rows.append([float(w[k]) for k in (7, 11, 12, 14)])
        found.append(np.array(rows))
    return found


def prf_x(name):
    rows = [l.split("\t") for l in read(name).splitlines()[4:]]
    return np.array([float(w[0]) for w in rows if len(w) == 5])


# ---- THRG: the file's range for a calculated pattern ----------------------
def calculated(irf, rng=None):
    """The brucite control file as a calculated X-ray pattern (Job 2), Res 1
    (with another range line when given)."""
    lines = BASE.splitlines()
    out = []
    for i, l in enumerate(lines):
        if i and lines[i - 1].startswith("!Job Npr Nph"):
            w = l.split()
            w[0], w[11] = "2", "1"
            l = "".join(f"{v:>4}" for v in w)
        if l.startswith("!Ipr Ppl Ioc"):
            out += ["!  Resolution file for Pattern#   1", irf]
        if rng and i and lines[i - 1].startswith("!NCY  Eps"):
            w = l.split()
            w[6:9] = [f"{rng[0]:.4f}", f"{rng[1]:.6f}", f"{rng[2]:.4f}"]
            l = " " + "  ".join(w)
        out.append(l)
    return "\n".join(out) + "\n"


PARS = "0.0 0.004 0.002 0.04 0.0 0.0\n"
for code, keyword, rng, lo, step, hi in [
        ("full", "", None, 5.0, 0.02, 150.0),
        # The control file's 5 0.02 150 raises the end and keeps the file's start and step.
        ("thrg", "THRG 10.0 0.05 60.0\n", None, 10.0, 0.05, 150.0),
        ("thrg2", "! range of the instrument\n  THRG  20.0, 0.1, 120.0\n", None, 20.0, 0.1, 150.0),
        # The control file's 20 0.02 140 raises the start and the end of the file's 10 0.02 100.
        ("raised", "THRG 10 0.02 100\n", (20.0, 0.02, 140.0), 20.0, 0.02, 140.0)]:
    write(code + ".irf", "Brucite instrument\n" + keyword + PARS)
    write(code + ".pcr", calculated(code + ".irf", rng))
    run(code, "brucite.xy")
    back = read(code + ".pcr").splitlines()
    at = next(i for i, l in enumerate(back) if l.startswith("!NCY  Eps")) + 1
    ref.check([float(v) for v in back[at].split()[6:9]] == [lo, step, hi],
              f"{code}: the range written back is {back[at].split()[6:9]}, expected {lo} {step} {hi}")
    x = prf_x(code + ".prf")
    n = int(round((hi - lo) / step)) + 1
    ref.check(len(x) == n and abs(x[0] - lo) < 1e-3 and abs(x[-1] - hi) < 1e-3
              and np.allclose(np.diff(x), step, atol=1e-3),
              f"{code}: .prf range {x[0] if len(x) else None}..{x[-1] if len(x) else None} in {len(x)} points, "
              f"expected {lo}..{hi} in {n}")
    tt = tables(read(code + ".out"))[-1][:, 0]
    ref.check(tt.min() >= lo - 1.0 and tt.max() <= hi + 1.0 and tt.max() > hi - 15.0,
              f"{code}: reflections from {tt.min()} to {tt.max()} outside the range {lo}..{hi}")

# ---- Two patterns, two consecutive blocks of one file ----------------------
BLOCKS = [(0.0, 0.004, 0.002, 0.04, 0.0, 0.0), (0.0, 0.009, 0.006, 0.08, 0.01, 0.0)]
write("two.irf", "Two blocks\n" + "".join((" ".join(f"{v}" for v in b) + "\n") * 2 for b in BLOCKS))
write("two.pcr", """Brucite twice, two blocks of one resolution file
! Current global Chi2 (Bragg contrib.) =      2925.    
NPATT      2       1 1 <- Flags for patterns (1:refined, 0: excluded)
W_PAT   0.500 0.500
!Nph Dum Ias Nre Cry Opt Aut
   1   0   0   0   0   0   0
!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int
   0   7  -5   0   0   1   0   0   1   0   0   0   0   0  !-> Patt#: 1
   0   7  -5   0   0   1   0   0   1   0   0   0   0   0  !-> Patt#: 2
!
!File names of data(patterns) files
b1.xy
b2.xy
!
!  Resolution file for Pattern#   1
two.irf
!  Resolution file for Pattern#   2
two.irf
!Mat Pcr NLI Rpa Sym Sho
   0   1   0   0   0   0
!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana
   0   0   1   0   4   0   3  10   0   0   0  !-> Patt#: 1
   0   0   1   0   4   0   3  10   0   0   0  !-> Patt#: 2
!
! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1
 1.540560 1.544390  0.50000   40.000 30.0000  1.0000  0.0000   40.00    0.0000  0.0000
!
! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 2
 1.540560 1.544390  0.50000   40.000 30.0000  1.0000  0.0000   40.00    0.0000  0.0000
!
!NCY  Eps  R_at  R_an  R_pr  R_gl
  1  0.10  0.80  0.80  0.80  0.80
!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 1
     5.0000   0.020000   150.0000   0.000   0.000
!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 2
     5.0000   0.020000   150.0000   0.000   0.000
!
!
       0    !Number of refined parameters
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
  0.00000    0.0  0.00000    0.0  0.00000    0.0 1.540560    0.00   0
!
!   Background coefficients/codes  for Pattern#  1  (Chebychev polynomials, up to 24 coefficients)
      50.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
       0.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
       0.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
       0.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 2
  0.00000    0.0  0.00000    0.0  0.00000    0.0 1.540560    0.00   0
!
!   Background coefficients/codes  for Pattern#  2  (Chebychev polynomials, up to 24 coefficients)
      50.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
       0.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
       0.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
       0.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:   186.04
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  2:   182.79
!-------------------------------------------------------------------------------
Brucite
!
!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More
   3   0   0   0   0   0   0         58.3171   0   0
!Contributions (0/1) of this phase to the  2 patterns
 1 1
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1
   0   7    0      0      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2
   0   7    0      0      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  2
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
!
!
P -3 m 1                 <--Space group symbol
!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Mg     MG      0.00000  0.00000  0.00000  0.60000   0.08333   0   0   0    0  
                  0.00     0.00     0.00     0.00      0.00
O      O       0.33333  0.66667  0.22000  0.80000   0.16667   0   0   0    0  
                  0.00     0.00     0.00     0.00      0.00
H      H       0.33333  0.66667  0.43000  2.00000   0.16667   0   0   0    0  
                  0.00     0.00     0.00     0.00      0.00
!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
  1.0000       0.00000   0.00000   0.00000   0.00000   0.00000       0
     0.00000     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X          Y        GauSiz   LorSiz Size-Model
   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000    0
      0.000      0.000      0.000      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
   3.150000   3.150000   4.770000  90.000000  90.000000 120.000000   
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L
  1.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.03000  0.03000
     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
!-------> Profile Parameters for Pattern #  2
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
  1.0000       0.00000   0.00000   0.00000   0.00000   0.00000       0
     0.00000     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X          Y        GauSiz   LorSiz Size-Model
   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000    0
      0.000      0.000      0.000      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
   3.150000   3.150000   4.770000  90.000000  90.000000 120.000000   
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L
  1.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.03000  0.03000
     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
       5.000     150.000       1
""")
run("two")
out = read("two.out")
for k, b in enumerate(BLOCKS):
    start = [m.start() for m in re.finditer(" => Instrumental Resolution read from file: two.irf", out)]
    ref.check(len(start) == 2, f"{len(start)} resolution blocks in the listing, expected 2")
    if len(start) != 2:
        break
    row = "".join(f"{v:11.5f}" for v in b)
    block = out[start[k]:start[k] + 700]
    ref.check(block.count(row) == 2, f"pattern {k + 1}: resolution block without {row}:\n{block}")
ref.check(re.search(r"Title of data: Two blocks", out) is not None, "the file's title is not listed")
lists = tables(out)
ref.check(len(lists) == 2, f"{len(lists)} reflection lists, expected 2")
for k, (t, b) in enumerate(zip(lists, BLOCKS)):
    U, V, W, X, Y, Z = b
    th = np.arcsin(LAM / (2.0 * t[:, 3]))
    tn, c = np.tan(th), np.cos(th)
    ref.check(np.allclose(t[:, 1], np.sqrt(U * tn * tn + V * tn + W), rtol=2e-4, atol=2e-6),
              f"pattern {k + 1}: HwG not that of block {k + 1}")
    ref.check(np.allclose(t[:, 2], X * tn + Y / c + Z, rtol=2e-4, atol=2e-6),
              f"pattern {k + 1}: HwL not that of block {k + 1}")
ref.check(len(lists) == 2 and lists[0].shape == lists[1].shape and not np.allclose(lists[0][:, 1], lists[1][:, 1]),
          "the two patterns have the same widths")

ref.finish()
