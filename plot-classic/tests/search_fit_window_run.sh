#!/bin/bash
# The fit of the searched peaks under Xvfb with openbox: the peak search on
# brucite.xy, the fitting command, the diffractometer dialog and the U, V, W
# dialog behind it as the window manager shows them, the fitted profile
# drawn.  CARDOMEX_SHOTS=DIR keeps the pictures.  Skipped (77) without Xvfb,
# openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
. "$(dirname "$0")/xvfb_lib.sh"
cd "$work"
cat > fit.script <<S
menu 401
key 0 Return
box 1 peaks have been found
snapshot 0 $shots/xvfb_search.png
menu 612
snapshot modal $shots/xvfb_diffractometer.png
field 12 0 1
button 14 0
snapshot modal $shots/xvfb_uvw.png
field 4 0 0.012
field 6 0 -0.006
field 8 0 0.011
button 11 0
box 1 Convergence Reached
snapshot 0 $shots/xvfb_search_fit.png
close 0
box 1 Do you really want to quit
S
CARDOMEX_SCRIPT=$work/fit.script CARDOMEX=$work timeout 120 "$prog" brucite.xy > fit.out 2>&1 || fail "the search fit: $(tail -5 fit.out)"
[ -s brucite_PF.new ] || fail "no brucite_PF.new"
grep -q "0.012000     0" brucite_PF.new || fail "U of the dialog not in the fit: $(sed -n 9p brucite_PF.new)"
/usr/bin/python3 - "$shots" <<'PY' || fail "a picture is blank"
import sys
from PIL import Image
import numpy as np
for name in ("search", "diffractometer", "uvw", "search_fit"):
    a = np.asarray(Image.open(f"{sys.argv[1]}/xvfb_{name}.png").convert("L")).astype(int)
    dark = (a < 100).sum()
    if a.shape[0] < 40 or a.shape[1] < 60 or dark < 50:
        print(f"{name}: {a.shape}, {dark} dark pixels")
        sys.exit(1)
PY
echo "search fit under openbox: pictures in $shots"
