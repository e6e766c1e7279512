#!/bin/bash
# File > Open under Xvfb with openbox: lumidor started on scene A opens scene
# B through the File menu's Open item, its file selector shown on the screen
# and answered by the script (a choose step: the selector runs modally as
# for a person, so the windows behind it repaint meanwhile).  The window's
# picture then matches B started from the command line (the kit's
# tolerance: channels within 8 on every pixel) and differs from A's;
# the same again when B is opened a second time.  Nothing waits on the
# window manager's focus.  Skipped (77) without Xvfb or openbox.
# Usage: xvfb_open.sh LUMIDOR A.ykvx B.ykvx
set -u
lumidor=$(realpath "$1") first=$2 second=$3
export ZANDROVI=${ZANDROVI:-$(cd "$(dirname "$0")/../../.." && pwd)/suite}  # the button images
for p in Xvfb openbox; do command -v "$p" >/dev/null || { echo "no $p"; exit 77; }; done
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work"/*.out 2>/dev/null | grep -v propagateSizeHints; exit 1; }
shots=${LUMIDOR_SHOTS:-$work}
: > "$work/display"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")" HOME="$work"
unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
pids+=($!)
cp "$first" "$work/a.ykvx"
cp "$second" "$work/b.ykvx"
cd "$work"
# Each scene as given at start.
for s in a b; do
  printf '%s\n' "snapshot 0 $shots/open_${s}_start.png" "menu 40007" > "start_$s.txt"
  LUMIDOR_SCRIPT=$work/start_$s.txt timeout 60 "$lumidor" "$s.ykvx" > "start_$s.out" 2>&1 || fail "lumidor $s.ykvx"
done
# A, then B through File > Open, twice.
printf '%s\n' "snapshot 0 $shots/open_a_before.png" \
  "menu 40003" "choose $work/b.ykvx" "snapshot 0 $shots/open_b_menu.png" \
  "menu 40003" "choose $work/b.ykvx" "snapshot 0 $shots/open_b_again.png" "menu 40007" > open.txt
LUMIDOR_SCRIPT=$work/open.txt timeout 60 "$lumidor" a.ykvx > open.out 2>&1 || fail "File > Open run"
/usr/bin/python3 - "$shots" <<'PY' || fail "pictures"
import sys
from PIL import Image, ImageChops
d = sys.argv[1]
pic = lambda n: Image.open(f"{d}/open_{n}.png").convert("RGB")
def differ(a, b):
    if a.size != b.size:
        return 1.0
    px = list(ImageChops.difference(a, b).getdata())
    return sum(1 for c in px if max(c) > 8) / len(px)
a, b = pic("a_start"), pic("b_start")
assert differ(a, b) > 0.01, f"the two scenes draw alike ({differ(a, b):.3f} of the pixels differ)"
assert differ(pic("a_before"), a) < 0.005, "A is not drawn as at start before the Open"
for n, what in (("b_menu", "File > Open"), ("b_again", "File > Open of the same file again")):
    p = pic(n)
    print(f"{what}: {differ(p, b):.4f} of the pixels differ from B at start, {differ(p, a):.4f} from A")
    assert differ(p, b) < 0.005, f"{what}: {differ(p, b):.3f} of the pixels differ from B drawn at start"
    # Nothing of A's drawing state is kept: not a pixel differs (the axes'
    # shade came from A's last material).
    assert differ(p, b) == 0, f"{what}: {differ(p, b) * len(p.getdata()):.0f} pixels differ from B drawn at start"
    assert differ(p, a) > 0.01, f"{what}: the picture is still A's"
PY
exit 0
