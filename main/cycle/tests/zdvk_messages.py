"""What zdvk tells the user about a refinement, end to end on small fixtures.

Each case copies a control file of data/messages and the brucite pattern of
the examples into a fresh directory, runs zdvk on it and reads the screen,
the .out and the .sum:

negative_width   a negative W: the Gaussian-width warning reaches the screen
                 once per cycle with the closing lines at the end, and the
                 .out holds the line of every reflection fixed, in each
                 cycle.
unknown_type     an atom whose type is in no table stops the run with the
                 stop text followed by the atom's label and type, for neutron
                 scattering lengths and X-ray form factors alike; stopped
                 before its first cycle, the run writes no listing.
codes_above_count  a count of refined parameters (15) below the codes used
                 (up to 17) stops before the first cycle, naming the file,
                 the line of the count and the parameters left out, and
                 writes no listing.
refined_cell     the density in the .sum is the set-up's, of the starting
                 cell, once, though the refined cell has moved.
joint_wavelength in a joint refinement of two patterns the .sum line on the
                 refined wavelength names pattern 2, the one refined; every
                 cycle's screen names the control file and both patterns
                 with their data files, and each pattern as it is calculated.
negative_occupancy an occupancy below -1 is reported on the screen (-1.5),
                 one of -0.5 is not.
pearson_m        a Pearson VII exponent of 0.5 stops the run in its first
                 cycle: the screen gives the stop text, the .out the line
                 that names the value, and zdvk ends non-zero.
esd_chi2         the e.s.d.s are those of the inverse normal matrix times the
                 global user-weighted Chi2 (Bragg contrib.) of the cycle, as
                 the qualifier in the .out and the .sum now says: checked on
                 the scale alone, against the matrix diagonal the listing
                 dumps and a numpy sum over the profile file.
negative_nor     Nor -1 (no texture model) with the texture parameters 0 and
                 fixed: the first cycle stops with " P.Orient. Model not
                 available ", zdvk ends non-zero, the control file as it was;
                 with Pref1 refined the texture itself is refused (" Illegal
                 value of NORI ").
matrix_dump      Mat 3 with a linear restraint on the scale: the listing
                 dumps the matrix and vector before the restraint (its
                 heading on the screen too) and again before the inversion,
                 the diagonal grown by the restraint's weight.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

zdvk = ref.driver()
case = ref.args()[0]
src = os.environ["TELK_SOURCE_DIR"]
fixtures = os.path.join(src, "main", "cycle", "tests", "data", "messages")
work = tempfile.mkdtemp(prefix=f"zdvk-{case}-")


def run(code, data=("brucite.xy",)):
    """zdvk on fixture `code` with copies of the brucite pattern under the
    names in `data`; returns (status, screen)."""
    shutil.copy(os.path.join(fixtures, code + ".pcr"), work)
    for name in data:
        shutil.copy(os.path.join(src, "examples", "brucite", "brucite.xy"), os.path.join(work, name))
    res = subprocess.run([zdvk, code, data[0]], cwd=work, capture_output=True, text=True, timeout=120)
    return res.returncode, res.stdout + res.stderr


def text(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def negative_width():
    status, screen = run("negative_width")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-1500:]}")
    cycles = len(re.findall(r"=+>>> CYCLE:", screen))
    ref.check(cycles == 2, f"2 cycles expected, {cycles} run")
    warn = screen.count("W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern: 1")
    ref.check(warn == cycles, f"one Gaussian-width warning per cycle expected, {warn} on the screen")
    ref.check(screen.count("The program continue ... but check FWHM parameters next run!") == cycles,
              "the second warning line once per cycle")
    for line in ("Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...",
                 "Check the FWHM in the list of reflections given in the OUT file ...",
                 "Restart, eventually, with new values of half-width parameters ..."):
        ref.check(screen.count(line) == 1, f"closing line once: {line}")
    closing = screen.find("Negative GAUSSIAN and/or LORENTZIAN")
    ref.check(closing > screen.rfind("CYCLE:") and closing < screen.find("Normal end, final calculations"),
              "the closing lines come after the last cycle, before the final calculations")
    ref.check("LORENTZIAN FWHM somewhere" not in screen, "no Lorentzian warning: the Lorentzian widths are positive")
    out = text("negative_width.out")
    # The lines of each pass stand together, reflection by reflection in
    # the order of the list (increasing 2theta).
    blocks, block = [], []
    for l in out.splitlines():
        if "Square of FWHM(G) < 0" not in l:
            if block:
                blocks.append(block)
            block = []
            continue
        m = re.fullmatch(r" => Square of FWHM\(G\) < 0 at 2theta: ([ \d.]{8}) for phase no\.    1 -> Fixing to HG=1.0e-10", l)
        ref.check(m is not None, f"line not as expected: {l!r}")
        block.append(float(m.group(1)) if m else 0.0)
    ref.check(len(blocks) == cycles and all(len(b) > 10 and b == sorted(b) for b in blocks),
              f"one block of lines per cycle, a line per reflection fixed: {[len(b) for b in blocks]}")


def unknown_type():
    for code, stop, line in (
            ("unknown_type_neutron", "Some scattering length NOT FOUND", "Scattering length NOT FOUND for *Qq *"),
            ("unknown_type_xray", "Some scattering coefficients NOT FOUND",
             "Scattering coefficients NOT FOUND for * Qq *")):
        status, screen = run(code)
        ref.check(status != 0, f"{code}: the run must fail")
        ref.check(stop + ": atom H1, type Qq" in screen, f"{code}: stop text naming the atom expected: {screen[-600:]}")
        # Stopped before its first cycle: no listing replaces an earlier one.
        ref.check(line in screen and not os.path.exists(os.path.join(work, code + ".out")),
                  f"{code}: the lookup line on the screen, no listing written")
        ref.check("End of preliminary calculations" not in screen, f"{code}: the run stops in the set-up")


def codes_above_count():
    status, screen = run("codes_above_count")
    ref.check(status != 0, "the run must fail")
    ref.check("CYCLE:" not in screen, "no cycle runs")
    want = "Refinement codes above the number of refined parameters (codes_above_count.pcr, line 13: 15): parameter(s) 16 17"
    ref.check(want in screen, f"stop text expected: {screen[-600:]}")
    ref.check(not os.path.exists(os.path.join(work, "codes_above_count.out")), "no listing written")


def refined_cell():
    status, screen = run("refined_cell")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-1500:]}")
    out, summ = text("refined_cell.out"), text("refined_cell.sum")
    start = float(re.search(r"The density \(volumic mass\) of the compound is:\s+(\S+) g/cm3", out).group(1))
    dens = re.findall(r" => The density \(volumic mass\) of phase 1 is:\s+(\S+) g/cm3", summ)
    ref.check(len(dens) == 1, f"one density line in the .sum expected, {len(dens)} found")
    vol = float(re.search(r"Bragg R-factor:.*Vol:\s+([\d.]+)\(", summ).group(1))
    # Mg(OH)2, Z = 1: Mg on 1a, O and H on 2d.
    mass = 24.305 + 2 * 15.999 + 2 * 1.008
    if dens:
        # The .sum's line is the set-up's, of the starting cell, though the cell has moved.
        rho = float(dens[0])
        ref.check(abs(start - mass * 1.66058 / 40.8345) < 0.0015, f"set-up density {start} of the starting cell")
        ref.check(rho == start, f".sum density {rho} is not the set-up's {start}")
        ref.check(abs(mass * 1.66058 / vol - start) >= 0.004, f"the cell has moved: {start} -> {mass * 1.66058 / vol}")
    ref.check(0 <= summ.find("density") < summ.find("BRAGG R-Factors"), "the density comes with the set-up, before the final results")


def joint_wavelength():
    status, screen = run("joint_wavelength", ("brucite.xy", "brucite2.xy"))
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-1500:]}")
    # Each cycle names the control file and both patterns with their data
    # files, then each pattern as its profile is calculated.
    want = ["  ", " => Control file *.pcr: joint_wavelength", " => Pattern:   1  brucite.xy",
            " => Pattern:   2  brucite2.xy"]
    cycles = screen.split(" ===================>>> CYCLE:")[1:]
    for c in cycles:
        lines = c.splitlines()[1:]
        ref.check(lines[:4] == want, f"the lines after a cycle's number: {lines[:4]}")
        calc = [l for l in lines if "Calculation for pattern:" in l]
        ref.check(calc == [" => Calculation for pattern:       1", " => Calculation for pattern:       2"],
                  f"the patterns calculated in a cycle: {calc}")
    ref.check(len(cycles) >= 1, "no cycle on the screen")
    summ = text("joint_wavelength.sum")
    lines = [l for l in summ.splitlines() if "Wavelength is refined" in l]
    ref.check(lines == [" => Wavelength is refined for pattern:  2"], f"the line names pattern 2: {lines}")
    ref.check(re.search(r"GLOBAL PARAMETERS FOR PATTERN#  2\s+=> Zero-point:[^\n]*\n => Refined wavelength:", summ)
              is not None, "the refined wavelength is reported among pattern 2's global parameters")


def esd_chi2():
    np = ref.require("numpy")
    status, screen = run("esd_scale")
    ref.check(status == 0, f"zdvk ended with status {status}: {screen[-1500:]}")
    out, summ = text("esd_scale.out"), text("esd_scale.sum")
    qualifier = ("Standard deviations given already multiplied by sqrt(Chi2) when Chi2 > 1: the global user-weigthed "
                 "Chi2 (Bragg contrib.) of the last cycle, before its shifts")
    ref.check(qualifier in out and qualifier in summ, "the qualifier in the .out and the .sum")
    ref.check(out.find(qualifier) > out.find("Standard deviations have to be multiplied by:"),
              "the qualifier follows the Scor line")
    chi2 = float(re.search(r"Global user-weigthed Chi2 \(Bragg contrib\.\):\s*(\S+)", out).group(1))
    all_points = float(re.search(r"R-factors \(not corrected for background\)[^\n]*\n.*?Chi2:\s*(\S+)", summ,
                                 re.S).group(1))
    diag = float(re.search(r"Diagonal of LSQ matrix before inversion at cycle:\s+1\s+1:\s*(\S+)", out).group(1))
    scale, sigma = (float(v) for v in re.search(r"Parameter number    1 : Scale_ph1_pat1\s+(\S+)\s*\( \+/-\s+(\S+)",
                                                   out).groups())
    ref.check(abs(sigma * sigma * diag / chi2 - 1) < 0.015,
              f"sigma^2 x diagonal = {sigma * sigma * diag:.4g}, global Chi2 {chi2}")
    # The diagonal again from the profile file: sum of w (dy/dscale)^2 with
    # dy/dscale = (Ycal - background) / scale and w = 1/Yobs.
    lines = text("esd_scale.prf").splitlines()
    head = next(i for i, l in enumerate(lines) if l.startswith(" 2Theta"))
    npts = int(lines[1].split()[1])
    rows = [[float(v) for v in l.split("\t")[:5]] for l in lines[head + 1:head + 1 + npts]]
    _, yo, yc, _, bk = np.array(rows).T
    d = (yc - bk) / scale
    own = np.sum(d * d / np.where(yo > 0, yo, 1.0))
    factor = sigma * sigma * own
    ref.check(abs(factor / chi2 - 1) < 0.06 and abs(factor - chi2) < abs(factor - all_points),
              f"sigma^2 x numpy diagonal = {factor:.4g}: the Bragg-point global Chi2 {chi2}, not {all_points}")


def negative_occupancy():
    # The crystal layout warns of an occupancy below -1 only: -0.5 passes, -1.5 is reported for that atom.
    shutil.copy(os.path.join(src, "examples", "brucite", "brucite.xy"), work)
    for occ, want in (("-0.50000", []), ("-1.50000", ["H"])):
        pcr = text_of_fixture("refined_cell").replace(
            "H      H       0.33333  0.66667  0.43000  2.00000   0.16667", "H      H       0.33333  0.66667  0.43000  2.00000  " + occ)
        with open(os.path.join(work, "negocc.pcr"), "w") as f:
            f.write(pcr)
        res = subprocess.run([zdvk, "negocc", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
        warned = re.findall(r"Warning!!, Occupation factor of atom (\S+)\s+is negative !", res.stdout)
        ref.check(warned == want, f"occupancy {occ}: warnings {warned}, expected {want}")


def pearson_m():
    status, screen = run("pearson_m")
    ref.check(status != 0, f"zdvk ended with status {status}")
    ref.check("Pearson VII M-value unacceptable!" in screen, screen[-800:])
    lines = text("pearson_m.out").split("\n")
    k = next((i for i, l in enumerate(lines) if l.startswith(" => Unacceptable M value")), None)
    ref.check(k is not None and lines[k] == " => Unacceptable M value in calculating Pearson VII function  0.50"
              and lines[k - 2:k] == ["", ""] and lines[k + 1:k + 3] == ["", ""],
              f"the listing's lines on the exponent: {lines[k - 2:k + 3] if k else lines[-8:]}")


def text_of_fixture(code):
    with open(os.path.join(fixtures, code + ".pcr")) as f:
        return f.read()


def matrix_dump():
    pcr = open(os.path.join(fixtures, "esd_scale.pcr")).read().split("\n")
    k = next(i for i, l in enumerate(pcr) if l.startswith("!Ipr Ppl Ioc Mat")) + 1
    w = pcr[k].split()
    w[3], w[8] = "3", "1"  # Mat, NLI
    pcr[k] = "".join(f"{v:>4}" for v in w)
    k = next(i for i, l in enumerate(pcr) if l.startswith("!  2Th1/TOF1"))
    scale = next(float(l.split()[0]) for i, l in enumerate(pcr) if i and pcr[i - 1].startswith("!  Scale"))
    pcr[k:k] = ["!  Set of  1 linear restraints:", f"SCL 1 {scale} 0.0005", "1.0 1"]
    open(os.path.join(work, "dump.pcr"), "w").write("\n".join(pcr))
    shutil.copy(os.path.join(src, "examples", "brucite", "brucite.xy"), work)
    res = subprocess.run([zdvk, "dump", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(res.returncode == 0, f"zdvk ended with status {res.returncode}: {res.stdout[-1500:]}")
    before = " => LSQ matrix and vector before applying restraints and inversion at cycle:"
    ref.check(re.search(re.escape(before) + r"\s+1$", res.stdout, re.M) is not None, "the first heading on the screen")
    out = text("dump.out")
    dumps = re.findall(r"^( => LSQ matrix and vector before (?:applying restraints and )?inversion at cycle:)\s+1\n\n"
                       r"\s*(\S+)\s+(\S+)\n", out, re.M)
    ref.check(len(dumps) == 2 and dumps[0][0] == before and "applying" not in dumps[1][0],
              f"two dumps in the listing, before the restraint and before the inversion: {dumps}")
    if len(dumps) == 2:
        ref.check(float(dumps[1][1]) > 2 * float(dumps[0][1]) and dumps[0][2] == dumps[1][2],
                  f"the restraint's weight enters the diagonal between the dumps: {dumps}")


def negative_nor():
    base = open(os.path.join(src, "examples", "brucite", "brucite.pcr")).read()
    for name in ("brucite.xy", "brucite.irf"):
        shutil.copy(os.path.join(src, "examples", "brucite", name), work)
    lines = base.split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("!Job")) + 1
    w = lines[k].split()
    w[6] = "-1"
    lines[k] = "".join(f"{v:>4}" for v in w)
    refined = "\n".join(lines)
    unused = refined.replace("  1.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.03000  0.03000\n"
                             "   131.00     0.00     0.00     0.00     0.00     0.00   151.00   151.00",
                             "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.03000  0.03000\n"
                             "     0.00     0.00     0.00     0.00     0.00     0.00   131.00   131.00").replace(
        "      15    !Number of refined", "      14    !Number of refined")
    ref.check(unused != refined, "the brucite example's texture lines")
    for code, text, message in (("nor_unused", unused, " P.Orient. Model not available "),
                                ("nor_refined", refined, " Illegal value of NORI  ")):
        open(os.path.join(work, code + ".pcr"), "w").write(text)
        res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
        ref.check(res.returncode != 0 and " => " + message.rstrip() + "\n" in res.stdout,
                  f"{code}: status {res.returncode}: {res.stdout[-300:]}")
        ref.check(open(os.path.join(work, code + ".pcr")).read() == text, f"{code}: the control file was rewritten")


def wide_range():
    # brucite's 2theta range read as Q (Uni 3) or as s (Uni 4): far too many reflections, refused alike.
    shutil.copy(os.path.join(src, "examples", "brucite", "brucite.xy"), work)
    base = open(os.path.join(src, "examples", "brucite", "brucite.pcr")).read()
    line = "   0   7   1  -5   0   0   1   0   0   0   1   0   0   0   0   0   0   0   0"
    ref.check(line in base, "the job line of brucite.pcr")
    for uni in (3, 4):
        code = f"uni{uni}"
        open(os.path.join(work, code + ".pcr"), "w").write(base.replace(line, line[:-16] + f"{uni:4d}   0   0   0", 1))
        res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
        ref.check(res.returncode != 0 and " Too many reflections" in res.stdout and "For pattern number:" in res.stdout
                  and "bad_alloc" not in res.stdout, f"Uni {uni}: status {res.returncode}: {res.stdout[-300:]}")


cases = {"wide_range": wide_range, "negative_nor": negative_nor, "matrix_dump": matrix_dump, "negative_occupancy": negative_occupancy, "negative_width": negative_width, "unknown_type": unknown_type, "codes_above_count": codes_above_count,
         "refined_cell": refined_cell, "joint_wavelength": joint_wavelength, "esd_chi2": esd_chi2, "pearson_m": pearson_m}
cases[case]()
shutil.rmtree(work, ignore_errors=True)
ref.finish()
