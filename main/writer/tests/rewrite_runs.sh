#!/bin/bash
# Every bundled example read through the model and written back by the
# writer, then one cycle of zdvk on the source and on the rewritten file:
# both read, and both give the same summary.  zdvk is run a second time on
# the file it wrote itself.  The flipping-ratio job with a copied pattern
# is written as the one pattern the reader takes, and runs.
# Usage: rewrite_runs.sh DRIVER ZDVK EXAMPLES_DIR
set -u
driver=$1 zdvk=$2 examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The summary without its dates, times and file names.
summary() { grep -v -E "Date|Time|minutes|=> *PCR|Files|DAT-file|^ *=> *- " "$1"; }

# A copy of FOLDER in $work/NAME with one cycle in CODE.pcr; BEFORE
# (code:data) is a job of the folder whose outputs CODE reads.
prepare() {  # NAME FOLDER CODE DATA BEFORE
  rm -rf "${work:?}/$1" && cp -r "$2" "$work/$1" && cd "$work/$1" || fail "no work folder"
  awk 'f { sub(/^ *[0-9]+/, sprintf("%3d", 1)); f = 0 } /^!NCY/ { f = 1 } { print }' "$3.pcr" > one.pcr &&
    mv one.pcr "$3.pcr"
  if [ -n "$5" ]; then
    timeout 120 "$zdvk" "${5%%:*}" "${5#*:}" > before.txt 2>&1 < /dev/null || fail "$3: the job $5 before it: $(tail -3 before.txt)"
  fi
}

run() {  # CASE CODE DATA: zdvk in the current folder, its summary kept in CASE.sum
  timeout 120 "$zdvk" "$2" "$3" > "zdvk-$1.txt" 2>&1 < /dev/null
  local rc=$?
  grep -q "Error reading" "zdvk-$1.txt" && fail "$1: zdvk cannot read $2.pcr: $(grep -A3 'Error reading' "zdvk-$1.txt")"
  [ $rc -eq 0 ] && [ -s "$2.sum" ] || fail "$1: zdvk failed ($rc): $(tail -5 "zdvk-$1.txt")"
  summary "$2.sum" > "$work/$1.sum"
}

cases=0
while read -r folder code data before; do
  [ -z "$folder" ] && continue
  prepare source "$examples/$folder" "$code" "$data" "${before:-}"
  run "$code-source" "$code" "$data"
  run "$code-again" "$code" "$data"
  prepare rewritten "$examples/$folder" "$code" "$data" "${before:-}"
  "$driver" rewrite "$code" "$data" > driver.txt 2>&1 || fail "$code: the driver: $(cat driver.txt)"
  run "$code-rewritten" "$code" "$data"
  diff "$work/$code-source.sum" "$work/$code-rewritten.sum" > "$work/diff.txt" ||
    fail "$code: the rewritten file gives another summary: $(head -20 "$work/diff.txt")"
  echo "$folder/$code: read back and refined as its source"
  cases=$((cases + 1))
done <<'EOF'
brucite brucite brucite.xy
brucite brucite_aniso_size brucite.xy
brucite brucite_pm brucite.xy
brucite brucite_res brucite.xy
brucite brucite_spr brucite.xy
brucite brucite_sa brucite_sa.int brucite_spr:brucite.xy
flipping dz2 dz2.int
magnetic afm afm.dat
nickel_tof nickel_tof nickel_2banks.dat
zn2dobdc zn2dobdc zn2dobdc.dat
zn2dobdc zn2dobdc_atoms zn2dobdc.dat
zn2dobdc zn2dobdc_rigid zn2dobdc.dat
EOF
[ "$cases" -eq "$(ls "$examples"/*/*.pcr | wc -l)" ] || fail "$cases cases for $(ls "$examples"/*/*.pcr | wc -l) examples"

# The flipping-ratio job with its pattern copied: one pattern is written.
prepare copied "$examples/flipping" dz2 dz2.int ""
cp dz2.int copy.int
"$driver" pattern dz2 dz2.int copy.int > driver.txt 2>&1 || fail "dz2 copy: the driver: $(cat driver.txt)"
grep -q "^NPATT  *1 " dz2.pcr || fail "dz2 copy: not written with one pattern: $(head -4 dz2.pcr)"
grep -q "copy.int" dz2.pcr && fail "dz2 copy: the copied pattern's file is written"
run dz2-copied dz2 dz2.int
grep -E "factor|Chi2 =" "$work/dz2-copied.sum" > "$work/a.txt"
grep -E "factor|Chi2 =" "$work/dz2-source.sum" > "$work/b.txt"
[ "$(grep -c RFlip "$work/a.txt")" -eq 2 ] && diff "$work/a.txt" "$work/b.txt" > /dev/null ||
  fail "dz2 copy: other agreement factors: $(cat "$work/a.txt")"
echo "flipping/dz2 with a copied pattern: written as one pattern, refined as its source"
exit 0
