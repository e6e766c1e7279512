#!/bin/bash
# Scripted offscreen runs of habrinel: a k search with the tolerance question
# answered and a picture taken, the file selector in a folder with a dot,
# bad input that keeps the older results file.
set -u
habrinel=$1
data=$(cd "$(dirname "$0")"/data && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen HOME=$work
unset ZANDROVI
cp "$data/kvec.sat" "$data/ortho.sat" .
printf 'field 0 1 n\nsnapshot 1 search.png\nfield 0 1 x\n' > s1.txt
HABRINEL_SCRIPT=s1.txt "$habrinel" kvec > out1.txt 2>&1 || fail "k search: $(tail -3 out1.txt)"
[ -s search.png ] || fail "no picture of the window"
grep -q "Best R-factor:" kvec.hbn || fail "no best k in kvec.hbn"
cp search.png "${HABRINEL_PICTURES:-$work}/" 2>/dev/null

mkdir run.v2 && cp ortho.sat run.v2/fe.sat
printf 'selector %s\nfield 0 1 x\n' "$work/run.v2/fe.sat" > s2.txt
HABRINEL_SCRIPT=s2.txt "$habrinel" > out2.txt 2>&1 || fail "selector run: $(tail -3 out2.txt)"
grep -q "The best cell is: 2a x 1b x 3c" run.v2/fe.hbn || fail "no run.v2/fe.hbn with 2a x 1b x 3c"

# bad input: one message, status not 0, the older file kept
sed '2s/^4 /41 /' ortho.sat > bad.sat
echo OLD > bad.hbn
printf 'snapshot 1 bad.png\nfield 0 1 x\n' > s3.txt
HABRINEL_SCRIPT=s3.txt "$habrinel" bad > out3.txt 2>&1 && fail "bad input ended with status 0"
[ "$(cat bad.hbn)" = OLD ] || fail "bad.hbn was changed"
[ -s bad.png ] || fail "no picture of the refusal"
cp bad.png "${HABRINEL_PICTURES:-$work}/" 2>/dev/null
# a cancelled selector: the empty name is not found
printf 'selector\nfield 0 1 x\n' > s4.txt
HABRINEL_SCRIPT=s4.txt "$habrinel" > out4.txt 2>&1 && fail "a cancelled selector ended with status 0"
echo "habrinel window runs: all passed"
