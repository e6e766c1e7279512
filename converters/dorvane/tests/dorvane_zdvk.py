"""dorvane's rigid-body blocks read and refined by zdvk.

The zn2dobdc half linker (linker_f.tkr, framed on C2, O1, C1) goes through
dorvane; each of its spherical, Cartesian and Z-matrix blocks takes the place
of the eight free linker atoms of examples/zn2dobdc/zn2dobdc_atoms.pcr as a
rigid-body phase (phase type 4), with codes on the group's origin, angles and
the B of each species.  Before any cycle the group puts the atoms where the
free-atom file has them (the rewritten file of a zero-cycle run, 1e-3 A; the
Z-matrix block keeps the shape only, its angles being the library's own
Z-matrix orientation); the refinement then reaches the free-atom run's Rp and
Rwp within 0.2.
"""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")
dorvane = ref.driver()
zdvk = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="dorvane-zdvk-")
for f in ("zn2dobdc_atoms.pcr", "zn2dobdc.dat"):
    shutil.copy(os.path.join(root, "examples", "zn2dobdc", f), work)
shutil.copy(os.path.join(root, "converters", "dorvane", "tests", "data", "linker_f.tkr"), work)

TITLES = {"S": " => Spherical internal coordinates r,the,phi", "C": " => Cartesian internal coordinates xc,yc,zc",
          "Z": " => Z-matrix type: distance - bond angle - torsion angle"}
B_CODE = {"O": "261.00", "C": "271.00", "H": "281.00"}
A, C_LEN = 25.9292, 6.7962
CART = np.array([[A, -0.5 * A, 0], [0, A * np.sqrt(3) / 2, 0], [0, 0, C_LEN]])


def run(prog, *args):
    res = subprocess.run([prog, *args], cwd=work, capture_output=True, text=True, input="\n")
    return res.returncode, res.stdout


def text(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


def block_atoms(tpcr, kind):
    """The atom lines (four a atom) of one block of the .tpcr."""
    lines = tpcr.splitlines()
    i = lines.index(TITLES[kind])
    out = []
    for l in lines[i + 1:]:
        if l.startswith(" => "):
            break
        if l.strip() and not l.startswith("!"):
            out.append(l)
    return out


def coded(rows):
    """The block with codes: B per species on every atom, the group's theta and
    phi, its origin and chi on the first.  The labels become L1..L8 (the
    rigid-body layout tells group heads and free atoms by the digits of the
    label); the map back to the molecule's labels comes with the rows."""
    rows = list(rows)
    names = {}
    for a in range(0, len(rows), 4):
        new = f"L{a // 4 + 1}"
        names[new] = rows[a][:4].strip()
        rows[a] = f"{new:<4}" + rows[a][4:]
        species = rows[a].split()[1].capitalize()
        n = 5 if a else 8
        codes = ["0.00"] * n
        codes[3] = B_CODE[species]
        if a == 0:
            codes[6], codes[7] = "291.00", "301.00"
        rows[a + 1] = "           " + "".join(f"{c:>9}" for c in codes)
        if a == 0:
            second = ["0.00"] * 3 + ["311.00", "321.00", "331.00", "341.00"]
            rows[a + 3] = "  " + "".join(f"{c:>9}" for c in second)
    return rows, names


def splice(example, rows, ncy=None, refined=34):
    lines = example.splitlines()
    start = next(k for k, l in enumerate(lines) if l.startswith("O1 "))
    end = next(k for k, l in enumerate(lines) if l.startswith("!-------> Profile"))
    # A free atom of the rigid-body layout has no digit in its label.
    out = [l.replace("Zn1    ZN", "Zn     ZN") for l in lines[:start]] + rows + lines[end:]
    k = next(k for k, l in enumerate(out) if l.startswith("!Nat Dis"))
    f = out[k + 1].split()
    out[k + 1] = out[k + 1][:24] + "   4" + out[k + 1][28:]
    ref.check(f[6] == "0" and out[k + 1].split()[6] == "4", f"phase type set to 4: {out[k + 1]}")
    k = next(k for k, l in enumerate(out) if "!Number of refined parameters" in l)
    out[k] = f"{refined:8d}    !Number of refined parameters"
    if ncy is not None:
        k = next(k for k, l in enumerate(out) if l.startswith("!NCY"))
        out[k + 1] = f"{ncy:3d}" + out[k + 1][3:]
    return "\n".join(out) + "\n"


def r_factors(code):
    m = re.search(r" => Rp:\s*(\S+)\s+Rwp:\s*(\S+)\s+Rexp:\s*(\S+)\s+Chi2:\s*(\S+)", text(code + ".sum"))
    return [float(v) for v in m.groups()] if m else None


def placed(pcr, names=None):
    """Cartesian positions of the atoms of the linker in a control file, by
    the molecule's labels."""
    out = {}
    for l in pcr.splitlines():
        w = l.split()
        if names and w and w[0] in names:
            w[0] = names[w[0]]
        if len(w) > 5 and w[0] in ("O1", "O2", "O3", "C1", "C2", "C3", "C4", "H") and w[1].upper() == w[1]:
            try:
                out[w[0]] = CART @ np.array([float(v) for v in w[2:5]])
            except ValueError:
                pass
    return out


status, screen = run(dorvane, "linker_f")
ref.check(status == 0, f"dorvane linker_f: status {status}: {screen[-1000:]}")
tpcr = text("linker_f.tpcr")
example = text("zn2dobdc_atoms.pcr")
free_xyz = placed(example)
status, screen = run(zdvk, "zn2dobdc_atoms", "zn2dobdc.dat")
ref.check(status == 0, f"zdvk zn2dobdc_atoms: status {status}: {screen[-1500:]}")
want = r_factors("zn2dobdc_atoms")
ref.check(want is not None, "R-factors of the free-atom run")
for kind in "SCZ":
    rows = block_atoms(tpcr, kind)
    if not ref.check(len(rows) == 32, f"{kind} block: {len(rows)} lines for eight atoms"):
        continue
    rows, names = coded(rows)
    code = f"rigid_{kind.lower()}"
    # Where the group puts its atoms: one cycle (the least a run makes) with
    # the group's own parameters (29 to 34) not refined, so nothing moves it.
    still = [re.sub(r"\b(29|30|31|32|33|34)1\.00\b", "0.00", r) for r in rows]
    with open(os.path.join(work, code + "0.pcr"), "w") as f:
        f.write(splice(example, still, ncy=0, refined=28))
    status, screen = run(zdvk, code + "0", "zn2dobdc.dat")
    ref.check(status == 0, f"zdvk {code}0: status {status}: {screen[-1500:]}")
    got_xyz = placed(text(code + "0.pcr"), names)
    common = set(got_xyz) & set(free_xyz)
    if ref.check(len(common) == 8, f"{kind}: the eight linker atoms in the rewritten file: {sorted(got_xyz)}"):
        worst = max(np.linalg.norm(got_xyz[n] - free_xyz[n]) for n in common)
        shape = max(abs(np.linalg.norm(got_xyz[p] - got_xyz[q]) - np.linalg.norm(free_xyz[p] - free_xyz[q]))
                    for p in common for q in common)
        ref.check(shape < 1e-3, f"{kind}: the group keeps the linker's distances: worst {shape:.1e} A")
        if kind == "Z":
            # The block's angles are the library's Z-matrix orientation, which
            # zdvk places in its own axes: only the shape is kept at the start.
            print(f"Z block placed {worst:.3f} A from the free atoms before refinement")
        else:
            # (the cell, refined in that cycle, moves the Cartesian places by 1e-3 A)
            ref.check(worst < 5e-3, f"{kind}: the group places the linker where the free atoms are: worst {worst:.1e} A")
    with open(os.path.join(work, code + ".pcr"), "w") as f:
        f.write(splice(example, rows))
    status, screen = run(zdvk, code, "zn2dobdc.dat")
    ref.check(status == 0, f"zdvk {code}: status {status}: {screen[-1500:]}")
    got = r_factors(code)
    print(f"{kind} block: R-factors {got}, free atoms {want}")
    ref.check(got is not None and want is not None and abs(got[0] - want[0]) <= 0.2 and abs(got[1] - want[1]) <= 0.2,
              f"{kind} block: Rp, Rwp {got[:2] if got else None} against the free atoms' {want[:2] if want else None}")
ref.finish()
