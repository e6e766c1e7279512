"""Apparent-size and strain files (Jvi 5) of a brucite run through zdvk.

Brucite with a resolution file (Res 1), -3m harmonic size (Size-Model 16,
Y00 and Y20 refined, Y43- fixed at 0.3: odd in z, even through the centre;
the isotropic Lorentzian terms X and Y fixed at 0) and
the -3m1 quartic strain (Str 1, Strain-Model 9, S_400 and S_004 refined).  Checked in numpy from the refined parameters in
the files' own headers: size and strain with their sigmas at 50 directions
(the harmonic size term and the quartic strain form, the TCH width); the
diagram's solid in the .bin map, the .vts grid and the .ggrid grid, each
recomputed from the .siz/.str grid, the lower half taken from the opposite
direction.  A job of two patterns writes the files of each with its suffix.
"""
import os
import re
import shutil
import struct
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="broadening-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read()
LAM = 1.540560
N = 61

EXTRA = [
    "!   Y00        Y20         Y40        Y43-        Y60       Y63 ",
    "   1.000000   0.000000   0.000000   0.300000   0.000000   0.000000",
    "     101.00     161.00       0.00       0.00       0.00       0.00",
    "!   Y66+ ",
    "   0.000000",
    "       0.00",
    "!       S_400         S_004         S_112",
    "      0.000000      0.000000      0.000000",
    "        171.00        181.00          0.00",
    "!  Lorentzian strain coeff.+ code ",
    "       0.00000       0.00000"]


def control():
    lines = BASE.splitlines()
    out = []
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if prev.startswith("!Job Npr Nph"):
            w = l.split()
            w[11] = "1"
            l = "".join(f"{v:>4}" for v in w)
        if l.startswith("!Ipr Ppl Ioc"):
            out += ["!  Resolution file for Pattern#   1", "inst.irf"]
        if prev.startswith("!NCY"):
            l = " 12" + l[3:]
        if prev.startswith("!Nat Dis Ang"):
            w = l.split()
            w[9], w[14] = "1", "1"
            l = "   " + "   ".join(w)
            l += "\n!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains"
            l += "\n   5   0   0   0   0   0  0.0000  0.0000  0.0000  0.0000    0      0      0      0"
        if prev.startswith("!  Scale"):
            w = l.split()
            w[-1] = "9"
            l = "  " + "  ".join(w)
        if prev.startswith("!       U         V"):
            w = l.split()
            w[:5] = ["0.000000", "0.006000", "0.003000", "0.000000", "0.000000"]
            w[-1] = "16"
            l = "   " + "   ".join(w)
        if i > 1 and lines[i - 2].startswith("!       U         V"):
            l = l.replace("101.000", "  0.000")  # X fixed: the Lorentzian width is the size's
        if l.rstrip().endswith("!Number of refined parameters"):
            l = "      18    !Number of refined parameters"
        out.append(l)
        if i > 1 and lines[i - 2].startswith("!  Pref1"):
            out += EXTRA
    return "\n".join(out) + "\n"


with open(os.path.join(work, "bz.pcr"), "w") as f:
    f.write(control())
with open(os.path.join(work, "inst.irf"), "w") as f:
    f.write("Brucite instrument\n0.0 0.004 0.002 0.04 0.0 0.0\n")
r = subprocess.run([zdvk, "bz", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=300)
screen = r.stdout + r.stderr
ref.check(r.returncode == 0, f"zdvk ended with status {r.returncode}: {screen[-1500:]}")
for bad in ("not written", "not part of this program yet", "cannot run"):
    ref.check(bad not in screen, f"the screen says '{bad}': {screen[-800:]}")
for ext in ("siz", "str"):
    ref.check(os.path.exists(os.path.join(work, f"bz_{'size' if ext == 'siz' else 'strain'}_1.{ext}")), f"no .{ext}")


def read_file(path, nparam):
    with open(path) as f:
        text = f.read().splitlines()
    ref.check("nan" not in "\n".join(text).lower(), f"NaN in {path}")
    vals = {}
    for l in text:
        m = re.match(r"\s+(Isotropic   Gaussian|Isotropic Lorentzian|Anisotropic mixing)[^:]*:\s*([-\d.]+)\s+\+/-\s*([-\d.]+)", l)
        if m:
            vals[m.group(1).split()[-1]] = (float(m.group(2)), float(m.group(3)))
    P = [(float(l[22:34]), float(l[40:52])) for l in text if l.startswith("             P(")]
    ref.check(len(P) == nparam, f"{path}: {len(P)} parameter lines")
    i = next(k for k, l in enumerate(text) if l.startswith("    Matrix converting Cartesian"))
    M = np.array([[float(l[5 + 14 * j:19 + 14 * j]) for j in range(3)] for l in text[i + 1:i + 4]])
    rows = [l for l in text[i + 7:] if l.strip()]
    ref.check(len(rows) == 91 * 361, f"{path}: {len(rows)} grid lines")
    g = np.array([[float(l[a:b]) for a, b in ((0, 8), (8, 16), (16, 26), (26, 36), (36, 44), (44, 52), (52, 60),
                                                (66, 75), (75, 84), (84, 93))] for l in rows])
    return vals, np.array(P), M, g


def tch(HG, HL):
    P = HG**5 + 2.69269 * HG**4 * HL + 2.42843 * HG**3 * HL**2 + 4.47163 * HG**2 * HL**3 + 0.07842 * HG * HL**4 + HL**5
    H = P**0.2
    q = np.where(H > 0, HL / np.where(H > 0, H, 1), 0)
    return H, np.maximum(1.36603 * q - 0.47719 * q * q + 0.11116 * q**3, 1e-6)


def tch_sigmas(HG, HL, sHG, sHL):
    """H, eta and their deviations: each partial of the TCH formula times
    the deviation of HG and HL, added in quadrature."""
    H, eta = tch(HG, HL)
    e = 1e-7
    dHG = [(a - b) / (2 * e) for a, b in zip(tch(HG + e, HL), tch(HG - e, HL))]
    dHL = [(a - b) / (2 * e) for a, b in zip(tch(HG, HL + e), tch(HG, HL - e))]
    sH = np.sqrt((dHG[0] * sHG) ** 2 + (dHL[0] * sHL) ** 2)
    seta = np.sqrt((dHG[1] * sHG) ** 2 + (dHL[1] * sHL) ** 2)
    return H, eta, sH, seta


pick = np.linspace(0, 91 * 361 - 1, 50).astype(int)
G = 1.0 / np.pi, 1.0 / 2.1289341
ETA_G = G[0] - G[1]

# Apparent size: F = t (Y00 + Y20 P2 + Y43- Y43-(x, y, z)), (x, y, z) the unit direction.
vals, P, M, g = read_file(os.path.join(work, "bz_size_1.siz"), 9)
ref.check(np.allclose(g[:, 4:7], g[:, 7:10] @ M.T, atol=2e-3), "h, k, l = M u")
IG, Y = vals["Gaussian"], vals["Lorentzian"]
t = 0.036475625 * LAM
fa = 0.008726646 / LAM
ref.check(P[0, 1] > 0 and P[1, 1] > 0, "Y00 and Y20 refined")
for i in pick:
    x, y, z = g[i, 7:10]
    p2 = (3 * z * z - 1) / 2
    F = t * (P[0, 0] + P[1, 0] * p2 + P[3, 0] * 3.0792 * y * (3 * x * x - y * y) * z)
    HL, HG = F + Y[0], np.sqrt(IG[0])
    sHG = IG[1] * 0.5 / HG if HG > 1e-9 else 0.0
    sHL = np.sqrt((t * P[0, 1]) ** 2 + (t * p2 * P[1, 1]) ** 2 + Y[1] ** 2)
    H, eta, sH, seta = tch_sigmas(HG, HL, sHG, sHL)
    gg = eta * G[0] + (1 - eta) * G[1]
    v = gg / (fa * H)
    s = np.sqrt(sH**2 * (gg / (fa * H * H)) ** 2 + seta**2 * (ETA_G / (fa * H)) ** 2)
    ref.check(abs(g[i, 2] - v) <= 2e-4 * v + 0.02 or (g[i, 2] == g[i, 3] and v > g[i, 2]),
              f"size at {g[i, :2]}: {g[i, 2]}, numpy {v}")
    if g[i, 2] == g[i, 3] and v >= g[i, 2] - 0.02:
        continue  # above the cap of the .mic file: size and sigma are the cap
    ref.check(abs(g[i, 3] - s) <= 2e-3 * s + 0.02, f"size sigma at {g[i, :2]}: {g[i, 3]}, numpy {s}")
size_grid = g[:, 2].reshape(91, 361)  # [theta, phi]: theta the outer loop of the lines
# The cap of the size file: the largest running sum of the .mic sizes below 15000.
mic_sizes = []
for l in open(os.path.join(work, "bz1.mic")).read().splitlines():
    w = l.split()
    if "<-" in l or len(w) < 17:
        continue
    try:
        mic_sizes.append(float(w[9]))
    except ValueError:
        continue
run_sum, cap = 0.0, 0.0
for v in mic_sizes:
    if v < 99999.0:
        run_sum += v
        if run_sum < 15000.0:
            cap = max(cap, run_sum)
capped = g[(g[:, 2] == g[:, 3]) & (g[:, 2] > 0), 2]
ref.check(mic_sizes and all(abs(v - cap) <= 0.01 for v in capped),
          f"capped sizes {sorted(set(capped))[:5]} against the running-sum cap {cap} of {len(mic_sizes)} .mic sizes")
print(f"size cap {cap}: {len(capped)} capped directions")

# Maximum strain: the -3m1 quartic form in the reciprocal components.
vals, P, M, g2 = read_file(os.path.join(work, "bz_strain_1.str"), 15)
U, X, Z = vals["Gaussian"], vals["Lorentzian"], vals["mixing"]
ref.check(P[0, 1] > 0 and P[1, 1] > 0, "S_400 and S_004 refined")
Hc = 0.00018203743
for i in pick:
    h, k, l = g2[i, 7:10] @ M.T
    q = h * h + h * k + k * k
    dD = np.array([Hc * q * q, Hc * l**4])
    D = dD[0] * P[0, 0] + dD[1] * P[1, 0]
    var = 0.25 * np.sum((dD * P[:2, 1]) ** 2) / D if D > 0 else 0.0
    z, sz = Z
    HL = X[0] + z * np.sqrt(abs(D))
    sHL = np.sqrt(D * sz**2 + X[1] ** 2 + z * z * var)
    HG = np.sqrt(abs(D * (1 - z) ** 2 + U[0]))
    sHG = 0.5 * np.sqrt((4 * sz**2 * D * D + (1 - z) ** 2 * var) * (1 - z) ** 2 + U[1] ** 2) / HG if HG > 0 else 0.0
    H, eta, sH, seta = tch_sigmas(HG, HL, sHG, sHL)
    gg = eta * G[0] + (1 - eta) * G[1]
    v = 21.816616 * H / gg
    s = np.sqrt((21.816616 / gg) ** 2 * sH**2 + (ETA_G * 21.816616 * H / gg**2) ** 2 * seta**2)
    ref.check(abs(g2[i, 2] - v) <= 2e-4 * v + 2e-4, f"strain at {g2[i, :2]}: {g2[i, 2]}, numpy {v}")
    ref.check(abs(g2[i, 3] - s) <= 2e-3 * s + 2e-4, f"strain sigma at {g2[i, :2]}: {g2[i, 3]}, numpy {s}")
strain_grid = g2[:, 2].reshape(91, 361)


def solid_of(grid):
    """The diagram's solid, index [l, k, j] (j fastest), from the direction grid."""
    r = grid / (1.05 * grid.max())
    c = 2 * np.arange(N) / 60.0 - 1
    zz, yy, xx = np.meshgrid(c, c, c, indexing="ij")
    rr = np.sqrt(xx * xx + yy * yy + zz * zz)
    th = np.degrees(np.arccos(np.clip(zz / np.where(rr > 0, rr, 1), -1, 1)))
    ph = np.degrees(np.arctan2(yy, xx))
    ph = np.where(th < 1e-5, 0, ph)
    low = th > 90
    th = np.where(low, 180 - th, th)
    ph = np.where(low, ph + 180, ph)
    ph = np.where(ph < 0, ph + 360, ph)
    ph = np.where(ph > 360, ph - 360, ph)
    it = np.clip(np.floor(th + 0.5).astype(int), 0, 90)
    ip = np.clip(np.floor(ph + 0.5).astype(int), 0, 360)
    return np.where(rr <= r[it, ip], 20.0, 0.0)


for base, grid in (("bz_size_1", size_grid), ("bz_strain_1", strain_grid)):
    want = solid_of(grid)
    # A few points sit on the surface: the file's rounding decides them.
    def agree(got, what):
        bad = np.count_nonzero(got != want)
        ref.check(bad <= 0.002 * want.size, f"{base}{what}: {bad} of {want.size} points differ")

    with open(os.path.join(work, base + ".ggrid"), "rb") as f:
        raw = f.read()
    head = struct.unpack("<4i", raw[:16])
    ref.check(head == (3, 0, 0, 0), f"{base}.ggrid head {head}")
    gtype, _, _, _, nx, ny, nz, npts = struct.unpack("<8i", raw[96:128])
    ref.check((gtype, nx, ny, nz, npts) == (0, N, N, N, N**3), f"{base}.ggrid sizes")
    cellp = struct.unpack("<6f", raw[128:152])
    ref.check(np.allclose(cellp, (5, 5, 5, 90, 90, 90)), f"{base}.ggrid cell {cellp}")
    agree(np.frombuffer(raw[152:], "<f4").reshape(N, N, N), ".ggrid")

    with open(os.path.join(work, base + ".vts"), "rb") as f:
        raw = f.read()
    k = raw.index(b'<AppendedData encoding="raw">\n_') + len(b'<AppendedData encoding="raw">\n_')
    (nb,) = struct.unpack("<i", raw[k:k + 4])
    pts = np.frombuffer(raw[k + 4:k + 4 + nb], "<f4").reshape(-1, 3)
    ref.check(pts.shape[0] == N**3 and abs(pts.max() - 5 * 60 / 61) < 1e-3, f"{base}.vts points")
    (nv,) = struct.unpack("<i", raw[k + 4 + nb:k + 8 + nb])
    agree(np.frombuffer(raw[k + 8 + nb:k + 8 + nb + nv], "<f4").reshape(N, N, N), ".vts")

    with open(os.path.join(work, base + ".bin"), "rb") as f:
        raw = f.read()
    title = raw[:80].decode()
    ref.check(title == ("Average-Size Diagram".ljust(80) if "size" in base else " Micro-Strain Diagram".ljust(79) + "="),
              f"{base}.bin title {title!r}")
    ref.check(raw[80:85] == b"04.06", f"{base}.bin version")
    vals = np.frombuffer(raw[-4 * N**3:], "<f4").reshape(N, N, N)  # [j, k, l], l fastest
    tail = struct.unpack("<3i8f3f2f", raw[-4 * N**3 - 64:-4 * N**3])
    ref.check(tail[:3] == (N, N, N) and np.allclose(tail[3:], (0, 20, 0, 1, 0, 1, 0, 1) + (1 / 60,) * 3 + (5, 0)),
              f"{base}.bin grid record {tail}")
    agree(vals.transpose(2, 1, 0), ".bin")
    # Broadening is centrosymmetric: the solid is symmetric through its centre.
    ref.check(np.count_nonzero(want != want[::-1, ::-1, ::-1]) <= 0.002 * want.size, f"{base}: not centrosymmetric")

# ---- Two patterns: each keeps its own files (the pattern suffix) ----------
for name in ("b1.xy", "b2.xy"):
    shutil.copy(os.path.join(src, "brucite.xy"), os.path.join(work, name))
with open(os.path.join(work, "two.irf"), "w") as f:  # one block for each pattern
    f.write("Two blocks\n" + "0.0 0.004 0.002 0.04 0.0 0.0\n" * 4)
with open(os.path.join(work, "two.pcr"), "w") as f:
    f.write("""Brucite twice: the size and strain files of each pattern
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
   3   0   0   0   0   0   0         58.3171   0   1
!Jvi Jdi Hel Sol Mom Ter  N_Domains
   5   0   0   0   0   0      0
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
   0.000000   0.006000   0.003000   0.060000   0.020000   0.000000   0.000000    0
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
   0.000000   0.006000   0.003000   0.060000   0.040000   0.000000   0.000000    0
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
r = subprocess.run([zdvk, "two"], cwd=work, capture_output=True, text=True, timeout=300)
ref.check(r.returncode == 0, f"two: zdvk ended with status {r.returncode}: {r.stdout[-1500:]}")
sizes = []
for p, y in ((1, 0.02), (2, 0.04)):
    for kind, ext in (("size", "siz"), ("strain", "str")):
        for e in (ext, "bin", "vts", "ggrid"):
            ref.check(os.path.exists(os.path.join(work, f"two_{kind}_1_{p}.{e}")), f"no two_{kind}_1_{p}.{e}")
    vals, _, _, g = read_file(os.path.join(work, f"two_size_1_{p}.siz"), 9)
    ref.check(abs(vals["Lorentzian"][0] - y) < 1e-6, f"pattern {p}: Lorentzian size {vals['Lorentzian']}")
    sizes.append(g[0, 2])
# Twice the Lorentzian size term: half the apparent size.
ref.check(abs(sizes[0] / sizes[1] - 2.0) < 0.01, f"sizes {sizes} of the two patterns")
ref.check(not os.path.exists(os.path.join(work, "two_size_1.siz")), "a file without the pattern suffix")
ref.finish()
