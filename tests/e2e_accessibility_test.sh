#!/usr/bin/env bash
# What a screen reader finds, on a real X server (Xvfb) with a session bus and the AT-SPI registry
# of at-spi2-core: qelm with a recording loaded, its accessibility tree walked with pyatspi. Every
# control and view has a name and the right role, and the labels read as their meaning.
# Run under xvfb-run.
#   e2e_accessibility_test.sh QELM SAMPLE
set -u
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ "${QELM_A11Y_SESSION:-}" != 1 ]; then
  exec env QELM_A11Y_SESSION=1 dbus-run-session -- "$0" "$@"
fi
qelm="$1"
sample="$2"
work=$(mktemp -d)
trap 'kill ${pid:-} ${bus:-} 2>/dev/null; rm -rf "$work"' EXIT
/usr/libexec/at-spi-bus-launcher --launch-immediately > "$work/bus.log" 2>&1 &
bus=$!
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb PULSE_SERVER=unix:/nonexistent "$qelm" "$sample" > "$work/out" 2>&1 &
pid=$!
xdotool search --sync --onlyvisible --pid "$pid" > /dev/null || { echo "FAIL: no window"; exit 1; }
# Debian's own Python, which has pyatspi.
/usr/bin/python3 - "$(basename "$sample")" <<'PY'
import sys, time
import pyatspi

def find_app():
    for _ in range(50):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "Qelm":
                return app
        time.sleep(0.2)
    return None

app = find_app()
if app is None:
    print("FAIL: qelm is not on the accessibility bus; there:", [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None])
    print("0 passed, 1 failed")
    sys.exit(1)

def walk(node, found, depth=0):
    if depth > 20:
        return found
    for child in node:
        if child is None:
            continue
        found.append((child.getRoleName(), child.name, child.description))
        walk(child, found, depth + 1)
    return found

# Role, name and (where it says what the control is for) description. A combo box reads its
# current item as its name, and what it chooses as its description.
expected = [
    ("push button", "select WAVE", "Open a WAV file (Ctrl+O)"), ("push button", "back", "One sample back (Left)"),
    ("push button", "forw", "One sample forward (Right)"),
    ("slider", "segment position", "Where the segment starts in the recording"),
    ("combo box", "1024", "Segment length in samples"), ("combo box", "64", "Frame length in samples"),
    ("image", "The whole recording", None), ("image", "The segment", None),
    ("image", "Power of the segment over time and frequency", None),
    ("image", "Phase of the segment over time and frequency", None),
    ("label", "file: " + sys.argv[1], None), ("label", "sample rate: 44100 Hz", None),
    ("label", "bits per sample: 16", None), ("label", "samples: 22050", None), ("label", "position: 0 samples", None),
    # What the screen adds: the menu bar and its menus, the status line.
    ("menu bar", "Menu bar", None), ("menu item", "File", None), ("menu item", "Sound", None), ("menu item", "Go", None),
    ("menu item", "View", None), ("menu item", "Help", None), ("popup menu", "File", None), ("status bar", "Status line", None),
]
def present(role, name, description, found):
    return any(r == role and n == name and (description is None or d == description) for r, n, d in found)

# The tree fills in as the window's widgets reach the bus: it is read again until everything
# expected is there, for at most 10 s.
for _ in range(50):
    found = walk(app, [])
    if all(present(*entry, found) for entry in expected):
        break
    time.sleep(0.2)
passed = failed = 0
for role, name, description in expected:
    if present(role, name, description, found):
        passed += 1
    else:
        failed += 1
        print(f"FAIL: no {role} named {name!r}" + (f" described as {description!r}" if description else ""))
# Every control has a name.
for role, name, _ in found:
    if role in ("push button", "slider", "combo box", "label", "image"):
        if name.strip():
            passed += 1
        else:
            failed += 1
            print(f"FAIL: a {role} without a name")
if failed:
    print("found:", found)
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
PY
