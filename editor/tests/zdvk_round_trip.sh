#!/bin/bash
# Every control file of the examples opened and saved by ovrin (no edit),
# then refined by zdvk beside the original (with the data file the examples'
# runs give it): the same R factors, line for line of the summary (within 5 % where the
# save turned Aut on, which has zdvk number the codes and impose the ties
# of symmetry itself).  A file ovrin cannot open (a companion file missing) is
# named and skipped; at least one per example folder must run.
# Then each further FILE.pcr=DATA (single-pattern fixtures that name no data
# file): saved by ovrin, zdvk reads it with DATA as before and its cycles
# print the same R factors.
# Usage: zdvk_round_trip.sh OVRIN ZDVK EXAMPLES_DIR [FILE.pcr=DATA ...]
set -u
ovrin=$1 zdvk=$2 examples=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen HOME=$work
printf 'menu 40008\nmenu 40005\n' > "$work/save.txt"
# Two runs with as many R-factor lines whose results agree within 5 %: the
# summaries line for line, the cycles by their last one (once zdvk numbers the
# codes itself the cycles take another path to the same minimum).
close_r() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import re, sys
a, b = (open(f).read().splitlines() for f in sys.argv[1:3])
num = lambda l: [float(x) for x in re.findall(r"-?\d+\.\d+", l)]
last = lambda v: v[-2:] if any("R-Factors:" in l for l in v) else v  # cycle by cycle: the last; a summary: all
ok = len(a) == len(b) and all(len(num(x)) == len(num(y)) and
     all(abs(u - v) <= 0.05 * max(abs(u), abs(v), 1e-9) for u, v in zip(num(x), num(y))) for x, y in zip(last(a), last(b)))
sys.exit(0 if ok else 1)
PY
}
ran=0
for pcr in "$examples"/*/*.pcr; do
  folder=$(dirname "$pcr") code=$(basename "$pcr" .pcr) name=$(basename "$folder")/$code
  rm -rf "$work/a" "$work/b"
  cp -r "$folder" "$work/a" && cp -r "$folder" "$work/b"
  # A box means ovrin could not read it (no scripted answer: the run fails).
  if ! (cd "$work/b" && OVRIN_SCRIPT="$work/save.txt" timeout 60 "$ovrin" "$code.pcr" > ovrin.txt 2>&1); then
    echo "skipped $name: $(tail -1 "$work/b/ovrin.txt")"
    continue
  fi
  cmp -s "$work/a/$code.pcr" "$work/b/$code.pcr" && echo "note: $name saved unchanged"
  # The data file as the examples' runs name it: the folder's pattern (.dat, then .xy), else the code's.
  data=$(cd "$folder" && ls ./*.dat ./*.xy 2>/dev/null | head -1)
  data=$(basename "${data:-$code}")
  for side in a b; do
    (cd "$work/$side" && timeout 250 "$zdvk" "$code" "$data" > zdvk.txt 2>&1 < /dev/null)
  done
  [ -s "$work/a/$code.sum" ] || { echo "skipped $name: zdvk wrote no summary for the original"; continue; }
  grep "Rp:" "$work/a/$code.sum" > "$work/a/r.txt"
  grep "Rp:" "$work/b/$code.sum" > "$work/b/r.txt" 2>/dev/null
  [ -s "$work/a/r.txt" ] || { echo "skipped $name: no R factors"; continue; }
  if ! cmp -s "$work/a/r.txt" "$work/b/r.txt"; then
    # ovrin's load turns Aut on: a file that had it off is then numbered, and
    # its symmetry ties imposed, by zdvk itself; its R factors agree within 5 %.
    if ! close_r "$work/a/r.txt" "$work/b/r.txt"; then
      diff "$work/a/r.txt" "$work/b/r.txt"; fail "$name: other R factors after ovrin's save"
    fi
    echo "R factors within 5 % (Aut switched on): $name ($(wc -l < "$work/a/r.txt") lines)"
  else
    echo "same R factors: $name ($(wc -l < "$work/a/r.txt") lines)"
  fi
  ran=$((ran + 1))
done
[ "$ran" -ge 8 ] || fail "only $ran control files ran"
for spec in "$@"; do
  pcr=${spec%=*} data=${spec##*=} code=$(basename "${spec%=*}" .pcr)
  rm -rf "$work/a" "$work/b"
  cp -r "$(dirname "$pcr")" "$work/a" && cp -r "$(dirname "$pcr")" "$work/b"
  (cd "$work/b" && OVRIN_SCRIPT="$work/save.txt" timeout 60 "$ovrin" "$code.pcr" > ovrin.txt 2>&1) ||
    fail "$code: ovrin could not open and save it"
  for side in a b; do
    (cd "$work/$side" && timeout 250 "$zdvk" "$code" "$data" > zdvk.txt 2>&1 < /dev/null)
    grep "R-Factors:\|Rp:" "$work/$side/zdvk.txt" > "$work/$side/r.txt"
  done
  grep -q "Error reading" "$work/b/zdvk.txt" && { cat "$work/b/zdvk.txt"; fail "$code: zdvk cannot read ovrin's save"; }
  [ -s "$work/a/r.txt" ] || fail "$code: no R factors from the original"
  if ! cmp -s "$work/a/r.txt" "$work/b/r.txt"; then
    close_r "$work/a/r.txt" "$work/b/r.txt" || { diff "$work/a/r.txt" "$work/b/r.txt"; fail "$code: other R factors after ovrin's save"; }
    echo "R factors within 5 % (Aut switched on): $code ($(wc -l < "$work/a/r.txt") lines)"
  else
    echo "same R factors: $code ($(wc -l < "$work/a/r.txt") lines)"
  fi
done
exit 0
