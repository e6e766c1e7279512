"""Result files of the two nickel time-of-flight banks through zdvk.

Reflection file (Hkl 1, observed, time-of-flight layout) and Fourier file
(Fou 4) per bank, read back; the profile listing (Ipr 1) in microseconds;
the structure CIF of each bank read by gemmi: no wavelength, no 2theta range,
the bank angle as the fixed 2theta; the powder CIF of the two banks, which
share a data file: one file, two blocks of distinct names, the abscissa as
d-spacing.  Prf 1 on time of flight gives the point layout; the IGOR file
and the mark file of Prf 5 place the ticks at the time of flight of the
point layout.  A profile matching with Ipr -1 on both banks writes their
profile-intensity files (the second as ns_2.spr, not over the first) in
time of flight: every point under a reflection with its net observed value,
calculated profile and background as in the .prf, and the contributions of
its reflections.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
gemmi = ref.require("gemmi")

zdvk = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
data = os.path.join(root, "main", "cycle", "tests", "data", "tof", "nickel_2banks.dat")
with open(os.path.join(root, "examples", "nickel_tof", "nickel_tof.pcr")) as f:
    BASE = f.read().splitlines()
BAD = ("not written", "not part of this program yet", "cannot run")


def run(code, ipr=0, prf=3, hkl=0, fou=0, rpa=0, jbt=0):
    out = []
    base = BASE
    if jbt == 2:
        # Profile matching: the numbers of the scales and the Biso go to
        # background terms.
        base = [l.replace("    21.00      0.00", "     0.00      0.00").replace("     71.00     0.00", "      0.00     0.00")
                .replace("    181.00     0.00", "      0.00     0.00")
                .replace("     51.00    61.00     0.00     0.00", "     51.00    61.00    21.00   181.00")
                .replace("    161.00   171.00     0.00", "    161.00   171.00    71.00") for l in BASE]
    for i, l in enumerate(base):
        prev = base[i - 1] if i else ""
        if prev.startswith("!Mat Pcr NLI Rpa"):
            l = f"   0   0   0{rpa:4d}   0   0"
        if prev.startswith("!Nat Dis Ang Jbt"):
            l = l[:12] + f"{jbt:4d}" + l[16:]
        if "!-> Patt#:" in l and re.match(r"^\s+0\s+0\s+1\s", l):
            w = l.split("!")[0].split()
            w[0], w[6], w[8], w[9] = str(ipr), str(prf), str(hkl), str(fou)
            l = "".join(f"{v:>4}" for v in w) + "  !" + l.split("!")[1]
        if prev.startswith("!NCY"):
            l = "  1" + l[3:]
        out.append(l)
    work = tempfile.mkdtemp(prefix="toffiles-")
    shutil.copy(data, work)
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write("\n".join(out) + "\n")
    res = subprocess.run([zdvk, code], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"{code}: status {res.returncode}: {res.stdout[-1500:]}")
    bad = [l for l in res.stdout.splitlines() if any(b in l for b in BAD)]
    ref.check(not bad, f"{code}: " + "; ".join(bad))
    return work, res.stdout


def prf_points(path):
    lines = open(path).read().splitlines()
    head = next(i for i, l in enumerate(lines) if l.lstrip().startswith("T.O.F.") or l.startswith(" 2Theta"))
    rows, marks = [], []
    for l in lines[head + 1:]:
        w = l.split("\t")
        if not marks and len(w) == 5:
            rows.append([float(v) for v in w])
        else:
            marks.append(w)
    return np.array(rows), marks


# ---- Reflection and Fourier files, listing, CIFs ---------------------------
work, screen = run("nt", ipr=1, hkl=1, fou=4, rpa=-1)
for bank in (1, 2):
    hk = open(os.path.join(work, f"nt_{bank}.hkl")).read().splitlines()
    ref.check(hk[0].startswith(">Phase no.:   1") and hk[2].startswith(" Code h   k   l  Mult"), f"bank {bank}: .hkl head")
    rows = [l for l in hk[3:] if l.strip()]
    ref.check(rows and all(len(l) == 78 and "*" not in l for l in rows), f"bank {bank}: (I3,3I4,I6,F10.6,2F10.3,3F9.1)")
    d = np.array([float(l[21:31]) for l in rows])
    t = np.array([float(l[31:41]) for l in rows])
    ref.check(np.all(np.diff(d) < 0) == np.all(np.diff(t) < 0) and np.ptp(t / d) < 0.02 * np.mean(t / d),
              f"bank {bank}: time of flight proportional to d")
    fo = [l for l in open(os.path.join(work, f"nt_{bank}.fou")).read().splitlines()[1:] if l.strip()]
    ref.check(len(fo) == sum(1 for l in rows if int(l[:3]) == 1) and all(len(l) == 48 for l in fo),
              f"bank {bank}: a Fourier line per reflection")
out = open(os.path.join(work, "nt.out")).read().splitlines()
ref.check(sum(1 for l in out if l.startswith("1 T.O.F.   YOBS    YCALC VARIANCE ")) >= 2, "listing in time of flight")
for bank, angle in ((1, 145.0), (2, 90.0)):
    b = gemmi.cif.read(os.path.join(work, f"nt_{bank}.cif")).find_block("Nickel")
    ref.check(b.find_value("_diffrn_radiation_wavelength") is None and b.find_value("_pd_meas_2theta_range_min") is None
              and b.find_value("_pd_proc_2theta_range_min") is None, f"bank {bank}: no angular items")
    ref.check(abs(float(b.find_value("_pd_meas_2theta_fixed")) - angle) < 1e-3, f"bank {bank}: the bank angle")
    ref.check(b.find_value("_diffrn_radiation_type").strip("'").strip() == "TOF Neutron Diffraction", "radiation type")
    st = gemmi.make_small_structure_from_block(b)
    ref.check(abs(st.cell.a - 3.52) < 0.01 and len(st.sites) == 1, f"bank {bank}: cell {st.cell.a}, sites")
doc = gemmi.cif.read(os.path.join(work, "nickel_2banks_prof.cif"))
names = [b.name for b in doc]
ref.check(len(names) == 2 and len(set(n.lower() for n in names)) == 2, f"powder CIF blocks {names}")
for bank, b in enumerate(doc, 1):
    pts, _ = prf_points(os.path.join(work, f"nt_{bank}.prf"))
    dsp = np.array([float(v) for v in b.find_loop("_pd_proc_d_spacing")])
    ycal = np.array([float(v) for v in b.find_loop("_pd_calc_intensity_total")])
    ref.check(len(dsp) == len(pts) and np.all(np.diff(dsp) > 0), f"bank {bank}: d-spacing column")
    ref.check(np.allclose(ycal, pts[:, 2], atol=0.06, rtol=1e-3), f"bank {bank}: Ycalc against the .prf")
    ref.check(b.find_value("_pd_proc_d_spacing") is None, f"bank {bank}: no valueless item")

# ---- Step layout that does not fit, IGOR and mark files --------------------
work1, screen = run("n1", prf=1)
pts, marks = prf_points(os.path.join(work1, "n1_1.prf"))
ref.check(len(pts) > 1000, "bank 1: the point layout")
tick = np.array([float(m_[0]) for m_ in marks if len(m_) >= 2 and "(" in m_[-2]])
work2, _ = run("n2", prf=2)
ig = open(os.path.join(work2, "n2_1.prf")).read().splitlines()
k = ig.index("WAVES     Phase1, tik1")
ends = [i for i, l in enumerate(ig) if l == "END"]
ik = np.array([float(l.split()[0]) for l in ig[k + 2:min(e for e in ends if e > k)]])
ref.check(ig[1].startswith("WAVES     TOF,") and len(ik) == len(tick) and np.allclose(np.sort(ik), np.sort(tick), atol=0.01),
          "IGOR ticks at the time of flight of the point layout")
work5, _ = run("n5", prf=5)
pl2 = open(os.path.join(work5, "n5_1.pl2")).read().splitlines()
ref.check(len(pl2) == len(tick) and np.allclose(np.sort([float(l[:14]) for l in pl2]), np.sort(tick), atol=1e-3),
          ".pl2 positions at the time of flight of the point layout")

# ---- Profile-intensity files of a profile matching (Ipr -1) -----------------
work6, _ = run("ns", ipr=-1, jbt=2)
spr = open(os.path.join(work6, "ns.spr")).read().splitlines()
pts, _ = prf_points(os.path.join(work6, "ns_1.prf"))
npoi, neff, unit = (int(v) for v in spr[1].split())
ref.check(unit == 1 and spr[2].endswith("   TOF        TOF1        TOF2"), "time-of-flight counts line and heading")
listed, k = [], 4
while k < len(spr):
    f = spr[k]
    N, i, n1, n2 = (int(f[c:c + 6]) for c in range(0, 24, 6))
    vals = [float(f[24 + 12 * c:36 + 12 * c]) for c in range(7)]
    m_ = n2 - n1 + 1
    contrib = [float(v) for l in spr[k + 1:k + 1 + (m_ + 7) // 8] for v in l[24:].split()]
    ref.check(len(contrib) == m_ and all(c >= 0.0 for c in contrib) and (m_ == 0 or max(contrib) > 0.0),
              f"point {N}: {len(contrib)} contributions for reflections {n1} to {n2}")
    listed.append((i, n1, n2, vals))
    k += 1 + (m_ + 7) // 8
ref.check(npoi == len(listed) > 20 and neff == max(q[2] for q in listed), f"{npoi} points, Neff {neff}")
idx = [q[0] for q in listed]
ref.check(idx == sorted(set(idx)), "point indices increasing and unique")
# One phase: net observed value, variance, calculated profile and background
# of the point; observed and calculated values (on the background) as in the .prf.
x, yobs, ycal = (np.array([pts[i - 1, c] for i in idx]) for c in (0, 1, 2))
v = np.array([q[3] for q in listed])
ref.check(np.allclose(v[:, 4], x, atol=2e-3), "abscissae of the points are their times of flight")
ref.check(np.all(v[:, 3] > 0) and np.allclose(v[:, 0], np.maximum(0.0, yobs - v[:, 3]), atol=0.06, rtol=1e-3),
          "net observed value against the .prf")
ref.check(np.allclose(v[:, 2] + v[:, 3], ycal, atol=0.06, rtol=1e-3), "calculated profile on the background against the .prf")
ref.check(np.all((v[:, 5] <= v[:, 4] + 200) & (v[:, 6] >= v[:, 4] - 200) & (v[:, 5] > 0)), "peak positions near the point")
# Both banks ask for the file under the job code: bank 2 writes ns_2.spr.
spr2 = open(os.path.join(work6, "ns_2.spr")).read().splitlines()
pts2, _ = prf_points(os.path.join(work6, "ns_2.prf"))
x2 = [float(l[72:84]) for l in spr2[4:] if l[:6].strip() and len(l) >= 108]
ref.check(spr2[1] != spr[1] and len(x2) == int(spr2[1].split()[0]) and x2[0] >= pts2[0, 0] - 1e-3
          and x2[-1] <= pts2[-1, 0] + 1e-3, "bank 2 in its own file, within its own range")

ref.finish()
