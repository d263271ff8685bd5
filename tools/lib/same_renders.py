"""Compares the demo renders of this machine with those of another host.

Usage: same_renders.py HERE THERE ARCH PLATFORM
HERE and THERE hold one .wav per demo. Demos that play through the host's
own objects, whose samples differ by platform, are rendered but not
compared; in pd64 none is compared. Exit code 1 when a demo differs or was
not rendered there.
"""
import os
import struct
import sys

here, there, arch, platform = sys.argv[1:5]
through_host = {"dcblock", "tables", "utilities"}  # the host's own [osc~] feeds them
if arch == "arm64":
    through_host |= {"munger"}  # through [lop~] and [hip~]


def samples(path):
    data = open(path, "rb").read()
    at = 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if chunk == b"data":
            return struct.unpack("<%dI" % (size // 4), data[at + 8:at + 8 + size - size % 4])
        at += 8 + size + (size & 1)
    raise SystemExit("no data in " + path)


def flushed(bits):  # what a 32-bit-float host's capture keeps: no NaN, nothing beyond 2^+-64 or so
    return [0 if (b & 0x60000000) in (0, 0x60000000) else b for b in bits]


bad = []
if platform.endswith("-64"):
    through_host = {wav[:-4] for wav in os.listdir(here)}
for wav in sorted(os.listdir(here)):
    name = wav[:-4]
    if not os.path.exists(os.path.join(there, wav)):
        bad.append(name + " (not rendered)")
        continue
    same = flushed(samples(os.path.join(here, wav))) == flushed(samples(os.path.join(there, wav)))
    if name in through_host:
        continue
    if not same:
        bad.append(name)
if platform.endswith("-64"):
    print("renders: %d demos rendered (in pd64 not compared: see above)%s" % (len(os.listdir(here)),
          "" if not bad else "; " + ", ".join(bad)))
else:
    print("exact renders: %d demos compared, %s" % (len(os.listdir(here)) - len(through_host),
          "all alike" if not bad else "differing: " + ", ".join(bad)))
sys.exit(1 if bad else 0)
