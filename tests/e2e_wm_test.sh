#!/usr/bin/env bash
# Under a window manager (openbox) on a real X server (Xvfb): the window's class matches the
# desktop entry, and after the window has been moved the file dialog and a refusal's message box
# open 20 pixels right of and below it. Run under xvfb-run.
set -u
qelm="$1"
stereo="$2"
work=$(mktemp -d)
openbox --sm-disable > "$work/openbox.log" 2>&1 &
wm=$!
trap 'kill "$pid" "$wm" 2>/dev/null; rm -rf "$work"' EXIT
failures=0 checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The top-left corner of a window's client area on the screen, as "X Y".
origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }'; }

sleep 0.5
QT_QPA_PLATFORM=xcb "$qelm" > "$work/out" 2>&1 &
pid=$!
main=$(xdotool search --sync --onlyvisible --name '^Qelm$' | head -1)
[ -n "$main" ] || { echo "FAIL: no window"; exit 1; }

checks=$((checks + 1))
class=$(xprop -id "$main" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "qelm", "Qelm"' ] || fail "window class: $class"

xdotool windowmove "$main" 450 380
sleep 0.5
read -r mx my < <(origin "$main")

# Ctrl+O: the file dialog opens beside the window.
xdotool windowactivate --sync "$main" key ctrl+o
dialog=$(xdotool search --sync --onlyvisible --name '^select WAVE' | head -1)
sleep 0.3
read -r dx dy < <(origin "$dialog")
checks=$((checks + 1))
[ "$((dx - mx)) $((dy - my))" = "20 20" ] || fail "file dialog at ($dx,$dy), window at ($mx,$my)"

# Open a stereo file: the refusal's message box opens beside the window too, titled Qelm.
xdotool type --delay 20 "$stereo"
xdotool key Return
box=""
for _ in $(seq 50); do
  box=$(xdotool search --onlyvisible --name '^Qelm$' | grep -v "^$main\$" | head -1)
  [ -n "$box" ] && break
  sleep 0.1
done
sleep 0.3
checks=$((checks + 1))
if [ -z "$box" ]; then
  fail "no message box titled Qelm"
else
  read -r bx by < <(origin "$box")
  [ "$((bx - mx)) $((by - my))" = "20 20" ] || fail "message box at ($bx,$by), window at ($mx,$my)"
  xdotool key --window "$box" Return
fi

xdotool windowactivate --sync "$main" key ctrl+q
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
checks=$((checks + 1))
if kill -0 "$pid" 2>/dev/null; then fail "Ctrl+Q did not quit"; else wait "$pid" || fail "qelm exited with status $?"; fi
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
