#!/bin/bash
# The console prefix of the tests: records the argument vector, runs it with
# no input (end of input at every prompt) and records its exit status in
# $KVZQ_LOG/<program>.log.
n=$(basename "$1")
{ for a in "$@"; do echo "arg:$a"; done; } > "$KVZQ_LOG/$n.console"
"$@" < /dev/null > "$KVZQ_LOG/$n.out" 2>&1
echo "exit:$?" >> "$KVZQ_LOG/$n.console"
mv "$KVZQ_LOG/$n.console" "$KVZQ_LOG/$n.log"
