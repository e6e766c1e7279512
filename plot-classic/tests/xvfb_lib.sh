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
mkdir -p "$HOME"
start_openbox
