"""The control file a zdvk run rewrites is read by the next run.

wide: brucite with its sixth Chebyshev background coefficient fixed at
      -36021868 and one cycle, which takes the refined coefficients as far,
      beyond their F12.3 fields at the start of the line: the rewritten
      file holds no field of asterisks, keeps the fixed value, and a second
      run reads it and ends normally.
fitted_range: brucite with everything above 70 deg excluded and twelve
      Chebyshev terms, its background to be refined from a flat start: the
      refined background goes back to the file (coefficients over 5-150 deg
      far beyond F12.3), and a second run starts at the first run's last
      Chi2 (within 0.1 %); the summary names the range of its coefficients;
      the written coefficients (over Thmin..Thmax, summed exactly) give the
      refined ones' background (the listing's values, over the fitted range)
      at every fitted point to 1e-4 of its sigma (the counts' square root).
small_counts: brucite counts times 1e-4 (background coefficients of a few
      thousandths, which three decimals would round to 0.005, -0.002, ...):
      the rewritten file holds the refined coefficients the summary lists
      (to their five digits there), and a second run reads it.
unknown_uni: brucite with the abscissa unit Uni 5: the reader refuses it,
      zdvk ends non-zero and the control file stays as it was.
cell_limits: brucite with a limited to 3.1-3.2 A (Nre 1): the rewritten
      file gives the limits of a as the user wrote them, not the limits on
      the metric coefficient the run worked with, and the next run reads
      them as 3.1-3.2 again.
tof_resolution: the nickel time-of-flight example with a resolution file
      per bank (Res 5), the first with instrumental sigma, gamma, alpha and
      beta, the second with a d-spacing table: the rewritten file gives the
      instrumental values plus the refined shifts on a comment line above
      the shifts of the first bank, and says that the second bank's are
      interpolated from the table; a second run starts at the first run's
      last Chi2 and writes the same lines.
layered: brucite as a layered phase along c (LAYER_C), the z of O and H
      given in angstroms: the rewritten file gives them in angstroms again
      (the fixed H at its fraction times the refined c), and a second run
      starts at the first run's last Chi2.
chiral: a magnetic phase of k = (0.1, 0, 0) and -k (Nvk -1), calculated
      once, its chiral fraction 0.375 under the single heading of older
      files: its atoms are written in four lines of F8.5, F9.5 and F8.3
      fields (codes F8.2, F9.2); the rewritten file heads the vectors "! Propagation vectors: "
      and the pattern's fraction "! Chiral fraction + code" with 2F14.5; a
      second run reads that file to the same fraction and rewrites it alike.
domain_codes: the magnetic phase of "chiral" with two MAGDOM domains, its
      populations carrying codes, calculated once: chirality domains (the
      operators' phase 0.5), the same with the phase given on the second
      line only, and domains without chirality. The MAGDOM lines of the
      rewritten file hold the codes the run's set-up lists (the last
      domain's population keeps its code in a chiral set, its chiral
      population and, without chirality, its population go to 0), and a
      second run reads that file to the same populations and codes.
integrated: the flipping-ratio example (a phase of integrated intensities)
      with a text after its cell and profile function 8 with its two shape
      parameters: the rewritten cell line keeps the text, the shape line
      comes under its heading, and a second run rewrites the file alike.
rigid: the rigid-group example with one cycle and the references of a
      group member given as 0.4 and -0.4: the member's references are
      written as the atom numbers they stand for (0), in I4 fields; a
      second run reads the file and writes them so again.
file_limit: brucite under a file-size limit of 1 KB: the run ends
      non-zero, the control file is kept as it was, and the message on it
      names the limit as the result files' message does.
reflection_file: brucite as a phase of constant relative intensities from
      the reflection file of a profile-matching run (Jbt 3) that keeps a
      count of one atom: the rewritten file holds no atom lines (the reader
      reads none for such a phase), and a second run reads it.
"""
import os
import re
import resource
import shutil
import subprocess
import tempfile
from fractions import Fraction

import telk_reference as ref

zdvk = ref.driver()
case = ref.args()[0]
examples = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix=f"control-file-{case}-")


def run():
    return subprocess.run([zdvk, "brucite", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)


def wide_case():
    for f in ("brucite.pcr", "brucite.xy"):
        shutil.copy(os.path.join(examples, f), work)
    p = os.path.join(work, "brucite.pcr")
    lines = open(p).read().split("\n")
    k = next(i for i, l in enumerate(lines) if "Background coefficients/codes" in l) + 1
    w = lines[k].split()
    w[5] = "-36021868.0"
    lines[k] = " ".join(w)
    k = next(i for i, l in enumerate(lines) if l.startswith("!NCY")) + 1
    w = lines[k].split()
    w[0] = "1"
    lines[k] = " " + " ".join(w)
    open(p, "w").write("\n".join(lines))
    r = run()
    ref.check(r.returncode == 0, f"first run: status {r.returncode}: {r.stdout[-800:]}")
    text = open(p).read()
    ref.check("*" not in text, "the rewritten control file holds asterisks:\n" + text[:1500])
    lines = text.split("\n")
    k = next(i for i, l in enumerate(lines) if "Background coefficients/codes" in l) + 1
    values = [float(v) for v in lines[k].split()]
    ref.check(len(values) == 6 and values[5] == -36021868.0, f"the fixed coefficient: {lines[k]!r}")
    r = run()
    ref.check(r.returncode == 0 and "=> END" in r.stdout, f"second run: status {r.returncode}: {r.stdout[-800:]}")


def chi2s(out):
    return [float(v) for v in re.findall(r"Global user-weigthed Chi2 \(Bragg contrib\.\): *(\S+)", out)]


def twice(what):
    """Two runs; the second's first Chi2 against the first's last."""
    first = run()
    ref.check(first.returncode == 0, f"{what}: first run: status {first.returncode}: {first.stdout[-800:]}")
    text = open(os.path.join(work, "brucite.pcr")).read()
    second = run()
    ref.check(second.returncode == 0, f"{what}: second run: status {second.returncode}: {second.stdout[-800:]}")
    a, b = chi2s(first.stdout), chi2s(second.stdout)
    ref.check(a and b and abs(b[0] - a[-1]) <= 1e-3 * a[-1],
              f"{what}: the second run starts at Chi2 {b[:1]}, the first ended at {a[-1:]}")
    return text


def fitted_range_case():
    data = os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "writer", "tests", "data")
    shutil.copy(os.path.join(data, "brucite-fitted-range.pcr"), os.path.join(work, "brucite.pcr"))
    shutil.copy(os.path.join(examples, "brucite.xy"), work)
    text = twice("fitted range")
    lines = text.split("\n")
    k = next(i for i, l in enumerate(lines) if "Background coefficients/codes" in l) + 1
    values = [float(v) for v in lines[k].split()]
    ref.check(max(abs(v) for v in values) > 1e6, f"the background carried to 5-150 deg: {lines[k]!r}")
    summary = open(os.path.join(work, "brucite.sum")).read()
    ref.check("argument over the fitted range    5.0000 ..   69.9800" in summary, "the summary names no range")
    background_given_back(summary)


def chebyshev_sum(coef, u):
    t0, t1 = Fraction(1), u
    v = coef[0] + coef[1] * u
    for c in coef[2:]:
        t0, t1 = t1, 2 * u * t1 - t0
        v += c * t1
    return v


def background_given_back(summary):
    """The background of the coefficients the last run wrote against that of
    its refined coefficients, at every point of the fitted range."""
    lines = open(os.path.join(work, "brucite.pcr")).read().split("\n")
    k = next(i for i, l in enumerate(lines) if "Background coefficients/codes" in l) + 1
    written = [Fraction(w) for j in range(4) for w in lines[k + 2 * j].split()]
    refined = [Fraction(0)] * 24
    out = open(os.path.join(work, "brucite.out")).read()
    for n, v in re.findall(r"Parameter number\s+\d+ : Bck_(\d+)_pat1\s+(\S+?)\s*\( \+/-", out):
        refined[int(n)] = Fraction(v)
    lo, hi = (Fraction(v) for v in re.search(r"fitted range\s+(\S+) \.\.\s+(\S+);", summary).groups())
    worst, points = 0.0, 0
    for line in open(os.path.join(work, "brucite.xy")):
        w = line.split()
        try:
            x, y = Fraction(w[0]), float(w[1])
        except (ValueError, IndexError):
            continue
        if x >= 70:  # the excluded region
            continue
        a = chebyshev_sum(written, (x - Fraction(155, 2)) / Fraction(145, 2))
        b = chebyshev_sum(refined, (2 * x - lo - hi) / (hi - lo))
        worst = max(worst, abs(float(a - b)) / max(y, 1.0) ** 0.5)
        points += 1
    ref.check(len(written) == 24 and points > 3000 and worst <= 1e-4,
              f"the written background departs from the refined one by {worst:.2e} sigma ({points} points)")


def small_counts_case():
    data = os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "writer", "tests", "data")
    shutil.copy(os.path.join(data, "brucite-small-counts.pcr"), os.path.join(work, "brucite.pcr"))
    with open(os.path.join(examples, "brucite.xy")) as f, open(os.path.join(work, "brucite.xy"), "w") as g:
        for line in f:
            w = line.split()
            try:
                g.write(f"{float(w[0]):.2f} {float(w[1]) * 1e-4:.8g}\n")
            except (ValueError, IndexError):
                g.write(line)
    r = run()
    ref.check(r.returncode == 0, f"first run: status {r.returncode}: {r.stdout[-800:]}")
    lines = open(os.path.join(work, "brucite.pcr")).read().split("\n")
    k = next(i for i, l in enumerate(lines) if "Background coefficients/codes" in l) + 1
    written = [float(v) for v in lines[k].split()][:5]
    summary = open(os.path.join(work, "brucite.sum")).read().split("\n")
    k = next(i for i, l in enumerate(summary) if "Chebychev Polynomials Background Parameters" in l) + 1
    listed = [float(summary[k + j].split()[0]) for j in range(5)]
    ref.check(all(abs(a - b) <= 2e-4 * abs(b) for a, b in zip(written, listed)),
              f"the control file holds {written}, the summary {listed}")
    r = run()
    ref.check(r.returncode == 0 and "=> END" in r.stdout, f"second run: status {r.returncode}: {r.stdout[-800:]}")


def brucite_with_job_field(field, value):
    """A copy of the brucite example whose job line has `value` in field `field`
    (from 0): the control file's path and lines."""
    for f in ("brucite.pcr", "brucite.xy"):
        shutil.copy(os.path.join(examples, f), work)
    p = os.path.join(work, "brucite.pcr")
    lines = open(p).read().split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("!Job")) + 1
    w = lines[k].split()
    w[field] = value
    lines[k] = "".join(f"{v:>4}" for v in w)
    return p, lines


def unknown_uni_case():
    p, lines = brucite_with_job_field(15, "5")
    text = "\n".join(lines)
    open(p, "w").write(text)
    r = run()
    ref.check(r.returncode != 0, f"zdvk takes Uni 5: status {r.returncode}")
    ref.check("Unknown abscissa unit Uni =   5 in the job line of pattern  1" in r.stdout, r.stdout[-800:])
    ref.check(open(p).read() == text, "the control file changed")


def cell_limits_case():
    p, lines = brucite_with_job_field(13, "1")
    k = next(i for i, l in enumerate(lines) if "2Th1/TOF1" in l)
    lines[k:k] = ["! Limits for selected parameters :", "  11      3.1000      3.2000      0.0000   0  Cell_A_ph1_pat1"]
    open(p, "w").write("\n".join(lines))
    want = "  11      3.1000      3.2000      0.0000   0  Cell_A_ph1_pat1"
    for n in (1, 2):
        r = run()
        ref.check(r.returncode == 0, f"run {n}: status {r.returncode}: {r.stdout[-800:]}")
        out = open(os.path.join(work, "brucite.out")).read()
        ref.check(re.search(r"-> Parameter no\.:\s+11 Limits:\s+3\.1000\s+3\.2000", out),
                  f"run {n}: the listing does not read the limits of a as 3.1-3.2")
        text = open(p).read().split("\n")
        k = next(i for i, l in enumerate(text) if l.startswith("! Limits for selected parameters"))
        ref.check(text[k + 1].rstrip() == want, f"run {n}: the limit line written: {text[k + 1]!r}")


def tof_resolution_case():
    for f in ("nickel_tof.pcr", "nickel_2banks.dat"):
        shutil.copy(os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "nickel_tof", f), work)
    p = os.path.join(work, "nickel_tof.pcr")
    t = open(p).read()
    edits = [("   0   0   0   0   0   0   0   0   1   0   0   0  !-> Patt#: ",
              "   0   0   0   0   0   0   5   0   1   0   0   0  !-> Patt#: "),
             ("nickel_2banks.dat\n!\n", "nickel_2banks.dat\n!\n!  Resolution file for Pattern#   1\nbank1.irf\n"
                                        "!  Resolution file for Pattern#   2\nbank2.irf\n"),
             ("  20  0.01", "   1  0.01"),
             # The conversion constants and widths of the banks come from their files.
             ("  7480.0000     0.00  -1.02000", "     0.0000     0.00   0.00000"),
             ("  5548.0000   141.00  -0.68000", "     0.0000   141.00   0.00000"),
             ("   0.00000   44.00000    2.00000", "   0.00000   40.00000    1.50000"),
             ("   0.00000    2.00000    0.00000   0.00000   0.00000", "   0.00000    1.50000    0.00000   0.00000   0.00000"),
             ("   0.000000   0.027000   0.165000   0.005000", "   0.000000   0.020000   0.150000   0.004000")]
    for a, b in edits:
        ref.check(a in t, f"the example holds {a!r}")
        t = t.replace(a, b)
    open(p, "w").write(t)
    open(os.path.join(work, "bank1.irf"), "w").write(
        "Bank 1\nJOBT TOF\nD2TOF 7480.0 -1.02\nTWOTH 145.0\nSIGMA 0.0 4.0 0.5\nGAMMA 0.0 0.5 0.0\nALFBE 0.0 0.007 0.015 0.001\n")
    open(os.path.join(work, "bank2.irf"), "w").write(
        "Bank 2\nJOBT TOF\nD2TOF 5548.0 -0.68\nTWOTH 90.0\n! d, sigma^2, gamma, alpha, beta, shift\n"
        "LIST_SIG_GAM_ALF_BET_SHIFT 2\n0.3 0.0 0.0 0.0 0.0 0.0\n5.0 0.0 0.0 0.0 0.0 0.0\nEND\n")

    def tof_run():
        return subprocess.run([zdvk, "nickel_tof", "nickel_2banks.dat"], cwd=work, capture_output=True, text=True,
                              timeout=120)

    instrument = {"sig": (0.0, 4.0, 0.5), "gam": (0.0, 0.5, 0.0), "ab": (0.0, 0.007, 0.015, 0.001)}

    def check_lines(what):
        lines = open(p).read().split("\n")
        heads = [i for i, l in enumerate(lines) if l.startswith("!-------> Profile Parameters for Pattern #")]
        ref.check(len(heads) == 2, f"{what}: two profile blocks")
        bank1, bank2 = lines[heads[0]:heads[1]], lines[heads[1]:]
        for tail, key, start in ((" <- Instr. par. + shifts. Only shifts are refined", "sig", "!     Sig-2"),
                                 (" <- Instr. par. + shifts. Only shifts are refined", "gam", "!    Gam-2"),
                                 (" <- Only shifts are refined", "ab", "!      Pref1")):
            k = next(i for i, l in enumerate(bank1) if l.startswith(start)) + 1
            line = bank1[k]
            ref.check(line.endswith(tail) and line.startswith("!"), f"{what}: the instrumental line of {key}: {line!r}")
            given = [float(v) for v in line[1:-len(tail)].replace("Instr. par. + shifts:", "").split()]
            shifts = [float(v) for v in bank1[k + 1].split()]
            shifts = shifts[2:6] if key == "ab" else shifts[:3]
            want = [a + b for a, b in zip(instrument[key], shifts)]
            ref.check(len(given) == len(want) and all(abs(a - b) <= 2e-3 for a, b in zip(given, want)),
                      f"{what}: {key}: {given} for the instrument's {instrument[key]} plus the shifts {shifts}")
        for text in ("!  Instrumental Sigma interpolated from list in IRF file (Only sample contribution is refined)",
                     "!  Instrumental Gamma interpolated from list in IRF file (Only sample contribution is refined)",
                     "!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)"):
            ref.check(text in bank2 and text not in bank1, f"{what}: {text!r} in the second bank alone")

    first = tof_run()
    ref.check(first.returncode == 0, f"first run: status {first.returncode}: {first.stdout[-800:]}")
    check_lines("first run")
    second = tof_run()
    ref.check(second.returncode == 0, f"second run: status {second.returncode}: {second.stdout[-800:]}")
    a, b = chi2s(first.stdout), chi2s(second.stdout)
    ref.check(a and b and abs(b[0] - a[-1]) <= 1e-3 * a[-1], f"the second run starts at Chi2 {b[:1]}, the first ended at {a[-1:]}")
    check_lines("second run")


def layered_case():
    for f in ("brucite.pcr", "brucite.xy"):
        shutil.copy(os.path.join(examples, f), work)
    p = os.path.join(work, "brucite.pcr")
    text = open(p).read()
    text = text.replace("\nBrucite\n", "\nBrucite\nCOMMANDS\nLAYER_C 1\nEND COMMANDS\n", 1)
    # z in angstroms: 0.22 and 0.43 of c = 4.77
    text = text.replace("0.33333  0.66667  0.22000", "0.33333  0.66667  1.04940", 1)
    text = text.replace("0.33333  0.66667  0.43000", "0.33333  0.66667  2.05110", 1)
    lines = text.split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("!NCY")) + 1
    w = lines[k].split()
    w[0] = "2"
    lines[k] = " " + " ".join(w)
    open(p, "w").write("\n".join(lines))
    written = twice("layered")
    out = open(os.path.join(work, "brucite.out")).read()
    ref.check(" => Layered structure along c: z-coordinates in Angstroms trasformed to fractional " in out,
              "the listing names the layer axis")
    c = float(next(l for l in written.split("\n") if l.rstrip().endswith("#Cell Info") and not l.startswith("!")).split()[2])
    h = next(l for l in written.split("\n") if re.match(r"^H\s+H\s", l)).split()
    ref.check(abs(float(h[4]) - 0.43 * c) <= 2e-5, f"H written at z {h[4]}, 0.43 c = {0.43 * c:.5f} A")


def chiral_case():
    src = os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "kernels", "tests", "data", "mag_fourier.pcr")
    pcr = open(src).read().replace("\n   1   0   2  -5", "\n   3   0   2  -5", 1)
    pcr = pcr.replace("       5    !Number of refined parameters", "       0    !Number of refined parameters")
    pcr = re.sub(r"\b(11|31|41|51)\.00\b", " 0.00", pcr)
    line = "   1   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   0   0"
    assert line in pcr
    pcr = pcr.replace(line, line.replace("0.000   1   0", "0.000  -1   0"))
    pcr = pcr.replace("   0.5000000   0.0000000   0.0000000          Propagation Vector  1",
                      "   0.1000000   0.0000000   0.0000000          Propagation Vector  1")
    vector_codes = "   0.1000000   0.0000000   0.0000000          Propagation Vector  1\n    0.000000    0.000000    0.000000\n"
    assert vector_codes in pcr
    pcr = pcr.replace(vector_codes, vector_codes + "! Chiral fraction + code\n   0.37500   0.00\n")
    path = os.path.join(work, "chiral.pcr")
    open(path, "w").write(pcr)
    texts = []
    for what in ("first run", "second run"):
        r = subprocess.run([zdvk, "chiral"], cwd=work, capture_output=True, text=True, timeout=60)
        ref.check(r.returncode == 0 and "=> END" in r.stdout, f"{what}: status {r.returncode}: {(r.stdout + r.stderr)[-800:]}")
        lines = open(path).read().split("\n")
        texts.append([l for l in lines if not l.startswith("COMM")])
        ref.check("! Propagation vectors: " in lines, f"{what}: no heading '! Propagation vectors: '")
        # The magnetic atom: four lines in the columns of their formats.
        h = max(i for i, l in enumerate(lines) if l.startswith("!Atom   Typ  Mag Vek"))
        cols = {h + 2: [18] + [8] * 4 + [9] + [8] * 3, h + 3: [18] + [8] * 4 + [9] + [8] * 3,
                h + 4: [2] + [8] * 6 + [9], h + 5: [2] + [8] * 6 + [9]}
        decimals = {h + 2: [5] * 4 + [5] + [3] * 3, h + 3: [2] * 8, h + 4: [3] * 6 + [5], h + 5: [2] * 7}
        for j, widths in cols.items():
            at, got = widths[0], []
            for w, d in zip(widths[1:], decimals[j]):
                got.append(re.fullmatch(r" *-?\d*\.\d{%d}" % d, lines[j][at:at + w]) is not None)
                at += w
            ref.check(all(got), f"{what}: the atom line {lines[j]!r}")
        k = [i for i, l in enumerate(lines) if l == "! Chiral fraction + code"]
        ref.check(len(k) == 1, f"{what}: {len(k)} chiral headings for one pattern")
        if k:
            ref.check(lines[k[0] + 1] == f"{0.375:14.5f}{0.0:14.5f}", f"{what}: the fraction line {lines[k[0] + 1]!r}")
    ref.check(len(texts) == 2 and texts[0] == texts[1], "the second run rewrites the control file otherwise")


def domain_codes_case():
    src = os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "kernels", "tests", "data", "mag_fourier.pcr")
    base = open(src).read().replace("\n   1   0   2  -5", "\n   3   0   2  -5", 1)
    base = base.replace("       5    !Number of refined parameters", "       0    !Number of refined parameters")
    base = re.sub(r"\b(11|21|31|41|51)\.00\b", " 0.00", base)
    # lines of the block, and the populations and codes the set-up lists
    cases = {
        "chiral": (["MAGDOM u,v,w,0.5 : 0.40000 0.30000 11.00 21.00", "MAGDOM -u,-v,w,0.5 : 0.20000 0.10000 31.00 41.00"],
                   [(0.4, 0.3, 11.0, 21.0), (0.2, 0.1, 31.0, 0.0)]),
        "chiral_from_line_2": (["MAGDOM u,v,w,0.0 : 0.40000 11.00", "MAGDOM -u,-v,w,0.5 : 0.20000 0.10000 31.00 0.00"],
                               [(0.4, 0.0, 11.0, 0.0), (0.2, 0.1, 31.0, 0.0)]),
        "plain": (["MAGDOM u,v,w,0.0 : 0.60000 11.00", "MAGDOM -u,-v,w,0.0 : 0.40000 21.00"],
                  [(0.6, 0.0, 11.0, 0.0), (0.4, 0.0, 0.0, 0.0)]),
    }

    def listed(out):
        got = []
        for l in out.split("\n"):
            m = re.match(r" +Matrix of Magnetic Domain #: *\d+ -> Populations?: (.*?) +Codes?: (.*)$", l)
            if m:
                pops, codes = [float(v) for v in m.group(1).split()], [float(v) for v in m.group(2).split()]
                got.append((pops[0], pops[1] if len(pops) > 1 else 0.0, codes[0], codes[1] if len(codes) > 1 else 0.0))
        return got

    def written(text):
        got = []
        for l in text.split("\n"):
            if l.upper().startswith("MAGDOM"):
                v = [float(x) for x in l.split(":")[1].split()]
                got.append((v[0], v[1], v[2], v[3]) if len(v) == 4 else (v[0], 0.0, v[1], 0.0))
        return got

    def same(a, b):
        return len(a) == len(b) and all(abs(x - y) < 1e-4 for p, q in zip(a, b) for x, y in zip(p, q))

    for name, (lines, want) in cases.items():
        path = os.path.join(work, name + ".pcr")
        open(path, "w").write(base.replace("Mn moments\n", "Mn moments\nCOMMANDS\n" + "\n".join(lines) + "\nEND COMMANDS\n", 1))
        for what in ("first run", "second run"):
            r = subprocess.run([zdvk, name], cwd=work, capture_output=True, text=True, timeout=60)
            ref.check(r.returncode == 0 and "=> END" in r.stdout, f"{name}, {what}: status {r.returncode}: {(r.stdout + r.stderr)[-800:]}")
            got = listed(open(os.path.join(work, name + ".out")).read())
            ref.check(same(got, want), f"{name}, {what}: the set-up lists {got}, expected {want}")
            back = written(open(path).read())
            ref.check(same(back, want), f"{name}, {what}: the rewritten MAGDOM lines hold {back}, expected {want}")


def integrated_case():
    src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "flipping")
    for f in ("dz2.pcr", "dz2.int"):
        shutil.copy(os.path.join(src, f), work)
    path = os.path.join(work, "dz2.pcr")
    lines = open(path).read().split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("!Nat")) + 1
    w = lines[k].split()
    w[13] = "8"  # Npr
    lines[k] = " " + "   ".join(w)
    k = next(i for i, l in enumerate(lines) if l.rstrip().endswith("#Cell Info")) + 1
    lines[k] += "   # tetragonal, from the flipping set"
    k = next(i for i, l in enumerate(lines) if l.startswith("!  x-Lamb1_2")) + 3
    lines.insert(k, "   0.25000   0.00   0.50000   0.00")
    open(path, "w").write("\n".join(lines))
    texts = []
    for what in ("first run", "second run"):
        r = subprocess.run([zdvk, "dz2", "dz2.int"], cwd=work, capture_output=True, text=True, timeout=60)
        ref.check(r.returncode == 0 and "=> END" in r.stdout, f"{what}: status {r.returncode}: {(r.stdout + r.stderr)[-800:]}")
        lines = open(path).read().split("\n")
        texts.append([l for l in lines if "Chi2" not in l])
        k = next(i for i, l in enumerate(lines) if l.rstrip().endswith("#Cell Info")) + 1
        ref.check(lines[k].endswith("90.000000   # tetragonal, from the flipping set"), f"{what}: the cell line {lines[k]!r}")
        k = [i for i, l in enumerate(lines) if l == "!Additional shape parameters"]
        ref.check(len(k) == 1, f"{what}: {len(k)} headings of the shape parameters")
        if k:
            ref.check(lines[k[0] + 1].split()[:4] == ["0.25000", "0.00", "0.50000", "0.00"], f"{what}: the shape line {lines[k[0] + 1]!r}")
    ref.check(len(texts) == 2 and texts[0] == texts[1], "the second run rewrites the control file otherwise")


def rigid_case():
    src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "zn2dobdc")
    for f in ("zn2dobdc_rigid.pcr", "zn2dobdc.dat"):
        shutil.copy(os.path.join(src, f), work)
    path = os.path.join(work, "zn2dobdc_rigid.pcr")
    text = open(path).read()
    member = "L2     C       0.32670  0.20580  0.28590  1.15277  1.00000  0.00000  0.00000  0.00000"
    assert member in text
    text = text.replace(member, member[:-27] + "  0.40000 -0.40000  0.00000")
    lines = text.split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("!NCY")) + 1
    w = lines[k].split()
    w[0] = "1"
    lines[k] = " " + " ".join(w)
    open(path, "w").write("\n".join(lines))
    for what in ("first run", "second run"):
        r = subprocess.run([zdvk, "zn2dobdc_rigid", "zn2dobdc.dat"], cwd=work, capture_output=True, text=True, timeout=60)
        ref.check(r.returncode == 0 and "=> END" in r.stdout, f"{what}: status {r.returncode}: {(r.stdout + r.stderr)[-800:]}")
        lines = open(path).read().split("\n")
        l2 = next(l for l in lines if l.startswith("L2 "))
        ref.check(l2[58:] == "           0   0   0         0  # C2", f"{what}: the member line {l2!r}")


def reflection_file_case():
    for f in ("brucite_pm.pcr", "brucite.xy"):
        shutil.copy(os.path.join(examples, f), work)
    r = subprocess.run([zdvk, "brucite_pm", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0 and os.path.exists(os.path.join(work, "brucite_pm1.hkl")), "the profile-matching run")
    shutil.copy(os.path.join(work, "brucite_pm1.hkl"), os.path.join(work, "brucite_j31.hkl"))
    text = open(os.path.join(examples, "brucite_pm.pcr")).read()
    line = "   0   0   0 0.0 0.0 1.0   2   0   0   0   0          0.000   0   7   0\n"
    assert line in text
    text = text.replace(line, line.replace("   0   0   0 0.0 0.0 1.0   2   0", "   1   0   0 0.0 0.0 1.0   3   2", 1))
    path = os.path.join(work, "brucite_j3.pcr")
    open(path, "w").write(text)
    for what in ("first run", "second run"):
        r = subprocess.run([zdvk, "brucite_j3", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
        ref.check(r.returncode == 0 and "=> END" in r.stdout, f"{what}: status {r.returncode}: {(r.stdout + r.stderr)[-800:]}")
        written = open(path).read()
        ref.check(written != text and "! Current global Chi2" in written, f"{what}: the control file is rewritten")
        ref.check("!Atom" not in written, f"{what}: atom lines written")
        text = written


def file_limit_case():
    for f in ("brucite.pcr", "brucite.xy"):
        shutil.copy(os.path.join(examples, f), work)
    p = os.path.join(work, "brucite.pcr")
    text = open(p).read()

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (1024, resource.RLIM_INFINITY))

    r = subprocess.run([zdvk, "brucite", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120,
                       preexec_fn=limit)
    ref.check(r.returncode != 0, f"status {r.returncode}")
    ref.check(open(p).read() == text, "the control file changed")
    ref.check("The control file brucite.pcr is not written: writing a temporary file beside 'brucite.pcr' failed "
              "(the file-size limit of 1024 bytes is reached)" in r.stdout, r.stdout[-800:])


{"wide": wide_case, "file_limit": file_limit_case, "layered": layered_case, "chiral": chiral_case, "domain_codes": domain_codes_case, "tof_resolution": tof_resolution_case, "cell_limits": cell_limits_case, "fitted_range": fitted_range_case, "unknown_uni": unknown_uni_case,
 "small_counts": small_counts_case, "integrated": integrated_case, "rigid": rigid_case, "reflection_file": reflection_file_case}[case]()
shutil.rmtree(work, ignore_errors=True)
ref.finish()
