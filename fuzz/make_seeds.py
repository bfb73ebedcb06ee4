#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into fuzz/seeds/: RIFF shapes the reader must walk (LIST
and fact chunks, odd sizes with pad bytes, data before fmt, open-ended sizes), recordings with a
few user actions in front for the load target, and scripts for the script target."""
import math
import os
import struct

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def chunk(cid, payload, declared=None, pad=True):
    size = len(payload) if declared is None else declared
    b = cid + struct.pack("<I", size) + payload
    return b + (b"\0" if pad and len(payload) % 2 else b"")


def fmt(channels=1, rate=44100, bits=16, tag=1, extra=b""):
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * channels * bits // 8,
                                      channels * bits // 8, bits) + extra)


def samples(n, f=440.0):
    return b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * f * i / 44100))) for i in range(n))


def riff(*chunks, declared=None):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if declared is None else declared) + body


def write(target, name, data):
    os.makedirs(os.path.join(root, target), exist_ok=True)
    with open(os.path.join(root, target, name), "wb") as f:
        f.write(data)


data = chunk(b"data", samples(600))
reader = {
    "plain.wav": riff(fmt(), data),
    "list-before-fmt.wav": riff(chunk(b"LIST", b"INFOISFT\x05\0\0\0qelm\0"), fmt(), data),
    "list-and-fact-before-data.wav": riff(fmt(), chunk(b"LIST", b"adtl"), chunk(b"fact", struct.pack("<I", 600)), data),
    "odd-junk-with-pad.wav": riff(chunk(b"JUNK", b"x" * 7), fmt(), data),
    "odd-fmt-with-pad.wav": riff(fmt(extra=b"\x07"), data),
    "odd-data.wav": riff(fmt(), chunk(b"data", samples(100) + b"\x01")),
    "data-before-fmt.wav": riff(data, fmt()),
    "open-ended-riff.wav": riff(fmt(), data, declared=0xFFFFFFFF),
    "open-ended-data.wav": riff(fmt(), chunk(b"data", samples(100), declared=0xFFFFFFF0)),
    "extensible.wav": riff(fmt(tag=0xFFFE, extra=b"\x16\0" + b"\0" * 22), data),
    "stereo.wav": riff(fmt(channels=2), data),
    "long.wav": riff(fmt(), chunk(b"data", samples(23000))),
    "other-form-first.wav": b"RIFF\x04\0\0\0AVI " + riff(fmt(), data),
}
for name, b in reader.items():
    write("reader", name, b)

# Actions: (kind, argument); kinds: 0 segment, 1 frame, 2 drag, 3 release, 4 back, 5 forw, 6 click.
def with_actions(actions, wav):
    return bytes([len(actions)]) + b"".join(bytes([k]) + struct.pack("<H", a) for k, a in actions) + wav


load = {
    "load-only.bin": with_actions([], riff(fmt(), chunk(b"data", samples(22050, 1000)))),
    "sizes-and-steps.bin": with_actions([(0, 3), (1, 2), (2, 3000), (3, 0), (4, 0), (5, 0)],
                                        riff(fmt(), chunk(b"data", samples(22050, 3000)))),
    "short-recording.bin": with_actions([(0, 3), (0, 0), (6, 200), (5, 0)], riff(fmt(), chunk(b"data", samples(3000)))),
    "exactly-one-segment.bin": with_actions([(1, 0), (5, 0), (4, 0)], riff(fmt(), chunk(b"data", samples(1024)))),
    "empty-data.bin": with_actions([(0, 1), (3, 0)], riff(fmt(), chunk(b"data", b""))),
    "refused.bin": with_actions([(5, 0)], riff(fmt(channels=2), data)),
}
for name, b in load.items():
    write("load", name, b)

script = {
    "readme.txt": b"# a comment\nopen samples/speech.wav\nsegment 2048\nframe 128\ndrag 9000\nrelease\nsnapshot out\n",
    "steps.txt": b"open samples/chirp.wav\r\nforw\r\nback\r\ndrag 99999999999999999999999\r\nrelease\r\n",
    "cr-and-bom.txt": b"\xef\xbb\xbfopen samples/two-tones.wav\rsegment 512\rframe 32\rsnapshot s\r",
    "refusals.txt": b"open tests/fixtures/sox_stereo_44100_16.wav\ncancel\nopen no such file.wav\nsegment 4096\n",
    "errors.txt": b"open samples/click-train.wav\nframe 48\n",
    "record-and-save.txt": b"open samples/speech.wav\nsave out.wav\nrecord\nplay whole\n",
}
for name, b in script.items():
    write("script", name, b)
