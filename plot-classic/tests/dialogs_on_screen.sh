#!/bin/bash
# The dialog tests once more on a real display (tests/support/xvfb_run.sh
# gives it) under openbox: the dialogs shown by the window manager, filled
# and applied, those the menus of this build do not reach among them (the
# cases that end in a box of the program stay offscreen: on a display the
# box would wait for a person).
# Skipped (77) without openbox.
set -u
tests=$1
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no display"; exit 1; }
work=$(mktemp -d)
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
cd "$work"
unset QT_QPA_PLATFORM
CARDOMEX_DIALOGS_ON_SCREEN=1 HOME=$work timeout 120 "$tests" \
  --gtest_filter='-*GsasKindsAreNotMixed:*SaveRangesRefused:*NoColumnChosen:*ZoomRefusals:*ReferenceLines:*LegendPositions:*MicrostructurePlotKinds:*LinearFit:*SaveRangeFieldsKeepTheirLeadingBlanks:*CommandLineColumnsFileAsksTheColumns:*ZoomStopKeepsTheBoxOfItsStep' || { echo "FAIL: the dialog tests on the display"; exit 1; }
echo PASS
