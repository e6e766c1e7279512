"""Magnetic and satellite reflections in the .hkl and .fou files of zdvk runs.

The synthetic magnetic cases of main/kernels/tests/magnetic_zdvk.py, whose
numpy model builds the explicit magnetic cell:

satellites  k = (1/2,0,0) Fourier-coefficient phase beside its nuclear phase:
            Hkl 5 heads the magnetic phase with its vector and writes ivk;
            MLT x F^2 of each line equals numpy's |F_N|^2 or |M_perp|^2
            summed over +-(H + k); Hkl 1 gives the satellite positions,
            Hkl 4 reads back with its own format line; Fou 1 writes a line
            per reflection of both phases.
shubnikov   k = 0 antiferromagnet (type 10): the F^2 of Hkl 5 is the total,
            nuclear plus magnetic (the form-factor tables agree to 2e-3); Hkl 3
            and Fou 4 write the nuclear parts A, B (|A + iB|^2 equals numpy's
            |F_N|^2), with a listing line that says so.
"""
import os
import re
import sys
import tempfile

import telk_reference as ref

np = ref.require("numpy")
ref.require("periodictable")
sys.path.insert(0, os.path.join(os.environ["TELK_SOURCE_DIR"], "main", "kernels", "tests"))
import magnetic_zdvk as mz  # noqa: E402

mz.zdvk = ref.driver()
SWITCHES = "   0   0   1   0   1   0   4   0   0   3  10   0   0   0   0   0   0"


def run(code, control, hkl, fou):
    mz.work = tempfile.mkdtemp(prefix=f"magrefl-{code}-")
    line = SWITCHES[:16] + "   0" + SWITCHES[20:52] + f"{hkl:4d}{fou:4d}" + SWITCHES[60:]
    control = control.replace(SWITCHES, line)
    ref.check(line in control, f"{code}: the switch line is set")
    return control


def write_and_run(code, data, control):
    mz.write_data(code + ".dat", data)
    with open(os.path.join(mz.work, code + ".pcr"), "w") as f:
        f.write(control)
    status, screen = mz.run(code)
    ref.check(status == 0, f"{code}: zdvk status {status}: {screen[-1500:]}")
    return screen


def blocks(path):
    """Lines of each phase block of a .hkl or .fou, by phase number."""
    out, cur = {}, None
    for l in mz.text(os.path.basename(path)).splitlines():
        m = re.match(r"^\s?>?Phase no\.:\s+(\d+)", l)
        if m:
            cur = int(m.group(1))
            out[cur] = []
        elif cur is not None and l.strip():
            out[cur].append(l)
    return out


def check_f2(lines, Q, F2, kvec, what):
    """MLT x F^2 of Hkl 5 lines (h k l [ivk] mult |F| 2T d Q F^2) against numpy summed over +-(H + k)."""
    worst, n = 0.0, 0
    for l in lines:
        w = l.split()
        if not re.match(r"^-?\d+$", w[0]):
            continue
        sat = kvec is not None
        H = np.array([float(v) for v in w[:3]]) + (kvec if sat and int(w[3]) == 1 else 0.0)
        mult, f2 = int(w[4 if sat else 3]), float(w[-1])
        sel = np.all(np.isclose(Q, H, atol=1e-4), axis=1) | np.all(np.isclose(Q, -H, atol=1e-4), axis=1)
        want = F2[sel].sum()
        n += 1
        e = (abs(mult * f2 - want) - mult * 1e-5) / max(want, 1e-2)
        if e > 1e-3 and os.environ.get("MAG_DEBUG"):
            print(what, l, want, sel.sum())
        worst = max(worst, e)
    ref.check(n > 50 and worst < 1e-3, f"{what}: {n} lines, worst relative difference {worst:.2e}")


def satellites():
    (dN, FN, QN), (dM, M2, QM) = mz.fourier_intensities(mz.FOU_R)
    obs, _ = mz.pattern([(dN, FN), (dM, M2)], mz.FOU_SCALE, 53)
    # The moments fixed at the truth: the files hold the model's F^2.
    base = mz.fourier_control(tuple(mz.FOU_R)).replace(" 20  0.01", "  1  0.01").replace(
        "   31.00   41.00   51.00", "    0.00    0.00    0.00").replace("       5    !Number", "       2    !Number")
    files = {}
    for hkl, fou in ((5, 1), (1, 0), (4, 0)):
        screen = write_and_run("fou", obs, run("fou", base, hkl, fou))
        bad = [l for l in screen.splitlines() if "not written" in l]
        ref.check(not bad, f"Hkl {hkl} Fou {fou}: " + "; ".join(bad))
        files[hkl] = blocks(os.path.join(mz.work, "fou.hkl"))
        if fou:
            files["fou"] = blocks(os.path.join(mz.work, "fou.fou"))
            out = mz.text("fou.out")
    (dN, FN, QN), (dM, M2, QM) = mz.fourier_intensities(mz.FOU_R, mz.lengths(out))
    h5 = files[5]
    ref.check(h5[2][2] == " Number of propagation vectors:  1" and h5[2][3] == "  1     0.50000   0.00000   0.00000"
              and "ivk" in h5[2][1] and "ivk" not in h5[1][1], "Hkl 5: the vector heads the magnetic phase only")
    check_f2(h5[1][2:], QN, FN, None, "Hkl 5, nuclear phase")
    check_f2(h5[2][4:], QM, M2, mz.FOU_K, "Hkl 5, magnetic phase")
    # Hkl 1: ivk and the satellite position h + k, line for line with Hkl 5.
    rows5 = [l.split() for l in h5[2][4:]]
    rows1 = [l.split() for l in files[1][2][2:]]
    ref.check(len(rows1) >= len(rows5), f"Hkl 1 lists every reflection: {len(rows1)} lines, {len(rows5)} of code 1")
    pos = [tuple(float(v) for v in r[1:4]) for r in rows1 if r[0] == "1"]
    want = [(float(r[0]) + 0.5, float(r[1]), float(r[2])) for r in rows5]
    ref.check(pos == want, "Hkl 1: satellite positions h + k of the Hkl 5 reflections")
    # Hkl 4 read with its own format (4i4,2f12.4,...): h k l ivk F^2 as Hkl 5.
    h4 = files[4][2]
    ref.check(h4[1] == "(4i4,2f12.4,i4,3f8.0)" and h4[3] == "   1" and h4[4].split() == ["1", "0.50000", "0.00000", "0.00000"]
              and files[4][1][1] == "(3i4,2f12.4,i4,3f8.4)",
              "Hkl 4: format, vector count and vector of the magnetic phase")
    four = [(int(l[0:4]), int(l[4:8]), int(l[8:12]), int(l[12:16]), float(l[16:28])) for l in files[4][2][5:]]
    five = [(int(r[0]), int(r[1]), int(r[2]), int(r[3]), float(r[-1])) for r in rows5]
    ref.check(len(four) == len(five) and all(a[:4] == b[:4] and abs(a[4] - b[4]) < 2e-4 for a, b in zip(four, five)),
              "Hkl 4 reads back as the F^2 of Hkl 5")
    ref.check(len(files["fou"].get(2, [])) == len(rows5) and len(files["fou"].get(1, [])) == len(h5[1]) - 2,
              "Fou 1: a line per reflection of both phases")


def shubnikov():
    sites = mz.unique_sites([(np.zeros(3), 0.945, mz.pt.Fe.ion[3], np.array([0.0, 0.0, mz.SHUB_MZ / mz.SHUB_CELL[2]])),
                             (np.array([0.0, 0.0, 0.5]), 0.5805, None, np.zeros(3))], mz.shub_ops())
    d, FN, M2, Q = mz.intensities(mz.SHUB_CELL, sites, [0, 0, 0], mz.SHUB_B, mz.LAMBDA / 2.0)
    obs, _ = mz.pattern([(d, FN + M2)], mz.SHUB_SCALE, 37)
    base = mz.shub_control(mz.SHUB_MZ, code21=False).replace(" 15  0.01", "  1  0.01").replace(
        "       3    !Number", "       2    !Number")
    screen = write_and_run("shub", obs, run("shub", base, 5, 1))
    ref.check("not written" not in screen, "Hkl 5, Fou 1: both files written")
    lines = blocks(os.path.join(mz.work, "shub.hkl"))[1][2:]
    # Equivalents of m m m: every sign change of the indices.
    worst, n = 0.0, 0
    for l in lines:
        w = l.split()
        H = np.abs(np.array([float(v) for v in w[:3]]))
        sel = np.all(np.isclose(np.abs(Q), H, atol=1e-4), axis=1)
        want = (FN[sel] + M2[sel]).sum()
        n += 1
        worst = max(worst, (abs(int(w[3]) * float(w[-1]) - want) - int(w[3]) * 1e-5) / max(want, 1e-2))
    ref.check(n > 50 and worst < 2e-3, f"Hkl 5 of the type-10 phase: total F^2, {n} lines, worst {worst:.2e}")
    fou = blocks(os.path.join(mz.work, "shub.fou"))
    ref.check(len(fou.get(1, [])) == n, "Fou 1: a line per reflection")
    for hkl, fou, name in ((3, 0, "shub.hkl"), (0, 4, "shub.fou")):
        screen = write_and_run("shub", obs, run("shub", base, hkl, fou))
        ref.check("not written" not in screen, f"Hkl {hkl} Fou {fou}: written")
        ref.check(f"The structure-factor parts of the magnetic phase 1 in {name} are its nuclear parts" in
                  mz.text("shub.out"), f"Hkl {hkl} Fou {fou}: the listing says the parts are nuclear")
        rows = blocks(os.path.join(mz.work, name))[1][1 if fou else 2:]
        worst, n = 0.0, 0
        for l in rows:
            w = l.split()
            H = np.abs(np.array([float(v) for v in w[:3]]))
            sel = np.all(np.isclose(np.abs(Q), H, atol=1e-4), axis=1)
            # Hkl 3: h k l mult A B 2T I code; Fou 4: h k l M' M phi.
            a2b2 = float(w[4]) ** 2 + float(w[5]) ** 2 if hkl else float(w[4]) ** 2
            want = FN[sel].mean()
            n += 1
            worst = max(worst, (abs(a2b2 - want) - 1e-3) / max(want, 1e-1))
        ref.check(n > 50 and worst < 3e-3, f"Hkl {hkl} Fou {fou}: nuclear |F|^2 of {n} lines, worst {worst:.2e}")


satellites()
shubnikov()
ref.finish()
