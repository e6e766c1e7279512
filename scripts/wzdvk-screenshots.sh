#!/usr/bin/env bash
# Runs wzdvk offscreen on the bundled brucite example and saves pictures of
# the main window: at start, after "Load" (which runs), zoomed by a rubber
# band, and reset by the right button; then the sequential options dialog
# (101), the error box of a series without data files, the stop box of a
# sequential command line without numbers, and the Info Window.  Usage:
#   scripts/wzdvk-screenshots.sh [OUT_DIR]     (default: build/screenshots)
# Exits non-zero when wzdvk fails, the script fails or a picture is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TELK_BUILD_DIR:-$root/build}"
out="${1:-$build/screenshots}"
wzdvk="$build/main/wzdvk/wzdvk"
if [ ! -x "$wzdvk" ]; then
  echo "wzdvk-screenshots: $wzdvk is not built" >&2
  exit 1
fi
mkdir -p "$out"
out="$(cd "$out" && pwd)"
run="$(mktemp -d "${TMPDIR:-/tmp}/wzdvk-shots.XXXXXX")"
trap 'rm -rf "$run"' EXIT
cp "$root/examples/brucite/brucite.pcr" "$root/examples/brucite/brucite.xy" "$run/"
cp "$run/brucite.xy" "$run/brucite.dat"  # found by the control file's code
cat > "$run/steps.txt" <<STEPS
snapshot root $out/wzdvk-start.png
menu 40001
selector $run/brucite.pcr
snapshot root $out/wzdvk-run.png
drag plot 0.17 0.80 0.35 0.25
snapshot root $out/wzdvk-zoom.png
click plot 3 0.5 0.5
snapshot root $out/wzdvk-reset.png
menu 40005
menu 40001
field 1007 101 brucite
field 1009 101 scan
field 1011 101 .xy
field 1014 101 1
field 1015 101 3
field 1017 101 1
snapshot modal $out/wzdvk-dialog101.png
button 1 101
snapshot modal $out/wzdvk-error-box.png
box 1
menu 40004
STEPS
cat > "$run/stop.txt" <<STEPS
snapshot modal $out/wzdvk-stop-box.png
box 1
STEPS
# A scratch HOME: the settings file of the person running this is left alone.
(cd "$run" && HOME="$run" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$run/steps.txt" "$wzdvk" > "$run/screen.txt" 2>&1) || {
  echo "wzdvk-screenshots: wzdvk failed:" >&2
  grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR "$run/screen.txt" >&2 || true
  exit 1
}
# A sequential line without numbers ends the program after the stop box.
status=0
(cd "$run" && HOME="$run" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$run/stop.txt" "$wzdvk" seq brucite > "$run/stop-screen.txt" 2>&1) || status=$?
if [ "$status" != 1 ]; then
  echo "wzdvk-screenshots: the stop box run ended with status $status, not 1:" >&2
  grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR "$run/stop-screen.txt" >&2 || true
  exit 1
fi
QT_QPA_PLATFORM=offscreen "$build/main/wzdvk/wzdvk_info_window" "$out/wzdvk-info-window.png" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)
for p in start run zoom reset dialog101 error-box stop-box info-window; do
  if [ ! -s "$out/wzdvk-$p.png" ]; then
    echo "wzdvk-screenshots: no picture $out/wzdvk-$p.png" >&2
    exit 1
  fi
done
echo "wzdvk-screenshots: pictures in $out"
