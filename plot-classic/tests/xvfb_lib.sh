# cardomex's window tests under openbox, on the display of their own that
# tests/support/xvfb_run.sh gives them: the window manager, the clean-up and
# the window search.  Sourced after `prog zdvk root` are set; makes `work`
# (scratch), `shots` (pictures, CARDOMEX_SHOTS when set), `pids` and fail();
# exits 77 without Xvfb, openbox or xdotool; leaves brucite.prf (written by
# zdvk) in $work.  grab and find_window are the shared script's.
source "$root/tests/support/xvfb_openbox.sh"
work=$(mktemp -d)
shots=${CARDOMEX_SHOTS:-$work}
mkdir -p "$shots"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
cp "$root"/examples/brucite/brucite.pcr "$root"/examples/brucite/brucite.xy "$work"/
(cd "$work" && ZANDROVI="$root/suite" "$zdvk" brucite brucite.xy >/dev/null 2>&1) || fail "zdvk brucite"
[ -n "${DISPLAY:-}" ] || fail "no display: run through tests/support/xvfb_run.sh"
export HOME=$work/home
unset CARDOMEX ZANDROVI CARDOMEX_SCRIPT QT_QPA_PLATFORM
# an installed program's folder of its own (without one the program starts
# with a box asking for it)
export CARDOMEX=$work/program
mkdir -p "$HOME" "$CARDOMEX"
start_openbox
# open_main_window ARGS...: starts the program on ARGS (its output in
# prog.out), waits for its main window and makes it active: sets ppid and win.
open_main_window() {
  "$prog" "$@" > prog.out 2>&1 &
  ppid=$!
  pids+=($ppid)
  win=$(find_window "Cardomex \[")
  [ -n "$win" ] || fail "no main window: $(cat prog.out)"
  xdotool windowactivate --sync "$win"
  sleep 0.7
}
# grab_plot FILE WINDOW: grab's three figures with the file-names block of
# the plot (the names legend at the top right of the frame, drawn in the
# curves' colours) left out, so that they count the curves and marks only;
# the picture without the block is kept as FILE_curves.png.
grab_plot() {
  grab "$1" >/dev/null
  eval "$(xdotool getwindowgeometry --shell "$2")"
  /usr/bin/python3 - "$1" "$X" "$Y" "$WIDTH" "$HEIGHT" <<'PY'
import sys
from PIL import Image
import numpy as np
x, y, w, h = (int(v) for v in sys.argv[2:6])
a = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
a[y + int(0.15 * h):y + int(0.45 * h), x + int(0.62 * w):x + w] = 255
Image.fromarray(a.astype(np.uint8)).save(sys.argv[1][:-4] + "_curves.png")
s = a.sum(axis=2)
mask = (a[:, :, 0] > 200) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80)
rows = np.where(mask)[0]
print(int(((s > 60) & (s < 700)).sum()), int(mask.sum()), int(rows.std()) if rows.size else 0)
PY
}
