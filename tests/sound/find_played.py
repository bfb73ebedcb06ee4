#!/usr/bin/env python3
"""Finds played sounds in a recording of a sink's monitor (raw s16le mono).

    find_played.py RECORDING EXPECTED...   each EXPECTED a raw s16le mono file

The sounds must appear in the recording in the order given, each one whole: every sample equal,
or within 1 where the server's mixing rounds, apart from at most the first 10 ms of each sound,
which a null sink's monitor may not pass on when a stream starts. Prints where each was found."""
import struct
import sys

SKIP = 441  # 10 ms at 44100 Hz
PROBE = 256  # samples matched to place a sound


def samples(path):
    data = open(path, "rb").read()
    return struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])


def matches(rec, at, want, start, count):
    if at + start < 0 or at + start + count > len(rec):
        return False
    for k in range(start, start + count):
        if abs(rec[at + k] - want[k]) > 1:
            return False
    return True


def find(rec, want, frm):
    """Index in rec where want starts (negative when its first samples were not recorded), or None."""
    probe = min(PROBE, len(want) - SKIP)
    first = want[SKIP]
    for at in range(frm - SKIP, len(rec) - len(want) + 1):
        if abs(rec[at + SKIP] - first) <= 1 and matches(rec, at, want, SKIP, probe):
            return at
    return None


def main():
    rec = samples(sys.argv[1])
    position = 0  # a sound may start before the recording, by as much as it may lose
    failures = 0
    for path in sys.argv[2:]:
        want = samples(path)
        at = find(rec, want, position)
        if at is None:
            print("FAIL: %s not found after sample %d of the recording" % (path, position))
            failures += 1
            continue
        bad = [k for k in range(SKIP, len(want)) if abs(rec[at + k] - want[k]) > 1]
        if bad:
            print("FAIL: %s at %d: %d samples differ, first at %d" % (path, at, len(bad), bad[0]))
            failures += 1
        else:
            print("found %s at sample %d: samples %d to %d equal or within 1" % (path, at, max(SKIP, -at), len(want) - 1))
        position = at + len(want)
    sys.exit(1 if failures else 0)


main()
