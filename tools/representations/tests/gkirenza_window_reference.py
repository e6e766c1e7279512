"""gkirenza driven offscreen by the kit's script, end to end.

The runs start the window program in a work folder with the real kirenza
and a stub browser on PATH: New, Open (selector answers), the k-vector grid
and the atoms grid sized by its spin field, every check message (a box the
script does not expect fails the run), Save, Save as (cancelled and
confirmed), Run with the listing shown, Results and Help.  The .smb written
equals the lines of the input-file table; the pictures of dialog 101 filled
from a file and of the result window match the committed ones with the
kit's tolerance (channels within 8 on 99.5 % of the pixels).
Arguments: the directory of kirenza, the committed pictures.
"""
import os
import subprocess
import tempfile
import time

import telk_reference as ref

ref.require("PIL.Image")

kirenza_dir, committed = ref.args()[:2]
W = tempfile.mkdtemp(prefix="gkirenza_")
stubs = os.path.join(W, "stubs")
os.makedirs(stubs)
os.makedirs(os.path.join(W, "sub"))
with open(os.path.join(stubs, "xdg-open"), "w") as s:
    s.write(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{W}/help.argv.tmp" && mv "{W}/help.argv.tmp" "{W}/help.argv"\n')
os.chmod(os.path.join(stubs, "xdg-open"), 0o755)

HO = ("TITLE Ho2BaNiO5\nSPGR  I m m m\nKVEC   0.5000  0.0000  0.5000 X \nBASIR AXIAL\n"
      "ATOM Ni   Ni    0.00000  0.00000  0.00000\nATOM Ho   Ho    0.50000  0.00000  0.20150\n")
with open(f"{W}/ho.smb", "w") as f:
    f.write(HO)


def run(name, steps, args=()):
    script = os.path.join(W, name + ".txt")
    with open(script, "w") as s:
        s.write("\n".join(steps) + "\n")
    env = dict(os.environ, HOME=W, QT_QPA_PLATFORM="offscreen", GKIRENZA_SCRIPT=script,
               PATH=stubs + os.pathsep + kirenza_dir + os.pathsep + os.environ.get("PATH", ""))
    r = subprocess.run([ref.driver(), *args], cwd=W, env=env, capture_output=True, text=True, timeout=300)
    ref.check(r.returncode == 0, f"{name}: status {r.returncode}: {r.stdout[-1500:]} {r.stderr[-1500:]}")


def text(path):
    with open(path) as f:
        return f.read()


# 1. Open, photograph, Run: the file is not written (nothing changed) and
# stays the one read, kirenza's listing shown; ZDVR from Results; Help.
os.utime(f"{W}/ho.smb", ns=(10**18, 10**18))
run("open_run", [
    "menu 40006", f"selector {W}/ho.smb", f"snapshot 0 {W}/gdialog101.png",
    "menu 40002", f"snapshot 1 {W}/gresult.png", f"snapshot 1 {W}/bsr.txt", "close 1",
    "menu 40010", f"snapshot 2 {W}/zdvr.txt", "close 2",
    "menu 40003", "menu 40004"])
ref.check(text(f"{W}/ho.smb") == HO, f"ho.smb after Run:\n{text(f'{W}/ho.smb')}")
ref.check(os.stat(f"{W}/ho.smb").st_mtime_ns == 10**18, "Run rewrote the unchanged ho.smb")
ref.check(os.path.exists(f"{W}/ho.bsr"), "Run wrote no ho.bsr")
if os.path.exists(f"{W}/bsr.txt") and os.path.exists(f"{W}/ho.bsr"):
    ref.check(text(f"{W}/bsr.txt").rstrip("\n") == text(f"{W}/ho.bsr").rstrip("\n"), "the result is not ho.bsr")
if os.path.exists(f"{W}/zdvr.txt"):
    ref.check("BASR" in text(f"{W}/zdvr.txt"), "Results did not show the .zdvr file")
for _ in range(100):
    if os.path.exists(f"{W}/help.argv"):
        break
    time.sleep(0.05)
ref.check(os.path.exists(f"{W}/help.argv") and
          text(f"{W}/help.argv").strip() == os.path.join(os.environ["ZANDROVI"], "Html", "kirenza.html"),
          "Help did not open kirenza.html")

# A result file that kirenza did not write: the viewer opens on its name,
# empty, and no box comes up.
with open(f"{W}/fresh.smb", "w") as f:
    f.write(HO)
run("missing_result", [
    "menu 40006", f"selector {W}/fresh.smb", "menu 40010", f"snapshot 1 {W}/fresh_zdvr.txt", "close 1",
    "menu 40004"])
ref.check(os.path.exists(f"{W}/fresh_zdvr.txt") and text(f"{W}/fresh_zdvr.txt").strip() == "",
          "the viewer of the missing fresh.zdvr is not empty")
ref.check(not os.path.exists(f"{W}/fresh.zdvr"), "the viewer wrote fresh.zdvr")

# 2. New and the checks; the grids typed by cells; sublattices; Save as.
run("new_checks", [
    "menu 40005", "cell 1007 101 1 1 ", "menu 40008",
    "box 1 Codefil isn't defined, please enter a code for files!", "box 1 K-Vector isn't defined",
    "field 1002 101 fe chain", "field 1004 101 Fe chain", "field 1006 101 -x,-y,z;-x,y,-z",
    "cell 1007 101 1 1 0.5", "cell 1007 101 2 1 0", "cell 1007 101 3 1 0.25", "field 1012 101 Z",
    "field 1016 101 1", "field 1026 101 1", "field 1027 101 1",
    "field 1020 101 3", "cell 1013 101 1 1 Fe_1", "cell 1013 101 2 1 0.1", "cell 1013 101 3 1 0.2",
    "cell 1013 101 4 1 0.3", "menu 40008", "box 1 Maybe some cells on Atoms informations aren't defined",
    "field 1020 101 1", "menu 40009", "selector", "menu 40009", f"selector {W}/sub/fe chain.smb",
    "field 1004 101 Saved again", "menu 40008",
    "menu 40004"])
want = ["TITLE Saved again", "SHORT_OUTPUT", "GEN  -x,-y,z;-x,y,-z", "KVEC   0.5000  0.0000  0.2500 Z ",
        "BASIR AXIAL", "SUBL Fe       1", "At     0.10000  0.20000  0.30000"]
got = text(f"{W}/sub/fe chain.smb").splitlines() if os.path.exists(f"{W}/sub/fe chain.smb") else []
ref.check(got == want, f"fe chain.smb: {got}")
ref.check(not os.path.exists(f"{W}/fe chain.smb"), "a cancelled Save as wrote the file")

# 3. A group that cannot be built: Run and Save name it and write nothing.
# A run that kirenza refuses (two atoms that are no sublattice): its message
# reaches the box; kirenza leaves the results of the code as they were and no
# earlier listing is shown as the run's own; the new code and Open's file
# stay apart.
for ext in (".bsr", ".zdvr"):
    with open(f"{W}/bad{ext}", "w") as f:
        f.write("earlier\n")
run("bad_group", [
    "menu 40006", f"selector {W}/ho.smb", "field 1002 101 bad", "field 1006 101 P -q",
    "menu 40002", "box 1 The space group P -q cannot be built", "menu 40008",
    "box 1 The space group P -q cannot be built", "menu 40004"])
ref.check(not os.path.exists(f"{W}/bad.smb"), "the group P -q was saved into bad.smb")
run("bad_run", [
    "menu 40006", f"selector {W}/ho.smb", "field 1002 101 bad", "field 1026 101 1",
    "cell 1013 101 1 1 Fe_1", "cell 1013 101 1 2 Fe_2", "cell 1013 101 2 2 0.1", "cell 1013 101 3 2 0.2",
    "cell 1013 101 4 2 0.3", "menu 40002",
    "box 1 the atoms of SUBL Fe are not one orbit of the group of k",
    "field 1004 101 Saved after the failed run", "menu 40008", "menu 40004"])
ref.check(os.path.exists(f"{W}/bad.smb") and "SUBL Fe       2" in text(f"{W}/bad.smb"), "bad.smb not written")
# no result window took the commands that followed
ref.check("TITLE Saved after the failed run" in text(f"{W}/bad.smb"), "Save after the failed run did not reach the dialog")
ref.check(text(f"{W}/ho.smb") == HO, "the run under a new code changed ho.smb")
ref.check(text(f"{W}/bad.bsr") == "earlier\n" and text(f"{W}/bad.zdvr") == "earlier\n",
          "the failed run replaced the earlier results")

# 4. An empty or binary file, opened or named on the command line: a box
# names it and the fault; the document and every file stay as they were.
open(f"{W}/empty.smb", "w").close()
with open(f"{W}/bin.smb", "wb") as f:
    f.write(b"SPGR\x00\x01\x02 P 1\n")
run("empty_open", [
    "menu 40006", f"selector {W}/ho.smb", "menu 40006", f"selector {W}/empty.smb",
    f"box 1 The file {W}/empty.smb is empty", "menu 40008", "menu 40004"])
ref.check(text(f"{W}/ho.smb") == HO, "Save after the refused Open did not keep ho.smb's document")
run("binary_argument", [f"box 1 The file {W}/bin.smb is not a text file (byte 0 at offset 4)", "menu 40004"],
    args=[f"{W}/bin.smb"])
# A text file of another kind likewise.
NOTE = "Notes of the week\nnothing to analyse here\n"
with open(f"{W}/note.smb", "w") as f:
    f.write(NOTE)
run("other_text_open", [
    "menu 40006", f"selector {W}/ho.smb", "menu 40006", f"selector {W}/note.smb",
    f"box 1 The file {W}/note.smb holds no line of a kirenza input file", "menu 40008", "menu 40004"])
ref.check(text(f"{W}/ho.smb") == HO, "Save after the refused Open of note.smb did not keep ho.smb's document")
run("other_text_argument", [f"box 1 The file {W}/note.smb holds no line of a kirenza input file", "menu 40004"],
    args=[f"{W}/note.smb"])
ref.check(text(f"{W}/note.smb") == NOTE, "note.smb was written")
ref.check(os.path.getsize(f"{W}/empty.smb") == 0, "empty.smb was written")
with open(f"{W}/bin.smb", "rb") as f:
    ref.check(f.read() == b"SPGR\x00\x01\x02 P 1\n", "bin.smb was written")

ref.compare_pictures(["gdialog101", "gresult"], W, committed)
ref.finish()
