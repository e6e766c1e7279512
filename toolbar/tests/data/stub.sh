#!/bin/bash
# An outside program's stand-in: adds its name, folder and argument vector to
# $KVZQ_LOG/<name>.log, each run after a "run:" line.
n=$(basename "$0")
log="$KVZQ_LOG/$n.log"
{ { [ -f "$log" ] && cat "$log"; echo "run:$0"; echo "pwd:$(pwd)"; for a in "$@"; do echo "arg:$a"; done; } > "$log.tmp"
  mv "$log.tmp" "$log"; } 2>/dev/null
exit 0
