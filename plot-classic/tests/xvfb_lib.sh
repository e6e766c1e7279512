# cardomex under Xvfb with openbox: the display, the window manager, the
# clean-up and the window search shared by the window tests.  Sourced after
# `prog zdvk root` are set; makes `work` (scratch), `shots` (pictures,
# CARDOMEX_SHOTS when set), `pids` and fail(); exits 77 without Xvfb,
# openbox or xdotool; leaves brucite.prf (written by zdvk) in $work.
for t in Xvfb openbox xdotool; do command -v $t >/dev/null || { echo "SKIP: $t is not installed"; exit 77; }; done
work=$(mktemp -d)
shots=${CARDOMEX_SHOTS:-$work}
mkdir -p "$shots"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
cp "$root"/examples/brucite/brucite.pcr "$root"/examples/brucite/brucite.xy "$work"/
(cd "$work" && ZANDROVI="$root/suite" "$zdvk" brucite brucite.xy >/dev/null 2>&1) || fail "zdvk brucite"
disp=
for n in $(seq ${first_display:-161} $((${first_display:-161} + 59))); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { disp=$n; break; }
done
[ -n "$disp" ] || fail "no free display"
Xvfb :$disp -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=:$disp HOME=$work/home
unset CARDOMEX ZANDROVI CARDOMEX_SCRIPT QT_QPA_PLATFORM
mkdir -p "$HOME"
for i in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
find_window() {  # name: a visible window of that name, waiting up to 20 s
  local w=
  for i in $(seq 200); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}
