"""Site-symmetry records (Sym 1) of a zdvk run against cctbx site_symmetry.

Brucite (P -3 m 1: Mg on -3m, O and H on 3m) and Zn2(dobdc) (R -3, every
atom on a general position, 18 images with the centring): per atom the
stabiliser's operators and the whole orbit in the .sym file equal cctbx's.
A Jdi 2 phase lists its multiple-cell matrix in the .out file.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

sgtbx = ref.require("cctbx.sgtbx")
crystal = ref.require("cctbx.crystal")
zdvk = ref.driver()
src = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples")
work = tempfile.mkdtemp(prefix="sym-")


def control(name, more=None, aut=False):
    """The example's control file with Sym 1 and one cycle; more = (Jdi line,
    matrix lines); aut: automatic constraints on."""
    with open(os.path.join(src, name, name + ".pcr")) as f:
        lines = f.read().splitlines()
    out = []
    for i, l in enumerate(lines):
        prev = lines[i - 1] if i else ""
        if prev.startswith("!Ipr Ppl Ioc"):
            w = l.split()
            w[12] = "1"
            l = "".join(f"{v:>4}" for v in w)
        if prev.startswith("!NCY"):
            l = "  1" + l[3:]
        if aut and prev.startswith("!Job Npr Nph"):
            w = l.split()
            w[18] = "1"
            l = "".join(f"{v:>4}" for v in w)
        if more and prev.startswith("!Nat Dis Ang"):
            w = l.split()
            w[-1] = "1"
            l = "   " + "   ".join(w)
            out.append(l)
            out.append(more[0])
            continue
        if more and l.startswith("!-------> Profile Parameters"):
            out += more[1]
        out.append(l)
    return "\n".join(out) + "\n"


def run(name, code, more=None, aut=False):
    shutil.copy(os.path.join(src, name, name + (".xy" if name == "brucite" else ".dat")), work)
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(control(name, more, aut))
    data = name + (".xy" if name == "brucite" else ".dat")
    r = subprocess.run([zdvk, code, data], cwd=work, capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{code}: zdvk ended with status {r.returncode}: {r.stdout[-1500:]}")
    return r


def records(path):
    """{label: (position, multiplicity, [operator texts], [orbit points])} of the .sym file."""
    with open(path) as f:
        text = f.read().splitlines()
    out, cur = {}, None
    for l in text:
        m = re.match(r"  -> Information on Atom: (\S+)\s+at position: (.{30})  Multiplicity:\s*(\d+)", l)
        if m:
            cur = m.group(1)
            out[cur] = ([float(m.group(2)[i:i + 10]) for i in (0, 10, 20)], int(m.group(3)), [], [])
            continue
        m = re.match(r"     Operator (..): ", l)
        if m and cur:
            ref.check(int(m.group(1)) == len(out[cur][2]) + 2, f"{cur}: operators numbered from 2")
            out[cur][2].append(l[19:49].strip())
            continue
        m = re.match(r" {9}(\S+)\(\s*(\d+)\)", l)
        if m and cur and m.group(1) == cur:
            out[cur][3].append([float(l[19 + 9 * i:28 + 9 * i]) for i in range(3)])
    return out


def same_points(a, b):
    """Two lists of fractional points equal as sets modulo lattice translations."""
    if len(a) != len(b):
        return False
    for p in a:
        if not any(all(abs((pi - qi + 0.5) % 1.0 - 0.5) < 2e-4 for pi, qi in zip(p, q)) for q in b):
            return False
    return True


def compare(code, cell, symbol):
    sps = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol).special_position_settings(
        min_distance_sym_equiv=0.01)
    recs = records(os.path.join(work, code + ".sym"))
    ref.check(len(recs) > 0, f"{code}: no site records")
    for label, (x, mult, ops, orbit) in recs.items():
        x0 = [v % 1.0 for v in x]
        ss = sps.site_symmetry(x0)
        want_mult = ss.multiplicity()
        ref.check(mult == want_mult and len(orbit) == want_mult,
                  f"{code} {label}: multiplicity {mult}, {len(orbit)} images, cctbx {want_mult}")
        want_orbit = [list(p) for p in sps.sym_equiv_sites(x0).coordinates()]
        ref.check(same_points(orbit, want_orbit), f"{code} {label}: orbit differs from cctbx")
        # The listed operators (the identity left out) against the site's point group.
        want = sorted(str(m) for m in ss.matrices() if not m.is_unit_mx())
        got = sorted(str(sgtbx.rt_mx(o)) for o in ops)
        ref.check(got == want, f"{code} {label}: stabiliser {got}, cctbx {want}")
        for o in ops:  # every operator leaves the reduced site where it is
            y = sgtbx.rt_mx(o) * x0
            ref.check(all(abs(a - b) < 2e-4 for a, b in zip(y, x0)), f"{code} {label}: {o} moves the site")
    return recs


run("brucite", "bsym")
recs = compare("bsym", (3.15, 3.15, 4.77, 90, 90, 120), "P -3 m 1")
ref.check(len(recs["Mg"][2]) == 11 and len(recs["O"][2]) == 5, "brucite: -3m and 3m site groups")
with open(os.path.join(work, "bsym.sym")) as f:
    ref.check("(Automatic Constraints)" not in f.read(), "code lines without Aut")

# With Aut the records of atoms on special positions carry their codes.
run("brucite", "baut", aut=True)
compare("baut", (3.15, 3.15, 4.77, 90, 90, 120), "P -3 m 1")
with open(os.path.join(work, "baut.sym")) as f:
    text = f.read()
coords = re.findall(r"     Codes for atom coordinates  \(Automatic Constraints\):(.*)", text)
ref.check(len(coords) == 3, f"{len(coords)} coordinate code lines")
ref.check([float(v) for v in coords[1].split()] == [0.0, 0.0, 141.0], f"O codes {coords[1]}")
ref.check(text.count("     Codes for anisotropic betas (Automatic Constraints):") == 3, "beta code lines")

# An atom on an image of x,2x,1/2 in P 6/m m m (at 2x,x,1/2): y follows half
# of x, z is fixed, as cctbx's site constraints give.
hexa = control("brucite", aut=True).replace("P -3 m 1                  <--Space group symbol",
                                             "P 6/m m m                 <--Space group symbol")
hexa = hexa.replace("H      H       0.33333  0.66667  0.43000  2.00000   0.16667   0   0   0    0\n"
                    "                  0.00     0.00     0.00     0.00      0.00",
                    "H      H       0.23710  0.11860  0.50000  2.00000   0.16667   0   0   0    0\n"
                    "                  1.00     1.00     1.00     0.00      0.00")
ref.check("0.23710  0.11860" in hexa, "the hexagonal control file")
with open(os.path.join(work, "bhex.pcr"), "w") as f:
    f.write(hexa)
subprocess.run([zdvk, "bhex", "brucite.xy"], cwd=work, capture_output=True, text=True, timeout=120)
with open(os.path.join(work, "bhex.sym")) as f:
    hcodes = re.findall(r"     Codes for atom coordinates  \(Automatic Constraints\):(.*)", f.read())
ref.check(len(hcodes) == 3, f"{len(hcodes)} coordinate code lines of bhex")
if len(hcodes) == 3:
    h = [float(v) for v in hcodes[2].split()]
    ref.check(h[0] > 10 and h[1] == h[0] - 0.5 and h[2] == 0.0, f"H on 2x,x,1/2: codes {h}, expected n1, n0.5, 0")

matrix = ["   1.0   1.0   0.0   0.0", "  -1.0   1.0   0.0   0.5", "   0.0   0.0   2.0   0.0"]
run("zn2dobdc", "zsym", ("   0   2   0   0   0   0  0.0000  0.0000  0.0000  0.0000    0      0      0      0", matrix))
recs = compare("zsym", (25.9, 25.9, 6.8, 90, 90, 120), "R -3 :H")
ref.check(len(recs) == 9 and all(not r[2] for r in recs.values()), "zn2dobdc: nine atoms on general positions")
with open(os.path.join(work, "zsym.sym")) as f:
    ref.check(f.read().count("     The above atom is in a general position (no constraints in atom positions)") == 9,
              "zn2dobdc: general-position lines")
with open(os.path.join(work, "zsym.out")) as f:
    out = f.read().splitlines()
i = out.index(" => Transformation Matrix for Multiple Cell coordinate calculations: ")
ref.check(out[i + 1] == "    International Tables convention :   (a',b',c') = (a, b, c) . M ", "Jdi 2 convention line")
ref.check(out[i + 2:i + 5] == ["   1.0   1.0   0.0 0.00000", "  -1.0   1.0   0.0 0.50000", "   0.0   0.0   2.0 0.00000"],
          f"matrix rows {out[i + 2:i + 5]}")
# The new control file carries the matrix and reads back (second run).
with open(os.path.join(work, "zsym.pcr")) as f:
    pcr = f.read().splitlines()
ref.check("! Multiple Cell Transformation (origin in old cell)" in pcr, "new control file: matrix block")
j = pcr.index("! Multiple Cell Transformation (origin in old cell)")
ref.check(pcr[j + 2:j + 5] == ["   1.0   1.0   0.0   0.0000", "  -1.0   1.0   0.0   0.5000", "   0.0   0.0   2.0   0.0000"],
          f"new control file rows {pcr[j + 2:j + 5]}")
r = subprocess.run([zdvk, "zsym", "zn2dobdc.dat"], cwd=work, capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0, f"rerun of the new control file: status {r.returncode}: {r.stdout[-800:]}")
ref.finish()
