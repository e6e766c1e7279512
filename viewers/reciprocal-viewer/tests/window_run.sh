#!/bin/bash
# Scripted offscreen runs of quelvane: a structure's planes (PNG and SVG), a
# second view axis, the 3-D lattice turned; electron-diffraction planes and
# the cell search from them; a file with a bad D_MIN answered by its box.
set -u
quelvane=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cp "$data"/p21c.tkr "$data"/ortho_ed.tkr "$data"/ortho_ed.eld "$work"/
export QT_QPA_PLATFORM=offscreen HOME=$work
shots=${QUELVANE_SHOTS:-$work}
# Window 1 is the output pane, 2 the views.
cat > "$work"/run1.txt <<S
snapshot 2 $shots/plane_c.png
snapshot 2 $work/plane_c.svg
menu 40101
snapshot 2 $shots/plane_b.png
menu 40130
menu 40017
snapshot 2 $work/plane_b1.svg
menu 40112
menu 40132
snapshot 2 $shots/lattice_3d.png
menu 40010
snapshot 2 $shots/closed.png
menu 40011
S
QUELVANE_SCRIPT=$work/run1.txt "$quelvane" "$work"/p21c.tkr > "$work"/out1.txt 2>&1 || fail "plane run: $(cat "$work"/out1.txt)"
[ -s "$shots"/plane_c.png ] && [ -s "$shots"/plane_b.png ] && [ -s "$shots"/lattice_3d.png ] || fail "missing pictures"
[ "$(grep -c "<polygon" "$work"/plane_c.svg)" -gt 100 ] || fail "no reflection circles in the SVG of the plane"
grep -q "L= 0" "$work"/plane_c.svg || fail "no layer title in the SVG"
grep -q "K= 1" "$work"/plane_b1.svg || fail "the layer step is not in the title"
[ -s "$shots"/closed.png ] || fail "no picture after Close"
# Electron-diffraction planes: 3-D points, the cell search listing in the output pane.
cat > "$work"/run2.txt <<S
snapshot 2 $shots/ed_planes_3d.png
menu 40027
snapshot 1 $work/output.txt
snapshot 2 $shots/ed_cell_found.png
menu 40011
S
QUELVANE_SCRIPT=$work/run2.txt "$quelvane" "$work"/ortho_ed.tkr > "$work"/out2.txt 2>&1 || fail "ED run: $(cat "$work"/out2.txt)"
grep -q " => List of processed Electron Diffraction reciprocal experimental planes" "$work"/output.txt || fail "no plane list"
grep -q " -> Cell #   1:" "$work"/output.txt || fail "no cell found: $(cat "$work"/output.txt)"
grep -q "Orthorhombic" "$work"/output.txt || fail "the best cell is not orthorhombic"
# A bad file: the error box, nothing drawn.
printf 'cell 5 5 5 90 90 90\nspgr P 1\nD_MIN 0\n' > "$work"/bad.tkr
cat > "$work"/run3.txt <<S
box 1 The value of D_MIN must be positive
snapshot 2 $shots/bad_file.png
menu 40011
S
QUELVANE_SCRIPT=$work/run3.txt "$quelvane" "$work"/bad.tkr > "$work"/out3.txt 2>&1 || fail "bad-file run: $(cat "$work"/out3.txt)"
echo "quelvane window runs passed"
