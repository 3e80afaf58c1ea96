#!/usr/bin/env python3
"""Draws clip.png, the 11 x 12 paper clip of the annotation marker.

Run it after changing the picture below; the build uses the committed PNG.
"""
import struct
import sys
import zlib

# '#' wire, '+' wire highlight, '.' transparent.
PICTURE = [
    "....###....",
    "...#+..#...",
    "..#+....#..",
    "..#..#..#..",
    "..#.#+#.#..",
    "..#.#.#.#..",
    "..#.#.#.#..",
    "..#.#.#.#..",
    "..#.#.#.#..",
    "..#.#...#..",
    "...#+..#...",
    "....###....",
]
PALETTE = {".": (255, 255, 255, 0), "#": (72, 82, 96, 255), "+": (150, 160, 175, 255)}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    keys = list(PALETTE)
    width, height = len(PICTURE[0]), len(PICTURE)
    rows = b"".join(b"\x00" + bytes(keys.index(c) for c in row) for row in PICTURE)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(PALETTE[k][:3]) for k in keys))
    png += chunk(b"tRNS", bytes(PALETTE[k][3] for k in keys))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "clip.png")
