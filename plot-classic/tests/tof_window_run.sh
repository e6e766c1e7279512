#!/bin/bash
# cardomex's time-of-flight fit under Xvfb with a real window manager
# (openbox): two peaks of a time-of-flight pattern picked with the mouse by
# the kit's script on the real display, the resolution file chosen, the
# parameter dialog accepted and the fit run; the window closed through the
# quit question; the pictures of each step read with PIL.
# CARDOMEX_SHOTS=DIR keeps the pictures.  Skipped (77) without Xvfb, openbox
# or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
. "$(dirname "$0")/xvfb_lib.sh"
cd "$work"
# Two back-to-back-exponential peaks on a sloping background, counted.
/usr/bin/python3 - <<'PY'
import numpy as np
from scipy.special import erfc
x = np.arange(12500.0, 16000.0 + 1e-3, 4.0)
y = 30 - 6 * (x - x[0]) / (x[-1] - x[0])
a, b = 0.2, 0.03
for pos, inten in ((15222.0, 30000.0), (13182.0, 16000.0)):
    d = pos / 7480.0
    s2 = 44 * d * d + 2
    dt = x - pos
    n = a * b / (2 * (a + b))
    r = np.sqrt(2 * s2)
    def term(u, z):
        return np.exp(np.minimum(u, 700)) * erfc(z)
    y += inten * n * (term(0.5 * a * (a * s2 + 2 * dt), (a * s2 + dt) / r) + term(0.5 * b * (b * s2 - 2 * dt), (b * s2 - dt) / r))
y = np.random.default_rng(120).poisson(y).astype(float)
np.savetxt("tof.xy", np.column_stack([x, y, np.sqrt(np.maximum(y, 1))]), fmt="%.3f")
PY
printf 'Nickel bank 1\nJOBT TOF\nD2TOF 7480.0\nSIGMA 0.0 44.0 2.0\nGAMMA 0.0 0.0 0.0\nALFBE 0.2 0.03 0.0 0.0\nEND\n' > nickel.irf
{
  printf 'menu 612\nclick 0 1 0.255 0.80\nclick 0 1 0.8325 0.80\nclick 0 1 0.3568 0.5\nclick 0 1 0.7139 0.3\n'
  printf 'snapshot 0 %s/xvfb_tof_clicks.png\nclick 0 3 0.5 0.5\nselector %s/nickel.irf\nbutton 68 0\n' "$shots" "$work"
  printf 'box 1 Convergence Reached\nsnapshot 0 %s/xvfb_tof_fit.png\n' "$shots"
  printf 'close 0\nbox 1 Do you really want to quit\n'
} > fit.script
CARDOMEX_SCRIPT=$work/fit.script CARDOMEX=$work timeout 120 "$prog" tof.xy > prog.out 2>&1 || fail "the fit session: $(grep -v propagateSize prog.out | tail -5)"
[ -s "tof_PF.new" ] || fail "the fit wrote no control file: $(cat prog.out)"
grep -q "Bragg_Pos_2" tof_PF.OUT || fail "no listing of the fit"
/usr/bin/python3 - "$shots" <<'PY' || fail "the pictures of the session"
import sys
from PIL import Image
import numpy as np
def colours(name):
    a = np.asarray(Image.open(f"{sys.argv[1]}/{name}").convert("RGB")).astype(int)
    red = (a[:, :, 0] > 180) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80)
    blue = (a[:, :, 2] > 180) & (a[:, :, 0] < 80) & (a[:, :, 1] < 80)
    return a.shape, int(red.sum()), int(blue.sum())
clicks, fit = (colours(f"xvfb_tof_{n}.png") for n in ("clicks", "fit"))
print("clicks", clicks, "fit", fit)
# the picked peaks drawn in red over blue points; the fit: red observed points and the blue difference
ok = clicks[1] > 300 and clicks[2] > 300 and fit[1] > 300 and fit[2] > 300
sys.exit(0 if ok else 1)
PY
echo PASS
