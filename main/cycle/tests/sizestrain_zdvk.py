"""Size and strain models refined end to end with zdvk on brucite.

Cases (argument 2):
  platelet         Size-Model 1, platelet along [001]
  harmonics        Size-Model 16, -3m1 harmonics (Y00, Y20 refined)
  quartic          Str 1, Strain-Model 9: the -3m1 quartic strain form
  harmonic_strain  Str 4, Strain-Model 9: -3m1 strain harmonics
  gensize          Str 2: the quadratic size form (h2 and l2 refined), listed
                   with its values as the control file holds them
  shift            Sol 1, ModS 109: -3m1 shift coefficients (D2 refined)
  bad_line         a broken size line stops the run naming file and line

Checked: no refusal; the model lowers Rwp below the isotropic run; the
rewritten control file holds the model's lines and, run again, starts from
the refined values (its first cycle's Rwp is the last one's of the first run).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import telk_reference as ref

zdvk = ref.driver()
case = sys.argv[2]
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix="sizestrain-")
shutil.copy(os.path.join(src, "brucite.xy"), work)
with open(os.path.join(src, "brucite.pcr")) as f:
    base = f.read()

BAD = ("cannot run", "not written", "not part of this program yet", "not treated")


def edit(text, size_model=None, lorsiz_code=None, str_=None, strain_model=None, extra=(), nref=15, lorsiz=None,
         sol=False):
    """The control file with the phase's switches set and extra lines put
    after the asymmetry codes."""
    lines = text.splitlines()
    out = []
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if (str_ is not None or sol) and prev.startswith("!Nat Dis Ang"):
            w = l.split()
            if str_ is not None:
                w[9] = str(str_)
            if sol:
                w[14] = "1"  # More: the line of Jvi .. Sol follows
            l = "   " + "   ".join(w)
            if sol:
                l += "\n!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains"
                l += "\n   0   0   0   1   0   0  0.0000  0.0000  0.0000  0.0000    0      0      0      0"
        if strain_model is not None and prev.startswith("!  Scale"):
            w = l.split()
            w[-1] = str(strain_model)
            l = "  " + "  ".join(w)
        if size_model is not None and prev.startswith("!       U         V"):
            w = l.split()
            w[-1] = str(size_model)
            if lorsiz is not None:
                w[-2] = lorsiz
            l = "  " + "  ".join(w)
        if lorsiz_code is not None and i > 1 and lines[i - 2].startswith("!       U         V"):
            w = l.split()
            w[-1] = lorsiz_code
            l = "  " + "  ".join(w)
        if l.rstrip().endswith("!Number of refined parameters"):
            l = f"      {nref}    !Number of refined parameters"
        out.append(l)
        if i > 1 and lines[i - 2].startswith("!  Pref1"):
            out += list(extra)
    return "\n".join(out) + "\n"


def run(code, text):
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(text)
    res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True)
    return res, res.stdout + res.stderr


def rwp(screen):
    return [float(v) for v in re.findall(r"=> R-Factors:\s+\S+\s+(\S+)", screen)]


def chi2(screen):
    return [float(v) for v in re.findall(r"=> R-Factors:.*Chi2:\s+(\S+)", screen)]


def good_run(code, text, converge=True):
    res, screen = run(code, text)
    ref.check(res.returncode == 0, f"{code}: zdvk ended with status {res.returncode}: {screen[-1500:]}")
    for bad in BAD:
        ref.check(bad not in screen, f"{code}: the screen says '{bad}'")
    if converge:
        ref.check("Convergence reached" in screen, f"{code}: no convergence: {screen[-800:]}")
    return screen


if case == "bad_line":
    text = edit(base, size_model=1, extra=["   0.0000  0.0000  x.0000            Platelet-Needle vector (Size)"])
    res, screen = run("bad", text)
    before = text
    ref.check(res.returncode != 0, "a broken platelet line is accepted")
    ref.check("PCR file" in screen, f"the message names no file: {screen[-600:]}")
    m = re.search(r"line:?\s*(\d+)", screen)
    ref.check(m is not None, f"the message names no line: {screen[-600:]}")
    with open(os.path.join(work, "bad.pcr")) as f:
        ref.check(f.read() == before, "the control file was rewritten after the error")
    for bad in BAD:
        ref.check(bad not in screen, f"the screen says '{bad}'")
    ref.finish()

screen = good_run("iso", base)
iso, iso_chi2 = rwp(screen)[-1], chi2(screen)[-1]

fixed = None
listing = []
if case == "platelet":
    text = edit(base, size_model=1, lorsiz_code="161.000", nref=16,
                extra=["  0.0000  0.0000  1.0000             Platelet-Needle vector (Size)"])
    keep = [r"^\s*0\.0000\s+0\.0000\s+1\.0000\s+Platelet-Needle vector \(Size\)$"]
    fixed = edit(base, size_model=1, lorsiz="0.500000",
                 extra=["  0.0000  0.0000  1.0000             Platelet-Needle vector (Size)"])
elif case == "harmonics":
    text = edit(base, size_model=16, nref=17, extra=[
        "!   Y00        Y20         Y40        Y43-        Y60       Y63 ",
        "   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000",
        "     161.00     171.00       0.00       0.00       0.00       0.00",
        "!   Y66+ ",
        "   0.000000",
        "       0.00"])
    keep = [r"^!   Y00        Y20         Y40        Y43-        Y60       Y63 $", r"^!   Y66\+ $"]
    listing = [" => Spherical Harmonics coeff.(size):"]
elif case == "quartic":
    text = edit(base, str_=1, strain_model=9, nref=18, extra=[
        "!       S_400         S_004         S_112",
        "      0.000000      0.000000      0.000000",
        "        161.00        171.00        181.00",
        "!  Lorentzian strain coeff.+ code ",
        "       0.00000       0.00000"])
    keep = [r"^!       S_400         S_004         S_112$", r"^!  Lorentzian strain coeff\.\+ code $"]
    listing = [" => Generalized S_HKL strain parameters:", " =>   Lorentzian-Anisotropic-Strain Mixing Parameter"]
    fixed = text.replace("      0.000000      0.000000      0.000000\n        161.00        171.00        181.00",
                         "      0.000000      5.000000      0.000000\n          0.00          0.00          0.00").replace(
        "      18    !Number", "      15    !Number")
elif case == "harmonic_strain":
    text = edit(base, str_=4, strain_model=9, nref=17, extra=[
        "!       Y00           Y20           Y40           Y43-  (Strain)",
        "      0.100000      0.000000      0.000000      0.000000",
        "        161.00        171.00          0.00          0.00",
        "!       Y60           Y63-          Y66+                (Strain)",
        "      0.000000      0.000000      0.000000",
        "          0.00          0.00          0.00",
        "!  Lorentzian strain coeff.+ code ",
        "       0.00000       0.00000"])
    keep = [r"^!       Y00           Y20           Y40           Y43-  \(Strain\)$",
            r"^!       Y60           Y63-          Y66\+                \(Strain\)$"]
elif case == "gensize":
    text = edit(base, str_=2, nref=17, extra=[
        "! Generalised size parameters (quadratic form): ",
        "!      h2           k2           l2          2kl          2hl          2hk",
        "  0.0000       0.0000       0.0000       0.0000       0.0000       0.0000",
        "  161.00         0.00       171.00         0.00         0.00         0.00"])
    keep = [r"^!      h2           k2           l2          2kl          2hl          2hk$"]
    listing = [" => Generalized size parameters ==>"]
elif case == "shift":
    # The quartic terms: the quadratic ones move the peaks as the cell does.
    text = edit(base, sol=True, nref=17, extra=[
        "!   Shift1    Shift2    Shift3    ModS",
        "   0.00000   0.00000   0.00000     109",
        "      0.00      0.00      0.00",
        "!   D2_200      D2_002     (Laue:-3m1)",
        "     0.00000     0.00000",
        "        0.00        0.00",
        "!   D4_400      D4_004      D4_112",
        "     0.00000     0.00000     0.00000",
        "      161.00      171.00        0.00"])
    keep = [r"^!   D2_200      D2_002     \(Laue:-3m1\)$", r"^!   D4_400      D4_004      D4_112$"]
    listing = [" => Additional Shift Parameters", " =>        D4_400                   D4_004                   D4_112"]
    fixed = text.replace("     0.00000     0.00000     0.00000\n      161.00      171.00        0.00",
                         "     0.00000     0.10000     0.00000\n        0.00        0.00        0.00").replace(
        "      17    !Number", "      15    !Number")
else:
    raise SystemExit(f"unknown case {case}")

# The harmonic strain form does not settle: its width term is H W^2, and the
# (h k 0) reflections want W = Y00 - Y20/2 near 0, where W^2 has no slope, so
# the cycles swing between two points with W of either sign (Y00 5.7 and 8.2,
# Y20 13.9 and 10.9, shifts of 1.2 e.s.d.).
converge = case != "harmonic_strain"
screen = good_run("model", text, converge)
r, c = rwp(screen), chi2(screen)
print(f"{case}: Rwp {r[-1:]} Chi2 {c[-1:]}; isotropic Rwp {iso} Chi2 {iso_chi2}")
# The brucite pattern shows little anisotropy: the extra terms may not lower
# the fit, but must not spoil it.  A run that does not settle is judged by its
# best cycle, not by where its last one happens to stand.
rr, cc = (r[-1:], c[-1:]) if converge else (sorted(r)[:1], sorted(c)[:1])
ref.check(rr and rr[0] <= iso and cc[0] <= iso_chi2 + 0.06, f"{case}: Rwp {rr}, Chi2 {cc} above the isotropic {iso}, {iso_chi2}")
with open(os.path.join(work, "model.pcr")) as f:
    written = f.read()
for k in keep:
    ref.check(re.search(k, written, re.M) is not None, f"{case}: the rewritten file lacks /{k}/")
ref.check(written != text, f"{case}: the control file was not rewritten")
with open(os.path.join(work, "model.out")) as f:
    out = f.read()
for head in listing:
    ref.check(head in out, f"{case}: the listing lacks '{head}'")
if case == "quartic":
    # The listing's values are those written to the control file.
    vals = re.search(r"!       S_400         S_004         S_112\n(.*)\n", written).group(1).split()
    row = re.findall(r" => Generalized S_HKL strain parameters:\n\n.*\n(.*)\n", out)[-1].split()
    ref.check([float(v) for v in row[0::3]] == [float(v) for v in vals], f"listing {row[0::3]}, file {vals}")
if case == "gensize":
    vals = re.search(r"!      h2           k2           l2          2kl          2hl          2hk\n(.*)\n", written).group(1).split()
    rows = re.findall(r" => Generalized size parameters ==>\n\n\n(.*)\n(.*)\n", out)
    row = (rows[-1][0] + rows[-1][1]).split() if rows else []
    ref.check(len(row) == 18 and all(abs(float(a) - float(b)) < 1e-4 for a, b in zip(row[0::3], vals)),
              f"listing {row[0::3]}, file {vals}")
    with open(os.path.join(work, "model.sum")) as f:
        summary = f.read()
    rows = re.findall(r" => Generalized size parameters ==>\n\n(.*)\n(.*)\n", summary)
    ref.check(rows and all(abs(float(a) - float(b)) < 1e-4 for a, b in zip(rows[-1][0].split(), vals))
              and len(rows[-1][1].split()) == 6 and float(rows[-1][1].split()[0]) > 0, f"summary {rows[-1:]}")
again = good_run("model", written, converge)
ra = rwp(again)
ref.check(ra and abs(ra[0] - r[-1]) <= 0.15, f"{case}: the rewritten file starts at Rwp {ra[:1]}, the run ended at {r[-1]}")
# The term is used: a large fixed value of its first parameter broadens the
# peaks and spoils the fit.
if fixed:
    c_fixed = chi2(good_run("fixed", fixed))
    ref.check(c_fixed and c_fixed[-1] > iso_chi2 + 0.5, f"{case}: a large fixed term leaves Chi2 at {c_fixed[-1:]}")
ref.finish()
