#!/usr/bin/env bash
# One PNG per declared dialog, menu and toolbar of the windowed programs, drawn
# offscreen with the tables' defaults.  Usage:
#   scripts/wkit-gallery.sh [OUT_DIR]     (default: build/gallery)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TELK_BUILD_DIR:-$root/build}"
out="${1:-$build/gallery}"
gallery="$build/main/wzdvk/wkit_gallery"
if [ ! -x "$gallery" ]; then
  echo "wkit-gallery: $gallery is not built" >&2
  exit 1
fi
mkdir -p "$out"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$gallery" "$out" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2) > /dev/null
echo "wkit-gallery: pictures in $out"
