#!/usr/bin/env python3
"""Writes a sample 640 x 480 screen dump of 8 bit planes (.DPB) for DPXCONV:
a colour chart, the eight hues across, 32 levels from dark to light down.

    make_dump.py OUT.DPB

The dump: a 2048-byte header (not read), then plane 0 to 7, each 480 rows
of 80 bytes; pixel x of a row is bit x mod 8 of byte x / 8. A pixel's colour
index is 8 x level + hue.
"""
import sys

W, H, HEADER = 640, 480, 2048


def index(x, y):
    hue = x * 8 // W
    level = 31 - y * 32 // H
    return 8 * level + hue


def main():
    out = bytearray(HEADER)
    rows = [[index(x, y) for x in range(W)] for y in range(H)]
    for plane in range(8):
        for row in rows:
            for b in range(W // 8):
                byte = 0
                for k in range(8):
                    byte |= ((row[8 * b + k] >> plane) & 1) << k
                out.append(byte)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
