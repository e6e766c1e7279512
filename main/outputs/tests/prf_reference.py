"""The profile file and the final reflection pass of a synthetic pattern,
read back with numpy: the columns against the data, the reflection marks
against cctbx's two-theta plus the zero shift, the listing's Iobs against
the trapezoid integral of y - background, and the R-factors of the listing
and the summary recomputed from the listed intensities."""
import os
import re
import tempfile

import telk_reference as ref

np = ref.require("numpy")

ZERO, LAMBDA, FWHM, WDT = 0.03, 1.5406, 0.2, 8.0


def read_prf(path):
    """A reader of the profile file that follows its layout."""
    lines = open(path).read().split("\n")
    line2 = lines[1].split()
    nph, npt = int(line2[0]), int(line2[1])
    zero = float(line2[4])
    counts = [int(v) for v in lines[2].split()]
    nref = sum(counts[:nph])
    nex = counts[2 * nph]
    k = 3
    excluded = []
    for _ in range(nex):
        lo, hi = (float(v) for v in lines[k].split())
        excluded.append((lo, hi))
        k += 1
    heading = lines[k]
    layout = {46: 3, 52: -3}[len(heading)]
    k += 1
    pts, refl = [], []
    if layout == 3:
        for i in range(npt):
            pts.append([float(v) for v in lines[k + i].split("\t")])
        k += npt
        for j in range(nref):
            f = lines[k + j].split("\t")
            hkl = tuple(int(v) for v in re.findall(r"-?\d+", f[6]))
            refl.append((float(f[0]), int(f[5]), hkl))
    else:
        for i in range(npt):
            f = lines[k + i].split("\t")
            pts.append([float(v) for v in f[:5]])
            if len(f) > 5 and i < nref:
                hkl = tuple(int(v) for v in re.findall(r"-?\d+", f[7]))
                refl.append((float(f[5]), int(f[6]), hkl))
    return zero, excluded, np.array(pts), refl, layout


def listed_reflections(out_text):
    rows = []
    for line in out_text.split("\n"):
        f = line.split()
        if len(f) == 15 and f[0].isdigit():
            rows.append({"hkl": tuple(int(v) for v in f[2:5]), "T": float(f[8]),
                         "Icalc": float(f[9]), "Iobs": float(f[10])})
    return rows


def run(layout):
    with tempfile.TemporaryDirectory() as d:
        ref.run_driver([d, layout])
        zero, excluded, pts, refl, got_layout = read_prf(os.path.join(d, "synth.prf"))
        data = np.loadtxt(os.path.join(d, "synth.dat"))
        out = open(os.path.join(d, "synth.out")).read()
        summ = open(os.path.join(d, "synth.sum")).read()
    ref.check(got_layout == layout, f"layout {got_layout} read for {layout}")
    x, y, sig, b = data.T
    ref.check(len(pts) == len(x), "one point record per data point")
    ref.check(np.allclose(pts[:, 0], x, atol=5e-5), "x column equals the data")
    ymax = max(y.max(), (pts[:, 2]).max())
    dec = 4 if ymax < 100 else 3 if ymax < 1000 else 2 if ymax < 1e4 else 1
    tol = 0.5 * 10.0 ** -dec + 1e-6 * ymax
    ref.check(np.allclose(pts[:, 1], y, atol=tol), "Yobs column equals the data")
    ycal = pts[:, 2]
    inside = np.zeros(len(x), bool)
    for lo, hi in excluded:
        inside |= (x >= lo) & (x <= hi)
    diff = np.where(inside, 0.0, y - ycal) - 0.25 * ymax
    ref.check(np.allclose(pts[:, 3], diff, atol=2 * tol), "difference column")
    ref.check(np.allclose(pts[:, 4], b - 0.25 * b.min(), atol=tol), "background column")
    ref.check(abs(zero - ZERO) < 1e-5, "zero shift of line 2")
    # Reflection marks: cctbx's two-theta plus the zero shift.
    try:
        from cctbx import uctbx
        cell = uctbx.unit_cell((4, 4, 4, 90, 90, 90))
        tth = lambda h: cell.two_theta(h, LAMBDA, deg=True)
    except Exception:
        tth = lambda h: 2 * np.degrees(np.arcsin(LAMBDA * np.sqrt(sum(v * v for v in h)) / 8.0))
    ref.check(len(refl) == 4, f"{len(refl)} reflection records")
    for pos, posr, hkl in refl:
        ref.check(abs(pos - (tth(hkl) + ZERO)) < 2e-4, f"position of {hkl}: {pos}")
        ref.check(posr == 0, "marks of phase 1 at 0")
    # The listing: Iobs of each isolated peak is the integral of y - b.
    rows = listed_reflections(out)
    ref.check(len(rows) == 3, f"{len(rows)} listed reflections (200 lies beyond the pattern)")
    for r in rows:
        t = r["T"] + ZERO
        w = (x >= t - WDT * FWHM) & (x <= t + WDT * FWHM)
        integral = np.trapezoid(y[w] - b[w], x[w]) if hasattr(np, "trapezoid") else np.trapz(y[w] - b[w], x[w])
        ref.check(abs(r["Iobs"] - integral) < 2e-3 * integral, f"Iobs {r['Iobs']} of {r['hkl']} vs {integral}")
    io = np.array([r["Iobs"] for r in rows])
    ic = np.array([r["Icalc"] for r in rows])
    rb = 100 * np.abs(io - ic).sum() / io.sum()
    for text, what in ((out, "listing"), (summ, "summary")):
        m = re.search(r"=> Bragg R-factor:\s*([0-9.Ee+-]+)", text)
        ref.check(m is not None and abs(float(m.group(1)) - rb) < 0.01, f"R_Bragg of the {what}")


run(3)
run(-3)
ref.finish()
