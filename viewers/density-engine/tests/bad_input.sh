#!/bin/bash
# quendal on bad input after a good run: a non-zero exit, the control file and
# the fault on the screen, the listing of the failed run up to its failure,
# and the map and exchange files of the good run left as they were.
# Usage: bad_input.sh QUENDAL
set -u
quendal=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '1 0 0 10 9 0\n0 1 0 3 3 0\n0 0 1 2 2 0\n' > m.fou
good='titl single wave\ncell 10 10 10 90 90 90\nspgr P 1\nfour fobs\nf000 100\nfile fou\nfile bin\nscan 2\n'
printf "$good" > m.inp
"$quendal" m.inp > good.out 2>&1 || { echo "FAIL: the good run"; cat good.out; exit 1; }
files="m.bin m.vts m.pdb m.pgrid m.pks"
before=$(md5sum $files) || exit 1
grep -q "Quendal Program finished OK" m.fout || { echo "FAIL: no OK in the good listing"; exit 1; }
rm m.fout
status=0
check() {  # what, control-file text (printf format), fault on the screen
  printf "$2" > m.inp
  local out rc
  out=$(timeout 30 "$quendal" m.inp < /dev/null 2>&1)
  rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ]; then
    echo "FAIL: $1: exit status $rc"; status=1
  elif [[ "$out" != *"$3"* || "$out" != *"Quendal Program finished in Error on m.inp"* ]]; then
    echo "FAIL: $1: the screen does not name m.inp and '$3':"; echo "$out"; status=1
  else
    echo "ok   $1"
  fi
  [ "$(md5sum $files)" == "$before" ] || { echo "FAIL: $1: files of the good run replaced"; status=1; }
  if ! grep -qF "$3" m.fout || ! grep -q "Quendal Program finished in Error" m.fout; then
    echo "FAIL: $1: the listing does not hold the fault and the end line"; status=1
  fi
  rm -f m.fout
}
check "empty control file" '' "You must provide cell parameters"
check "binary control file" '\000\001\002\003\377\376' "Unknown command name"
check "unknown keyword" "${good}bogus 1\n" "Control file m.inp, line 9: bogus 1"
check "short cell line" 'cell 10 10 10 90 90\nspgr P 1\nfour fobs\nfile fou\nfile bin\n' \
  "Message Error: Cell Parameters in Input File"
check "missing reflection file" "${good/file fou/file fou absent.fou}" "Opening the HKL - F's Data File: absent.fou"
exit $status
