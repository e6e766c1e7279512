"""vesmaran driven offscreen by the kit's script, end to end.

Each run starts the window program in a work folder with stub programs on
PATH that record their arguments (VESTA, under a name with a blank, and
xdg-open for the help page) and the real tesvalor.  The runs cover New,
Open and Import CIF (selector answers), the three grids and their spin
fields, the check messages (a box the script does not expect fails the run),
Save, Save as (cancelled and confirmed), Run, Run-VESTA and Help.  The
written files are read back: file -> dialog -> file keeps every line but the
fixed forms of the numbers; the pictures of dialog 101 filled from rutile,
of dialog 107 and of the result window match the committed ones with the
kit's tolerance (channels within 8 on 99.5 % of the pixels).
Arguments: the directory of tesvalor, the fixtures, the committed pictures.
"""
import os
import shutil
import stat
import subprocess
import tempfile
import time

import telk_reference as ref

ref.require("PIL.Image")
gemmi = ref.require("gemmi")

tesvalor_dir, fixtures, committed = ref.args()[:3]
work = tempfile.mkdtemp(prefix="vesmaran_")
stubs = os.path.join(work, "stubs")
os.makedirs(stubs)
os.makedirs(os.path.join(work, ".qmx"))
os.makedirs(os.path.join(work, "sub"))
for f in ("rutile.tkr", "rutile.cif"):
    shutil.copy(os.path.join(fixtures, f), work)


def stub(name, record):
    path = os.path.join(stubs, name)
    with open(path, "w") as s:
        s.write(f'#!/bin/sh\nfor a in "$0" "$@"; do printf "%s\\n" "$a"; done > "{record}.tmp"\n'
                f'mv "{record}.tmp" "{record}"\n')
    os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
    return path


vesta = stub("my vesta", os.path.join(work, "vesta.argv"))
stub("xdg-open", os.path.join(work, "help.argv"))
with open(os.path.join(work, ".qmx", "kvzq.set"), "w") as s:
    s.write(f"! settings of the toolbar\nVESTA = {vesta}\n")


def run(name, steps, args=(), expect_status=0, home=None):
    script = os.path.join(work, name + ".txt")
    with open(script, "w") as s:
        s.write("\n".join(steps) + "\n")
    env = dict(os.environ, HOME=home or work, QT_QPA_PLATFORM="offscreen", VESMARAN_SCRIPT=script,
               PATH=stubs + os.pathsep + tesvalor_dir + os.pathsep + os.environ.get("PATH", ""))
    r = subprocess.run([ref.driver(), *args], cwd=work, env=env, capture_output=True, text=True, timeout=300)
    ref.check(r.returncode == expect_status, f"{name}: status {r.returncode}: {r.stdout[-1500:]} {r.stderr[-1500:]}")
    return r


def text(path):
    with open(path) as f:
        return f.read()


def instructions(path):
    lines = text(path).splitlines()
    return lines[lines.index("!   Tesvalor instructions "):]


def wait_for(path, seconds=10):
    for _ in range(seconds * 20):
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


W = work
rutile_before = text(f"{W}/rutile.tkr")
# 1. Open rutile from the selector; the dialog and the operator list
# photographed; Run on tesvalor and the listing shown; VESTA without a map
# file says so; Help opens the page in the browser.
run("open_run", [
    "menu 40006", f"selector {W}/rutile.tkr",
    f"snapshot 0 {W}/dialog101.png",
    "button 1043 101", f"snapshot modal {W}/dialog107.png", "button 1 107",
    "menu 40002",
    f"snapshot 1 {W}/result.png", f"snapshot 1 {W}/result.txt", "close 1",
    "menu 40015", "box 1 rutile_str.vesta does not exist!",
    "menu 40003",
    "menu 40004"])
ref.check(os.path.exists(f"{W}/rutile.bvs"), "Run wrote no rutile.bvs")
if os.path.exists(f"{W}/result.txt"):
    ref.check(text(f"{W}/result.txt").rstrip("\n") == text(f"{W}/rutile.bvs").rstrip("\n"), "the result window does not show rutile.bvs")
    ref.check("Ti1" in text(f"{W}/result.txt"), "no bond-valence sum of Ti1 in the listing")
ref.check(wait_for(f"{W}/help.argv"), "Help started no browser")
if os.path.exists(f"{W}/help.argv"):
    page = text(f"{W}/help.argv").splitlines()[1]
    ref.check(page == os.path.join(os.environ["ZANDROVI"], "Html", "Tesvalor.html"), f"help page {page}")
    ref.check(os.path.exists(page), f"no help page {page}")
ref.check(not os.path.exists(f"{W}/vesta.argv"), "VESTA started without a map file")
# Nothing changed in the dialog: Run asked nothing and left rutile.tkr as it was.
ref.check(text(f"{W}/rutile.tkr") == rutile_before, f"rutile.tkr after Run: {text(f'{W}/rutile.tkr')}")

# 2. A code with a blank, a bond-valence map, the grids sized by their spin
# fields: Run writes and runs "my rutile", VESTA gets its file whole.
run("map_run", [
    "menu 40006", f"selector {W}/rutile.tkr",
    "field 1002 101 my rutile",
    "field 1031 101 1", "field 1029 101 8 8 6 Li+1 4.0 0.2",
    "field 1025 101 1", "cell 1015 101 1 1 Ti+4 O-2 1.815 0.37",
    "field 1035 101 2", "cell 1033 101 1 1 conn Ti O 0.0 2.4", "cell 1033 101 1 2 poly Ti",
    "field 1038 101 1",
    "menu 40002", "close 1",
    "menu 40015",
    "menu 40004"])
mine = f"{W}/my rutile.tkr"
ref.check(os.path.exists(mine) and os.path.exists(f"{W}/my rutile.bvs"), "no files of the code with a blank")
ref.check(os.path.exists(f"{W}/my rutile_str.vesta"), "the map run wrote no VESTA file")
if os.path.exists(mine):
    got = instructions(mine)
    want = ["!   Tesvalor instructions ", "DISTANCE ", "SOFTBVS"]
    ref.check(got[:3] == want and "MAP 8 8 6 Li+1 4.0 0.2" in got and "OUTMAP" in got and
              "BVPARM Ti+4 O-2 1.815 0.37" in got and "YKVX_CMD conn Ti O 0.0 2.4" in got and
              "YKVX_CMD poly Ti" in got and any(l.split() == ["DMAX", "3.200", "0.000"] for l in got) and
              any(l.split()[:1] == ["TOL"] and float(l.split()[1]) == 30.0 for l in got), f"my rutile.tkr: {got}")
ref.check(wait_for(f"{W}/vesta.argv"), "Run-VESTA started nothing")
if os.path.exists(f"{W}/vesta.argv"):
    ref.check(text(f"{W}/vesta.argv").splitlines() == [vesta, "my rutile_str.vesta"],
              f"VESTA argv {text(f'{W}/vesta.argv').splitlines()}")

# 3. Checks: New then Save gives both boxes and writes nothing; the failed
# Run keeps the dialog as typed (the title reaches the next Save).
before = sorted(os.listdir(W))
run("checks", [
    "menu 40005", "menu 40008", "box 1 Codefil is not defined", "box 1 Space Group is not defined",
    "field 1022 101 /no/such/folder", "field 1002 101 fresh", "field 1006 101 P 1", "field 1004 101 Typed title",
    "menu 40002", "box 1 The working directory /no/such/folder does not exist",
    "field 1022 101 " + W, "menu 40008",
    "menu 40004"])
new_files = set(os.listdir(W)) - set(before)
ref.check(new_files <= {"checks.txt", "fresh.tkr"} and "fresh.tkr" in new_files, f"files after the checks: {new_files}")
if os.path.exists(f"{W}/fresh.tkr"):
    ref.check(text(f"{W}/fresh.tkr").startswith("Title Typed title\n"), "the failed Run lost the typed title")

# 4. Save as: cancelled writes nothing; confirmed writes in the chosen
# folder and the next Save goes to the new file.
rutile_before = text(f"{W}/rutile.tkr")
run("save_as", [
    "menu 40006", f"selector {W}/rutile.tkr",
    "menu 40009", "selector",
    "menu 40009", f"selector {W}/sub/other.tkr",
    "field 1004 101 Changed after Save as", "menu 40008",
    "menu 40004"])
ref.check(text(f"{W}/rutile.tkr") == rutile_before, "Save as replaced the old file")
ref.check(os.path.exists(f"{W}/sub/other.tkr") and text(f"{W}/sub/other.tkr").startswith("Title Changed after Save as"),
          "the Save after Save as did not write the new file")

# 5. File -> dialog -> file: a file of every instruction opened and saved
# twice; the second save equals the first, the first equals the original
# but for the fixed forms of DMAX, TOL and RESTDA.
full = ("Title Rutile, map run\n!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma\n"
        "Cell  4.593 4.593 2.959 90 90 90\n!     Space Group\nSpgr  P 42/m n m\n"
        "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]\n"
        "Atom Ti1 Ti+4 0.0 0.0 0.0 0.42 1.0\nAtom O1  O-2  0.3051 0.3051 0.0 0.60 1.0\n"
        "!   Tesvalor instructions \nDISTANCE \nRESTRAINTS \nRESTR_FILE   my restr.tpcr\nRESTDA   2.2 80\n"
        "SOFTBVS\n!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for fractional "
        "volume estimation\nBVEL 8 8 6 Li+1 6.0 0.3\nOUTMAP TNDM\nBVPARM TI+4 O-2 1.815 0.37\n"
        "DMAX 2.8 2.1\nTOL  25\nYKVX_CMD POLY Ti\nVDIST\nBVELPAR Ti+4 O-2 6 1.7 5.5 1.0 1.9 2.0\n")
with open(f"{W}/full.tkr", "w") as f:
    f.write(full)
run("round_trip", [
    "menu 40006", f"selector {W}/full.tkr", "menu 40009", f"selector {W}/full2.tkr",
    "menu 40006", f"selector {W}/full2.tkr", "menu 40009", f"selector {W}/full3.tkr",
    "menu 40004"])
if os.path.exists(f"{W}/full3.tkr"):
    ref.check(text(f"{W}/full2.tkr") == text(f"{W}/full3.tkr"), "file -> dialog -> file changed the file")
    fixed = (full.replace("RESTDA   2.2 80", "RESTDA   2.200  80.000").replace("DMAX 2.8 2.1", "DMAX  2.800 2.100")
             .replace("TOL  25", "TOL    25.000"))
    ref.check(text(f"{W}/full2.tkr") == fixed, f"full2.tkr:\n{text(f'{W}/full2.tkr')}")
else:
    ref.check(False, "round trip wrote no full3.tkr")

# 6. Import CIF: rutile_tkr.tkr written and loaded; a second import asks
# before replacing it (No keeps the edited file); an unreadable CIF gives the
# library's message and changes nothing.
with open(f"{W}/broken.cif", "w") as f:
    f.write("data_x\n_cell_length_a 4.0\nloop_\n_atom_site_label\n")
run("import", [
    "menu 40013", f"selector {W}/rutile.cif", "menu 40008",
    "menu 40013", f"selector {W}/rutile.cif", "box 2 exists already",
    "menu 40013", f"selector {W}/broken.cif", "box 1",
    "menu 40004"])
imported = f"{W}/rutile_tkr.tkr"
ref.check(os.path.exists(imported), "the import wrote no rutile_tkr.tkr")
ref.check(not os.path.exists(f"{W}/TKR_file.tkr"), "an import wrote TKR_file.tkr")
if os.path.exists(imported):
    got = instructions(imported)
    ref.check(got == ["!   Tesvalor instructions ", "DISTANCE ", "DMAX  3.200 0.000", "TOL     30.00"], f"imported: {got}")
    # The structure read back: the same cell and atoms as gemmi reads in the CIF.
    st = gemmi.make_small_structure_from_block(gemmi.cif.read(f"{W}/rutile.cif").sole_block())
    atoms = [l.split() for l in text(imported).splitlines() if l.startswith("Atom ")]
    ref.check(len(atoms) == len(st.sites), f"{len(atoms)} atoms, the CIF has {len(st.sites)}")
    for a, s in zip(atoms, st.sites):
        ref.check(a[1] == s.label and all(abs(float(a[3 + i].split("(")[0]) - s.fract[i]) < 1e-4 for i in range(3)),
                  f"atom {a} against {s.label} {s.fract}")

# 7. A map line tesvalor refuses: its error status reaches a box, then the
# listing is shown.
with open(f"{W}/bad.tkr", "w") as f:
    f.write(text(f"{W}/rutile.tkr").replace("DISTANCE", "MAP 0 40 40 Li+1 4.0", 1))
run("bad_run", ["menu 40006", f"selector {W}/bad.tkr", "menu 40002", "box 1 finished in error",
                f"snapshot 1 {W}/bad.txt", "close 1", "menu 40004"])
if os.path.exists(f"{W}/bad.txt"):
    ref.check("PROGRAM TESVALOR finished in error!" in text(f"{W}/bad.txt"), "the failed run's listing not shown")

# 8. The command line: a file in a folder whose name holds a dot.
os.makedirs(f"{W}/v1.2")
shutil.copy(f"{W}/rutile.tkr", f"{W}/v1.2/rut.tkr")
run("argument", ["field 1004 101 From the argument", "menu 40008", "menu 40004"], args=[f"{W}/v1.2/rut.tkr"])
ref.check(text(f"{W}/v1.2/rut.tkr").startswith("Title From the argument"), "the argument's file not loaded and saved")
# An argument without a full stop names no file: nothing is loaded, so
# Save finds no code and no group.
run("argument_without_stop", ["menu 40008", "box 1 Codefil is not defined", "box 1 Space Group is not defined",
                              "menu 40004"], args=[f"{W}/v1.2/rut"])

# 9. The atoms grid follows its spin field (5 rows, then 2 keep their texts;
# 0 writes no atoms); a missing result file is a box; a close request of the
# main window while a result is shown closes only the result; Help's button.
os.remove(f"{W}/help.argv")
with open(f"{W}/five.tkr", "w") as f:
    f.write("Title five\nCell 5 5 5 90 90 90\nSpgr P 1\n" +
            "".join(f"Atom A{i} Fe+3 0.{i} 0.1 0.1 0.5 1.0\n" for i in range(1, 6)) + "DISTANCE\n")
with open(f"{W}/none.bvs", "w") as f:
    f.write("a listing\n")
run("grids", [
    "menu 40006", f"selector {W}/five.tkr",
    "field 1020 101 2", "menu 40009", f"selector {W}/two.tkr",
    "field 1020 101 0", "menu 40009", f"selector {W}/none.tkr",
    "menu 40010", "box 1 The file TELK_Restraints.tpcr does not exist!",
    "menu 40007", "close 0",
    "field 1004 101 after the viewer", "menu 40008",
    "button 9 101",
    "menu 40004"])
atoms_of = lambda p: [l for l in text(p).splitlines() if l.startswith("Atom ")]
ref.check(atoms_of(f"{W}/two.tkr") == ["Atom A1 Fe+3 0.1 0.1 0.1 0.5 1.0", "Atom A2 Fe+3 0.2 0.1 0.1 0.5 1.0"],
          f"two.tkr atoms: {atoms_of(f'{W}/two.tkr')}")
ref.check(atoms_of(f"{W}/none.tkr") == [], "a zero atom count still wrote atoms")
ref.check(text(f"{W}/none.tkr").startswith("Title after the viewer"), "the program did not go on after the viewer")
ref.check(wait_for(f"{W}/help.argv"), "the Help button started no browser")
if os.path.exists(f"{W}/help.argv"):
    page = text(f"{W}/help.argv").splitlines()[1]
    ref.check(page == os.path.join(os.environ["ZANDROVI"], "Html", "tesvalor.html"), f"help button page {page}")

# 9b. Browse... puts the folder into field 1022 only: the results are still
# those of the document's folder until the next Save, which writes there.
run("browse", [
    "menu 40006", f"selector {W}/rutile.tkr",
    "button 1023 101", f"selector {W}/sub",
    "menu 40007", f"snapshot 1 {W}/browse.txt", "close 1",
    "menu 40008",
    "menu 40004"])
ref.check(os.path.exists(f"{W}/browse.txt") and text(f"{W}/browse.txt").rstrip("\n") == text(f"{W}/rutile.bvs").rstrip("\n"),
          "after Browse... the results of the document's folder are not shown")
ref.check(os.path.exists(f"{W}/sub/rutile.tkr"), "the Save after Browse... did not write into the chosen folder")

# 10. A VESTA path that names no program: a box naming it.
other_home = os.path.join(W, "home2")
os.makedirs(os.path.join(other_home, ".qmx"))
with open(os.path.join(other_home, ".qmx", "kvzq.set"), "w") as f:
    f.write(f"VESTA = {W}/no such vesta\n")
run("no_vesta", ["menu 40006", f"selector {W}/my rutile.tkr", "menu 40015",
                 f"box 1 The program {W}/no such vesta cannot be started", "menu 40004"], home=other_home)

# The pictures against the committed ones.
ref.compare_pictures(["dialog101", "dialog107", "result"], W, committed)
ref.finish()
