#!/usr/bin/python3
# Where qelm's widgets are on the screen, as a screen reader finds them (AT-SPI): one line per named
# widget, "x y width height<TAB>role<TAB>name", in screen coordinates. Waits (at most 10 s) until the
# widgets named on the command line are all there, so that a test clicks where they are. A name
# ending in ':' is a label's, whose value follows it.
#   places.py [NAME...]
import sys, time
import pyatspi


def app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Qelm":
            return app
    return None


def walk(node, found, depth=0):
    if depth > 20:
        return
    for child in node:
        if child is None:
            continue
        try:
            box = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if child.name and box.width > 0 and box.height > 0:
                found.append((box.x, box.y, box.width, box.height, child.getRoleName(), child.name))
        except NotImplementedError:
            pass
        walk(child, found, depth + 1)


wanted = set(sys.argv[1:])


def missing(found):
    names = [name for *_, name in found]
    return {w for w in wanted if not any(n == w or (w.endswith(":") and n.startswith(w)) for n in names)}


found = []
for _ in range(50):
    found = []
    if (qelm := app()) is not None:
        walk(qelm, found)
        if not missing(found):
            break
    time.sleep(0.2)
for x, y, w, h, role, name in found:
    print(f"{x} {y} {w} {h}\t{role}\t{name}")
if missing(found):
    print("places.py: not found: " + ", ".join(sorted(missing(found))), file=sys.stderr)
    sys.exit(1)
