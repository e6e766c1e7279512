#!/bin/bash
# A scripted offscreen run of the window program: a control file run by the
# engine from the command line, then a map opened from the menu, its section
# drawn in two modes, stepped and exported as PostScript, SVG and ASCII.
set -u
tandimor=$1
quendal=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
cat > dots.fou <<'FOU'
1 0 0 10 10 0
0 1 0 5 5 0
0 0 1 3 3 0
1 1 0 4 4 0
1 0 1 2 2 0
FOU
cat > dots.inp <<'INP'
 Title  Five dots
 Cell   4.0000  4.0000  4.0000   90.00   90.00   90.00
 Spgr P 1
 Fourier fobs
 Grid   16  16  16
 File fou dots.fou
 File bin
 Form h k l fo fc phase
INP
export QT_QPA_PLATFORM=offscreen HOME=$work
# The engine started by the viewer from the command line; its map drawn and photographed.
cat > run1.txt <<'S'
snapshot 0 engine.png
menu 40033
menu 40008
snapshot 1 listing.txt
menu 40016
button 1 113
menu 40024
S
PATH="$(dirname "$quendal"):$PATH" TANDIMOR_SCRIPT=run1.txt "$tandimor" dots.inp > out1.txt 2>&1 ||
  fail "run from the control file: $(cat out1.txt)"
[ -s dots.bin ] || fail "the engine wrote no map"
[ -s engine.png ] || fail "no picture of the engine's map"
grep -q "finished OK" listing.txt || fail "the listing window does not show the engine's listing"
# The map opened from the menu; modes, layers and exports.
cat > run2.txt <<S
menu 40026
selector $work/dots.bin
snapshot 0 lines.png
menu 40036
menu 40074
snapshot 0 filled.png
menu 40042
selector $work/picture.x
menu 40041
selector $work/picture
menu 40043
selector $work/section.asc
menu 40049
snapshot 0 legend.png
menu 40040
selector $work/printed.pdf
menu 40033
menu 40024
S
TANDIMOR_SCRIPT=run2.txt "$tandimor" > out2.txt 2>&1 || fail "scripted run: $(cat out2.txt)"
for f in lines.png filled.png legend.png picture.ps picture.svg section.asc printed.pdf; do
  [ -s "$f" ] || fail "$f not written"
done
[ -e picture.x ] && fail "the chosen extension was kept"
head -c 4 picture.ps | grep -q '%!PS' || fail "picture.ps is not PostScript"
grep -q '<svg' picture.svg || fail "picture.svg is not SVG"
# Both exports render (ghostscript, librsvg) when the tools are installed.
if command -v gs > /dev/null; then
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r40 -sOutputFile=ps.png picture.ps && [ -s ps.png ] ||
    fail "ghostscript cannot render picture.ps"
fi
if command -v rsvg-convert > /dev/null; then
  rsvg-convert picture.svg -o svg.png && [ -s svg.png ] || fail "rsvg-convert cannot render picture.svg"
fi
# The filled section differs from the lines of the layer before.
cmp -s lines.png filled.png && fail "the filled view is the same picture as the lines"
head -c 5 printed.pdf | grep -q '%PDF' || fail "printed.pdf is not PDF"
cmp -s filled.png legend.png && fail "the legend changed nothing"
# A new input typed in dialog 116, saved, run by the engine and its map shown.
cat > run4.txt <<S
menu 40025
field 1147 116 Dots typed in
field 1028 102 newdots
field 1008 103 4
field 1009 103 4
field 1010 103 4
field 1011 103 90
field 1012 103 90
field 1013 103 90
field 1020 104 1
field 1024 106 1
field 1025 106 16
field 1026 106 16
field 1027 106 16
field 1002 116 115
button 1271 115
selector $work/dots.fou
field 1140 115 0
field 1131 115 6
button 1 116
selector $work/newdots.inp
menu 40005
snapshot 0 newdots.png
menu 40033
menu 40024
S
PATH="$(dirname "$quendal"):$PATH" TANDIMOR_SCRIPT=run4.txt "$tandimor" > out4.txt 2>&1 || fail "new input: $(cat out4.txt)"
grep -q "^ Title  *Dots typed in" newdots.inp || fail "newdots.inp: $(cat newdots.inp)"
grep -q "^ Grid  *16  *16  *16" newdots.inp || fail "newdots.inp has no grid: $(cat newdots.inp)"
[ -s newdots.bin ] || fail "the engine wrote no map for the new input: $(cat out4.txt)"
[ -s newdots.png ] || fail "no picture of the new input's map"
# A stub engine that fails: its error box, and no map shown.
mkdir stub && printf '#!/bin/sh\nexit 1\n' > stub/quendal && chmod +x stub/quendal
cat > run3.txt <<'S'
box 1 Error Message
menu 40024
S
PATH="$work/stub:$PATH" TANDIMOR_SCRIPT=run3.txt "$tandimor" dots.inp > out3.txt 2>&1 ||
  fail "failing engine: $(cat out3.txt)"
# A control file opened from the menu waits for Run: the failing engine is
# not started (no box); Run then starts the engine and shows its map.
printf 'menu 40026\nselector %s/dots.inp\nmenu 40024\n' "$work" > run8.txt
PATH="$work/stub:$PATH" TANDIMOR_SCRIPT=run8.txt "$tandimor" > out8.txt 2>&1 ||
  fail "a control file opened from the menu ran the engine: $(cat out8.txt)"
rm -f dots.bin
printf 'menu 40026\nselector %s/dots.inp\nmenu 40005\nsnapshot 0 opened.png\nmenu 40033\nmenu 40024\n' "$work" > run9.txt
PATH="$(dirname "$quendal"):$PATH" TANDIMOR_SCRIPT=run9.txt "$tandimor" > out9.txt 2>&1 ||
  fail "open and run: $(cat out9.txt)"
[ -s dots.bin ] && [ -s opened.png ] || fail "Run after Open drew no map: $(cat out9.txt)"
# The end of a run: the two questions only when their flag is set, the
# answers obeyed, and the working directory written in every case.
cat > run5.txt <<S
menu 40002
selector 255
menu 40033
menu 40010
field 1147 116 Five dots again
button 1 116
menu 40024
box 1 save the last modifications
selector $work/again.inp
box 1 save the present settings
S
mkdir home5
PATH="$(dirname "$quendal"):$PATH" HOME=$work/home5 TANDIMOR_SCRIPT=run5.txt "$tandimor" dots.inp > out5.txt 2>&1 ||
  fail "exit with both saves: $(cat out5.txt)"
grep -q "^ Title  *Five dots again" again.inp || fail "the modifications were not saved: $(cat out5.txt)"
grep -q "^ *255 *16777215$" home5/.qmx/tandimor.set || fail "the settings were not saved: $(cat home5/.qmx/tandimor.set)"
[ "$(cat home5/.tandimor_dir)" = "$work" ] || fail "working directory file: $(cat home5/.tandimor_dir)"
sed -e 's/^box 1/box 2/' -e '/^selector .*again/d' run5.txt > run6.txt
mkdir home6
PATH="$(dirname "$quendal"):$PATH" HOME=$work/home6 TANDIMOR_SCRIPT=run6.txt "$tandimor" dots.inp > out6.txt 2>&1 ||
  fail "exit answering No: $(cat out6.txt)"
[ -e home6/.qmx/tandimor.set ] && fail "settings saved after No"
[ "$(cat home6/.tandimor_dir)" = "$work" ] || fail "no working directory file after No"
# The start without a file: the toolbar's last folder, else the viewer's own
# file; a toolbar file without one leaves the folder where it was.  Quit asks
# nothing, and the folder is written back.
mkdir -p maps other home7/.qmx home8 home9/.qmx
echo "LastDirectory = $work/maps" > home7/.qmx/kvzq.set
echo "$work/maps" > home8/.tandimor_dir
echo "Editor = vi" > home9/.qmx/kvzq.set
echo "$work/other" > home9/.tandimor_dir
echo "menu 40024" > run7.txt
for c in "home7 $work/maps" "home8 $work/maps" "home9 $work"; do
  set -- $c
  HOME=$work/$1 TANDIMOR_SCRIPT=run7.txt "$tandimor" > out7.txt 2>&1 || fail "start in $1: $(cat out7.txt)"
  [ "$(cat $1/.tandimor_dir)" = "$2" ] || fail "start in $1: $(cat $1/.tandimor_dir), not $2"
done
echo "window runs OK"
