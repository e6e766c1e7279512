"""Runs every example command of README.md as a user would.

   run_readme_examples.py README BUILD_DIR SUITE_DIR EXAMPLES_DIR

The README's conventions, which this test holds it to:
- the table of programs (the rows under the heading "| program |") gives each
  program's name, its kind ("console" or "windowed"), the folder it is built
  in and one example command;
- an example block is a run of indented lines in which commands begin with
  "$ "; the lines that follow a command up to the next one are its output,
  except after "$ cat FILE", where they are the file as examples/ ships it
  (the block's indentation removed), which the test holds it to;
- every example runs in a fresh copy of examples/ (a block starts at its top
  and changes folder with "$ cd"; /tmp/telk-examples, where the README's
  set-up copies it, stands for the copy), with ZANDROVI set and the program
  folders on PATH.  The set-up commands (scripts/..., export, cp -r examples) are the
  test's own steps and are not run again.

A console command passes when it exits with 0; a windowed program when it is
still showing its window (offscreen) after a few seconds or has ended with 0.
A windowed command followed by a comment that ends "in the output pane:" is
run through its kit script (WINDOW_SCRIPTS: the menu choices the comment
names, then Exit); the comment lines after it must be lines of the output
pane, blanks aside.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

readme, build, suite, examples = sys.argv[1:5]
text = open(readme, encoding="utf-8").read().splitlines()

# ---- The table of programs
programs = {}
in_table = False
for line in text:
    if line.startswith("| program |"):
        in_table = True
        continue
    if in_table:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip("|").split("|")]
        if set(cells[0]) <= set("-: "):
            continue
        name = cells[0].strip("`")
        # an example cell not in backquotes says why the row has none
        example = cells[4].strip("`") if cells[4].startswith("`") else ""
        programs[name] = {"kind": cells[2], "folder": cells[3].strip("`"), "example": example}
failures = []
if len(programs) < 20:
    failures.append(f"the table of programs lists {len(programs)} programs")

path = []
for name, p in programs.items():
    folder = os.path.join(build, p["folder"])
    if not os.access(os.path.join(folder, name), os.X_OK):
        failures.append(f"{name}: not built in {p['folder']}")
    path.append(folder)
env = dict(os.environ, ZANDROVI=suite, PATH=os.pathsep.join(path + [os.environ.get("PATH", "")]),
           QT_QPA_PLATFORM="offscreen")
work = tempfile.mkdtemp(prefix="telk-readme-")
env["HOME"] = os.path.join(work, "home")
os.makedirs(env["HOME"])
# Offscreen there is no display for the terminal that the plotting program
# opens for a console program ("xterm -e PROGRAM ..."): a stand-in runs the
# program in place, as the terminal would.
console = os.path.join(work, "console")
os.makedirs(console)
with open(os.path.join(console, "xterm"), "w") as f:
    f.write('#!/bin/sh\n[ "$1" = "-e" ] && shift\nexec "$@"\n')
os.chmod(os.path.join(console, "xterm"), 0o755)
env["PATH"] = console + os.pathsep + env["PATH"]

SET_UP = re.compile(r"^(scripts/|export |cp -r examples)")
COPY = "/tmp/telk-examples"  # where the README's set-up copies examples/


def fresh_copy():
    root = tempfile.mkdtemp(dir=work)
    shutil.copytree(examples, os.path.join(root, "examples"))
    return os.path.join(root, "examples")


# The kit script of a windowed program that stands for the person at the
# screen: its variable, and the script (FILE: the command's file, OUT: the
# file the output pane is written to).  quelvane: File > Open FILE,
# Calculations > Determine Unit Cell, then Exit.
WINDOW_SCRIPTS = {
    "quelvane": ("QUELVANE_SCRIPT", "menu 40007\nselector {file}\nmenu 40027\nsnapshot 1 {out}\nmenu 40113\n"),
}


def program_of(command):
    last = re.split(r"&&|;|\|", command)[-1].split()
    return last[0] if last else ""


def run(command, cwd, where, script_env=None):
    # the program of the command: the first word of its last part
    windowed = programs.get(program_of(command), {}).get("kind") == "windowed" and not script_env
    p = subprocess.Popen(["bash", "-c", command], cwd=cwd, env=dict(env, **(script_env or {})),
                         stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
    try:
        out, _ = p.communicate(timeout=3 if windowed else 300)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, 9)
        out, _ = p.communicate()
        if windowed:
            return True
        failures.append(f"{where}: `{command}` did not end")
        return False
    if p.returncode != 0:
        tail = "\n    ".join(out.strip().splitlines()[-6:])
        failures.append(f"{where}: `{command}` exited with {p.returncode}:\n    {tail}")
        return False
    return True


count = 0
# ---- The table's examples
for name, p in programs.items():
    if not p["example"]:
        print(f"no example for {name}")
        continue
    count += 1
    run(p["example"], fresh_copy(), f"table row {name}")

# ---- The example blocks
i = 0
while i < len(text):
    if not (text[i].startswith("    $ ") or text[i].startswith("      $ ")):
        i += 1
        continue
    start = i
    block, raw = [], []
    indent = len(text[i]) - len(text[i].lstrip())
    while i < len(text) and (text[i].startswith("    ") or text[i] == ""):
        block.append(text[i].strip())
        raw.append(text[i][indent:])
        i += 1
    cwd = root = fresh_copy()
    j = 0
    while j < len(block):
        line = block[j]
        j += 1
        if not line.startswith("$ "):
            continue
        command = line[2:].strip()
        where = f"README line {start + j}"
        if SET_UP.match(command):
            continue
        m = re.fullmatch(r"cat (\S+)", command)
        if m:  # the lines shown are the file as examples/ ships it
            body = []
            while j < len(block) and not block[j].startswith("$ "):
                body.append(raw[j])
                j += 1
            while body and body[-1] == "":
                body.pop()
            shipped = os.path.join(cwd, m.group(1))
            if not os.path.isfile(shipped):
                failures.append(f"{where}: {m.group(1)} is shown but examples/ does not ship it")
                break
            with open(shipped) as f:
                if f.read() != "\n".join(body) + "\n":
                    failures.append(f"{where}: {m.group(1)} differs from the file examples/ ships")
                    break
            continue
        m = re.fullmatch(r"cd (\S+)", command)
        if m:
            target = m.group(1)
            if target.startswith(COPY):  # the folder the set-up copies the examples into
                target = os.path.join(root, target[len(COPY):].lstrip("/"))
            cwd = os.path.normpath(os.path.join(cwd, target))
            if not os.path.isdir(cwd):
                failures.append(f"{where}: no folder {m.group(1)} in the copy of examples/")
                break
            continue
        count += 1
        shown = []
        k = j
        while k < len(block) and not block[k].startswith("$ "):
            shown.append(block[k])
            k += 1
        pane = [n for n, line in enumerate(shown) if line.startswith("#") and line.endswith("in the output pane:")]
        name = program_of(command)
        if pane and name in WINDOW_SCRIPTS:
            variable, script = WINDOW_SCRIPTS[name]
            out_file = os.path.join(cwd, ".readme_output_pane.txt")
            script_file = os.path.join(cwd, ".readme_script.txt")
            with open(script_file, "w") as f:
                f.write(script.format(out=out_file, file=os.path.join(cwd, command.split()[-1])))
            if not run(command, cwd, where, {variable: script_file}):
                break
            expected = [" ".join(line.lstrip("#").split()) for line in shown[pane[0] + 1:] if line.startswith("#")]
            got = set()
            if os.path.isfile(out_file):
                with open(out_file, errors="replace") as f:
                    got = {" ".join(line.split()) for line in f}
            missing = [line for line in expected if line not in got]
            if missing or not expected:
                failures.append(f"{where}: the output pane of `{command}` lacks: " + "; ".join(missing or ["(no lines shown)"]))
                break
            continue
        if not run(command, cwd, where):
            break

# ---- The figures the README quotes for the brucite runs
# Each run in a fresh copy of examples/brucite; the README's sentences and
# quoted lines are rebuilt from what the run writes and must stand in it.
flat = " ".join(" ".join(text).split())


def figure(v, e, nd):
    """v(e) with nd decimals, the e.s.d. in units of the last one."""
    return f"{v:.{nd}f}({round(e * 10 ** nd)})"


def brucite_run(code, again=False):
    d = os.path.join(fresh_copy(), "brucite")
    r = subprocess.run(["zdvk", code, "brucite.xy"], cwd=d, env=env, capture_output=True, text=True, timeout=300)
    if again and r.returncode == 0:
        r = subprocess.run(["zdvk", code, "brucite.xy"], cwd=d, env=env, capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        failures.append(f"figures: zdvk {code} exited with {r.returncode}")
        return None
    cyc = re.findall(r"Convergence reached at this CYCLE !!!!: CYCLE No\.\s+(\d+)", r.stdout)
    summary = open(os.path.join(d, code + ".sum")).read()
    out = open(os.path.join(d, code + ".out")).read()
    return dict(cycle=int(cyc[0]) if cyc else None, sum=summary, out=out,
                ls=next(l for l in summary.splitlines() if "L.S. refinement" in l),
                bragg=next(l for l in summary.splitlines() if "Vol:" in l))


def pair(summary, head, row=0):
    """Value and e.s.d. of the row-th line of a summary block headed `head`."""
    L = summary.splitlines()
    i = next(k for k, l in enumerate(L) if head in l)
    w = (L[i].split(":", 1)[1] if row == 0 else L[i + row]).split()
    return float(w[0]), float(w[1])


def atom_z(summary, label):
    line = next(l for l in summary.splitlines() if l.startswith(f" {label} "))
    m = re.findall(r"(-?\d+\.\d+)\(\s*(\d+)\)", line)[2]
    return float(m[0]), int(m[1]) * 1e-5


def quoted(what, sentence):
    if " ".join(sentence.split()) not in flat:
        failures.append(f"figures: the README does not say what the run gives: {what}: \"{sentence}\"")


runs = {c: brucite_run(c) for c in ("brucite", "brucite_pm", "brucite_aniso_size", "brucite_res")}
again = brucite_run("brucite", again=True)
if all(runs.values()) and again:
    b, pm, an, rs = (runs[c] for c in ("brucite", "brucite_pm", "brucite_aniso_size", "brucite_res"))
    quoted("brucite", f"converges in cycle {b['cycle']} of 60 with {b['ls'].strip()} {b['bragg'].strip()}")
    quoted("brucite, set-up", f"It converges in cycle {b['cycle']} of 60 and writes `brucite.sum`")
    a, c = pair(b["sum"], "=> Cell parameters", 1), pair(b["sum"], "=> Cell parameters", 3)
    quoted("brucite values", f"a = {figure(*a, 5)} A, c = {figure(*c, 5)} A, O z = {figure(*atom_z(b['sum'], 'O'), 4)},"
           f" March-Dollase parameter {figure(*pair(b['sum'], '=> Preferred orientation'), 4)},"
           f" X = {figure(*pair(b['sum'], '=> X and y parameters'), 4)}")
    chi2_again = re.search(r"Chi2:\s*(\S+)\s+L\.S\. refinement", again["sum"]).group(1)
    quoted("brucite again", f"converges in its {'first' if again['cycle'] == 1 else again['cycle']} cycle with Chi2 {chi2_again}")
    w = pm["ls"].split()
    quoted("brucite_pm", f"`zdvk brucite_pm brucite.xy` converges in cycle {pm['cycle']} with Rp {w[2]}, Rwp {w[4]}, Chi2 {w[8]}.")
    quoted("brucite_aniso_size", f"converges in cycle {an['cycle']} of 60 with {an['ls'].strip()} {an['bragg'].strip()}")
    wb, bb = b["ls"].split(), b["bragg"].split()
    quoted("brucite beside brucite_aniso_size", f"(isotropic `brucite.pcr`: Rwp {wb[4]}, Chi2 {wb[8]}, R_Bragg {bb[3]})")
    dcalc = float(re.search(r"\(Mg\s+- O\s+\):\s+\S+\s+(\S+)", an["sum"]).group(1))
    u = re.findall(r"Uequiv\(A\*\*2\):\s+(\S+)", an["out"])
    # The last list of the listing: the Lorentzian size term (value, shift, e.s.d.) under the size heading.
    size = an["out"].rsplit(" => Size   parameters (G,L):", 1)[-1].splitlines()[2].split()
    quoted("brucite_aniso_size values", f"Dcalc(Mg-O) = {dcalc:.3f} A, O z = {figure(*atom_z(an['sum'], 'O'), 4)},"
           f" LorSiz = {figure(float(size[0]), float(size[2]), 3)}")
    quoted("brucite_aniso_size Uequiv", f"Uequiv {u[-2]} (Mg) and {u[-1]} A^2 (O)")
    quoted("brucite_res", f"converges in cycle {rs['cycle']} with {rs['ls'].strip()}")
    v = [pair(r["sum"], "=> Halfwidth parameters", k)[0] for r in (rs, b) for k in (1, 2)]
    x = [pair(r["sum"], "=> X and y parameters")[0] for r in (rs, b)]
    quoted("brucite_res widths", f"The sample's V, W, X refine to {v[0]:.4f}, {v[1]:.4f}, {x[0]:.4f}: with the file's they"
           f" give the widths of the run without a file ({v[2]:.4f}, {v[3]:.4f}, {x[1]:.4f})")

# ---- The figures of the time-of-flight and magnetic examples
def example_run(folder, code, data):
    d = os.path.join(fresh_copy(), folder)
    r = subprocess.run(["zdvk", code, data], cwd=d, env=env, capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        failures.append(f"figures: zdvk {code} exited with {r.returncode}")
        return None, None
    cyc = re.findall(r"Convergence reached at this CYCLE !!!!: CYCLE No\.\s+(\d+)", r.stdout)
    return (int(cyc[0]) if cyc else None), open(os.path.join(d, code + ".sum")).read()


cyc, summary = example_run("nickel_tof", "nickel_tof", "nickel_2banks.dat")
if summary:
    ls = [l.split() for l in summary.splitlines() if "L.S. refinement" in l][0::2]
    br = [l.split()[3] for l in summary.splitlines() if "Vol:" in l]
    rwp = [f"{float(w[4]):.1f}" for w in ls]
    quoted("nickel_tof", f"converges in cycle {cyc} with Chi2")
    quoted("nickel_tof R", f"(Rwp {rwp[0]} and {rwp[1]} %), Bragg R-factors {float(br[0]):.2f} and {float(br[1]):.2f},"
           f" a = {figure(*pair(summary, '=> Cell parameters', 1), 4)} A")
cyc, summary = example_run("magnetic", "afm", "afm.dat")
if summary:
    w = next(l for l in summary.splitlines() if "L.S. refinement" in l).split()
    moments = summary.split("MAGNETIC MOMENT PARAMETERS", 1)[-1]
    fe = re.findall(r"(-?\d+\.\d+)\(\s*(\d+)\)", next(l for l in moments.splitlines() if l.startswith(" Fe ")))
    mz = figure(float(fe[3][0]), int(fe[3][1]) * 1e-4, 3)  # the modulus column, four decimals
    scale = re.search(r"=> overall scale factor :\s+(\S+)\s+(\S+)", summary)
    quoted("magnetic", f"converges in cycle {cyc} with Rwp {w[4]}, Rexp {w[6]}, Chi2 {float(w[8]):.2f} and"
           f" Mz = {mz} muB (scale {figure(float(scale.group(1)), float(scale.group(2)), 3)} against 2.0)")

for f in failures:
    print("FAIL:", f)
print(f"{count} example commands, {len(failures)} failures")
if not failures:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
