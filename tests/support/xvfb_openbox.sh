# A windowed program's run on a real X display: Xvfb with the openbox window
# manager, driven by xdotool, the screen photographed with PIL.  Sourced by
# the tests, which define fail() and the array `pids` (killed by their
# cleanup).  Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
for t in Xvfb openbox xdotool; do command -v $t >/dev/null || { echo "SKIP: $t is not installed"; exit 77; }; done

# start_xvfb_openbox DIR: Xvfb (1280x1024x24) on a display it chooses itself
# (-displayfd, as tests/support/xvfb_run.sh does, so that runs side by side
# never share one), DISPLAY exported, openbox started on it; DIR holds the
# server's files.
start_xvfb_openbox() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$1/display" > "$1/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 1500); do
    grep -q '^[0-9][0-9]*$' "$1/display" 2> /dev/null && break
    sleep 0.02
  done
  grep -q '^[0-9][0-9]*$' "$1/display" 2> /dev/null || fail "Xvfb did not start: $(cat "$1/xvfb.log")"
  export DISPLAY=":$(head -1 "$1/display")"
  start_openbox
}

# start_openbox: openbox on the display of DISPLAY, once the server answers.
start_openbox() {
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}

# grab FILE: the screen as PNG; prints the pixels that are neither black nor
# white, the red ones, and the spread (standard deviation) of the red rows.
grab() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from PIL import ImageGrab
import numpy as np
im = ImageGrab.grab()
im.save(sys.argv[1])
a = np.asarray(im.convert("RGB")).astype(int)
s = a.sum(axis=2)
mask = (a[:, :, 0] > 200) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80)
rows = np.where(mask)[0]
spread = int(rows.std()) if rows.size else 0
print(int(((s > 60) & (s < 700)).sum()), int(mask.sum()), spread)
PY
}

# find_window NAME: a visible window of that name, waiting up to 20 s.
find_window() {
  local w=
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}
