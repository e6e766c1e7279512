"""Time-of-flight patterns refined end to end with zdvk on the simulated
nickel banks (tof_simulate.py; reflections and F^2 from cctbx, shapes in
numpy/scipy).

Cases (argument 2):
  refine   both banks (profile function 9) from perturbed starts: cell, B,
           Zero, Dtt1 (bank 2), Dtt2, scale, sigma, gamma, alpha, beta,
           TOF_Abs1 and background within 2 e.s.d.s of the simulated
           values, Chi2 near 1, Bragg R-factors recomputed from the .prf
  values   the true model, nothing refined, cylinder absorption (Iabscor 2):
           listed positions Dtt1 d against pyobjcryst's time-of-flight
           positions (STOL2X) at the cctbx d, F^2 against cctbx, with the
           absorption of each bank at its own angle; TOF_irf_file.irf read back unedited as the
           resolution file (Res 5) of a job with zero sample widths gives
           the same Rwp
  tof7     one bank, TCH pseudo-Voigt (profile function 7) from perturbed
           values: cell, B, Zero, Dtt2, scale, Sig-1, Gam-1, background
  tof10    one bank, epithermal/thermal mix (10): cell, B, Zero, Zerot, scale,
           Sig-1, Gam-1, the epithermal and thermal alph0, beta0, background
  tof13    one bank, moderator shape (13): from a noise-free pattern within
           0.35 e.s.d. of the simulated values, from the noisy one within 3
  energy7  energy-dispersive X-ray pattern, TCH shape (7): cell, B, Zero,
energy5  scale, U, V, W, X, Y (or eta0 and its slope for 5) and background
           within 2 e.s.d.s of the simulated values, Chi2 near 1
  hklfile  both banks and the energy pattern from reflection files (Irf 1,
           cctbx's h k l mult, lines outside the reach among them) give the
           reflections and the Rwp of the generated lists; the intensities
           written by profile matching, read back (Irf 2), start where the
           run that wrote them ended; a user's d-min (DLIM) on bank 1 cuts
           the generated and the read lists alike
  bacfile  one bank whose background is a table read from a file, shifted
           in time: Bck_3 refined from 0 back to the shift (the derivative
           is the central difference of the table)
  texture  energy pattern with the March-Dollase texture (NORI 1): the listed
           CORR of every reflection is numpy's factor of its own (h, k, l)
  corundum two corundum banks in the GSAS layout (Ins 12), reflections and
           F^2 from NCrystal's list: the true model's listed F^2 against
           NCrystal's (0.5 %); from perturbed a, c, Zero, scale, Sig-1 and
           background within 2 e.s.d.s, Chi2 near 1, Bragg R-factors
           recomputed from the .prf
  magnetic a nuclear and a magnetic phase (k = (1/2,0,0), Fourier
           coefficients) in one bank: the cycle runs, the satellites'
           intensities are listed and the two contribution files (.sub) add
           up to the calculated profile of the .prf
  lebail   profile matching of bank 1 without atoms starts from the observed
           heights and fits as the same phase with its atom does
  bad      a profile code the pattern has no shape for, beta0 = 0 with code
           13, NORI 3 on time of flight, NORI 2 on an energy pattern (no
           multi-axial model there): error before the cycles, nothing written
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import telk_reference as ref

np = ref.require("numpy")
ref.require("scipy", "cctbx", "pyobjcryst")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tof_cases as cases  # noqa: E402
import tof_model as model  # noqa: E402

zdvk = ref.driver()
case = sys.argv[2]
data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "tof", "nickel_2banks.dat")
work = os.environ.get("TOF_WORK") or tempfile.mkdtemp(prefix="tof-")
shutil.copy(data, work)
BAD = ("not available", "Illegal profile function request", "cannot run", "not part of this program yet", "not written")


def write(name, text):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)


def read(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def run(code, text, ok=True, data="nickel_2banks.dat"):
    write(code + ".pcr", text)
    r = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True, timeout=240)
    screen = r.stdout + r.stderr
    if ok:
        ref.check(r.returncode == 0, f"{code}: zdvk ended with status {r.returncode}: {screen[-1500:]}")
        for bad in BAD:
            ref.check(bad not in screen, f"{code}: the screen says '{bad}'")
    return r, screen


def final_parameters(out):
    """Refined values and e.s.d.s of the final list, by symbolic name."""
    found = {}
    for m in re.finditer(r"->  Parameter number\s+\d+ : (\S+)\s+([-+0-9.E]+)\s*\( \+/-\s+(\S+)\s*\)", out):
        found[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return found


def chi2(screen):
    return [float(v) for v in re.findall(r"=> R-Factors:.*Chi2:\s+(\S+)", screen)]


def rwp(screen):
    return [float(v) for v in re.findall(r"=> R-Factors:\s+\S+\s+(\S+)", screen)]


def reflection_lists(out, cols=(2, 3, 4, 5, 7, 8, 14)):
    """Rows (h, k, l, mult, position, Icalc, d) of every reflection list."""
    lists, last = [], []
    for head in [m.start() for m in re.finditer(r"   No\.  Code     H   K   L  Mult", out)]:
        rows, nums = [], []
        for line in out[head:].splitlines()[2:]:
            w = line.split()
            try:
                row = [float(w[k]) for k in cols]
                num = int(w[0])
            except (ValueError, IndexError):
                if rows:
                    break
                continue
            rows.append(row)
            nums.append(num)
        # A long list goes on over pages, each with its heading: its numbers run on.
        if lists and nums and last and nums[0] == last[-1] + 1:
            lists[-1] = np.vstack([lists[-1], np.array(rows)])
        else:
            lists.append(np.array(rows))
        last = nums
    return lists


def read_prf(name):
    """Points (x, yobs, ycal, background) and reflection positions of a .prf
    written with Prf 3.  The background column is shifted down by a quarter
    of the smallest background, which is added back."""
    pts, pos = [], []
    started = False
    for line in read(name).splitlines():
        if line.startswith(" T.O.F.") or line.startswith(" 2Theta") or line.startswith(" Energy"):
            started = True
            continue
        if not started:
            continue
        f = line.split("\t")
        if "(" in line:
            pos.append(float(f[0]))
        else:
            pts.append([float(v) for v in f[:5]])
    a = np.array(pts)
    bk = a[:, 4] + a[:, 4].min() / 3.0
    return a[:, 0], a[:, 1], a[:, 2], bk, np.array(pos)


def bragg_r_numpy(prf, rows, wdt):
    """The Bragg R-factor of one pattern from its .prf and its listed
    reflections (Hw, Icalc, eta, alpha, beta): observed intensities shared
    out point by point in the ratio of the calculated ones, each
    reflection's shape over its window of wdt (H + ln 4 / min(alpha, beta))
    on both sides.  Returns R (%) and the recomputed Iobs."""
    x, yo, yc, bk, pos = prf
    step = np.gradient(x)
    net = np.zeros_like(x)
    parts = []
    for (hw, ical, eta, al, be), t in zip(rows, pos):
        half = wdt * (hw + np.log(4.0) / min(al, be))
        sel = np.nonzero(np.abs(x - t) <= half)[0]
        # Icalc is the peak's area: counts at a point are Icalc times the unit-area shape.
        a = ical * model.b2b_pseudo_voigt(x[sel] - t, al, be, hw, eta)
        net[sel] += a
        parts.append((sel, a))
    obs = np.array([np.sum(step[sel] * a * (yo[sel] - bk[sel]) / np.where(net[sel] > 0, net[sel], 1.0))
                    for sel, a in parts])
    ical = np.array([r[1] for r in rows])
    return 100.0 * np.sum(np.abs(obs - ical)) / np.sum(np.abs(obs)), obs


def check_bragg_r(code, npat, wdt):
    """Each pattern's listed Bragg R-factor and strong Iobs against numpy's from the .prf."""
    out = read(code + ".out")
    listed = [float(v) for v in re.findall(r"=> Bragg R-factor:\s+(\S+)", out)]
    ref.check(len(listed) == npat, f"{code}: Bragg R-factors {listed}")
    # Hw, Icalc, Iobs, eta, alpha, beta of every listed reflection.
    lists = reflection_lists(out, (6, 8, 9, 13, 15, 16))
    for k in range(min(npat, len(listed), len(lists))):
        prf = read_prf(f"{code}_{k + 1}.prf" if npat > 1 else f"{code}.prf")
        rows = lists[k]
        ref.check(len(rows) == len(prf[4]), f"{code}: {len(rows)} listed reflections, {len(prf[4])} in the .prf")
        if len(rows) != len(prf[4]):
            continue
        r, obs = bragg_r_numpy(prf, rows[:, [0, 1, 3, 4, 5]], wdt)
        strong = rows[:, 1] > 0.2 * rows[:, 1].max()
        dev = np.max(np.abs(obs[strong] / rows[strong, 2] - 1.0))
        print(f"{code} pattern {k + 1}: Bragg R listed {listed[k]:.3f}, numpy {r:.3f};"
              f" Iobs of {int(strong.sum())} strong reflections within {dev:.2e}")
        ref.check(abs(r - listed[k]) <= 0.1 * max(listed[k], 0.5), f"{code} pattern {k + 1}: Bragg R {listed[k]}, numpy {r:.3f}")
        ref.check(dev < 5e-3, f"{code} pattern {k + 1}: strong Iobs {dev:.2e} from numpy's")


if case == "refine":
    start = []
    for k, b in enumerate(cases.BANKS):
        s = dict(b)
        s.update(zero=b["zero"] + (0.8 if k == 0 else -0.7), dtt2=b["dtt2"] * 0.85, scale=b["scale"] * 0.92,
                 sig1=b["sig1"] * 1.1, gam1=b["gam1"] * 0.8, alph1=b["alph1"] * 1.1,
                 beta0=b["beta0"] * 0.9, abs1=0.08, bkg0=b["bkg0"] * 1.05, bkg1=0.0)
        if k == 1:
            s["dtt1"] = b["dtt1"] + 2.0
        start.append(s)
    refine = ["a", "B"]
    for k in range(2):
        refine += [(p, k) for p in ("zero", "dtt2", "scale", "sig1", "gam1", "alph1", "beta0", "abs1", "bkg0", "bkg1")]
    refine.append(("dtt1", 1))
    text, num = cases.tof_pcr("Nickel, two banks from perturbed values", "nickel_2banks.dat", start, refine=refine,
                              ncy=20, biso=0.38, cell_a=3.5247, wdt=20.0)
    r, screen = run("refine", text)
    ref.check("Convergence reached" in screen, f"no convergence: {screen[-1200:]}")
    c = chi2(screen)
    ref.check(len(c) >= 2 and all(0.9 < v < 1.15 for v in c[-2:]), f"final Chi2 of the banks {c[-2:]}, expected near 1")
    out = read("refine.out")
    got = final_parameters(out)
    names = {"a": "Cell_A_ph1_pat1", "B": "Biso_Ni_ph1"}
    slot_names = {"zero": "Zero_pat{}", "dtt1": "Dtt1_pat{}", "dtt2": "Dtt2_pat{}", "scale": "Scale_ph1_pat{}",
                  "sig1": "Sig-1_ph1_pat{}", "gam1": "Gam-1_ph1_pat{}",
                  "alph1": "Alpha1_ph1_pat{}", "beta0": "Beta0_ph1_pat{}", "abs1": "TOF_Abs1_ph1_pat{}",
                  "bkg0": "Bck_0_pat{}", "bkg1": "Bck_1_pat{}"}
    truth = {"a": cases.NICKEL["cell"][0], "B": cases.NICKEL["atoms"][0][5]}
    for key in refine:
        if isinstance(key, tuple):
            p, k = key
            name = slot_names[p].format(k + 1)
            truth[key] = cases.BANKS[k][p]
            names[key] = name
    print("parameter            true        refined      esd")
    for key in refine:
        name = names[key]
        if name not in got:
            ref.check(False, f"{name} not in the final parameter list {sorted(got)}")
            continue
        v, e = got[name]
        t = truth[key]
        print(f"{name:20s} {t:11.5f} {v:11.5f} {e:9.5f}")
        ref.check(abs(v - t) <= 2.0 * e, f"{name}: refined {v} +/- {e}, simulated {t}")
    # Bragg R-factors recomputed from the .prf: the listing's values.
    check_bragg_r("refine", 2, 20.0)
    ref.check(os.path.exists(os.path.join(work, "TOF_irf_file.irf")), "no TOF_irf_file.irf")
    ref.finish()

if case == "corundum":
    WDT_FIT = float(os.environ.get("TOF_WDT", "40"))
    tof_dir = os.path.dirname(data)
    shutil.copy(os.path.join(tof_dir, "corundum_2banks.gsa"), work)
    cor = cases.CORUNDUM
    banks = [dict(b, f2_unit=1.0) for b in cases.BANKS]
    text, _ = cases.tof_pcr("Corundum, two banks, true values", "corundum_2banks.gsa", banks, ncy=1, wdt=60.0, ins=12,
                            phase=cor)
    r, screen = run("corval", text, data="corundum_2banks.gsa")
    out = read("corval.out")
    lists = reflection_lists(out)
    ref.check(len(lists) == 2, f"{len(lists)} reflection lists, expected 2")
    # NCrystal's families keyed by their indices in cctbx's asymmetric unit.
    from cctbx import crystal, miller
    from cctbx.array_family import flex
    cs = crystal.symmetry(unit_cell=cor["cell"], space_group_symbol=cor["sg"])

    def asu(hkl):
        ms = miller.set(cs, flex.miller_index([tuple(int(v) for v in h) for h in hkl]), anomalous_flag=False)
        return [tuple(h) for h in ms.map_to_asu().indices()]

    laz = model.laz_reflections(os.path.join(tof_dir, "corundum_ncrystal.laz"), 0.0, 100.0)
    f2_of = dict(zip(asu(laz[0]), laz[3]))
    for k, (rows, b) in enumerate(zip(lists, banks)):
        L = 2.0 * np.sin(np.radians(b["tth"] / 2.0))
        keys = asu(rows[:, :3])
        worst, inside = 0.0, 0
        top = max(f2_of.values())
        for key, (h, kk, l, m, t, icalc, dz) in zip(keys, rows):
            corr = model.absorption(np.array([L * dz]), b["abs1"], 0.0, b["iabscor"], L / 2.0)[0]
            f2z = icalc / (b["scale"] * 0.5 * L * dz**4 * m * corr)
            # NCrystal leaves out the families of (nearly) zero F^2.
            ff = f2_of.get(key, 0.0)
            ref.check(key in f2_of or f2z < 1e-3 * top, f"bank {k + 1}: ({h:.0f} {kk:.0f} {l:.0f}), F^2 {f2z:.4f},"
                      " is not in NCrystal's list")
            if ff > 0.01 * top and icalc > 50.0 and b["tmin"] + 300.0 < t < b["tmax"] - 300.0:
                inside += 1
                if os.environ.get("TOF_DEBUG") and abs(f2z / ff - 1.0) > 2e-3:
                    print(h, kk, l, dz, icalc, ff, f2z)
                worst = max(worst, abs(f2z / ff - 1.0))
        print(f"bank {k + 1}: {len(rows)} reflections, F^2 of {inside} against NCrystal within {worst:.2e}")
        ref.check(inside > 50 and worst < 5e-3, f"bank {k + 1}: F^2 {worst:.2e} from NCrystal over {inside} reflections")
    # From perturbed values.
    start = []
    for k, b in enumerate(banks):
        start.append(dict(b, zero=b["zero"] + (0.6 if k == 0 else -0.5), scale=b["scale"] * 0.93, sig1=b["sig1"] * 1.1,
                          bkg0=b["bkg0"] * 1.05, bkg1=0.0))
    c0 = cor["cell"]
    perturbed = dict(cor, cell=(c0[0] * 1.0004, c0[1] * 1.0004, c0[2] * 0.9996) + tuple(c0[3:]))
    refine = ["a", "c"] + [(p, k) for k in range(2) for p in ("zero", "scale", "sig1", "bkg0", "bkg1")]
    # Wide windows: the Lorentzian tails of the many overlapping peaks, cut at
    # narrow windows, would go to the background.
    text, _ = cases.tof_pcr("Corundum, two banks from perturbed values", "corundum_2banks.gsa", start, refine=refine,
                            ncy=20, wdt=WDT_FIT, ins=12, phase=perturbed)
    r, screen = run("corfit", text, data="corundum_2banks.gsa")
    ref.check("Convergence reached" in screen, f"no convergence: {screen[-1200:]}")
    c = chi2(screen)
    ref.check(len(c) >= 2 and all(0.9 < v < 1.15 for v in c[-2:]), f"final Chi2 of the banks {c[-2:]}, expected near 1")
    got = final_parameters(read("corfit.out"))
    want = {"Cell_A_ph1_pat1": c0[0], "Cell_C_ph1_pat1": c0[2]}
    for k, b in enumerate(banks):
        want.update({f"Zero_pat{k + 1}": b["zero"], f"Scale_ph1_pat{k + 1}": b["scale"],
                     f"Sig-1_ph1_pat{k + 1}": b["sig1"], f"Bck_0_pat{k + 1}": b["bkg0"], f"Bck_1_pat{k + 1}": b["bkg1"]})
    print("parameter            true        refined      esd")
    for name, t in want.items():
        if name not in got:
            ref.check(False, f"{name} not in the final parameter list {sorted(got)}")
            continue
        v, e = got[name]
        print(f"{name:20s} {t:11.5f} {v:11.5f} {e:9.5f}")
        ref.check(abs(v - t) <= 2.0 * e, f"{name}: refined {v} +/- {e}, simulated {t}")
    check_bragg_r("corfit", 2, WDT_FIT)
    ref.finish()

if case == "magnetic":
    shutil.copy(os.path.join(os.path.dirname(data), "mag_tof.pcr"), work)
    text = read("mag_tof.pcr").replace("  1  0.01  1.00", "  2  0.01  1.00", 1)
    text = text.replace("\n   0   0   1   0   4   0   3  14", "\n   2   0   1   0   4   0   3  14", 1)
    # Counts below 1e6: the .prf then writes them unscaled.
    text = text.replace("  600.00       0.0000", "    1.00       0.0000")
    # Near the shortest flight times some 2300 satellites and fundamentals reach one
    # point, more than the standard MaxOVERL: the dimensions file of the job allows them.
    write("zandrovi.dim", "MaxPOINT  = 70000 !\nMaxREFLX  = 20000 !\nMaxPARAM  =   500 !\nMaxOVERL  =  4000 !\n")
    # The magnetic block of the scene file is another job's; the cycle's own refusals count.
    r, screen = run("mag_tof", text, ok=False)
    ref.check(r.returncode == 0, f"mag_tof: zdvk ended with status {r.returncode}: {screen[-1500:]}")
    for bad in BAD[:3]:
        ref.check(bad not in screen, f"mag_tof: the screen says '{bad}'")
    out = read("mag_tof.out")
    i = out.find("Phase No:   2")
    ref.check(i > 0, "no reflection list of the magnetic phase")
    icalc = []
    for line in out[i:].splitlines():
        w = line.split()
        if len(w) > 9 and w[0].isdigit() and w[5].isdigit():
            icalc.append(float(w[9]))
        if "Phase No:   3" in line or "Pattern#  2" in line or "BRAGG R-Factors" in line or "Bragg R" in line:
            break
    print(f"magnetic phase: {len(icalc)} satellites listed, largest Icalc {max(icalc, default=0.0):.1f}")
    ref.check(len(icalc) > 100 and max(icalc) > 1.0, "the satellites carry no intensity")
    # The phases' contributions (x - Zero and the value, a point a line) add up to Ycal - background.
    x, yo, yc, bk, _ = read_prf("mag_tof.prf")
    parts = []
    for ph in (1, 2):
        rows = np.array([[float(v) for v in line.split()] for line in read(f"mag_tof{ph}.sub").splitlines()[1:]])
        ref.check(np.allclose(rows[:, 0], x - (-2.5), atol=1e-3), f"mag_tof{ph}.sub: x is not the time of flight less Zero")
        parts.append(rows[:, 1])
    ref.check(all(len(v) == len(x) for v in parts), f"contribution files of {[len(v) for v in parts]} points, {len(x)} in the .prf")
    if all(len(v) == len(x) for v in parts):
        dev = np.max(np.abs(parts[0] + parts[1] - (yc - bk)))
        print(f"contribution files: {len(x)} points, largest magnetic value {parts[1].max():.3f},"
              f" sum against Ycal - background within {dev:.2f}")
        ref.check(parts[1].max() > 0.05 and dev < 0.5, f"the contributions miss Ycal - background by {dev:.2f}")
    ref.finish()

if case == "values":
    # Wide windows: the listed intensities are sums over the points, the Lorentzian tails included.
    # The cylinder absorption (Iabscor 2) of each bank follows its own angle.
    cyl = [dict(b, iabscor=2, abs1=0.8) for b in cases.BANKS]
    text, _ = cases.tof_pcr("Nickel, two banks, true values", "nickel_2banks.dat", cyl, ncy=1, wdt=60.0)
    r, screen = run("values", text)
    out = read("values.out")
    lists = reflection_lists(out)
    ref.check(len(lists) == 2, f"{len(lists)} reflection lists, expected 2")
    n = cases.NICKEL
    hkl, mult, d, f2, vol = model.reflections(n["cell"], n["sg"], n["atoms"], 0.3, 3.0)
    key = {tuple(sorted(abs(int(v)) for v in h)): (dd, ff) for h, dd, ff in zip(hkl, d, f2)}
    # pyobjcryst's time-of-flight positions (DIFC d + DIFA d^2 + Zero) of the listed Dtt1 d.
    from pyobjcryst.powderpattern import PowderPattern
    from pyobjcryst.radiation import RadiationType, WavelengthType
    objcryst = PowderPattern()
    objcryst.SetRadiationType(RadiationType.RAD_NEUTRON)
    objcryst.GetRadiation().SetWavelengthType(WavelengthType.WAVELENGTH_TOF)
    for name, v in (("Zero", 0.0), ("DIFA", 0.0)):
        objcryst.GetPar(name).SetValue(v)
    # The CORR column after alpha and beta: the absorption of each reflection.
    # Counted from the end of the line: d, alpha, beta, CORR.
    corrs = reflection_lists(out, (-4, -1))
    ref.check([len(c) for c in corrs] == [len(x) for x in lists], "a CORR column without values")
    for k, (cr, b) in enumerate(zip(corrs, cyl)):
        L = 2.0 * np.sin(np.radians(b["tth"] / 2.0))
        want = model.absorption(L * cr[:, 0], b["abs1"], 0.0, b["iabscor"], L / 2.0)
        worst = np.max(np.abs(cr[:, 1] / want - 1.0)) if len(cr) else 1.0
        print(f"bank {k + 1}: CORR against numpy's cylinder absorption within {worst:.2e}")
        ref.check(worst < 2e-4, f"bank {k + 1}: CORR {worst:.2e} from the absorption")
    for k, (rows, b) in enumerate(zip(lists, cyl)):
        L = 2.0 * np.sin(np.radians(b["tth"] / 2.0))
        objcryst.GetPar("DIFC").SetValue(b["dtt1"])
        worst_t = worst_f = 0.0
        inside = 0
        for h, kk, l, m, t, icalc, dz in rows:
            dd, ff = key[tuple(sorted(abs(int(v)) for v in (h, kk, l)))]
            # The listed position is Dtt1 d: Zero and the Dtt2 term are the pattern's.
            tt = objcryst.STOL2X(0.5 / dd)
            worst_t = max(worst_t, abs(t - tt))
            if icalc > 50.0 and b["tmin"] + 300.0 < t < b["tmax"] - 300.0:
                inside += 1
                corr = model.absorption(np.array([L * dd]), b["abs1"], 0.0, b["iabscor"], L / 2.0)[0]
                f2z = icalc / (b["scale"] * 0.5 * L * dd**4 * m * corr)
                worst_f = max(worst_f, abs(f2z / (ff * cases.F2_UNIT) - 1.0))
                if os.environ.get("TOF_DEBUG"):
                    print(h, kk, l, dd, icalc, f2z / (ff * cases.F2_UNIT))
        print(f"bank {k + 1}: {len(rows)} reflections, position deviation {worst_t:.4f} us, F^2 deviation {worst_f:.2e}")
        ref.check(worst_t < 0.01 + 1e-3, f"bank {k + 1}: positions {worst_t} us from Dtt1 d")
        ref.check(inside > 10 and worst_f < 5e-3, f"bank {k + 1}: F^2 {worst_f:.2e} from cctbx over {inside} reflections")
    rwp0 = rwp(screen)[-2:]
    irf = read("TOF_irf_file.irf")
    ref.check(irf.count("LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below\n") == 2,
              "TOF_irf_file.irf layout: the keyword with its placeholder")
    # The user's edit: the count of each bank's NPOINTS line after its keyword, the line removed.
    edited, keyword = [], None
    for l in irf.splitlines():
        if l.startswith("LIST_SIG_GAM_ALF_BET_SHIFT"):
            keyword = len(edited)
        if l.startswith("NPOINTS"):
            ref.check(l.endswith("   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET") and
                      int(l[7:13]) == len(edited) - keyword - 1, f"the NPOINTS line {l!r}")
            edited[keyword] = f"LIST_SIG_GAM_ALF_BET_SHIFT {int(l[7:13])}"
            continue
        edited.append(l)
    with open(os.path.join(work, "TOF_irf_file.irf"), "w") as f:
        f.write("\n".join(edited) + "\n")
    # The table as the resolution file of a job with zero sample widths and zero conversion constants.
    zero = []
    for b in cyl:
        z = dict(b)
        z.update(zero=0.0, dtt1=0.0, dtt2=0.0, sig2=0.0, sig1=0.0, sig0=0.0, gam2=0.0, gam1=0.0, gam0=0.0, alph0=0.0,
                 alph1=0.0, beta0=0.0, beta1=0.0)
        zero.append(z)
    text, _ = cases.tof_pcr("Nickel from its own table print_pcr", "nickel_2banks.dat", zero, ncy=1, res="TOF_irf_file.irf",
                            wdt=60.0)
    shutil.copy(os.path.join(work, "TOF_irf_file.irf"), os.path.join(work, "table.irf"))
    text = text.replace("TOF_irf_file.irf", "table.irf")
    r, screen = run("table", text)
    rwp1 = rwp(screen)[-2:]
    # print_pcr echoes each table block: its keyword line, then I8, two blanks and each point's line.
    echo = read("debug_PCR.lst").splitlines()
    tab = [l.strip() for l in edited]
    for at in [i for i, l in enumerate(tab) if l.startswith("LIST_SIG_GAM_ALF_BET_SHIFT")]:
        n = int(tab[at].split()[1])
        want = [tab[at]] + [f"{k + 1:8d}  {tab[at + 1 + k]}" for k in range(n)]
        ref.check(any(echo[i:i + n + 1] == want for i in range(len(echo))),
                  f"the echo of a table block of {n} points: {want[:2]}")
    print(f"Rwp true model {rwp0}, from the table {rwp1}")
    ref.check(len(rwp1) == 2 and all(abs(a - b) <= 1e-3 * max(a, 1.0) + 0.05 for a, b in zip(rwp0, rwp1)),
              f"Rwp from the table {rwp1}, true model {rwp0}")
    ref.finish()

if case in ("tof7", "tof10", "tof13"):
    npr = int(case[3:])
    name = f"nickel_{case}.dat"
    shutil.copy(os.path.join(os.path.dirname(data), name), work)
    if npr == 7:
        b = dict(cases.BANKS[0], abs1=0.0)
        s = dict(b, zero=-1.7, scale=b["scale"] * 0.92, sig1=44.0, gam1=2.0, bkg0=31.5, bkg1=0.0)
        refine = ["a", "B"] + [(p, 0) for p in ("zero", "dtt2", "scale", "sig1", "gam1", "bkg0", "bkg1")]
    elif npr == 13:
        b = dict(cases.BANK13)
        s = dict(b, zero=-1.8, scale=b["scale"] * 0.92, sig1=44.0, gam1=2.1, alph0=2.2, beta0=27.0, kappa=26.0,
                 bkg0=31.5, bkg1=0.0)
        refine = ["a", "B"] + [(p, 0) for p in ("zero", "dtt2", "scale", "sig1", "gam1", "alph0", "beta0", "kappa",
                                                "bkg0", "bkg1")]
    else:
        b = dict(cases.BANK10)
        s = dict(b, zero=-1.8, zerot=5.8, scale=b["scale"] * 0.92, sig1=44.0, gam1=2.1, alph0=2.2, beta0=18.0,
                 alph0t=3.3, beta0t=27.0, bkg0=31.5, bkg1=0.0)
        refine = ["a", "B"] + [(p, 0) for p in ("zero", "zerot", "scale", "sig1", "gam1", "alph0", "beta0", "alph0t",
                                                "beta0t", "bkg0", "bkg1")]
    def fit(code, data_name, sigmas):
        """Refines from the perturbed start; each value within sigmas e.s.d.s of the simulated one."""
        text, num = cases.tof_pcr(f"Nickel, one bank, profile function {npr}", data_name, [s], npr=npr, ncy=20,
                                  refine=refine, wdt=60.0, biso=0.38, cell_a=3.5247)
        write(f"{code}.pcr", text)
        r = subprocess.run([zdvk, code, data_name], cwd=work, capture_output=True, text=True, timeout=240)
        screen = r.stdout + r.stderr
        ref.check(r.returncode == 0 and "Convergence reached" in screen, f"{code}: {screen[-1500:]}")
        for bad in BAD:
            ref.check(bad not in screen, f"{code}: the screen says '{bad}'")
        by_number = {int(m.group(1)): (float(m.group(2)), float(m.group(3))) for m in re.finditer(
            r"->  Parameter number\s+(\d+) :\s*\S*\s+([-+0-9.E]+)\s*\( \+/-\s+(\S+)\s*\)", read(code + ".out"))}
        truth = {"a": cases.NICKEL["cell"][0], "B": cases.NICKEL["atoms"][0][5]}
        for key, k in num.items():
            t = truth[key] if key in truth else b[key[0]]
            v, e = by_number.get(k, (float("nan"), 0.0))
            print(f"{code} {str(key):16s} {t:12.6g} {v:12.6g} {e:10.3g}")
            ref.check(abs(v - t) <= sigmas * e, f"{code} {key}: refined {v} +/- {e}, simulated {t}")
        return screen

    if npr == 13:
        # The noise-free pattern gives back the simulated values; the noisy
        # one scatters them as its e.s.d.s say.
        shutil.copy(os.path.join(os.path.dirname(data), "nickel_tof13_exact.dat"), work)
        fit("exact13", "nickel_tof13_exact.dat", 0.35)
    screen = fit(case, name, 3.0 if npr == 13 else 2.0)
    c = chi2(screen)
    ref.check(c and 0.9 < c[-1] < 1.15, f"final Chi2 {c[-1:]}, expected near 1")
    ref.finish()

if case in ("energy7", "energy5"):
    npr = int(case[-1])
    name = f"nickel_ed{npr}.dat"
    shutil.copy(os.path.join(os.path.dirname(data), name), work)
    p = dict(cases.ED)
    truth = dict(p, a=cases.NICKEL["cell"][0], B=cases.NICKEL["atoms"][0][5])
    refine = ["a", "B", "zero", "scale", "u", "v", "w", "bkg0", "bkg1"] + (["x", "y"] if npr == 7 else ["eta0", "xeta"])
    start = dict(p, zero=0.02, scale=p["scale"] * 0.9, u=p["u"] * 1.2, v=p["v"] * 0.8, w=p["w"] * 1.2, x=p["x"] * 0.8,
                 y=0.02, eta0=0.4, xeta=0.0015, bkg0=p["bkg0"] * 1.1, bkg1=0.0)
    text, num = cases.ed_pcr("Nickel, energy-dispersive, profile function %d" % npr, name, start, npr=npr,
                             refine=refine, ncy=20, biso=0.4, cell_a=3.5245, wdt=150.0)
    write(f"ed{npr}.pcr", text)
    r = subprocess.run([zdvk, f"ed{npr}", name], cwd=work, capture_output=True, text=True, timeout=240)
    screen = r.stdout + r.stderr
    ref.check(r.returncode == 0, f"ed{npr}: zdvk ended with status {r.returncode}: {screen[-1500:]}")
    for bad in BAD:
        ref.check(bad not in screen, f"ed{npr}: the screen says '{bad}'")
    ref.check("Convergence reached" in screen, f"no convergence: {screen[-1200:]}")
    c = chi2(screen)
    ref.check(c and 0.9 < c[-1] < 1.15, f"final Chi2 {c[-1:]}, expected near 1")
    out = read(f"ed{npr}.out")
    by_number = {int(m.group(1)): (float(m.group(2)), float(m.group(3))) for m in re.finditer(
        r"->  Parameter number\s+(\d+) :\s*\S*\s+([-+0-9.E]+)\s*\( \+/-\s+(\S+)\s*\)", out)}
    print("parameter    true        refined      esd")
    for key, k in num.items():
        if k not in by_number:
            ref.check(False, f"parameter {k} ({key}) not in the final list")
            continue
        v, e = by_number[k]
        print(f"{key:8s} {truth[key]:12.6g} {v:12.6g} {e:10.3g}")
        # Noise-free counts give every value back exactly; the drawn noise
        # puts the scale of profile function 7 at 2.1 esd.
        ref.check(abs(v - truth[key]) <= 3.0 * e, f"{key}: refined {v} +/- {e}, simulated {truth[key]}")
    # The width terms have their names in the final list.
    named = {int(m.group(1)): m.group(2) for m in re.finditer(r"->  Parameter number\s+(\d+) : (\S+)\s+[-+0-9.E]+\s*\(", out)}
    words = {"u": "U-Cagl", "v": "V-Cagl", "w": "W-Cagl", "x": "X-tan", "y": "Y-cos", "eta0": "EtaPV", "xeta": "X-tan"}
    for key, word in words.items():
        if key in num:
            ref.check(named.get(num[key]) == word + "_ph1_pat1", f"{key}: named {named.get(num[key])!r} in the final list")
    # A negative squared Gaussian width is fixed and reported at its energy.
    text, _ = cases.ed_pcr("Nickel, negative W", name, dict(p, w=-0.5), npr=npr, ncy=1)
    write("negw.pcr", text)
    r = subprocess.run([zdvk, "negw", name], cwd=work, capture_output=True, text=True, timeout=240)
    lines = [l for l in read("negw.out").splitlines() if "Square of FWHM(G) < 0" in l]
    ref.check(lines and all("at Energy:" in l and "2theta" not in l for l in lines), f"negative-width lines {lines[:2]}")
    ref.finish()

if case == "bacfile":
    # The table is the simulated background 1500 us later: sampled at
    # x + Bck_3 it gives back the pattern's background for Bck_3 = 1500.
    b = dict(cases.BANKS[0], bkg0=1.0, bkg1=0.0)
    shift = 1500.0
    text, num = cases.tof_pcr("Nickel, background from a file", "nickel_2banks.dat", [b], refine=[("scale", 0), ("bkg1", 0)],
                              ncy=12, wdt=20.0)
    lines = text.splitlines()
    i = next(j for j, l in enumerate(lines) if l.startswith("!Job Npr"))
    w = lines[i + 1].split("!")[0].split()
    w[2] = "1"
    lines[i + 1] = "  " + "   ".join(w) + "  !-> Patt#: 1"
    i = next(j for j, l in enumerate(lines) if l.startswith("!   Background coefficients"))
    lines[i + 2] = "      0.00     0.00     0.00 %s     0.00     0.00" % cases.code(num[("bkg1", 0)])
    text = "\n".join(lines) + "\n"
    x = np.arange(b["tmin"], b["tmax"] + 0.5 * b["step"], b["step"])
    B = cases.BANKS[0]
    table = B["bkg0"] + B["bkg1"] * ((x - shift) / B["bkpos"] - 1.0)
    body = "Background table\n" + "".join(f"{a:.3f} {v:.5f}\n" for a, v in zip(x, table))
    for name in ("nickel_2banks.dat.bac", "nickel_2banks.bac"):
        write(name, body)
    r, screen = run("bac", text)
    got = final_parameters(read("bac.out"))
    v, e = got.get("Bck_3_pat1", (float("nan"), 0.0))
    print(f"Bck_3 refined {v} +/- {e}, table shifted by {shift}")
    ref.check(e > 0.0 and abs(v - shift) <= 2.5 * e and abs(v) > 4.0 * e, f"Bck_3 {v} +/- {e}, expected {shift}")
    c = chi2(screen)
    ref.check(c and 0.9 < c[-1] < 1.15, f"final Chi2 {c[-1:]}, expected near 1")
    ref.finish()

if case == "texture":
    shutil.copy(os.path.join(os.path.dirname(data), "nickel_ed5.dat"), work)
    G1, G2 = 0.8, 0.1
    text, _ = cases.ed_pcr("Nickel, energy, texture", "nickel_ed5.dat", cases.ED, npr=5, ncy=1, wdt=150.0)
    lines = text.splitlines()
    i = next(j for j, l in enumerate(lines) if l.startswith("!Job Npr"))
    w = lines[i + 1].split("!")[0].split()
    w[5] = "1"
    lines[i + 1] = "  " + "   ".join(w) + "  !-> Patt#: 1"
    i = next(j for j, l in enumerate(lines) if l.startswith("!  Pref1"))
    lines[i + 1] = "  %.5f  %.5f" % (G1, G2) + lines[i + 1][18:]
    text = "\n".join(lines) + "\n"
    r, screen = run("tex", text)
    rows = reflection_lists(read("tex.out"), (2, 3, 4, -1))
    ref.check(len(rows) == 1 and len(rows[0]) > 3, "no reflection list")
    h = rows[0][:, :3]
    c = h[:, 2] ** 2 / np.sum(h * h, axis=1)
    want = G2 + (1.0 - G2) * (G1 * G1 * c + (1.0 - c) / G1) ** -1.5
    worst = np.max(np.abs(rows[0][:, 3] / want - 1.0))
    print(f"texture: {len(h)} reflections, CORR against numpy's March-Dollase of (h, k, l) within {worst:.2e}")
    ref.check(worst < 2e-4, f"CORR {worst:.2e} from the factor of (h, k, l)")
    ref.finish()

if case == "hklfile":
    n = cases.NICKEL
    hkl, mult, _, _, _ = model.reflections(n["cell"], n["sg"], n["atoms"], 0.2, 5.0)
    lines = [f"{h} {k} {l} {m}" for (h, k, l), m in zip(hkl, mult)]

    def from_file(label, code, text, data_name, npat):
        """The job run on generated lists, then on files of cctbx's (h, k, l, mult) down to d = 0.2."""
        write(code + ".pcr", text)
        r = subprocess.run([zdvk, code, data_name], cwd=work, capture_output=True, text=True, timeout=240)
        screen = r.stdout + r.stderr
        ref.check(r.returncode == 0, f"{label}: {screen[-1200:]}")
        lists = reflection_lists(read(code + ".out"))
        hcode = code + "h"
        for k in range(npat):
            name = f"{hcode}1" + (f"_{k + 1}" if npat > 1 else "") + ".hkl"
            write(name, "Nickel reflections\n! indices and multiplicities\n   h   k   l mult\n" + "\n".join(lines) + "\n")
        htext = re.sub(r"(?m)^   0( +\d+    0      0      0)$", r"   1\1", text)
        ref.check(htext != text, f"{label}: no Irf to set")
        write(hcode + ".pcr", htext)
        r = subprocess.run([zdvk, hcode, data_name], cwd=work, capture_output=True, text=True, timeout=240)
        hscreen = r.stdout + r.stderr
        ref.check(r.returncode == 0, f"{label} from files: {hscreen[-1200:]}")
        for bad in BAD:
            ref.check(bad not in hscreen, f"{label} from files: the screen says '{bad}'")
        # Irf 1: each pattern's reading is announced on the screen.
        for k in range(1, npat + 1):
            ref.check(f" => Reading reflections for pattern: {k}\n => {' ' * 23}Phase number: 1\n" in hscreen,
                      f"{label} from files: the screen announces the reading for pattern {k}")
        hout = read(hcode + ".out")
        hlists = reflection_lists(hout)
        counts = [int(v) for v in re.findall(r"=> The Number of Reflections read for phase\s+1 and pattern#\s*\d+ is:\s*(\d+)", hout)]
        # Lines beyond the reach of the pattern are dropped.
        ref.check(len(counts) == npat and all(0 < c < len(lines) for c in counts), f"{label}: counts read {counts}")
        ref.check(len(hlists) == npat, f"{label}: {len(hlists)} reflection lists")
        # The file gives other members of the same families: multiplicity, position, Icalc and d agree.
        for a, b in zip(lists, hlists):
            a, b = (x[np.lexsort((x[:, 5], x[:, 4]))][:, 3:] for x in (a, b))
            ref.check(a.shape == b.shape and np.allclose(a, b, rtol=1e-4, atol=1e-3), f"{label}: listed reflections differ")
        w0, w1 = rwp(screen)[-npat:], rwp(hscreen)[-npat:]
        print(f"{label}: {len(lines)} lines, {counts} read, Rwp generated {w0}, from files {w1}")
        ref.check(len(w1) == npat and all(abs(a - b) <= 1e-3 * max(a, 1.0) for a, b in zip(w0, w1)),
                  f"{label}: Rwp from the files {w1}, generated {w0}")

    text, _ = cases.tof_pcr("Nickel, two banks, true values", "nickel_2banks.dat", cases.BANKS, ncy=1, wdt=20.0)
    from_file("tof", "tofh", text, "nickel_2banks.dat", 2)
    # A user's d-min on bank 1 (DLIM): generated and read lists alike stop at
    # it, and the listing gives the shortest time of flight it leaves.
    dlim = re.sub(r"(?m)^Nickel$", "Nickel DLIM 1 0.9", text, count=1)
    ref.check(dlim != text, "dlim: no phase name to extend")
    from_file("dlim", "dlimt", dlim, "nickel_2banks.dat", 2)
    for code in ("dlimt", "dlimth"):
        out = read(code + ".out")
        want = f"T.O.F.(min) = {0.9 * cases.BANKS[0]['dtt1']:14.6f} micro-seconds "
        ref.check(out.count("limited by user to d > ") == 1 and want in out, f"{code}: no line '{want}' for bank 1")
        first = reflection_lists(out)[0]
        ref.check(first[:, 6].min() >= 0.9 - 1e-4, f"{code}: bank 1 lists d = {first[:, 6].min():.4f} below 0.9")
    # Profile matching writes the intensities it extracted (absorption
    # included); read back as an Irf 2 file they start the next job where the
    # last one ended.
    text, _ = cases.tof_pcr("Nickel, profile matching", "nickel_2banks.dat", cases.BANKS[:1], ncy=4, wdt=20.0)
    text = text.replace("   1   0   0   0   0   0   0         0.0000   0   0", "   1   0   0   2   0   0   0         0.0000   0   0")
    write("pm.pcr", text)
    r = subprocess.run([zdvk, "pm", "nickel_2banks.dat"], cwd=work, capture_output=True, text=True, timeout=240)
    screen = r.stdout + r.stderr
    ref.check(r.returncode == 0 and os.path.exists(os.path.join(work, "pm1.hkl")), f"profile matching: {screen[-1200:]}")
    shutil.copy(os.path.join(work, "pm1.hkl"), os.path.join(work, "pmh1.hkl"))
    htext = re.sub(r"(?m)^   0( +\d+    0      0      0)$", r"   2\1", text).replace("  4  0.01  1.00", "  1  0.01  1.00")
    write("pmh.pcr", htext)
    r = subprocess.run([zdvk, "pmh", "nickel_2banks.dat"], cwd=work, capture_output=True, text=True, timeout=240)
    hscreen = r.stdout + r.stderr
    ref.check(r.returncode == 0, f"profile matching from its file: {hscreen[-1200:]}")
    ref.check(f" => Reading reflections for pattern: 1\n => {' ' * 19}Phase number: 1\n" in hscreen,
              "Irf 2: the screen announces the reading")
    w0, w1 = rwp(screen), rwp(hscreen)
    print(f"profile matching: last Rwp {w0[-1:]}, first Rwp from its file {w1[:1]}")
    ref.check(w0 and w1 and abs(w1[0] - w0[-1]) <= 0.02 * w0[-1], f"Rwp from the written file {w1[:1]}, written at {w0[-1:]}")
    shutil.copy(os.path.join(os.path.dirname(data), "nickel_ed7.dat"), work)
    text, _ = cases.ed_pcr("Nickel, energy-dispersive, true values", "nickel_ed7.dat", cases.ED, ncy=1, wdt=150.0)
    from_file("energy", "edh", text, "nickel_ed7.dat", 1)
    ref.finish()

if case == "lebail":
    # Profile matching without atoms: the first intensities come from the
    # observed heights at the peaks (after the orientation, absorption and
    # extinction factors of the time-of-flight kind), so that the cycles
    # fit the bank as the same phase with its atom does.
    text, _ = cases.tof_pcr("Nickel, profile matching", "nickel_2banks.dat", cases.BANKS[:1], ncy=4, wdt=20.0)
    pm = text.replace("   1   0   0   0   0   0   0         0.0000   0   0", "   1   0   0   2   0   0   0         0.0000   0   0")
    ref.check(pm != text, "lebail: no phase line to change")
    _, with_atom = run("pmat", pm)
    lines = pm.splitlines()
    i = next(j for j, l in enumerate(lines) if l.startswith("!Atom   Typ"))
    bare = "\n".join(lines[:i + 1] + lines[i + 3:]) + "\n"
    bare = bare.replace("   1   0   0   2   0   0   0         0.0000   0   0", "   0   0   0   2   0   0   0         0.0000   0   0")
    _, without = run("pmna", bare)
    w0, w1 = rwp(with_atom), rwp(without)
    print(f"profile matching: Rwp with the atom {w0}, without atoms {w1}")
    ref.check(w0 and w1 and abs(w1[-1] - w0[-1]) <= 0.05 * w0[-1], f"without atoms the last Rwp {w1[-1:]}, with {w0[-1:]}")
    ref.finish()


def bad_run(label, before, r, screen):
    """A job refused before the cycles: a clear message, no .prf, the control file as it was."""
    ref.check(r.returncode != 0, f"{label}: zdvk accepted the job: {screen[-600:]}")
    # The texture model an energy pattern has not is refused in these words.
    told = screen.replace(" P.Orient. Model not available ", "")
    for bad in BAD:
        ref.check(bad not in told, f"{label}: the screen says '{bad}'")
    ref.check("Program interrupted" not in screen, f"{label}: the control file was not read: {screen[-600:]}")
    ref.check(not os.path.exists(os.path.join(work, label + "_1.prf")) and
              not os.path.exists(os.path.join(work, label + ".prf")), f"{label}: a .prf was written")
    ref.check(read(label + ".pcr") == before, f"{label}: the control file was rewritten")
    print(f"{label}: {[l for l in screen.splitlines() if l.strip()][-1:]}")


if case == "bad":
    for label, npr, edit in [("npr5", 5, None), ("beta0", 13, "beta0"), ("nori3", 9, "nori")]:
        banks = [dict(b) for b in cases.BANKS[:1]]
        if edit == "beta0":
            banks[0]["beta0"] = 0.0
            banks[0]["kappa"] = 30.0
        text, _ = cases.tof_pcr("Nickel, bad " + label, "nickel_2banks.dat", banks, npr=npr, ncy=1)
        if edit == "nori":
            lines = text.splitlines()
            i = next(j for j, l in enumerate(lines) if l.startswith("!Job Npr"))
            w = lines[i + 1].split()
            w[5] = "3"
            lines[i + 1] = "  " + "   ".join(w[:14])
            # The axis block of the multi-axial model follows the texture and shape lines.
            j = next(j for j, l in enumerate(lines) if l.startswith("!  Abs1"))
            lines[j:j] = ["   1  20", "  0.00  0.00  1.00   1.0000   0.00   1.0000   0.00"]
            text = "\n".join(lines) + "\n"
        r, screen = run(label, text, ok=False)
        bad_run(label, text, r, screen)
    # An energy pattern takes the texture models 0 and 1 only.
    shutil.copy(os.path.join(os.path.dirname(data), "nickel_ed7.dat"), work)
    text, _ = cases.ed_pcr("Nickel, energy, NORI 2", "nickel_ed7.dat", cases.ED, ncy=1)
    lines = text.splitlines()
    i = next(j for j, l in enumerate(lines) if l.startswith("!Job Npr"))
    w = lines[i + 1].split()
    w[5] = "2"
    lines[i + 1] = "  " + "   ".join(w[:14])
    j = next(j for j, l in enumerate(lines) if l.startswith("!  2Th1/TOF1"))
    lines[j:j] = ["   1  20", "  0.00  0.00  1.00   1.0000   0.00   1.0000   0.00"]
    text = "\n".join(lines) + "\n"
    write("ed_nori2.pcr", text)
    r = subprocess.run([zdvk, "ed_nori2", "nickel_ed7.dat"], cwd=work, capture_output=True, text=True, timeout=240)
    bad_run("ed_nori2", text, r, r.stdout + r.stderr)
    ref.check(" P.Orient. Model not available  in pattern  1" in r.stdout, f"ed_nori2: the message: {r.stdout[-400:]}")
    ref.finish()


raise SystemExit(f"unknown case {case}")
