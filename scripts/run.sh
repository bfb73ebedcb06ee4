#!/usr/bin/env bash
# make run: opens the window with a sample recording and says when it is open.
set -euo pipefail
qelm="$1"
shift
"$qelm" "$@" &
pid=$!
# Wait for the window to be mapped (xdotool finds it by the process); without X, say nothing more.
if [ -n "${DISPLAY:-}" ] && command -v xdotool > /dev/null &&
   timeout 30 xdotool search --sync --onlyvisible --pid "$pid" > /dev/null 2>&1; then
  echo "run: the window is open; close it or press Ctrl+Q to end"
fi
wait "$pid"
