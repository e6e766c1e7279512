#!/bin/bash
# Pattern 1 and phase 1 of the examples copied through the model (the
# driver reads the file, copies, raises the count and writes it), then three
# cycles of zdvk: the copied pattern gives the R factors of pattern 1, the
# copied phase the Bragg R factors and reflections of phase 1.  The copied
# pattern reads a copy of the data file (two patterns that name one file
# read its patterns in turn).
# Usage: copy_runs.sh DRIVER ZDVK EXAMPLES_DIR
set -u
driver=$1 zdvk=$2 examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The COUNT lines of FILE after the last line that holds TEXT.
after() { grep -A"$3" -F -- "$2" "$1" | tail -n "$3"; }

patterns=0 phases=0
run() {  # CASE MODE: the copy made and refined in $work/run
  local folder=$examples/$(dirname "$1") code=$(basename "$1") mode=$2
  data=$(cd "$folder" && ls ./*.dat ./*.xy 2>/dev/null | head -1)
  data=$(basename "${data:-$code}")
  rm -rf "$work/run" && cp -r "$folder" "$work/run" && cd "$work/run" || fail "no work folder"
  cp "$data" "copy.${data##*.}"
  awk 'f { sub(/^ *[0-9]+/, sprintf("%3d", 3)); f = 0 } /^!NCY/ { f = 1 } { print }' "$code.pcr" > three.pcr &&
    mv three.pcr "$code.pcr"
  "$driver" "$mode" "$code" "$data" "copy.${data##*.}" > driver.txt 2>&1 || fail "$1 $mode: the driver: $(cat driver.txt)"
  timeout 120 "$zdvk" "$code" "$data" > zdvk.txt 2>&1 < /dev/null
  grep -q "Error reading" zdvk.txt && fail "$1 $mode: zdvk cannot read the copy: $(tail -5 zdvk.txt)"
  [ -s "$code.sum" ] || fail "$1 $mode: zdvk wrote no summary: $(tail -5 zdvk.txt)"
  out=$work/run/$code.out pcr=$work/run/$code.pcr
}

for case in brucite/brucite brucite/brucite_aniso_size zn2dobdc/zn2dobdc magnetic/afm nickel_tof/nickel_tof; do
  run "$case" pattern
  last=$(cat driver.txt)
  grep -q "^NPATT *$last " "$pcr" || fail "$case: the copy is not written in the several-pattern layout"
  a=$(after zdvk.txt "R-factors for Pattern: 1" 1)
  b=$(after zdvk.txt "R-factors for Pattern: $last" 1)
  [ -n "$a" ] && [ "$a" = "$b" ] || fail "$case: pattern $last is not pattern 1: '$a' / '$b'"
  echo "$case: pattern $last gives the R factors of pattern 1: $a"
  patterns=$((patterns + 1))
done

for case in brucite/brucite brucite/brucite_aniso_size zn2dobdc/zn2dobdc zn2dobdc/zn2dobdc_rigid magnetic/afm nickel_tof/nickel_tof; do
  run "$case" phase
  nph=$(cat driver.txt)
  a=$(after "$out" "$(printf ' => Phase:%3d ' 1)" 2)
  b=$(after "$out" "$(printf ' => Phase:%3d ' "$nph")" 2)
  [ -n "$a" ] && [ "$a" = "$b" ] || fail "$case: phase $nph is not phase 1: '$a' / '$b'"
  # One pattern: one count of reflections per phase, in phase order.
  counts=$(grep "The number of reflections generated is:" "$out")
  if [ "$(echo "$counts" | wc -l)" -eq "$nph" ]; then
    [ "$(echo "$counts" | head -1)" = "$(echo "$counts" | tail -1)" ] || fail "$case: other reflections: $counts"
  fi
  echo "$case: phase $nph gives the Bragg R factors of phase 1: $(echo "$a" | head -1)"
  phases=$((phases + 1))
done
[ "$patterns" -ge 4 ] && [ "$phases" -ge 5 ] || fail "only $patterns pattern and $phases phase copies ran"
exit 0
