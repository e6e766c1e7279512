#!/usr/bin/env bash
# kirenza on inputs it cannot use: a non-zero exit, a message that says what
# is wrong, and the results of an earlier run left as they were.
# Usage: kirenza_bad_input.sh KIRENZA
set -euo pipefail
kirenza="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/kirenza-bad.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "kirenza_bad_input: $*" >&2; cat "$work/screen.txt" >&2; exit 1; }
cd "$work"
check() {  # name, expected text of the message; the input is in fe.smb
  printf 'earlier listing\n' > fe.bsr
  printf 'earlier blocks\n' > fe.zdvr
  status=0
  "$kirenza" fe > screen.txt 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "$1: status $status"
  grep -qF -- "$2" screen.txt || fail "$1: no message \"$2\""
  [ "$(cat fe.bsr)" = "earlier listing" ] || fail "$1: fe.bsr replaced"
  [ "$(cat fe.zdvr)" = "earlier blocks" ] || fail "$1: fe.zdvr replaced"
}
: > fe.smb
check "empty input" "fe.smb is empty"
printf 'SPGR  P m -3 m\n\0\1\2\3KVEC 0 0 0\n' > fe.smb
check "binary input" "fe.smb is not a text file"
printf 'SPGR  P m -3 m\nATOM A A 0.1 0.2 0.3\n' > fe.smb
check "no KVEC" "fe.smb has no KVEC line"
for k in "nan 0 0" "0 inf 0" "0 0 -nan"; do
  printf 'SPGR  P m -3 m\nKVEC %s X\n' "$k" > fe.smb
  check "k = $k" "fe.smb, line 2: the components of k must be finite numbers"
done
# A SUBL site that is not one orbit: both positions named on the screen.
printf 'SPGR  P 1 21/c 1\nKVEC 0 0 0 G\nSUBL Fe 2\nAt   0.1 0.2 0.3\nAt   0.5 0.5 0.5\n' > fe.smb
check "SUBL not one orbit" " => The atom at (  0.5000  0.5000  0.5000) does not belong to the same sublattice as that of (  0.1000  0.2000  0.3000)"
# Three components and a label are taken.
printf 'SPGR  P m -3 m\nKVEC 0.5 0 0  X\n' > fe.smb
"$kirenza" fe > screen.txt 2>&1 || fail "three components and a label: status $?"
grep -q "Propagation vector:  *0.5000  *0.0000  *0.0000" fe.bsr || fail "k not (0.5,0,0)"
# Three components are read; what follows them is passed over, the label is
# the last two characters of the line.
for kv in "0.5 0 0 0.25 X" "0.5,0,0,1/4 X"; do
  printf 'SPGR  P m -3 m\nKVEC %s\n' "$kv" > fe.smb
  "$kirenza" fe > screen.txt 2>&1 || fail "KVEC $kv: status $?"
  grep -q "Propagation vector:  *0.5000  *0.0000  *0.0000" fe.bsr || fail "KVEC $kv: k not (0.5,0,0)"
  grep -qx " => BZ-point labelled as  X" fe.bsr || fail "KVEC $kv: label not \" X\""
done
exit 0
