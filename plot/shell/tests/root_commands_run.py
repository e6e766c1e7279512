"""cardomex-2006 run offscreen through its menus: the preference dialog
(colours chosen, Apply, the global save, Exit), the numbered runs of the
instrument database (picked files, the instrument chooser, the powder
dialog with the retrieval program's input file, the header viewer), the
copy of profile 1, the spectral-line switches and an indexing program
started from a selector (a stub on PATH records its argument vector), a
file in the program's own editor window.
PLOT_SHOTS=DIR keeps the pictures for looking at."""
import os
import shutil
import stat
import subprocess
import tempfile
import time

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

prog = ref.driver()
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="plotcmd-")
shots = os.environ.get("PLOT_SHOTS", work)
os.makedirs(shots, exist_ok=True)
home = os.path.join(work, "home")
os.makedirs(home)
stubs = os.path.join(work, "bin")
os.makedirs(stubs)
env = dict(os.environ, ZANDROVI=os.path.join(root, "suite"), HOME=home, QT_QPA_PLATFORM="offscreen",
           PATH=stubs + os.pathsep + os.environ["PATH"])
shutil.copy(os.path.join(root, "examples", "brucite", "brucite.xy"), work)
numors = os.path.join(work, "numors")
os.makedirs(numors)
fixture = os.path.join(root, "lib", "io", "instrument_data", "tests", "data", "pl2_a.num")
for n in (12, 13, 14):
    shutil.copy(fixture, os.path.join(numors, "%06d" % n))


def run(tag, args, script, first_box=""):
    s = os.path.join(work, tag + ".txt")
    with open(s, "w") as f:
        f.write(first_box + script + "menu 40005\n")
    r = subprocess.run([prog] + args, cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True,
                       timeout=120)
    ref.check(r.returncode == 0, f"{tag}: status {r.returncode}: {r.stderr[-600:]}")
    return r


def pixel(png, fx, fy):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    h, w, _ = a.shape
    return tuple(a[int(h * fy), int(w * fx)])


def shot(name):
    return os.path.join(shots, name)


# ---- Preferences: a frame colour changed and applied shows in the plot and
# is saved whole; a second change left without Apply is lost.
before, after = shot("pref_before.png"), shot("pref_after.png")
run("prefs", ["brucite.xy"], first_box="box 1 No preferences file\n", script=
    f"snapshot 0 {before}\nmenu 40033\nfield 1075 115 111\n"
    f"button 1059 111\nselector {0 + 256 * 0 + 65536 * 255}\nsnapshot dialog 111 {shot('pref_graph2d.png')}\n"
    f"field 1075 115 116\nfield 1189 116 5\nsnapshot dialog 116 {shot('pref_profiles.png')}\n"
    f"field 1075 115 125\nfield 1442 125 2\nbutton 1506 125\nsnapshot dialog 125 {shot('pref_contour.png')}\n"
    f"button 1 115\nbutton 1076 115\nbutton 1060 111\nselector 65280\nbutton 2 115\nsnapshot 0 {after}\n")
ref.check(pixel(before, 0.02, 0.5) == (150, 200, 150), f"the frame before: {pixel(before, 0.02, 0.5)}")
ref.check(pixel(after, 0.02, 0.5) == (0, 0, 255), f"the frame after Apply: {pixel(after, 0.02, 0.5)}")
saved = open(os.path.join(home, ".qmx", "cdmxp050.set")).read().split("\n")
ref.check(len(saved) == 60 and saved[0].startswith("<<<<< Preferences"), "the preferences file has its 59 lines")
ref.check(saved[31].split()[0] == str(255 * 65536), f"line 32 holds the applied frame colour: {saved[31]}")
ref.check(all(l.split()[1] == "2" for l in saved[16:28]), "every profile row is dashed")
ref.check(saved[46].split()[1] == "8", f"8 custom colours: {saved[46]}")
ref.check(saved[47].split()[:2] == [str(255 + 256 * 255 + 65536 * 192), str(255 + 256 * 255)],
          f"palette A of 8 colours: {saved[47][:30]}")
ref.check(saved[31].split()[1] == str(235 + 256 * 235 + 65536 * 235), "the foreground chosen after Apply is lost")
# The next start reads it back: the frame is blue at once.
again = shot("pref_restart.png")
run("prefs_again", ["brucite.xy"], f"snapshot 0 {again}\n")
ref.check(pixel(again, 0.02, 0.5) == (0, 0, 255), "the saved preferences are read at the next start")

# ---- Numbered runs: picked files with the instrument chooser, then the
# powder dialog with the input file of the retrieval program.
picked = "|".join(os.path.join(numors, "%06d" % n) for n in (12, 13))
p1, p2, p3 = shot("numor_files.png"), shot("numor_range.png"), shot("numor_none.png")
run("numors", [],
    f"menu 40212\nselector {picked}\nfield 1644 180 2\nbutton 1 180\nsnapshot 0 {p1}\n"
    f"menu 40211\nfield 1664 182 2\nfield 1659 182 {numors}\nfield 1661 182 12\nfield 1662 182 14\n"
    f"field 1667 182 1\nfield 1670 182 runs.inp\nfield 1683 182 1\nbutton 1 182\n"
    f"box 1 The written command line is:\nsnapshot 0 {p2}\n"
    f"menu 40211\nfield 1661 182 14\nfield 1662 182 12\nbutton 1 182\nbox 1 No Numors for allocating are present\n"
    f"snapshot 0 {p3}\n")
line = open(os.path.join(numors, "runs.inp")).read()  # the selector's folder became the current one
ref.check(line == f'-ins PL2 -dir "{numors}" -num 12      14 -nor 10000.00 -fmt 1 -add\n',
          f"the retrieval program's command line: {line!r}")
recent = open(os.path.join(work, "cardomex.mlf")).read().split("\n")
ref.check(recent[0] == os.path.join(numors, "000014"), f"the last run is the first recent file: {recent[0]}")
# The runs hold the same counts: the last one drawn (blue for two, yellow
# for three) covers the others.
for png, last in ((p1, (0, 0, 255)), (p2, (255, 255, 0))):
    a = np.asarray(Image.open(png).convert("RGB")).astype(int)
    n = (np.abs(a - np.array(last)).max(axis=2) < 60).sum()
    ref.check(n > 50, f"{png}: the runs are drawn ({n} pixels of the last)")
# A range that ends below its start leaves the list empty: nothing drawn.
a = np.asarray(Image.open(p3).convert("RGB")).astype(int)
n = (np.abs(a - np.array((255, 255, 0))).max(axis=2) < 60).sum()
ref.check(n == 0, f"the runs are still drawn after an empty range ({n} pixels)")

# The header viewer: the listing shown in its window, then removed.
listing = shot("numor_header.txt")
run("header", [], f"menu 40210\nselector {os.path.join(numors, '000012')}\nfield 1644 180 2\nbutton 1 180\n"
    f"snapshot 1 {listing}\nclose 1\n")
text = open(listing).read()
ref.check("Header Information about the NUMOR" in text and "PL2" in text, f"the header listing: {text[:200]!r}")
ref.check(not os.path.exists(os.path.join(work, "headerinfo.tmp")), "the listing is removed when its window closes")

# ---- Edit PIK-file: the file in the program's own editor window (the
# preference "Use internal text editor" is on), closed by its close box.
pik = os.path.join(work, "peaks.pik")
open(pik, "w").write("! peaks to fit\n  2\n  18.50  1000.0\n  38.20   400.0\n")
edited = shot("editor.txt")
# Edit a PCR file before any run of the main program: the editor, empty.
no_pcr = shot("editor_no_pcr.txt")
run("editor", ["brucite.xy"], f"menu 40095\nmenu 40225\nselector {pik}\nsnapshot 1 {edited}\nclose 1\nmenu 40107\nclose 2\n"
    f"menu 40104\nsnapshot 3 {no_pcr}\nclose 3\n")
ref.check(open(edited).read().rstrip("\n") == open(pik).read().rstrip("\n"), "the editor window shows the file")
ref.check(os.path.exists(no_pcr) and open(no_pcr).read().strip() == "", "Edit a PCR file without a control file")

# ---- Copy of profile 1, spectral lines, and Treor started from a selector.
with open(os.path.join(stubs, "treor90"), "w") as f:
    f.write('#!/bin/sh\nprintf "%s\\n" "$@" > "$TREOR_ARGS"\n')
os.chmod(os.path.join(stubs, "treor90"), stat.S_IRWXU)
inp = os.path.join(work, "my peaks.inp")
open(inp, "w").write("title\n")
env["TREOR_ARGS"] = os.path.join(work, "treor_args.txt")
copy = shot("copy_profile.png")
run("copy", ["brucite.xy"],
    f"menu 40102\nmenu 40220\nfield 1712 191 4\nbutton 1 191\nmenu 40216\nmenu 40221\nsnapshot 0 {copy}\n"
    f"menu 40193\nselector {inp}\n")
for _ in range(50):
    if os.path.exists(env["TREOR_ARGS"]):
        break
    import time
    time.sleep(0.1)
ref.check(open(env["TREOR_ARGS"]).read() == inp + "\n", "treor90 gets the chosen file as one argument")
a = np.asarray(Image.open(copy).convert("RGB")).astype(int)
h, w, _ = a.shape
a = a[int(h * 0.3):int(h * 0.78), int(w * 0.2):int(w * 0.8)]  # inside the frame (blue since the saved preferences)
blue = ((a[:, :, 2] > 200) & (a[:, :, 0] < 80) & (a[:, :, 1] < 80)).sum()
ref.check(blue > 50, f"the copy is drawn as the second profile ({blue} blue pixels)")

# ---- The web pages: the browser (a stub) gets the site's page, then the
# one download page for both download commands.
with open(os.path.join(stubs, "firefox"), "w") as f:
    f.write('#!/bin/sh\nprintf "%s\\n" "$@" >> "$WEB_ARGS"\n')
os.chmod(os.path.join(stubs, "firefox"), stat.S_IRWXU)
env["WEB_ARGS"] = os.path.join(work, "web_args.txt")
for c in (40130, 40080, 40079):
    run(f"web_{c}", [], f"menu {c}\n")
    for _ in range(50):
        if os.path.exists(env["WEB_ARGS"]) and open(env["WEB_ARGS"]).read().count("\n") >= (40130, 40080, 40079).index(c) + 1:
            break
        time.sleep(0.1)
pages = open(env["WEB_ARGS"]).read().split()
ref.check(len(pages) == 3 and pages[0] != pages[1] and pages[1] == pages[2],
          f"the site, then the one download page twice: {pages}")
ref.finish()
