# Sourced by the tests that click: starts the accessibility bus (the test runs inside
# dbus-run-session) and finds widgets where they are on the screen, through tests/x11/places.py.
#   start_accessibility WORK        before qelm starts; qelm then joins the bus
#   read_places WORK NAME...        after the window is up: waits until the named widgets are there
#   centre NAME                     "X Y" of the widget's middle, for xdotool mousemove
#   inside NAME INSET               "WxH+X+Y" of the widget less INSET pixels a side, for crops
start_accessibility() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately > "$1/bus.log" 2>&1 &
  accessibility_bus=$!
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
read_places() {
  local work="$1"
  shift
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/places.py" "$@" > "$work/places" || return 1
  places_file="$work/places"
}
# A name ending in ':' is a label's, whose value follows it.
place_of() { awk -F '\t' -v n="$1" '$3 == n || (n ~ /:$/ && index($3, n) == 1) { print $1; exit }' "$places_file"; }
centre() { place_of "$1" | awk '{ printf "%d %d\n", $1 + $3 / 2, $2 + $4 / 2 }'; }
inside() { place_of "$1" | awk -v i="$2" '{ printf "%dx%d+%d+%d\n", $3 - 2 * i, $4 - 2 * i, $1 + i, $2 + i }'; }
