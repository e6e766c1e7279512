"""End-to-end refinements of the bundled examples with zdvk.

zn2dobdc: both stages (profile, then atoms) reach Rwp <= 1.5 x the published
4.84 %; the refined coordinates lie within 3 combined e.s.d.s of the
published structure (COD 1517474); Rp, Rwp, Rexp and Chi2 of the summary are
recomputed with numpy from the profile file and the data's sigmas.
brucite: the refinement converges before NCY without a range repair, to
the R-factors and values that the README gives; a second run of the rewritten
control file converges at once and lowers Chi2 no further; and the refined
values are a minimum of the program's own profile: each moved by one e.s.d.
with all held (no refined parameter) raises the sum of weighted squared
residuals recomputed with numpy from the profile file, on both sides, and the
parabola through the three sums has its vertex within half an e.s.d.  That
holds for the parameters that leave the peak positions and the axial-divergence
asymmetry alone: the single-precision asymmetry integral moves a low-angle peak
by some 0.3 % of its height when its position changes by 1e-4 degree, which
makes the residual sum too rough in zero, cell and S_L for a three-point test.
brucite_pm: the same data by profile matching with a constant scale (no
atoms): the cycles converge on Chi2, the intensities iterated from the
observed pattern bring the Bragg R-factor from tens of per cent to below 2.5 %
(the K-alpha2 rows take their K-alpha1 partner's value, so theirs never match
exactly) and Rwp to no more than the Rietveld fit's; the rewritten control file takes
the intensities from a file next time (Irf 2), the per-phase reflection file
holds one line per reflection with its extracted intensity, and a second run
of the rewritten file starts from them, also as a phase of constant relative
intensities (Jbt 3) with a refined scale near 1; a special reflection (1 0 1) refines
its own shift, is listed with it and written back.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
try:
    from cctbx import uctbx
except Exception as exc:
    print(f"SKIPPED: reflection marks against cctbx: python3-cctbx is not installed ({exc})")
    uctbx = None
try:
    from statsmodels.stats.stattools import durbin_watson
except Exception as exc:
    print(f"SKIPPED: Durbin-Watson by statsmodels (numpy's sum instead): python3-statsmodels is not installed ({exc})")
    durbin_watson = None
zdvk = ref.driver()
case = ref.args()[0]
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples")
work = tempfile.mkdtemp(prefix=f"example-{case}-")


screens = {}


def run(code, data):
    res = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True)
    ref.check(res.returncode == 0, f"zdvk {code} ended with status {res.returncode}: {res.stdout[-2000:]}")
    screens[code] = res.stdout
    return res.returncode == 0


def text(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def summary_r_factors(code):
    """Rp, Rwp, Rexp, Chi2 of all non-excluded points and N-P+C."""
    s = text(code + ".sum")
    m = re.search(r" => Rp:\s*(\S+)\s+Rwp:\s*(\S+)\s+Rexp:\s*(\S+)\s+Chi2:\s*(\S+)", s)
    n = re.search(r" => N-P\+C:\s*(\d+)", s)
    return [float(v) for v in m.groups()], int(n.group(1))


def final_parameters(code):
    """Name -> (value, e.s.d.) from the final parameter list of the listing."""
    out = {}
    for name, v, s in re.findall(r"->  Parameter number\s+\d+ : (\S+)\s+(\S+)\s*\( \+/-\s+(\S+)\s*\)", text(code + ".out")):
        out[name] = (float(v), float(s))
    return out


def refined_cell(code):
    lines = text(code + ".pcr").splitlines()
    for i, l in enumerate(lines):
        if l.startswith("!     a"):
            return [float(v) for v in lines[i + 1].split()[:6]]
    return None


def significant(a, b, digits=3):
    """a and b agree to the digits a G10.3 field prints."""
    scale = 10 ** (np.floor(np.log10(max(abs(b), 1e-30))) - digits + 1)
    return abs(a - b) <= 0.5001 * scale + 1e-6


if case == "zn2dobdc":
    for f in ("zn2dobdc.pcr", "zn2dobdc_atoms.pcr", "zn2dobdc.dat"):
        shutil.copy(os.path.join(src, "zn2dobdc", f), work)
    for code in ("zn2dobdc", "zn2dobdc_atoms"):
        if not run(code, "zn2dobdc.dat"):
            continue
        (rp, rwp, rexp, chi2), dof = summary_r_factors(code)
        print(f"{code}: Rp {rp} Rwp {rwp} Rexp {rexp} Chi2 {chi2}")
        ref.check(rwp <= 1.5 * 4.84, f"{code}: Rwp {rwp} above 1.5 x 4.84")
        # The profile file against the data's sigmas.
        prf = text(code + ".prf").splitlines()
        head = next(i for i, l in enumerate(prf) if l.startswith(" 2Theta"))
        npts = int(prf[1].split()[1])
        pts = np.array([[float(v) for v in l.split("\t")[:5]] for l in prf[head + 1:head + 1 + npts]])
        dat = np.loadtxt(os.path.join(work, "zn2dobdc.dat"), skiprows=6)
        ref.check(np.allclose(pts[:, 0], dat[:, 0], atol=1e-4) and np.allclose(pts[:, 1], dat[:, 1], atol=0.01),
                  f"{code}: x and Yobs of the profile file differ from the data")
        x, yo, yc = pts[:, 0], pts[:, 1], pts[:, 2]
        regions = [[float(v) for v in prf[3 + k].split()] for k in range(2)]
        use = np.ones(x.size, bool)
        for lo, hi in regions:
            use &= ~((x >= lo) & (x <= hi))
        w = 1.0 / dat[:, 2] ** 2
        d = yo - yc
        n_par = dof  # N - P
        want_rp = 100 * np.sum(np.abs(d[use])) / np.sum(yo[use])
        want_rwp = 100 * np.sqrt(np.sum(w[use] * d[use] ** 2) / np.sum(w[use] * yo[use] ** 2))
        want_rexp = 100 * np.sqrt(n_par / np.sum(w[use] * yo[use] ** 2))
        want_chi2 = (want_rwp / want_rexp) ** 2
        for name, ours, want in (("Rp", rp, want_rp), ("Rwp", rwp, want_rwp), ("Rexp", rexp, want_rexp),
                                 ("Chi2", chi2, want_chi2)):
            ref.check(significant(ours, want), f"{code}: {name} {ours} in the summary, numpy {want:.5g}")
        # Reflection marks: cctbx 2theta of the cell in the file's head plus the zero.
        if uctbx is not None:
            cell = [float(v) for v in prf[0].split("CELL:")[1].split("SPGR:")[0].split()]
            lam, zero = float(prf[1].split()[2]), float(prf[1].split()[4])
            uc = uctbx.unit_cell(cell)
            worst, marks = 0.0, 0
            for l in prf[head + 1 + npts:]:
                m = re.search(r"^\s*(\S+)\t.*\(\s*(-?\d+)\s+(-?\d+)\s+(-?\d+)\)", l)
                if m:
                    marks += 1
                    pos, hkl = float(m.group(1)), tuple(int(v) for v in m.groups()[1:])
                    # The cell of the head has 6 digits: near backscattering 2theta moves with tan(theta).
                    tol = 1e-3 + 2e-4 * abs(np.tan(np.radians(pos / 2)))
                    worst = max(worst, abs(pos - (uc.two_theta(hkl, lam, deg=True) + zero)) / tol)
            ref.check(marks > 700, f"{code}: {marks} reflection marks")
            ref.check(worst <= 1.0, f"{code}: a reflection mark is {worst:.2f} tolerances from cctbx's position")
        # The final reflection pass gives the last cycle's Bragg R-factors.
        last = re.findall(r"Bragg R-factor:\s*(\S+)\s*\n.*RF-factor\s*:\s*(\S+)", screens[code])[-1]
        final = re.search(r" => Bragg R-factor:\s*(\S+).*\n => Rf-factor=\s*(\S+)", text(code + ".sum")).groups()
        for name, a, b in (("R_Bragg", last[0], final[0]), ("R_F", last[1], final[1])):
            ref.check(abs(float(a) - float(b)) <= 0.006, f"{code}: {name} of the last cycle {a}, final pass {b}")
        # Durbin-Watson statistic of the standardised residuals.
        dw = float(re.search(r" => DW-Stat\.:\s*(\S+)", text(code + ".sum")).group(1))
        r = d[use] / dat[use, 2]
        want_dw = durbin_watson(r) if durbin_watson else np.sum(np.diff(r) ** 2) / np.sum(r ** 2)
        ref.check(abs(dw - want_dw) <= 2e-4, f"{code}: DW {dw} in the summary, {want_dw:.5f} recomputed")
    # Coordinates against the published structure.
    cif = {}
    with open(os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "job", "tests", "data",
                           "zn2dobdc_published_atoms.txt")) as f:
        for l in f:
            w = l.split()
            if len(w) == 7 and not l.startswith("#"):
                cif[w[0]] = [(float(w[1 + 2 * c]), float(w[2 + 2 * c])) for c in range(3)]
    par = final_parameters("zn2dobdc_atoms")
    worst = 0.0
    for lab, xyz in cif.items():
        for c, (val, e) in zip("XYZ", xyz):
            key = f"{c}_{lab}_ph1"
            if not ref.check(key in par, f"{key} not in the final parameter list"):
                continue
            v, s = par[key]
            z = (v - val) / np.hypot(s, e)
            worst = max(worst, abs(z))
            ref.check(abs(z) <= 3.0, f"{key}: {v} +- {s} against {val} +- {e}: {z:.2f} combined e.s.d.s")
    print(f"largest coordinate difference: {worst:.2f} combined e.s.d.s")
elif case == "brucite":
    for f in ("brucite.pcr", "brucite.xy"):
        shutil.copy(os.path.join(src, "brucite", f), work)
    start = text("brucite.pcr")
    ncy = int(start.split("!NCY")[1].split("\n")[1].split()[0])
    if run("brucite", "brucite.xy"):
        screen = screens["brucite"]
        done = re.search(r"Convergence reached at this CYCLE !!!!: CYCLE No\.\s+(\d+)", screen)
        print(f"brucite: converged at cycle {done.group(1) if done else None} of {ncy}")
        ref.check(done is not None and int(done.group(1)) < ncy, f"brucite: no convergence before cycle {ncy}")
        warnings = [line for line in screen.splitlines() if "WARNING" in line]
        ref.check(not warnings, f"brucite: {len(warnings)} warnings, first {warnings[:1]}")
        (rp, rwp, rexp, chi2), _ = summary_r_factors("brucite")
        print(f"brucite: Rp {rp} Rwp {rwp} Rexp {rexp} Chi2 {chi2}")
        for name, got, want in (("Rp", rp, 11.5), ("Rwp", rwp, 16.9), ("Rexp", rexp, 6.46), ("Chi2", chi2, 6.83)):
            ref.check(abs(got - want) <= 0.051, f"brucite: {name} {got}, the README gives {want}")
        par = final_parameters("brucite")
        ref.check(not any(k.startswith(("U-Cagl", "Y-cos")) for k in par), f"brucite: U or Y refined: {sorted(par)}")
        # Refined values and e.s.d.s of the README (a and b share one parameter, so do S_L and D_L).
        for key, want in (("Cell_A_ph1_pat1", 3.15024), ("Cell_C_ph1_pat1", 4.77032), ("Z_O_ph1", 0.2126),
                          ("Or1_ph1_pat1", 0.6596), ("X-tan_ph1_pat1", 0.2121), ("V-Cagl_ph1_pat1", 0.0421),
                          ("W-Cagl_ph1_pat1", 0.0015), ("SL_asym_ph1_pat1", 0.02996), ("Zero_pat1", 0.0131)):
            v, e = par.get(key, (np.nan, 0.0))
            ref.check(abs(v - want) <= 0.5 * e, f"brucite: {key} {v} +- {e}, the README gives {want}")
        # A second run of the rewritten control file starts at the minimum.
        refined = text("brucite.pcr")
        if run("brucite", "brucite.xy"):
            again = re.search(r"Convergence reached at this CYCLE !!!!: CYCLE No\.\s+(\d+)", screens["brucite"])
            (_, _, _, chi2_again), _ = summary_r_factors("brucite")
            print(f"brucite again: converged at cycle {again.group(1) if again else None}, Chi2 {chi2_again}")
            ref.check(again is not None and int(again.group(1)) <= 2, "brucite again: no convergence within 2 cycles")
            ref.check(chi2_again >= chi2 - 0.011, f"brucite again: Chi2 {chi2_again} below the first run's {chi2}")
        # The minimum of the program's own profile at held values: the listing
        # values (all digits) put into the rewritten file with no parameter refined.
        where = {"Scale_ph1_pat1": ("!  Scale", 1, [0]), "Zero_pat1": ("!  Zero", 1, [0]),
                 "V-Cagl_ph1_pat1": ("!       U", 1, [1]), "W-Cagl_ph1_pat1": ("!       U", 1, [2]),
                 "X-tan_ph1_pat1": ("!       U", 1, [3]), "Cell_A_ph1_pat1": ("!     a", 1, [0, 1]),
                 "Cell_C_ph1_pat1": ("!     a", 1, [2]), "Or1_ph1_pat1": ("!  Pref1", 1, [0]),
                 "Z_O_ph1": ("O      O", 0, [4]), "SL_asym_ph1_pat1": ("!  Pref1", 1, [6, 7])}
        where.update({f"Bck_{j}_pat1": ("!   Background", 1, [j]) for j in range(5)})
        ref.check(sorted(where) == sorted(par), f"brucite: refined {sorted(par)}")

        def no_codes(lines):
            # Every code of the file set to 0, as the count of refined parameters.
            def zero(i, fields=None):
                words = re.findall(r"\s*\S+", lines[i])
                for f in (range(len(words)) if fields is None else fields):
                    words[f] = "0.00".rjust(len(words[f]))
                lines[i] = "".join(words)
            at = lambda head: next(k for k, l in enumerate(lines) if l.startswith(head))
            zero(at("!  Zero") + 1, [1, 3, 5, 7])
            for k in (2, 4, 6, 8):
                zero(at("!   Background") + k)
            for k in (2, 4, 6):
                zero(at("!Atom") + k)
            for head in ("!  Scale", "!       U", "!     a", "!  Pref1"):
                zero(at(head) + 2)
            return lines

        def held(values):
            lines = no_codes(re.sub(r"(?m)^\s*\d+(\s+!Number of refined parameters)", r"       0\1", refined).split("\n"))
            for key, v in values.items():
                head, offset, fields = where[key]
                i = next(k for k, l in enumerate(lines) if l.startswith(head)) + offset
                words = re.findall(r"\s*\S+", lines[i])
                for f in fields:
                    # As many decimals as the field holds with a blank before them.
                    w = len(words[f])
                    words[f] = next(t for t in (f"{v:.{d}f}" for d in range(8, -1, -1)) if len(t) < w).rjust(w)
                lines[i] = "".join(words)
            with open(os.path.join(work, "held.pcr"), "w") as f:
                f.write("\n".join(lines))
            if not run("held", "brucite.xy"):
                return np.nan
            prf = text("held.prf").splitlines()
            head = next(i for i, l in enumerate(prf) if l.startswith(" 2Theta"))
            npts = int(prf[1].split()[1])
            pts = np.array([[float(v) for v in l.split("\t")[:3]] for l in prf[head + 1:head + 1 + npts]])
            return float(np.sum((pts[:, 1] - pts[:, 2]) ** 2 / np.maximum(pts[:, 1], 1e-5)))

        best = {k: v for k, (v, _) in par.items() if k in where}
        s0 = held(best)
        worst = 0.0
        for key in sorted(where):
            if key not in par:
                continue
            if key in ("Zero_pat1", "Cell_A_ph1_pat1", "Cell_C_ph1_pat1", "SL_asym_ph1_pat1"):
                continue  # moves peaks or their asymmetry (see the head of this file)
            v, e = par[key]
            up, down = held({**best, key: v + e}), held({**best, key: v - e})
            vertex = 0.5 * (down - up) / (up + down - 2 * s0) if up > s0 and down > s0 else np.inf
            worst = max(worst, abs(vertex))
            ref.check(up > s0 and down > s0 and abs(vertex) <= 0.5,
                      f"brucite: {key} +- e.s.d. changes the residual sum {s0:.1f} by {up - s0:+.1f} and "
                      f"{down - s0:+.1f} (vertex at {vertex:+.2f} e.s.d.)")
        print(f"brucite: residual sum {s0:.1f} at the refined values, largest vertex offset {worst:.2f} e.s.d.")
elif case == "brucite_pm":
    for f in ("brucite.pcr", "brucite_pm.pcr", "brucite.xy"):
        shutil.copy(os.path.join(src, "brucite", f), work)
    if run("brucite", "brucite.xy") and run("brucite_pm", "brucite.xy"):
        (rp, rwp, _, chi2), _ = summary_r_factors("brucite_pm")
        (_, rwp_rietveld, _, _), _ = summary_r_factors("brucite")
        print(f"brucite_pm: Rp {rp} Rwp {rwp} Chi2 {chi2}; Rietveld Rwp {rwp_rietveld}")
        ref.check(" Convergence reached at this CYCLE" in screens["brucite_pm"], "brucite_pm: no convergence")
        ref.check(rwp <= rwp_rietveld, f"brucite_pm: Rwp {rwp} above the Rietveld fit's {rwp_rietveld}")
        rb = [float(v) for v in re.findall(r"Bragg R-factor:\s*(\S+)", screens["brucite_pm"])]
        print(f"brucite_pm: Bragg R-factor {rb[0]} after cycle 1, {rb[-1]} at the end ({len(rb)} values)")
        ref.check(rb[0] > 10.0 and rb[-1] < 2.5, f"brucite_pm: Bragg R-factors {rb[0]} ... {rb[-1]}")
        cell = refined_cell("brucite_pm")
        ref.check(abs(cell[0] / 3.144 - 1) <= 0.002 and abs(cell[2] / 4.77 - 1) <= 0.002, f"brucite_pm: cell {cell}")
        lines = text("brucite_pm.pcr").splitlines()
        head = next(i for i, l in enumerate(lines) if l.startswith("!Nat Dis Ang"))
        w = lines[head + 1].split()
        ref.check(w[6] == "2" and w[7] == "2", f"brucite_pm: phase line {lines[head + 1]}")
        hkl = text("brucite_pm1.hkl").splitlines()
        ref.check(hkl[0].startswith(" Pattern#  1 Phase No:   1 Brucite"), f"brucite_pm: hkl header {hkl[0]}")
        n = int(hkl[1].split()[0])
        rows = [l.split() for l in hkl[2:]]
        ref.check(0 < len(rows) <= n, f"brucite_pm: {len(rows)} reflection lines for {n} reflections")
        inten = {tuple(int(v) for v in r[:3]): float(r[4]) for r in rows}
        ref.check(all(v > 0 for v in inten.values()), "brucite_pm: an intensity is not positive")
        strongest = max(inten, key=inten.get)
        ref.check(strongest == (0, 0, 1), f"brucite_pm: strongest reflection {strongest}, not (0 0 1)")
        # The rewritten control file runs again from the extracted intensities:
        # the first cycle already has them.
        screens["first"] = screens["brucite_pm"]
        if run("brucite_pm", "brucite.xy"):
            (_, rwp2, _, _), _ = summary_r_factors("brucite_pm")
            rb2 = [float(v) for v in re.findall(r"Bragg R-factor:\s*(\S+)", screens["brucite_pm"])]
            print(f"brucite_pm again: Rwp {rwp2}, Bragg R-factor {rb2[0]} after cycle 1")
            ref.check(" => Reflections file name" not in screens["brucite_pm"], "brucite_pm: FILE_HKL not given")
            ref.check(rwp2 <= rwp + 0.15, f"brucite_pm again: Rwp {rwp2}, first run {rwp}")
            ref.check(rb2[0] < 2.5, f"brucite_pm again: Bragg R-factor {rb2[0]} after cycle 1")
        # The refined-parameter count of the bundled file; a new code takes the next number.
        with open(os.path.join(src, "brucite", "brucite_pm.pcr")) as f:
            n_pm = int(re.search(r"(?m)^\s*(\d+)\s+!Number of refined parameters", f.read()).group(1))
        # Constant relative intensities (Jbt 3) from the same file, with a
        # refined scale: the intensities of the file are kept, the scale that
        # fits them is near 1.
        pcr = text("brucite_pm.pcr").replace("PCR-file: brucite_pm", "PCR-file: brucite_j3")
        lines = pcr.split("\n")
        for i, l in enumerate(lines):
            if l.startswith("!Nat Dis Ang"):
                w = lines[i + 1].split()
                ref.check(w[6] == "2", f"brucite_j3: phase line {lines[i + 1]}")
                lines[i + 1] = lines[i + 1].replace("   2   2   0", "   3   2   0", 1)
            if l.startswith("!  Scale"):
                first = lines[i + 2].split()[0]
                lines[i + 2] = lines[i + 2].replace(first, f"{10.0 * (n_pm + 1) + 1:.5f}".rjust(len(first)), 1)
            if "Number of refined parameters" in l:
                lines[i] = f"{n_pm + 1:8d}    !Number of refined parameters"
        with open(os.path.join(work, "brucite_j3.pcr"), "w") as f:
            f.write("\n".join(lines))
        shutil.copy(os.path.join(work, "brucite_pm1.hkl"), os.path.join(work, "brucite_j31.hkl"))
        if run("brucite_j3", "brucite.xy"):
            (_, rwp3, _, _), _ = summary_r_factors("brucite_j3")
            scale = final_parameters("brucite_j3").get("Scale_ph1_pat1", (np.nan, 0))[0]
            print(f"brucite_j3: Rwp {rwp3}, scale {scale}")
            ref.check(abs(scale - 1) <= 0.1, f"brucite_j3: scale {scale}")
            ref.check(rwp3 <= rwp + 0.2, f"brucite_j3: Rwp {rwp3}, profile matching {rwp}")
        # A special reflection: (1 0 1) with its own refined shift.
        with open(os.path.join(src, "brucite", "brucite_pm.pcr")) as f:
            pcr = f.read()
        pcr = pcr.replace("PCR-file: brucite_pm\n", "PCR-file: brucite_sp\n")
        pcr = pcr.replace(f"{n_pm:8d}    !Number of refined parameters", f"{n_pm + 1:8d}    !Number of refined parameters")
        pcr = pcr.replace("          0.000   0   7   0\n!\n",
                          "          0.000   0   7   1\n!\n!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc"
                          "   Jtyp  Nsp_Ref Ph_Shift N_Domains\n   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000"
                          "    0      1      0      0\n!\n")
        sl = f"   {10.0 * n_pm + 1:.2f}   {10.0 * n_pm + 1:.2f}\n"  # the S_L and D_L codes end the pref. line
        shift_code = f"{10.0 * (n_pm + 1) + 1:.3f}"
        pcr = pcr.replace(sl, sl + "! Special reflections: \n   1   0   1    0"
                          f"    0.00000       0.000     0.00000       0.000     0.00000     {shift_code}     0.00000"
                          "       0.000     0.00000       0.000\n")
        with open(os.path.join(work, "brucite_sp.pcr"), "w") as f:
            f.write(pcr)
        if run("brucite_sp", "brucite.xy"):
            m = re.findall(r"selected by the user:\n.*\n\s+1\s+0\s+1\s+0((?:\s+\S+){10})", text("brucite_sp.out"))
            ref.check(len(m) > 1, "brucite_sp: no special-reflection lines in the listing")
            if m:
                v = [float(x) for x in m[-1].split()]  # the last cycle
                print(f"brucite_sp: (1 0 1) shift {v[4]} +- {v[5]}")
                ref.check(v[5] > 0 and abs(v[4]) < 0.1, f"brucite_sp: (1 0 1) shift {v[4]} +- {v[5]}")
            ref.check("Shft_ref1_ph1_pat1" in text("brucite_sp.out"), "brucite_sp: no parameter name Shft_ref1_ph1_pat1")
            ref.check(re.search(r"\n   1   0   1    0 .* " + re.escape(shift_code), text("brucite_sp.pcr")) is not None,
                      "brucite_sp: the special reflection is not in the rewritten control file")
shutil.rmtree(work, ignore_errors=True)
ref.finish()
