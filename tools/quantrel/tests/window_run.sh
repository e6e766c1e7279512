#!/bin/bash
# Every button of quantrel scripted offscreen with its refusals answered, the
# "Write into File" box ticked, unticked and ticked again, dialog 103 by OK and
# by Cancel; the output file checked and pictures of the dialogs kept.
set -u
exe=$1
suite=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen HOME=$work ZANDROVI=$suite
cat > run.txt <<'S'
snapshot 0 start.png
button 1009 102
box 1 The symbol or the number of a group must be given
button 1008 102
box 1 The symbol of a Crystallographic Space Group must be given!
field 1027 102 1
field 1001 102 Pn'ma'
button 1009 102
snapshot 0 go.png
button 1006 102
snapshot 0 operators.png
button 1006 102
field 1042 102 0.1 0.25 0.3 1 2 3
button 1040 102
snapshot 0 orbit.png
field 1042 102 0.1 0.25
button 1040 102
box 1 The coordinates in (x,y,z)-field are not correct!
field 1054 102 1
field 1011 102 548
button 1002 102
snapshot 0 full.png
field 1011 102 0
button 1002 102
box 1 Bad Magnetic Space Group Number
field 1001 102 62
button 1008 102
button 1026 102
snapshot 0 family.png
button 1004 102
snapshot modal select_start.png
field 1039 103
field 1047 103
button 2 103
snapshot 0 cancel.png
button 1004 102
field 1031 103
field 1053 103
snapshot modal select.png
button 1 103
snapshot 0 list.png
field 1045 102 5 5
field 1048 102 90 90 90
button 1051 102
box 1 Bad unit cell parameters!
field 1045 102 5 5 5
field 1043 102
button 1051 102
snapshot 0 metrics.png
field 1001 102 Q'x
button 1009 102
box 1 illegal
field 1027 102 0
button 1006 102
field 1027 102 1
button 1006 102
button 1055 102
S
QUANTREL_SCRIPT=run.txt "$exe" > out.txt 2>&1 || fail "scripted run: $(cat out.txt)"
for p in start go operators orbit full family select_start cancel select list metrics; do
  [ -s $p.png ] || fail "no picture $p.png"
done
f=Pyrvant.txt
[ -s $f ] || fail "no $f"
head -1 $f | grep -qx "  ---------------------------------------------" || fail "header of $f"
n=$(grep -c "Full List of Symmetry Operators and Symbols of Group: Pn'ma'" $f)
[ "$n" = 2 ] || fail "$n operator lists in $f (two, then unticked and ticked again: 2 expected)"
n=$(grep -c "  2:   0.600000  0.250000  0.200000  M=   0.000000  2.000000  0.000000" $f)
[ "$n" = 2 ] || fail "$n orbits in $f (a refused orbit writes the text again: 2 expected)"
grep -q "Full information on Magnetic Space Group: 62.450" $f || fail "full information in $f"
grep -q "List of the OG Family of Magnetic Space Group: 62" $f || fail "OG family in $f"
grep -q "List of the BNS Family" $f && fail "BNS family written to $f"
grep -q "List of Magnetic Space Group" $f && fail "list by system written to $f"
grep -q "Direct Cell Volume =     125.0000" $f || fail "metrics in $f"
# No database: its message in a box, then the program ends.
mkdir -p empty/Docs
echo "box 1 Error opening the data base" > nodb.txt
ZANDROVI=$work/empty QUANTREL_SCRIPT=nodb.txt "$exe" > out.txt 2>&1
[ $? = 1 ] || fail "no database: $(cat out.txt)"
[ -n "${QUANTREL_PICTURES:-}" ] && cp ./*.png "$QUANTREL_PICTURES"/
echo "quantrel window run passed"
