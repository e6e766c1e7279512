#!/usr/bin/env bash
# Runs wzdvk offscreen on the bundled brucite example and saves pictures of
# the main window: at start, after "Load" and the run, zoomed by a rubber
# band, and reset by the right button.  Usage:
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
cat > "$run/steps.txt" <<STEPS
snapshot root $out/wzdvk-start.png
menu 40001
selector $run/brucite.pcr
selector $run/brucite.xy
snapshot root $out/wzdvk-run.png
drag plot 0.17 0.80 0.35 0.25
snapshot root $out/wzdvk-zoom.png
click plot 3 0.5 0.5
snapshot root $out/wzdvk-reset.png
menu 40004
STEPS
# A scratch HOME: the settings file of the person running this is left alone.
(cd "$run" && HOME="$run" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$run/steps.txt" "$wzdvk" > "$run/screen.txt" 2>&1) || {
  echo "wzdvk-screenshots: wzdvk failed:" >&2
  grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR "$run/screen.txt" >&2 || true
  exit 1
}
for p in start run zoom reset; do
  if [ ! -s "$out/wzdvk-$p.png" ]; then
    echo "wzdvk-screenshots: no picture $out/wzdvk-$p.png" >&2
    exit 1
  fi
done
echo "wzdvk-screenshots: pictures in $out"
