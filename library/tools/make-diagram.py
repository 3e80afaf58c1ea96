#!/usr/bin/env python3
"""Draws images/mdgv-diagramm.png, the category diagram of MDGV Anhang 1.

Run from the library folder: python3 tools/make-diagram.py
Only the standard library is needed; the result is committed.
"""
import math
import struct
import zlib

W, H = 480, 360
LEFT, RIGHT, TOP, BOTTOM = 62, 462, 16, 306
LOG_MIN, LOG_MAX = -1.0, 4.0          # 0,1 ... 10 000 on both axes
LIMITS = [50, 200, 1000, 3000]        # PS * V in bar * litre
COLOURS = [(242, 240, 234), (224, 238, 220), (246, 236, 206), (247, 219, 196), (240, 200, 196)]
OUTSIDE = (255, 255, 255)
INK = (40, 52, 70)
GRID = (205, 200, 188)

FONT = {  # 5 x 7, rows top to bottom
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    ",": ["00000", "00000", "00000", "00000", "00110", "00100", "01000"],
    "I": ["111", "010", "010", "010", "010", "010", "111"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "b": ["10000", "10000", "10110", "11001", "10001", "10001", "11110"],
    "a": ["00000", "00000", "01110", "00001", "01111", "10001", "01111"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
    "n": ["00000", "00000", "10110", "11001", "10001", "10001", "10001"],
    "(": ["00010", "00100", "01000", "01000", "01000", "00100", "00010"],
    ")": ["01000", "00100", "00010", "00010", "00010", "00100", "01000"],
    " ": ["00000"] * 7,
}

pixels = [[OUTSIDE] * W for _ in range(H)]


def to_x(log_v):
    return LEFT + (log_v - LOG_MIN) / (LOG_MAX - LOG_MIN) * (RIGHT - LEFT)


def to_y(log_p):
    return BOTTOM - (log_p - LOG_MIN) / (LOG_MAX - LOG_MIN) * (BOTTOM - TOP)


def category(x, y):
    v = 10 ** (LOG_MIN + (x - LEFT) / (RIGHT - LEFT) * (LOG_MAX - LOG_MIN))
    p = 10 ** (LOG_MIN + (BOTTOM - y) / (BOTTOM - TOP) * (LOG_MAX - LOG_MIN))
    if p <= 0.5:
        return -1
    product = p * v
    return sum(1 for limit in LIMITS if product > limit)


def text(s, x, y, scale=2, colour=INK):
    for ch in s:
        glyph = FONT[ch]
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            px, py = x + col * scale + dx, y + row * scale + dy
                            if 0 <= px < W and 0 <= py < H:
                                pixels[py][px] = colour
        x += (len(glyph[0]) + 1) * scale


def text_width(s, scale=2):
    return sum((len(FONT[ch][0]) + 1) * scale for ch in s) - scale


def box(x0, y0, x1, y1, fill):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            pixels[y][x] = INK if edge else fill


# Regions, with a dark line wherever the category changes.
cells = [[category(x + 0.5, y + 0.5) for x in range(LEFT, RIGHT)] for y in range(TOP, BOTTOM)]
for j, row in enumerate(cells):
    for i, c in enumerate(row):
        edge = (i > 0 and row[i - 1] != c) or (j > 0 and cells[j - 1][i] != c)
        pixels[TOP + j][LEFT + i] = INK if edge else (OUTSIDE if c < 0 else COLOURS[c])

# Decade grid and tick labels.
labels = {-1: "0,1", 0: "1", 1: "10", 2: "100", 3: "1000", 4: "10000"}
for d in range(-1, 5):
    gx, gy = round(to_x(d)), round(to_y(d))
    for y in range(TOP, BOTTOM):
        if pixels[y][gx] != INK and y % 3 == 0:
            pixels[y][gx] = GRID
    for x in range(LEFT, RIGHT):
        if pixels[gy][x] != INK and x % 3 == 0:
            pixels[gy][x] = GRID
    text(labels[d], gx - text_width(labels[d], 1) // 2, BOTTOM + 6, 1)
    text(labels[d], LEFT - 6 - text_width(labels[d], 1), gy - 3, 1)

# Frame.
for x in range(LEFT, RIGHT + 1):
    pixels[TOP][x] = pixels[BOTTOM][x] = INK
for y in range(TOP, BOTTOM + 1):
    pixels[y][LEFT] = pixels[y][RIGHT] = INK

# Category names on one row, each in a tag of its region's colour, at the
# middle (in the product PS * V) of its band.
bounds = [10.0] + LIMITS + [1e6]
ROW = 2.5  # log10 of PS at which the tags sit
for c, name in enumerate(["", "I", "II", "III", "IV"]):
    if not name:
        continue
    log_v = math.log10(math.sqrt(bounds[c] * bounds[c + 1])) - ROW
    x, y = round(to_x(log_v)), round(to_y(ROW))
    width = text_width(name)
    box(x - width // 2 - 4, y - 11, x + (width + 1) // 2 + 3, y + 6, COLOURS[c])
    text(name, x - width // 2, y - 7)

text("V (L)", RIGHT - text_width("V (L)"), BOTTOM + 22)
text("PS (bar)", 4, 2, 1)

raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
with open("images/mdgv-diagramm.png", "wb") as out:
    out.write(png)
