#!/bin/sh
# run_reference.sh PYTHON SCRIPT DRIVER [ARGS...]
# Skips (77) when Debian's interpreter is not there; otherwise runs the script.
py="$1"; shift
if [ ! -x "$py" ]; then
  echo "SKIP: $py not found"
  exit 77
fi
exec "$py" "$@"
