"""cardomex-2006 offscreen: a profile loaded beside others must fit their
scattering variable and x space.  Each pair of files (the first on the
command line, the second through File > Open) is accepted, or refused with
its two-line box and dropped (the buffer file saved afterwards lists what
stayed); in d, Q and s space a 2theta file asks for its wavelength first."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")

prog = ref.driver()
zdvk = ref.args()[0]
root = os.environ["TELK_SOURCE_DIR"]
work = tempfile.mkdtemp(prefix="plot-xspace-")
home = os.path.join(work, "home")
os.makedirs(home)
env = dict(os.environ, ZANDROVI=os.path.join(root, "suite"), HOME=home, QT_QPA_PLATFORM="offscreen")

for f in ("brucite.pcr", "brucite.xy"):
    shutil.copy(os.path.join(root, "examples", "brucite", f), work)
shutil.copy(os.path.join(root, "examples", "nickel_tof", "nickel_2banks.dat"), work)
shutil.copy(os.path.join(root, "lib", "io", "pattern_files", "tests", "data", "BT86_.UXD"), work)
r = subprocess.run([zdvk, "brucite", "brucite.xy"], cwd=work, env=env, capture_output=True, text=True, timeout=240)
ref.check(r.returncode == 0, f"zdvk brucite: status {r.returncode}")


def xy(word):
    """A small XY file whose header names its scattering variable."""
    path = os.path.join(work, f"{word.replace('.', '_')}.xy")
    with open(path, "w") as f:
        f.write(f"{word} data\n! Scattering variable: {word}\n")
        for i in range(20):
            f.write(f"{10 + i:.2f} {100 + 3 * i:.1f}\n")
    return path


mono = os.path.join(work, "nacl_int.prf")
with open(mono, "w") as f:
    f.write("NaCl integrated\n Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n")
    for i in range(12):
        f.write(f" {0.1 + 0.02 * i:.4f} {500 - 20 * i:.2f} {505 - 20 * i:.2f} 5.0 0.0 {i % 5} {i % 3} {i % 2} 0\n")

runs = 0


def run(first, script, kept=None):
    """The program on `first` with the script; `kept`: the data files the
    saved buffer must list afterwards."""
    global runs
    runs += 1
    buf = os.path.join(work, f"kept{runs}.buf")
    s = os.path.join(work, f"script{runs}.txt")
    if kept is not None:
        script += f"menu 40009\nselector {buf}\n"
    with open(s, "w") as f:
        f.write("box 1 No preferences file\n" + script + "menu 40005\n")
    r = subprocess.run([prog] + ([first] if first else []), cwd=work, env=dict(env, CARDOMEX_SCRIPT=s),
                       capture_output=True, text=True, timeout=120)
    ref.check(r.returncode == 0, f"{first} / {script!r}: status {r.returncode}: {r.stderr[-500:]}")
    if kept is not None and r.returncode == 0:
        got = open(buf).read().splitlines() if os.path.exists(buf) else []
        ref.check(got == kept, f"{first} / {script!r}: the list holds {got}, not {kept}")


def open_data(path, extra=""):
    return f"menu 40014\nselector {path}\n{extra}"


def open_prf(path):
    return f"menu 40016\nselector {path}\n"


isis = "field 1602 104 1\nbutton 1 104\n"
two = os.path.join(work, "brucite.xy")
tof, energy, time_, lam, rlu, dsp = (xy(w) for w in ("TOF", "Energy", "Time", "Lambda", "r.l.u.", "d-space"))

# The profile result of brucite and both banks of a time-of-flight file:
# each bank refused with its box, nothing of the banks drawn.
run("brucite.prf", open_data(os.path.join(work, "nickel_2banks.dat"), isis) +
    "box 1 Present space: 2theta, file in TOF,\n" * 2)

# (present file, how the new one is opened, first line of the refusal or
# the files the list holds after the first when the new one is kept)
cases = [
    (two, open_data(os.path.join(work, "nickel_2banks.dat"), isis + "box 1 Present space: 2theta, file in TOF,\n"),
     "Present space: 2theta, file in TOF,"),
    (two, open_prf(mono), "Present Space: 2theta, file type Integrated Intensity,"),
    (two, open_data(energy), "Present Space: 2theta, file type: General Abcisa,"),
    (two, open_data(dsp), "Unknown scattering variable: d-space"),
    (tof, open_data(two), "Present space: TOF, file in 2theta,"),
    (tof, open_prf(mono), "Present space: TOF, file type Integrated Intensity,"),
    (tof, open_data(lam), "Present Space: TOF, file type: General Abcisa,"),
    (tof, open_data(os.path.join(work, "nickel_2banks.dat"), isis), [os.path.join(work, "nickel_2banks.dat")] * 2),
    (energy, open_data(two), "Present space: Energy, file in 2Theta,"),
    (energy, open_data(tof), "Present space: Energy, file in TOF,"),
    (rlu, open_prf(mono), "Present Space: r.l.u., file type Integrated Intensity"),
    (energy, open_data(time_), "Present Space: Energy, file type General Abcisa"),
    (energy, open_data(energy), [energy]),
]
for first, load, refusal in cases:
    if isinstance(refusal, list):  # kept: the files loaded after the first
        run(first, load, [first] + refusal)
    else:
        run(first, load + f"box 1 {refusal}\n", [first])

# A buffer of 2theta, TOF and 2theta files: only the TOF file is refused,
# the files after it are still loaded.
mixed = os.path.join(work, "mixed.buf")
second = os.path.join(work, "second.xy")
shutil.copy(two, second)
with open(mixed, "w") as f:
    f.write(f"{two}\n{tof}\n{second}\n")
run(None, f"menu 40015\nselector {mixed}\nfield 1010 104 1\nbutton 1 104\n"
    "box 1 Present space: 2theta, file in TOF,\n", [two, second])

# Two files chosen together are read from the last chosen: the TOF file
# refused, the 2theta file after it still loaded.
run(two, f"menu 40014\nselector {second}|{tof}\nbox 1 Present space: 2theta, file in TOF,\n", [two, second])

# An integrated-intensity list takes no other profile.
run(mono, open_data(two) + "box 1 Present space: Integrated Intensity, file in 2theta,\n", [])
run(mono, open_data(tof) + "box 1 Present space: Integrated Intensity, file in TOF,\n", [])
run(mono, open_data(energy) + "box 1 Present Space: Integrated Intensity, file type: General Abcisa,\n", [])
# A file of an unknown variable is not drawn even alone.
run(None, open_data(dsp) + "box 1 Unknown scattering variable: d-space\n")

# In d, Q and s space: a 2theta file without a wavelength asks for one
# (Cancel drops it, OK converts it), the other kinds are refused.
uxd = os.path.join(work, "BT86_.UXD")
d_cases = [
    ("40017", open_data(two, "button 2 124\n") + "box 1 Load profile cancelled\n", [uxd]),
    ("40017", open_data(two, "field 1314 124 1.5406\nbutton 1 124\n"), [uxd, two]),
    ("40017", open_data(two, "field 1314 124 -1\nbutton 1 124\n") + "box 1 lambda<=0 - Value incorrect for brucite.xy\n",
     [uxd]),
    ("40017", open_data(energy) + "box 1 Present Space: d-spacing, file type: General Abcisa,\n", [uxd]),
    ("40017", open_prf(mono) + "box 1 Present space: d-spacing, file type Integrated Intensity,\n", [uxd]),
    ("40089", open_prf(mono) + "box 1 Present Space: q-space, file type Integrated Intensity ,\n", [uxd]),
    ("40089", open_data(lam) + "box 1 Present Space: q-space, file type: General Abcisa,\n", [uxd]),
    ("40081", open_prf(mono) + "box 1 Present Space: s-space, file type Integrated Intensity,\n", [uxd]),
    ("40081", open_data(energy) + "box 1 Present Space: s-space, file type: General Abcisa,\n", [uxd]),
    ("40081", open_data(os.path.join(work, "nickel_2banks.dat"), isis + "button 2 134\nbox 1 Load profile cancelled\n" * 2),
     [uxd]),
]
for menu, script, kept in d_cases:
    run(uxd, f"menu {menu}\n" + script, kept)


def menu_greyed(first, script, item):
    """The program on `first` stops its script at `item`, greyed."""
    s = os.path.join(work, f"greyed{item}.txt")
    with open(s, "w") as f:
        f.write("box 1 No preferences file\n" + script + f"menu {item}\nmenu 40005\n")
    r = subprocess.run([prog, first], cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True,
                       timeout=120)
    ref.check(r.returncode != 0 and f"menu item {item} is disabled" in r.stderr,
              f"{item} after {script!r}: status {r.returncode}: {r.stderr[-300:]}")


# A 2theta and a TOF profile in d space: Q is still reached, the way back
# to either variable is greyed.
mixed_d = "menu 40017\n" + open_data(tof, "field 1316 134 5000\nbutton 1 134\n") + "menu 40089\n"
run(uxd, mixed_d, [uxd, tof])
for item in (40042, 40043):
    menu_greyed(uxd, mixed_d, item)


def points(path):
    """The x, y lines of an exported XY file, by numpy."""
    rows = []
    for line in open(path).read().splitlines() if os.path.exists(path) else []:
        w = line.split()
        try:
            rows.append([float(v) for v in w[:2]]) if len(w) == 3 else None
        except ValueError:
            pass
    return np.array(rows).reshape(-1, 2)


# The converted file itself: UXD in d (or Q) space, brucite.xy opened into
# it with its wavelength, the UXD dropped, the rest exported.
raw = np.loadtxt(two, comments="!", skiprows=2)
drop_first = "menu 40037\ncell 1220 138 2 1 1\nbutton 1 138\nbox 1 Are you sure?\n"
for menu, tag, want in (("40017", "d", 1.5406 / (2 * np.sin(np.radians(raw[:, 0] / 2)))),
                        ("40089", "q", 4 * np.pi * np.sin(np.radians(raw[:, 0] / 2)) / 1.5406)):
    out = os.path.join(work, f"converted_{tag}.xys")
    run(uxd, f"menu {menu}\n" + open_data(two, "field 1314 124 1.5406\nbutton 1 124\n") + drop_first +
        f"menu 40209\nbutton 1 183\nselector {out}\n")
    got = points(out)
    order = np.argsort(want)
    ref.check(got.shape == raw.shape and np.allclose(got[:, 0], want[order], rtol=2e-5, atol=2e-4) and
              np.allclose(got[:, 1], raw[order, 1]), f"brucite.xy opened into {tag} space: {got[:3]} against {want[order][:3]}")
ref.finish()
