#!/usr/bin/env bash
# The bundled brucite example through wzdvk (offscreen, scripted to leave
# after the run) writes the same result files as zdvk, dates and timings
# masked.  Usage: same_as_zdvk.sh ZDVK WZDVK EXAMPLE_DIR
set -euo pipefail
zdvk="$1" wzdvk="$2" example="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/wzdvk-same.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/console" "$work/window"
for d in console window; do cp "$example/brucite.pcr" "$example/brucite.xy" "$work/$d/"; done
(cd "$work/console" && "$zdvk" brucite brucite.xy > screen.txt 2>&1)
echo "menu 40004" > "$work/steps.txt"
(cd "$work/window" && HOME="$work" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$work/steps.txt" \
  "$wzdvk" brucite brucite.xy > screen.txt 2>&1) || { cat "$work/window/screen.txt" >&2; exit 1; }
mask() { sed -E -e 's#[0-9]{2}/[0-9]{2}/[0-9]{4}#DATE#g' -e 's#[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?#TIME#g' \
  -e 's#(CPU Time:).*#\1#' -e 's#[0-9.]+ minutes#MINUTES#' "$1"; }
status=0
for f in brucite.out brucite.sum brucite.pcr brucite.prf; do
  if [ ! -s "$work/console/$f" ] || [ ! -s "$work/window/$f" ]; then
    echo "missing $f" >&2
    status=1
    continue
  fi
  if ! diff <(mask "$work/console/$f") <(mask "$work/window/$f") > "$work/diff.txt"; then
    echo "$f differs:" >&2
    head -20 "$work/diff.txt" >&2
    status=1
  fi
done
exit $status
