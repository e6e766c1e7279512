"""cardomex-2006 run offscreen: the peak fit of profiles whose x axis is
neither an angle (2theta, distance) nor a time of flight.  An energy, a
temperature and a wavelength pattern, and 2theta patterns converted to Q, d
and s, from "Load PIK/NEW file" and from the automatic peaks and "Start/
Repeat Refinement": each is refused with "Fitting procedure is not available
for this type of data" and no control file is written.  Arguments: the
program and plot_driver."""
import os
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")

prog = ref.driver()
plot_driver = ref.args()[0]
work = tempfile.mkdtemp(prefix="plotaxes-")
home = os.path.join(work, "home")
os.makedirs(home)
env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen")
LAMBDA = 1.5406


def run(tag, args, script, status=0):
    s = os.path.join(work, tag + ".txt")
    with open(s, "w") as f:
        f.write("box 1 No preferences file\n" + script + "menu 40005\n")
    r = subprocess.run([prog] + args, cwd=work, env=dict(env, CARDOMEX_SCRIPT=s), capture_output=True, text=True,
                       timeout=300)
    ref.check(r.returncode == status, f"{tag}: status {r.returncode}: {r.stdout[-400:]} {r.stderr[-600:]}")
    return r


def pv(x, c, area, fwhm, eta):
    g = 0.93943727 / fwhm * np.exp(-(1.6651093 * (x - c) / fwhm) ** 2)
    return area * (eta * 0.63661975 * fwhm / (4 * (x - c) ** 2 + fwhm * fwhm) + (1 - eta) * g)


def write_xy(name, variable, x, y):
    with open(os.path.join(work, name), "w") as f:
        f.write(f"{name}\n! Scattering variable: {variable}\n")
        for a, b in zip(x, y):
            f.write(f"{a:.6f} {b:.4f}\n")


def pik_text(title, lo, hi, b1, b2, globals_, peaks):
    """A constant-wavelength control file: globals_ nine (value, code)."""
    t = [title, "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent",
         f"{lo:10.4f}{hi:10.4f}     2{len(peaks):6d}   100     0     0     0     0    70     0     0",
         f"{LAMBDA:12.6f}{LAMBDA:12.6f}  <=  Lambda1 & Lambda2", "!  Global Profile Parameters:"]
    t += [f"{v:14.6f}    {c:2d}      <= global" for v, c in globals_]
    t += ["!  Background Parameters:", "!     x        Background   Flag ", f"{lo:14.4f}{b1:14.4f}     1",
          f"{hi:14.4f}{b2:14.4f}     1", "!  Reflection Parameters:", "!       x     Intensity    Shift-FWHM     Shift-Eta    Flags "]
    t += [f"{c:14.6f}{a:14.3f}{w:14.6f}{e:14.6f}{f}" for c, a, w, e, f in peaks]
    return "\n".join(t) + "\n"


REFUSED = "box 1 Fitting procedure is not available for this type of data\n"


def refused(tag, args, script, stem):
    """The run shows the refusal and writes no control file of a fit."""
    before = set(os.listdir(work))
    r = run(tag, args, script)
    new = [f for f in set(os.listdir(work)) - before if f.startswith(stem + "-") and f.endswith(".pik")]
    ref.check(not new, f"{tag}: a fit was written: {new} {r.stdout[-300:]}")


E = 10 + 0.02 * np.arange(3001)
ye = 50 + 0.5 * (E - 10) + sum(pv(E, c, a, np.sqrt(0.004 * c + 0.01), 0.3)
                               for c, a in [(20.0, 3000.0), (40.0, 5000.0), (60.0, 2000.0)])
lo, hi = 12.0, 68.0
glb = [(0, 0), (0, 0), (0, 0), (0, 0), (0.002, 1), (0.02, 1), (0, 0), (0.5, 1), (0, 0)]
start = pik_text("three lines", lo, hi, 61, 84, glb,
                 [(20.05, 2000, 0, 0, "  1  1  0  0"), (39.9, 4000, 0, 0, "  1  1  0  0"), (60.1, 2500, 0, 0, "  1  1  0  0")])
for variable in ("Energy", "Temperature", "Lambda"):
    name = variable.lower()
    write_xy(name + ".xy", variable, E, ye)
    open(os.path.join(work, name + "_start.pik"), "w").write(start)
    refused(name, [name + ".xy"], f"menu 40095\nmenu 40224\nselector {name}_start.pik\n{REFUSED}", name)
refused("energy_auto", ["energy.xy"], "menu 40095\nmenu 40194\nbutton 1 148\nmenu 40150\n" + REFUSED, "energy")

# A 2theta pattern shown in Q, d or s.
tt = 10 + 0.02 * np.arange(3501)
q = 4 * np.pi * np.sin(np.radians(tt / 2)) / LAMBDA
y = 40 + sum(pv(q, c, a, 0.02, 0.0) for c, a in [(1.6, 2000.0), (2.6, 3000.0), (3.8, 1500.0)])
write_xy("conv.xy", "2theta", tt, y)
to_grid = "field 1327 129 1.5406\nbutton 1328 129\nbutton 1 129\n"
for axis, menu in (("q", "40089"), ("d", "40017"), ("s", "40081")):
    refused(axis, ["conv.xy"], f"menu {menu}\n{to_grid}menu 40095\nmenu 40194\nbutton 1 148\nmenu 40150\n{REFUSED}",
            "conv")

ref.finish()
