#!/bin/bash
# ovrin under Xvfb with openbox at 1024x768 and 1600x1000, driven by the
# kit's script: the control file viewed in the kit's editor opens in its own
# window holding the file (the main window keeps its panel: the offscreen
# tests check it); the instrumental page and the box that names a missing
# resolution file are photographed.  Pictures are left in OUTDIR.
# Skipped (77) when Xvfb or openbox is missing.
# Usage: xvfb_views.sh OVRIN BRUCITE_RES.pcr OUTDIR
set -u -o pipefail
ovrin=$1 fixture=$2 out=$3
for p in Xvfb openbox; do command -v "$p" >/dev/null || { echo "no $p"; exit 77; }; done
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/out.txt" 2>/dev/null; exit 1; }
mkdir -p "$out"
for size in 1024x768 1600x1000; do
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  pids+=($xvfb)
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")" HOME="$work"
  unset QT_QPA_PLATFORM
  openbox >/dev/null 2>&1 &
  wm=$!
  pids+=($wm)
  sleep 0.5
  rm -rf "$work/job" && mkdir "$work/job" && cd "$work/job" || fail "no folder"
  cp "$fixture" res.pcr   # its brucite.irf is not beside it
  cat > script.txt <<STEPS
snapshot modal $out/missing_irf_$size.png
box 1 brucite.irf
snapshot 0 $out/main_$size.png
menu 40023
snapshot 1 $out/view_pcr_$size.png
snapshot 1 shown.txt
close 1
snapshot 0 $out/main_after_view_$size.png
button 1030 181
button 1127 124
snapshot dialog 131 $out/instrumental_$size.png
button 2 131
button 2 104
menu 40005
STEPS
  OVRIN_SCRIPT=script.txt timeout 60 "$ovrin" res.pcr > "$work/out.txt" 2>&1 || fail "$size: ovrin ended with status $?"
  for f in missing_irf main view_pcr main_after_view instrumental; do
    [ -s "$out/${f}_$size.png" ] || fail "$size: no picture $f"
  done
  grep -q "^brucite.irf" shown.txt || fail "$size: the viewer does not hold the control file"
  cd "$work"
  kill "$wm" "$xvfb" 2>/dev/null
  wait "$wm" "$xvfb" 2>/dev/null
  pids=()
done
exit 0
