"""The species listing of the set-up through zdvk, on the brucite example.

electrons  brucite as electron-diffraction data (Job 4): the X-ray
           coefficients heading is followed by the three lines on the
           Mott-Bethe formula, then the species with Dfp = Dfpp = 0; the
           same file as X-ray data lists no such lines.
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
work = tempfile.mkdtemp(prefix=f"zdvk-species-{case}-")

MOTT = ("    These coefficients are used together with the Mott-Bethe formula { fe(s) = 0.023934 * (Z-fx(s))/s^2 } \n"
        "    for calculating Electron Diffraction Scattering Factors.\n"
        "    The coefficients {a(i), b(i)} below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  \n\n")
HEAD = "\n => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)\n\n"


def brucite(code, job):
    """The example with radiation `job` and one cycle (nothing refined for
    electrons: their profile takes no derivatives)."""
    with open(os.path.join(src, "examples", "brucite", "brucite.pcr")) as f:
        pcr = f.read()
    lines = pcr.splitlines(keepends=True)
    ref.check(lines[3].startswith("   0   7   1"), f"the job line of brucite.pcr: {lines[3]!r}")
    lines[3] = f"{job:4d}" + lines[3][4:]
    pcr = "".join(lines).replace("\n 60  0.10", "\n  1  0.10", 1)
    if job == 4:
        pcr = pcr.replace("      15    !Number of refined", "       0    !Number of refined", 1)
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(pcr)
    shutil.copy(os.path.join(src, "examples", "brucite", "brucite.xy"), work)
    res = subprocess.run([zdvk, code, "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(res.returncode == 0, f"{code}: zdvk ended with status {res.returncode}: {res.stdout[-1500:]}")
    with open(os.path.join(work, code + ".out")) as f:
        return f.read()


def electrons():
    out = brucite("ele", 4)
    at = out.find(HEAD)
    ref.check(at >= 0 and out[at + len(HEAD):].startswith(MOTT), f"ele: the Mott-Bethe lines after the heading: {out[at:at + 600]!r}")
    species = re.findall(r"^ (MG|O|H)  ((?: +-?\d+\.\d{4}){13})$", out[at:], re.M)
    ref.check([s for s, _ in species] == ["MG", "O", "H"], f"ele: the species lines: {species}")
    for s, values in species:
        v = [float(x) for x in values.split()]
        ref.check(v[11:] == [0.0, 0.0] and v[10] == {"MG": 12.0, "O": 8.0, "H": 1.0}[s], f"ele: Z, Dfp, Dfpp of {s}: {v[10:]}")
    xray = brucite("xra", 0)
    ref.check(HEAD in xray and "Mott-Bethe" not in xray and "Electron Diffraction Scattering" not in xray,
              "xra: X-ray data list no electron lines")


if __name__ == "__main__":
    {"electrons": electrons}[case]()
    ref.finish()
