# cardomex's window tests under openbox, on the display of their own that
# tests/support/xvfb_run.sh gives them: the window manager, the clean-up and
# the window search.  Sourced after `prog zdvk root` are set; makes `work`
# (scratch), `shots` (pictures, CARDOMEX_SHOTS when set), `pids` and fail();
# exits 77 without Xvfb, openbox or xdotool; leaves brucite.prf (written by
# zdvk) in $work.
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
[ -n "${DISPLAY:-}" ] || fail "no display: run through tests/support/xvfb_run.sh"
export HOME=$work/home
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
