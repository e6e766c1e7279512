#!/bin/bash
# Scripted offscreen runs of quelvane: a structure's planes (PNG and SVG), the
# options, layers and the 3-D view dragged; electron-diffraction planes, their
# table and the cell search; the detector profile of a picked reflection; the
# settings dialogs; export, print and the editor; bad input answered by boxes;
# the settings file.  QUELVANE_SHOTS keeps the pictures for looking at.
set -u
quelvane=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cp "$data"/p21c.tkr "$data"/ortho_ed.tkr "$data"/ortho_ed.eld "$data"/cubic_spots.tkr "$data"/spots.txt "$work"/
export QT_QPA_PLATFORM=offscreen HOME=$work ZANDROVI=$(cd "$data"/../../../../suite && pwd)
shots=${QUELVANE_SHOTS:-$work}
mkdir -p "$shots"
run() {  # name, script text; the program starts in the work folder
  printf '%s\n' "$2" > "$work/$1.txt"
  (cd "$work" && QUELVANE_SCRIPT=$work/$1.txt "$quelvane" > "$work/$1.out" 2>&1) || fail "$1: $(grep -v propagateSizeHints "$work/$1.out")"
}
# Window 1 is the output pane, 2 the views, 3 the first child window.

# Planes: c* at open, a* one layer up with net, circles and absences, the 3-D
# view turned by plain, Shift and Ctrl drags, zoomed and moved, then Close.
run planes "snapshot 2 $shots/start.png
menu 40007
selector $work/p21c.tkr
snapshot 0 $shots/main_plane_c.png
snapshot 2 $work/plane_c.svg
menu 40114
menu 40104
menu 40104
menu 40109
menu 40106
snapshot 2 $shots/plane_a_layer2.png
snapshot 2 $work/plane_a.svg
menu 40110
snapshot 2 $work/plane_a1.svg
menu 40112
snapshot 0 $shots/main_3d.png
snapshot 2 $work/lattice.svg
menu 40109
menu 40109
cell 1035 106 1 1 1
cell 1046 106 1 1 0
cell 1046 106 2 1 0
cell 1046 106 3 1 0
cell 1046 106 1 2 1
cell 1046 106 2 2 1
cell 1046 106 3 2 1
snapshot dialog 106 $shots/dialog_106_cells.png
snapshot 2 $work/lattice_cell.svg
snapshot 2 $shots/lattice_one_cell.png
button 1037 106
drag 2 0.5 0.5 0.62 0.5
snapshot 2 $work/turned.svg
drag 2 0.5 0.5 0.62 0.5 1 2
drag 2 0.5 0.5 0.5 0.6 1 1
snapshot 2 $shots/lattice_turned.png
menu 40119
drag 2 0.5 0.5 0.5 0.45
menu 40120
drag 2 0.5 0.5 0.55 0.5
snapshot 2 $shots/lattice_zoomed_moved.png
menu 40122
menu 40010
snapshot 0 $shots/closed.png
menu 40113"
[ "$(grep -c "<polygon" "$work"/plane_c.svg)" -gt 100 ] || fail "no reflection circles in the SVG of the plane"
grep -q "L= 0" "$work"/plane_c.svg || fail "no layer title in the SVG"
grep -q "H= 2" "$work"/plane_a.svg || fail "the layer steps are not in the title"
grep -q "H= 1" "$work"/plane_a1.svg || fail "Down does not step back"
[ "$(grep -c "<path" "$work"/plane_a.svg)" -gt "$(grep -c "<path" "$work"/plane_c.svg)" ] || fail "no net drawn"
cmp -s "$work"/lattice.svg "$work"/turned.svg && fail "a drag does not turn the 3-D view"
# Ranges 0..1 draw the twelve edges of one cell.
segments() { grep "<path" "$1" | grep -o "M" | wc -l; }
[ "$(( $(segments "$work"/lattice_cell.svg) - $(segments "$work"/lattice.svg) ))" -eq 12 ] || fail "one reciprocal cell is not twelve lines"
grep -q "LastDirectory = $work" "$work"/.qmx/quel.set || fail "no settings file: $(cat "$work"/.qmx/quel.set)"

# Electron-diffraction planes: 3-D points, the cell search listing, one plane
# switched off in the table and the cell computed from there.
run ed "snapshot 2 $shots/ed_planes_3d.png
menu 40007
selector $work/ortho_ed.tkr
snapshot 2 $work/ed_all.svg
menu 40027
menu 40023
cell 1043 112 3 2 0
snapshot 2 $work/ed_one_off.svg
snapshot 2 $shots/ed_one_plane_off.png
button 1066 112
snapshot dialog 112 $shots/dialog_112_indexed.png
snapshot 1 $work/ed_output.txt
button 1037 112
menu 40113"
grep -q " => List of processed Electron Diffraction reciprocal experimental planes" "$work"/ed_output.txt || fail "no plane list"
grep -q " -> Cell #   1:" "$work"/ed_output.txt || fail "no cell found: $(cat "$work"/ed_output.txt)"
grep -q "Orthorhombic" "$work"/ed_output.txt || fail "the best cell is not orthorhombic"
[ "$(grep -c "<polygon" "$work"/ed_one_off.svg)" -lt "$(grep -c "<polygon" "$work"/ed_all.svg)" ] || fail "a plane switched off keeps its spots"

# Detector profile: the window made tall so the plot scale is 0.9 x 900 / 2
# pixels per reciprocal angstrom; (2 1 0) of a 5 A cell is at (162, 81).
run profile "resize 0 900 1500
menu 40007
selector $work/cubic_spots.tkr
click 2 1 162 81
click 2 3 162 81
snapshot 3 $shots/profile_contour.png
snapshot 3 $work/profile_contour.svg
drag 3 0.5 0.5 0.7 0.8
snapshot 3 $shots/profile_surface.png
snapshot 3 $work/profile_surface.svg
click 2 1 10 10
click 2 3 10 10
snapshot 3 $work/profile_none.svg
menu 40113"
[ "$(grep -c "<polygon" "$work"/profile_contour.svg)" -gt 20 ] || fail "no filled contours"
cmp -s "$work"/profile_contour.svg "$work"/profile_surface.svg && fail "the drag does not show the surface"
grep -q "no detector points" "$work"/profile_none.svg || fail "an empty profile is not said"

# Settings dialogs: circles (one on without d), a zone (a refused one, told by
# no message, keeps the choice checked, so it is chosen once more for c* first), bad cells and groups,
# the dynamic cell, d_min, the XYZ limits, the about box.
run dialogs "menu 40007
selector $work/p21c.tkr
menu 40012
cell 1009 103 2 1 1
cell 1009 103 3 1 1.5
cell 1009 103 2 2 1
cell 1009 103 2 3 1
cell 1009 103 3 3 3.0
cell 1009 103 5 3 1
selector 65280
button 1 103
menu 40111
snapshot 2 $work/circles.svg
snapshot 2 $shots/circles.png
menu 40103
field 1034 105 0 0 0
button 1 105
menu 40103
menu 40103
field 1034 105 1 1 0
button 1 105
snapshot 2 $work/zone.svg
snapshot 2 $shots/zone_110.png
menu 40019
field 1042 111 7 8 9 90 90
button 1 111
box 1 6 real numbers
menu 40020
field 1039 109 Q 9 9
button 1 109
box 1
menu 40024
field 1061 115 20
snapshot dialog 115 $shots/dialog_115_beta.png
snapshot 0 $shots/dynamic_beta.png
button 2 115
snapshot 0 $work/status.png
menu 40021
field 1040 110 0.9
button 1 110
snapshot 2 $work/dmin.svg
menu 40005
snapshot modal $shots/about.png
button 1 122
menu 40113"
grep -q "View \[uvw\]= 1   1   0" "$work"/zone.svg || fail "no zone title"
[ "$(grep -c "<path" "$work"/circles.svg)" -ge 2 ] || fail "no resolution circles"
grep -q "#00ff00" "$work"/circles.svg || fail "the chosen circle colour is not drawn"
[ "$(grep -c "<polygon" "$work"/dmin.svg)" -gt "$(grep -c "<polygon" "$work"/zone.svg)" ] || fail "a smaller d_min shows no more reflections"

# Export, print and the editor.
run export "menu 40007
selector $work/p21c.tkr
menu 40008
menu 40009
menu 40107
selector $work/printed.pdf
menu 40115
snapshot 3 $work/edited.txt
menu 40018
selector $work/spots.txt
snapshot 4 $work/edited_any.txt
menu 40113"
grep -q "2.00 1.00 0.06 999.0" "$work"/edited_any.txt || fail "the editor does not hold the file chosen"
head -c 4 "$work"/p21c.ps | grep -q "%!" || fail "no PostScript export"
grep -q "<svg" "$work"/p21c.svg || fail "no SVG for the metafile export"
head -c 4 "$work"/printed.pdf | grep -q "%PDF" || fail "no printed PDF"
grep -q "spgr P 21/c" "$work"/edited.txt || fail "the editor does not hold the input file"

# A bad file: its box, the file shown before kept; without a file the views are disabled.
printf 'cell 5 5 5 90 90 90\nspgr P 1\nD_MIN 0\n' > "$work"/bad.tkr
run bad "menu 40007
selector $work/p21c.tkr
menu 40007
selector $work/bad.tkr
box 1 The value of D_MIN must be positive
snapshot 2 $work/kept.svg
menu 40112
menu 40007
selector $work/bad.tkr
box 1 The value of D_MIN must be positive
snapshot 2 $shots/bad_file_kept_3d.png
menu 40113"
grep -q "L= 0" "$work"/kept.svg || fail "a failed Open does not keep the file shown"
printf 'menu 40112\n' > "$work"/disabled.txt
(cd "$work" && QUELVANE_SCRIPT=$work/disabled.txt "$quelvane" > "$work"/disabled.out 2>&1) && fail "3-D view enabled without a file"
grep -q "disabled" "$work"/disabled.out || fail "the 3-D item is not disabled: $(cat "$work"/disabled.out)"
# The folder of the command-line argument wins over the saved one; nothing is opened.
mkdir -p "$work"/sub
printf 'snapshot 0 %s\nmenu 40113\n' "$work/cmdline.png" > "$work"/cmdline.txt
(cd "$work" && QUELVANE_SCRIPT=$work/cmdline.txt "$quelvane" "$work"/sub/never.tkr > "$work"/cmdline.out 2>&1) || fail "command line run: $(cat "$work"/cmdline.out)"
grep -q "LastDirectory = $work/sub\$" "$work"/.qmx/quel.set || fail "the argument's folder is not current: $(cat "$work"/.qmx/quel.set)"
grep -q "quelvane: $work/sub/never.tkr is not opened: its folder becomes the working folder" "$work"/cmdline.out ||
  fail "the file named on the command line is ignored without a word: $(cat "$work"/cmdline.out)"
# An argument that is no option: the usage, no window and no settings file.
rm -rf "$work"/.qmx
(cd "$work" && "$quelvane" --help > "$work"/help.out 2>&1) && fail "--help did not fail"
grep -q "^quelvane: unknown option --help" "$work"/help.out && grep -q "^Usage: quelvane" "$work"/help.out ||
  fail "--help: $(cat "$work"/help.out)"
[ ! -e "$work"/.qmx ] || fail "--help wrote the settings file"
# A missing electron-diffraction file is named in its box.
printf 'cell 5 5 5 90 90 90\nspgr P 1\neldfil nosuch.eld\n' > "$work"/noeld.tkr
run noeld "menu 40007
selector $work/noeld.tkr
box 1 Please check it! (nosuch.eld)
menu 40113"
echo "quelvane window runs passed"
