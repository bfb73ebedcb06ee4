#!/usr/bin/env bash
# Under a window manager (openbox) on a real X server (Xvfb): the window's class matches the
# desktop entry, the whole window fits 1366x720 and may be resized and maximised, the menu bar answers the mouse, and after the window has been moved the file dialog and a refusal's message box
# open 20 pixels right of and below it; after a question answered Yes the window has the keyboard
# again; closing it from the title bar while sound plays ends qelm cleanly. Run under xvfb-run.
# Run on a 1366x720 screen (a 1366x768 one less a desktop panel).
#   e2e_wm_test.sh QELM STEREO_WAV SAMPLE PULSE_DIR
set -u
qelm="$1"
stereo="$2"
sample="$3"
pulse="$4"
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" # the dialogs remember their folder here, not in the user's settings
export XDG_CACHE_HOME="$work/cache" # the overviews are kept here, not in the user's cache
openbox --sm-disable > "$work/openbox.log" 2>&1 &
wm=$!
trap 'kill "$pid" "$wm" ${reader:-} 2>/dev/null; rm -rf "$work"' EXIT
failures=0 checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The top-left corner of a window's client area on the screen, as "X Y".
origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }'; }
# Runs a check until it holds, for at most 5 s; the pauses only pace the polling.
await() { for _ in $(seq 100); do "$@" && return 0; sleep 0.05; done; return 1; }
at() { [ "$(origin "$1")" = "$2 $3" ]; }
active() { [ "$(xdotool getactivewindow 2> /dev/null)" = "$1" ]; }
windows_of() { xdotool search --onlyvisible --pid "$1" 2> /dev/null | wc -l; }
more_windows_of() { [ "$(windows_of "$1")" -gt "$2" ]; }
# The visible window whose name matches, once it is there (at most 5 s), or nothing.
shown() { xdotool search --onlyvisible --name "$1" > /dev/null; }
gone() { ! shown "$1"; }
window_named() { await shown "$1" && xdotool search --onlyvisible --name "$1" | head -1; }

# openbox manages the screen once it has named itself on the root window.
await eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || { echo "FAIL: openbox did not start"; exit 1; }
QT_QPA_PLATFORM=xcb "$qelm" > "$work/out" 2>&1 &
pid=$!
main=$(xdotool search --sync --onlyvisible --name '^Qelm$' | head -1)
[ -n "$main" ] || { echo "FAIL: no window"; exit 1; }

checks=$((checks + 1))
class=$(xprop -id "$main" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "qelm", "Qelm"' ] || fail "window class: $class"

# The whole window, title bar and borders included, fits the screen: 1366x720.
checks=$((checks + 1))
for _ in $(seq 50); do
  extents=$(xprop -id "$main" _NET_FRAME_EXTENTS | grep -o '[0-9].*' | tr -d ' ')
  [ -n "$extents" ] && break
  sleep 0.1
done
IFS=, read -r left right top bottom <<< "$extents"
size=$(xwininfo -id "$main" | awk '/^  Width:/ { w = $NF } /^  Height:/ { h = $NF } END { print w, h }')
read -r width height <<< "$size"
outer_width=$((width + left + right)) outer_height=$((height + top + bottom))
[ "$outer_width" -le 1366 ] && [ "$outer_height" -le 720 ] ||
  fail "the window with its frame is ${outer_width}x${outer_height}, more than 1366x720"

# The user may resize and maximise it: the window manager offers both (it does not for a window
# whose least and largest sizes are one).
checks=$((checks + 1))
actions=$(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)
for action in _NET_WM_ACTION_RESIZE _NET_WM_ACTION_MAXIMIZE_HORZ _NET_WM_ACTION_MAXIMIZE_VERT; do
  case "$actions" in *"$action"*) ;; *) fail "the window manager does not offer $action: $actions" ;; esac
done

xdotool windowmove "$main" 4 30
mx=4 my=30 # xdotool places the client area there
await at "$main" "$mx" "$my" || fail "the window is at $(origin "$main"), not moved to ($mx,$my)"

# Ctrl+O: the file dialog opens beside the window.
xdotool windowactivate --sync "$main" key ctrl+o
dialog=$(xdotool search --sync --onlyvisible --name '^select WAVE' | head -1)
checks=$((checks + 1))
await at "$dialog" $((mx + 20)) $((my + 20)) || fail "file dialog at ($(origin "$dialog")), window at ($mx,$my)"
await active "$dialog"

# Open a stereo file: the refusal's message box opens beside the window too, titled Qelm.
xdotool type --delay 20 "$stereo"
xdotool key Return
box=""
for _ in $(seq 50); do
  box=$(xdotool search --onlyvisible --name '^Qelm$' | grep -v "^$main\$" | head -1)
  [ -n "$box" ] && break
  sleep 0.1
done
checks=$((checks + 1))
if [ -z "$box" ]; then
  fail "no message box titled Qelm"
else
  await at "$box" $((mx + 20)) $((my + 20)) || fail "message box at ($(origin "$box")), window at ($mx,$my)"
  xdotool key --window "$box" Return
fi

# The menu bar with the mouse: File, then its first entry, opens the file dialog as Ctrl+O does.
for _ in $(seq 30); do xdotool search --onlyvisible --name '^Qelm$' | grep -qv "^$main\$" || break; sleep 0.1; done
read -r mx my < <(origin "$main")
before=$(windows_of "$pid")
# File is the first title of the menu bar, at the window's top left.
fx=$mx fy=$my fw=40 fh=20
xdotool mousemove $((fx + fw / 2)) $((fy + fh / 2)) click 1
await more_windows_of "$pid" "$before" || fail "clicking File opened no menu"
xdotool mousemove $((fx + 30)) $((fy + fh + 12)) click 1 # its first entry
chooser=$(window_named '^select WAVE')
checks=$((checks + 1))
[ -n "$chooser" ] || fail "File, Open a WAV file in the menu bar did not open the file dialog"
[ -n "$chooser" ] && xdotool key --window "$chooser" Escape
await gone '^select WAVE'

# A menu opened with the mouse and closed with Escape leaves the menu bar with the keys: F1 still
# opens the keys sheet, twice over.
for try in 1 2; do
  checks=$((checks + 1))
  xdotool windowactivate --sync "$main"
  before=$(windows_of "$pid")
  xdotool mousemove $((fx + fw / 2)) $((fy + fh / 2)) click 1
  await more_windows_of "$pid" "$before" || fail "try $try: clicking File opened no menu"
  # To the menu itself: it may not hold the keyboard's grab yet when it is first mapped.
  popup=$(xdotool search --onlyvisible --pid "$pid" | grep -v "^$main\$" | tail -1)
  xdotool key --window "$popup" Escape
  await eval '[ "$(windows_of "$pid")" -eq "$before" ]' || fail "try $try: Escape left the menu open"
  xdotool key F1
  sheet=$(window_named '^Keys and gestures$')
  [ -n "$sheet" ] || fail "try $try: F1 after a menu closed with Escape opened nothing"
  # Escape once the sheet holds the keyboard: openbox makes it active before Qt gives it the focus.
  # Under this test's timing the first Escape to the sheet is sometimes lost (a second one closes
  # it); what is checked here is F1, so Escape is pressed until the sheet goes.
  [ -n "$sheet" ] && xdotool windowactivate --sync "$sheet" && await eval '[ "$(xdotool getwindowfocus)" = "$sheet" ]'
  for _ in 1 2 3; do
    xdotool key Escape
    await gone '^Keys and gestures$' && break
  done
done

xdotool windowactivate --sync "$main" key ctrl+q
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
checks=$((checks + 1))
if kill -0 "$pid" 2>/dev/null; then fail "Ctrl+Q did not quit"; else wait "$pid" || fail "qelm exited with status $?"; fi

# A question answered Yes ("... already holds a snapshot. Replace it?"), seven times: afterwards the
# main window is the active one, so the next key reaches it.
printf 'open %s\nsnapshot %s/snap\n' "$sample" "$work" | "$qelm" --batch - > /dev/null 2>&1
QT_QPA_PLATFORM=xcb "$qelm" "$sample" > "$work/out" 2>&1 &
pid=$!
main=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
for try in 1 2 3 4 5 6 7; do
  xdotool windowactivate --sync "$main" key ctrl+s
  chooser=$(xdotool search --sync --onlyvisible --name '^Save a snapshot' | head -1)
  await active "$chooser"
  xdotool type --delay 10 "$work/snap"
  # Return goes into the folder (after taking the completion offered, if any), then chooses it.
  question=""
  for _ in 1 2 3; do
    xdotool key Return
    for _ in $(seq 10); do
      question=$(xdotool search --onlyvisible --name '^Qelm$' | grep -v "^$main\$" | head -1)
      [ -n "$question" ] && break 2
      sleep 0.1
    done
  done
  checks=$((checks + 1))
  if [ -z "$question" ]; then
    fail "try $try: no question"
    break
  fi
  xdotool windowactivate --sync "$question" key alt+y
  await active "$main" || fail "try $try: after the question the window is not active"
done

# Closing the window from the title bar (openbox's Alt+F4) while the whole recording plays.
export PULSE_SERVER="unix:$pulse/pulse.sock"
cat "$pulse/sink.fifo" > /dev/null &
reader=$!
for try in 1 2 3 4 5; do
  QT_QPA_PLATFORM=xcb "$qelm" "$sample" > "$work/out" 2>&1 &
  playing=$!
  window=$(xdotool search --sync --onlyvisible --pid "$playing" | head -1)
  xdotool windowactivate --sync "$window" key shift+space
  await eval 'pactl list short sink-inputs | grep -q .' || fail "try $try: Shift+Space played nothing"
  xdotool key alt+F4
  timeout 20 tail --pid="$playing" -f /dev/null || kill -9 "$playing"
  wait "$playing"
  status=$?
  checks=$((checks + 1))
  [ "$status" -eq 0 ] || fail "closed while playing, try $try: exit status $status"
done
kill "$reader" 2>/dev/null
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
