#!/bin/bash
# Every button of symmetry_calculator scripted offscreen, with its refusals
# answered; pictures of the panel after Go and after the orbit listing.
set -u
calc=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen HOME=$work
cat > run.txt <<'S'
snapshot 0 start.png
button 1006 102
snapshot 0 no_operators.png
button 1009 102
field 1008 102 C 1 2/c 1
button 1009 102
snapshot 0 go.png
field 1046 102
button 1006 102
button 1002 102
button 1039 102
button 1040 102
box 1 The coordinates in (x,y,z)-field are not correct!
field 1042 102 0.1 1/4 0.3
button 1040 102
snapshot 0 orbit.png
field 1008 102 Q 99 zz
snapshot 0 before_refused.png
button 1009 102
box 1
snapshot 0 refused_go.png
field 1037 102 x,y,;zz
snapshot 0 before_generators.png
button 1004 102
box 1
snapshot 0 refused_generators.png
field 1037 102
button 1004 102
box 1 You need introduce generators
field 1037 102 -x,-y,z;-x,y,-z;-x,-y,-z
button 1004 102
field 1045 102 5 5
field 1048 102 90 90 90
button 1051 102
box 1 Bad unit cell parameters!
field 1045 102 5.1 6.2 7.3
field 1043 102 2a,b,c;0,0,0
button 1051 102
snapshot 0 metrics.png
close 0
S
SYMMETRY_CALCULATOR_SCRIPT=run.txt "$calc" > out.txt 2>&1 || fail "scripted run: $(cat out.txt)"
for p in go orbit metrics; do [ -s $p.png ] || fail "no picture $p.png"; done
# Before any group the text box is empty, and the operator listing leaves it so.
cmp -s start.png no_operators.png || fail "the text box at start is not empty"
# A refused symbol or generator list leaves the panel and the text box as they were.
cmp -s before_refused.png refused_go.png || fail "a refused Go redrew the window"
cmp -s before_generators.png refused_generators.png || fail "refused generators redrew the window"
[ -n "${CALCULATOR_PICTURES:-}" ] && cp go.png orbit.png metrics.png "$CALCULATOR_PICTURES"/
echo "symmetry_calculator window run passed"
