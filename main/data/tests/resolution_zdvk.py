"""Instrumental resolution files used end to end by zdvk on brucite.

Res 1: a file holding part of the refined V, W, X and the control file the
rest refine to the same Rwp, calculated profile and total widths as the run
without a file, and the refined sample values are total - instrument.  The
listing carries the resolution block.  Res -1, 2 and 3 (no sample widths,
none refined): the listed HwG, HwL against the formulas in numpy, and for -1
against the FWHM of scipy's voigt_profile.  Res 4 and 8 tables of those
widths every 5 degrees: within numpy.interp.  File keywords (WAVE, JOBT,
GEOM) win over the control file.  Bad files stop the run naming the file and
line, and nothing is written.
"""
import math
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
special = ref.require("scipy.special")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="resolution-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    BASE = f.read()
LAM = 1.540560


# The instrumental terms are fixed at the set-up positions: zero and cell are
# kept, so that the split into instrument and sample refines alike.
def recode(text, old_to_new, count):
    """Refinement codes renumbered (0 keeps the parameter), the count set."""
    def one(m):
        code = int(m.group(1))
        if code not in old_to_new:
            return m.group(0)
        new = f"{old_to_new[code]}.{'0' * len(m.group(2))}"
        return new.rjust(len(m.group(0)))
    lines = [l if l.lstrip().startswith("!") else re.sub(r"(?<![\d.])(\d+1)\.(0+)(?![\d.])", one, l)
             for l in text.splitlines()]
    return re.sub(r"^ *\d+ +!Number", f"      {count}    !Number", "\n".join(lines) + "\n", flags=re.M)


FIXED = recode(BASE, {21: 0, 31: 21, 41: 31, 51: 41, 61: 51, 71: 61, 81: 71, 91: 81, 101: 91, 111: 0, 121: 0,
                      131: 101, 141: 111, 151: 121}, 12)


def variant(res=0, irf="inst.irf", uvwxy=None, ncy=20, refine_widths=True, job=0):
    """The brucite control file (zero and cell kept) with Res, a
    resolution-file name and the control file's U, V, W, X, Y."""
    lines = FIXED.splitlines()
    out = []
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if prev.startswith("!Job Npr Nph"):
            w = l.split()
            w[0], w[11] = str(job), str(res)
            l = "".join(f"{v:>4}" for v in w)
        if l.startswith("!Ipr Ppl Ioc") and res != 0:
            out += ["!  Resolution file for Pattern#   1", irf]
        if prev.startswith("!NCY"):
            w = l.split()
            w[0] = str(ncy)
            l = " " + "  ".join(w)
        if prev.startswith("!       U         V") and uvwxy is not None:
            w = l.split()
            w[:5] = [f"{v:.6f}" for v in uvwxy]
            l = "   " + "   ".join(w)
        out.append(l)
    text = "\n".join(out) + "\n"
    if not refine_widths:
        text = recode(text, {71: 0, 81: 0, 91: 0, 101: 71, 111: 81, 121: 91}, 9)
    return text


def run(code, pcr, irf_text=None, irf="inst.irf"):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(pcr)
    if irf_text is not None:
        with open(os.path.join(work, irf), "w") as f:
            f.write(irf_text)
    return subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)


def read(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def final_table(out):
    """Final reflection list: 2theta, Hw, HwG, HwL, ETA, d per reflection."""
    head = out.rfind("   No.  Code     H   K   L  Mult     Hw")
    ref.check(head >= 0, "no final reflection list")
    rows = []
    for l in out[head:].splitlines()[2:]:
        w = l.split()
        if len(w) < 15:
            if rows:
                break
            continue
        rows.append([float(w[k]) for k in (6, 7, 11, 12, 13, 14)])
    return np.array(rows)


def ok(res, what):
    ref.check(res.returncode == 0, f"{what}: zdvk ended with status {res.returncode}: {res.stdout[-1500:]}")
    ref.check("Not treated by this program" not in res.stdout, f"{what}: refused: {res.stdout[-800:]}")


# ---- Res 1 against the run without a file --------------------------------
inst = (0.0, 0.004, 0.002, 0.04, 0.0, 0.0)
r0 = run("r0", variant(0, uvwxy=(0.0, 0.010, 0.005, 0.10, 0.0)))
ok(r0, "Res 0")
irf1 = "Brucite instrument, part of the widths\n" + " ".join(f"{v}" for v in inst) + "\n"
r1 = run("r1", variant(1, uvwxy=(0.0, 0.006, 0.003, 0.06, 0.0)), irf1)
ok(r1, "Res 1")
o0, o1 = read("r0.out"), read("r1.out")
rw = lambda o: re.findall(r"Conventional Rietveld Rp,Rwp,Re and Chi2:(.*)", o)[-1].split()
ref.check(rw(o0) == rw(o1), f"Rwp of Res 1 {rw(o1)} differs from Res 0 {rw(o0)}")
t0, t1 = final_table(o0), final_table(o1)
ref.check(t0.shape == t1.shape and np.allclose(t0, t1, rtol=1e-4, atol=2e-6),
          f"total widths differ: max {np.max(np.abs(t0 - t1)) if t0.shape == t1.shape else t0.shape}")


def prf_ycalc(name):
    rows = [l.split("\t") for l in read(name).splitlines()[4:]]
    return np.array([float(w[2]) for w in rows if len(w) == 5])


y0, y1 = prf_ycalc("r0.prf"), prf_ycalc("r1.prf")
# The .prf writes one decimal: a difference of that last digit is rounding.
ref.check(np.allclose(y0, y1, rtol=1e-4, atol=0.1), f"calculated profiles differ by {np.max(np.abs(y0 - y1))}")


def widths_of(pcr):
    l = pcr.splitlines()
    k = next(i for i, v in enumerate(l) if v.startswith("!       U         V"))
    return np.array([float(v) for v in l[k + 1].split()[:5]])


s0, s1 = widths_of(read("r0.pcr")), widths_of(read("r1.pcr"))
ref.check(np.allclose(s1 + np.array(inst[:5]), s0, atol=1e-4), f"sample U..Y {s1} + instrument != total {s0}")
block = [" => Instrumental Resolution read from file: inst.irf",
         " => Title of data: Brucite instrument, part of the widths", "",
         " => The resolution function is IRESOL:   1 for profile function #   7",
         "    Input resolution parameters:", "",
         "     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst",
         "    0.00000    0.00400    0.00200    0.04000    0.00000    0.00000",
         "    0.00000    0.00400    0.00200    0.04000    0.00000    0.00000"]
ref.check("\n".join(block) in o1, "the listing's resolution block differs:\n" +
          o1[o1.find(" => Instrumental Resolution"):][:700])
ref.check("inst.irf" in read("r1.pcr"), "the rewritten control file lost the resolution-file name")

# ---- Formulas: no sample widths, nothing of them refined ------------------
U, V, W, X, Y, Z = 0.004, -0.002, 0.003, 0.03, 0.02, 0.001
zero = (0.0, 0.0, 0.0, 0.0, 0.0)


def instrument_only(res, irf_text, code):
    r = run(code, variant(res, uvwxy=zero, refine_widths=False, ncy=1), irf_text)
    ok(r, f"Res {res}")
    t = final_table(read(code + ".out"))
    th = np.arcsin(LAM / (2.0 * t[:, 5]))
    return t, th, np.degrees(2.0 * th)


def close(a, b, what, rtol=2e-4):
    ref.check(np.allclose(a, b, rtol=rtol, atol=2e-6), f"{what}: max difference {np.max(np.abs(a - b))}")


for res in (1, 2, 3):
    t, th, tt = instrument_only(res, f"Res {res}\n{U} {V} {W} {X} {Y} {Z}\n", f"f{res}")
    tn, c = np.tan(th), np.cos(th)
    gg = (U * tn * tn + V * tn + W) if res != 3 else ((U * tt + V) * tt + W)
    cc = (X * tn + Y / c + Z) if res == 1 else ((X * tt + Y) * tt + Z)
    close(t[:, 2], np.sqrt(gg), f"Res {res} HwG")
    close(t[:, 3], cc, f"Res {res} HwL")

# Res -1: pseudo-Voigt H and eta of the file turned into Voigt widths.
Ue, Ve, We, Eta, Xe = 0.004, 0.002, 0.003, 0.3, 0.002
t, th, tt = instrument_only(-1, f"Res -1\n{Ue} {Ve} {We} {Eta} {Xe} 0\n", "fm1")
tn = np.tan(th)
H = np.sqrt(Ue * tn * tn + Ve * tn + We)
eta = Eta + Xe * tt
close(t[:, 0], H, "Res -1 total FWHM", rtol=2e-2)
ref.check(np.allclose(t[:, 4], eta, atol=3e-2), f"Res -1 eta: max difference {np.max(np.abs(t[:, 4] - eta))}")


def voigt_fwhm(hg, hl):
    sig, gam = hg / (2.0 * math.sqrt(2.0 * math.log(2.0))), hl / 2.0
    peak = special.voigt_profile(0.0, sig, gam)
    lo, hi = 0.0, 5.0 * (hg + hl)
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if special.voigt_profile(mid, sig, gam) > 0.5 * peak else (lo, mid)
    return 2.0 * lo


fw = np.array([voigt_fwhm(g, l) for g, l in zip(t[:, 2], t[:, 3])])
close(fw, H, "Res -1 Voigt FWHM of HwG, HwL", rtol=2e-2)

# Res 4 and 8: tables of the Res 1 widths every 5 degrees.
grid = np.arange(5.0, 155.0, 5.0)
tg = np.tan(np.radians(grid / 2.0))
hg_tab = np.sqrt(U * tg * tg + V * tg + W)
hl_tab = X * tg + Y / np.cos(np.radians(grid / 2.0)) + Z
for res in (4, 8):
    rows = [f"{a:.4f} {g:.6f} {l:.6f}" + (" 0.010 0.020" if res == 8 else "") for a, g, l in zip(grid, hg_tab, hl_tab)]
    t, th, tt = instrument_only(res, f"Res {res} table\n! 2theta HG HL\n{len(grid)}\n" + "\n".join(rows) + "\n",
                                f"t{res}")
    close(t[:, 2], np.interp(tt, grid, hg_tab), f"Res {res} HwG", rtol=5e-4)
    close(t[:, 3], np.interp(tt, grid, hl_tab), f"Res {res} HwL", rtol=5e-4)

# ---- Keywords of the file win over the control file ------------------------
kw = f"Keywords\nJOBT NEUT\nWAVE 1.54056 1.54056 0.0\n{U} {V} {W} {X} {Y} {Z}\n"
r = run("kw", variant(1, uvwxy=zero, refine_widths=False, ncy=1), kw)
ok(r, "keywords")
okw = read("kw.out")
ref.check("Global Refinement of neutron powder data" in okw, "JOBT NEUT did not make a neutron job")
ref.check(re.search(r"Wavelengths:\s+1\.54056\s+1\.54056", okw) is not None, "WAVE did not set both wavelengths")
r = run("geo", variant(1, uvwxy=zero, refine_widths=False, ncy=1), f"Geometry\nGEOM DEBY\n{U} {V} {W} {X} {Y} {Z}\n")
ok(r, "geometry")
ref.check("Debye-Scherrer Geometry (X-rays)" in read("geo.out"), "GEOM DEBY did not set the geometry")

# ---- Bad files stop the run naming the file and line, nothing written ------
for name, text, line in [("count", "Res 4 table\n401\n", 2),
                         ("short", "Res 4 table\n3\n5 0.1 0.1\n10 0.1\n", 4),
                         ("words", "Res 1\n0.1 0.2 zero 0.1 0 0\n", 2)]:
    res = 4 if name != "words" else 1
    code = "bad" + name
    r = run(code, variant(res, irf=code + ".irf", uvwxy=zero, refine_widths=False, ncy=1), text, code + ".irf")
    ref.check(r.returncode != 0 or "Program interrupted" in r.stdout or "stop" in r.stdout.lower(),
              f"{name}: the run did not stop")
    ref.check(re.search(re.escape(code + ".irf") + r", line\s+" + str(line), r.stdout) is not None,
              f"{name}: the message does not name the file and line {line}: {r.stdout[-600:]}")
    ref.check(not os.path.exists(os.path.join(work, code + ".prf")), f"{name}: a .prf file was written")

ref.finish()
