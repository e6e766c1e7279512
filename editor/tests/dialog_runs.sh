#!/bin/bash
# Edits made through the section dialogs by the kit's script, saved by ovrin
# and run by zdvk: the saved file differs from an unedited save only on the
# lines the edit names, and zdvk does what the edit asked.
# Usage: dialog_runs.sh OVRIN ZDVK EXAMPLES_DIR
set -u
ovrin=$1 zdvk=$2 examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen HOME=$work
printf 'menu 40008\nmenu 40005\n' > "$work/save.txt"

# edit NAME FOLDER CODE SCRIPT: the folder copied twice, the file saved
# unedited in plain/ and through SCRIPT (then Save, Exit) in edited/; the
# lines that differ are left in $work/changed.txt.
edit() {
  local name=$1 folder=$2 code=$3 steps=$4
  rm -rf "$work/plain" "$work/edited"
  cp -r "$folder" "$work/plain" && cp -r "$folder" "$work/edited"
  [ -n "${prepare:-}" ] && for side in plain edited; do (cd "$work/$side" && eval "$prepare") > /dev/null 2>&1; done
  printf '%b' "${steps}menu 40008\nmenu 40005\n" > "$work/steps.txt"
  (cd "$work/plain" && OVRIN_SCRIPT="$work/save.txt" timeout 60 "$ovrin" "$code.pcr" > ovrin.txt 2>&1) ||
    fail "$name: the unedited save: $(tail -1 "$work/plain/ovrin.txt")"
  (cd "$work/edited" && OVRIN_SCRIPT="$work/steps.txt" timeout 60 "$ovrin" "$code.pcr" > ovrin.txt 2>&1) ||
    fail "$name: the script: $(tail -1 "$work/edited/ovrin.txt")"
  diff "$work/plain/$code.pcr" "$work/edited/$code.pcr" | grep '^[<>]' > "$work/changed.txt"
  echo "$name: changed lines:"; cat "$work/changed.txt"
}
# Only lines matching the pattern changed, and at least one did.
only() {
  [ -s "$work/changed.txt" ] || fail "$1: nothing changed"
  grep -v -E -- "$2" "$work/changed.txt" && fail "$1: other lines changed"
  return 0
}

# Simulated annealing: 12 temperatures from 8 with a cooling rate 0.8.
prepare="$zdvk brucite_spr brucite.xy < /dev/null"
edit annealing "$examples/brucite" brucite_sa \
  'button 1002 181\nbutton 1040 103\nfield 1221 146 8\nfield 1285 146 0.8\nfield 1224 146 12\nbutton 1 146\nbutton 1 103\n'
only annealing '^[<>] +[0-9.]+ +0\.[89]000 +0\.01000 +(40|12) +5 +0 +3$'
(cd "$work/edited" && timeout 120 "$zdvk" brucite_sa > zdvk.txt 2>&1 < /dev/null)
temps=$(grep -c " NT: " "$work/edited/zdvk.txt")
grep -q " NT:   1 Temp:  8.0000" "$work/edited/zdvk.txt" || fail "annealing: zdvk did not start at 8"
grep -q " NT:   2 Temp:  6.4000" "$work/edited/zdvk.txt" || fail "annealing: zdvk did not cool by 0.8"
[ "$temps" -le 12 ] || fail "annealing: zdvk tried $temps temperatures"
echo "annealing: zdvk ran $temps temperatures from 8"
prepare=

# Patterns: the weight of the second bank, then the first bank deleted.
edit weight "$examples/nickel_tof" nickel_tof 'button 1004 181\nbutton 1140 107\nfield 1132 107 0.25\nbutton 1 107\n'
only weight '^[<>] W_PAT '
grep -q '^W_PAT   0.500 0.250' "$work/edited/nickel_tof.pcr" || fail "weight: not the weight 0.25 for the second bank"
(cd "$work/edited" && timeout 120 "$zdvk" nickel_tof > zdvk.txt 2>&1 < /dev/null)
grep -q "Conventional Rietveld R-factors for Pattern: 2" "$work/edited/zdvk.txt" || fail "weight: zdvk did not refine both banks"
# The second bank deleted (the file's banks are read in pattern order).
edit delete "$examples/nickel_tof" nickel_tof 'button 1004 181\nbutton 1141 107\nbutton 1139 107\nbutton 1 107\n'
grep -q '^NPATT *1 ' "$work/edited/nickel_tof.pcr" || fail "delete: not one pattern left"
grep -q '   145.000' "$work/edited/nickel_tof.pcr" || fail "delete: the bank left is not the first one"
(cd "$work/edited" && timeout 120 "$zdvk" nickel_tof > zdvk.txt 2>&1 < /dev/null)
grep -q "Hole" "$work/edited/zdvk.txt" && fail "delete: holes in the numbering of the refined parameters"
grep -q "Conventional Rietveld R-factors for Pattern: 1" "$work/edited/zdvk.txt" || fail "delete: zdvk did not refine the bank left"
grep -q "pattern: 2" "$work/edited/zdvk.txt" && fail "delete: zdvk still reads a second pattern"
echo "patterns: weight and delete run by zdvk"

# Add on a job whose data file comes from zdvk's command line: the box names
# the data files and weights to set; left as they are the file cannot run.
# The new pattern takes its slot as it stands (the settings of a new control
# file, nothing of pattern 1): with the names set zdvk reads both patterns.
edit add_unset "$examples/brucite" brucite "button 1004 181\nbutton 1138 107\nbox 1 came from zdvk's command line\nbutton 1 107\n"
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
grep -q "The data file: brucite.* does not exist" "$work/edited/zdvk.txt" || fail "add: the file left as added runs: $(tail -3 "$work/edited/zdvk.txt")"
prepare="cp brucite.xy brucite2.xy"
edit add_set "$examples/brucite" brucite "button 1004 181\nbutton 1138 107\nbox 1 pattern 2: data file none, weight 1.0000\nbutton 1022 107\nfield 1441 300 304\nfield 1099 304 brucite2.xy\nbutton 1 300\nfield 1132 107 0.5\nbutton 1137 107\nbutton 1022 107\nfield 1441 300 304\nfield 1099 304 brucite.xy\nbutton 1 300\nfield 1132 107 0.5\nbutton 1 107\n"
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
grep -q "Calculation for pattern: *2" "$work/edited/zdvk.txt" || fail "add: zdvk did not read both patterns: $(tail -3 "$work/edited/zdvk.txt")"
echo "add: the file is read once the names and weights of the box are set"
prepare=

# Profile page: the peak shape of brucite from Thompson-Cox-Hastings (7) to pseudo-Voigt (5).
edit shape "$examples/brucite" brucite 'button 1004 181\nbutton 1022 107\nfield 1441 300 109\nfield 1107 109 7\nbutton 1 300\nbutton 1 107\n'
only shape '^[<>]    0   [75]   1  -5   0   0   1   0   0   0   1   0   0   0   0   0   0   0   [01]$'
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
grep -q "The    5th default profile function was selected" "$work/edited/brucite.out" || fail "shape: zdvk did not use pseudo-Voigt"
grep -q "Rp:" "$work/edited/brucite.sum" || fail "shape: zdvk did not refine"
echo "profile: the peak shape run by zdvk"

# Background and excluded regions: the Chebyshev background of brucite
# switched to the 6-coefficient polynomial, 5-15 degrees left out.
edit background "$examples/brucite" brucite 'button 1004 181\nbutton 1133 107\nfield 1171 118 1\nbutton 1 118\nbutton 1134 107\nfield 1181 119 1\ncell 1182 119 1 1 5\ncell 1182 119 2 1 15\nbutton 1 119\nbutton 1 107\n'
grep -q '^   0   7   1   0   1   0   1' "$work/edited/brucite.pcr" || fail "background: not Nba 0 and Nex 1 on the job line"
grep -q '^        5.00       15.00$' "$work/edited/brucite.pcr" || fail "background: no region 5-15"
grep -q 'Polynomial of 6th degree' "$work/edited/brucite.pcr" || fail "background: not the polynomial"
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
grep -q "Number of excluded regions:    1" "$work/edited/brucite.out" || fail "background: zdvk did not leave the region out"
grep -q "Rp:" "$work/edited/brucite.sum" || fail "background: zdvk did not refine"
echo "background: the kind and the region run by zdvk"

# Geometry: brucite given its resolution file (Ireso1).
edit geometry "$examples/brucite" brucite 'button 1004 181\nbutton 1039 107\nfield 1295 121 1\nfield 1185 121 brucite.irf\nbutton 1 302\nbutton 1 107\n'
grep -q '^   0   7   1  -5   0   0   1   0   0   0   1   1' "$work/edited/brucite.pcr" || fail "geometry: not Res 1 on the job line"
grep -A1 'Resolution file for Pattern#' "$work/edited/brucite.pcr" | grep -q '^brucite.irf$' || fail "geometry: the file not named"
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
grep -q "brucite.irf" "$work/edited/brucite.out" || fail "geometry: zdvk did not read the resolution file"
grep -q "Rp:" "$work/edited/brucite.sum" || fail "geometry: zdvk did not refine"
echo "geometry: the resolution file read by zdvk"

# Phases: brucite's phase renamed, its weight coefficient given.
edit phases "$examples/brucite" brucite 'button 1005 181\nfield 1239 101 Mg(OH)2 renamed\nfield 1268 101 60\nbutton 1 101\n'
only phases '^[<>] (Brucite|Mg\(OH\)2 renamed|   3   0   0 0\.0 0\.0 1\.0   0   0   0   0   0 +(58\.320|60\.000)   0   7   0)$'
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
grep -q "Mg(OH)2 renamed" "$work/edited/brucite.out" || fail "phases: zdvk did not read the new name"
grep -q "Rp:" "$work/edited/brucite.sum" || fail "phases: zdvk did not refine"
echo "phases: the name and coefficient read by zdvk"
# Phase added: Add on brucite's phase takes the next slot as it stands (a
# fresh phase, structural kind, no atoms): nothing of the phase on show is copied.
edit phase_added "$examples/brucite" brucite 'button 1005 181\nbutton 1138 101\nbutton 1 101\n'
nat2=$(awk '/^!Nat/ && ++n == 2 {getline; print $1; exit}' "$work/edited/brucite.pcr")
[ -n "$nat2" ] || fail "phase_added: no second phase saved"
[ "$nat2" = "0" ] || fail "phase_added: the second phase holds $nat2 atoms (a copy)"
echo "phase_added: a second phase without atoms"

# Phase contribution: the peak shape of brucite's phase in its pattern,
# pseudo-Voigt with axial-divergence asymmetry (12, keeping S_L and D_L).
edit contribution "$examples/brucite" brucite 'button 1005 181\nbutton 1283 101\nfield 1307 216 8\nbutton 1 168\nbutton 1 101\n'
grep -q '^   3   0   0 0.0 0.0 1.0   0   0   0   0   0         58.320   0  12   0$' "$work/edited/brucite.pcr" ||
  fail "contribution: not Npr 12 on the phase line"
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
grep -q "Rp:" "$work/edited/brucite.sum" || fail "contribution: zdvk did not refine"
grep -q "The 12th profile function was selected for phase no.  1" "$work/edited/brucite.out" ||
  fail "contribution: zdvk did not use the phase's peak shape"
echo "contribution: the phase's peak shape run by zdvk"

# Output: brucite's structure factors written for SHELX (Fou 2).
edit output "$examples/brucite" brucite 'button 1008 181\nfield 1550 326 327\nfield 1552 327 288\ncell 1518 288 1 2 1\nbutton 1 326\n'
only output '^[<>]    0   0   1   0   1   0   4   0   0   3  10   0   0   0   [02]   0   0$'
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
[ -s "$work/edited/brucite.ins" ] || fail "output: zdvk wrote no SHELX file"
[ -e "$work/plain/brucite.ins" ] && fail "output: the unedited folder has a SHELX file"
echo "output: the SHELX files written by zdvk"

# Output phase pages: distances and angles of brucite's phase up to 3 angstroms.
edit distances "$examples/brucite" brucite 'button 1008 181\nfield 1550 326 328\nfield 1553 328 318\ncell 1524 318 1 1 1\ncell 1524 318 2 1 3.0\ncell 1524 318 3 1 1.0\nbutton 1 326\n'
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
[ -s "$work/edited/brucite_1.dis" ] || fail "distances: zdvk wrote no distance file"
[ -e "$work/plain/brucite_1.dis" ] && fail "distances: the unedited folder has a distance file"
echo "distances: the distance file written by zdvk"
# Resolution file: brucite's loaded and saved by the editor, its U then
# changed; zdvk reads the rewritten file to the R factors of the original.
# (The file's title is given its kind: one without a kind fills no page.)
prepare='sed -i "1s/\$/ ireso    1/" brucite.irf'
edit resolution "$examples/brucite" brucite_res 'menu 40045\nfield 1460 305 brucite\nbutton 1459 305\nbutton 1458 305\nbutton 1486 305\n'
grep -q '^Brucite diffractometer: .* ireso    1$' "$work/edited/brucite.irf" || fail "resolution: not rewritten with its kind"
for side in plain edited; do (cd "$work/$side" && timeout 120 "$zdvk" brucite_res brucite.xy > zdvk.txt 2>&1 < /dev/null); done
r() { grep -m1 " Rp:" "$work/$1/brucite_res.sum"; }
[ -n "$(r plain)" ] && [ "$(r plain)" = "$(r edited)" ] || fail "resolution: R factors $(r plain) / $(r edited)"
edit resolution_u "$examples/brucite" brucite_res 'menu 40045\nfield 1460 305 brucite\nbutton 1459 305\ncell 1485 310 1 1 0.002\nbutton 1458 305\nbutton 1486 305\n'
grep -q '^     0.00200     0.00400     0.00200' "$work/edited/brucite.irf" || fail "resolution: U not written"
(cd "$work/edited" && timeout 120 "$zdvk" brucite_res brucite.xy > zdvk.txt 2>&1 < /dev/null)
grep -q "Rp:" "$work/edited/brucite_res.sum" || fail "resolution: zdvk did not refine with the edited file"
prepare=
echo "resolution: the rewritten file run by zdvk to $(r plain)"
# Symmetry: brucite's operators typed by the user (the six of the reduced set
# of P -3 m 1, centrosymmetric, Laue class -3m1) refine to the R factors of
# the group given by its symbol.
edit symmetry "$examples/brucite" brucite 'button 1005 181\nbutton 1232 101\nfield 1236 148 2\nfield 1235 145 9\nfield 1238 145 1\nfield 1234 145 6\ncell 1237 145 2 1 x,y,z\ncell 1237 145 5 1 -y,x-y,z\ncell 1237 145 2 2 -x+y,-x,z\ncell 1237 145 5 2 y,x,-z\ncell 1237 145 2 3 x-y,-y,-z\ncell 1237 145 5 3 -x,-x+y,-z\nbutton 1 148\nbutton 1 101\n'
only symmetry '^[<>] (   3   0   0 0\.0 0\.0 1\.0   0   0 {2,3}-?[01]   0   0 +58\.320   0   7   0|!Nsym Cen Laue MagMat|   6   2   9   0|!|SYMM .*)$'
[ "$(grep -c '^SYMM ' "$work/edited/brucite.pcr")" = 6 ] || fail "symmetry: not six operator lines"
for side in plain edited; do (cd "$work/$side" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null); done
r() { grep -m1 " Rp:" "$work/$1/brucite.sum"; }
[ -n "$(r plain)" ] && [ "$(r plain)" = "$(r edited)" ] || fail "symmetry: R factors $(r plain) / $(r edited)"
echo "symmetry: the typed operators refine to $(r edited)"

# User scattering sets: anomalous terms for Mg, read by zdvk.
edit scattering "$examples/brucite" brucite 'button 1004 181\nbutton 1129 107\nfield 1189 122 1\nfield 1186 122 1\ncell 1193 122 1 1 MG\ncell 1193 122 2 1 0.2\ncell 1193 122 3 1 0.3\nbutton 1 122\nbutton 1 107\n'
only scattering '^[<>] (   0   7   1  -5   0   [01]   1   0   0   0   1   0   0   0   0   0   0   0   [01]|! Additional scattering factors for Pattern#  1|MG      0\.20000    0\.30000   2)$'
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
grep -q "For MG Dfp=  0.200000 Dfpp=  0.300000" "$work/edited/brucite.out" || fail "scattering: zdvk did not take the anomalous terms"
grep -q "Rp:" "$work/edited/brucite.sum" || fail "scattering: zdvk did not refine"
echo "scattering: the anomalous terms read by zdvk"

# Constraints: W tied to V with the factor 0.5 (a new relation headed by V,
# W added to it); zdvk moves W by half the shift of V.
edit constraints "$examples/brucite" brucite 'button 1457 181\nfield 1443 129 284\nbutton 1449 129\nfield 1046 246 2\nbutton 1 246\nfield 1447 284 3\nbutton 1454 129\nfield 1046 246 3\nfield 1444 246 0.5\nbutton 1 246\nbutton 1 129\n'
grep -q '^      0.000     81.000     80.500     91.000' "$work/edited/brucite.pcr" || fail "constraints: W not tied to V"
grep -q '^      14    !Number of refined parameters' "$work/edited/brucite.pcr" || fail "constraints: not one parameter fewer"
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
read -r u v w rest <<< "$(grep -A1 '^!       U         V' "$work/edited/brucite.pcr" | tail -1)"
awk -v v="$v" -v w="$w" 'BEGIN { d = (w - 0.005) - 0.5 * (v - 0.01); exit !(v != 0.01 && d < 2e-6 && d > -2e-6) }' ||
  fail "constraints: V $v and W $w did not move together"
echo "constraints: V $v, W $w refined together by zdvk"

# Constraints headed by a magnetic domain population: Bck_0 and Bck_1 tied to
# the first population, whose number it names first; Modify of the head
# changes the population's factor, the background keeps its own.
mkdir -p "$work/domains"
sed '0,/^       21.00        0.00/s//       40.50       41.00/' \
  "$examples/../main/kernels/tests/data/mag_domain_codes.pcr" > "$work/domains/dom.pcr"
edit domain-head "$work/domains" dom 'button 1457 181\nfield 1443 129 279\nfield 1446 279 1\nbutton 1453 129\nfield 1444 246 0.8\nbutton 1 246\nbutton 1 129\n'
# The code words 10 n + factor: t is 10 n.
t=$(sed -n 's/^MAGDOM u,v,w,0.0 : *0.50000 *\([0-9]*0\)\.80$/\1/p' "$work/edited/dom.pcr")
[ -n "$t" ] || fail "domain-head: the first population's factor not 0.8"
grep -q "^ *${t}\.50 *$((t + 1))\.00 " "$work/edited/dom.pcr" || fail "domain-head: the background's codes changed"
grep -q "^MAGDOM w,u,v,0.0 : *0.30000 *-$((t + 1))\.00$" "$work/edited/dom.pcr" || fail "domain-head: the second population lost its tie"
echo "domain-head: population 1 factor 0.8 on parameter $((t / 10)), the background kept"

# Restraints and limits: z of O kept from 0.20 to 0.21 (it refines to 0.2126
# without), and a Mg-O distance restraint of 2.10(1).
edit restraints "$examples/brucite" brucite 'button 1006 181\nfield 1214 294 1\ncell 1215 294 1 1 Z_O_ph1\ncell 1215 294 2 1 0.20\ncell 1215 294 3 1 0.21\nfield 1508 139 297\nfield 1256 297 1\ncell 1320 297 1 1 Mg\ncell 1320 297 2 1 O\ncell 1320 297 3 1 ( x, y, z)\ncell 1320 297 6 1 2.10\ncell 1320 297 7 1 0.01\nbutton 1 139\n'
grep -q '^  14      0.2000      0.2100      0.0000   0  Z_O_ph1' "$work/edited/brucite.pcr" || fail "restraints: no limit on Z_O"
grep -q '^Mg     O        1    0.00000    0.00000    0.00000    2.10000    0.01000$' "$work/edited/brucite.pcr" || fail "restraints: no distance restraint"
(cd "$work/edited" && timeout 120 "$zdvk" brucite brucite.xy > zdvk.txt 2>&1 < /dev/null)
grep -q "Number of distance  constraints:    1" "$work/edited/brucite.out" || fail "restraints: zdvk did not read the distance"
z=$(awk '$1 == "O" && $2 == "O" { print $5; exit }' "$work/edited/brucite.pcr")
awk -v z="$z" 'BEGIN { exit !(z >= 0.19999 && z <= 0.21001) }' || fail "restraints: z of O $z outside its limits"
echo "restraints: z of O refined to $z within its limits"

# Simple-calculation template: NaCl imported from its CIF through the
# template's button, an X-ray calculation; zdvk computes the pattern with
# the 200 reflection at 31.7 degrees.
rm -rf "$work/template" && mkdir "$work/template" && cp "$examples/../converters/velmarot/tests/data/NaCl.cif" "$work/template/"
printf 'menu 40018\nbutton 1452 213\nselector %s\nbutton 1 213\nmenu 40008\nmenu 40005\n' "$work/template/NaCl.cif" > "$work/steps.txt"
(cd "$work/template" && OVRIN_SCRIPT="$work/steps.txt" timeout 60 "$ovrin" > ovrin.txt 2>&1) || fail "template: $(tail -1 "$work/template/ovrin.txt")"
grep -q '^   2   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1$' "$work/template/NaCl.pcr" || fail "template: not an X-ray calculation"
grep -q '^   0   0   1   0   1   0   4   0   0   3 ' "$work/template/NaCl.pcr" || fail "template: not Ls2 4 and Prf 3"
(cd "$work/template" && timeout 120 "$zdvk" NaCl > zdvk.txt 2>&1 < /dev/null)
peak=$(awk 'NR > 6 && $1 > 25 && $1 < 40 && $2 > best { best = $2; at = $1 } END { print at }' "$work/template/NaCl.prf")
awk -v p="$peak" 'BEGIN { exit !(p > 31.6 && p < 31.8) }' || fail "template: the strongest peak from 25 to 40 degrees at $peak"
echo "template: NaCl calculated by zdvk, its 200 peak at $peak"
exit 0
