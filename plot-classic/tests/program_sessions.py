"""cardomex's input files of the outside programs in whole runs, offscreen,
driven by the kit's script: points picked with the mouse on brucite.xy,
then Save points for Qorvex and for MARBIX06 through their dialogs.  A
stub qorvex on the PATH records its argument vector; MARBIX06 is not
installed and is named in a box, its file written all the same.  The
positions written are checked against the data's x range with numpy, in the
order they were picked."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")

prog = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="cardomex-programs-")
env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen")
for k in ("CARDOMEX", "CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)
os.makedirs(env["HOME"])
os.makedirs(os.path.join(work, "bin"))
shutil.copy(os.path.join(root, "examples", "brucite", "brucite.xy"), work)
calls = os.path.join(work, "calls.txt")
stub = os.path.join(work, "bin", "qorvex")
with open(stub, "w") as f:
    f.write(f'#!/bin/sh\necho "$0 $*" >> "{calls}"\n')
os.chmod(stub, 0o755)
env["PATH"] = os.path.join(work, "bin") + ":/usr/bin:/bin"

sat = os.path.join(work, "peaks.sat")
clicks = [0.3, 0.45, 0.6, 0.75]
script = "menu 408\n" + "".join(f"click 0 1 {x} 0.5\n" for x in clicks) + "click 0 3 0.5 0.5\n"
# Qorvex: the dialog as it opens, the file, no edit, qorvex started.
script += (f"menu 416\nfield 4 0 P\nbutton 19 0\nselector {sat}\nbox 1 peaks.sat has been created\n"
           "box 2 Edit Qorvex input file ?\nbox 1 Run Qorvex ?\n")
# The points are used up: picked again for MARBIX06, 2 impurity lines allowed.
script += "menu 408\n" + "".join(f"click 0 1 {x} 0.5\n" for x in clicks) + "click 0 3 0.5 0.5\n"
script += ("menu 411\nfield 47 0 2\nbutton 51 0\nbox 1 brucite.dic file has been created\n"
           "box 2 Edit MARBIX06 input file ?\nbox 1 Run MARBIX06 ?\nbox 1 The program Wmarbix06 is not installed\n"
           "close 0\nbox 1 Do you really want to quit\nbox 2 Save selected points ?\n")
with open(os.path.join(work, "s.script"), "w") as f:
    f.write(script)
r = subprocess.run([prog, "brucite.xy"], cwd=work, env=dict(env, CARDOMEX_SCRIPT=os.path.join(work, "s.script")),
                   capture_output=True, text=True, timeout=120)
ref.check(r.returncode == 0, f"session: status {r.returncode}: {r.stderr[-800:]}")

data = np.loadtxt(os.path.join(work, "brucite.xy"), comments="!", usecols=(0, 1), skiprows=2)
lo, hi = data[:, 0].min(), data[:, 0].max()


def positions(lines):
    return np.array([float(l.split()[0]) for l in lines])


lines = open(sat).read().splitlines()
at = next(i for i, l in enumerate(lines) if l.startswith("2THETA_LIST"))
ref.check(int(lines[at].split()[1]) == len(clicks), f"qorvex: {lines[at]!r} for {len(clicks)} points")
q = positions(lines[at + 1:at + 1 + len(clicks)])
ref.check(np.all(np.diff(q) > 0) and q.min() > lo and q.max() < hi,
          f"qorvex positions {q} increase inside the data ({lo}, {hi})")
ref.check("SPGR  P" in lines, "the lattice typed in the dialog")
for _ in range(100):
    if os.path.exists(calls):
        break
    subprocess.run(["sleep", "0.05"])
ref.check(os.path.exists(calls) and open(calls).read() == f"{stub} {sat}\n", "qorvex started on the file")

dic = open(os.path.join(work, "brucite.dic")).read().splitlines()
ref.check(dic[2] == "! DATA FILE: brucite.xy", f"marbix: {dic[2]!r}")
ref.check(dic[6].split()[:2] == [str(len(clicks)), "2"], f"marbix N and ITYPE: {dic[6]!r}")
m = positions(dic[10:])
ref.check(len(m) == len(clicks) and np.allclose(m, q, atol=1e-4), f"marbix positions {m} equal qorvex's {q}")
ref.finish()
