"""What zdvk tells the user about a refinement, end to end on small fixtures.

Each case copies a control file of data/messages and the brucite pattern of
the examples into a fresh directory, runs zdvk on it and reads the screen,
the .out and the .sum:

negative_width   a negative W: the Gaussian-width warning reaches the screen
                 once per cycle with the closing lines at the end, and the
                 .out holds one line per cycle with the number of
                 reflections fixed, not one per reflection.
unknown_type     an atom whose type is in no table stops the run with the
                 stop text followed by the atom's label and type, for neutron
                 scattering lengths and X-ray form factors alike.
codes_above_count  a count of refined parameters (15) below the codes used
                 (up to 17) stops before the first cycle, naming the file,
                 the line of the count and the parameters left out.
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


def run(code, data="brucite.xy", extra=()):
    """zdvk on fixture `code`; returns (status, screen)."""
    shutil.copy(os.path.join(fixtures, code + ".pcr"), work)
    for name in (data, *extra):
        shutil.copy(os.path.join(src, "examples", "brucite", name), work)
    res = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True, timeout=120)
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
    lines = [l for l in out.splitlines() if "Square of FWHM(G) < 0" in l]
    ref.check(len(lines) == cycles, f"one .out line per cycle expected, {len(lines)} found")
    for l in lines:
        m = re.search(r"at 2theta:\s+([\d.]+) for phase no\.\s+1 -> Fixing to HG=1.0e-10; "
                      r"reflections so fixed in pattern  1:\s+(\d+)$", l)
        ref.check(m is not None, f"summary line not as expected: {l!r}")
        if m:
            ref.check(int(m.group(2)) > 1, f"several reflections are fixed: {l!r}")


def unknown_type():
    for code, stop, line in (
            ("unknown_type_neutron", "Some scattering length NOT FOUND", "Scattering length NOT FOUND for *Qq *"),
            ("unknown_type_xray", "Some scattering coefficients NOT FOUND",
             "Scattering coefficients NOT FOUND for * Qq *")):
        status, screen = run(code)
        ref.check(status != 0, f"{code}: the run must fail")
        ref.check(stop + ": atom H1, type Qq" in screen, f"{code}: stop text naming the atom expected: {screen[-600:]}")
        ref.check(line in screen and line in text(code + ".out"), f"{code}: the lookup line on the screen and in the .out")
        ref.check("End of preliminary calculations" not in screen, f"{code}: the run stops in the set-up")


def codes_above_count():
    status, screen = run("codes_above_count")
    ref.check(status != 0, "the run must fail")
    ref.check("CYCLE:" not in screen, "no cycle runs")
    want = "Refinement codes above the number of refined parameters (codes_above_count.pcr, line 13: 15): parameter(s) 16 17"
    ref.check(want in screen, f"stop text expected: {screen[-600:]}")
    ref.check("codes_above_count.pcr, line 13: the number of refined parameters is 15 but codes refine parameter(s) 16 17"
              in text("codes_above_count.out"), "the same in the .out")


cases = {"negative_width": negative_width, "unknown_type": unknown_type, "codes_above_count": codes_above_count}
cases[case]()
shutil.rmtree(work, ignore_errors=True)
ref.finish()
